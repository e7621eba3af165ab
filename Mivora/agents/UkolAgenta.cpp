#include "UkolAgenta.h"

// Placeholder until the task history lands.
lintrel::WorkItem UkolAgenta::workItem() const { return {}; }
QString UkolAgenta::textStavu(Stav) { return {}; }
std::optional<UkolAgenta::Stav> UkolAgenta::stavZTextu(const QString &) { return std::nullopt; }
