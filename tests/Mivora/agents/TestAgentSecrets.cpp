// The agents' login secrets: which values of their login files and
// variables count, and their removal from the texts of a run, written
// plainly, JSON-escaped, cut short, split between two texts or cut out of
// the middle.
#include "AgentSecrets.h"
#include "Files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <utility>

namespace {

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

const QString s_apiKey = q("sk-proj-AbCdEfGhIjKlMnOpQrStUvWx7Kq2");
const QString s_access = q("ACCESS.tok/en+with/slashes==Zr81Lm");
const QString s_refresh = q("rt_RefreshRefreshRefresh-4567");
const QString s_signInToken = q("sk-ant-oat01-ÖsterreichToken-Hq5Xv");
const QString s_claudeKey = q("sk-ant-api03-PrimaryPrimaryPrimary-9Wd");

class AgentSecretsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        // Written as encoders do: "\/" for "/" (Python's, PHP's), and the
        // non-ASCII letter escaped.
        write(q("/.codex/auth.json"),
              R"({"OPENAI_API_KEY": "sk-proj-AbCdEfGhIjKlMnOpQrStUvWx7Kq2", "tokens": {"id_token": null,)"
              R"( "access_token": "ACCESS.tok\/en+with\/slashes==Zr81Lm", "refresh_token":)"
              R"( "rt_RefreshRefreshRefresh-4567", "account_id": "acc-1"}, "last_refresh": "2026-12-01T00:00:00.000Z"})");
        write(q("/.claude/.credentials.json"),
              R"({"claudeAiOauth": {"accessToken": "sk-ant-oat01-\u00d6sterreichToken-Hq5Xv",)"
              R"( "refreshToken": "short", "expiresAt": 4102444800000, "scopes": ["user:inference-and-more"],)"
              R"( "subscriptionType": "professional-subscription"}})");
        // The projects are keyed by their folders; one holds "token", one
        // "key" (/home/mikey), and neither makes what they hold a login.
        // Their MCP servers' environments and headers are logins all the same.
        write(
            q("/.claude.json"),
            R"({"primaryApiKey": "sk-ant-api03-PrimaryPrimaryPrimary-9Wd",)"
            R"( "customApiKeyResponses": {"approved": ["PrimaryPrimary-9Wd-Aq"], "rejected": []},)"
            R"( "hasCompletedOnboarding": true, "userID": "0123456789abcdef0123456789abcdef",)"
            R"( "oauthAccount": {"emailAddress": "someone@example.org"},)"
            R"( "mcpServers": {"hub": {"command": "/usr/local/bin/hub-mcp-server", "env": {"HUB_ACCESS": "hub_EnvironmentValue_8812",)"
            R"( "HUB_DATA": "/home/mikey/src/tokenizers/data", "HUB_URL": "https://hub.example.org/api"}}},)"
            R"( "projects": {"/home/mikey/src/tokenizers": {"lastSessionId": "7d0d5a3e-6a1c-4a53-9d2c-8e0f3b1e2c44",)"
            R"( "exampleFiles": ["normalizers/byte_level_pretokenizer.py", "bindings/python/tokenizer_config.rs"],)"
            R"json( "allowedTools": ["Bash(git status:*)"],)json"
            R"( "mcpServers": {"search": {"type": "http", "url": "https://search.example.org/mcp",)"
            R"( "headers": {"Authorization": "Bearer search-HeaderValue-31Zq"}}}},)"
            R"( "/home/mikey": {"lastSessionId": "2f9b8c1d-0e4a-4b7f-8a6d-5c3e1f0a9b27"}}})");
    }

    void write(const QString &relative, const QByteArray &text) const
    {
        ASSERT_TRUE(mivoratest::writeFile(m_home.path() + relative, text));
    }

    QTemporaryDir m_home;
};

TEST_F(AgentSecretsTest, TakesTheLoginValuesAndNothingElse)
{
    QProcessEnvironment env;
    env.insert(q("ANTHROPIC_API_KEY"), q("sk-ant-api03-FromTheEnvironment-01"));
    env.insert(q("ANTHROPIC_AUTH_TOKEN"), q("bearer-token-from-the-environment"));
    env.insert(q("CODEX_API_KEY"), q("short")); // too short for a secret
    env.insert(q("ANTHROPIC_BASE_URL"), q("http://127.0.0.1:4000/some/long/path")); // no login
    env.insert(q("GITHUB_TOKEN"), q("ghp_notTheAgentsOwnButLongEnough")); // not the agents'
    EXPECT_EQ(AgentSecrets::fromEnvironment(env).size(), 2);
    EXPECT_TRUE(AgentSecrets::fromEnvironment(env).contains(q("bearer-token-from-the-environment")));

    AgentSecrets secrets({m_home.path()}, env);
    const QString text = q("A ") + s_apiKey + q(" B ") + s_access + q(" C ") + s_refresh + q(" D ") + s_signInToken
                         + q(" E ") + s_claudeKey
                         + q(" F sk-ant-api03-FromTheEnvironment-01 G bearer-token-from-the-environment")
                         + q(" H hub_EnvironmentValue_8812 I Bearer search-HeaderValue-31Zq J PrimaryPrimary-9Wd-Aq K");
    EXPECT_EQ(secrets.scrub(text).toStdString(), "A [skryto] B [skryto] C [skryto] D [skryto] E [skryto] F [skryto] G "
                                                 "[skryto] H [skryto] I [skryto] J [skryto] K");

    // Values under other names stay, however long: dates, ids, e-mail,
    // scopes, and everything a project keyed by its folder holds: its last
    // session, its file names. An MCP server's paths and addresses too.
    const QString others = q("2026-12-01T00:00:00.000Z 0123456789abcdef0123456789abcdef someone@example.org "
                             "user:inference-and-more professional-subscription short acc-1 true "
                             "http://127.0.0.1:4000/some/long/path ghp_notTheAgentsOwnButLongEnough "
                             "7d0d5a3e-6a1c-4a53-9d2c-8e0f3b1e2c44 2f9b8c1d-0e4a-4b7f-8a6d-5c3e1f0a9b27 "
                             "normalizers/byte_level_pretokenizer.py bindings/python/tokenizer_config.rs "
                             "Bash(git status:*) /home/mikey/src/tokenizers/data https://hub.example.org/api "
                             "https://search.example.org/mcp /usr/local/bin/hub-mcp-server");
    EXPECT_EQ(secrets.scrub(others).toStdString(), others.toStdString());
}

// What of each agent's variables and of the proxies is a secret: a value
// whose name says it is one, whole however short, but not a count or a
// path; of an address, its user and password and a query value named like
// a login, not the rest; of a list of headers, the values. Nothing of
// another program's variables.
TEST_F(AgentSecretsTest, TheSecretsOfTheAgentsVariablesAreTheirSecretParts)
{
    struct Case {
        const char *name;
        const char *value;
        QStringList secrets;
        const char *kept; // what a text keeps of the value, cleaned
    };
    const Case cases[] = {
        {"OPENAI_API_KEY", "sk-Sh0rt-9x", {q("sk-Sh0rt-9x")}, nullptr},
        {"CLAUDE_CODE_OAUTH_TOKEN", "sk-ant-oat01-LongLived-Tok", {q("sk-ant-oat01-LongLived-Tok")}, nullptr},
        {"CLAUDE_CODE_MAX_OUTPUT_TOKENS", "128000000", {}, "128000000"},
        {"CLAUDE_CODE_CLIENT_KEY", "/home/u/.certs/client-key.pem", {}, "/home/u/.certs/client-key.pem"},
        {"ANTHROPIC_BASE_URL",
         "https://gwuser:Gw-Pass-5521xq@gateway.example.org/v1",
         {q("gwuser:Gw-Pass-5521xq"), q("Gw-Pass-5521xq")},
         "https://[skryto]@gateway.example.org/v1"},
        {"ANTHROPIC_BASE_URL",
         "https://u:p%40ss-W0rd-77@h.example.org/v1",
         {q("u:p%40ss-W0rd-77"), q("u:p@ss-W0rd-77"), q("p%40ss-W0rd-77"), q("p@ss-W0rd-77")},
         "https://[skryto]@h.example.org/v1"},
        {"OPENAI_BASE_URL",
         "https://ghp_TokenAsUser99@git.example.org/v1",
         {q("ghp_TokenAsUser99")},
         "https://[skryto]@git.example.org/v1"},
        {"ANTHROPIC_VERTEX_BASE_URL",
         "https://api.example.org/v1?api-version=2024-10-01&access_token=Qz81-TokenInQuery-x#top",
         {q("Qz81-TokenInQuery-x")},
         "https://api.example.org/v1?api-version=2024-10-01&access_token=[skryto]#top"},
        {"ANTHROPIC_BASE_URL",
         "https://api.example.org:8443/v1/messages",
         {},
         "https://api.example.org:8443/v1/messages"},
        {"https_proxy",
         "http://proxyuser:Px-9932-secret@proxy.example.org:3128",
         {q("proxyuser:Px-9932-secret"), q("Px-9932-secret")},
         "http://[skryto]@proxy.example.org:3128"},
        {"HTTPS_PROXY", "bob:hunter22@10.0.0.1:8080", {q("bob:hunter22"), q("hunter22")}, "[skryto]@10.0.0.1:8080"},
        {"no_proxy", "localhost,127.0.0.1,.internal.example.org", {}, "localhost,127.0.0.1,.internal.example.org"},
        {"ANTHROPIC_CUSTOM_HEADERS",
         "X-Gateway-Key: gwk-8812-AbcDe\nanthropic-beta: prompt-caching-2024-07-31\nAuthorization: Bearer hdr-Tok3n-55",
         {q("gwk-8812-AbcDe"), q("Bearer hdr-Tok3n-55")},
         "X-Gateway-Key: [skryto]\nanthropic-beta: prompt-caching-2024-07-31\nAuthorization: [skryto]"},
        {"DATABASE_URL",
         "postgres://app:Db-Pass-0001@db.example.org/app",
         {},
         "postgres://app:Db-Pass-0001@db.example.org/app"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        QProcessEnvironment env;
        env.insert(q(c.name), q(c.value));
        QStringList found = AgentSecrets::fromEnvironment(env);
        found.sort();
        QStringList expected = c.secrets;
        expected.sort();
        EXPECT_EQ(found, expected);
        const AgentSecrets secrets({m_home.path() + q("/nothing")}, env);
        const QString scrubbed = secrets.scrub(q(c.value));
        EXPECT_EQ(scrubbed.toStdString(), c.kept ? c.kept : "[skryto]");
    }
}

TEST_F(AgentSecretsTest, RemovesEveryFormAndEveryPiece)
{
    AgentSecrets secrets({m_home.path()}, QProcessEnvironment());
    struct Case {
        const char *name;
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {"plain", q("key=") + s_apiKey + q("."), q("key=[skryto].")},
        {"as the file writes it", q(R"("access_token": "ACCESS.tok\/en+with\/slashes==Zr81Lm")"),
         q(R"("access_token": "[skryto]")")},
        {"ASCII escapes", q(R"("sk-ant-oat01-\u00d6sterreichToken-Hq5Xv")"), q(R"("[skryto]")")},
        {"upper-case escapes", q(R"("sk-ant-oat01-\u00D6sterreichToken-Hq5Xv")"), q(R"("[skryto]")")},
        {"cut at the end", q("Spouštím: cat x && echo ") + s_apiKey.left(20), q("Spouštím: cat x && echo [skryto]")},
        {"cut inside a text", q("1: {\"OPENAI_API_KEY\": \"") + s_apiKey.left(14) + q("\n2: next"),
         q("1: {\"OPENAI_API_KEY\": \"[skryto]\n2: next")},
        {"the rest at the start", s_apiKey.mid(12) + q("\" } and more"), q("[skryto]\" } and more")},
        {"only a middle piece", s_apiKey.mid(8, 12), q("[skryto]")},
        // What `cut -c 15-30` of the key gives, inside a text.
        {"a middle piece", q("part=") + s_apiKey.mid(14, 16) + q(";"), q("part=[skryto];")},
        {"the shortest middle piece", q("<") + s_refresh.mid(9, 8) + q(">"), q("<[skryto]>")},
        {"middle pieces of two", s_apiKey.mid(10, 9) + q(" and ") + s_claudeKey.mid(15, 10),
         q("[skryto] and [skryto]")},
        {"an escaped middle piece", q(R"(got "tok\/en+with" back)"), q(R"(got "[skryto]" back)")},
        {"a middle piece with a \\u escape", q(R"(x oat01-\u00d6sterr y)"), q("x [skryto] y")},
        {"twice and touching", s_refresh + s_refresh, q("[skryto][skryto]")},
        {"a short piece stays", q("sk-proj"), q("sk-proj")},
        {"nothing of one", q("Relace navázána."), q("Relace navázána.")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(secrets.scrub(c.text).toStdString(), c.expected.toStdString()) << c.name;
}

// Watched, a login is read again only when its folder reports a change,
// and then even one stat cannot tell: rewritten in place with the same size
// and time. A folder made during the run is watched from then on.
TEST_F(AgentSecretsTest, AWatchedLoginIsReadWhenItChanges)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    AgentSecrets secrets({home.path()}, QProcessEnvironment());
    secrets.watch();
    const QString path = home.path() + q("/.codex/auth.json");
    const QString first = q("rt_FirstFirstFirstFirst-1111");
    ASSERT_TRUE(mivoratest::writeFile(path, R"({"tokens": {"refresh_token": "rt_FirstFirstFirstFirst-1111"}})"));
    secrets.refreshChanged();
    EXPECT_EQ(secrets.scrub(first).toStdString(), "[skryto]");

    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_EQ(file.write(R"({"tokens": {"refresh_token": "rt_AgainAgainAgainAgain-2222"}})"), before.st_size);
    file.close();
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    const QString again = q("rt_AgainAgainAgainAgain-2222");
    secrets.refreshChanged();
    EXPECT_EQ(secrets.scrub(again).toStdString(), "[skryto]");
    EXPECT_EQ(secrets.scrub(first).toStdString(), "[skryto]");
}

TEST_F(AgentSecretsTest, ReadsALoginRefreshedDuringTheRun)
{
    AgentSecrets secrets({m_home.path()}, QProcessEnvironment());
    const QString renewed = q("rt_RenewedRenewedRenewed-8901");
    EXPECT_EQ(secrets.scrub(renewed), renewed);
    write(q("/.codex/auth.json"), R"({"tokens": {"refresh_token": "rt_RenewedRenewedRenewed-8901"}})");
    secrets.refresh();
    EXPECT_EQ(secrets.scrub(renewed), q("[skryto]"));
    // What was read before still counts.
    EXPECT_EQ(secrets.scrub(s_apiKey), q("[skryto]"));
}

// Where the user's variables keep an agent's state (a folder in a project,
// say), its login there is read as well as the usual places'.
TEST_F(AgentSecretsTest, ReadsTheLoginWhereTheUsersVariablesKeepTheState)
{
    write(q("/proj/.cc/.credentials.json"), R"({"claudeAiOauth": {"accessToken": "sk-ant-oat01-ElsewhereAccess-77"}})");
    write(q("/proj/.cx/auth.json"), R"({"tokens": {"access_token": "codex-ElsewhereAccess-88"}})");
    QProcessEnvironment user;
    user.insert(q("CLAUDE_CONFIG_DIR"), m_home.path() + q("/proj/.cc"));
    user.insert(q("CODEX_HOME"), m_home.path() + q("/proj/.cx"));
    const AgentSecrets secrets({m_home.path()}, QProcessEnvironment(), {}, user);
    EXPECT_EQ(secrets.scrub(q("a sk-ant-oat01-ElsewhereAccess-77 b codex-ElsewhereAccess-88 c")).toStdString(),
              "a [skryto] b [skryto] c");
    EXPECT_EQ(secrets.scrub(s_apiKey), q("[skryto]"));
}

// What is kept of a login file from one run to the next never hides a
// change made right after it was read: rewritten in place at its size with
// its times put back, replaced by another file of its size, or removed and
// written again. The next run and a refresh both find the new secret.
TEST_F(AgentSecretsTest, AChangedLoginIsNeverMissed)
{
    const QString path = m_home.path() + q("/.codex/auth.json");
    const auto inPlace = [&path](const QByteArray &text) {
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.write(text), before.st_size);
        file.close();
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    };
    const auto replaced = [&path](const QByteArray &text) {
        ASSERT_TRUE(mivoratest::writeFile(path + q(".new"), text));
        ASSERT_TRUE(::rename(QFile::encodeName(path + q(".new")).constData(), QFile::encodeName(path).constData())
                    == 0);
    };
    const auto again = [&path](const QByteArray &text) {
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(mivoratest::writeFile(path, text));
    };
    const std::pair<const char *, std::function<void(const QByteArray &)>> changes[] = {
        {"in place", inPlace}, {"replaced", replaced}, {"written again", again}};
    int round = 0;
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        ++round;
        const QString first = q("sk-FirstFirstFirst-%1").arg(round);
        const QString second = q("sk-WxYzWxYzWxYzWxY-%1").arg(round);
        ASSERT_TRUE(mivoratest::writeFile(path, "{\"OPENAI_API_KEY\": \"" + first.toUtf8() + "\"}"));
        AgentSecrets before({m_home.path()}, QProcessEnvironment());
        EXPECT_EQ(before.scrub(first), q("[skryto]"));
        change("{\"OPENAI_API_KEY\": \"" + second.toUtf8() + "\"}");
        const AgentSecrets next({m_home.path()}, QProcessEnvironment());
        EXPECT_EQ(next.scrub(second), q("[skryto]"));
        before.refresh();
        EXPECT_EQ(before.scrub(second), q("[skryto]"));
    }
}

// However deep a login sits in its file (deeper than the fast parser goes),
// it is found; a project keyed by its folder holds none however deep.
TEST_F(AgentSecretsTest, ALoginNestedDeepIsFound)
{
    for (const int depth : {10, 5000}) {
        SCOPED_TRACE(depth);
        QByteArray text;
        for (int i = 0; i < depth; ++i)
            text += "{\"a\": [";
        text += R"({"accessToken": "deep-DeepDeepDeep-Token-42", "/home/u/token": {"x": "NotASecretButLong-1"}})";
        for (int i = 0; i < depth; ++i)
            text += "]}";
        EXPECT_EQ(AgentSecrets::fromLoginFile(text), QStringList{q("deep-DeepDeepDeep-Token-42")});
    }
}

// The fast reader and the deep one (a text nested deeper than the fast one
// walks) take the same values from the same text: wrapped 300 levels deep,
// each text below gives what it gives at the top.
TEST_F(AgentSecretsTest, BothReadersTakeTheSameValues)
{
    const auto file = [this](const char *relative) {
        QFile f(m_home.path() + q(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray texts[] = {
        file("/.codex/auth.json"),
        file("/.claude/.credentials.json"),
        file("/.claude.json"),
        // A name written with escapes, a login's arrays and objects, values
        // of every type, a repeated name, a server's env that is no object.
        R"({"primaryApiK\u0065y": "EscapedNameValue-0001", "tokens": [["NestedArrayValue-0002", 7],)"
        R"( {"x": "NestedObjectValue-0003", "n": null, "b": true}], "a": 1.5e3, "a": "PlainPlainPlain-0004",)"
        R"( "mcp_servers": {"s": {"env": "NotAnObjectButLong-0005", "headers": {"X": 12, "Y": "\u00dcberHeader-0006",)"
        R"( "Z": {"deep": "NotASetting-0007"}}, "url": "https://user:Pass-In-Address-0008@h.example"}},)"
        R"( "refresh_token": "RepeatedRepeated-0009", "secret": "RepeatedRepeated-0009", "/x/token": {"y": "Path-0010"}})",
        R"([{"password": ["InAnArrayAtTheTop-0011"]}, "plain", 3])",
    };
    for (const QByteArray &text : texts) {
        SCOPED_TRACE(text.left(80).toStdString());
        QByteArray deep = text;
        for (int i = 0; i < 300; ++i)
            deep = "{\"a\": [" + deep + "]}";
        QStringList fast = AgentSecrets::fromLoginFile(text);
        QStringList slow = AgentSecrets::fromLoginFile(deep);
        EXPECT_FALSE(fast.isEmpty());
        fast.sort();
        slow.sort();
        EXPECT_EQ(fast, slow);
    }
}

TEST_F(AgentSecretsTest, ABrokenOrMissingFileIsNoSecret)
{
    QTemporaryDir empty;
    EXPECT_TRUE(AgentSecrets({empty.path()}, QProcessEnvironment()).isEmpty());
    write(q("/.claude.json"), "{\"primaryApiKey\": \"sk-ant-api03-cut-off-in-the-mid");
    EXPECT_TRUE(AgentSecrets::fromLoginFile("{\"primaryApiKey\": \"sk-ant-api03-cut-off").isEmpty());
    EXPECT_TRUE(AgentSecrets::fromLoginFile(QByteArray(100000, '[')).isEmpty());
}

} // namespace
