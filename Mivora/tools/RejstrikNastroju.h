#pragma once

#include "SkupinaNastroju.h"

#include <memory>
#include <vector>

/// The tool groups of the subsystems, kept in catalog order. It builds the
/// catalog and finds the group that answers a tool name; the membership
/// check, the single reply and the error texts stay with the dispatcher.
class RejstrikNastroju
{
public:
    /// Adds a group; groups with the same place keep the order of registration.
    void registruj(std::unique_ptr<SkupinaNastroju> skupina);

    /// Every group's current offer, in catalog order.
    [[nodiscard]] std::vector<lintrel::ToolDescriptor> katalog() const;

    /// Whether the catalog holds `nazev` now, as katalog() would tell, asking
    /// only the groups that answer the name (a group offers only names it
    /// answers): a call does not build the whole catalog.
    [[nodiscard]] bool offers(const std::string &nazev) const;

    /// The first group, in catalog order, that answers `nazev`; nullptr when none does.
    [[nodiscard]] SkupinaNastroju *najdi(const std::string &nazev) const;

private:
    std::vector<std::unique_ptr<SkupinaNastroju>> m_skupiny;
};
