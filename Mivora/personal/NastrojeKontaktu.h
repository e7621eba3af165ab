#pragma once

#include "ToolTableGroup.h"

#include <vector>

class MacContactsService;
class MacIntegrationSettings;

/// The contacts tool: find people by name. Offered while the contacts
/// switch is on; without access a call fails with the access text. The
/// phone keeps its own contacts, so the tool is not reported to it.
class NastrojeKontaktu : public ToolTableGroup<NastrojeKontaktu>
{
public:
    NastrojeKontaktu(const MacIntegrationSettings &switches, MacContactsService &kontakty);

    [[nodiscard]] static const std::vector<Entry> &table();

    [[nodiscard]] bool offersNow(std::string_view name) const override;
    void watchOffer(CatalogWatch &watch) const override;

private:
    [[nodiscard]] QCoro::Task<Outcome> find(nlohmann::json argumenty, std::string requestID) const;

    const MacIntegrationSettings &m_switches;
    MacContactsService &m_kontakty;
};
