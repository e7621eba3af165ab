#pragma once

#include <QObject>
#include <QString>
#include <QTranslator>

#include <memory>
#include <vector>

/// Qt's own texts (the buttons and labels of Qt's dialogs, such as the folder
/// chooser) in the language the app shows, from the translations Debian
/// installs with qt6-translations-l10n. Without a file for a language Qt's
/// English stays. Main thread only.
class QtTranslations : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~QtTranslations() override;

    /// Replaces the installed translations with those for `language` (a code
    /// such as "cs" or "de"); returns the catalogs installed.
    QStringList follow(const QString &language);

private:
    void removeAll();

    QString m_language;
    std::vector<std::unique_ptr<QTranslator>> m_translators;
};
