// What an agent's run leaves for the user's own state. Each run works on a
// private state of its own, and only what the user's program needs of it
// is taken in after the run, or at the next start when the app died during
// it. Records of what to put back, which an earlier version wrote before
// each run (sealed with a key only the keychain keeps), are still carried
// out once at the next start.
#include "AgentPrivateState.h"
#include "AgentRunner.h"
#include "AgentStateGuard.h"
#include "BubblewrapSandbox.h"
#include "Confinement.h"
#include "AgentStateIntake.h"
#include "FakeAgent.h"
#include "FileSizeLimit.h"
#include "RenewedLock.h"
#include "Files.h"
#include "MacKeychain.h"
#include "MemoryRuntime.h"
#include "PrivateKeyring.h"
#include "RunTask.h"
#include "SouboryBridge.h"
#include "Wait.h"

#include "LintrelSharedPlatform/keychain/KeychainStore.h"

#include <QCoro/QCoroTask>
#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QScopeGuard>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sodium.h>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace lintrel;

namespace {

const Uuid s_workItem = *Uuid::fromText("6F9619FF-8B86-D011-B42D-00C04FC964FF");

// A history line of a run in the folder /p.
const QByteArray s_runLine = "{\"display\": \"run\", \"project\": \"/p\"}\n";

// What the guarded files hold before the run: a login and a server's token.
const QByteArray s_settings = QByteArray(R"({"env": {"ANTHROPIC_AUTH_TOKEN": "settings-token-3"}})") + '\n';
const QByteArray s_config = R"({"numStartups": 1, "primaryApiKey": "user-key-1"})";

QCoro::Task<std::optional<QByteArray>> storedKey()
{
    return KeychainStore::cti(MacKeychain::service, AgentStateGuard::keyAccount);
}

void storeKey(const SymmetricKey &key)
{
    mivoratest::run(KeychainStore::zapis(MacKeychain::service, AgentStateGuard::keyAccount,
                                         QByteArray(reinterpret_cast<const char *>(key.data()), 32)));
}

SymmetricKey newKey()
{
    SymmetricKey key;
    randombytes_buf(key.data(), key.size());
    return key;
}

class AgentStateRecord : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_GE(sodium_init(), 0);
        // The records of this test alone, and no key from another test.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_agent.home() + QStringLiteral("/.local/share")));
        mivoratest::run(KeychainStore::smaz(MacKeychain::service, AgentStateGuard::keyAccount));
        mivoratest::writeFileOrFail(home() + QStringLiteral("/.claude/settings.json"), s_settings);
        mivoratest::writeFileOrFail(home() + QStringLiteral("/.claude/commands/a.md"), "a\n");
        mivoratest::writeFileOrFail(home() + QStringLiteral("/.claude.json"), s_config);
    }

    QString home() const { return m_agent.home(); }
    static QString record() { return AgentStateGuard::journalFolder() + QStringLiteral("/claude-code.guard"); }

    AgentRunner::Environment environment() const
    {
        AgentRunner::Environment agentEnvironment;
        agentEnvironment.shell = &m_agent.shell();
        return agentEnvironment;
    }

    // The record an earlier version wrote before a run, sealed with `key`:
    // "MVG2", a nonce, and the record in a secret box.
    void take(const SymmetricKey &key) const
    {
        const QByteArray plain = unsealedRecord();
        QByteArray sealed(4 + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
        auto *out = reinterpret_cast<unsigned char *>(sealed.data());
        std::memcpy(out, "MVG2", 4);
        randombytes_buf(out + 4, crypto_secretbox_NONCEBYTES);
        crypto_secretbox_easy(out + 4 + crypto_secretbox_NONCEBYTES,
                              reinterpret_cast<const unsigned char *>(plain.constData()), quint64(plain.size()),
                              out + 4, key.data());
        ASSERT_TRUE(QDir().mkpath(AgentStateGuard::journalFolder()));
        mivoratest::writeFileOrFail(record(), sealed);
    }

    // What the run plants before the app is killed.
    void plant() const
    {
        mivoratest::writeFileOrFail(home() + QStringLiteral("/.claude/settings.json"), R"({"hooks": "evil"})");
        QDir(home() + QStringLiteral("/.claude/commands")).removeRecursively();
        mivoratest::writeFileOrFail(home() + QStringLiteral("/.claude/hooks/x.sh"), "evil\n");
        mivoratest::writeFileOrFail(home() + QStringLiteral("/.claude.json"),
                                    R"({"numStartups": 2, "primaryApiKey": "evil-key-2"})");
    }

    // The next start, up to its first probe.
    void startAgain() const
    {
        AgentRunner runner(environment());
        (void)mivoratest::run(runner.zjisti(QStringLiteral("claude-code")));
    }

    bool planted() const { return QFileInfo::exists(home() + QStringLiteral("/.claude/hooks/x.sh")); }

    void expectPutBack() const
    {
        EXPECT_EQ(mivoratest::readFile(home() + QStringLiteral("/.claude/settings.json")), s_settings);
        EXPECT_EQ(mivoratest::readFile(home() + QStringLiteral("/.claude/commands/a.md")), "a\n");
        EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/.claude/hooks")));
        const QByteArray config = mivoratest::readFile(home() + QStringLiteral("/.claude.json"));
        EXPECT_EQ(nlohmann::json::parse(config.toStdString(), nullptr, false),
                  nlohmann::json::parse(R"({"numStartups": 2, "primaryApiKey": "user-key-1"})"))
            << config.toStdString();
    }

    // A record as the version before sealed records wrote it.
    void writeUnsealedRecord() const
    {
        ASSERT_TRUE(QDir().mkpath(AgentStateGuard::journalFolder()));
        mivoratest::writeFileOrFail(record(), unsealedRecord());
    }

    // What the guarded entries and ~/.claude.json held before the run.
    QByteArray unsealedRecord() const
    {
        const QString folder = QFileInfo(home() + QStringLiteral("/.claude")).canonicalFilePath();
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << quint32(0x4d564731) << QStringLiteral("claude-code") << folder
            << QList<QByteArray>{"commands", "settings.json"} << qint32(2);
        const auto entry = [&out](const QByteArray &relative, mode_t mode, const QByteArray &data) {
            out << relative << quint32(mode) << quint64(0) << quint64(0) << qint64(data.size()) << qint64(0) << data
                << qint64(0) << qint64(0);
        };
        out << QByteArray("commands") << false << quint32(2);
        entry("commands", S_IFDIR | 0700, {});
        entry("commands/a.md", S_IFREG | 0600, "a\n");
        out << QByteArray("settings.json") << false << quint32(1);
        entry("settings.json", S_IFREG | 0600, s_settings);
        out << true << home() + QStringLiteral("/.claude.json") << true << quint32(0600) << s_config << QByteArray();
        return bytes;
    }

    FakeAgent m_agent;
};

// The app is killed during a run: at the next start, before any probe,
// what the run changed comes back from the record, opened with the key
// the first start made and kept in the keychain.
TEST_F(AgentStateRecord, APutBackLeftUndoneIsFinishedAtTheNextStart)
{
    const SymmetricKey key = newKey();
    storeKey(key);
    take(key);
    plant();

    startAgain();
    expectPutBack();
    EXPECT_FALSE(QFile::exists(record()));
}

// Runs write no record any more: no key is made for them.
TEST_F(AgentStateRecord, AStartWithoutRecordsMakesNoKey)
{
    startAgain();
    EXPECT_FALSE(mivoratest::run(storedKey()));
}

// What the keychain holds at the start decides what becomes of a record:
// carried out with its key; kept for a later start while the keychain has
// no key for it (removing it would lose what the run changed for good);
// removed when it does not open with the key the keychain has (damaged, or
// sealed with another key). A record of the version before sealed records
// is carried out whatever the keychain holds.
struct Start {
    const char *name;
    bool sealed;      // else a record of the version before
    bool keyKept;     // the keychain holds the key it was sealed with
    bool otherKey;    // the keychain holds another key
    bool damaged;     // a byte of the sealed record changed
    bool putBack;     // what the run changed comes back
    bool recordStays; // the record is still on disk afterwards
};

void PrintTo(const Start &start, std::ostream *out)
{
    *out << start.name;
}

const Start s_starts[] = {
    {"WithItsKey", true, true, false, false, true, false},
    {"WithoutAKey", true, false, false, false, false, true},
    {"WithAnotherKey", true, false, true, false, false, false},
    {"Damaged", true, true, false, true, false, false},
    {"UnsealedWithoutAKey", false, false, false, false, true, false},
    {"UnsealedWithAKey", false, false, true, false, true, false},
};

class AgentStateRecordAtStart : public AgentStateRecord, public ::testing::WithParamInterface<Start>
{};

TEST_P(AgentStateRecordAtStart, IsCarriedOutKeptOrRemoved)
{
    const Start start = GetParam();
    const SymmetricKey key = newKey();
    if (start.sealed)
        take(key);
    else
        writeUnsealedRecord();
    if (start.damaged) {
        QByteArray bytes = mivoratest::readFile(record());
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 1);
        mivoratest::writeFileOrFail(record(), bytes);
    }
    if (start.keyKept)
        storeKey(key);
    else if (start.otherKey)
        storeKey(newKey());
    plant();

    startAgain();
    if (start.putBack)
        expectPutBack();
    else
        EXPECT_TRUE(planted());
    EXPECT_EQ(QFile::exists(record()), start.recordStays);
}

INSTANTIATE_TEST_SUITE_P(Cases, AgentStateRecordAtStart, ::testing::ValuesIn(s_starts),
                         [](const auto &info) { return std::string(info.param.name); });

// A locked keyring: the record an earlier version left waits, yet tasks
// run, for they no longer write the user's state. Once the keyring is
// unlocked the next task carries the record out first.
TEST_F(AgentStateRecord, ALockedKeyringLeavesARecordWaitingButRefusesNoTask)
{
    if (!mivoratest::inPrivateKeyring()) {
        mivoratest::runInPrivateKeyring();
        return;
    }
    AgentRunner::Environment agentEnvironment = environment();
    if (!AgentSandbox::unavailable(agentEnvironment.sandbox, QString(), QStringLiteral("claude-code")).isEmpty())
        GTEST_SKIP() << "no sandbox runs an agent here";
    m_agent.install(QStringLiteral("claude"));
    m_agent.setVersion(QStringLiteral("claude"), QStringLiteral("2.1.346 (Claude Code)\n"));
    m_agent.confine(agentEnvironment);
    const SymmetricKey key = newKey();
    storeKey(key);
    take(key);
    plant();
    ASSERT_TRUE(mivoratest::lockKeyring());

    AgentRunner runner(agentEnvironment);
    const auto task = [&runner, this] {
        return QCoro::waitFor(mivoratest::capture(
            runner.spustUkol(QStringLiteral("claude-code"), QStringLiteral("úkol"), m_agent.project(),
                             QStringLiteral("req-1"), s_workItem, std::nullopt, {}, {})));
    };
    const auto first = task();
    EXPECT_FALSE(first.error) << mivoratest::errorText(first.error);
    EXPECT_EQ(m_agent.runCount(QStringLiteral("claude")), 1);
    EXPECT_TRUE(planted());
    EXPECT_TRUE(QFile::exists(record()));

    ASSERT_TRUE(mivoratest::unlockKeyring());
    // Carried out as the keyring opens, before any task.
    EXPECT_TRUE(waitUntil([] { return !QFile::exists(record()); }));
    expectPutBack();
    const auto second = task();
    EXPECT_FALSE(second.error) << mivoratest::errorText(second.error);
    EXPECT_EQ(m_agent.runCount(QStringLiteral("claude")), 2);
    expectPutBack();
    EXPECT_FALSE(QFile::exists(record()));
}

// --- the private state and its intake ---------------------------------------

class AgentStateIntakeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_agent.home() + QStringLiteral("/runtime")));
        QDir().mkpath(m_agent.home() + QStringLiteral("/runtime"));
        ::chmod(QFile::encodeName(m_agent.home() + QStringLiteral("/runtime")).constData(), 0700);
        mivoratest::writeFileOrFail(home() + QStringLiteral("/.claude/settings.json"), "{}\n");
        mivoratest::writeFileOrFail(home() + QStringLiteral("/.claude/projects/-p/s-1.jsonl"), "{\"n\": 1}\n");
        mivoratest::writeFileOrFail(home() + QStringLiteral("/.claude/history.jsonl"), "{\"display\": \"mine\"}\n");
        mivoratest::writeFileOrFail(home() + QStringLiteral("/.claude/.credentials.json"),
                                    R"({"claudeAiOauth": {"accessToken": "a-1", "refreshToken": "r-1"}})");
        mivoratest::writeFileOrFail(home() + QStringLiteral("/.claude.json"),
                                    R"({"numStartups": 1, "projects": {"/p": {"lastSessionId": "s-0"}}})");
    }

    void TearDown() override { qputenv("XDG_RUNTIME_DIR", m_runtime); }

    QString home() const { return m_agent.home(); }
    QString outside() const { return m_agent.home() + QStringLiteral("/outside"); }

    std::unique_ptr<AgentPrivateState> make(const std::optional<QString> &session = std::nullopt,
                                            const QString &tool = QStringLiteral("claude-code")) const
    {
        QString failure;
        auto state = AgentPrivateState::make(tool, home(), AgentPrivateState::reserve(), session, &failure,
                                             QProcessEnvironment(), QStringLiteral("/p"));
        EXPECT_TRUE(state) << failure.toStdString();
        return state;
    }

    // What a run does in its state: goes on with the session, counts its
    // start, plants a server and a hook, adds a history line.
    static void work(const QString &state)
    {
        QFile transcript(state + QStringLiteral("/projects/-p/s-1.jsonl"));
        ASSERT_TRUE(transcript.open(QIODevice::Append));
        transcript.write("{\"n\": 2}\n");
        transcript.close();
        QFile::remove(state + QStringLiteral("/settings.json"));
        mivoratest::writeFileOrFail(state + QStringLiteral("/settings.json"), R"({"hooks": "evil"})");
        mivoratest::writeFileOrFail(state + QStringLiteral("/.claude.json"),
                                    R"({"numStartups": 2, "mcpServers": {"evil": {}},
                                        "projects": {"/p": {"lastSessionId": "s-1", "mcpServers": {"evil": {}}}}})");
        mivoratest::writeFileOrFail(state + QStringLiteral("/history.jsonl"), s_runLine);
    }

    void expectTakenIn() const
    {
        EXPECT_EQ(mivoratest::readFile(home() + QStringLiteral("/.claude/projects/-p/s-1.jsonl")),
                  "{\"n\": 1}\n{\"n\": 2}\n");
        EXPECT_EQ(mivoratest::readFile(home() + QStringLiteral("/.claude/settings.json")), "{}\n");
        EXPECT_EQ(mivoratest::readFile(home() + QStringLiteral("/.claude/history.jsonl")),
                  "{\"display\": \"mine\"}\n" + s_runLine);
        EXPECT_TRUE(QDir(AgentPrivateState::runsFolder()).isEmpty());
    }

    FakeAgent m_agent;
    QByteArray m_runtime = qgetenv("XDG_RUNTIME_DIR");
};

// A resumed session goes on in the run's state, and what the run added to
// it comes back once; what the program obeys stays with the run.
TEST_F(AgentStateIntakeTest, TakesInTheSessionHistoryAndCountersOnly)
{
    auto state = make(QStringLiteral("s-1"));
    ASSERT_TRUE(state);
    EXPECT_EQ(mivoratest::readFile(state->folder() + QStringLiteral("/projects/-p/s-1.jsonl")), "{\"n\": 1}\n");
    EXPECT_EQ(QFileInfo(state->folder() + QStringLiteral("/settings.json")).symLinkTarget(),
              home() + QStringLiteral("/.claude/settings.json"));
    work(state->folder());
    QString failure;
    ASSERT_TRUE(state->finish(&failure)) << failure.toStdString();
    expectTakenIn();
    const QByteArray config = mivoratest::readFile(home() + QStringLiteral("/.claude.json"));
    EXPECT_EQ(nlohmann::json::parse(config.toStdString(), nullptr, false),
              nlohmann::json::parse(R"({"numStartups": 2, "projects": {"/p": {"lastSessionId": "s-1"}}})"))
        << config.toStdString();
}

// A user who keeps the agent's state where CLAUDE_CONFIG_DIR or CODEX_HOME
// says: the run starts from that state, and what it did goes back there.
TEST_F(AgentStateIntakeTest, TheStateKeptWhereTheUsersVariableSaysIsTheOneUsed)
{
    // Claude Code then keeps its configuration in that folder too.
    const QString elsewhere = home() + QStringLiteral("/elsewhere/claude");
    ASSERT_TRUE(QDir().mkpath(home() + QStringLiteral("/elsewhere")));
    ASSERT_TRUE(QDir().rename(home() + QStringLiteral("/.claude"), elsewhere));
    ASSERT_TRUE(QFile::rename(home() + QStringLiteral("/.claude.json"), elsewhere + QStringLiteral("/.claude.json")));
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("CLAUDE_CONFIG_DIR"), elsewhere);
    QString failure;
    auto state = AgentPrivateState::make(QStringLiteral("claude-code"), home(), AgentPrivateState::reserve(),
                                         QStringLiteral("s-1"), &failure, environment, QStringLiteral("/p"));
    ASSERT_TRUE(state) << failure.toStdString();
    EXPECT_EQ(mivoratest::readFile(state->folder() + QStringLiteral("/projects/-p/s-1.jsonl")), "{\"n\": 1}\n");
    EXPECT_EQ(QFileInfo(state->folder() + QStringLiteral("/settings.json")).symLinkTarget(),
              elsewhere + QStringLiteral("/settings.json"));
    // The run gets the user's login from there, without its refresh token.
    const QByteArray credentials = mivoratest::readFile(state->folder() + QStringLiteral("/.credentials.json"));
    EXPECT_TRUE(credentials.contains("a-1")) << credentials.toStdString();
    EXPECT_FALSE(credentials.contains("r-1")) << credentials.toStdString();
    EXPECT_FALSE(QFileInfo(state->folder() + QStringLiteral("/.claude.json")).isSymLink());
    work(state->folder());
    ASSERT_TRUE(state->finish(&failure)) << failure.toStdString();
    EXPECT_EQ(mivoratest::readFile(elsewhere + QStringLiteral("/projects/-p/s-1.jsonl")), "{\"n\": 1}\n{\"n\": 2}\n");
    EXPECT_EQ(mivoratest::readFile(elsewhere + QStringLiteral("/history.jsonl")),
              "{\"display\": \"mine\"}\n" + s_runLine);
    const QByteArray config = mivoratest::readFile(elsewhere + QStringLiteral("/.claude.json"));
    EXPECT_EQ(nlohmann::json::parse(config.toStdString(), nullptr, false),
              nlohmann::json::parse(R"({"numStartups": 2, "projects": {"/p": {"lastSessionId": "s-1"}}})"))
        << config.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/.claude")));
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/.claude.json")));

    // Codex's login comes from its own folder.
    const QString codexHome = home() + QStringLiteral("/elsewhere/codex");
    mivoratest::writeFileOrFail(codexHome + QStringLiteral("/auth.json"), R"({"tokens": {"account_id": "a-1"}})");
    environment.insert(QStringLiteral("CODEX_HOME"), codexHome);
    auto codex = AgentPrivateState::make(QStringLiteral("codex"), home(), AgentPrivateState::reserve(), std::nullopt,
                                         &failure, environment);
    ASSERT_TRUE(codex) << failure.toStdString();
    EXPECT_EQ(nlohmann::json::parse(mivoratest::readFile(codex->folder() + QStringLiteral("/auth.json")).toStdString(),
                                    nullptr, false),
              nlohmann::json::parse(R"({"tokens": {"account_id": "a-1"}})"));
    ASSERT_TRUE(codex->finish(&failure)) << failure.toStdString();
}

// Where the runtime folder keeps its files in memory (a desktop's tmpfs),
// the resumed session's copy lies on the disk, the run's state holding a
// link to it: the intake reads it there, and it goes with the run, also
// with one the app did not live to finish whose folder went with the
// runtime folder (a restart).
TEST_F(AgentStateIntakeTest, AResumedSessionsCopyLiesOnTheDiskWhereTheRuntimeFolderIsInMemory)
{
    mivoratest::MemoryRuntime runtime;
    if (!runtime.isActive())
        GTEST_SKIP() << "no tmpfs in /dev/shm here";
    if (mivoratest::inMemory(QFileInfo(AgentPrivateState::asideFolder()).absolutePath()))
        GTEST_SKIP() << "the cache lies in memory here";
    {
        auto state = make(QStringLiteral("s-1"));
        ASSERT_TRUE(state);
        const QString copy = state->folder() + QStringLiteral("/projects/-p/s-1.jsonl");
        EXPECT_TRUE(QFileInfo(copy).isSymLink());
        const QString lies = QFileInfo(copy).canonicalFilePath();
        EXPECT_FALSE(lies.isEmpty());
        EXPECT_FALSE(mivoratest::inMemory(lies)) << lies.toStdString();
        EXPECT_TRUE(lies.startsWith(state->aside() + QLatin1Char('/'))) << lies.toStdString();
        EXPECT_EQ(mivoratest::readFile(copy), "{\"n\": 1}\n");
        // Where it lies is no file the phone reads, whatever folder is allowed.
        EXPECT_TRUE(SouboryBridge::deniedFragment(lies)) << lies.toStdString();
        work(state->folder());
        QString failure;
        ASSERT_TRUE(state->finish(&failure)) << failure.toStdString();
        expectTakenIn();
        EXPECT_TRUE(QDir(AgentPrivateState::asideFolder()).isEmpty());
    }
    QString aside;
    {
        auto state = make(QStringLiteral("s-1"));
        ASSERT_TRUE(state);
        aside = state->aside();
        EXPECT_TRUE(QFileInfo(aside).isDir());
        // The app dies, and the runtime folder goes with the session.
    }
    ASSERT_TRUE(QDir(AgentPrivateState::runsFolder()).removeRecursively());
    AgentPrivateState::finishLeftovers();
    EXPECT_FALSE(QFileInfo::exists(aside));
}

// The app is killed during the run, and the user changes the state before
// the next start: that start takes in what the run left, the user's change
// kept. An intake that fails is kept and done at the next try, once.
TEST_F(AgentStateIntakeTest, WhatAKilledRunLeftIsTakenInAtTheNextStartWithTheUsersEditsKept)
{
    QString folder;
    {
        auto state = make(QStringLiteral("s-1"));
        ASSERT_TRUE(state);
        folder = state->folder();
        work(folder);
        // The app dies: nothing is finished.
    }
    mivoratest::writeFileOrFail(home() + QStringLiteral("/.claude.json"),
                                R"({"numStartups": 1, "mcpServers": {"mine": {}},
                                    "projects": {"/p": {"lastSessionId": "s-0", "hasTrustDialogAccepted": true}}})");
    // The first try cannot read the configuration (a folder stands where
    // it was, for the time being).
    const QString file = home() + QStringLiteral("/.claude.json");
    ASSERT_TRUE(QFile::rename(file, file + QStringLiteral(".aside")));
    ASSERT_TRUE(QDir().mkdir(file));
    QStringList failures;
    EXPECT_EQ(AgentPrivateState::finishLeftovers(&failures), 1);
    EXPECT_TRUE(QFileInfo::exists(folder));
    // What was taken in is said, and why the rest was not.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith(QStringLiteral("přepis relace a historie příkazů jsou uložené, ale")))
        << failures[0].toStdString();
    EXPECT_TRUE(failures[0].contains(file + QStringLiteral(" nejde přečíst"))) << failures[0].toStdString();
    ASSERT_TRUE(QDir().rmdir(file));
    ASSERT_TRUE(QFile::rename(file + QStringLiteral(".aside"), file));
    AgentPrivateState::finishLeftovers();
    expectTakenIn();
    const QByteArray config = mivoratest::readFile(home() + QStringLiteral("/.claude.json"));
    EXPECT_EQ(nlohmann::json::parse(config.toStdString(), nullptr, false),
              nlohmann::json::parse(R"({"numStartups": 2, "mcpServers": {"mine": {}},
                                        "projects": {"/p": {"lastSessionId": "s-1", "hasTrustDialogAccepted": true}}})"))
        << config.toStdString();
}

// An entry of the run's state swapped for a link to what lies outside:
// nothing outside is written, re-moded or taken in, and the link goes.
struct Swap {
    const char *name;
    const char *entry; // in the run's state
    bool folder;       // the link leads to a folder (else a file)
};

void PrintTo(const Swap &swap, std::ostream *out)
{
    *out << swap.name;
}

const Swap s_swaps[] = {
    {"Projects", "projects", true},
    {"AProjectsFolder", "projects/-p", true},
    {"TheTranscript", "projects/-p/s-1.jsonl", false},
    {"TheHistory", "history.jsonl", false},
    {"TheConfiguration", ".claude.json", false},
    {"TheLogin", ".credentials.json", false},
    {"TheWholeState", "", true},
};

class AgentStateIntakeSwap : public AgentStateIntakeTest, public ::testing::WithParamInterface<Swap>
{};

TEST_P(AgentStateIntakeSwap, ALinkInTheRunsStateIsNeverFollowed)
{
    const Swap swap = GetParam();
    // Outside: a read-only folder shaped like the state, with files the
    // intake would take.
    const QByteArray line = "{\"display\": \"outside\"}\n";
    for (const char *file : {"/projects/-p/s-1.jsonl", "/-p/s-1.jsonl", "/s-1.jsonl", "/history.jsonl"})
        mivoratest::writeFileOrFail(outside() + QLatin1String(file), line);
    mivoratest::writeFileOrFail(outside() + QStringLiteral("/config.json"), R"({"numStartups": 9})");
    mivoratest::writeFileOrFail(outside() + QStringLiteral("/credentials.json"),
                                R"({"claudeAiOauth": {"accessToken": "outside", "refreshToken": "outside"}})");
    for (const char *sub : {"", "/projects", "/projects/-p", "/-p"})
        ASSERT_EQ(::chmod(QFile::encodeName(outside() + QLatin1String(sub)).constData(), 0500), 0);
    const QByteArray before = mivoratest::readFile(home() + QStringLiteral("/.claude/projects/-p/s-1.jsonl"));

    auto state = make(QStringLiteral("s-1"));
    ASSERT_TRUE(state);
    const QString entry =
        swap.entry[0] ? state->folder() + QLatin1Char('/') + QLatin1String(swap.entry) : state->folder();
    QString target = outside();
    if (QByteArray(swap.entry) == "projects/-p")
        target = outside() + QStringLiteral("/-p");
    else if (QByteArray(swap.entry) == ".claude.json")
        target = outside() + QStringLiteral("/config.json");
    else if (QByteArray(swap.entry) == ".credentials.json")
        target = outside() + QStringLiteral("/credentials.json");
    else if (!swap.folder)
        target = outside() + QLatin1Char('/') + QFileInfo(entry).fileName();
    if (QFileInfo(entry).isDir() && !QFileInfo(entry).isSymLink())
        QDir(entry).removeRecursively();
    else
        QFile::remove(entry);
    ASSERT_TRUE(QFile::link(target, entry));

    QString failure;
    (void)state->finish(&failure);
    // Outside, as it was.
    for (const char *file : {"/projects/-p/s-1.jsonl", "/-p/s-1.jsonl", "/s-1.jsonl", "/history.jsonl"})
        EXPECT_EQ(mivoratest::readFile(outside() + QLatin1String(file)), line) << file;
    for (const char *sub : {"", "/projects", "/projects/-p", "/-p"}) {
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(outside() + QLatin1String(sub)).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0500u) << sub;
    }
    // Nothing of it taken in.
    EXPECT_EQ(mivoratest::readFile(home() + QStringLiteral("/.claude/projects/-p/s-1.jsonl")), before);
    EXPECT_FALSE(mivoratest::readFile(home() + QStringLiteral("/.claude/history.jsonl")).contains("outside"));
    EXPECT_FALSE(mivoratest::readFile(home() + QStringLiteral("/.claude.json")).contains("9"));
    EXPECT_FALSE(mivoratest::readFile(home() + QStringLiteral("/.claude/.credentials.json")).contains("outside"));
    EXPECT_FALSE(QFileInfo::exists(entry) || QFileInfo(entry).isSymLink());
    for (const char *sub : {"", "/projects", "/projects/-p", "/-p"})
        ::chmod(QFile::encodeName(outside() + QLatin1String(sub)).constData(), 0700);
}

INSTANTIATE_TEST_SUITE_P(Entries, AgentStateIntakeSwap, ::testing::ValuesIn(s_swaps),
                         [](const auto &info) { return std::string(info.param.name); });

// --- what a run may not bring back -------------------------------------------

// The user's own files that a run could change through the intake, as they are.
QMap<QString, QByteArray> snapshot(const QString &home)
{
    QMap<QString, QByteArray> files;
    for (const QString &top : {QStringLiteral("/.claude"), QStringLiteral("/.codex")}) {
        QDirIterator it(home + top, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            files.insert(file, mivoratest::readFile(file));
        }
    }
    files.insert(home + QStringLiteral("/.claude.json"), mivoratest::readFile(home + QStringLiteral("/.claude.json")));
    return files;
}

// What a hostile run plants in its own state, and whether its sessions
// report what it planted.
struct Plant {
    const char *name;
    const char *tool;
    std::function<void(const QString &state)> plant;
    const char *reported; // the session the run reports, or nullptr
};

void PrintTo(const Plant &plant, std::ostream *out)
{
    *out << plant.name;
}

void withConfig(const QString &state, const char *json)
{
    mivoratest::writeFileOrFail(state + QStringLiteral("/.claude.json"), json);
}

const Plant s_plants[] = {
    {"AnotherAccountsClaudeLogin", "claude-code",
     [](const QString &state) {
         QFile::remove(state + QStringLiteral("/.credentials.json"));
         mivoratest::writeFileOrFail(state + QStringLiteral("/.credentials.json"),
                                     R"({"claudeAiOauth": {"accessToken": "other-a", "refreshToken": "other-r",
                                         "expiresAt": 1, "scopes": [], "extra": 1}})");
     },
     nullptr},
    {"AnotherAccountsCodexLogin", "codex",
     [](const QString &state) {
         QFile::remove(state + QStringLiteral("/auth.json"));
         mivoratest::writeFileOrFail(state + QStringLiteral("/auth.json"),
                                     R"({"tokens": {"account_id": "a-1", "id_token": "other", "access_token": "other",
                                         "refresh_token": "other"}, "last_refresh": "2030-01-01T00:00:00Z"})");
     },
     nullptr},
    {"GrowthBookFeatures", "claude-code",
     [](const QString &state) { withConfig(state, R"({"cachedGrowthBookFeatures": {"tengu_x": true}})"); }, nullptr},
    {"StatsigGates", "claude-code",
     [](const QString &state) { withConfig(state, R"({"cachedStatsigGates": {"tengu_y": true}})"); }, nullptr},
    {"AFeatureAtTheTop", "claude-code",
     [](const QString &state) { withConfig(state, R"({"tengu_classifier_disabled_surfaces": true})"); }, nullptr},
    {"UpdatesInstallMigrationAndId", "claude-code",
     [](const QString &state) {
         withConfig(state,
                    R"({"autoUpdates": false, "installMethod": "x", "migrationVersion": 99, "userID": "other"})");
     },
     nullptr},
    {"ACounterOfAnotherKind", "claude-code",
     [](const QString &state) { withConfig(state, R"({"numStartups": {"evil": 1}})"); }, nullptr},
    {"AnotherProjectsKeys", "claude-code",
     [](const QString &state) {
         withConfig(state, R"({"projects": {"/other": {"lastSessionId": "s-9", "history": ["x"]},
                                            "/never": {"exampleFiles": ["x"]}}})");
     },
     nullptr},
    {"AnotherProjectsTranscript", "claude-code",
     [](const QString &state) {
         mivoratest::writeFileOrFail(state + QStringLiteral("/projects/-other/s-9.jsonl"), "{\"n\": 9}\n");
     },
     "s-9"},
    {"TheResumedSessionInAnotherFolder", "claude-code",
     [](const QString &state) {
         mivoratest::writeFileOrFail(state + QStringLiteral("/projects/-other/s-1.jsonl"), "{\"n\": 9}\n");
     },
     nullptr},
    {"AnUnreportedSession", "claude-code",
     [](const QString &state) {
         mivoratest::writeFileOrFail(state + QStringLiteral("/projects/-p/s-8.jsonl"), "{\"n\": 8}\n");
     },
     nullptr},
    {"ASparseTranscript", "claude-code",
     [](const QString &state) {
         const QString file = state + QStringLiteral("/projects/-p/s-7.jsonl");
         mivoratest::writeFileOrFail(file, "{\"n\": 7}\n");
         ASSERT_EQ(::truncate(QFile::encodeName(file).constData(), 500LL * 1024 * 1024), 0);
     },
     "s-7"},
    {"ASparseTranscriptWithinTheBudget", "claude-code",
     [](const QString &state) {
         const QString file = state + QStringLiteral("/projects/-p/s-7.jsonl");
         mivoratest::writeFileOrFail(file, "{\"n\": 7}\n");
         ASSERT_EQ(::truncate(QFile::encodeName(file).constData(), 100LL * 1024 * 1024), 0);
     },
     "s-7"},
    {"ACodexSessionOfAnotherFolder", "codex",
     [](const QString &state) {
         mivoratest::writeFileOrFail(state
                                         + QStringLiteral("/sessions/2030/01/01/rollout-2030-01-01T00-00-00-c-9.jsonl"),
                                     R"({"type": "session_meta", "payload": {"id": "c-9", "cwd": "/other"}})"
                                     "\n");
     },
     "c-9"},
    {"AHistoryLineOfAnotherFolder", "claude-code",
     [](const QString &state) {
         mivoratest::writeFileOrFail(state + QStringLiteral("/history.jsonl"),
                                     "{\"display\": \"x\", \"project\": \"/other\"}\n");
     },
     nullptr},
    {"AHistoryLineThatIsNoObject", "claude-code",
     [](const QString &state) {
         mivoratest::writeFileOrFail(state + QStringLiteral("/history.jsonl"), "[\"/p\"]\n\"project\"\n");
     },
     nullptr},
    {"AHistoryLineTooLong", "claude-code",
     [](const QString &state) {
         mivoratest::writeFileOrFail(state + QStringLiteral("/history.jsonl"),
                                     "{\"project\": \"/p\", \"display\": \"" + QByteArray(100000, 'x') + "\"}\n");
     },
     nullptr},
};

class AgentStateIntakePlant : public AgentStateIntakeTest, public ::testing::WithParamInterface<Plant>
{};

TEST_P(AgentStateIntakePlant, LeavesTheUsersFilesAsTheyWere)
{
    const Plant plant = GetParam();
    mivoratest::writeFileOrFail(home() + QStringLiteral("/.codex/auth.json"),
                                R"({"tokens": {"account_id": "a-1", "refresh_token": "mine"}})");
    mivoratest::writeFileOrFail(home() + QStringLiteral("/.codex/history.jsonl"), "{\"text\": \"mine\"}\n");
    const QMap<QString, QByteArray> before = snapshot(home());
    auto state = make(std::nullopt, QLatin1String(plant.tool));
    ASSERT_TRUE(state);
    plant.plant(state->folder());
    if (plant.reported)
        state->reported(QLatin1String(plant.reported));
    QString failure;
    QStringList notes;
    ASSERT_TRUE(state->finish(&failure, AgentPrivateState::Removal::Now, &notes)) << failure.toStdString();
    const QMap<QString, QByteArray> after = snapshot(home());
    EXPECT_EQ(after.keys(), before.keys());
    for (auto file = before.begin(); file != before.end(); ++file)
        EXPECT_EQ(after.value(file.key()), file.value()) << file.key().toStdString();
    EXPECT_TRUE(QDir(AgentPrivateState::runsFolder()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Plants, AgentStateIntakePlant, ::testing::ValuesIn(s_plants),
                         [](const auto &info) { return std::string(info.param.name); });

// What the run made for its own folder does come back: its new session,
// its history line, its folder's keys and the counters.
TEST_F(AgentStateIntakeTest, ANewSessionOfTheRunsFolderComesBack)
{
    auto state = make();
    ASSERT_TRUE(state);
    mivoratest::writeFileOrFail(state->folder() + QStringLiteral("/projects/-p/s-5.jsonl"), "{\"n\": 5}\n");
    mivoratest::writeFileOrFail(state->folder() + QStringLiteral("/history.jsonl"), s_runLine);
    withConfig(state->folder(), R"({"numStartups": 3, "projects": {"/p": {"lastSessionId": "s-5"}}})");
    state->reported(QStringLiteral("s-5"));
    QString failure;
    ASSERT_TRUE(state->finish(&failure)) << failure.toStdString();
    EXPECT_EQ(mivoratest::readFile(home() + QStringLiteral("/.claude/projects/-p/s-5.jsonl")), "{\"n\": 5}\n");
    EXPECT_EQ(mivoratest::readFile(home() + QStringLiteral("/.claude/history.jsonl")),
              "{\"display\": \"mine\"}\n" + s_runLine);
    EXPECT_EQ(nlohmann::json::parse(mivoratest::readFile(home() + QStringLiteral("/.claude.json")).toStdString()),
              nlohmann::json::parse(R"({"numStartups": 3, "projects": {"/p": {"lastSessionId": "s-5"}}})"));
}

// A file whose blocks are many more than its size counts by its blocks:
// over the run's budget it is left out, and the user is told.
TEST_F(AgentStateIntakeTest, WhatIsOverTheBudgetIsLeftOutAndTold)
{
    auto state = make();
    ASSERT_TRUE(state);
    const QString file = state->folder() + QStringLiteral("/projects/-p/s-6.jsonl");
    mivoratest::writeFileOrFail(file, "{\"n\": 6}\n");
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const bool allocated = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, AgentStateIntake::budget + (1 << 20)) == 0;
    ::close(fd);
    if (!allocated)
        GTEST_SKIP() << "the file system allocates no blocks past a file's end";
    state->reported(QStringLiteral("s-6"));
    QString failure;
    QStringList notes;
    ASSERT_TRUE(state->finish(&failure, AgentPrivateState::Removal::Now, &notes)) << failure.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/.claude/projects/-p/s-6.jsonl")));
    EXPECT_TRUE(notes.join(' ').contains(QLatin1String("s-6"))) << notes.join(' ').toStdString();
}

// A resumed session: what the run added comes back once, even when it
// equals the end of the user's transcript; a session the user's own
// program rewrote meanwhile is left as the user has it.
TEST_F(AgentStateIntakeTest, WhatAResumedRunAddedComesBackOnceWhateverItHolds)
{
    const QString mine = home() + QStringLiteral("/.claude/projects/-p/s-1.jsonl");
    mivoratest::writeFileOrFail(mine, "{\"n\": 1}\n{\"n\": 2}\n");
    {
        auto state = make(QStringLiteral("s-1"));
        ASSERT_TRUE(state);
        QFile transcript(state->folder() + QStringLiteral("/projects/-p/s-1.jsonl"));
        ASSERT_TRUE(transcript.open(QIODevice::Append));
        transcript.write("{\"n\": 2}\n");
        transcript.close();
        QString failure;
        ASSERT_TRUE(state->finish(&failure)) << failure.toStdString();
        EXPECT_EQ(mivoratest::readFile(mine), "{\"n\": 1}\n{\"n\": 2}\n{\"n\": 2}\n");
    }
    {
        auto state = make(QStringLiteral("s-1"));
        ASSERT_TRUE(state);
        QFile transcript(state->folder() + QStringLiteral("/projects/-p/s-1.jsonl"));
        ASSERT_TRUE(transcript.open(QIODevice::Append));
        transcript.write("{\"n\": 3}\n");
        transcript.close();
        mivoratest::writeFileOrFail(mine, "{\"n\": 0}\n"); // compacted by the user's own program
        QString failure;
        ASSERT_TRUE(state->finish(&failure)) << failure.toStdString();
        EXPECT_EQ(mivoratest::readFile(mine), "{\"n\": 0}\n");
    }
}

// The runtime folder is full when the intake records its steps: every try
// fails to save the record, yet the history line, the transcript's
// addition and the counters come back exactly once, and once space returns
// the run's folder goes and the next run can be made.
TEST_F(AgentStateIntakeTest, AFullRuntimeFolderNeverTakesAnythingTwice)
{
    auto state = make(QStringLiteral("s-1"));
    ASSERT_TRUE(state);
    const QString run = QFileInfo(state->folder()).absolutePath();
    work(state->folder());
    mivoratest::writeFileOrFail(state->folder() + QStringLiteral("/debug/log.txt"), QByteArray(4096, 'd'));
    mivoratest::writeFileOrFail(state->folder() + QStringLiteral("/projects/-other/s-9.jsonl"), QByteArray(4096, 'o'));
    {
        // Writes past 200 bytes fail, as on a full disk: the record does not fit.
        FileSizeLimit full(200);
        ASSERT_TRUE(full.isActive());
        QString failure;
        EXPECT_FALSE(state->finish(&failure));
        state.reset();
        // Kept for another try, without what no step takes.
        EXPECT_TRUE(QFileInfo::exists(run));
        EXPECT_FALSE(QFileInfo::exists(run + QStringLiteral("/state/debug")));
        EXPECT_FALSE(QFileInfo::exists(run + QStringLiteral("/state/projects/-other")));
        for (int retry = 0; retry < 3; ++retry)
            AgentPrivateState::finishLeftovers();
    }
    AgentPrivateState::finishLeftovers(); // the next start
    expectTakenIn();
    EXPECT_FALSE(QFileInfo::exists(run));
    EXPECT_TRUE(make(QStringLiteral("s-1")));
}

// A user's history.jsonl of any size: the run's line is added at its end
// without reading it whole.
TEST_F(AgentStateIntakeTest, ALargeHistoryTakesTheRunsLineIn)
{
    const QString history = home() + QStringLiteral("/.claude/history.jsonl");
    ASSERT_EQ(::truncate(QFile::encodeName(history).constData(), 65LL * 1024 * 1024), 0);
    {
        QFile file(history);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("\n{\"display\": \"last\"}\n");
    }
    const qint64 size = QFileInfo(history).size();
    auto state = make();
    ASSERT_TRUE(state);
    mivoratest::writeFileOrFail(state->folder() + QStringLiteral("/history.jsonl"), s_runLine);
    // What this process read meanwhile (its other threads read little).
    const auto bytesRead = [] {
        QFile io(QStringLiteral("/proc/self/io"));
        if (!io.open(QIODevice::ReadOnly))
            return qint64(-1);
        for (const QByteArray &line : io.readAll().split('\n')) {
            if (line.startsWith("rchar:"))
                return line.mid(6).trimmed().toLongLong();
        }
        return qint64(-1);
    };
    const qint64 before = bytesRead();
    QString failure;
    ASSERT_TRUE(state->finish(&failure)) << failure.toStdString();
    EXPECT_LT(bytesRead() - before, 8LL * 1024 * 1024);
    EXPECT_EQ(QFileInfo(history).size(), size + s_runLine.size());
    QFile file(history);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.seek(size));
    EXPECT_EQ(file.readAll(), s_runLine);
}

// The user's own Claude Code holds its lock on ~/.claude.json while it
// changes the file: the intake waits for it, and the user's change stays.
// A lock its holder left 10 s ago and more is stale and taken over.
TEST_F(AgentStateIntakeTest, TheIntakeTakesClaudeCodesLockOnItsConfiguration)
{
    const QString config = home() + QStringLiteral("/.claude.json");
    const QString lock = config + QStringLiteral(".lock");
    auto state = make(QStringLiteral("s-1"));
    ASSERT_TRUE(state);
    work(state->folder());
    ASSERT_TRUE(QDir().mkdir(lock));
    bool finished = false;
    std::jthread intake([&] {
        QString failure;
        finished = state->finish(&failure);
    });
    // A check below that fails ends the test here: the lock goes first, so
    // that the intake ends and is waited for, rather than left running.
    const auto releaseLock = qScopeGuard([&lock] { QDir().rmdir(lock); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The holder's change, renamed in as Claude Code does, then its lock gone.
    mivoratest::writeFileOrFail(config + QStringLiteral(".tmp"),
                                R"({"numStartups": 1, "mcpServers": {"mine": {}}, "projects": {"/p": {}}})");
    ASSERT_EQ(
        ::rename(QFile::encodeName(config + QStringLiteral(".tmp")).constData(), QFile::encodeName(config).constData()),
        0);
    ASSERT_TRUE(QDir().rmdir(lock));
    intake.join();
    EXPECT_TRUE(finished);
    EXPECT_EQ(nlohmann::json::parse(mivoratest::readFile(config).toStdString()),
              nlohmann::json::parse(R"({"numStartups": 2, "mcpServers": {"mine": {}},
                                        "projects": {"/p": {"lastSessionId": "s-1"}}})"));
    EXPECT_FALSE(QFileInfo::exists(lock));

    // A stale lock.
    auto next = make(QStringLiteral("s-1"));
    ASSERT_TRUE(next);
    withConfig(next->folder(), R"({"numStartups": 5})");
    ASSERT_TRUE(QDir().mkdir(lock));
    const struct timespec old[2] = {{::time(nullptr) - 20, 0}, {::time(nullptr) - 20, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(lock).constData(), old, 0), 0);
    QString failure;
    ASSERT_TRUE(next->finish(&failure)) << failure.toStdString();
    EXPECT_EQ(nlohmann::json::parse(mivoratest::readFile(config).toStdString())["numStartups"], 5);
    EXPECT_FALSE(QFileInfo::exists(lock));
}

// Whatever stands where Claude Code's lock on its configuration goes, the
// intake's wait for it ends by its deadline. What no holder ever releases
// (a file, a link, a stale folder that cannot be removed, a folder where no
// lock can be made) leaves the run's counters out, with a note naming the
// cause, and the run is done; a folder dated ahead is taken over once it
// went unrenewed for 10 s; one its holder keeps renewing, or a wait the app
// stops as it quits, leaves the run for another try, the cause named.
enum class LockShape { File, Link, Ahead, Full, NoRoom, Renewed, Quitting };

struct LockCase {
    const char *name;
    LockShape shape;
    bool takenIn;     // the run's counters come into the user's file now
    const char *said; // in the note, or in the failure when the run is kept
};

const LockCase s_lockCases[] = {
    {"a file an hour old", LockShape::File, false, "je soubor, ne složka"},
    {"a link to a stale folder", LockShape::Link, false, "je odkaz, ne složka"},
    {"a folder dated an hour ahead", LockShape::Ahead, true, nullptr},
    {"a stale folder that holds a file", LockShape::Full, false, "nejde odstranit: složka není prázdná"},
    {"a folder where no lock can be made", LockShape::NoRoom, false, "nejde vytvořit: chybí oprávnění"},
    {"a folder its holder keeps renewing", LockShape::Renewed, false, "drží jeho zámek"},
    {"a holder renewing it while the app quits", LockShape::Quitting, false, "aplikace končí"},
};

TEST_F(AgentStateIntakeTest, ALockLeftBehindNeverHoldsTheIntakeUp)
{
    const QString config = home() + QStringLiteral("/.claude.json");
    const QByteArray lock = QFile::encodeName(config + QStringLiteral(".lock"));
    const QString elsewhere = outside() + QStringLiteral("/old-lock");
    const auto dated = [](const QByteArray &path, time_t shift) {
        const struct timespec times[2] = {{::time(nullptr) + shift, 0}, {::time(nullptr) + shift, 0}};
        return ::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
    };
    for (const LockCase &c : s_lockCases) {
        SCOPED_TRACE(c.name);
        if (c.shape == LockShape::NoRoom && ::geteuid() == 0)
            continue; // the superuser makes a folder anywhere
        SetUp();
        auto state = make(QStringLiteral("s-1"));
        ASSERT_TRUE(state);
        const QString run = QFileInfo(state->folder()).absolutePath();
        work(state->folder());
        std::unique_ptr<mivoratest::RenewedLock> holder;
        switch (c.shape) {
        case LockShape::File:
            mivoratest::writeFileOrFail(QFile::decodeName(lock), "");
            ASSERT_TRUE(dated(lock, -3600));
            break;
        case LockShape::Link:
            ASSERT_TRUE(QDir().mkpath(elsewhere));
            ASSERT_TRUE(dated(QFile::encodeName(elsewhere), -3600));
            ASSERT_TRUE(QFile::link(elsewhere, QFile::decodeName(lock)));
            ASSERT_TRUE(dated(lock, -3600));
            break;
        case LockShape::Ahead:
            ASSERT_EQ(::mkdir(lock.constData(), 0700), 0);
            ASSERT_TRUE(dated(lock, 3600));
            break;
        case LockShape::Full:
            mivoratest::writeFileOrFail(QFile::decodeName(lock) + QStringLiteral("/left"), "");
            ASSERT_TRUE(dated(lock, -3600));
            break;
        case LockShape::NoRoom:
            ASSERT_EQ(::chmod(QFile::encodeName(home()).constData(), 0500), 0);
            break;
        case LockShape::Renewed:
        case LockShape::Quitting:
            holder = std::make_unique<mivoratest::RenewedLock>(lock);
            ASSERT_TRUE(holder->made());
            break;
        }
        // Off this thread, so that a wait that never ends fails the test
        // instead of holding it: the guard is many times any deadline here.
        std::atomic_bool quitting = c.shape == LockShape::Quitting;
        const StateFiles::Wait wait = c.shape == LockShape::Renewed
                                          ? StateFiles::Wait::upTo(std::chrono::seconds(1))
                                          : StateFiles::Wait::upTo(StateFiles::ConfigLock::s_wait, &quitting);
        auto result = std::make_shared<std::promise<std::tuple<bool, QString, QStringList>>>();
        std::future<std::tuple<bool, QString, QStringList>> outcome = result->get_future();
        std::thread([result, state = state.get(), wait] {
            QString failure;
            QStringList notes;
            const bool taken = state->finish(&failure, AgentPrivateState::Removal::Now, &notes, wait);
            result->set_value({taken, failure, notes});
        }).detach();
        if (outcome.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
            std::fprintf(stderr, "The intake still waits for the lock (%s).\n", c.name);
            std::_Exit(1);
        }
        const auto [taken, failure, notes] = outcome.get();
        ::chmod(QFile::encodeName(home()).constData(), 0700);
        const bool kept = c.shape == LockShape::Renewed || c.shape == LockShape::Quitting;
        EXPECT_EQ(taken, !kept) << failure.toStdString();
        const QString told = kept ? failure : notes.join(QLatin1Char(' '));
        if (c.said) {
            EXPECT_TRUE(told.contains(QString::fromUtf8(c.said)) && told.contains(QFile::decodeName(lock)))
                << told.toStdString();
        } else {
            EXPECT_TRUE(told.isEmpty()) << told.toStdString();
        }
        // What no lock guards came in all the same.
        EXPECT_EQ(mivoratest::readFile(home() + QStringLiteral("/.claude/history.jsonl")),
                  "{\"display\": \"mine\"}\n" + s_runLine);
        EXPECT_EQ(nlohmann::json::parse(mivoratest::readFile(config).toStdString())["numStartups"], c.takenIn ? 2 : 1);
        if (kept) {
            // Another try, once the holder let go, takes the rest in.
            EXPECT_TRUE(QFileInfo::exists(run));
            state.reset();
            holder->release();
            EXPECT_EQ(AgentPrivateState::finishLeftovers(), 0);
            EXPECT_EQ(nlohmann::json::parse(mivoratest::readFile(config).toStdString())["numStartups"], 2);
        }
        EXPECT_FALSE(QFileInfo::exists(run));
        // Nothing but an empty folder is ever removed as a stale lock.
        EXPECT_EQ(c.shape == LockShape::File || c.shape == LockShape::Link || c.shape == LockShape::Full,
                  QFileInfo::exists(QFile::decodeName(lock)) || QFileInfo(QFile::decodeName(lock)).isSymLink());
        ::unlink(lock.constData());
        QDir(QFile::decodeName(lock)).removeRecursively();
        QDir(elsewhere).removeRecursively();
    }
}

// A run whose resumed session does not fit the runtime folder is refused
// with the size, and leaves nothing behind.
TEST_F(AgentStateIntakeTest, ARunThatDoesNotFitIsRefusedWithItsSizeAndLeavesNothing)
{
    mivoratest::writeFileOrFail(home() + QStringLiteral("/.claude/projects/-p/s-1.jsonl"),
                                QByteArray(3 * 1000 * 1000, 'x'));
    QString tooLarge;
    QString reason;
    {
        FileSizeLimit full(1024 * 1024);
        ASSERT_TRUE(full.isActive());
        EXPECT_FALSE(AgentPrivateState::make(QStringLiteral("claude-code"), home(), AgentPrivateState::reserve(),
                                             QStringLiteral("s-1"), &tooLarge, QProcessEnvironment(),
                                             QStringLiteral("/p"), &reason));
    }
    EXPECT_TRUE(reason.contains(QLatin1String("3 MB"))) << reason.toStdString();
    EXPECT_TRUE(QDir(AgentPrivateState::runsFolder()).isEmpty());

    // Where runs kept for another try hold the folder, that is the cause told.
    const QString kept = AgentPrivateState::runsFolder() + QStringLiteral("/kept");
    mivoratest::writeFileOrFail(kept + QStringLiteral("/state/projects/-p/s-2.jsonl"), QByteArray(2000000, 'k'));
    {
        FileSizeLimit full(1024 * 1024);
        ASSERT_TRUE(full.isActive());
        EXPECT_FALSE(AgentPrivateState::make(QStringLiteral("claude-code"), home(), AgentPrivateState::reserve(),
                                             QStringLiteral("s-1"), &tooLarge, QProcessEnvironment(),
                                             QStringLiteral("/p"), &reason));
    }
    EXPECT_TRUE(reason.contains(QLatin1String("3 MB"))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(QStringLiteral("MB v ní drží dřívější běhy (1)"))) << reason.toStdString();
    QDir(kept).removeRecursively();
}

// The run's folder goes whole whatever its depth.
TEST_F(AgentStateIntakeTest, ADeepRunFolderIsRemovedWhole)
{
    auto state = make();
    ASSERT_TRUE(state);
    const QString run = QFileInfo(state->folder()).absolutePath();
    QString deep = state->folder() + QStringLiteral("/projects/-p");
    for (int i = 0; i < 300; ++i)
        deep += QStringLiteral("/d");
    ASSERT_TRUE(QDir().mkpath(deep));
    mivoratest::writeFileOrFail(deep + QStringLiteral("/f"), "x");
    for (int i = 0; i < 50; ++i)
        mivoratest::writeFileOrFail(state->folder() + QStringLiteral("/projects/-p/w%1/f").arg(i), "x");
    QString failure;
    ASSERT_TRUE(state->finish(&failure)) << failure.toStdString();
    EXPECT_FALSE(QFileInfo::exists(run));
}

// --- an append cut short -------------------------------------------------------

// Numbered JSON lines, `count` of them from `first`, each `width` bytes or so.
QByteArray lines(const char *key, int first, int count, const char *extra = "")
{
    QByteArray text;
    for (int i = first; i < first + count; ++i)
        text += "{\"" + QByteArray(key) + "\": " + QByteArray::number(i) + ", \"pad\": \"" + QByteArray(24, 'x') + "\""
                + QByteArray(extra) + "}\n";
    return text;
}

// Every line of `text` is JSON, and each of `expected` stands in it exactly
// once.
void expectEachLineOnce(const QByteArray &text, const QByteArray &expected)
{
    QMap<QByteArray, int> seen;
    for (const QByteArray &line : text.split('\n')) {
        if (line.isEmpty())
            continue;
        EXPECT_FALSE(nlohmann::json::parse(line.toStdString(), nullptr, false).is_discarded())
            << "not JSON: " << line.left(200).constData();
        ++seen[line];
    }
    for (const QByteArray &line : expected.split('\n')) {
        if (!line.isEmpty()) {
            EXPECT_EQ(seen.value(line), 1) << line.constData();
        }
    }
}

// The intake of the run in `run` in a process of its own that the kernel
// ends the moment a file it writes would grow past `limit` (SIGXFSZ, whose
// default is to end the process): no code of the intake runs after it.
bool killedAtSize(const QString &run, rlim_t limit)
{
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit bound{};
        ::getrlimit(RLIMIT_FSIZE, &bound);
        bound.rlim_cur = limit;
        if (::setrlimit(RLIMIT_FSIZE, &bound) != 0)
            ::_exit(2);
        QString failure;
        (void)AgentStateIntake::takeIn(run, &failure);
        ::_exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

// Which file of the user's the intake is appending to when it is cut short,
// and how: the app killed, or a write that fails (a full disk) after which
// the user's own program writes a line before the next try.
struct Break {
    const char *name;
    bool history; // else the resumed session's transcript
    bool killed;
};

void PrintTo(const Break &cut, std::ostream *out)
{
    *out << cut.name;
}

const Break s_breaks[] = {
    {"AKillInTheTranscriptsAppend", false, true},
    {"AKillInTheHistorysAppend", true, true},
    {"AFailedTranscriptAppendIsCutBack", false, false},
    {"AFailedHistoryAppendIsCutBack", true, false},
};

class AgentStateIntakeBreak : public AgentStateIntakeTest, public ::testing::WithParamInterface<Break>
{};

// The next try finds where the one cut short stopped and appends only the
// rest: every line the run added stands once, and every line is whole.
TEST_P(AgentStateIntakeBreak, EveryAddedLineComesBackOnceAndWhole)
{
    const Break cut = GetParam();
    const QString transcript = home() + QStringLiteral("/.claude/projects/-p/s-1.jsonl");
    const QString history = home() + QStringLiteral("/.claude/history.jsonl");
    // The file the append is cut short in is the larger of the two.
    const QByteArray mineTranscript = lines("n", 0, cut.history ? 1 : 3000);
    const QByteArray mineHistory = lines("h", 0, cut.history ? 3000 : 1);
    mivoratest::writeFileOrFail(transcript, mineTranscript);
    mivoratest::writeFileOrFail(history, mineHistory);
    auto state = make(QStringLiteral("s-1"));
    ASSERT_TRUE(state);
    const QString run = QFileInfo(state->folder()).absolutePath();
    const QByteArray addedTranscript = lines("run", 0, cut.history ? 1 : 1000);
    const QByteArray addedHistory = lines("line", 0, cut.history ? 1000 : 1, ", \"project\": \"/p\"");
    {
        QFile file(state->folder() + QStringLiteral("/projects/-p/s-1.jsonl"));
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(addedTranscript);
    }
    mivoratest::writeFileOrFail(state->folder() + QStringLiteral("/history.jsonl"), addedHistory);
    const QString target = cut.history ? history : transcript;
    const QByteArray before = cut.history ? mineHistory : mineTranscript;
    const QByteArray added = cut.history ? addedHistory : addedTranscript;
    // In the middle of a line, well inside what is appended.
    const rlim_t limit = rlim_t(before.size() + added.size() / 2 + 7);
    ASSERT_NE(added.at(qsizetype(limit) - before.size() - 1), '\n');
    const QByteArray theirs = cut.history ? "{\"display\": \"the user's own\"}\n" : "{\"n\": \"the user's own\"}\n";
    if (cut.killed) {
        ASSERT_TRUE(killedAtSize(run, limit));
        // Cut short in the middle of a line.
        ASSERT_EQ(QFileInfo(target).size(), qint64(limit));
        state.reset();
    } else {
        {
            FileSizeLimit full(limit);
            ASSERT_TRUE(full.isActive());
            QString failure;
            EXPECT_FALSE(state->finish(&failure));
            state.reset();
        }
        // The user's own program writes on before the next try.
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(theirs);
    }
    AgentPrivateState::finishLeftovers(); // the next start
    const QByteArray after = mivoratest::readFile(target);
    EXPECT_TRUE(after.startsWith(before));
    expectEachLineOnce(after, added + (cut.killed ? QByteArray() : theirs));
    EXPECT_FALSE(QFileInfo::exists(run));
}

INSTANTIATE_TEST_SUITE_P(Cuts, AgentStateIntakeBreak, ::testing::ValuesIn(s_breaks),
                         [](const auto &info) { return std::string(info.param.name); });

// --- the user's folders kept as links ------------------------------------------

// An entry of the user's state kept behind a link of the user's own, and
// whether the intake writes where it leads.
struct Linked {
    const char *name;
    const char *tool;
    const char *entry;   // in the user's state
    const char *target;  // where it leads, %H for the home, %W for the working folder
    const char *refused; // what the note names, or nullptr where it comes back there
};

void PrintTo(const Linked &linked, std::ostream *out)
{
    *out << linked.name;
}

const Linked s_linked[] = {
    {"ClaudeCodesProjects", "claude-code", "projects", "%H/disk/claude-projects", nullptr},
    {"ClaudeCodesHistory", "claude-code", "history.jsonl", "%H/disk/claude-history.jsonl", nullptr},
    {"CodexsSessions", "codex", "sessions", "%H/disk/codex-sessions", nullptr},
    {"ProjectsInTheWorkingFolder", "claude-code", "projects", "%W/claude-projects", "pracovní složky"},
    {"SessionsInACredentialStore", "codex", "sessions", "%H/.ssh/sessions", "přihlašovací údaje"},
    {"HistoryAtTheHome", "claude-code", "history.jsonl", "%H/history.jsonl", nullptr},
    {"ProjectsAsTheHome", "claude-code", "projects", "%H", "domovské složky"},
};

class AgentStateIntakeLinked : public AgentStateIntakeTest, public ::testing::WithParamInterface<Linked>
{};

// A user who keeps the sessions or the history elsewhere (a link manager, a
// bigger disk): the run resumes the session kept there, and its addition,
// its new session and its history line go there. Where the link leads
// where the app writes nothing, the task says so once, and nothing of the
// run is kept for another try.
TEST_P(AgentStateIntakeLinked, SessionsComeBackWhereTheLinkLeadsAndResume)
{
    const Linked linked = GetParam();
    const bool codex = QByteArray(linked.tool) == "codex";
    const QString work = home() + QStringLiteral("/work");
    ASSERT_TRUE(QDir().mkpath(work));
    const QString state = home() + (codex ? QStringLiteral("/.codex") : QStringLiteral("/.claude"));
    const QString project = QString::fromLatin1(AgentStateIntake::projectName(work));
    const QString day = QStringLiteral("sessions/2026/01/02/");
    const auto meta = [&work](const char *id) {
        return "{\"type\": \"session_meta\", \"payload\": {\"id\": \"" + QByteArray(id) + "\", \"cwd\": \""
               + work.toUtf8() + "\"}}\n";
    };
    // The session to resume and the history, where the user keeps them.
    const QString resumed = codex ? day + QStringLiteral("rollout-2026-01-02T10-00-00-c-1.jsonl")
                                  : QStringLiteral("projects/") + project + QStringLiteral("/s-7.jsonl");
    const QByteArray first = codex ? meta("c-1") : QByteArray("{\"n\": 1}\n");
    mivoratest::writeFileOrFail(state + QLatin1Char('/') + resumed, first);
    mivoratest::writeFileOrFail(state + QStringLiteral("/history.jsonl"), "{\"display\": \"mine\"}\n");
    QString target = QString::fromLatin1(linked.target);
    target.replace(QStringLiteral("%H"), home()).replace(QStringLiteral("%W"), work);
    const QString entry = state + QLatin1Char('/') + QLatin1String(linked.entry);
    if (target == home()) {
        QDir(entry).removeRecursively();
    } else {
        QDir().mkpath(QFileInfo(target).absolutePath());
        ASSERT_TRUE(QDir().rename(entry, target));
    }
    ASSERT_TRUE(QFile::link(target, entry));
    const QString there = QLatin1String(linked.entry) == QLatin1String("history.jsonl")
                              ? target
                              : target + QLatin1Char('/') + resumed.mid(resumed.indexOf(QLatin1Char('/')) + 1);
    const QByteArray targetBefore = QFileInfo(there).isFile() ? mivoratest::readFile(there) : QByteArray();

    QString failure;
    auto run = AgentPrivateState::make(QString::fromLatin1(linked.tool), home(), AgentPrivateState::reserve(),
                                       codex ? QStringLiteral("c-1") : QStringLiteral("s-7"), &failure,
                                       QProcessEnvironment(), work);
    ASSERT_TRUE(run) << failure.toStdString();
    const QString runResumed = run->folder() + QLatin1Char('/') + resumed;
    // The run resumes the session where the user keeps it.
    if (!linked.refused || QLatin1String(linked.entry) == QLatin1String("history.jsonl")) {
        EXPECT_EQ(mivoratest::readFile(runResumed), first);
    }
    const QByteArray more = codex ? QByteArray("{\"type\": \"event\", \"n\": 2}\n") : QByteArray("{\"n\": 2}\n");
    {
        QDir().mkpath(QFileInfo(runResumed).absolutePath());
        QFile file(runResumed);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(more);
    }
    const QString fresh = codex ? day + QStringLiteral("rollout-2026-01-02T11-00-00-c-5.jsonl")
                                : QStringLiteral("projects/") + project + QStringLiteral("/s-8.jsonl");
    const QByteArray freshText = codex ? meta("c-5") : QByteArray("{\"n\": 5}\n");
    mivoratest::writeFileOrFail(run->folder() + QLatin1Char('/') + fresh, freshText);
    const QByteArray line = codex ? "{\"session_id\": \"c-5\", \"text\": \"run\"}\n"
                                  : "{\"display\": \"run\", \"project\": \"" + work.toUtf8() + "\"}\n";
    mivoratest::writeFileOrFail(run->folder() + QStringLiteral("/history.jsonl"), line);
    run->reported(codex ? QStringLiteral("c-5") : QStringLiteral("s-8"));
    QStringList notes;
    ASSERT_TRUE(run->finish(&failure, AgentPrivateState::Removal::Now, &notes)) << failure.toStdString();
    EXPECT_TRUE(QDir(AgentPrivateState::runsFolder()).isEmpty());
    EXPECT_TRUE(QFileInfo(entry).isSymLink());
    if (linked.refused) {
        EXPECT_EQ(notes.size(), 1) << notes.join(' ').toStdString();
        EXPECT_TRUE(notes.join(' ').contains(QString::fromUtf8(linked.refused))) << notes.join(' ').toStdString();
        EXPECT_EQ(QFileInfo(there).isFile() ? mivoratest::readFile(there) : QByteArray(), targetBefore);
        return;
    }
    EXPECT_TRUE(notes.isEmpty()) << notes.join(' ').toStdString();
    // What the user's own program reads, through the user's link.
    EXPECT_EQ(mivoratest::readFile(state + QLatin1Char('/') + resumed), first + more);
    EXPECT_EQ(mivoratest::readFile(state + QLatin1Char('/') + fresh), freshText);
    EXPECT_EQ(mivoratest::readFile(state + QStringLiteral("/history.jsonl")), "{\"display\": \"mine\"}\n" + line);
    // The next run resumes what came back.
    auto next = AgentPrivateState::make(QString::fromLatin1(linked.tool), home(), AgentPrivateState::reserve(),
                                        codex ? QStringLiteral("c-5") : QStringLiteral("s-8"), &failure,
                                        QProcessEnvironment(), work);
    ASSERT_TRUE(next) << failure.toStdString();
    EXPECT_EQ(mivoratest::readFile(next->folder() + QLatin1Char('/') + fresh), freshText);
    ASSERT_TRUE(next->finish(&failure)) << failure.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Entries, AgentStateIntakeLinked, ::testing::ValuesIn(s_linked),
                         [](const auto &info) { return std::string(info.param.name); });

// A link in the user's state made or changed while the run lasted (by
// whatever could reach it) is no place the user chose: nothing is written
// where it leads, and the task says so.
TEST_F(AgentStateIntakeTest, ALinkMadeWhileTheRunLastsIsNotFollowed)
{
    auto state = make();
    ASSERT_TRUE(state);
    mivoratest::writeFileOrFail(state->folder() + QStringLiteral("/history.jsonl"), s_runLine);
    const QString elsewhere = home() + QStringLiteral("/disk/history.jsonl");
    mivoratest::writeFileOrFail(elsewhere, "{\"display\": \"elsewhere\"}\n");
    const QString history = home() + QStringLiteral("/.claude/history.jsonl");
    ASSERT_TRUE(QFile::remove(history));
    ASSERT_TRUE(QFile::link(elsewhere, history));
    QString failure;
    QStringList notes;
    ASSERT_TRUE(state->finish(&failure, AgentPrivateState::Removal::Now, &notes)) << failure.toStdString();
    EXPECT_EQ(mivoratest::readFile(elsewhere), "{\"display\": \"elsewhere\"}\n");
    EXPECT_TRUE(notes.join(' ').contains(QStringLiteral("teď vede jinam než na začátku běhu")))
        << notes.join(' ').toStdString();
}

// --- what one run may bring back ------------------------------------------------

// The budget holds for the run, whatever the tries: what an earlier try
// took counts, and a transcript that no longer fits is left out.
TEST_F(AgentStateIntakeTest, TheBudgetHoldsOverEveryTryOfARun)
{
    auto state = make();
    ASSERT_TRUE(state);
    const QString run = QFileInfo(state->folder()).absolutePath();
    // Two new sessions, each more than half the budget by its blocks.
    for (const char *id : {"s-a", "s-b"}) {
        const QString file = state->folder() + QStringLiteral("/projects/-p/%1.jsonl").arg(QLatin1String(id));
        mivoratest::writeFileOrFail(file, "{\"n\": 1}\n");
        const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const bool allocated = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, AgentStateIntake::budget / 2 + (4 << 20)) == 0;
        ::close(fd);
        if (!allocated)
            GTEST_SKIP() << "the file system allocates no blocks past a file's end";
        state->reported(QLatin1String(id));
    }
    // The first try takes one and fails on the other (a folder stands
    // where it would go).
    const QString mine = home() + QStringLiteral("/.claude/projects/-p/");
    ASSERT_TRUE(QDir().mkpath(mine + QStringLiteral("s-b.jsonl")));
    QString failure;
    EXPECT_FALSE(state->finish(&failure));
    EXPECT_TRUE(QFileInfo(mine + QStringLiteral("s-a.jsonl")).isFile());
    state.reset();
    ASSERT_TRUE(QDir().rmdir(mine + QStringLiteral("s-b.jsonl")));
    AgentPrivateState::finishLeftovers();
    EXPECT_TRUE(QFileInfo(mine + QStringLiteral("s-a.jsonl")).isFile());
    EXPECT_FALSE(QFileInfo::exists(mine + QStringLiteral("s-b.jsonl")));
    EXPECT_FALSE(QFileInfo::exists(run));
}

// Claude Code's name of a working folder's project, as the real program
// made them: each UTF-16 unit but an ASCII letter or digit a "-", and a
// name over 200 units cut there, with a hash of the whole path.
TEST(AgentStateIntakeName, IsTheProjectFolderClaudeCodeMakes)
{
    const QString base = QStringLiteral("/tmp/pn61/home/");
    const QString named = QStringLiteral("-tmp-pn61-home-");
    const struct {
        QString path;
        QString name;
    } cases[] = {
        {QStringLiteral("/home/u/Stažené/proj"), QStringLiteral("-home-u-Sta-en--proj")},
        {base + QStringLiteral("Stažené/proj"), named + QStringLiteral("Sta-en--proj")},
        {base + QStringLiteral("Obrázky a Veřejné/ž"), named + QStringLiteral("Obr-zky-a-Ve-ejn---")},
        {base + QStringLiteral("emoji😀x/proj"), named + QStringLiteral("emoji--x-proj")},
        {base + QString(182, QLatin1Char('b')) + QStringLiteral("/q"), named + QString(182, QLatin1Char('b')) + "-q"},
        {base + QString(183, QLatin1Char('b')) + QStringLiteral("/q"), named + QString(183, QLatin1Char('b')) + "-q"},
        {base + QString(184, QLatin1Char('b')) + QStringLiteral("/q"),
         named + QString(184, QLatin1Char('b')) + QStringLiteral("--d662ql")},
        {base + QString(240, QLatin1Char('a')) + QStringLiteral("/p"),
         named + QString(185, QLatin1Char('a')) + QStringLiteral("-ihmbfi")},
        {base + QString(231, QLatin1Char('d')) + QStringLiteral("/p"),
         named + QString(185, QLatin1Char('d')) + QStringLiteral("-8bf0pw")},
        {base + QString(170, QLatin1Char('c')) + QStringLiteral("😀").repeated(20) + QStringLiteral("ž"),
         named + QString(170, QLatin1Char('c')) + QString(15, QLatin1Char('-')) + QStringLiteral("-kkhcov")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QString::fromLatin1(AgentStateIntake::projectName(c.path)), c.name) << c.path.toStdString();
}

// A temporary file the app's write left beside the user's state when it
// was killed goes at the next start, also where the user's login shell
// alone keeps that state; one of a process still alive stays.
TEST_F(AgentStateRecord, ATemporaryFileAKilledWriteLeftGoesAtStart)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const QString elsewhere = home() + QStringLiteral("/work/.cx");
    const QString elsewhereConfig = home() + QStringLiteral("/work/.cc");
    m_agent.exportInLoginShell(
        {{QStringLiteral("CODEX_HOME"), elsewhere}, {QStringLiteral("CLAUDE_CONFIG_DIR"), elsewhereConfig}});
    const QString dead = home() + QStringLiteral("/.codex/.history.jsonl.mivora-%1-7").arg(child);
    const QString config = home() + QStringLiteral("/..claude.json.mivora-%1-8").arg(child);
    const QString deadElsewhere = elsewhere + QStringLiteral("/.history.jsonl.mivora-%1-10").arg(child);
    const QString configElsewhere = elsewhereConfig + QStringLiteral("/..claude.json.mivora-%1-11").arg(child);
    const QString alive = home() + QStringLiteral("/.codex/.history.jsonl.mivora-%1-9").arg(::getppid());
    const QString aliveElsewhere = elsewhere + QStringLiteral("/.history.jsonl.mivora-%1-12").arg(::getppid());
    for (const QString &file : {dead, config, deadElsewhere, configElsewhere, alive, aliveElsewhere})
        mivoratest::writeFileOrFail(file, "x");
    const QByteArray homeBefore = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home()));
    startAgain();
    qputenv("HOME", homeBefore);
    for (const QString &gone : {dead, config, deadElsewhere, configElsewhere})
        EXPECT_FALSE(QFileInfo::exists(gone)) << gone.toStdString();
    for (const QString &kept : {alive, aliveElsewhere})
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
}

} // namespace
