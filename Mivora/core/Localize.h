#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <concepts>
#include <initializer_list>

/// The text lookup. Every user-interface text is a Czech sentence that is also
/// its own key. It is looked up in the language the phone chose ("app.language",
/// honoured once "app.language.receivedFromPhone" is true, or once the user
/// picked a fixed language on this computer, "app.language.mode"); a language
/// without a table falls back to the system's preferred languages, and a
/// missing entry gives the key itself, so Czech is always the last resort.
/// Czech has a table too: it renders the keys that speak of another
/// computer for this one, and gives the plural forms.
///
/// Reads the language from the settings the app holds (`SettingsFile::shared`)
/// on every call, so a language change shows at the next lookup; the file is
/// never opened again for it. Main thread only.
QString lokalizuj(const QString &klic);

/// The plural form of `klic` for the count `pocet`, by the language's own
/// plural rules; a key without plural forms gives its one text.
QString lokalizuj(const QString &klic, int pocet);

/// The same lookups over explicit settings and preferred system languages
/// (BCP 47 names such as "en-GB", best first).
QString lokalizuj(const QString &klic, const QSettings &settings, const QStringList &systemoveJazyky);
QString lokalizuj(const QString &klic, int pocet, const QSettings &settings, const QStringList &systemoveJazyky);

/// The language `lokalizuj` answers in now: "cs" or a code that has a table.
QString textLanguage();
QString textLanguage(const QSettings &settings, const QStringList &systemoveJazyky);

/// Formats a looked-up pattern: "%@" takes the next argument as text, "%d" the
/// next as an integer written in the text language's locale, "%1$@"/"%2$d" name the
/// argument by position, "%%" is a percent sign. A missing argument leaves the
/// placeholder as it stands.
QString formatText(const QString &vzor, const QVariantList &argumenty);

/// A pattern looked up and formatted with `argumenty`; where the pattern has
/// plural forms, the form agrees with its last number.
QString lokalizuj(const QString &vzor, const QVariantList &argumenty);

/// The same for numbers in braces, `lokalizuj(vzor, {errno})`: one number in
/// braces would otherwise take the plural lookup above and format nothing.
template<std::integral Number>
QString lokalizuj(const QString &pattern, std::initializer_list<Number> numbers)
{
    QVariantList values;
    for (const Number number : numbers)
        values.append(QVariant(qlonglong(number)));
    return lokalizuj(pattern, values);
}

/// A text a service composed in Czech, in today's language: the whole text
/// where a table has it, else the known pattern it follows ("Soubor %@ nejde
/// uložit: %@") looked up with its variable parts put back. A reason after a
/// colon is looked up the same way, so one the tables know is translated and
/// one from outside (a server's words) stays as it came. The stored text stays
/// Czech; call this where it is shown, never on the way to the phone.
QString localizeServiceText(const QString &text);

/// The Czech patterns `localizeServiceText` knows, "%@" for each value.
const QStringList &serviceTextPatterns();
