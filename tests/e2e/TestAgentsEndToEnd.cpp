// Coding-agent tasks on the phone's whole road: a simulated phone starts a
// task on a fake Codex and a fake Claude Code, follows it through the
// accepted reply, the work item updates, the progress messages and the
// status reports, renames it, acknowledges it, and cancels another.
#include "AgentLogins.h"
#include "CompanionTestEnv.h"
#include "RelayFixtures.h"
#include "RunTask.h"
#include "SimulatedPhone.h"
#include "TestRelay.h"
#include "Wait.h"

#include "HistorieAgentu.h"
#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelSharedPlatform/identity/PametoveUloziste.h"
#include "Slozky.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace lintrel;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

constexpr auto s_limit = 20000ms;

class AgentsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeAgent &agenti = m_env.agents();
        agenti.install(QStringLiteral("codex"));
        agenti.install(QStringLiteral("claude"));
        agenti.setVersion(QStringLiteral("codex"), QStringLiteral("codex-cli 0.172.0\n"));
        agenti.setVersion(QStringLiteral("claude"), QStringLiteral("2.1.346 (Claude Code)\n"));

        ASSERT_TRUE(m_relay.listen());
        m_telefon = std::make_unique<SimulatedPhone>(m_env.environment().spojeni);
        m_companion = m_env.create(RelayFixtures::pairedMac(m_relay, *m_telefon));
        m_companion->setRelayAdresa(m_relay.address().toString());
        m_companion->slozky().addChosen({agenti.project()});
        QCoro::waitFor(m_companion->spust());
        ASSERT_TRUE(waitUntil(
            [this] { return m_companion->stavCodexu().installed && m_companion->stavClauda().installed; }));
        m_telefon->connectSession();
        ASSERT_TRUE(mivoratest::run(m_telefon->waitReady(s_limit)));
        // What the link's start sends (status, resends) is not this test's.
        while (mivoratest::run(m_telefon->next(300ms))) {
        }
    }

    void TearDown() override
    {
        m_companion.reset();
        if (m_telefon)
            QCoro::waitFor(m_telefon->disconnectSession());
    }

    // Messages until `end` holds for one (included), or nothing comes for a while.
    std::vector<SimulatedPhone::Received> prijimej(const std::function<bool(const SimulatedPhone::Received &)> &end)
    {
        std::vector<SimulatedPhone::Received> received;
        while (auto zprava = mivoratest::run(m_telefon->next(s_limit))) {
            received.push_back(*zprava);
            if (end(*zprava))
                break;
        }
        return received;
    }

    static const WorkItem *workItem(const SimulatedPhone::Received &zprava)
    {
        const auto *zmena = std::get_if<MacPayload::WorkItemUpdate>(&zprava.payload.value);
        return zmena ? &zmena->value : nullptr;
    }

    static const MacStatus *stav(const SimulatedPhone::Received &zprava)
    {
        const auto *s = std::get_if<MacPayload::Status>(&zprava.payload.value);
        return s ? &s->value : nullptr;
    }

    static std::optional<json> vysledek(const SimulatedPhone::Received &zprava, bool *ok = nullptr)
    {
        const auto *v = std::get_if<MacPayload::ToolResult>(&zprava.payload.value);
        if (!v)
            return std::nullopt;
        if (ok)
            *ok = v->ok;
        return parseJson(v->json);
    }

    // The next tool result under `requestID`, skipping everything else.
    json odpovedNa(const std::string &requestID, bool *ok = nullptr)
    {
        while (auto zprava = mivoratest::run(m_telefon->next(s_limit))) {
            if (zprava->requestID == requestID)
                if (auto v = vysledek(*zprava, ok))
                    return *v;
        }
        ADD_FAILURE() << "no answer to " << requestID;
        return {};
    }

    CompanionTestEnv m_env;
    TestRelay m_relay;
    std::unique_ptr<SimulatedPhone> m_telefon;
    std::unique_ptr<Companion> m_companion;
};

TEST_F(AgentsEndToEnd, ACodexTaskReachesThePhoneInOrder)
{
    m_env.agents().setRun(QStringLiteral("codex"), FakeAgent::catFixture(QStringLiteral("codex-write.stdout.jsonl")));
    const std::string rid = m_telefon->sendToolCall("mac.codex.run", R"({"instruction":"Napiš hello.txt"})");

    std::string workItemText;
    const auto received = prijimej([&](const SimulatedPhone::Received &z) {
        const WorkItem *w = workItem(z);
        return w && w->status.value() == WorkItemStatus::Case::completed;
    });
    // Then the closing status report.
    auto posledni = mivoratest::run(m_telefon->next(s_limit));
    ASSERT_TRUE(posledni);
    ASSERT_TRUE(stav(*posledni));
    EXPECT_FALSE(stav(*posledni)->runningTask);

    ASSERT_GE(received.size(), 4u);
    // 1. The accepted reply, exactly four keys.
    bool ok = false;
    const auto prijato = vysledek(received[0], &ok);
    ASSERT_TRUE(prijato);
    EXPECT_EQ(received[0].requestID, rid);
    EXPECT_TRUE(ok);
    ASSERT_EQ(prijato->size(), 4u);
    EXPECT_EQ((*prijato)["accepted"], true);
    EXPECT_EQ((*prijato)["completed"], false);
    EXPECT_EQ((*prijato)["message"], "Úkol byl přijat. Může běžet několik minut; výsledek oznámím po dokončení.");
    workItemText = (*prijato)["work_item_id"].get<std::string>();
    const auto workItemID = Uuid::fromText(workItemText);
    ASSERT_TRUE(workItemID);
    EXPECT_EQ(workItemID->text(), workItemText); // upper case

    // 2. The new work item, in progress, under its own request id.
    const WorkItem *isNew = workItem(received[1]);
    ASSERT_TRUE(isNew);
    EXPECT_EQ(received[1].requestID, "work-item:" + workItemText);
    EXPECT_EQ(isNew->status.value(), WorkItemStatus::Case::inProgress);
    EXPECT_EQ(isNew->originalRequest, "Napiš hello.txt");
    EXPECT_EQ(isNew->id, *workItemID);

    // 3. A status before the agent runs.
    ASSERT_TRUE(stav(received[2]));
    EXPECT_FALSE(stav(received[2])->runningTask);

    // 4. Progress under the call's request id, each followed by a status
    // that carries the running task; 5. the session; 6. the outcome.
    std::vector<std::string> prubehy;
    bool behStav = false;
    bool relace = false;
    for (std::size_t i = 3; i < received.size(); ++i) {
        const auto &z = received[i];
        if (const auto *p = std::get_if<MacPayload::ToolProgress>(&z.payload.value)) {
            EXPECT_EQ(z.requestID, rid);
            prubehy.push_back(p->text);
            ASSERT_LT(i + 1, received.size());
            EXPECT_TRUE(stav(received[i + 1])) << "a status follows each progress message";
        } else if (const MacStatus *s = stav(z); s && s->runningTask) {
            behStav = true;
            EXPECT_EQ(s->runningTask->tool, "codex");
            EXPECT_EQ(s->runningTask->workItemID, *workItemID);
            EXPECT_EQ(s->runningTask->requestID, rid);
        } else if (const WorkItem *w = workItem(z)) {
            EXPECT_EQ(z.requestID, "work-item:" + workItemText);
            if (w->agent && w->agent->sessionID)
                relace = *w->agent->sessionID == "01a274f3-de89-79e3-8f2d-b6d781711ae0";
        }
    }
    ASSERT_GE(prubehy.size(), 2u);
    EXPECT_EQ(prubehy.front(), "Relace navázána.");
    EXPECT_TRUE(behStav);
    EXPECT_TRUE(relace);
    const WorkItem *hotovo = workItem(received.back());
    EXPECT_EQ(hotovo->summary, "TEST-MODEL done");
    EXPECT_FALSE(hotovo->lastError);
    EXPECT_EQ(hotovo->agent->tool, "codex");
    EXPECT_EQ(hotovo->agent->folderAlias, "projekt");

    // The history holds it; the phone's acknowledgement marks it delivered.
    ASSERT_EQ(m_companion->historieAgentu().polozky().size(), 1u);
    EXPECT_EQ(m_companion->historieAgentu().polozky()[0].stav, UkolAgenta::Stav::hotovo);
    QCoro::waitFor(m_telefon->send(MacPayload{MacPayload::WorkItemAck{*workItemID, hotovo->revision}}, "ack"));
    EXPECT_TRUE(waitUntil([this] { return m_companion->historieAgentu().nedorucene().empty(); }));

    // Rename: the stored, trimmed title comes back and the phone gets the update.
    const std::string prejmenovani = m_telefon->sendToolCall(
        "mac.agent.rename", json{{"title", "  Hello soubor  "}, {"work_item_id", workItemText}}.dump());
    const auto zmeny = prijimej([&](const SimulatedPhone::Received &z) { return z.requestID == prejmenovani; });
    ASSERT_FALSE(zmeny.empty());
    const WorkItem *prejmenovany = nullptr;
    for (const auto &z : zmeny)
        if (const WorkItem *w = workItem(z))
            prejmenovany = w;
    ASSERT_TRUE(prejmenovany);
    EXPECT_EQ(prejmenovany->title, "Hello soubor");
    const auto odpoved = vysledek(zmeny.back(), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(*odpoved, (json{{"renamed", true},
                              {"title", "Hello soubor"},
                              {"work_item_id", workItemText},
                              {"message", "Relace se v Mivora jmenuje Hello soubor."}}));
}

TEST_F(AgentsEndToEnd, ACancelledClaudeTaskEndsInterrupted)
{
    // Claude starts, says hello and then works on and on.
    m_env.agents().setRun(
        QStringLiteral("claude"),
        QStringLiteral("echo '{\"type\":\"system\",\"subtype\":\"init\",\"session_id\":\"s-1\"}'\nsleep 60"));
    const std::string rid = m_telefon->sendToolCall("mac.claude.run", R"({"instruction":"pracuj"})");
    bool ok = false;
    const json prijato = odpovedNa(rid, &ok);
    ASSERT_TRUE(ok);
    const std::string workItemText = prijato["work_item_id"].get<std::string>();
    prijimej([](const SimulatedPhone::Received &z) {
        const auto *p = std::get_if<MacPayload::ToolProgress>(&z.payload.value);
        return p && p->text == "Relace navázána.";
    });

    // A second start while it runs is refused and changes nothing.
    const std::string druhy = m_telefon->sendToolCall("mac.codex.run", R"({"instruction":"jiný"})");
    const json odmitnuti = odpovedNa(druhy, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(odmitnuti, (json{{"error", "Na Macu už běží jiný úkol. Nejdřív ho dokonči nebo zastav."}}));
    EXPECT_EQ(m_companion->historieAgentu().polozky().size(), 1u);

    // Codex's cancel stops the Claude task: the name does not pick the agent.
    const std::string zruseni = m_telefon->sendToolCall("mac.codex.cancel", "{}");
    EXPECT_EQ(odpovedNa(zruseni, &ok), (json{{"cancelled", true}, {"message", "Zastaveno."}}));
    EXPECT_TRUE(ok);
    const auto end = prijimej([](const SimulatedPhone::Received &z) {
        const WorkItem *w = workItem(z);
        return w && w->status.value() == WorkItemStatus::Case::interrupted;
    });
    ASSERT_FALSE(end.empty());
    const WorkItem *preruseny = workItem(end.back());
    ASSERT_TRUE(preruseny);
    EXPECT_EQ(end.back().requestID, "work-item:" + workItemText);
    EXPECT_FALSE(preruseny->lastError);
    EXPECT_EQ(m_companion->historieAgentu().polozky()[0].stav, UkolAgenta::Stav::preruseno);

    const std::string idle = m_telefon->sendToolCall("mac.claude.cancel", "{}");
    EXPECT_EQ(odpovedNa(idle, &ok), (json{{"cancelled", false}, {"message", "Nic neběželo."}}));
}

TEST_F(AgentsEndToEnd, RefusalsAndFailuresOfAStart)
{
    bool ok = true;
    // A folder that is not allowed, with the allowed names listed.
    const std::string spatna = m_telefon->sendToolCall("mac.claude.run", R"({"instruction":"x","folder":"jinde"})");
    EXPECT_EQ(odpovedNa(spatna, &ok), (json{{"error", "Neurčil jsi složku. Povolené jsou: projekt."}}));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(m_companion->historieAgentu().polozky().empty());

    // An empty instruction is accepted and then fails with the runner's text.
    const std::string prazdna = m_telefon->sendToolCall("mac.codex.run", R"({"instruction":"   "})");
    odpovedNa(prazdna, &ok);
    EXPECT_TRUE(ok);
    const auto end = prijimej([](const SimulatedPhone::Received &z) {
        const WorkItem *w = workItem(z);
        return w && w->status.value() == WorkItemStatus::Case::failed;
    });
    ASSERT_FALSE(end.empty());
    EXPECT_EQ(workItem(end.back())->lastError, "Prázdné zadání.");
}

// An agent prints its own login, in its progress, its messages, its answer
// and its errors: nothing the phone receives carries it, nor the task
// history on disk.
TEST_F(AgentsEndToEnd, TheAgentsOwnLoginNeverReachesThePhone)
{
    const mivoratest::AgentLogins logins;
    logins.writeTo(QDir::homePath());
    struct Case {
        const char *program;
        const char *tool;
        QString body;
        WorkItemStatus::Case end;
    };
    const Case cases[] = {
        {"codex", "mac.codex.run", logins.codexRun(), WorkItemStatus::Case::completed},
        {"claude", "mac.claude.run", logins.claudeRun(), WorkItemStatus::Case::completed},
        {"claude", "mac.claude.run", logins.failingRun(), WorkItemStatus::Case::failed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tool);
        m_env.agents().setRun(QString::fromLatin1(c.program), c.body);
        m_telefon->sendToolCall(c.tool, R"({"instruction":"Ukaž přihlášení."})");
        const auto received = prijimej([&](const SimulatedPhone::Received &z) {
            const WorkItem *w = workItem(z);
            return w && w->status.value() == c.end;
        });
        ASSERT_FALSE(received.empty());
        ASSERT_TRUE(workItem(received.back()));
        bool progress = false;
        for (const auto &z : received) {
            progress = progress || std::holds_alternative<MacPayload::ToolProgress>(z.payload.value);
            const QString text = QString::fromStdString(encodeJson(z.payload, DateCoding::wire));
            EXPECT_FALSE(logins.leaksInto(text)) << text.toStdString();
        }
        EXPECT_EQ(progress, c.end == WorkItemStatus::Case::completed); // the failing run says nothing first
        const WorkItem &end = *workItem(received.back());
        const std::string outcome = end.summary.value_or(end.lastError.value_or(""));
        EXPECT_NE(outcome.find("[skryto]"), std::string::npos) << outcome;
        // Then the closing status report.
        while (mivoratest::run(m_telefon->next(300ms))) {
        }
    }
    const QString stored = QString::fromUtf8(
        mivoratest::readFile(m_env.environment().dataFolder + QStringLiteral("/agent-tasks.json")));
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_EQ(m_companion->historieAgentu().polozky().size(), 3u);
    EXPECT_FALSE(logins.leaksInto(stored)) << stored.toStdString();
}

// A task recorded with a login in its answer or error (by an earlier
// version, or before the token was in the login file) is cleaned when it is
// sent, as it is again at every link-ready until the phone acknowledges it.
TEST_F(AgentsEndToEnd, AStoredTaskWithALoginIsCleanedOnItsWayOut)
{
    const mivoratest::AgentLogins logins;
    logins.writeTo(QDir::homePath());
    HistorieAgentu &taskHistory = m_companion->historieAgentu();
    const Uuid finished =
        taskHistory.zaznamenejStart(QStringLiteral("codex"), QStringLiteral("x"), m_env.agents().project(),
                                    std::nullopt, std::nullopt, std::nullopt);
    taskHistory.dokonci(finished, QStringLiteral("key ") + logins.codexKey);
    const Uuid broken = taskHistory.zaznamenejStart(QStringLiteral("claude-code"), QStringLiteral("y"),
                                                    m_env.agents().project(), std::nullopt, std::nullopt, std::nullopt);
    taskHistory.zaznamenejChybu(broken, QStringLiteral("token ") + logins.claudeToken);

    for (const Uuid &id : {finished, broken}) {
        QCoro::waitFor(m_companion->odesliUkol(*taskHistory.ukol(id)));
        const auto received = prijimej([](const SimulatedPhone::Received &z) { return workItem(z) != nullptr; });
        ASSERT_FALSE(received.empty());
        const WorkItem *w = workItem(received.back());
        ASSERT_TRUE(w);
        const std::string text = w->summary.value_or(w->lastError.value_or(""));
        EXPECT_TRUE(text == "key [skryto]" || text == "token [skryto]") << text;
        EXPECT_FALSE(logins.leaksInto(QString::fromStdString(encodeJson(received.back().payload, DateCoding::wire))));
    }
}

} // namespace
