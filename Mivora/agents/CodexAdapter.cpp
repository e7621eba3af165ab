#include "AgentAdapter.h"

// Placeholder until the Codex reading lands.
QString CodexAdapter::id() const { return QStringLiteral("codex"); }
QStringList CodexAdapter::jmenaBinarky() const { return {QStringLiteral("codex"), QStringLiteral("codex-cli")}; }
QString CodexAdapter::napoveda() const { return {}; }
QStringList CodexAdapter::argumenty(const QString &, const QString &, const std::optional<QString> &) const { return {}; }
std::optional<ZpravaAgenta> CodexAdapter::rozeberRadek(const QString &) const { return std::nullopt; }
bool CodexAdapter::jeChybejiciRelace(const QString &) const { return false; }
