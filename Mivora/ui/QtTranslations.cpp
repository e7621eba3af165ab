/*
 * Keeps Qt's own translation catalogs installed for one language at a time. follow swaps the set
 * out, and the destructor removes every translator from the application before the owned objects
 * are destroyed.
 */
#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>

Q_LOGGING_CATEGORY(lcQtTranslations, "mivora.qttranslations")

QtTranslations::~QtTranslations()
{
    removeAll();
}

QStringList QtTranslations::follow(const QString &language)
{
    // Asking again for the same language reloads nothing and returns an empty list.
    if (language == m_language)
        return {};
    m_language = language;
    removeAll();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QLocale locale(language);
    QStringList loaded;
    // qtbase carries the standard buttons ("Cancel", "Open"), qtdeclarative
    // the Quick dialogs' own labels.
    for (const char *catalog : {"qtbase", "qtdeclarative"}) {
        auto translator = std::make_unique<QTranslator>();
        // load looks for the catalog's file for the locale in Qt's translations folder; a missing
        // file skips that catalog.
        if (!translator->load(locale, QLatin1String(catalog), QStringLiteral("_"), folder))
            continue;
        QCoreApplication::installTranslator(translator.get());
        loaded << QLatin1String(catalog);
        // The vector owns each translator; removeAll takes them out of the application before it
        // frees them.
        m_translators.push_back(std::move(translator));
    }
    if (loaded.isEmpty() && language != QLatin1String("en"))
        qCInfo(lcQtTranslations) << "no Qt translations for" << language << "in" << folder;
    return loaded;
}

void QtTranslations::removeAll()
{
    for (const auto &translator : m_translators)
        QCoreApplication::removeTranslator(translator.get());
    m_translators.clear();
}
