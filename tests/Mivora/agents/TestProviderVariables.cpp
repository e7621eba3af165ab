// What a run takes of the user's environment for its model provider: the
// variables the agent's own configuration names (a Codex provider's env_key
// and env_http_headers, Claude Code's Bedrock, Vertex and Foundry settings)
// and nothing else; and which of their values are cleaned from what the run
// passes on.
#include "AgentSandbox.h"
#include "AgentSecrets.h"
#include "Files.h"
#include "ProviderVariables.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <utility>

namespace {

QStringList names(std::initializer_list<const char *> list)
{
    QStringList all;
    for (const char *name : list)
        all.append(QString::fromLatin1(name));
    return all;
}

struct Configuration {
    const char *name;
    QByteArray text;
    QStringList expected;
};

void PrintTo(const Configuration &c, std::ostream *os)
{
    *os << c.name;
}

// A key nested as deep as it has dots: freed recursively, it would overflow
// the stack.
QByteArray deepKey(const QByteArray &before)
{
    QByteArray text = before + "[model_providers.x]\nenv_key = \"X_KEY\"\n[deep]\na";
    text.reserve(text.size() + 600000);
    for (int i = 0; i < 300000; ++i)
        text += ".a";
    return text + " = 1\n";
}

const Configuration s_configurations[] = {
    {"a provider's key and headers",
     "model = \"gpt\"\nmodel_provider = \"azure\"\n\n[model_providers.azure]\nname = \"Azure\"\n"
     "base_url = \"https://x.openai.azure.com/openai\"\nenv_key = \"AZURE_OPENAI_API_KEY\"\n"
     "env_http_headers = { \"api-version\" = \"AZURE_API_VERSION\", \"X-Org\" = \"AZURE_ORG\" }\n",
     names({"AZURE_OPENAI_API_KEY", "AZURE_API_VERSION", "AZURE_ORG"})},
    {"dotted keys and inline tables",
     "model_providers.openrouter = { name = \"OpenRouter\", env_key = \"OPENROUTER_API_KEY\" }\n"
     "model_providers.local.env_key = \"LOCAL_LLM_KEY\"\n",
     names({"OPENROUTER_API_KEY", "LOCAL_LLM_KEY"})},
    {"a profile's providers",
     "profile = \"work\"\n[profiles.work]\nmodel_provider = \"corp\"\n"
     "[profiles.work.model_providers.corp]\nenv_key = \"CORP_KEY\"\n",
     names({"CORP_KEY"})},
    {"no providers", "model = \"o3\"\n[projects.\"/home/u/src/a.b\"]\ntrust_level = \"trusted\"\n", {}},
    {"names no shell exports",
     "[model_providers.x]\nenv_key = \"BAD NAME\"\n[model_providers.y]\nenv_key = \"9LIVES\"\n"
     "[model_providers.z]\nenv_key = 42\nenv_http_headers = { a = \"A=B\", b = [\"B_KEY\"] }\n",
     {}},
    {"TOML inside strings",
     "instructions = \"\"\"\n[model_providers.fake]\nenv_key = \"FAKE\"\n\"\"\"\n"
     "note = \"\"\"say \"hi\"\"\"\"\"\nquote = '''it's'''\n"
     "[model_providers.real]\nenv_key = \"REAL_KEY\"\n",
     names({"REAL_KEY"})},
    {"no TOML", "[model_providers.x\nenv_key = \"X_KEY\"\n", {}},
    {"nested too deep", deepKey(""), {}},
    {"nested too deep after a string ending in an escape", deepKey("path = \"\"\"C:\\\\\"\"\"\n"), {}},
};

class CodexConfiguration : public ::testing::TestWithParam<Configuration>
{};

TEST_P(CodexConfiguration, NamesWhatItsProvidersRead)
{
    QStringList expected = GetParam().expected;
    expected.sort();
    EXPECT_EQ(ProviderVariables::ofCodexConfiguration(GetParam().text), expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, CodexConfiguration, ::testing::ValuesIn(s_configurations));

// The user's environment, and what each agent's run gets of it.
struct Passing {
    const char *variable;
    const char *value;
    bool toCodex;
    bool toClaudeCode;
    bool secret; // cleaned from what the run passes on
    // The secret parts of an address or a header, where not the whole value,
    // and what of it stays.
    QStringList hidden = {};
    const char *kept = nullptr;
};

const Passing s_passing[] = {
    // Named by Codex's configuration (written below).
    {"AZURE_OPENAI_API_KEY", "azure-Kq83mZv1Rw7PtLx", true, false, true},
    {"AZURE_API_VERSION", "2025-04-01-preview", true, false, true},
    // Codex's built-in provider.
    {"OPENAI_ORGANIZATION", "org-Hd72JsnWq0aYcE", true, false, true},
    {"OPENAI_BASE_URL", "https://proxy.example.org/v1", true, false, false},
    // A provider's key the configuration does not name.
    {"OPENROUTER_API_KEY", "or-Tg5VbN3xQ9LmKp4", false, false, false},
    // Claude Code on Bedrock and Vertex AI.
    {"CLAUDE_CODE_USE_BEDROCK", "1", false, true, false},
    {"AWS_REGION", "eu-central-1", false, true, false},
    {"AWS_BEARER_TOKEN_BEDROCK", "bedrock-Ws6YhU8iO2pZx", false, true, true},
    {"AWS_SECRET_ACCESS_KEY", "aws-Fr4DeS1aQ7wErTy", false, true, true},
    {"CLAUDE_CODE_USE_VERTEX", "1", false, true, false},
    {"CLOUD_ML_REGION", "us-east5", false, true, false},
    {"VERTEX_REGION_CLAUDE_4_0_OPUS", "europe-west4", false, true, false},
    {"GOOGLE_CLOUD_PROJECT", "my-company-production-project", false, true, false},
    // Each agent's own, and only its own: a key however short, a
    // long-lived token, a gateway's token, address and headers.
    {"OPENAI_API_KEY", "sk-Sh0rt-9x", true, false, true},
    {"CODEX_API_KEY", "codex-Kv72LpQ0zR5", true, false, true},
    {"ANTHROPIC_API_KEY", "sk-ant-api03-Bn41Xc7", false, true, true},
    {"ANTHROPIC_AUTH_TOKEN", "gw-Rt5Yu8Io1Pa3", false, true, true},
    {"CLAUDE_CODE_OAUTH_TOKEN", "sk-ant-oat01-Lh8Tq2Wm", false, true, true},
    {"CLAUDE_CODE_MAX_OUTPUT_TOKENS", "128000000", false, true, false},
    {"ANTHROPIC_CUSTOM_HEADERS",
     "X-Gateway-Key: gwk-8812-AbcDe\nanthropic-beta: prompt-caching-2024-07-31",
     false,
     true,
     true,
     {QStringLiteral("gwk-8812-AbcDe")},
     "anthropic-beta: prompt-caching-2024-07-31"},
    {"ANTHROPIC_BASE_URL",
     "https://gwuser:Gw-Pass-5521xq@gateway.example.org/v1",
     false,
     true,
     true,
     {QStringLiteral("gwuser:Gw-Pass-5521xq")},
     "@gateway.example.org/v1"},
    {"ANTHROPIC_BEDROCK_BASE_URL",
     "https://bedrock.example.org/v1?region=eu&api_key=Qz81-InQuery-x",
     false,
     true,
     true,
     {QStringLiteral("Qz81-InQuery-x")},
     "https://bedrock.example.org/v1?region=eu&api_key="},
    // The proxies lead both to their models; their logins are cleaned.
    {"https_proxy",
     "http://proxyuser:Px-9932-secret@proxy.example.org:3128",
     true,
     true,
     true,
     {QStringLiteral("proxyuser:Px-9932-secret")},
     "@proxy.example.org:3128"},
    {"HTTP_PROXY", "bob:hunter22@10.0.0.1:8080", true, true, true, {QStringLiteral("bob:hunter22")}, "@10.0.0.1:8080"},
    {"no_proxy", "localhost,127.0.0.1,.internal.example.org", true, true, false},
    // Everything else stays out.
    {"GITHUB_TOKEN", "ghp_Nm9BvC5xZ3lKjHg", false, false, false},
    {"SSH_AUTH_SOCK", "/run/user/1000/ssh-agent.sock", false, false, false},
    {"AWS_VAULT", "vault-Pq2Ow8Ie6UrYt", false, false, false},
};

class ProviderEnvironment : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(mivoratest::writeFile(m_home.path() + QStringLiteral("/.codex/config.toml"),
                                          "model_provider = \"azure\"\n[model_providers.azure]\n"
                                          "env_key = \"AZURE_OPENAI_API_KEY\"\n"
                                          "env_http_headers = { \"api-version\" = \"AZURE_API_VERSION\" }\n"));
        m_user.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        for (const Passing &p : s_passing)
            m_user.insert(QString::fromLatin1(p.variable), QString::fromLatin1(p.value));
    }

    QProcessEnvironment environmentOf(const QString &tool) const
    {
        AgentSandbox::Request request;
        request.tool = tool;
        request.home = m_home.path();
        request.environment = m_user;
        return AgentSandbox::environmentOf(request);
    }

    QTemporaryDir m_home;
    QProcessEnvironment m_user;
};

TEST_F(ProviderEnvironment, EachAgentGetsWhatItsConfigurationNamesAndNothingElse)
{
    const QProcessEnvironment codex = environmentOf(QStringLiteral("codex"));
    const QProcessEnvironment claude = environmentOf(QStringLiteral("claude-code"));
    for (const Passing &p : s_passing) {
        SCOPED_TRACE(p.variable);
        const QString name = QString::fromLatin1(p.variable);
        EXPECT_EQ(codex.contains(name), p.toCodex);
        EXPECT_EQ(claude.contains(name), p.toClaudeCode);
        if (codex.contains(name)) {
            EXPECT_EQ(codex.value(name), QString::fromLatin1(p.value));
        }
        if (claude.contains(name)) {
            EXPECT_EQ(claude.value(name), QString::fromLatin1(p.value));
        }
    }
    // What the sandbox sets itself stays its own.
    EXPECT_EQ(codex.value(QStringLiteral("HOME")), QFileInfo(m_home.path()).canonicalFilePath());
}

TEST_F(ProviderEnvironment, TheKeysAreCleanedFromWhatARunPassesOn)
{
    for (const QString &tool : {QStringLiteral("codex"), QStringLiteral("claude-code")}) {
        SCOPED_TRACE(tool.toStdString());
        const AgentSecrets secrets({m_home.path()}, environmentOf(tool));
        for (const Passing &p : s_passing) {
            SCOPED_TRACE(p.variable);
            const QString value = QString::fromLatin1(p.value);
            const bool passed = tool == QLatin1String("codex") ? p.toCodex : p.toClaudeCode;
            const QString text = QStringLiteral("the model said: ") + value + QStringLiteral(".");
            EXPECT_EQ(secrets.scrub(text).contains(value), !(passed && p.secret)) << secrets.scrub(text).toStdString();
        }
    }
}

// Whatever either run prints, no secret of either agent's variables reaches
// the phone, nor a piece of one: a run's logins are cleaned with those the
// user's environment holds for both agents, whatever of it the run got, as
// the runner reads them. Of an address or a list of headers only the secret
// part goes; other values stay whole.
TEST_F(ProviderEnvironment, NoPieceOfASecretLeavesEitherRun)
{
    const QStringList homes{m_home.path()};
    for (const QString &tool : {QStringLiteral("codex"), QStringLiteral("claude-code")}) {
        SCOPED_TRACE(tool.toStdString());
        const AgentSecrets secrets(homes, environmentOf(tool), ProviderVariables::secretValues(homes, m_user), m_user);
        for (const Passing &p : s_passing) {
            SCOPED_TRACE(p.variable);
            const QString value = QString::fromLatin1(p.value);
            const QStringList hidden = p.hidden.isEmpty() ? QStringList{value} : p.hidden;
            // Whole, and each secret part alone and cut down to its middle.
            QString text = QStringLiteral("printed: ") + value;
            for (const QString &part : hidden)
                text += QStringLiteral(" | ") + part + QStringLiteral(" | ") + part.mid(2, part.size() - 4);
            const QString scrubbed = secrets.scrub(text);
            if (!p.secret) {
                EXPECT_EQ(scrubbed.toStdString(), text.toStdString());
                continue;
            }
            for (const QString &part : hidden) {
                for (qsizetype at = 0; at + AgentSecrets::s_minimumPiece <= part.size(); ++at)
                    EXPECT_FALSE(scrubbed.contains(part.mid(at, AgentSecrets::s_minimumPiece)))
                        << scrubbed.toStdString();
            }
            if (p.kept) {
                EXPECT_TRUE(scrubbed.contains(QString::fromLatin1(p.kept))) << scrubbed.toStdString();
            }
        }
    }
}

// Codex reads its configuration where CODEX_HOME points, when it is set.
TEST_F(ProviderEnvironment, CodexReadsItsConfigurationWhereItsHomeIs)
{
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    ASSERT_TRUE(mivoratest::writeFile(other.path() + QStringLiteral("/config.toml"),
                                      "[model_providers.corp]\nenv_key = \"OPENROUTER_API_KEY\"\n"));
    m_user.insert(QStringLiteral("CODEX_HOME"), other.path());
    const QProcessEnvironment codex = environmentOf(QStringLiteral("codex"));
    EXPECT_TRUE(codex.contains(QStringLiteral("OPENROUTER_API_KEY")));
    EXPECT_FALSE(codex.contains(QStringLiteral("AZURE_OPENAI_API_KEY")));
}

// Waits until what stat tells of `path` lies far enough in the past that a
// change could not hide within the file system clock's tick.
void waitUntilSettled(const QString &path)
{
    for (int i = 0; i < 200; ++i) {
        struct stat info {};
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        if (::stat(QFile::encodeName(path).constData(), &info) == 0 && now.tv_sec - info.st_ctim.tv_sec >= 2
            && now.tv_sec - info.st_mtim.tv_sec >= 2)
            return;
        QThread::msleep(50);
    }
    ADD_FAILURE() << "the file's times did not settle: " << path.toStdString();
}

// A configuration is parsed once while its file stays as it is, and a
// change is never missed: rewritten in place at its size with its times put
// back, replaced by another file of its size, or removed and written again.
TEST_F(ProviderEnvironment, AChangedConfigurationIsNeverMissed)
{
    const auto inPlace = [](const QString &path, const QByteArray &text) {
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.write(text), before.st_size);
        file.close();
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    };
    const auto replaced = [](const QString &path, const QByteArray &text) {
        ASSERT_TRUE(mivoratest::writeFile(path + QStringLiteral(".new"), text));
        ASSERT_EQ(
            ::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(), QFile::encodeName(path).constData()),
            0);
    };
    const auto again = [](const QString &path, const QByteArray &text) {
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(mivoratest::writeFile(path, text));
    };
    const std::pair<const char *, std::function<void(const QString &, const QByteArray &)>> changes[] = {
        {"in place", inPlace}, {"replaced", replaced}, {"written again", again}};
    const auto codexNames = [this](const QString &folder) {
        QProcessEnvironment user;
        user.insert(QStringLiteral("CODEX_HOME"), folder);
        QStringList names;
        for (const ProviderVariables::Variable &variable :
             ProviderVariables::of(QStringLiteral("codex"), m_home.path(), user))
            names.append(variable.name);
        return names;
    };
    const auto configuration = [](const char *key) {
        return "[model_providers.corp]\nenv_key = \"" + QByteArray(key) + "\"\n";
    };
    // One state folder for each change, all settled at once.
    QTemporaryDir folders;
    ASSERT_TRUE(folders.isValid());
    for (std::size_t i = 0; i < std::size(changes); ++i)
        ASSERT_TRUE(mivoratest::writeFile(folders.filePath(QStringLiteral("%1/config.toml").arg(i)),
                                          configuration("FIRST_KEY")));
    for (std::size_t i = 0; i < std::size(changes); ++i)
        waitUntilSettled(folders.filePath(QStringLiteral("%1/config.toml").arg(i)));
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(changes[i].first);
        const QString folder = folders.filePath(QString::number(i));
        EXPECT_TRUE(codexNames(folder).contains(QStringLiteral("FIRST_KEY")));
        EXPECT_TRUE(codexNames(folder).contains(QStringLiteral("FIRST_KEY")));
        changes[i].second(folder + QStringLiteral("/config.toml"), configuration("OTHER_KEY"));
        const QStringList names = codexNames(folder);
        EXPECT_TRUE(names.contains(QStringLiteral("OTHER_KEY"))) << names.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(names.contains(QStringLiteral("FIRST_KEY")));
    }
}

// What the user exported in the login shell's start-up files for the agents
// (their keys and addresses, their state folders, their providers' variables,
// Codex's named by the configuration in the state folder the login shell
// names) wins over the app's own; the app's own stays where the shell has
// none; nothing else of the login shell's environment is taken.
TEST_F(ProviderEnvironment, TheAgentsVariablesComeFromTheLoginShell)
{
    QTemporaryDir state;
    ASSERT_TRUE(state.isValid());
    ASSERT_TRUE(mivoratest::writeFile(state.path() + QStringLiteral("/config.toml"),
                                      "[model_providers.corp]\nenv_key = \"CORP_KEY\"\n"));
    using Variables = std::pair<const char *, const char *>;
    const Variables appVariables[] = {{"PATH", "/app/bin"},
                                      {"TERM", "dumb"},
                                      {"ANTHROPIC_API_KEY", "app-key"},
                                      {"OPENAI_API_KEY", "app-openai"},
                                      {"AWS_REGION", "app-region"}};
    const Variables loginVariables[] = {{"PATH", "/login/bin"},
                                        {"HOME", "/elsewhere"},
                                        {"LANG", "C"},
                                        {"GITHUB_TOKEN", "gh-login"},
                                        {"ANTHROPIC_API_KEY", "login-key"},
                                        {"ANTHROPIC_BASE_URL", "http://127.0.0.1:9"},
                                        {"ANTHROPIC_AUTH_TOKEN", "gateway-login"},
                                        {"CLAUDE_CODE_OAUTH_TOKEN", "oat-login"},
                                        {"OPENAI_PROJECT", "proj-login"},
                                        {"CLAUDE_CONFIG_DIR", "/x/cc"},
                                        {"CODEX_API_KEY", "codex-login"},
                                        {"CORP_KEY", "corp-login"},
                                        {"AZURE_OPENAI_API_KEY", "azure-login"},
                                        {"AWS_REGION", "login-region"},
                                        {"VERTEX_REGION_X", "eu"},
                                        {"OPENAI_BASE_URL", "http://127.0.0.1:8"}};
    QProcessEnvironment app;
    for (const auto &[name, value] : appVariables)
        app.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    QProcessEnvironment login;
    for (const auto &[name, value] : loginVariables)
        login.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    login.insert(QStringLiteral("CODEX_HOME"), state.path());
    const QProcessEnvironment agents = ProviderVariables::withLoginShell(app, login, m_home.path());
    struct Expected {
        const char *name;
        const char *value; // nullptr: absent
    };
    const Expected expected[] = {
        {"PATH", "/app/bin"}, // the search path has its own road
        {"TERM", "dumb"},
        {"HOME", nullptr},
        {"LANG", nullptr},
        {"GITHUB_TOKEN", nullptr},
        {"ANTHROPIC_API_KEY", "login-key"},
        {"ANTHROPIC_BASE_URL", "http://127.0.0.1:9"},
        {"ANTHROPIC_AUTH_TOKEN", "gateway-login"},
        {"CLAUDE_CODE_OAUTH_TOKEN", "oat-login"}, // `claude setup-token`'s
        {"OPENAI_PROJECT", "proj-login"},
        {"OPENAI_API_KEY", "app-openai"}, // the shell has none
        {"CLAUDE_CONFIG_DIR", "/x/cc"},
        {"CODEX_API_KEY", "codex-login"},
        {"CORP_KEY", "corp-login"},        // named by the state the shell names
        {"AZURE_OPENAI_API_KEY", nullptr}, // named by ~/.codex, no longer the state
        {"AWS_REGION", "login-region"},
        {"VERTEX_REGION_X", "eu"},
        {"OPENAI_BASE_URL", "http://127.0.0.1:8"},
    };
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.name);
        const QString name = QString::fromLatin1(e.name);
        EXPECT_EQ(agents.contains(name), e.value != nullptr);
        if (e.value)
            EXPECT_EQ(agents.value(name).toStdString(), e.value);
    }
    EXPECT_EQ(agents.value(QStringLiteral("CODEX_HOME")), state.path());
    // Without a login shell, the app's own.
    EXPECT_EQ(ProviderVariables::withLoginShell(app, {}, m_home.path()), app);
}

} // namespace
