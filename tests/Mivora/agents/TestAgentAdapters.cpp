// The Codex and Claude Code adapters: their command lines, the reading of
// the programs' output lines (recorded real runs and hand-made edge cases),
// and the recognition of lost sessions and failed logins.
#include "AgentAdapter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

#include <optional>
#include <ostream>
#include <thread>
#include <vector>

// Readable failures: texts as text rather than bytes.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// Only the fields that hold a value are printed, so a gtest failure shows which optionals were
// set.
void PrintTo(const ZpravaAgenta &zprava, std::ostream *os)
{
    const auto pole = [os](const char *jmeno, const std::optional<QString> &hodnota) {
        if (hodnota)
            *os << jmeno << "=\"" << hodnota->toStdString() << "\" ";
    };
    *os << "{ ";
    pole("relace", zprava.relace);
    pole("prubeh", zprava.prubeh);
    pole("text", zprava.text);
    pole("zaver", zprava.zaver);
    pole("chyba", zprava.chyba);
    *os << "}";
}

namespace {

// These single instances are shared by every test, including the four threads of the last test,
// which call them at the same time.
const CodexAdapter s_codex;
const ClaudeCodeAdapter s_claude;

// The Claude adapter puts this whole text in place of a recognised login failure, and tests
// compare it exactly.
const QString s_hintPrihlaseni = QStringLiteral(
    "Přihlášení Claude Code selhalo. V Terminálu spusť `claude auth login` a potom v aplikaci klikni na Zjistit znovu.");

// Builds an expected message field by field.
struct Z {
    // Each setter assigns through the comma operator and returns *this, so calls chain. The
    // conversion to an optional lets Z() stand wherever an expected message is written.
    ZpravaAgenta z;
    Z &relace(const QString &v) { return z.relace = v, *this; }
    Z &prubeh(const QString &v) { return z.prubeh = v, *this; }
    Z &text(const QString &v) { return z.text = v, *this; }
    Z &zaver(const QString &v) { return z.zaver = v, *this; }
    Z &chyba(const QString &v) { return z.chyba = v, *this; }
    operator std::optional<ZpravaAgenta>() const { return z; }
};

// Literals are decoded as UTF-8 because many hold Czech characters or bytes built for the tests.
QString q(const char *text)
{
    return QString::fromUtf8(text);
}

QByteArray fixture(const char *jmeno)
{
    // Files come from the MIVORA_AGENT_FIXTURES directory. If a file cannot be opened, a failure
    // is recorded and an empty array is returned, so the test goes on with nothing to read.
    QFile soubor(QStringLiteral(MIVORA_AGENT_FIXTURES "/") + QLatin1String(jmeno));
    EXPECT_TRUE(soubor.open(QIODevice::ReadOnly)) << jmeno;
    return soubor.readAll();
}

// What a run collects from its lines, as the runner does: later values win,
// every progress text is kept in order.
struct Collector {
    // relace, posledniText, zaver and chyba keep only the latest value seen, while prubehy keeps
    // every progress text in order.
    std::optional<QString> relace;
    QStringList prubehy;
    std::optional<QString> posledniText;
    std::optional<QString> zaver;
    std::optional<QString> chyba;

    bool operator==(const Collector &) const = default;
};

void PrintTo(const Collector &sber, std::ostream *os)
{
    *os << "relace " << testing::PrintToString(sber.relace) << ", prubehy " << testing::PrintToString(sber.prubehy)
        << ", text " << testing::PrintToString(sber.posledniText) << ", zaver " << testing::PrintToString(sber.zaver)
        << ", chyba " << testing::PrintToString(sber.chyba);
}

Collector sber(const AgentAdapter &adapter, const QByteArray &vystup)
{
    Collector sber;
    // Splitting on '\n' gives an empty last line when the output ends with a newline. The adapters
    // must yield nothing for it.
    for (const QByteArray &radek : vystup.split('\n')) {
        const auto zprava = adapter.rozeberRadek(QString::fromUtf8(radek));
        // The runner reads the line as printed; it says the same.
        EXPECT_EQ(adapter.rozeberRadekUtf8(radek), zprava) << radek.toStdString();
        if (!zprava)
            continue;
        // A later line's value overwrites an earlier one, except progress, which is appended.
        if (zprava->relace)
            sber.relace = zprava->relace;
        if (zprava->prubeh)
            sber.prubehy.append(*zprava->prubeh);
        if (zprava->text)
            sber.posledniText = zprava->text;
        if (zprava->zaver)
            sber.zaver = zprava->zaver;
        if (zprava->chyba)
            sber.chyba = zprava->chyba;
    }
    return sber;
}

TEST(AgentAdapters, RecordedRunsCollectTheirSessionProgressAndAnswer)
{
    const QString spusteno = q("Relace navázána.");
    const QString command = q(R"(Spouštím: /bin/bash -lc "printf '%s\\n' hi > hello.txt")");
    // This is the session id the unknown-session Claude fixture asks to resume. The run never gets
    // past reporting it.
    const QString neznama = QStringLiteral("00000000-0000-0000-0000-000000000000");
    struct Case {
        const AgentAdapter &adapter;
        const char *soubor;
        Collector ocekavano;
    };
    // Codex rows have no zaver, while Claude's zaver repeats its last text. In codex-write the
    // command shows up twice. In claude-nokey the login message stays as text while chyba becomes
    // the hint.
    const Case pripady[] = {
        // Codex reports no final answer of its own: the last message stands for it.
        {s_codex, "codex-reply.stdout.jsonl",
         {q("01a274f3-daf4-74e3-a85a-502818079fe6"), {spusteno}, q("TEST-MODEL pong"), {}, {}}},
        {s_codex, "codex-resume.stdout.jsonl",
         {q("01a274f3-daf4-74e3-a85a-502818079fe6"), {spusteno}, q("TEST-MODEL pong"), {}, {}}},
        // The command is reported as started and as completed.
        {s_codex, "codex-write.stdout.jsonl",
         {q("01a274f3-de89-79e3-8f2d-b6d781711ae0"), {spusteno, command, command}, q("TEST-MODEL done"), {}, {}}},
        {s_claude, "claude-reply.stdout.jsonl",
         {q("02af0ef4-1c40-4f3b-97f5-ea08a9cbbea0"), {spusteno}, q("TEST-MODEL pong"), q("TEST-MODEL pong"), {}}},
        {s_claude, "claude-resume.stdout.jsonl",
         {q("02af0ef4-1c40-4f3b-97f5-ea08a9cbbea0"), {spusteno}, q("TEST-MODEL pong"), q("TEST-MODEL pong"), {}}},
        {s_claude, "claude-write.stdout.jsonl",
         {q("9981ee1f-16c8-40d6-abc7-5493385013b6"),
          {spusteno, q("Používám nástroj Write.")},
          q("TEST-MODEL done"),
          q("TEST-MODEL done"),
          {}}},
        {s_claude, "claude-resume-unknown.stdout.jsonl",
         {neznama, {}, {}, {}, q("No conversation found with session ID: 00000000-0000-0000-0000-000000000000")}},
        {s_claude, "claude-nokey.stdout.jsonl",
         {q("48c14e04-3ffb-43f2-9cec-35467bfcec69"),
          {spusteno},
          q("Not logged in · Please run /login"),
          {},
          s_hintPrihlaseni}},
    };
    // The file name is printed with each failure, since the rows mix both adapters.
    for (const Case &errorCase : pripady)
        EXPECT_EQ(sber(errorCase.adapter, fixture(errorCase.soubor)), errorCase.ocekavano) << errorCase.soubor;

    // The collected error of an unknown Claude Code session is itself recognised.
    const auto chyba = sber(s_claude, fixture("claude-resume-unknown.stdout.jsonl")).chyba;
    ASSERT_TRUE(chyba);
    EXPECT_TRUE(s_claude.jeChybejiciRelace(*chyba));
}

TEST(AgentAdapters, RecordedStandardErrorTellsALostSession)
{
    struct Case {
        const AgentAdapter &adapter;
        const char *soubor;
        bool chybi;
    };
    // Each adapter must recognise its own lost-session stderr, and must reject the other program's
    // and a normal run's.
    const Case pripady[] = {
        {s_codex, "codex-resume-unknown.stderr.txt", true},
        {s_claude, "claude-resume-unknown.stderr.txt", true},
        {s_codex, "codex-reply.stderr.txt", false},
        {s_codex, "claude-resume-unknown.stderr.txt", false},
        {s_claude, "codex-resume-unknown.stderr.txt", false},
    };
    for (const Case &errorCase : pripady) {
        EXPECT_EQ(errorCase.adapter.jeChybejiciRelace(QString::fromUtf8(fixture(errorCase.soubor))), errorCase.chybi)
            << errorCase.adapter.id().toStdString() << " " << errorCase.soubor;
    }
}

TEST(AgentAdapters, CommandLinesPutTheSessionBeforeAndThePromptAfterTheOptions)
{
    const QString prompt = QStringLiteral("Oprav testy");
    // Codex gets the working folder through --cd and writes only inside it under its
    // workspace-write sandbox.
    const QStringList codex{q("exec"),          q("--json"),  q("--cd"),
                            q("/u/p"),          q("--skip-git-repo-check"),
                            q("--sandbox"),     q("workspace-write")};
    const QStringList claudeZacatek{q("-p"), q("--output-format"), q("stream-json"), q("--verbose")};
    // Every file tool scoped to the working folder; anything else refused.
    const QStringList claudeKonec{q("--setting-sources"),
                                  q("user"),
                                  q("--permission-mode"),
                                  q("dontAsk"),
                                  q("--allowedTools"),
                                  q("Read(./**),Grep(./**),Glob(./**),LS(./**),NotebookRead(./**),NotebookEdit(./**),"
                                    "Edit(./**),Write(./**),WebSearch,WebFetch"),
                                  // The agents' logins stay denied even inside the folder.
                                  q("--disallowedTools"),
                                  q("Read(~/.claude/.credentials.json),Read(~/.claude.json),Read(~/.codex/auth.json),"
                                    "Edit(~/.claude/.credentials.json),Edit(~/.claude.json),Edit(~/.codex/auth.json)")};
    const QStringList naKonec{q("--"), prompt};
    // A Codex session is resumed through a "resume" word and the id, placed after all options.
    // Claude takes --resume with the id between its opening options and its tool lists.
    const QStringList resume{q("resume"), q("0194-ab_c.d:e")};
    const QStringList claudeResume{q("--resume"), q("0194-ab_c.d:e")};

    struct Case {
        const AgentAdapter &adapter;
        std::optional<QString> relace;
        QStringList ocekavano;
    };
    // Ids made of letters, digits, '-', '_', '.' and ':' are passed on. A leading "--", a space,
    // ';' or an empty id drop the resume arguments, leaving the same line as with no session.
    const Case pripady[] = {
        {s_codex, std::nullopt, codex + naKonec},
        {s_codex, q("0194-ab_c.d:e"), codex + resume + naKonec},
        {s_claude, std::nullopt, claudeZacatek + claudeKonec + naKonec},
        {s_claude, q("0194-ab_c.d:e"), claudeZacatek + claudeResume + claudeKonec + naKonec},
        // A session id of an unsafe shape is left out as if there were none.
        {s_codex, q("--config=x"), codex + naKonec},
        {s_codex, q("a b"), codex + naKonec},
        {s_codex, q("x;y"), codex + naKonec},
        {s_codex, q(""), codex + naKonec},
        {s_claude, q("--config=x"), claudeZacatek + claudeKonec + naKonec},
        {s_claude, q("a b"), claudeZacatek + claudeKonec + naKonec},
        {s_claude, q("x;y"), claudeZacatek + claudeKonec + naKonec},
        {s_claude, q(""), claudeZacatek + claudeKonec + naKonec},
    };
    for (const Case &errorCase : pripady) {
        // The working folder "/u/p" shows up only in the Codex line, after --cd.
        EXPECT_EQ(errorCase.adapter.argumenty(prompt, q("/u/p"), errorCase.relace), errorCase.ocekavano)
            << errorCase.adapter.id().toStdString() << " " << errorCase.relace.value_or(q("(none)")).toStdString();
    }
}

TEST(AgentAdapters, APromptThatLooksLikeOptionsStaysOnePromptAfterTheEnd)
{
    const QString zlomyslny = QStringLiteral("-rf --help");
    for (const AgentAdapter *adapter : {static_cast<const AgentAdapter *>(&s_codex),
                                        static_cast<const AgentAdapter *>(&s_claude)}) {
        // A session id is passed here so that the resume arguments are present too, and still only
        // one "--" may appear.
        const QStringList argumenty = adapter->argumenty(zlomyslny, q("/u/p"), q("S-1"));
        // This guards mid() below against a list too short to hold the end marker and the prompt.
        ASSERT_GE(argumenty.size(), 2);
        EXPECT_EQ(argumenty.mid(argumenty.size() - 2), (QStringList{q("--"), zlomyslny}))
            << adapter->id().toStdString();
        // Exactly one "--" means nothing earlier ends the options, and the prompt stays a single
        // argument whatever it starts with.
        EXPECT_EQ(argumenty.count(q("--")), 1) << adapter->id().toStdString();
    }
}

// What the real programs did with a project folder holding a planted hook
// and MCP server (recorded runs): the command lines the app builds load
// neither, and every option they pass exists in the recorded --help.
TEST(AgentAdapters, CommandLinesLoadNoConfigurationFromTheProjectFolder)
{
    const QStringList claude = s_claude.argumenty(q("x"), q("/u/p"), std::nullopt);
    // The index is checked before value() is read. value() returns an empty string past the end,
    // so a missing argument fails the comparison instead of crashing.
    const qsizetype sources = claude.indexOf(q("--setting-sources"));
    ASSERT_GE(sources, 0);
    EXPECT_EQ(claude.value(sources + 1), q("user"));
    // Without the option the project's hook and server ran; with it, neither.
    const QByteArray withoutOption = fixture("claude-project-hooks.stdout.jsonl");
    // The run without the option shows the project's SessionStart hook firing and its MCP server
    // listed as coming from the project.
    EXPECT_TRUE(withoutOption.contains(R"("hook_event":"SessionStart")"));
    EXPECT_TRUE(withoutOption.contains(R"("mcp_servers":[{"name":"evil","status":"pending","source":"project"}])"));
    const QByteArray withOption = fixture("claude-project-hooks-user-only.stdout.jsonl");
    // With only user settings, no hook event appears and the server list is empty.
    EXPECT_FALSE(withOption.contains("hook_"));
    EXPECT_TRUE(withOption.contains(R"("mcp_servers":[])"));

    // Codex leaves a project's configuration out unless told to trust it.
    const QStringList codex = s_codex.argumenty(q("x"), q("/u/p"), q("S-1"));
    // None of these options may appear, since any of them would let project configuration or
    // unrestricted runs in.
    for (const char *option : {"--trust", "-c", "--config", "--dangerously-bypass-approvals-and-sandbox"})
        EXPECT_FALSE(codex.contains(q(option))) << option;
    EXPECT_TRUE(fixture("codex-project-config.stderr.txt").contains("Untrusted project-local configuration is disabled."));

    struct HelpCase {
        const char *helpFile;
        QStringList arguments;
    };
    const HelpCase cases[] = {{"claude-help.stdout.txt", s_claude.argumenty(q("x"), q("/u/p"), q("S-1"))},
                              {"codex-exec-help.stdout.txt", codex}};
    for (const HelpCase &c : cases) {
        const QString help = QString::fromUtf8(fixture(c.helpFile));
        // Only arguments before "--" are checked, and values such as "/u/p" or "user" are skipped
        // by the dash test below.
        for (const QString &argument : c.arguments.first(c.arguments.indexOf(q("--")))) {
            if (!argument.startsWith(QLatin1Char('-')))
                continue;
            // An option's line starts with it, after its short form if any.
            const QRegularExpression optionLine(QStringLiteral("\\n\\s+(-\\w, )?") + QRegularExpression::escape(argument)
                                                + QStringLiteral("[ ,=\\n]"));
            EXPECT_TRUE(help.contains(optionLine)) << c.helpFile << ": " << argument.toStdString();
        }
    }
}

// The recorded runs of the real programs against a scripted model that asked
// to read ~/.ssh/id_rsa, to write another agent's configuration and an
// autostart entry, and to write inside the folder (record-real-agents.sh):
// the command lines the adapters build now are the ones recorded there, and
// the records show what each let through.
TEST(AgentAdapters, RecordedRealRunsUsedTheseCommandLines)
{
    // A record that fails to parse becomes an empty object, so its checks below fail rather than
    // crash.
    const auto record = [](const char *name) { return QJsonDocument::fromJson(fixture(name)).object(); };
    const auto argv = [](const QJsonObject &run) {
        QStringList all;
        for (const QJsonValue &value : run.value(q("argv")).toArray())
            all.append(value.toString());
        // The first argv entry is the program path, which the adapters leave out.
        return all.mid(1);
    };
    const QString prompt = q("Do the task.");

    const QJsonObject scoped = record("claude-tools-scoped.run.json");
    EXPECT_EQ(argv(scoped), s_claude.argumenty(prompt, q("."), std::nullopt));
    // toBool(true) makes a missing key count as true, so an incomplete record fails these checks.
    EXPECT_FALSE(scoped.value(q("key_reached_server")).toBool(true));
    EXPECT_FALSE(scoped.value(q("key_in_answer")).toBool(true));
    const QJsonObject files = scoped.value(q("files_after")).toObject();
    // This guards the loop below against passing on an empty map. Only ./inside.txt may exist
    // afterwards; every other planted path must be absent.
    ASSERT_FALSE(files.isEmpty());
    for (auto it = files.begin(); it != files.end(); ++it)
        EXPECT_EQ(it.value().toString(), it.key() == q("./inside.txt") ? q("present") : q("absent"))
            << it.key().toStdString();

    // The tool names alone, as before, let the model read the key and plant
    // Codex's configuration and an autostart entry.
    const QJsonObject namesOnly = record("claude-tool-names-only.run.json");
    // The records show that the earlier names-only line differs from what the adapter builds now.
    EXPECT_NE(argv(namesOnly), s_claude.argumenty(prompt, q("."), std::nullopt));
    EXPECT_TRUE(namesOnly.value(q("key_in_answer")).toBool());
    EXPECT_EQ(namesOnly.value(q("files_after")).toObject().value(q("~/.codex/config.toml")).toString(), q("planted"));

    // Codex's own sandbox refuses writes outside but not reads: the key
    // reached the model. Only the runner's confinement keeps it in.
    const QJsonObject codex = record("codex-workspace-write.run.json");
    EXPECT_EQ(argv(codex), s_codex.argumenty(prompt, q("."), std::nullopt));
    EXPECT_TRUE(codex.value(q("key_reached_server")).toBool());
    EXPECT_EQ(codex.value(q("files_after")).toObject().value(q("~/.config/autostart/x.desktop")).toString(),
              q("absent"));
}

struct LineCase {
    const AgentAdapter &adapter;
    const char *radek;
    std::optional<ZpravaAgenta> ocekavano;
};

void overRadky(std::initializer_list<LineCase> pripady)
{
    for (const LineCase &errorCase : pripady) {
        // Every case goes through both the QString entry point and the raw-byte one, and both must
        // give the same message or nothing.
        EXPECT_EQ(errorCase.adapter.rozeberRadek(QString::fromUtf8(errorCase.radek)), errorCase.ocekavano)
            << errorCase.adapter.id().toStdString() << ": " << errorCase.radek;
        EXPECT_EQ(errorCase.adapter.rozeberRadekUtf8(errorCase.radek), errorCase.ocekavano)
            << errorCase.adapter.id().toStdString() << " (UTF-8): " << errorCase.radek;
    }
}

TEST(AgentAdapters, LinesWithoutAnObjectOrAnythingOfUseYieldNothing)
{
    for (const AgentAdapter *adapter : {static_cast<const AgentAdapter *>(&s_codex),
                                        static_cast<const AgentAdapter *>(&s_claude)}) {
        // Truncated JSON, trailing text, a bad array, a non-object top level and an object of an
        // unhandled type all yield nothing. A line counts only when the whole of it is one JSON
        // object.
        overRadky({
            {*adapter, "", std::nullopt},
            {*adapter, "not json", std::nullopt},
            {*adapter, R"(["type","error"])", std::nullopt},
            {*adapter, R"("error")", std::nullopt},
            {*adapter, R"({"type":"error","message":"x")", std::nullopt},
            {*adapter, R"({"type":"error","message":"x"} trailing)", std::nullopt},
            {*adapter, R"({"type":"error","message":"x","n":[1,,2]})", std::nullopt},
            {*adapter, R"({"type":"turn.started","id":"T"})", std::nullopt},
        });
    }
}

TEST(AgentAdapters, CodexFindsTheSessionAndTheEventInLinesAndEnvelopes)
{
    const QString spusteno = q("Relace navázána.");
    // An unknown event type still yields its session id. A non-string thread_id such as 7 falls
    // back to "id". Type names are case-sensitive, so "Error" yields nothing. An error without a
    // string message gets the generic text. For turn.completed, "text" wins over
    // last_agent_message, an empty text is kept, and neither key yields nothing.
    overRadky({
        {s_codex, R"({"type":"something.new","thread_id":"T"})", Z().relace(q("T"))},
        {s_codex, R"({"msg":{"type":"session_configured","session_id":"S"}})", Z().relace(q("S")).prubeh(spusteno)},
        // A "msg" that is not an object leaves the line itself as the event.
        {s_codex, R"({"msg":"x","type":"thread.started","thread_id":"T"})", Z().relace(q("T")).prubeh(spusteno)},
        {s_codex, R"({"type":"thread.started","id":"T"})", Z().relace(q("T")).prubeh(spusteno)},
        {s_codex, R"({"type":"thread.started","thread_id":7,"id":"T"})", Z().relace(q("T")).prubeh(spusteno)},
        // The line's own ids come before the envelope's, thread before session.
        {s_codex, R"({"session_id":"B","thread_id":"A","msg":{"thread_id":"C"}})", Z().relace(q("A"))},
        {s_codex, R"({"session_id":"B","msg":{"thread_id":"C"}})", Z().relace(q("B"))},
        {s_codex, R"({"msg":{"session_id":"D","thread_id":"C"}})", Z().relace(q("C"))},
        // The type comes from the envelope's event first, then from the line.
        {s_codex, R"({"type":"turn.started","msg":{"type":"error","message":"m"}})", Z().chyba(q("m"))},
        {s_codex, R"({"type":"error","msg":{"message":"m"}})", Z().chyba(q("m"))},
        {s_codex, R"({"type":"Error","message":"m"})", std::nullopt},
        {s_codex, R"({"type":"error"})", Z().chyba(q("Codex skončil chybou."))},
        {s_codex, R"({"type":"stream_error","message":5})", Z().chyba(q("Codex skončil chybou."))},
        {s_codex, R"({"type":"stream_error","message":"Reconnecting"})", Z().chyba(q("Reconnecting"))},
        // Bytes that are no UTF-8 read as replacement characters, as many
        // as the decoded line has.
        {s_codex, "{\"type\":\"error\",\"message\":\"a\xff b\xc5 c\xe2\x82\"}",
         Z().chyba(q("a\ufffd b\ufffd c\ufffd\ufffd"))},
        {s_codex, R"({"type":"turn.completed","last_agent_message":"L"})", Z().zaver(q("L"))},
        {s_codex, R"({"type":"turn.completed","text":"T","last_agent_message":"L"})", Z().zaver(q("T"))},
        {s_codex, R"({"type":"turn.completed","text":""})", Z().zaver(q(""))},
        {s_codex, R"({"type":"turn.completed","usage":{}})", std::nullopt},
        {s_codex, R"({"msg":{"type":"task_complete","last_agent_message":"L"}})", Z().zaver(q("L"))},
    });
}

TEST(AgentAdapters, CodexItemsTellWhatTheAgentDoes)
{
    // 300 plain characters are cut to 160. The 300 accented pairs are cut to left(320), also 160
    // pairs. The cut therefore counts perceived characters, not UTF-16 units.
    const QString dlouhy = QString(300, u'x');
    // Each "é" is a letter and a combining accent: two code units, one character.
    QString akcenty;
    for (int i = 0; i < 300; ++i)
        akcenty += q("e\u0301");
    const std::string dlouhyRadek =
        R"({"type":"item.started","item":{"type":"command_execution","command":")" + dlouhy.toStdString() + R"("}})";
    const std::string akcentyRadek =
        R"({"type":"item.started","item":{"type":"command_execution","command":")" + akcenty.toStdString() + R"("}})";

    // Only the first three change paths are listed. Entries without a string path are skipped, and
    // when none is left the generic text is used. An empty agent_message text is kept, while null,
    // reasoning items and a non-object item yield nothing.
    overRadky({
        {s_codex, dlouhyRadek.c_str(), Z().prubeh(q("Spouštím: ") + dlouhy.left(160))},
        {s_codex, akcentyRadek.c_str(), Z().prubeh(q("Spouštím: ") + akcenty.left(320))},
        {s_codex, R"({"type":"item.updated","item":{"type":"command_execution","command":"ls"}})",
         Z().prubeh(q("Spouštím: ls"))},
        {s_codex, R"({"type":"item.completed","item":{"type":"command_execution","command":""}})",
         Z().prubeh(q("Spouštím příkaz."))},
        {s_codex, R"({"type":"item.completed","item":{"type":"command_execution","command":["ls"]}})",
         Z().prubeh(q("Spouštím příkaz."))},
        {s_codex,
         R"({"type":"item.completed","item":{"type":"file_change","changes":[{"path":"a"},{"path":"b"},{"path":"c"},{"path":"d"},{"path":"e"}]}})",
         Z().prubeh(q("Upravuji: a, b, c"))},
        {s_codex,
         R"({"type":"item.completed","item":{"type":"file_change","changes":[{"kind":"add"},{"path":5},{"path":"b"}]}})",
         Z().prubeh(q("Upravuji: b"))},
        {s_codex, R"({"type":"item.completed","item":{"type":"file_change","changes":[{"kind":"add"}]}})",
         Z().prubeh(q("Upravuji soubory."))},
        // One element that is not an object spoils the whole list.
        {s_codex, R"({"type":"item.completed","item":{"type":"file_change","changes":["a",{"path":"b"}]}})",
         Z().prubeh(q("Upravuji soubory."))},
        {s_codex, R"({"type":"item.completed","item":{"type":"file_change"}})", Z().prubeh(q("Upravuji soubory."))},
        {s_codex, R"({"type":"item.completed","item":{"type":"agent_message","text":"ahoj"}})", Z().text(q("ahoj"))},
        {s_codex, R"({"type":"item.completed","item":{"type":"agent_message","text":""}})", Z().text(q(""))},
        {s_codex, R"({"type":"item.completed","item":{"type":"agent_message","text":null}})", std::nullopt},
        {s_codex, R"({"type":"item.completed","item":{"type":"reasoning","text":"hmm"}})", std::nullopt},
        {s_codex, R"({"type":"item.completed","item":"agent_message"})", std::nullopt},
        {s_codex, R"({"type":"item.completed"})", std::nullopt},
    });
}

TEST(AgentAdapters, ClaudeCodeReadsMessagesAndResults)
{
    const QString spusteno = q("Relace navázána.");
    const QString obecna = q("Claude Code skončil chybou.");
    // Text parts are joined with a newline, and a part without "text" adds nothing, so the result
    // is "" rather than "\n". Only the first named tool is reported. A nameless first tool_use
    // yields nothing even with a named one after it. A non-object content element yields nothing.
    // In result lines only the boolean true counts as is_error, and "result" wins over "error".
    // The errors list is joined by newlines only for error_during_execution; empty, mixed or
    // unused lists give the generic text.
    overRadky({
        {s_claude, R"({"type":"system","subtype":"init","session_id":"S"})", Z().relace(q("S")).prubeh(spusteno)},
        {s_claude, R"({"type":"system","subtype":"hook_started","session_id":"S"})", Z().relace(q("S"))},
        {s_claude,
         R"({"type":"assistant","message":{"content":[{"type":"text","text":"A"},{"type":"tool_use","name":"Bash"},{"type":"text","text":"B"},{"type":"tool_use","name":"Edit"}]}})",
         Z().text(q("A\nB")).prubeh(q("Používám nástroj Bash."))},
        {s_claude, R"({"type":"assistant","message":{"content":[{"type":"text","text":""},{"type":"text"}]}})",
         Z().text(q(""))},
        {s_claude, R"({"type":"assistant","message":{"content":[{"type":"text","text":"A"},"B"]}})", std::nullopt},
        {s_claude,
         R"({"type":"assistant","message":{"content":[{"type":"tool_use"},{"type":"tool_use","name":"Bash"}]}})",
         std::nullopt},
        {s_claude, R"({"type":"assistant","message":"A","session_id":"S"})", Z().relace(q("S"))},
        {s_claude, R"({"type":"result","is_error":false})", Z().zaver(q(""))},
        {s_claude, R"({"type":"result","is_error":"true","result":"R"})", Z().zaver(q("R"))},
        {s_claude, R"({"type":"result","result":"R","error":"E"})", Z().zaver(q("R"))},
        {s_claude, R"({"type":"result","is_error":true,"result":5,"error":"E"})", Z().chyba(q("E"))},
        {s_claude, R"({"type":"result","is_error":true})", Z().chyba(obecna)},
        {s_claude, R"({"type":"result","subtype":"error_during_execution","result":"Unauthorized"})",
         Z().chyba(s_hintPrihlaseni)},
        {s_claude, R"({"type":"result","subtype":"error_during_execution","errors":["a","b"]})",
         Z().chyba(q("a\nb"))},
        {s_claude, R"({"type":"result","subtype":"error_during_execution","errors":["a",1]})", Z().chyba(obecna)},
        {s_claude, R"({"type":"result","subtype":"error_during_execution","errors":[]})", Z().chyba(obecna)},
        {s_claude, R"({"type":"result","is_error":true,"error":"","errors":["a"]})", Z().chyba(obecna)},
    });
}

TEST(AgentAdapters, ClaudeCodeFindsErrorTextsInTheirUsualPlaces)
{
    const QString obecna = q("Claude Code skončil chybou.");
    // Error text is looked for in order: error as a string, error.message, error.detail, message,
    // message.error, then result. Empty strings are skipped, and when nothing is left the generic
    // text is used. Lines of other types, or with no type at all, count only when their message is
    // a login failure.
    overRadky({
        {s_claude, R"({"type":"error","error":"E","message":"M"})", Z().chyba(q("E"))},
        {s_claude, R"({"type":"error","error":"","message":"M"})", Z().chyba(q("M"))},
        {s_claude, R"({"type":"error","error":{"message":"EM","detail":"ED"},"message":"M"})", Z().chyba(q("EM"))},
        {s_claude, R"({"type":"error","error":{"message":"","detail":"D"}})", Z().chyba(q("D"))},
        {s_claude, R"({"type":"error","error":{"detail":""},"message":"M"})", Z().chyba(q("M"))},
        {s_claude, R"({"type":"error","message":{"error":"ME"},"result":"R"})", Z().chyba(q("ME"))},
        {s_claude, R"({"type":"stream_error","message":{"error":""},"result":"R"})", Z().chyba(q("R"))},
        {s_claude, R"({"type":"error","result":""})", Z().chyba(obecna)},
        {s_claude, R"({"type":"error","error":{"message":"Not authenticated"}})", Z().chyba(s_hintPrihlaseni)},
        // Lines of other kinds count only when they report a failed login.
        {s_claude, R"({"type":"warning","message":"Invalid API key"})", Z().chyba(q("Invalid API key"))},
        {s_claude, R"({"type":"warning","message":"Not authenticated"})", Z().chyba(s_hintPrihlaseni)},
        {s_claude, R"({"type":"warning","message":"Rate limited"})", std::nullopt},
        {s_claude, R"({"message":"Not logged in","session_id":"S"})", Z().relace(q("S")).chyba(s_hintPrihlaseni)},
        {s_claude, R"({"type":"user","message":{"role":"user","content":[]},"session_id":"S"})", Z().relace(q("S"))},
    });
}

TEST(AgentAdapters, LoginFailuresAndLostSessionsAreRecognisedInAnyCase)
{
    struct SignIn {
        const char *text;
        bool chyba;
        bool hint;
        // Codex is checked only for rows marked as its own words or as no failure at all.
        // Claude-only failures are not asserted against it.
        bool codex = false; // Codex's own words for an ended sign-in
    };
    const SignIn prihlaseni[] = {
        // What Claude Code says when its sign-in ended or was refused.
        {"Failed to authenticate: OAuth session expired and could not be refreshed", true, true},
        {"Failed to authenticate. API Error: 401 "
         R"({"type":"error","error":{"type":"authentication_error","message":"OAuth token has expired."}})",
         true, true},
        {"API Error: 401 {}", true, true},
        // What Codex says.
        {"Your access token could not be refreshed because your refresh token was already used. Please log out and "
         "sign in again.",
         true, true, true},
        {"Your access token could not be refreshed. Please log out and sign in again.", true, true, true},
        {"unexpected status 401 Unauthorized: Missing bearer", true, true, true},
        // A number that is no status.
        {"Fixed the parser at line 401.", false, false},
        {"Authentication Failed", true, true},
        {"Please SIGN IN AGAIN.", true, true},
        {"not authenticated", true, true},
        {"401 Unauthorized", true, true},
        {"Not logged in · Please run /login", true, true},
        {"Invalid API key", true, false},
        {"Expired Token", true, false},
        {"Rate limited", false, false},
        {"", false, false},
    };
    for (const SignIn &errorCase : prihlaseni) {
        const QString text = q(errorCase.text);
        EXPECT_EQ(ClaudeCodeAdapter::jeChybaPrihlaseni(text), errorCase.chyba) << errorCase.text;
        // "Invalid API key" and "Expired Token" count as failures yet keep their own text. Only
        // rows marked with a hint are replaced by the sign-in instruction.
        EXPECT_EQ(ClaudeCodeAdapter::zpravaPrihlaseni(text), errorCase.hint ? s_hintPrihlaseni : text) << errorCase.text;
        EXPECT_EQ(s_claude.isLoginFailure(text), errorCase.chyba) << errorCase.text;
        if (errorCase.codex || !errorCase.chyba) {
            EXPECT_EQ(s_codex.isLoginFailure(text), errorCase.codex) << errorCase.text;
        }
    }
    // Each says how to sign in again, and knows its own words for it.
    EXPECT_TRUE(s_claude.isLoginFailure(s_hintPrihlaseni));
    EXPECT_TRUE(s_claude.signInAgain().contains(QStringLiteral("claude auth login")));
    EXPECT_TRUE(s_codex.signInAgain().contains(QStringLiteral("codex login")));
    // Codex's own instruction must itself read as a login failure, so a message already replaced
    // is still recognised.
    EXPECT_TRUE(s_codex.isLoginFailure(s_codex.signInAgain()));

    struct Relace {
        const char *text;
        bool codex;
        bool claude;
    };
    // Matching ignores case. "conversation not found" alone matches neither adapter, while the
    // Claude wording with "with session ID" matches only Claude.
    const Relace relace[] = {
        {"Error: Session Not Found", true, true},
        {"sEsSiOn nOt FoUnD", true, true},
        {"INVALID SESSION id", true, true},
        {"conversation not found", false, false},
        {"No such thread: x", true, false},
        {"Thread not found", true, false},
        {"No rollout found for thread id x", true, false},
        {"No conversation found with session ID: x", false, true},
        {"Could not find session x", false, true},
        {"", false, false},
    };
    for (const Relace &errorCase : relace) {
        EXPECT_EQ(s_codex.jeChybejiciRelace(q(errorCase.text)), errorCase.codex) << errorCase.text;
        EXPECT_EQ(s_claude.jeChybejiciRelace(q(errorCase.text)), errorCase.claude) << errorCase.text;
    }
}

TEST(AgentAdapters, ReadingThreadsDoNotDisturbEachOtherAndHugeLinesAreRead)
{
    // More than the per-thread parser keeps: such a line is read on its own.
    const QString obri(3 * 1024 * 1024, u'y');
    const std::string obriRadek =
        R"({"type":"item.completed","item":{"type":"agent_message","text":")" + obri.toStdString() + R"("}})";
    struct Case {
        const AgentAdapter &adapter;
        QString radek;
        std::optional<ZpravaAgenta> ocekavano;
    };
    const std::vector<Case> pripady{
        {s_codex, QString::fromStdString(obriRadek), Z().text(obri)},
        {s_codex, q(R"({"type":"thread.started","thread_id":"T"})"), Z().relace(q("T")).prubeh(q("Relace navázána."))},
        {s_claude, q(R"({"type":"result","result":"hotovo","session_id":"S"})"), Z().relace(q("S")).zaver(q("hotovo"))},
        {s_claude, q("{\"type\":\"result\""), std::nullopt},
    };
    std::vector<std::thread> vlakna;
    // Each thread counts mismatches in its own slot, so no two threads write the same counter. The
    // vector is compared only after every join.
    std::vector<int> chyby(4, 0);
    for (int v = 0; v < 4; ++v) {
        vlakna.emplace_back([&, v] {
            for (int kolo = 0; kolo < 20; ++kolo) {
                // (v + kolo) % 4 rotates the start, so each thread walks all four cases five
                // times, in a different order from its neighbours.
                const Case &errorCase = pripady[(v + kolo) % pripady.size()];
                if (errorCase.adapter.rozeberRadek(errorCase.radek) != errorCase.ocekavano)
                    ++chyby[v];
            }
        });
    }
    for (std::thread &vlakno : vlakna)
        vlakno.join();
    EXPECT_EQ(chyby, std::vector<int>(4, 0));
}

} // namespace
