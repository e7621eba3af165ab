#include "Lokalizuj.h"

#include "SettingsFile.h"
#include "SettingsValues.h"

#include <QHash>
#include <QLocale>
#include <QTranslator>

#include <memory>
#include <optional>

namespace {

// The context every entry of the translation tables is filed under.
constexpr const char *s_kontext = "Mivora";
// The language whose texts are the keys themselves.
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

// The key's text in that language, or nothing when the language has no table.
std::optional<QString> vJazyce(const QString &klic, const QString &kod)
{
    for (const QString &jazyk : kandidati(kod)) {
        if (jazyk == s_vychoziJazyk)
            return klic;
        if (const QTranslator *t = tabulka(jazyk)) {
            const QString preklad = t->translate(s_kontext, klic.toUtf8().constData());
            return preklad.isEmpty() ? klic : preklad;
        }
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
    const QString rezim = settings.value(QStringLiteral("app.language.mode")).toString();
    const bool pevny = !rezim.isEmpty() && rezim != QLatin1String("phone");
    if (!odTelefonu && !pevny)
        return std::nullopt;
    const QString ulozeny = settings.value(QStringLiteral("app.language")).toString();
    if (ulozeny.isEmpty())
        return std::nullopt;
    return ulozeny;
}

} // namespace

QString lokalizuj(const QString &klic)
{
    const auto settings = SettingsFile::open();
    return lokalizuj(klic, *settings, QLocale::system().uiLanguages());
}

QString lokalizuj(const QString &klic, const QSettings &settings, const QStringList &systemoveJazyky)
{
    const QString jazyk = zvolenyJazyk(settings).value_or(s_vychoziJazyk);
    if (const auto text = vJazyce(klic, jazyk))
        return *text;
    for (const QString &systemovy : systemoveJazyky) {
        if (const auto text = vJazyce(klic, systemovy))
            return *text;
    }
    return klic;
}

QString jazykTextu()
{
    const auto settings = SettingsFile::open();
    return jazykTextu(*settings, QLocale::system().uiLanguages());
}

QString jazykTextu(const QSettings &settings, const QStringList &systemoveJazyky)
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

QString lokalizujSystemove(const QString &klic)
{
    for (const QString &systemovy : QLocale::system().uiLanguages()) {
        if (const auto text = vJazyce(klic, systemovy))
            return *text;
    }
    return klic;
}

QString naformatuj(const QString &vzor, const QVariantList &argumenty)
{
    QLocale locale;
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
