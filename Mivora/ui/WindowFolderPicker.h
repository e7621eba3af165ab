#pragma once

#include "FolderPicker.h"

#include <QObject>
#include <QUrl>

#include <functional>

/// The folder chooser of the main window: asks the window's folder dialog
/// (one folder at a time) and waits for its answer. A new request while one
/// is open cancels the older one.
class WindowFolderPicker : public QObject, public FolderPicker
{
    Q_OBJECT
    /// Where a chooser starts when nothing else is asked for: the user's home.
    Q_PROPERTY(QUrl home READ home CONSTANT)

public:
    using QObject::QObject;
    ~WindowFolderPicker() override;

    [[nodiscard]] QCoro::Task<std::optional<QStringList>> pick(QString tlacitko, QString zprava,
                                                                std::optional<QString> pocatecniSlozka) override;

    [[nodiscard]] static QUrl home();

    /// Where a chooser for `preferred` starts: that folder when it is one,
    /// else the user's home.
    Q_INVOKABLE static QUrl startFolder(const QString &preferred);

    /// The folder a typed path names, as a file URL: "~" and "~/…" are the
    /// user's home, anything else not absolute is read from `base`. Empty
    /// when no folder is there.
    Q_INVOKABLE static QUrl typedFolder(const QString &typed, const QUrl &base);

    /// The dialog's answers.
    Q_INVOKABLE void chosen(const QUrl &slozka);
    Q_INVOKABLE void zruseno();

Q_SIGNALS:
    /// The window opens its dialog.
    void otevrit(const QString &tlacitko, const QString &zprava, const QUrl &pocatek);

private:
    // Answers the open request; empty while none is open.
    std::function<void(std::optional<QStringList>)> m_respond;
};
