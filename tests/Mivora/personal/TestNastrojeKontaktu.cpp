// The contacts tool as the phone calls it: the required name, the default
// and the bounds of the limit, over an address book of twelve Janas.
#include "NastrojeKontaktu.h"

#include "MacContactsService.h"
#include "MacIntegrationSettings.h"

#include "RunTask.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// Builds twelve cards that all match "jana", more than the cap of ten, and calls the
// mac.contacts.find tool with varied arguments. The table shows which arguments give the
// missing-name error, and how the limit defaults to five and is clamped to one through ten.
TEST(NastrojeKontaktu, TheNameIsRequiredAndTheLimitDefaultsToFive)
{
    QTemporaryDir slozka;
    ASSERT_TRUE(slozka.isValid());
    const QString kniha = slozka.filePath(QStringLiteral("kontakty/osobni"));
    ASSERT_TRUE(QDir().mkpath(kniha));
    for (int i = 1; i <= 12; ++i) {
        QFile vizitka(kniha + QStringLiteral("/jana-%1.vcf").arg(i));
        ASSERT_TRUE(vizitka.open(QIODevice::WriteOnly));
        vizitka.write(QStringLiteral("BEGIN:VCARD\r\nVERSION:4.0\r\nUID:jana-%1\r\nFN:Jana Nováková %1\r\nEND:VCARD\r\n")
                          .arg(i)
                          .toUtf8());
    }
    auto settings = std::make_shared<QSettings>(slozka.filePath(QStringLiteral("nastaveni.ini")), QSettings::IniFormat);
    settings->setValue(QStringLiteral("contacts.root"), slozka.filePath(QStringLiteral("kontakty")));
    settings->setValue(QStringLiteral("contacts.accessGranted"), true);
    MacIntegrationSettings switches(*settings);
    MacContactsService kontakty(settings);
    NastrojeKontaktu tools(switches, kontakty);

    const std::string chybi = "Chybí jméno kontaktu.";
    struct Case {
        const char *nazev;
        json argumenty;
        std::string chyba; // empty: the call succeeds
        std::size_t count;
    };
    // Only a JSON number counts as a limit, so the text "3" gives the default five; 0 rises to 1,
    // and both 50 and 1e12 drop to 10. A missing, non-string or null query, or arguments that are
    // not an object, give the missing-name error. An empty or blank string succeeds with no
    // contacts.
    const Case pripady[] = {
        {"no query", json::object(), chybi, 0},
        {"a query that is no text", json{{"query", 7}}, chybi, 0},
        {"a null query", json{{"query", nullptr}}, chybi, 0},
        {"arguments that are no object", json::array({"jana"}), chybi, 0},
        {"no limit: five", json{{"query", "jana"}}, {}, 5},
        {"a limit that is no number: five", json{{"query", "jana"}, {"limit", "3"}}, {}, 5},
        {"limit 2", json{{"query", "jana"}, {"limit", 2}}, {}, 2},
        {"limit 0: one", json{{"query", "jana"}, {"limit", 0}}, {}, 1},
        {"limit 50: ten", json{{"query", "jana"}, {"limit", 50}}, {}, 10},
        {"a huge limit: ten", json{{"query", "jana"}, {"limit", 1e12}}, {}, 10},
        {"an empty name: nobody", json{{"query", ""}}, {}, 0},
        {"a blank name: nobody", json{{"query", " \t\n"}}, {}, 0},
        {"nobody of that name", json{{"query", "Petr"}}, {}, 0},
    };
    for (const Case &p : pripady) {
        SCOPED_TRACE(p.nazev);
        const auto vysledek = mivoratest::run(tools.run("mac.contacts.find", p.argumenty, "req"));
        if (!p.chyba.empty()) {
            EXPECT_FALSE(vysledek.ok);
            // A failure's object holds exactly the error key and nothing else.
            EXPECT_EQ(vysledek.object, (json{{"error", p.chyba}}));
            continue;
        }
        ASSERT_TRUE(vysledek.ok) << vysledek.object.dump();
        ASSERT_TRUE(vysledek.object["contacts"].is_array()) << vysledek.object.dump();
        EXPECT_EQ(vysledek.object["contacts"].size(), p.count);
        // rfind from position 0 returns 0 only when the name starts with the prefix.
        for (const json &kontakt : vysledek.object["contacts"])
            EXPECT_EQ(kontakt["name"].get<std::string>().rfind("Jana Nováková ", 0), 0u) << kontakt.dump();
    }
}

} // namespace
