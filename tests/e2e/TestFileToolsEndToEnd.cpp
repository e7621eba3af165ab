// The file and terminal tools on the phone's whole road: a simulated phone
// paired with Companion through the test relay calls them over the secure
// link, and every call is answered once, under its own request id.
#include "CompanionTestEnv.h"
#include "RelayFixtures.h"
#include "RunTask.h"
#include "SimulatedPhone.h"
#include "TestRelay.h"

#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelSharedPlatform/identity/PametoveUloziste.h"
#include "Slozky.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

using namespace lintrel;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

constexpr auto s_limit = 20000ms;

struct Response {
    bool ok = false;
    json vysledek;
    int count = 0; // how many results came under this request id
};

class FileToolsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = QFileInfo(m_dir.path()).canonicalFilePath();
        m_povolena = m_root + "/projekt";
        QDir(m_root).mkpath("projekt/src");
        QDir(m_root).mkpath("venku");
        zapis("projekt/a.txt", "ahoj světe\n");
        zapis("projekt/src/main.c", "int main;\n");
        zapis("venku/tajne.txt", "tajne");

        // Already paired: the Mac's identity and the phone are in its store.
        ASSERT_TRUE(m_relay.listen());
        m_telefon = std::make_unique<SimulatedPhone>(m_env.environment().spojeni);
        m_companion = m_env.create(RelayFixtures::pairedMac(m_relay, *m_telefon));
        m_companion->setRelayAdresa(m_relay.address().toString());
        m_companion->slozky().addChosen({m_povolena});
        QCoro::waitFor(m_companion->spust());
        m_telefon->connectSession();
        ASSERT_TRUE(mivoratest::run(m_telefon->waitReady(s_limit)));
    }

    void TearDown() override
    {
        m_companion.reset();
        if (m_telefon)
            QCoro::waitFor(m_telefon->disconnectSession());
    }

    void zapis(const QString &relativni, const QByteArray &data)
    {
        QFile soubor(m_root + "/" + relativni);
        ASSERT_TRUE(soubor.open(QIODevice::WriteOnly));
        soubor.write(data);
    }

    // Sends every call at once, then a status call as a marker: calls are
    // handled one at a time, so any second answer to an earlier call would
    // arrive before the marker's.
    std::map<std::string, Response> zavolej(const std::vector<std::pair<std::string, std::string>> &calls,
                                           std::vector<std::string> &ids)
    {
        for (const auto &[nazev, argumenty] : calls)
            ids.push_back(m_telefon->sendToolCall(nazev, argumenty));
        const std::string marker = m_telefon->sendToolCall("mac.status", "{}");
        std::map<std::string, Response> odpovedi;
        while (auto prijato = mivoratest::run(m_telefon->next(s_limit))) {
            const auto *vysledek = std::get_if<MacPayload::ToolResult>(&prijato->payload.value);
            if (!vysledek)
                continue; // status reports and the like
            if (prijato->requestID == marker)
                break;
            Response &odpoved = odpovedi[prijato->requestID];
            odpoved.ok = vysledek->ok;
            odpoved.vysledek = parseJson(vysledek->json);
            ++odpoved.count;
        }
        return odpovedi;
    }

    CompanionTestEnv m_env;
    QTemporaryDir m_dir;
    QString m_root;
    QString m_povolena;
    TestRelay m_relay;
    std::unique_ptr<SimulatedPhone> m_telefon;
    std::unique_ptr<Companion> m_companion;
};

TEST_F(FileToolsEndToEnd, EachCallIsAnsweredOnceUnderItsRequestID)
{
    const std::string venku = (m_root + "/venku/tajne.txt").toStdString();
    std::vector<std::string> ids;
    const auto odpovedi = zavolej(
        {
            {"mac.files.search", R"({"pattern":".txt"})"},
            {"mac.files.read", R"({"path":"a.txt"})"},
            {"mac.files.write", R"({"path":"src/novy.md","content":"# Nový\n"})"},
            {"mac.files.read", json{{"path", venku}}.dump()},
            {"mac.terminal.run", R"({"program":"ls","args":["-1"],"folder":"projekt"})"},
            {"mac.terminal.run", R"({"program":"rm","args":["a.txt"]})"},
            {"mac.files.read", "[\"a.txt\"]"},
            {"mac.files.read", "not json"},
        },
        ids);
    ASSERT_EQ(ids.size(), 8u);
    ASSERT_EQ(odpovedi.size(), ids.size());
    for (const std::string &id : ids) {
        ASSERT_TRUE(odpovedi.count(id)) << id;
        EXPECT_EQ(odpovedi.at(id).count, 1) << id;
    }

    const auto &hledani = odpovedi.at(ids[0]);
    EXPECT_TRUE(hledani.ok);
    EXPECT_EQ(hledani.vysledek, json({{"count", 1}, {"files", {"a.txt"}}}));

    EXPECT_TRUE(odpovedi.at(ids[1]).ok);
    EXPECT_EQ(odpovedi.at(ids[1]).vysledek, json({{"content", "ahoj světe\n"}}));

    EXPECT_TRUE(odpovedi.at(ids[2]).ok);
    EXPECT_EQ(odpovedi.at(ids[2]).vysledek, json({{"written", "novy.md"}}));
    QFile isNew(m_povolena + "/src/novy.md");
    ASSERT_TRUE(isNew.open(QIODevice::ReadOnly));
    EXPECT_EQ(isNew.readAll(), QByteArray("# Nový\n"));

    const auto &mimo = odpovedi.at(ids[3]);
    EXPECT_FALSE(mimo.ok);
    ASSERT_TRUE(mimo.vysledek.contains("error"));
    EXPECT_NE(mimo.vysledek["error"].get<std::string>().find("mimo povolené složky"), std::string::npos)
        << mimo.vysledek.dump();

    const auto &ls = odpovedi.at(ids[4]);
    EXPECT_TRUE(ls.ok) << ls.vysledek.dump();
    EXPECT_EQ(ls.vysledek, json({{"exit_code", 0}, {"output", "a.txt\nsrc\n"}, {"stderr", ""}}));

    const auto &rm = odpovedi.at(ids[5]);
    EXPECT_FALSE(rm.ok);
    EXPECT_EQ(rm.vysledek.size(), 1u);
    EXPECT_TRUE(rm.vysledek.contains("error")) << rm.vysledek.dump();
    EXPECT_TRUE(QFile::exists(m_povolena + "/a.txt"));

    // Arguments that are not a JSON object count as empty.
    EXPECT_EQ(odpovedi.at(ids[6]).vysledek, json({{"error", "Chybí cesta."}}));
    EXPECT_EQ(odpovedi.at(ids[7]).vysledek, json({{"error", "Chybí cesta."}}));
    EXPECT_FALSE(odpovedi.at(ids[7]).ok);
}

TEST_F(FileToolsEndToEnd, SwitchedOffToolsAreRefusedByTheCatalog)
{
    m_companion->slozky().odebrat(m_povolena);
    std::vector<std::string> ids;
    const auto odpovedi = zavolej({{"mac.files.read", R"({"path":"a.txt"})"}}, ids);
    ASSERT_EQ(odpovedi.size(), 1u);
    EXPECT_EQ(odpovedi.at(ids[0]).vysledek, json({{"error", "Nástroj mac.files.read tenhle Mac nemá."}}));
}

} // namespace
