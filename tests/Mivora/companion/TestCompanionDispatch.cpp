// The tool dispatcher and the voice assistant's road into it: the catalog
// check, exactly one reply per call, the status tool, the notes tools with
// their argument rules, and approval before every changing tool.
#include "CompanionTestEnv.h"
#include "RunTask.h"
#include "Wait.h"

#include "MacIntegrationSettings.h"
#include "FileTools.h"
#include "LintrelSharedPlatform/identity/PametoveUloziste.h"
#include "PoznamkyStore.h"
#include "Schvalovani.h"
#include "Slozky.h"
#include "AgentRunner.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// Collects every reply a call produces, so tests can check that exactly one arrived.
struct Replies {
    std::vector<std::pair<bool, json>> seznam;
};

// An already finished task for the reply callback to return.
[[nodiscard]] QCoro::Task<> zadna()
{
    co_return;
}

// Runs one call through the dispatcher and collects every reply it gives.
std::vector<std::pair<bool, json>> proved(Companion &companion, const std::string &nazev, json argumenty)
{
    // Held by shared_ptr so the callback, copied into the dispatcher, appends to the same list
    // returned below. waitFor blocks until the dispatcher's task ends, so every reply is in by
    // then.
    auto odpovedi = std::make_shared<Replies>();
    QCoro::waitFor(companion.provedNastroj(nazev, std::move(argumenty), "req-1", [odpovedi](bool ok, json v) {
        odpovedi->seznam.emplace_back(ok, std::move(v));
        return zadna();
    }));
    return odpovedi->seznam;
}

// Expects exactly one reply. With none it returns {false, null} so the caller's checks fail rather
// than read past an empty list; with several it returns the first, after the size check has
// already failed.
std::pair<bool, json> jedna(Companion &companion, const std::string &nazev, json argumenty = json::object())
{
    auto odpovedi = proved(companion, nazev, std::move(argumenty));
    EXPECT_EQ(odpovedi.size(), 1u) << nazev;
    return odpovedi.empty() ? std::pair<bool, json>{false, json()} : odpovedi.front();
}

// Each test gets a fresh companion with notes switched on, so the notes tools are in the catalog
// unless a test turns them off.
class CompanionDispatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_companion = m_env.create();
        m_companion->integrations().setNotes(true);
    }

    CompanionTestEnv m_env;
    std::unique_ptr<Companion> m_companion;
};

} // namespace

TEST_F(CompanionDispatch, RefusesToolsOutsideTheCatalogAndShowsTheProblem)
{
    // With notes off, mac.notes.create falls outside the catalog. mac.calendar.list is also
    // absent, since no calendar access was granted.
    m_companion->integrations().setNotes(false);
    for (std::string nazev : {"mac.terminal.cancel", "mac.app.open", "mac.notes.create", "mac.calendar.list", "x"}) {
        // The arguments would make a valid note, so the empty store checked below shows the
        // refusal happened before any tool ran.
        const auto [ok, vysledek] = jedna(*m_companion, nazev, json{{"title", "a"}, {"body", "b"}});
        EXPECT_FALSE(ok);
        // The reply and the problem text both carry the requested name, so each round checks its
        // own text.
        EXPECT_EQ(vysledek, (json{{"error", "Nástroj " + nazev + " tenhle Mac nemá."}}));
        EXPECT_EQ(m_companion->potiz().toStdString(), "Byl požadován nástroj " + nazev + ", který tento Mac neumí.");
    }
    EXPECT_TRUE(m_companion->poznamky().vsechny().empty());
}

// Names only a near miss away from a real tool are unknown as well, on both
// roads; only the phone's road shows the problem.
TEST_F(CompanionDispatch, UnknownToolsGetTheUnknownToolAnswerOnBothRoads)
{
    m_companion->integrations().setNotes(false);
    for (std::string nazev : {"", "MAC.STATUS", "mac.status ", "mac_status", "mac.custom.none", "mac.notes.create"}) {
        SCOPED_TRACE(nazev);
        const std::string odpoved = "Nástroj " + nazev + " tenhle Mac nemá.";
        // The problem text is cleared each round, so the check below proves the voice road itself
        // left it empty.
        m_companion->setPotiz({});
        EXPECT_EQ(mivoratest::run(m_companion->provedLokalne(nazev, json::object())),
                  (json{{"ok", false}, {"error", odpoved}}));
        EXPECT_TRUE(m_companion->potiz().isEmpty()) << "the voice road leaves the problem alone";

        const auto [ok, vysledek] = jedna(*m_companion, nazev);
        EXPECT_FALSE(ok);
        EXPECT_EQ(vysledek, (json{{"error", odpoved}}));
        EXPECT_EQ(m_companion->potiz().toStdString(), "Byl požadován nástroj " + nazev + ", který tento Mac neumí.");
    }
    // Even mac.notes.create, a changing tool, asks for no approval once it is outside the catalog.
    EXPECT_TRUE(m_companion->schvalovani().zadost() == std::nullopt) << "no approval was asked";
}

TEST_F(CompanionDispatch, StatusToolReportsTheCatalogAndTheAgents)
{
    // An array instead of an object is still answered, since this tool reads no arguments.
    const auto [ok, vysledek] = jedna(*m_companion, "mac.status", json::array({1, 2}));
    ASSERT_TRUE(ok);
    // Seven keys, each checked below.
    EXPECT_EQ(vysledek.size(), 7u);
    EXPECT_EQ(vysledek.at("device"), m_companion->jmenoZarizeni().toStdString());
    EXPECT_EQ(vysledek.at("app_version"), m_companion->verzeAplikace().toStdString());
    // Reminders and contacts need only their switches; the calendar also
    // needs the window's grant.
    EXPECT_EQ(vysledek.at("tools"),
              (json{"mac.status", "mac.notes.search", "mac.notes.create", "mac.notes.update", "mac.notes.delete",
                    "mac.reminders.list", "mac.reminders.create", "mac.reminders.complete", "mac.contacts.find"}));
    // Before the first detection the agents say they are being looked for.
    EXPECT_EQ(vysledek.at("claude"), "Zjišťuji…");
    EXPECT_EQ(vysledek.at("codex"), "Zjišťuji…");
    // Empty because the fixture allows no folder.
    EXPECT_EQ(vysledek.at("folders"), json::array());
    // An empty string while nothing is running.
    EXPECT_EQ(vysledek.at("busy"), "");
}

struct NoteCase {
    // Used verbatim as the gtest test name, so it must contain only letters, digits and
    // underscores.
    const char *nazev;
    const char *nastroj;
    json argumenty;
    const char *chyba;
};

class CompanionNotesArguments : public CompanionDispatch, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(CompanionNotesArguments, MissingOrMistypedArgumentsAreRefusedWithTheirText)
{
    const NoteCase &p = GetParam();
    const auto [ok, vysledek] = jedna(*m_companion, p.nastroj, p.argumenty);
    EXPECT_FALSE(ok);
    EXPECT_EQ(vysledek, (json{{"error", p.chyba}}));
    // A refused call never stores a note.
    EXPECT_TRUE(m_companion->poznamky().vsechny().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, CompanionNotesArguments,
    ::testing::Values(
        NoteCase{"CreateWithoutBody", "mac.notes.create", json{{"title", "Nákup"}}, "Chybí název nebo obsah poznámky."},
        NoteCase{"CreateWithNumberTitle", "mac.notes.create", json{{"title", 5}, {"body", "x"}},
                       "Chybí název nebo obsah poznámky."},
        NoteCase{"CreateBlankTitle", "mac.notes.create", json{{"title", "  "}, {"body", "x"}},
                       "Poznámka musí mít název i obsah."},
        NoteCase{"UpdateWithoutTitle", "mac.notes.update", json{{"body", "x"}}, "Chybí přesný název poznámky."},
        NoteCase{"DeleteWithNullTitle", "mac.notes.delete", json{{"title", nullptr}}, "Chybí přesný název poznámky."},
        NoteCase{"DeleteUnknown", "mac.notes.delete", json{{"title", "Nic"}}, "Poznámku s tímto názvem jsem nenašel."}),
    [](const auto &info) { return std::string(info.param.nazev); });

TEST_F(CompanionDispatch, NotesToolsCreateEditSearchAndDelete)
{
    std::vector<lintrel::MivoraNote> zmeny;
    // Records every note the store hands on, so ids and revisions can be checked.
    m_companion->poznamky().setPriZmene([&zmeny](const lintrel::MivoraNote &n) { zmeny.push_back(n); });

    EXPECT_EQ(jedna(*m_companion, "mac.notes.create", json{{"title", "Nákup"}, {"body", "mléko"}}),
              (std::pair<bool, json>{true, json{{"created", true}, {"title", "Nákup"}}}));
    // The given title "nakup" differs from "Nákup" in case and accent, yet the note is found and
    // renamed.
    EXPECT_EQ(jedna(*m_companion, "mac.notes.update", json{{"title", "nakup"}, {"new_title", "Nákup 2"}}),
              (std::pair<bool, json>{true, json{{"updated", true}, {"title", "Nákup 2"}}}));

    const auto [ok, nalez] = jedna(*m_companion, "mac.notes.search", json{{"query", "mléko"}});
    ASSERT_TRUE(ok);
    ASSERT_EQ(nalez.at("notes").size(), 1u);
    const json &poznamka = nalez.at("notes").at(0);
    EXPECT_EQ(poznamka.at("title"), "Nákup 2");
    EXPECT_EQ(poznamka.at("body"), "mléko");
    // The search returns the same id that the first change carried.
    EXPECT_EQ(poznamka.at("id"), zmeny.at(0).id.text());
    const std::string kdy = poznamka.at("updated_at");
    // Twenty characters ending in Z is the length of a UTC time in the YYYY-MM-DDThh:mm:ssZ form.
    EXPECT_EQ(kdy.size(), 20u);
    EXPECT_EQ(kdy.back(), 'Z');

    EXPECT_EQ(jedna(*m_companion, "mac.notes.delete", json{{"title", "Nákup 2"}}),
              (std::pair<bool, json>{true, json{{"deleted", true}, {"title", "Nákup 2"}}}));
    // A search without a query lists every note, and none remain after the delete.
    EXPECT_EQ(jedna(*m_companion, "mac.notes.search").second, (json{{"notes", json::array()}}));

    // Every change made here was handed on, with a rising revision.
    ASSERT_EQ(zmeny.size(), 3u);
    EXPECT_EQ(zmeny[0].revision, 1u);
    EXPECT_EQ(zmeny[1].revision, 2u);
    EXPECT_EQ(zmeny[2].revision, 3u);
    // The delete is also handed on, as a note marked deleted, at revision 3.
    EXPECT_TRUE(zmeny[2].jeSmazana());
}

TEST_F(CompanionDispatch, SearchLimitIsReadOnlyAsAnIntegralNumber)
{
    // Twelve notes, more than the default of 10, so the default and a larger limit give different
    // counts.
    for (int i = 0; i < 12; ++i)
        m_companion->poznamky().vytvorit(QStringLiteral("Poznámka %1").arg(i), QStringLiteral("obsah"));
    // A limit of 2.5 or "3" falls back to the default of 10, while 3.0 counts as 3. A limit of 50
    // returns all 12. A non-string query is answered like no query.
    const std::pair<json, std::size_t> pripady[] = {
        {json::object(), 10}, {json{{"limit", 2.5}}, 10}, {json{{"limit", "3"}}, 10},
        {json{{"limit", 3}}, 3}, {json{{"limit", 3.0}}, 3}, {json{{"limit", 50}}, 12},
        {json{{"query", 7}}, 10},
    };
    for (const auto &[argumenty, count] : pripady) {
        const auto [ok, vysledek] = jedna(*m_companion, "mac.notes.search", argumenty);
        EXPECT_TRUE(ok);
        // The expected count is also capped at 20. With twelve notes stored, that cap is never
        // reached here.
        EXPECT_EQ(vysledek.at("notes").size(), std::min<std::size_t>(count, 20)) << argumenty.dump();
    }
}

TEST_F(CompanionDispatch, VoiceRoadAsksApprovalBeforeChangingTools)
{
    // A read runs at once, with "ok" in the object.
    const json stav = mivoratest::run(m_companion->provedLokalne("mac.status", json::object()));
    EXPECT_EQ(stav.at("ok"), true);
    EXPECT_TRUE(stav.contains("tools"));

    // Refused: nothing is created.
    auto odmitnuto = m_companion->provedLokalne("mac.notes.create", json{{"title", "Nákup"}, {"body", "mléko"}});
    // The changing call waits for a decision. waitUntil polls until its approval request appears,
    // and only then can it be answered.
    ASSERT_TRUE(waitUntil([&] { return m_companion->schvalovani().zadost().has_value(); }));
    const lintrel::ApprovalRequest zadost = *m_companion->schvalovani().zadost();
    EXPECT_EQ(zadost.tool, "mac.notes.create");
    EXPECT_EQ(zadost.title, "Povolit akci na Macu");
    EXPECT_EQ(zadost.spoken, "Tato akce změní data na Macu. Potvrď ji v okně Mivora.");
    // The tool's summary, a blank line, then the arguments pretty-printed with keys in sorted
    // order, which is why "body" comes before "title".
    EXPECT_EQ(zadost.detail, "Vytvoří pojmenovanou poznámku Mivora a synchronizuje ji s iPhonem.\n\n"
                             "{\n  \"body\": \"mléko\",\n  \"title\": \"Nákup\"\n}");
    m_companion->schvalovani().rozhodnout(false);
    // The refused task still finishes, with a refusal object of its own.
    EXPECT_EQ(mivoratest::run(std::move(odmitnuto)), (json{{"ok", false}, {"error", "Akce nebyla potvrzena."}}));
    EXPECT_TRUE(m_companion->poznamky().vsechny().empty());

    // Approved: it runs through the dispatcher.
    auto schvaleno = m_companion->provedLokalne("mac.notes.create", json{{"title", "Nákup"}, {"body", "mléko"}});
    ASSERT_TRUE(waitUntil([&] { return m_companion->schvalovani().zadost().has_value(); }));
    m_companion->schvalovani().rozhodnout(true);
    // The dispatcher's reply, with "ok" added by the voice road.
    EXPECT_EQ(mivoratest::run(std::move(schvaleno)), (json{{"created", true}, {"title", "Nákup"}, {"ok", true}}));
    EXPECT_EQ(m_companion->poznamky().vsechny().size(), 1u);
}

TEST_F(CompanionDispatch, VoiceRoadRefusesUnknownToolsWithoutTouchingTheProblemText)
{
    // An underscore in place of the dot is enough to make the name unknown.
    const json vysledek = mivoratest::run(m_companion->provedLokalne("mac_status", json::object()));
    EXPECT_EQ(vysledek, (json{{"ok", false}, {"error", "Nástroj mac_status tenhle Mac nemá."}}));
    EXPECT_TRUE(m_companion->potiz().isEmpty());
}

TEST_F(CompanionDispatch, ExecutorAnswersOnceTheCompanionIsGone)
{
    // Taken before the companion is destroyed. Calling it afterward gives a fixed English error.
    auto vykonavac = m_companion->vykonavacNastroju();
    m_companion.reset();
    EXPECT_EQ(mivoratest::run(vykonavac("mac.status", json::object())),
              (json{{"ok", false}, {"error", "Mivora is unavailable"}}));
}

TEST_F(CompanionDispatch, AnUnexpectedExceptionReachesThePhoneAsAFixedText)
{
    QTemporaryDir slozka;
    ASSERT_TRUE(slozka.isValid());
    Companion::Environment agentEnvironment = m_env.environment();
    FileTools::Bridges mosty = FileTools::Bridges::real();
    // A file bridge that always throws, so mac.files.read hits an exception the tool itself does
    // not produce.
    mosty.precist = [](const QString &, const std::optional<QString> &, const Slozky &) -> std::string {
        throw std::runtime_error("internal detail");
    };
    agentEnvironment.fileBridges = std::move(mosty);
    Companion companion(std::make_unique<lintrel::PametoveUloziste>(), std::move(agentEnvironment));
    companion.slozky().addChosen({slozka.path()});
    companion.integrations().setFiles(true);

    const auto [ok, vysledek] = jedna(companion, "mac.files.read", json{{"path", "a.txt"}});
    EXPECT_FALSE(ok);
    // The phone gets a fixed Czech text, and nothing of the exception's message appears in the
    // reply.
    EXPECT_EQ(vysledek, (json{{"error", "Nástroj selhal na neočekávané chybě."}}));
    EXPECT_EQ(vysledek.dump().find("internal detail"), std::string::npos);
}

// Where no sandbox can run, every agent task is refused: the status says the
// installed agents are not usable, and why, and offers none of their tools.
TEST_F(CompanionDispatch, StatusReportsTheAgentsUnusableWhereNoSandboxRuns)
{
    QTemporaryDir slozka;
    ASSERT_TRUE(slozka.isValid());
    FakeAgent &agenti = m_env.agents();
    agenti.install(QStringLiteral("codex"));
    agenti.install(QStringLiteral("claude"));
    agenti.setVersion(QStringLiteral("codex"), QStringLiteral("codex-cli 0.172.0\n"));
    agenti.setVersion(QStringLiteral("claude"), QStringLiteral("2.1.346 (Claude Code)\n"));
    Companion::Environment agentEnvironment = m_env.environment();
    // With the sandbox mode set to Unavailable, both installed agents become unusable.
    agentEnvironment.agenti.sandbox = AgentSandbox::Mode::Unavailable;
    Companion companion(std::make_unique<lintrel::PametoveUloziste>(), std::move(agentEnvironment));
    companion.slozky().addChosen({slozka.path()});
    // Runs detection, so the status reflects the installed fakes rather than the state before
    // detection.
    QCoro::waitFor(companion.obnovProstredi());

    const std::string reason = "Agenta nemůžu spustit v izolaci: bubblewrap ani Landlock tu nejdou použít.";
    const auto [ok, stav] = jedna(companion, "mac.status");
    EXPECT_TRUE(ok);
    EXPECT_EQ(stav.at("claude"), reason);
    EXPECT_EQ(stav.at("codex"), reason);
    // Neither the run tools nor the cancel tools are offered.
    for (const char *nastroj : {"mac.codex.run", "mac.claude.run", "mac.codex.cancel", "mac.claude.cancel"})
        EXPECT_EQ(std::find(stav.at("tools").begin(), stav.at("tools").end(), nastroj), stav.at("tools").end())
            << nastroj;
    // Reported as not installed although the fake has installed it.
    EXPECT_FALSE(companion.stavClauda().installed);
    EXPECT_EQ(companion.stavCodexu().problem, reason);
}

// A task that failed on its sign-in takes the agent off the phone's tool
// list, and the status says what to do, though the program is installed;
// the window's row shows the same status.
TEST_F(CompanionDispatch, AnAgentWhoseRunFailedOnItsSignInIsShownAsNeedingOne)
{
    QTemporaryDir slozka;
    ASSERT_TRUE(slozka.isValid());
    FakeAgent &agenti = m_env.agents();
    agenti.install(QStringLiteral("codex"));
    agenti.setVersion(QStringLiteral("codex"), QStringLiteral("codex-cli 0.172.0\n"));
    // The fake codex prints a sign-in failure to stderr and exits with 1.
    agenti.setRun(QStringLiteral("codex"),
                  QStringLiteral("echo 'Your access token could not be refreshed because your refresh token was "
                                 "already used. Please log out and sign in again.' >&2; exit 1"));
    Companion companion(std::make_unique<lintrel::PametoveUloziste>(), m_env.environment());
    companion.integrations().setCodex(true);
    companion.slozky().addChosen({slozka.path()});
    QCoro::waitFor(companion.obnovProstredi());
    const auto offered = [&companion] {
        const json tools = jedna(companion, "mac.status").second.at("tools");
        return std::find(tools.begin(), tools.end(), "mac.codex.run") != tools.end();
    };
    ASSERT_TRUE(companion.stavCodexu().installed) << companion.stavCodexu().problem.value_or("");
    ASSERT_TRUE(offered());

    // Accepted at once because the run goes on in the background; the failure shows up only later.
    const auto [ok, prijato] = jedna(companion, "mac.codex.run", json{{"instruction", "Udělej to."}});
    ASSERT_TRUE(ok) << prijato.dump();
    // Waits up to 60 seconds for the failed run to mark codex as not installed.
    ASSERT_TRUE(waitUntil([&companion] { return !companion.stavCodexu().installed; }, 60s));
    EXPECT_FALSE(offered());
    const auto [stavOk, stav] = jedna(companion, "mac.status");
    EXPECT_EQ(stav.at("codex"), AgentRunner::signInProblem(QStringLiteral("codex")).toStdString());
    EXPECT_NE(stav.at("codex").get<std::string>().find("codex login"), std::string::npos);
    // A new detection keeps saying so while the login is the one that failed.
    QCoro::waitFor(companion.obnovProstredi());
    EXPECT_FALSE(companion.stavCodexu().installed);
    EXPECT_FALSE(offered());
}

TEST(CompanionResultText, InvalidUtf8IsReplacedNotRefused)
{
    // 0xFF can never occur in UTF-8, so this byte must be handled rather than passed through.
    const auto text = Companion::resultText(json{{"output", std::string("a\xff" "b")}});
    ASSERT_TRUE(text.has_value());
    // The byte becomes U+FFFD, encoded as EF BF BD, and the text is still returned.
    EXPECT_EQ(*text, "{\"output\":\"a\xEF\xBF\xBD" "b\"}");
}
