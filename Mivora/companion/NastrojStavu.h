#pragma once

#include "ToolTableGroup.h"

class Companion;

/// "mac.status": what this computer offers and whether something runs on it.
/// Always offered.
class NastrojStavu : public ToolTableGroup<NastrojStavu>
{
public:
    explicit NastrojStavu(const Companion &companion);

    [[nodiscard]] static const std::vector<Entry> &table();
    [[nodiscard]] static const lintrel::ToolDescriptor &popis() { return popisy().front(); }

    [[nodiscard]] bool offersNow(std::string_view /*name*/) const override { return true; }
    void watchOffer(CatalogWatch & /*watch*/) const override {}

    /// The status object: device, version, the whole current catalog, agents,
    /// folders and the running task.
    [[nodiscard]] nlohmann::json vysledek() const;

private:
    [[nodiscard]] QCoro::Task<Vysledek> report(nlohmann::json argumenty, std::string requestID) const;

    const Companion &m_companion;
};
