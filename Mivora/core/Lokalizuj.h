#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariantList>

/// The text lookup. Every user-interface text is a Czech sentence that is also
/// its own key. It is looked up in the language the phone chose ("app.language",
/// honoured once "app.language.receivedFromPhone" is true, or once the user
/// picked a fixed language on this computer, "app.language.mode"); a language
/// without a table falls back to the system's preferred languages, and a
/// missing entry gives the key itself, so Czech is always the last resort.
///
/// Reads the settings again on every call, so a language change shows at the
/// next lookup. Main thread only.
QString lokalizuj(const QString &klic);

/// The same lookup over explicit settings and preferred system languages
/// (BCP 47 names such as "en-GB", best first).
QString lokalizuj(const QString &klic, const QSettings &settings, const QStringList &systemoveJazyky);

/// The language `lokalizuj` answers in now: "cs" or a code that has a table.
QString jazykTextu();
QString jazykTextu(const QSettings &settings, const QStringList &systemoveJazyky);

/// The lookup in the system's preferred languages alone, for the few texts
/// the platform itself would translate whatever the phone chose.
QString lokalizujSystemove(const QString &klic);

/// Formats a looked-up pattern: "%@" takes the next argument as text, "%d" the
/// next as an integer written in the current locale, "%1$@"/"%2$d" name the
/// argument by position, "%%" is a percent sign. A missing argument leaves the
/// placeholder as it stands.
QString naformatuj(const QString &vzor, const QVariantList &argumenty);
