#include "AgentAdapter.h"

// Placeholder until the Claude Code reading lands.
QString ClaudeCodeAdapter::id() const { return QStringLiteral("claude-code"); }
QStringList ClaudeCodeAdapter::jmenaBinarky() const { return {QStringLiteral("claude"), QStringLiteral("claude-code")}; }
QString ClaudeCodeAdapter::napoveda() const { return {}; }
QStringList ClaudeCodeAdapter::povoleneNastroje() const { return {}; }
QStringList ClaudeCodeAdapter::argumenty(const QString &, const QString &, const std::optional<QString> &) const { return {}; }
std::optional<ZpravaAgenta> ClaudeCodeAdapter::rozeberRadek(const QString &) const { return std::nullopt; }
bool ClaudeCodeAdapter::jeChybejiciRelace(const QString &) const { return false; }
bool ClaudeCodeAdapter::jeChybaPrihlaseni(const QString &) { return false; }
QString ClaudeCodeAdapter::zpravaPrihlaseni(const QString &text) { return text; }
