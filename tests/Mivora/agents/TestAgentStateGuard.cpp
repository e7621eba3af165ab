// The record of what to put back after an agent's run: written before the
// run, sealed with a key that only the keychain keeps, and carried out at
// the next start when the app died during the run.
#include "AgentRunner.h"
#include "AgentStateGuard.h"
#include "BubblewrapSandbox.h"
#include "Confinement.h"
#include "FakeAgent.h"
#include "Files.h"
#include "MacKeychain.h"
#include "PrivateKeyring.h"
#include "RunTask.h"

#include "LintrelSharedPlatform/keychain/KeychainStore.h"

#include <QCoro/QCoroTask>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sodium.h>
#include <future>
#include <sys/stat.h>

using namespace lintrel;

namespace {

const Uuid s_workItem = *Uuid::fromText("6F9619FF-8B86-D011-B42D-00C04FC964FF");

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

    // The record written before a run, sealed with `key`.
    void take(const SymmetricKey &key)
    {
        QString failure;
        auto guard = AgentStateGuard::take(QStringLiteral("claude-code"), home(), false,
                                           AgentStateGuard::journalFolder(), &key, &failure);
        ASSERT_TRUE(guard) << failure.toStdString();
        // The app dies with what it kept in memory.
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
        ASSERT_TRUE(QDir().mkpath(AgentStateGuard::journalFolder()));
        mivoratest::writeFileOrFail(record(), bytes);
    }

    FakeAgent m_agent;
};

// The record holds what the guarded files hold, the login among it: on
// disk it is sealed, with no secret in clear.
TEST_F(AgentStateRecord, HoldsNoSecretInClear)
{
    const SymmetricKey key = newKey();
    take(key);
    const QByteArray bytes = mivoratest::readFile(record());
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_TRUE(bytes.startsWith("MVG2"));
    for (const char *secret : {"user-key-1", "settings-token-3", "primaryApiKey", "ANTHROPIC_AUTH_TOKEN"})
        EXPECT_FALSE(bytes.contains(secret)) << secret;
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(record()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(AgentStateGuard::journalFolder()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// A run's record is removed after its answer, on a pool thread. Should
// that removal come late, after the same agent's next run has written its
// own record, it must not take that one.
TEST_F(AgentStateRecord, ALateRemovalNeverTakesTheNextRunsRecord)
{
    const SymmetricKey key = newKey();
    QString failure;
    auto first = AgentStateGuard::take(QStringLiteral("claude-code"), home(), false, AgentStateGuard::journalFolder(),
                                       &key, &failure);
    ASSERT_TRUE(first) << failure.toStdString();

    // The pool's one thread is held, so the removal waits behind it.
    QThreadPool &pool = *QThreadPool::globalInstance();
    const int threads = pool.maxThreadCount();
    pool.setMaxThreadCount(1);
    std::promise<void> release;
    std::promise<void> holding;
    pool.start([&release, &holding] {
        holding.set_value();
        release.get_future().wait();
    });
    holding.get_future().wait();
    first->putBack(AgentStateGuard::RecordRemoval::Soon);

    auto next = AgentStateGuard::take(QStringLiteral("claude-code"), home(), false, AgentStateGuard::journalFolder(),
                                      &key, &failure);
    ASSERT_TRUE(next) << failure.toStdString();
    release.set_value();
    pool.waitForDone();
    pool.setMaxThreadCount(threads);
    EXPECT_TRUE(QFile::exists(record()));

    next->putBack(AgentStateGuard::RecordRemoval::Soon);
    pool.waitForDone();
    EXPECT_FALSE(QFile::exists(record()));
}

// The app is killed during a run: at the next start, before any probe,
// what the run changed comes back from the record, opened with the key
// the first start made and kept in the keychain.
TEST_F(AgentStateRecord, APutBackLeftUndoneIsFinishedAtTheNextStart)
{
    startAgain();
    std::optional<QByteArray> stored = mivoratest::run(storedKey());
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 32);
    take(SymmetricKey::fromBytes(std::span(reinterpret_cast<const std::uint8_t *>(stored->constData()), 32)));
    plant();

    startAgain();
    expectPutBack();
    EXPECT_FALSE(QFile::exists(record()));
    // The same key stays for the records to come.
    EXPECT_EQ(mivoratest::run(storedKey()), stored);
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

// A locked keyring: the record left waits, and no task runs, for without
// the key nothing could be put back should the app die again. Once the
// keyring is unlocked the next task puts back what was left first.
TEST_F(AgentStateRecord, ALockedKeyringRefusesTasksUntilItIsUnlocked)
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
    startAgain();
    std::optional<QByteArray> stored = mivoratest::run(storedKey());
    ASSERT_TRUE(stored);
    take(SymmetricKey::fromBytes(std::span(reinterpret_cast<const std::uint8_t *>(stored->constData()), 32)));
    plant();
    ASSERT_TRUE(mivoratest::lockKeyring());

    AgentRunner runner(agentEnvironment);
    const auto task = [&runner, this] {
        return QCoro::waitFor(mivoratest::capture(
            runner.spustUkol(QStringLiteral("claude-code"), QStringLiteral("úkol"), m_agent.project(),
                             QStringLiteral("req-1"), s_workItem, std::nullopt, {}, {})));
    };
    const auto refused = task();
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(mivoratest::errorText(refused.error),
              "Agenta nemůžu spustit v izolaci: nejde uložit, co mám po běhu vrátit.");
    EXPECT_EQ(m_agent.runCount(QStringLiteral("claude")), 0);
    EXPECT_TRUE(planted());
    EXPECT_TRUE(QFile::exists(record()));

    ASSERT_TRUE(mivoratest::unlockKeyring());
    const auto ran = task();
    EXPECT_FALSE(ran.error) << mivoratest::errorText(ran.error);
    EXPECT_EQ(m_agent.runCount(QStringLiteral("claude")), 1);
    expectPutBack();
    // The run's own record goes just after its answer.
    AgentStateGuard::removeDueRecords();
    EXPECT_FALSE(QFile::exists(record()));
    // The key is the one the records were sealed with, not a new one.
    EXPECT_EQ(mivoratest::run(storedKey()), stored);
}

} // namespace
