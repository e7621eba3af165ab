// The translation tables against the texts the app really shows: every key
// the window's QML and the C++ lookups use has an entry in each language the
// phone can choose, and each entry keeps its key's placeholders.
#include "Localize.h"
#include "MacRealtimeClient.h"
#include "MacVoiceController.h"
#include "ParovaniModel.h"
#include "RadekUkoluAgenta.h"
#include "IntegrationRows.h"
#include "LintrelSharedPlatform/relay/RelaySocket.h"

#include "Files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QSettings>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// A double-quoted QML/C++ string literal; captured without its quotes.
const QString s_retezec = QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re");

QString bezEscapu(QString text)
{
    text.replace(QStringLiteral("\\\""), QStringLiteral("\""));
    text.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return text;
}

void pridejShody(const QString &text, const QRegularExpression &vyraz, QSet<QString> &klice)
{
    auto shody = vyraz.globalMatch(text);
    while (shody.hasNext()) {
        const QString klic = bezEscapu(shody.next().captured(1));
        if (!klic.isEmpty())
            klice.insert(klic);
    }
}

// The keys the window's QML looks up: the T.l/T.s/T.f calls, the key
// properties of the text components, the status rows' labels and the
// section names listed inline. Symbol names (`nazev:` of Symbol) are not
// keys, so `nazev:` counts only inside a RadekStavu.
QSet<QString> kliceZQml(const QString &root)
{
    const QRegularExpression calls(QStringLiteral(R"re(\bT\.[lsf]\(\s*)re") + s_retezec);
    const QRegularExpression vlastnost(QStringLiteral(R"re(\b(?:klic|nadpis|emptyText):\s*)re") + s_retezec);
    const QRegularExpression radek(QStringLiteral(R"re(\bRadekStavu\s*\{[^{}]*?\bnazev:\s*)re") + s_retezec);
    const QRegularExpression seznam(QStringLiteral(R"re(\bRepeater\s*\{\s*model:\s*\[([^\]]*)\])re"));
    const QRegularExpression polozka(s_retezec);

    QSet<QString> klice;
    QDirIterator files(root + QStringLiteral("/Mivora/ui/qml"), {QStringLiteral("*.qml")}, QDir::Files);
    while (files.hasNext()) {
        const QString text = QString::fromUtf8(mivoratest::readFile(files.next()));
        pridejShody(text, calls, klice);
        pridejShody(text, vlastnost, klice);
        pridejShody(text, radek, klice);
        auto seznamy = seznam.globalMatch(text);
        while (seznamy.hasNext())
            pridejShody(seznamy.next().captured(1), polozka, klice);
    }
    return klice;
}

// The keys C++ hands to the lookup as literals, including the status
// patterns of the phone line.
QSet<QString> kliceZCpp(const QString &root)
{
    const QRegularExpression lokalizace(QStringLiteral(R"re(\blokalizuj(?:Systemove)?\(\s*QStringLiteral\(\s*)re")
                                        + s_retezec);
    const QRegularExpression vzor(QStringLiteral(R"re(\bvzor\(\s*)re") + s_retezec);
    QSet<QString> klice;
    QDirIterator files(root + QStringLiteral("/Mivora"), {QStringLiteral("*.cpp")}, QDir::Files,
                         QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString text = QString::fromUtf8(mivoratest::readFile(files.next()));
        pridejShody(text, lokalizace, klice);
        pridejShody(text, vzor, klice);
    }
    return klice;
}

// The integration rows' texts come from the code that builds them, with
// the agents both missing and installed.
QSet<QString> kliceRadkuIntegraci()
{
    IntegrationInput nainstalovane;
    nainstalovane.codex.installed = true;
    nainstalovane.claude.installed = true;
    nainstalovane.directAccounts = 1;
    nainstalovane.mailHostAvailable = false;
    nainstalovane.calendar.status = 3;
    QSet<QString> klice;
    for (const IntegrationInput &vstup : {IntegrationInput{}, nainstalovane})
        for (const IntegrationRow &r : integrationRows(vstup))
            for (const QString &klic : {r.sections, r.translate ? r.nazev : QString(), r.detailIsKey ? r.detail : QString(), r.action})
                if (!klic.isEmpty())
                    klice.insert(klic);
    return klice;
}

// Texts other code hands over to the lookup: the relay's reason for every
// transport error (shown as why the link broke), the mismatch of the
// pairing codes, the task states, and the approval titles and detail labels
// the services compose in Czech.
QSet<QString> kliceKodu()
{
    QSet<QString> klice{ParovaniModel::s_mismatch,          QStringLiteral("Povolit akci na Macu"),
                        QStringLiteral("Odeslat mail"),      QStringLiteral("Odesílatel:"),
                        QStringLiteral("Komu:"),             QStringLiteral("Předmět:"),
                        QStringLiteral("Žádný účet"),        QStringLiteral("%d připojeno"),
                        QStringLiteral("Na tomto počítači není k dispozici"), QStringLiteral("Mac spí"),
                        // The language picker's first entry.
                        QStringLiteral("Podle iPhonu"),
                        // The voice assistant's problems, kept as keys.
                        MacVoiceController::noPhoneText(), MacVoiceController::noApiKeyText(),
                        QStringLiteral("Zkratku se nepodařilo zaregistrovat. Nastav v systému klávesovou zkratku na "
                                       "příkaz „mivora --voice“.")};
    // Problems services word in Czech and the window looks up when it shows
    // them: the patterns with values, and whole sentences from each service.
    for (const QString &vzor : serviceTextPatterns())
        klice.insert(vzor);
    klice += QSet<QString>{
        MacRealtimeClient::httpErrorText(401, {}),
        MacRealtimeClient::httpErrorText(429, QStringLiteral("insufficient_quota")),
        QStringLiteral("Hlasová služba ukončila spojení."),
        QStringLiteral("Mikrofon se nepodařilo otevřít."),
        QStringLiteral("V Mivora není povolený žádný poštovní účet."),
        QStringLiteral("Server odmítl přihlášení. Zkontroluj adresu a heslo nebo heslo pro aplikaci."),
        QStringLiteral("Adresa vlastní aplikace musí být platné HTTPS."),
        QStringLiteral("Poznámky nejde zapsat: obsahují hodnotu, kterou soubor neumí uložit."),
        QStringLiteral("cesta k programu nejde zapsat do položky automatického spuštění"),
        QStringLiteral("Představení telefonu má neplatný podpis. Nic jsem neuložil."),
        QStringLiteral("Vyber složku na tomto počítači."),
        QStringLiteral("soubor není platný JSON."),
        // An installed Claude Code whose login check failed says so in its row.
        QStringLiteral("Claude Code je nainstalovaný, ale přihlášení není platné nebo kontrola neodpověděla. V "
                       "Terminálu spusť `claude auth login` a potom zde klikni na Zjistit znovu."),
        // Codex whose last run failed on its sign-in.
        QStringLiteral("Codex je nainstalovaný, ale přihlášení není platné. V Terminálu spusť `codex login` a potom "
                       "zde klikni na Zjistit znovu."),
    };
    for (auto stav : {UkolAgenta::Stav::bezi, UkolAgenta::Stav::hotovo, UkolAgenta::Stav::chyba,
                      UkolAgenta::Stav::preruseno}) {
        UkolAgenta ukol;
        ukol.stav = stav;
        klice.insert(taskRow(ukol).stav);
    }
    const QMetaEnum chyby = QMetaEnum::fromType<QAbstractSocket::SocketError>();
    for (int i = 0; i < chyby.keyCount(); ++i)
        klice.insert(RelaySocket::describeError(static_cast<QAbstractSocket::SocketError>(chyby.value(i))));
    return klice;
}

QStringList zastupneZnaky(const QString &text)
{
    static const QRegularExpression znak(QStringLiteral(R"re(%(?:\d+\$)?[@d]|%%)re"));
    QStringList vysledek;
    auto shody = znak.globalMatch(text);
    while (shody.hasNext())
        vysledek << shody.next().captured(0);
    std::sort(vysledek.begin(), vysledek.end());
    return vysledek;
}

// The entries of one table as written: key → its forms (one, or the plural
// forms in the language's order).
QMap<QString, QStringList> zaznamyTabulky(const QString &cesta)
{
    const QRegularExpression zprava(QStringLiteral(R"re(<message[^>]*>\s*<source>(.*?)</source>\s*<translation>(.*?)</translation>)re"),
                                    QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression tvar(QStringLiteral("<numerusform>(.*?)</numerusform>"),
                                  QRegularExpression::DotMatchesEverythingOption);
    const auto xml = [](QString text) {
        return text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    };
    QMap<QString, QStringList> pluralEntries;
    auto shody = zprava.globalMatch(QString::fromUtf8(mivoratest::readFile(cesta)));
    while (shody.hasNext()) {
        const auto shoda = shody.next();
        QStringList tvary;
        auto formy = tvar.globalMatch(shoda.captured(2));
        while (formy.hasNext())
            tvary << xml(formy.next().captured(1));
        if (tvary.isEmpty())
            tvary << xml(shoda.captured(2));
        pluralEntries.insert(xml(shoda.captured(1)), tvary);
    }
    return pluralEntries;
}

class TranslationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = qEnvironmentVariable("MIVORA_TEST_ROOT");
        ASSERT_FALSE(m_root.isEmpty()) << "MIVORA_TEST_ROOT must point at the source root";
        ASSERT_TRUE(m_dir.isValid());
    }

    // The app's own lookup, with the language as the phone would have sent it.
    std::unique_ptr<QSettings> nastaveni(const QString &language)
    {
        const QString cesta = m_dir.filePath(language + QStringLiteral(".ini"));
        {
            QSettings zapis(cesta, QSettings::IniFormat);
            zapis.setValue(QStringLiteral("app.language"), language);
            zapis.setValue(QStringLiteral("app.language.receivedFromPhone"), true);
        }
        return std::make_unique<QSettings>(cesta, QSettings::IniFormat);
    }

    QString m_root;
    QTemporaryDir m_dir;
};

TEST_F(TranslationsTest, EveryShownKeyIsTranslatedInEachLanguageWithItsPlaceholders)
{
    const QSet<QString> zQml = kliceZQml(m_root);
    const QSet<QString> zCpp = kliceZCpp(m_root);
    // Guards against patterns that silently stop matching the sources.
    ASSERT_GE(zQml.size(), 50) << "too few keys found in the QML";
    ASSERT_TRUE(zQml.contains(QStringLiteral("Čeká na potvrzení: %@")));
    ASSERT_TRUE(zQml.contains(QStringLiteral("Verze protokolu"))) << "RadekStavu labels not found";
    ASSERT_TRUE(zQml.contains(QStringLiteral("Vlastní aplikace"))) << "section names not found";
    ASSERT_FALSE(zQml.contains(QStringLiteral("globe"))) << "a symbol name was taken for a key";
    ASSERT_TRUE(zCpp.contains(QStringLiteral("Připojuji… (%d. pokus)")));
    ASSERT_TRUE(zCpp.contains(QStringLiteral("Ukončit Mivora")));

    QStringList klice = (zQml + zCpp + kliceRadkuIntegraci() + kliceKodu()).values();
    klice.sort();
    // Entries that read the same as their key (the product's names, and the
    // German word for phone): an entry equal to its key cannot be told from a
    // missing one, so only their placeholders count.
    const auto stejne = [](const QString &kod, const QString &klic) {
        return klic == u"Mivora" || klic == u"Mivora: %@" || klic == u"Relay" || klic == u"Apple Mail"
            || (kod == u"de" && klic == u"Telefon");
    };

    for (const QString &kod : {QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("es")}) {
        const auto settings = nastaveni(kod);
        for (const QString &klic : klice) {
            const std::string k = klic.toStdString();
            const QString preklad = lokalizuj(klic, *settings, {});
            if (!stejne(kod, klic)) {
                EXPECT_NE(preklad.toStdString(), k) << kod.toStdString() << " has no translation of \"" << k << '"';
            }
            EXPECT_EQ(zastupneZnaky(preklad).join(u' ').toStdString(), zastupneZnaky(klic).join(u' ').toStdString())
                << kod.toStdString() << " changes the placeholders of \"" << k << "\": \"" << preklad.toStdString()
                << '"';
        }
    }
}

// Each table's plural forms, as many as the language has, keep their key's
// placeholders; the Czech table holds only keys the app uses.
TEST_F(TranslationsTest, PluralFormsAndTheCzechTableMatchTheKeys)
{
    const QSet<QString> klice = kliceZQml(m_root) + kliceZCpp(m_root) + kliceRadkuIntegraci() + kliceKodu();
    const QMap<QString, int> pocetTvaru{{QStringLiteral("cs"), 3}, {QStringLiteral("en"), 2}, {QStringLiteral("de"), 2},
                                         {QStringLiteral("fr"), 2}, {QStringLiteral("es"), 2}};
    const QStringList mnozne{QStringLiteral("%d povolených složek"), QStringLiteral("%d účtů vybráno"),
                             QStringLiteral("%d kalendářů vybráno"), QStringLiteral("%d synchronizováno"),
                             QStringLiteral("%d připojeno · %d nástrojů"), QStringLiteral("%d připojeno")};
    for (auto language = pocetTvaru.cbegin(); language != pocetTvaru.cend(); ++language) {
        const auto pluralEntries =
            zaznamyTabulky(m_root + QStringLiteral("/Mivora/core/translations/mivora_%1.ts").arg(language.key()));
        ASSERT_FALSE(pluralEntries.isEmpty()) << language.key().toStdString();
        for (const QString &klic : mnozne) {
            ASSERT_TRUE(pluralEntries.contains(klic))
                << language.key().toStdString() << " lacks " << klic.toStdString();
            EXPECT_EQ(pluralEntries[klic].size(), language.value())
                << language.key().toStdString() << " " << klic.toStdString();
            for (const QString &tvar : pluralEntries[klic])
                EXPECT_EQ(zastupneZnaky(tvar), zastupneZnaky(klic)) << tvar.toStdString();
        }
        if (language.key() == u"cs") {
            for (auto z = pluralEntries.cbegin(); z != pluralEntries.cend(); ++z)
                EXPECT_TRUE(klice.contains(z.key())) << "the Czech table renders an unused key: " << z.key().toStdString();
        }
    }
}

// What goes to the phone stays byte for byte: no code that builds a tool
// descriptor, a tool result or a status for the phone looks up a key the
// Czech table renders for this computer's window.
TEST_F(TranslationsTest, TextsForThePhoneNeverPassThroughTheCzechTable)
{
    const auto ceske = zaznamyTabulky(m_root + QStringLiteral("/Mivora/core/translations/mivora_cs.ts"));
    ASSERT_GE(ceske.size(), 20);
    const QRegularExpression lokalizace(QStringLiteral(R"re(\blokalizuj\(\s*QStringLiteral\(\s*)re") + s_retezec);
    for (const char *slozka : {"agents", "companion", "local", "mail", "online", "personal", "sync", "tools"}) {
        QDirIterator files(m_root + QStringLiteral("/Mivora/") + QLatin1String(slozka), {QStringLiteral("*.cpp")},
                             QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString cesta = files.next();
            QSet<QString> klice;
            pridejShody(QString::fromUtf8(mivoratest::readFile(cesta)), lokalizace, klice);
            for (const QString &klic : klice)
                EXPECT_FALSE(ceske.contains(klic) && ceske[klic].constFirst() != klic)
                    << cesta.toStdString() << " looks up \"" << klic.toStdString() << "\" for the phone";
        }
    }
}

// The advice in Claude Code's row, as the agent runner words it for the phone,
// names the button the window has, in every language, Czech included.
// Regression: the window told the user to click "Zjistit znovu" ("Check
// again"), a button it does not have.
TEST_F(TranslationsTest, AdviceInARowNamesTheButtonTheWindowShows)
{
    IntegrationInput input;
    input.claude = lintrel::AgentStatus{
        .installed = false,
        .version = "2.1.346 (Claude Code)",
        .source = "/usr/bin",
        .problem = "Claude Code je nainstalovaný, ale přihlášení není platné nebo kontrola neodpověděla. V Terminálu "
                   "spusť `claude auth login` a potom zde klikni na Zjistit znovu."};
    QString advice;
    for (const IntegrationRow &r : integrationRows(input)) {
        if (r.toggle == u"claude")
            advice = r.detail;
    }
    ASSERT_EQ(advice.toStdString(), *input.claude.problem);
    for (const QString &kod : {QStringLiteral("cs"), QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("fr"),
                               QStringLiteral("es")}) {
        const auto settings = nastaveni(kod);
        const QString shown = lokalizuj(advice, *settings, {});
        const QString button = lokalizuj(QStringLiteral("Obnovit stav"), *settings, {});
        EXPECT_TRUE(shown.contains(button)) << kod.toStdString() << ": \"" << shown.toStdString()
                                            << "\" does not name \"" << button.toStdString() << '"';
    }
}

} // namespace

namespace {

// French speaks to the user in one form, "vous", as software does: no "tu"
// pronoun or possessive, no imperative of "tu" (with an attached pronoun, or
// one of the verbs the texts give instructions with, opening a sentence or
// a clause).
TEST_F(TranslationsTest, FrenchAddressesTheUserAsVousThroughout)
{
    const QRegularExpression pronoun(QStringLiteral(R"re(\b(?:tu|toi|ton|ta|tes|te|tien|tienne)\b|\bt[’'])re"),
                                     QRegularExpression::CaseInsensitiveOption
                                         | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpression attached(QStringLiteral(R"re(\b\w+(?<!ez)-(?:le|la|les|en|moi|nous|lui|leur)\b)re"),
                                      QRegularExpression::CaseInsensitiveOption
                                          | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpression imperative(
        QStringLiteral(R"re((?:^|[.;:!?—,(]\s*|\b(?:puis|ou|et)\s+))re")
            + QStringLiteral(R"re((?:appuie|parle|saisis|choisis|vérifie|indique|utilise|essaie|essaye|réessaie|)re")
            + QStringLiteral(R"re(réessaye|ouvre|autorise|démarre|redémarre|installe|déverrouille|laisse|connecte|)re")
            + QStringLiteral(R"re(ajoute|sélectionne|clique|active|scanne|confirme|attends|patiente|jumelle|tape|)re")
            + QStringLiteral(R"re(lance|ferme|mets|fais|regarde|lis|écris|dis|touche|crée|crées|saisis|remplis)\b)re"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    // The patterns themselves, so a change that blinds them shows.
    ASSERT_TRUE(pronoun.match(QStringLiteral("Connecte ton service")).hasMatch());
    ASSERT_TRUE(attached.match(QStringLiteral("Autorise-le ici")).hasMatch());
    ASSERT_FALSE(attached.match(QStringLiteral("Autorisez-le ici")).hasMatch());
    ASSERT_TRUE(imperative.match(QStringLiteral("Prêt — appuie sur F1")).hasMatch());
    ASSERT_FALSE(imperative.match(QStringLiteral("Prêt — appuyez sur F1")).hasMatch());

    const auto pluralEntries = zaznamyTabulky(m_root + QStringLiteral("/Mivora/core/translations/mivora_fr.ts"));
    ASSERT_GE(pluralEntries.size(), 100);
    for (auto z = pluralEntries.cbegin(); z != pluralEntries.cend(); ++z) {
        for (const QString &text : z.value()) {
            for (const QRegularExpression *form : {&pronoun, &attached, &imperative}) {
                const QRegularExpressionMatch found = form->match(text);
                EXPECT_FALSE(found.hasMatch())
                    << "\"" << found.captured(0).toStdString() << "\" in \"" << text.toStdString() << '"';
            }
        }
    }
}

} // namespace
