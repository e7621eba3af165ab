#include "Localize.h"

#include "SettingsFile.h"
#include "SettingsValues.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The context every entry of the translation tables is filed under.
constexpr const char *s_kontext = "Mivora";
// The language whose texts are the keys themselves. Its table only renders
// some keys for this system and gives the plural forms.
const QString s_vychoziJazyk = QStringLiteral("cs");

// Tables are loaded once per language code; a code without a table stays
// remembered as missing so that it is not looked for again.
QTranslator *tabulka(const QString &jazyk)
{
    static QHash<QString, std::shared_ptr<QTranslator>> s_tabulky;
    const auto nalezena = s_tabulky.constFind(jazyk);
    if (nalezena != s_tabulky.constEnd())
        return nalezena->get();
    auto nova = std::make_shared<QTranslator>();
    if (!nova->load(QStringLiteral(":/i18n/mivora_%1.qm").arg(jazyk)))
        nova.reset();
    s_tabulky.insert(jazyk, nova);
    return nova.get();
}

// "en-GB" is tried as "en_GB", then as "en".
QStringList kandidati(const QString &kod)
{
    QString normalni = kod.trimmed();
    normalni.replace(QLatin1Char('-'), QLatin1Char('_'));
    if (normalni.isEmpty())
        return {};
    QStringList vysledek{normalni};
    const qsizetype podtrzitko = normalni.indexOf(QLatin1Char('_'));
    if (podtrzitko > 0)
        vysledek << normalni.left(podtrzitko);
    return vysledek;
}

// The entry of `klic` in one table: the plural form for `pocet` where the
// entry has forms (a count of -1 takes the first), else its one text.
QString fromTable(const QTranslator &t, const QString &klic, int pocet)
{
    const QByteArray zdroj = klic.toUtf8();
    if (pocet >= 0) {
        // An entry without plural forms answers only without a count.
        const QString tvar = t.translate(s_kontext, zdroj.constData(), nullptr, pocet);
        if (!tvar.isEmpty())
            return tvar;
    }
    return t.translate(s_kontext, zdroj.constData());
}

// The key's text in that language, or nothing when the language has no table.
std::optional<QString> vJazyce(const QString &klic, const QString &kod, int pocet)
{
    for (const QString &jazyk : kandidati(kod)) {
        if (const QTranslator *t = tabulka(jazyk)) {
            const QString preklad = fromTable(*t, klic, pocet);
            return preklad.isEmpty() ? klic : preklad;
        }
        if (jazyk == s_vychoziJazyk)
            return klic;
    }
    return std::nullopt;
}

// The language the settings ask for, or nothing when they ask for none.
std::optional<QString> zvolenyJazyk(const QSettings &settings)
{
    const bool odTelefonu =
        SettingsValues::boolean(settings.value(QStringLiteral("app.language.receivedFromPhone"))).value_or(false);
    // A language picked on this computer counts as chosen too: without it the
    // picker would change the assistant's language but never the texts.
    const QString mode = settings.value(QStringLiteral("app.language.mode")).toString();
    const bool pevny = !mode.isEmpty() && mode != QLatin1String("phone");
    if (!odTelefonu && !pevny)
        return std::nullopt;
    const QString saved = settings.value(QStringLiteral("app.language")).toString();
    if (saved.isEmpty())
        return std::nullopt;
    return saved;
}

} // namespace

QString lokalizuj(const QString &klic)
{
    return lokalizuj(klic, -1);
}

QString lokalizuj(const QString &klic, int pocet)
{
    return lokalizuj(klic, pocet, SettingsFile::shared(), QLocale::system().uiLanguages());
}

QString lokalizuj(const QString &klic, const QSettings &settings, const QStringList &systemoveJazyky)
{
    return lokalizuj(klic, -1, settings, systemoveJazyky);
}

QString lokalizuj(const QString &klic, int pocet, const QSettings &settings, const QStringList &systemoveJazyky)
{
    const QString jazyk = zvolenyJazyk(settings).value_or(s_vychoziJazyk);
    if (const auto text = vJazyce(klic, jazyk, pocet))
        return *text;
    for (const QString &systemOpener : systemoveJazyky) {
        if (const auto text = vJazyce(klic, systemOpener, pocet))
            return *text;
    }
    return klic;
}

QString textLanguage()
{
    return textLanguage(SettingsFile::shared(), QLocale::system().uiLanguages());
}

QString textLanguage(const QSettings &settings, const QStringList &systemoveJazyky)
{
    QStringList poradi{zvolenyJazyk(settings).value_or(s_vychoziJazyk)};
    poradi += systemoveJazyky;
    for (const QString &kod : poradi) {
        for (const QString &jazyk : kandidati(kod)) {
            if (jazyk == s_vychoziJazyk || tabulka(jazyk))
                return jazyk;
        }
    }
    return s_vychoziJazyk;
}

QString lokalizuj(const QString &vzor, const QVariantList &argumenty)
{
    // The count a plural form agrees with is the pattern's last number.
    int pocet = -1;
    for (auto i = argumenty.crbegin(); i != argumenty.crend(); ++i) {
        const int typ = i->typeId();
        if (typ == QMetaType::Int || typ == QMetaType::UInt || typ == QMetaType::LongLong
            || typ == QMetaType::ULongLong || typ == QMetaType::Double) {
            pocet = static_cast<int>(std::clamp<qlonglong>(i->toLongLong(), 0, std::numeric_limits<int>::max()));
            break;
        }
    }
    return formatText(lokalizuj(vzor, pocet), argumenty);
}

QString formatText(const QString &vzor, const QVariantList &argumenty)
{
    // The numbers of the text's own language, never the system's: a Czech
    // sentence under an Arabic locale keeps its Western digits.
    QLocale locale(textLanguage());
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString vysledek;
    vysledek.reserve(vzor.size());
    qsizetype dalsi = 0;
    for (qsizetype i = 0; i < vzor.size(); ++i) {
        if (vzor[i] != QLatin1Char('%') || i + 1 >= vzor.size()) {
            vysledek += vzor[i];
            continue;
        }
        if (vzor[i + 1] == QLatin1Char('%')) {
            vysledek += QLatin1Char('%');
            ++i;
            continue;
        }
        // Optional position "N$", then the conversion "@" or "d".
        qsizetype j = i + 1;
        qsizetype pozice = -1;
        while (j < vzor.size() && vzor[j].isDigit())
            ++j;
        if (j > i + 1 && j < vzor.size() && vzor[j] == QLatin1Char('$')) {
            pozice = vzor.mid(i + 1, j - i - 1).toLongLong() - 1;
            ++j;
        } else {
            j = i + 1;
        }
        if (j >= vzor.size() || (vzor[j] != QLatin1Char('@') && vzor[j] != QLatin1Char('d'))) {
            vysledek += vzor[i];
            continue;
        }
        const qsizetype index = pozice >= 0 ? pozice : dalsi++;
        if (index < 0 || index >= argumenty.size()) {
            vysledek += vzor.mid(i, j - i + 1);
        } else if (vzor[j] == QLatin1Char('d')) {
            vysledek += locale.toString(argumenty[index].toLongLong());
        } else {
            vysledek += argumenty[index].toString();
        }
        i = j;
    }
    return vysledek;
}

// Czech sentences services build from a fixed wording and values (a file or
// account name, a count, the reason of a failure). Their wording has table
// entries; the values are put back as they came.
const QStringList &serviceTextPatterns()
{
    static const QStringList s_vzory{
        QStringLiteral("Poštovní účet „%@“ není v Mivora povolený."),
        QStringLiteral("SMTP účet „%@“ není připojený."),
        QStringLiteral("Oprávnění ke složce %@ se nepodařilo uložit: %@"),
        QStringLiteral("Spouštění po přihlášení se nepodařilo nastavit: %@"),
        QStringLiteral("složku %@ nejde vytvořit"),
        QStringLiteral("Telefon poslal nekompatibilní párovací zprávu: %@"),
        QStringLiteral("Klíč telefonu nejde použít: %@"),
        QStringLiteral("Párování se nepodařilo uložit: %@"),
        QStringLiteral("Historii úkolů se nepodařilo načíst: %@"),
        QStringLiteral("Historii úkolů se nepodařilo uložit: %@"),
        QStringLiteral("úkol č. %@ není záznam."),
        QStringLiteral("úkolu č. %@ chybí údaj „%@“."),
        QStringLiteral("úkol č. %@ má neplatný údaj „%@“."),
        QStringLiteral("Soubor %@ nejde přečíst ani odložit stranou, proto ho nepřepíšu."),
        QStringLiteral("Soubor %@ nejde přečíst, proto je odložený stranou jako %@."),
        QStringLiteral("Složku pro soubor %@ nejde vytvořit."),
        QStringLiteral("Soubor %@ nejde uložit: %@"),
        QStringLiteral("Vlastní aplikace vrátila HTTP %@."),
        QStringLiteral("Spojení s poštovním serverem selhalo: %@"),
        QStringLiteral("K serveru %@ se nepodařilo připojit: %@"),
        QStringLiteral("SMTP server odpověděl: %@"),
        QStringLiteral("Server odpověděl: %@"),
        QStringLiteral("„%@“ není složka."),
        QStringLiteral("Složku „%@“ se nepodařilo vytvořit."),
        QStringLiteral("Relay odmítl požadavek (%@)."),
        QStringLiteral("Relay na adrese %@ neodpověděl."),
        QStringLiteral("WebSocket byl zavřen (%@)."),
    };
    return s_vzory;
}

namespace {

struct ServicePattern
{
    QString pattern;
    QRegularExpression regex;
    // Whether the last value is a reason after ": ", looked up in turn.
    bool reasonLast = false;
};

const std::vector<ServicePattern> &compiledPatterns()
{
    static const std::vector<ServicePattern> s_zkompilovane = [] {
        std::vector<ServicePattern> vysledek;
        const QString place = QStringLiteral("%@");
        for (const QString &vzor : serviceTextPatterns()) {
            QString regex = QStringLiteral("^");
            qsizetype od = 0;
            for (qsizetype i = vzor.indexOf(place); i >= 0; i = vzor.indexOf(place, od)) {
                regex += QRegularExpression::escape(vzor.mid(od, i - od)) + QStringLiteral("(.+?)");
                od = i + place.size();
            }
            regex += QRegularExpression::escape(vzor.mid(od)) + QStringLiteral("$");
            vysledek.push_back({vzor,
                                QRegularExpression(regex, QRegularExpression::DotMatchesEverythingOption),
                                vzor.endsWith(QStringLiteral(": %@"))});
        }
        return vysledek;
    }();
    return s_zkompilovane;
}

} // namespace

QString localizeServiceText(const QString &text)
{
    if (text.isEmpty())
        return text;
    const QString cely = lokalizuj(text);
    if (cely != text)
        return cely;
    // A pattern's values are short; an outside text of any length is shown
    // as it came rather than matched at a cost that grows with it.
    constexpr qsizetype s_nejdelsi = 4096;
    if (text.size() > s_nejdelsi)
        return text;
    for (const ServicePattern &vzor : compiledPatterns()) {
        const QRegularExpressionMatch shoda = vzor.regex.match(text);
        if (!shoda.hasMatch())
            continue;
        QVariantList hodnoty;
        for (int i = 1; i <= shoda.lastCapturedIndex(); ++i)
            hodnoty.append(shoda.captured(i));
        if (vzor.reasonLast && !hodnoty.isEmpty())
            hodnoty.back() = localizeServiceText(hodnoty.back().toString());
        return formatText(lokalizuj(vzor.pattern), hodnoty);
    }
    return text;
}
