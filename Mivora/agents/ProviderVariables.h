#pragma once

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

/// What of the user's environment a coding agent gets: its own variables,
/// the variables its configuration names for its model provider, and the
/// terminal's few; the values of those that hold a login are cleaned from
/// what the run passes on (AgentSecrets). Nothing else of the user's
/// environment is named here, and nothing of one agent reaches the other.
///
/// - Claude Code: what begins with ANTHROPIC_ or CLAUDE_ (CLAUDE_CODE_ among
///   them), and the variables its documentation gives for Amazon Bedrock,
///   Google Vertex AI and Microsoft Foundry (the switches, regions, projects
///   and AWS credentials). Only the credentials are secrets: a region or a
///   project is no login, and hiding it would hide every mention of it in
///   the agent's answer.
/// - Codex: what begins with OPENAI_ or CODEX_, and the `env_key` and the
///   `env_http_headers` variables of every model provider in its
///   configuration (config.toml in CODEX_HOME, else in ~/.codex, its profiles
///   included, and the administrator's /etc/codex/managed_config.toml). Each
///   of those is a secret. A configuration is parsed once per version of its
///   file (known by what stat tells of it), on whatever thread asks: callers
///   on the main thread ask through a pool thread.
namespace ProviderVariables {

struct Variable {
    QString name;
    bool secret = false;

    bool operator==(const Variable &) const = default;
};

/// What `tool` ("codex" or "claude-code") takes of `user`, the user's
/// environment, for its model provider, with its configuration read below
/// `home`; the provider's variables among its own (isOwn()) are named too,
/// to tell which are secrets. Names only; a name `user` lacks passes nothing.
[[nodiscard]] QList<Variable> of(const QString &tool, const QString &home, const QProcessEnvironment &user);

/// The variables the model providers of a Codex configuration name, each
/// once and sorted; none when the text is not TOML, is too large or nests
/// too deep to read safely.
[[nodiscard]] QStringList ofCodexConfiguration(const QByteArray &text);

/// The values in `environment` of the secret variables of both agents, their
/// configurations read below each of `homes`.
[[nodiscard]] QStringList secretValues(const QStringList &homes, const QProcessEnvironment &environment);

/// Whether `name` is one of `tool`'s own variables by its prefix.
[[nodiscard]] bool isOwn(const QString &tool, const QString &name);

/// What of `user` a run of `tool` gets, its configuration read below
/// `home`: the terminal's allow-list (search path, locale, time zone, no
/// colours), the proxies that lead to its model, its own variables (isOwn())
/// and what its provider reads (of()). A Claude Code run holds no OpenAI key,
/// a Codex run no Anthropic one unless its configuration names that for a
/// provider. The agent's login check gets the same. Reads the configuration:
/// not on the main thread.
[[nodiscard]] QProcessEnvironment forAgent(const QString &tool, const QProcessEnvironment &user, const QString &home);

/// The environment a coding agent's probes and runs start from: `child`
/// (what a terminal command gets) with the agents' own variables taken from
/// `loginShell`, the user's login shell's environment, wherever it has them,
/// as the search path is: what isOwn() gives either agent (their keys,
/// tokens and addresses, their state folders CLAUDE_CONFIG_DIR and
/// CODEX_HOME) and what of() names for either agent, Codex's configuration
/// read in the state folder so found. Nothing else of the login shell's
/// environment. Reads the configuration: not on the main thread.
[[nodiscard]] QProcessEnvironment withLoginShell(QProcessEnvironment child, const QProcessEnvironment &loginShell,
                                                 const QString &home);

/// The largest configuration read.
inline constexpr qint64 s_largestConfiguration = 4 * 1024 * 1024;

} // namespace ProviderVariables
