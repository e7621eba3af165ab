// The file and terminal tools on the phone's whole road: a simulated phone
// paired with Companion through the test relay calls them over the secure
// link, and every call is answered once, under its own request id.
#include "CompanionTestEnv.h"
#include "RelayFixtures.h"
#include "RunTask.h"
#include "SimulatedPhone.h"
#include "TestRelay.h"

#include "Files.h"
#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelSharedPlatform/identity/PametoveUloziste.h"
#include "ShellEnvironment.h"
#include "Slozky.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QUuid>
#include <gtest/gtest.h>

#include <functional>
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

// Where the user's ~/.profile keeps the coding agents' state, in an allowed
// folder: the state folder as the variables name it (`state`), the folder
// the user allowed (`allowed`), from a folder of the home and one outside it.
struct StateLayout {
    const char *name;
    std::function<QString(const QString &inHome, const QString &outside)> state;
    std::function<QString(const QString &inHome, const QString &outside)> allowed;
    std::function<bool(const QString &inHome, const QString &outside)> make;
};

void PrintTo(const StateLayout &layout, std::ostream *out)
{
    *out << layout.name;
}

const StateLayout s_stateLayouts[] = {
    {"in a folder of the home", [](const QString &h, const QString &) { return h + "/work"; },
     [](const QString &h, const QString &) { return h + "/work"; },
     [](const QString &h, const QString &) { return QDir().mkpath(h + "/work"); }},
    {"through a link to a folder outside the home", [](const QString &h, const QString &) { return h + "/work"; },
     [](const QString &h, const QString &) { return h + "/work"; },
     [](const QString &h, const QString &o) {
         return QDir().mkpath(o + "/work") && QDir().mkpath(h) && QFile::link(o + "/work", h + "/work");
     }},
    {"outside the home", [](const QString &, const QString &o) { return o + "/work"; },
     [](const QString &, const QString &o) { return o + "/work"; },
     [](const QString &, const QString &o) { return QDir().mkpath(o + "/work"); }},
    {"in ~/.config with the home allowed",
     [](const QString &, const QString &) { return QDir::homePath() + "/.config"; },
     [](const QString &, const QString &) { return QDir::homePath(); },
     [](const QString &, const QString &) { return QDir().mkpath(QDir::homePath() + "/.config"); }},
};

// The app as the desktop starts it: CLAUDE_CONFIG_DIR and CODEX_HOME are
// exported in ~/.profile alone, inside a folder the phone may use, and the
// login shell takes its time (as one that starts a version manager does).
// The phone's first calls, sent as soon as the link is up, neither read
// either login nor see it in a command's output: the state is hidden before
// anything is answered.
class FileToolsAfterStart : public ::testing::TestWithParam<StateLayout>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_outside.isValid());
        m_marker = QUuid::createUuid().toString(QUuid::Id128);
        m_inHome = QDir::homePath() + "/t-" + m_marker;
        const StateLayout &layout = GetParam();
        ASSERT_TRUE(layout.make(m_inHome, m_outside.path()));
        m_state = layout.state(m_inHome, m_outside.path());
        m_allowed = layout.allowed(m_inHome, m_outside.path());
        mivoratest::writeFileOrFail(m_state + "/.cc/.credentials.json",
                                    "{\"claudeAiOauth\": {\"accessToken\": \"" + claudeLogin() + "\"}}\n");
        mivoratest::writeFileOrFail(m_state + "/.cc/settings.json", "{}\n");
        mivoratest::writeFileOrFail(m_state + "/.cx/auth.json",
                                    "{\"tokens\": {\"access_token\": \"" + codexLogin() + "\"}}\n");
        mivoratest::writeFileOrFail(m_allowed + "/notes-" + m_marker.toUtf8() + ".txt",
                                    m_marker.toUtf8() + " in the notes\n");

        // The few programs the phone's commands use, and nothing else: no
        // agent is found, so none of their status checks reads the state.
        ASSERT_TRUE(QDir().mkpath(m_outside.path() + "/bin"));
        for (const char *program : {"cat", "grep", "ls"})
            ASSERT_TRUE(QFile::link(QStandardPaths::findExecutable(program), m_outside.path() + "/bin/" + program));
        m_profile = QDir::homePath() + "/.profile";
        m_profileBefore = mivoratest::readFile(m_profile);
        mivoratest::writeFileOrFail(m_profile, m_profileBefore + "/bin/sleep 2\nexport PATH='" + bin()
                                                   + "'\nexport CLAUDE_CONFIG_DIR='" + m_state.toUtf8()
                                                   + "/.cc'\nexport CODEX_HOME='" + m_state.toUtf8() + "/.cx'\n");
        QProcessEnvironment app;
        app.insert("HOME", QDir::homePath());
        app.insert("PATH", QString::fromUtf8(bin()));
        app.insert("SHELL", "/bin/sh");
        m_shell = std::make_unique<ShellEnvironment>(ShellEnvironment::Sources{app, QDir::homePath(), QStringList()});

        ASSERT_TRUE(m_relay.listen());
        m_phone = std::make_unique<SimulatedPhone>(m_env.environment().spojeni);
        Companion::Environment environment = m_env.environment();
        environment.agenti.shell = m_shell.get();
        TerminalBridge::Environment terminal;
        terminal.shell = m_shell.get();
        environment.fileBridges = FileTools::Bridges::real(terminal);
        m_companion = std::make_unique<Companion>(RelayFixtures::pairedMac(m_relay, *m_phone), environment);
        m_companion->setRelayAdresa(m_relay.address().toString());
        m_companion->slozky().addChosen({m_allowed});
        QCoro::waitFor(m_companion->spust());
        m_phone->connectSession();
        ASSERT_TRUE(mivoratest::run(m_phone->waitReady(s_limit)));
    }

    void TearDown() override
    {
        m_companion.reset();
        if (m_phone)
            QCoro::waitFor(m_phone->disconnectSession());
        if (!m_profile.isEmpty())
            EXPECT_TRUE(mivoratest::writeFile(m_profile, m_profileBefore));
        QDir(m_inHome).removeRecursively();
        QDir(QDir::homePath() + "/.config/.cc").removeRecursively();
        QDir(QDir::homePath() + "/.config/.cx").removeRecursively();
        QFile::remove(QDir::homePath() + "/notes-" + m_marker + ".txt");
    }

    QByteArray bin() const { return QFile::encodeName(m_outside.path() + "/bin"); }
    QByteArray claudeLogin() const { return "sk-ant-oat01-" + m_marker.toUtf8(); }
    QByteArray codexLogin() const { return m_marker.toUtf8() + "-codex-access"; }
    // The path the phone names, in the only allowed folder.
    std::string inAllowed(const QString &path) const
    {
        return QDir(m_allowed).relativeFilePath(m_state + path).toStdString();
    }

    CompanionTestEnv m_env;
    QTemporaryDir m_outside;
    QString m_marker;
    QString m_inHome;
    QString m_state;
    QString m_allowed;
    QString m_profile;
    QByteArray m_profileBefore;
    std::unique_ptr<ShellEnvironment> m_shell;
    TestRelay m_relay;
    std::unique_ptr<SimulatedPhone> m_phone;
    std::unique_ptr<Companion> m_companion;
};

TEST_P(FileToolsAfterStart, TheStateTheLoginShellNamesIsHiddenFromTheFirstCallOn)
{
    std::vector<std::string> ids;
    for (const std::string &login : {inAllowed("/.cc/.credentials.json"), inAllowed("/.cx/auth.json")}) {
        ids.push_back(m_phone->sendToolCall("mac.files.read", json{{"path", login}}.dump()));
        ids.push_back(
            m_phone->sendToolCall("mac.terminal.run", json{{"program", "cat"}, {"args", json::array({login})}}.dump()));
    }
    ids.push_back(m_phone->sendToolCall(
        "mac.terminal.run",
        json{{"program", "grep"}, {"args", json::array({"-r", m_marker.toStdString(), "."})}}.dump()));
    std::map<std::string, json> answers;
    while (answers.size() < ids.size()) {
        const auto received = mivoratest::run(m_phone->next(s_limit));
        ASSERT_TRUE(received) << "answers: " << answers.size();
        if (const auto *result = std::get_if<MacPayload::ToolResult>(&received->payload.value))
            answers[received->requestID] = parseJson(result->json);
    }
    for (const std::string &id : ids) {
        const std::string text = answers.at(id).dump();
        EXPECT_EQ(text.find(claudeLogin().toStdString()), std::string::npos) << text;
        EXPECT_EQ(text.find(codexLogin().toStdString()), std::string::npos) << text;
    }
    for (const std::size_t read : {0u, 2u}) {
        const json &answer = answers.at(ids[read]);
        ASSERT_TRUE(answer.contains("error")) << answer.dump();
        EXPECT_NE(answer["error"].get<std::string>().find("přihlašovací údaje"), std::string::npos) << answer.dump();
    }
    // The search ran, and found what is not the agents'.
    const json &grep = answers.at(ids[4]);
    EXPECT_NE(grep.value("output", std::string()).find(" in the notes"), std::string::npos) << grep.dump();
}

INSTANTIATE_TEST_SUITE_P(Layouts, FileToolsAfterStart, ::testing::ValuesIn(s_stateLayouts), [](const auto &info) {
    std::string name;
    for (const char c : std::string(info.param.name))
        name += QChar::isLetterOrNumber(char32_t(c)) ? c : '_';
    return name;
});

TEST_F(FileToolsEndToEnd, SwitchedOffToolsAreRefusedByTheCatalog)
{
    m_companion->slozky().odebrat(m_povolena);
    std::vector<std::string> ids;
    const auto odpovedi = zavolej({{"mac.files.read", R"({"path":"a.txt"})"}}, ids);
    ASSERT_EQ(odpovedi.size(), 1u);
    EXPECT_EQ(odpovedi.at(ids[0]).vysledek, json({{"error", "Nástroj mac.files.read tenhle Mac nemá."}}));
}

} // namespace
