#pragma once

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

/// The variables of the user's environment that a coding agent's own
/// configuration names for its model provider: a run gets them beside the
/// keys every run gets, and the values of those that hold a login are
/// cleaned from what the run passes on (AgentSecrets). Nothing else of the
/// user's environment is named here.
///
/// - Codex: the `env_key` and the `env_http_headers` variables of every model
///   provider in its configuration (config.toml in CODEX_HOME, else in
///   ~/.codex, its profiles included, and the administrator's
///   /etc/codex/managed_config.toml), and those of its built-in OpenAI
///   provider. Each of them is a secret.
/// - Claude Code: the variables its documentation gives for Amazon Bedrock,
///   Google Vertex AI and Microsoft Foundry (the switches, regions, projects
///   and AWS credentials; the ANTHROPIC_ ones every run gets anyway). Only
///   the credentials are secrets: a region or a project is no login, and
///   hiding it would hide every mention of it in the agent's answer.
namespace ProviderVariables {

struct Variable {
    QString name;
    bool secret = false;

    bool operator==(const Variable &) const = default;
};

/// What `tool` ("codex" or "claude-code") may take of `user`, the user's
/// environment, with its configuration read below `home`. Names only; a
/// name `user` lacks passes nothing.
[[nodiscard]] QList<Variable> of(const QString &tool, const QString &home, const QProcessEnvironment &user);

/// The variables the model providers of a Codex configuration name, each
/// once and sorted; none when the text is not TOML, is too large or nests
/// too deep to read safely.
[[nodiscard]] QStringList ofCodexConfiguration(const QByteArray &text);

/// The values in `environment` of the secret variables of both agents, their
/// configurations read below each of `homes`.
[[nodiscard]] QStringList secretValues(const QStringList &homes, const QProcessEnvironment &environment);

/// The environment a coding agent's probes and runs start from: `child`
/// (what a terminal command gets) with the agents' own variables taken from
/// `loginShell`, the user's login shell's environment, wherever it has them,
/// as the search path is: their keys and addresses (ANTHROPIC_…, CODEX_…,
/// OPENAI_API_KEY), their state folders (CLAUDE_CONFIG_DIR, CODEX_HOME) and
/// what of() names for either agent, Codex's configuration read in the state
/// folder so found. Nothing else of the login shell's environment.
[[nodiscard]] QProcessEnvironment withLoginShell(QProcessEnvironment child, const QProcessEnvironment &loginShell,
                                                 const QString &home);

/// The largest configuration read.
inline constexpr qint64 s_largestConfiguration = 4 * 1024 * 1024;

} // namespace ProviderVariables
