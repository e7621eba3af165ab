// The agents' login secrets: which values of their login files and
// variables count, and their removal from the texts of a run, written
// plainly, JSON-escaped, cut short or split between two texts.
#include "AgentSecrets.h"
#include "Files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
        write(q("/.claude.json"), R"({"primaryApiKey": "sk-ant-api03-PrimaryPrimaryPrimary-9Wd",)"
                                  R"( "hasCompletedOnboarding": true, "userID": "0123456789abcdef0123456789abcdef",)"
                                  R"( "oauthAccount": {"emailAddress": "someone@example.org"}})");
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
        + q(" E ") + s_claudeKey + q(" F sk-ant-api03-FromTheEnvironment-01 G bearer-token-from-the-environment");
    EXPECT_EQ(secrets.scrub(text).toStdString(),
              "A [skryto] B [skryto] C [skryto] D [skryto] E [skryto] F [skryto] G [skryto]");

    // Values under other names stay, however long: dates, ids, e-mail, scopes.
    const QString others = q("2026-12-01T00:00:00.000Z 0123456789abcdef0123456789abcdef someone@example.org "
                             "user:inference-and-more professional-subscription short acc-1 true "
                             "http://127.0.0.1:4000/some/long/path ghp_notTheAgentsOwnButLongEnough");
    EXPECT_EQ(secrets.scrub(others).toStdString(), others.toStdString());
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
        {"twice and touching", s_refresh + s_refresh, q("[skryto][skryto]")},
        {"a short piece stays", q("sk-proj"), q("sk-proj")},
        {"nothing of one", q("Relace navázána."), q("Relace navázána.")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(secrets.scrub(c.text).toStdString(), c.expected.toStdString()) << c.name;
}

TEST_F(AgentSecretsTest, CleansTheDecodedStringsOfALine)
{
    AgentSecrets secrets({m_home.path()}, QProcessEnvironment());
    // The key escaped in the line itself: only the decoded text shows it.
    const QString escaped = q(R"({"type":"item.completed","item":{"type":"agent_message","text":)"
                              R"("k: sk-proj-AbCdEfGhIjKl\u004dnOpQrStUvWx7Kq2 \/ ACCESS.tok\/en+with\/slashes==Zr81Lm"}})");
    const QString cleaned = secrets.scrubLine(escaped);
    EXPECT_EQ(cleaned.toStdString(),
              R"({"item":{"text":"k: [skryto] / [skryto]","type":"agent_message"},"type":"item.completed"})");
    // A line without any is passed on as it came, byte for byte.
    const QString clean = q(R"({"type":"thread.started",  "thread_id":"0194"})");
    EXPECT_EQ(secrets.scrubLine(clean), clean);
    // Not JSON: cleaned as text.
    EXPECT_EQ(secrets.scrubLine(q("oops ") + s_claudeKey), q("oops [skryto]"));
    // Nesting deeper than any parser's stack is no crash.
    const QString deep = QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']'));
    EXPECT_EQ(secrets.scrubLine(deep), deep);
    const QString deepKey = QString(100000, QLatin1Char('[')) + QLatin1Char('"') + s_apiKey + QLatin1Char('"')
        + QString(100000, QLatin1Char(']'));
    EXPECT_FALSE(secrets.scrubLine(deepKey).contains(s_apiKey));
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

TEST_F(AgentSecretsTest, ABrokenOrMissingFileIsNoSecret)
{
    QTemporaryDir empty;
    EXPECT_TRUE(AgentSecrets({empty.path()}, QProcessEnvironment()).isEmpty());
    write(q("/.claude.json"), "{\"primaryApiKey\": \"sk-ant-api03-cut-off-in-the-mid");
    EXPECT_TRUE(AgentSecrets::fromLoginFile("{\"primaryApiKey\": \"sk-ant-api03-cut-off").isEmpty());
    EXPECT_TRUE(AgentSecrets::fromLoginFile(QByteArray(100000, '[')).isEmpty());
}

} // namespace
