#include "ProviderVariables.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>

#include <toml++/toml.h>

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <string_view>

Q_LOGGING_CATEGORY(lcProviderVariables, "mivora.providervariables")

namespace ProviderVariables {

namespace {

struct Documented {
    const char *name;
    bool secret;
    bool prefix = false; // every variable whose name begins so
};

// Claude Code's variables for the model providers other than Anthropic's own
// API. What begins with ANTHROPIC_ (the Bedrock and Vertex base addresses,
// the Vertex project, Foundry's resource and key) every run gets already.
constexpr Documented s_claudeCode[] = {
    // Amazon Bedrock: the switch, the region (required: not read from
    // ~/.aws), and the credentials of the AWS SDK's chain or a Bedrock API key.
    {"CLAUDE_CODE_USE_BEDROCK", false},
    {"CLAUDE_CODE_SKIP_BEDROCK_AUTH", false},
    {"AWS_REGION", false},
    {"AWS_DEFAULT_REGION", false},
    {"AWS_PROFILE", false},
    {"AWS_ACCESS_KEY_ID", true},
    {"AWS_SECRET_ACCESS_KEY", true},
    {"AWS_SESSION_TOKEN", true},
    {"AWS_BEARER_TOKEN_BEDROCK", true},
    // Google Vertex AI: the switch, the regions (one for all models, one per
    // model), and the project Google's own authentication reads.
    {"CLAUDE_CODE_USE_VERTEX", false},
    {"CLAUDE_CODE_SKIP_VERTEX_AUTH", false},
    {"CLOUD_ML_REGION", false},
    {"VERTEX_REGION_", false, true},
    {"GCLOUD_PROJECT", false},
    {"GOOGLE_CLOUD_PROJECT", false},
    {"GOOGLE_APPLICATION_CREDENTIALS", false},
    // Microsoft Foundry.
    {"CLAUDE_CODE_USE_FOUNDRY", false},
    {"CLAUDE_CODE_SKIP_FOUNDRY_AUTH", false},
};

// Codex's built-in OpenAI provider: its address, and the headers it sends
// from the environment (OPENAI_API_KEY every run gets already).
constexpr Documented s_codexBuiltIn[] = {
    {"OPENAI_BASE_URL", false},
    {"OPENAI_ORGANIZATION", true},
    {"OPENAI_PROJECT", true},
};

// A name a shell can export: what else a configuration names is no variable.
bool isVariableName(std::string_view name)
{
    constexpr std::size_t s_longest = 128;
    if (name.empty() || name.size() > s_longest || (name.front() >= '0' && name.front() <= '9'))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// toml++ frees a table recursively, and a text can nest tables as deep as it
// has dots in a key or brackets open: a configuration is parsed only when
// its nesting stays far within a thread's stack. Counted outside strings and
// comments: the dots and opening brackets of one line bound what that line
// adds, and the brackets left open across lines bound how many lines add up.
// A dot of a number counts too, which only errs on the safe side.
bool nestsShallow(std::string_view text)
{
    constexpr int s_perLine = 64;
    constexpr int s_openAtMost = 16;
    enum class In { code, basic, literal, multiBasic, multiLiteral, comment };
    In in = In::code;
    int line = 0;
    int open = 0;
    // The length of the run of `quote` at `at`.
    const auto run = [&text](std::size_t at, char quote) {
        std::size_t end = at;
        while (end < text.size() && text[end] == quote)
            ++end;
        return end - at;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            line = 0;
            // A one-line string or a comment ends here (a string left open is
            // refused by the parser anyway).
            if (in == In::basic || in == In::literal || in == In::comment)
                in = In::code;
            continue;
        }
        switch (in) {
        case In::code:
            if (c == '#') {
                in = In::comment;
            } else if (c == '"' || c == '\'') {
                const bool triple = run(i, c) >= 3;
                if (triple)
                    i += 2;
                in = c == '"' ? (triple ? In::multiBasic : In::basic) : (triple ? In::multiLiteral : In::literal);
            } else if (c == '.' || c == '[' || c == '{') {
                if (++line > s_perLine || (c != '.' && ++open > s_openAtMost))
                    return false;
            } else if ((c == ']' || c == '}') && open > 0) {
                --open;
            }
            break;
        case In::basic:
            if (c == '\\')
                ++i; // an escaped character, whatever it is
            else if (c == '"')
                in = In::code;
            break;
        case In::literal:
            if (c == '\'')
                in = In::code;
            break;
        case In::multiBasic:
        case In::multiLiteral: {
            const char quote = in == In::multiBasic ? '"' : '\'';
            if (in == In::multiBasic && c == '\\') {
                ++i;
            } else if (c == quote) {
                // Up to two quotes of the text may stand before the closing three.
                const std::size_t length = run(i, quote);
                if (length >= 3)
                    in = In::code;
                i += length - 1;
            }
            break;
        }
        case In::comment:
            break;
        }
    }
    return true;
}

// The variables of the providers in one `model_providers` table, perhaps
// some twice.
void addProviders(const toml::table *table, QStringList *names)
{
    if (!table)
        return;
    const auto add = [names](const toml::node &value) {
        const toml::value<std::string> *name = value.as_string();
        if (name && isVariableName(name->get()))
            names->append(QString::fromStdString(name->get()));
    };
    for (const auto &[id, node] : *table) {
        const toml::table *provider = node.as_table();
        if (!provider)
            continue;
        if (const toml::node *key = provider->get("env_key"))
            add(*key);
        if (const toml::table *headers = provider->get_as<toml::table>("env_http_headers")) {
            for (const auto &[header, variable] : *headers)
                add(variable);
        }
    }
}

QByteArray readConfiguration(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly) || file.size() > s_largestConfiguration) {
        qCWarning(lcProviderVariables) << "Codex's configuration is not read, its providers get no variable:" << path;
        return {};
    }
    return file.read(s_largestConfiguration);
}

// What stat tells of a configuration file: any change of its content gives
// another, unless made within the clock's tick of the one seen.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = -1;
    qint64 modified = -1; // nanoseconds
    qint64 changed = -1;  // nanoseconds

    bool operator==(const Identity &) const = default;
};

qint64 nanoseconds(const timespec &time)
{
    return static_cast<qint64>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// A file whose times lie this close to the moment it was looked at may
// change again within the same tick of the file system's clock without its
// times telling: what was read of it is not kept. Far more than any tick.
constexpr qint64 s_racyNanoseconds = 1000000000;
// The configurations kept: a user's, another state folder's, the
// administrator's, a test's.
constexpr qsizetype s_configurationsKept = 8;

// The variables the configuration at `path` names, parsed once per version
// of the file: every status check and every task asks, several times each.
QStringList namesIn(const QString &path)
{
    struct Kept {
        Identity identity;
        QStringList names;
        quint64 used = 0;
    };
    static QMutex s_lock;
    static QHash<QString, Kept> s_kept;
    static quint64 s_uses = 0;

    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        QMutexLocker lock(&s_lock);
        s_kept.remove(path);
        return {};
    }
    const Identity identity{info.st_dev, info.st_ino, info.st_size, nanoseconds(info.st_mtim),
                            nanoseconds(info.st_ctim)};
    const qint64 recent = nanoseconds(now) - s_racyNanoseconds;
    const bool racy = identity.modified >= recent || identity.changed >= recent;
    {
        QMutexLocker lock(&s_lock);
        const auto kept = s_kept.find(path);
        if (kept != s_kept.end() && kept->identity == identity) {
            kept->used = ++s_uses;
            return kept->names;
        }
    }
    const QByteArray text = readConfiguration(path);
    const QStringList names = text.isEmpty() ? QStringList() : ofCodexConfiguration(text);
    // What was read may be newer than `identity`, never older: kept under
    // it, it is read again once stat tells the newer one. A file changed
    // too recently to tell is read again at every call until it is not.
    QMutexLocker lock(&s_lock);
    if (racy) {
        s_kept.remove(path);
        return names;
    }
    if (s_kept.size() >= s_configurationsKept && !s_kept.contains(path)) {
        const auto oldest = std::min_element(s_kept.cbegin(), s_kept.cend(),
                                             [](const Kept &a, const Kept &b) { return a.used < b.used; });
        s_kept.remove(oldest.key());
    }
    s_kept.insert(path, Kept{identity, names, ++s_uses});
    return names;
}

// Where Codex reads its configuration for `home`.
QStringList codexConfigurations(const QString &home, const QProcessEnvironment &user)
{
    const QString codexHome = user.value(QStringLiteral("CODEX_HOME"));
    const QString folder =
        QDir::isAbsolutePath(codexHome) ? QDir::cleanPath(codexHome) : home + QStringLiteral("/.codex");
    return {folder + QStringLiteral("/config.toml"), QStringLiteral("/etc/codex/managed_config.toml")};
}

QStringList codexVariables(const QString &home, const QProcessEnvironment &user)
{
    QStringList names;
    for (const QString &path : codexConfigurations(home, user))
        names += namesIn(path);
    names.removeDuplicates();
    return names;
}

void addDocumented(const Documented *begin, const Documented *end, const QProcessEnvironment &user,
                   QList<Variable> *variables)
{
    for (const Documented *documented = begin; documented != end; ++documented) {
        const QString name = QString::fromLatin1(documented->name);
        if (!documented->prefix) {
            variables->append({name, documented->secret});
            continue;
        }
        for (const QString &key : user.keys()) {
            if (key.startsWith(name) && isVariableName(key.toStdString()))
                variables->append({key, documented->secret});
        }
    }
}

} // namespace

QStringList ofCodexConfiguration(const QByteArray &text)
{
    QStringList names;
    const std::string_view view(text.constData(), std::size_t(text.size()));
    if (text.size() > s_largestConfiguration || !nestsShallow(view))
        return names;
    toml::table document;
    try {
        document = toml::parse(view);
    } catch (const toml::parse_error &error) {
        qCWarning(lcProviderVariables) << "Codex's configuration is no TOML here:"
                                       << QString::fromUtf8(error.description().data(),
                                                            qsizetype(error.description().size()));
        return names;
    }
    const toml::table &root = document;
    addProviders(root.get_as<toml::table>("model_providers"), &names);
    if (const toml::table *profiles = root.get_as<toml::table>("profiles")) {
        for (const auto &[name, profile] : *profiles) {
            if (const toml::table *settings = profile.as_table())
                addProviders(settings->get_as<toml::table>("model_providers"), &names);
        }
    }
    names.sort();
    names.removeDuplicates();
    return names;
}

QList<Variable> of(const QString &tool, const QString &home, const QProcessEnvironment &user)
{
    QList<Variable> variables;
    if (tool == QLatin1String("codex")) {
        addDocumented(std::begin(s_codexBuiltIn), std::end(s_codexBuiltIn), user, &variables);
        const qsizetype documented = variables.size();
        for (const QString &name : codexVariables(home, user)) {
            const auto same = [&name](const Variable &v) { return v.name == name; };
            const auto builtIn = std::find_if(variables.begin(), variables.begin() + documented, same);
            if (builtIn != variables.begin() + documented)
                builtIn->secret = true;
            else
                variables.append({name, true});
        }
    } else if (tool == QLatin1String("claude-code")) {
        addDocumented(std::begin(s_claudeCode), std::end(s_claudeCode), user, &variables);
    }
    return variables;
}

QStringList secretValues(const QStringList &homes, const QProcessEnvironment &environment)
{
    QStringList values;
    for (const QString &home : homes) {
        if (home.isEmpty())
            continue;
        for (const QString &tool : {QStringLiteral("codex"), QStringLiteral("claude-code")}) {
            for (const Variable &variable : of(tool, home, environment)) {
                const QString value = environment.value(variable.name);
                if (variable.secret && !value.isEmpty() && !values.contains(value))
                    values.append(value);
            }
        }
    }
    return values;
}

bool isOwn(const QString &tool, const QString &name)
{
    static const QStringList s_claudeCode = {QStringLiteral("ANTHROPIC_"), QStringLiteral("CLAUDE_")};
    static const QStringList s_codex = {QStringLiteral("OPENAI_"), QStringLiteral("CODEX_")};
    const QStringList &prefixes = tool == QLatin1String("codex")         ? s_codex
                                  : tool == QLatin1String("claude-code") ? s_claudeCode
                                                                         : QStringList();
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&name](const QString &prefix) { return name.startsWith(prefix); });
}

QProcessEnvironment forAgent(const QString &tool, const QProcessEnvironment &user, const QString &home)
{
    // The terminal's allow-list and the proxies that lead to the model:
    // nothing else of the user's shell, which holds other tokens and names
    // the session's sockets.
    static const QStringList s_keys = {
        QStringLiteral("PATH"),        QStringLiteral("LANG"),       QStringLiteral("TZ"),
        QStringLiteral("TERM"),        QStringLiteral("NO_COLOR"),   QStringLiteral("FORCE_COLOR"),
        QStringLiteral("CI"),          QStringLiteral("http_proxy"), QStringLiteral("https_proxy"),
        QStringLiteral("no_proxy"),    QStringLiteral("all_proxy"),  QStringLiteral("HTTP_PROXY"),
        QStringLiteral("HTTPS_PROXY"), QStringLiteral("NO_PROXY"),   QStringLiteral("ALL_PROXY"),
    };
    QProcessEnvironment env;
    for (const QString &key : user.keys()) {
        if (s_keys.contains(key) || key.startsWith(QLatin1String("LC_")) || isOwn(tool, key))
            env.insert(key, user.value(key));
    }
    // What the agent's own configuration names for its model provider (a
    // Codex provider's env_key, Claude Code's Bedrock or Vertex settings):
    // without it the agent cannot reach its model.
    for (const Variable &variable : of(tool, home, user)) {
        if (user.contains(variable.name))
            env.insert(variable.name, user.value(variable.name));
    }
    return env;
}

QProcessEnvironment withLoginShell(QProcessEnvironment child, const QProcessEnvironment &loginShell,
                                   const QString &home)
{
    if (loginShell.isEmpty())
        return child;
    const QStringList names = loginShell.keys();
    QProcessEnvironment both = child;
    for (const QString &name : names) {
        const QString value = loginShell.value(name);
        both.insert(name, value);
        if (isOwn(QStringLiteral("codex"), name) || isOwn(QStringLiteral("claude-code"), name))
            child.insert(name, value);
    }
    // The providers' variables, as the configuration in the state folder
    // found above names them (`both` names the same folder as `child`).
    for (const QString &tool : {QStringLiteral("codex"), QStringLiteral("claude-code")}) {
        for (const Variable &variable : of(tool, home, both)) {
            if (loginShell.contains(variable.name))
                child.insert(variable.name, loginShell.value(variable.name));
        }
    }
    return child;
}

} // namespace ProviderVariables
