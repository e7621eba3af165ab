// Looking people up in the address books of a vdir root: the matching rules,
// the records, one contact kept in two books, the limit, access, and the
// cache of parsed files.
#include "MacContactsService.h"

#include "Localize.h"
#include "RunTask.h"
#include "Files.h"
#include "Vdir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// Runs lookups of MacContactsService against a fixture folder of two address books, or against a
// temporary copy of it. Each test first builds an Environment, whose INI settings name the root
// and say whether access was granted, and hands the shared settings pointer to the service. The
// service therefore sees later changes the test makes to those settings. Queries go through find,
// which runs the service's task to completion and returns its JSON list. idcka reduces that list
// to ids in answer order, so comparisons also check ranking.
const QString s_fixture = QStringLiteral(MIVORA_FIXTURES_DIR "/personal/contacts");

struct Environment {
    QTemporaryDir slozka;
    std::shared_ptr<QSettings> settings;

    // slozka is declared before settings, so it is built first and its path already exists when
    // the INI file name is taken from it. granted defaults to true, so a test must pass false to
    // see the state before access is granted.
    explicit Environment(const QString &root, bool granted = true)
        : settings(std::make_shared<QSettings>(slozka.filePath(QStringLiteral("nastaveni.ini")), QSettings::IniFormat))
    {
        settings->setValue(QStringLiteral("contacts.root"), root);
        settings->setValue(QStringLiteral("contacts.accessGranted"), granted);
    }
};

// The default limit of 10 is the upper clamp shown in limitIsClampedToOneToTen, so tests that pass
// no limit see every match up to ten.
json find(MacContactsService &kontakty, const QString &dotaz, int limit = 10)
{
    return mivoratest::run(kontakty.find(dotaz, limit));
}

// Keeps the order of the service's answer. at throws if a record has no id, which fails the test.
std::vector<std::string> idcka(const json &seznam)
{
    std::vector<std::string> vysledek;
    for (const json &kontakt : seznam)
        vysledek.push_back(kontakt.at("id").get<std::string>());
    return vysledek;
}

// Returns the error text only for PersonalServiceError, and also checks that its case is
// contactsAccess. Other exception types propagate and fail the test. A lookup that succeeds yields
// a sentinel that never equals the expected message.
std::string chybaHledani(MacContactsService &kontakty, const QString &dotaz)
{
    try {
        (void)find(kontakty, dotaz);
    } catch (const PersonalServiceError &e) {
        EXPECT_EQ(e.errorCase(), PersonalServiceError::Case::contactsAccess);
        return e.text().toStdString();
    }
    return "(no error)";
}

// Writes the bytes and then stamps a chosen modification time, so the cache test can make two
// files with equal size and time but different contents. ASSERT_* inside a void helper returns
// only from this helper, not from the calling test.
void zapis(const QString &cesta, const QByteArray &obsah, const QDateTime &changed)
{
    ASSERT_TRUE(mivoratest::writeFile(cesta, obsah)) << cesta.toStdString();
    QFile f(cesta);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(changed, QFileDevice::FileModificationTime));
}

// Copies recursively. mkpath creates each target level before files are copied into it, and a
// failed copy ends only the current level of the recursion.
void kopiruj(const QString &odkud, const QString &kam)
{
    QDir().mkpath(kam);
    const QDir zdroj(odkud);
    for (const QString &nazev : zdroj.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(zdroj.filePath(nazev), kam + QLatin1Char('/') + nazev));
    for (const QString &nazev : zdroj.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        kopiruj(zdroj.filePath(nazev), kam + QLatin1Char('/') + nazev);
}

// Lookups over the fixture's two address books.
class MacContactsServiceFolders : public ::testing::Test
{
};

// Each case pairs a query with the ids in expected order. Case and diacritics are ignored ("JIŘÍ"
// and "novakova" both match), and surrounding whitespace is dropped. Each query word must begin
// some word of the name fields. A card without a UID is identified by its file name.
TEST_F(MacContactsServiceFolders, everyQueryWordBeginsAWordOfTheNames)
{
    Environment appEnvironment(s_fixture);
    MacContactsService kontakty(appEnvironment.settings);

    const std::vector<std::pair<QString, std::vector<std::string>>> pripady{
        {"jir nov", {"jiri-1"}},
        {"  JIŘÍ\n", {"jiri-1"}},
        {"nov", {"jana-2", "jiri-1", "petr-3"}},       // family names and an organization
        {"ova", {}},                                    // inside a word is no match
        {"novakova jana", {"jana-2"}},
        {"jiri svoboda", {}},                           // every word must match
        {"janick", {"jana-2"}},                         // nickname
        {"kvetinarstvi ruze", {"firma.vcf"}},           // organization only; no UID, the file's name
        {"hribek", {"urn:uuid:4f1c2a9e-0000-4000-8000-000000000001"}}, // formatted name only
        {"novák syn", {"petr-3"}},
    };
    // Streaming the query into the failure message names the failing case, since all cases share
    // one test.
    for (const auto &[dotaz, ocekavane] : pripady)
        EXPECT_EQ(idcka(find(kontakty, dotaz)), ocekavane) << dotaz.toStdString();
}

// Calls the static queryWords and matches directly on a card built in code, with no folder
// involved. The hyphen splits both the card's "Nováková-Svobodová" and the query, and "J." loses
// its period. "vobodova" starts inside a word, and "x" begins no word, so those two fail.
TEST(MacContactsService, wordsSplitAtPunctuationOnBothSides)
{
    const VCard jana{{}, {}, QStringLiteral("Nováková-Svobodová"), QStringLiteral("Jana"), {}, {}, {}, {}};
    for (const char *dotaz : {"svob", "novakova-svob", "J. Nov"})
        EXPECT_TRUE(MacContactsService::matches(jana, MacContactsService::queryWords(dotaz))) << dotaz;
    for (const char *dotaz : {"vobodova", "jana x"})
        EXPECT_FALSE(MacContactsService::matches(jana, MacContactsService::queryWords(dotaz))) << dotaz;
}

// Emails and phones keep file order, and phone text keeps its separators as written. A card with
// no email gives an empty array, not a missing key.
TEST_F(MacContactsServiceFolders, recordsGiveTheNameEmailsAndPhones)
{
    Environment appEnvironment(s_fixture);
    MacContactsService kontakty(appEnvironment.settings);

    // The copy of the same person in the second address book is not listed.
    EXPECT_EQ(find(kontakty, QStringLiteral("jiri")),
              json::parse(R"([{"id":"jiri-1","name":"Jiří Novák",
                               "emails":["jiri.novak@example.cz","jiri@novak.cz"],
                               "phones":["+420 601 111 222","+420 222 333 444"]}])"));
    EXPECT_EQ(find(kontakty, QStringLiteral("kvetin")),
              json::parse(R"([{"id":"firma.vcf","name":"Květinářství U Růže s.r.o.","emails":[],
                               "phones":["+420 800 100 200"]}])"));
    EXPECT_EQ(find(kontakty, QStringLiteral("hribek")).at(0).at("name"), "Dědeček Hříbek");
    EXPECT_EQ(find(kontakty, QStringLiteral("jana")).at(0).at("phones"), json::parse(R"(["+420-777-888-999"])"));

    // The card also holds "Pan Novák" and "Firma", yet record names it "Novák". The id comes from
    // the caller's argument, not from the card.
    const VCard jenPrijmeni{{}, QStringLiteral("Pan Novák"), QStringLiteral("Novák"), {}, {}, QStringLiteral("Firma"),
                              {}, {}};
    EXPECT_EQ(MacContactsService::record(jenPrijmeni, QStringLiteral("x")).at("name"), "Novák");
}

TEST_F(MacContactsServiceFolders, limitIsClampedToOneToTen)
{
    Environment appEnvironment(s_fixture);
    MacContactsService kontakty(appEnvironment.settings);
    // Each pair is a requested limit and the expected count: 0 and -5 rise to 1, and 50 drops to
    // 10. The fixture thus holds at least ten contacts matching "tomas", and ids tym-01 to tym-10
    // come first; for example, i = 3 gives tym-03 through the two-digit zero padding.
    for (const auto &[limit, count] : std::vector<std::pair<int, std::size_t>>{{0, 1}, {-5, 1}, {3, 3}, {50, 10}}) {
        std::vector<std::string> first;
        for (std::size_t i = 1; i <= count; ++i)
            first.push_back(QStringLiteral("tym-%1").arg(i, 2, 10, QLatin1Char('0')).toStdString());
        EXPECT_EQ(idcka(find(kontakty, QStringLiteral("tomas"), limit)), first) << limit;
    }
}

// Access is checked before the query, since even an empty query fails. With the grant missing, the
// status reads as waiting for permission.
TEST(MacContactsService, withoutAccessEvenAnEmptyQueryFails)
{
    const std::string text = PersonalServiceError::textFor(PersonalServiceError::Case::contactsAccess).toStdString();

    Environment nepovoleno(s_fixture, false);
    MacContactsService kontakty(nepovoleno.settings);
    EXPECT_EQ(kontakty.statusText(), lokalizuj(QStringLiteral("Kontakty čekají na povolení")));
    EXPECT_EQ(chybaHledani(kontakty, QString()), text);
    EXPECT_EQ(chybaHledani(kontakty, QStringLiteral("jiri")), text);

    // Granted, but the folder is gone.
    Environment bezSlozky(s_fixture + QStringLiteral("/chybi"));
    MacContactsService bezKontaktu(bezSlozky.settings);
    // A granted flag with a missing root reports denied, with its own status text, but lookups
    // throw the same contactsAccess text.
    EXPECT_EQ(bezKontaktu.authorizationStatus(), FolderAccess::denied);
    EXPECT_EQ(bezKontaktu.statusText(), lokalizuj(QStringLiteral("Přístup ke kontaktům byl zamítnut")));
    EXPECT_EQ(chybaHledani(bezKontaktu, QString()), text);
}

// The grant flag is read from the shared settings after construction. Flipping the key makes the
// next lookup succeed, and the status becomes granted.
TEST_F(MacContactsServiceFolders, aGrantMadeInTheWindowCountsAtTheNextLookup)
{
    Environment appEnvironment(s_fixture, false);
    MacContactsService kontakty(appEnvironment.settings);
    EXPECT_EQ(kontakty.authorizationStatus(), FolderAccess::notDetermined);
    appEnvironment.settings->setValue(QStringLiteral("contacts.accessGranted"), true);
    EXPECT_EQ(idcka(find(kontakty, QStringLiteral("jir nov"))), std::vector<std::string>{"jiri-1"});
    EXPECT_EQ(kontakty.authorizationStatus(), FolderAccess::granted);
    EXPECT_EQ(kontakty.statusText(), lokalizuj(QStringLiteral("Kontakty jsou připojené")));
}

TEST(MacContactsService, emptyQueryWithAccessGivesAnEmptyList)
{
    Environment appEnvironment(s_fixture);
    MacContactsService kontakty(appEnvironment.settings);
    // With access, a blank query or one of punctuation only gives no words, and returns an empty
    // array rather than an error or every contact.
    for (const char *dotaz : {"", "   \n\t", "--"})
        EXPECT_EQ(find(kontakty, QString::fromUtf8(dotaz)), json::array()) << dotaz;
}

TEST(MacContactsService, opensTheRootFolderForItsSettings)
{
    Environment appEnvironment(s_fixture);
    std::vector<QUrl> otevrene;
    // The optional second argument receives the URL that openPrivacySettings would open. Here that
    // is the configured root as a file URL, captured instead of opened.
    MacContactsService kontakty(appEnvironment.settings, [&otevrene](QUrl adresa) { otevrene.push_back(adresa); });
    kontakty.openPrivacySettings();
    EXPECT_EQ(otevrene, std::vector<QUrl>{QUrl::fromLocalFile(s_fixture)});
}

TEST_F(MacContactsServiceFolders, unchangedFilesAreNotParsedAgain)
{
    QTemporaryDir root;
    kopiruj(s_fixture, root.path());
    Environment appEnvironment(root.path());
    MacContactsService kontakty(appEnvironment.settings);
    const QString jiri = root.filePath(QStringLiteral("osobni/jiri-novak.vcf"));
    // A fixed stamp lets the second write restore exactly the time of the first.
    const QDateTime kdy = QDateTime::fromSecsSinceEpoch(1'700'000'000);

    const auto karta = [](const char *email) {
        return QByteArray("BEGIN:VCARD\r\nUID:jiri-1\r\nN:Novák;Jiří;;;\r\nEMAIL:") + email + "\r\nEND:VCARD\r\n";
    };
    const auto emails = [&] { return find(kontakty, QStringLiteral("jiri")).at(0).at("emails"); };

    zapis(jiri, karta("stary@example.cz"), kdy);
    EXPECT_EQ(emails(), json::array({"stary@example.cz"}));

    // Same size, same time: the parsed copy is used, the file is not read.
    zapis(jiri, karta("novy1@example.cz"), kdy);
    EXPECT_EQ(emails(), json::array({"stary@example.cz"}));

    // A new modification time makes it read again, and so does a new size.
    zapis(jiri, karta("novy1@example.cz"), kdy.addSecs(60));
    EXPECT_EQ(emails(), json::array({"novy1@example.cz"}));
    zapis(jiri, karta("novejsi@example.cz"), kdy.addSecs(60));
    EXPECT_EQ(emails(), json::array({"novejsi@example.cz"}));

    // A removed file is gone from the answers; the copy in the other book shows.
    ASSERT_TRUE(QFile::remove(jiri));
    // Once the first book's file is gone, the other book's copy of jiri-1, hidden until now, is
    // answered. This shows that a contact kept in two books is listed once and that a removed file
    // leaves the answers.
    EXPECT_EQ(emails(), json::array({"jiri.novak@prace.cz"}));
}

} // namespace
