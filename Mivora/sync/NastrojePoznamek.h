#pragma once

#include "ToolTableGroup.h"

class MacIntegrationSettings;
class PoznamkyStore;

/// The notes tools: search, create, edit and delete the notes kept in step
/// with the phone, offered while the notes switch is on. The store hands
/// every change made here to the phone itself.
class NastrojePoznamek : public ToolTableGroup<NastrojePoznamek>
{
public:
    NastrojePoznamek(const MacIntegrationSettings &switches, PoznamkyStore &poznamky);

    [[nodiscard]] static const std::vector<Entry> &table();

    [[nodiscard]] bool offersNow(std::string_view name) const override;
    void watchOffer(CatalogWatch &watch) const override;

private:
    [[nodiscard]] QCoro::Task<Outcome> hledat(nlohmann::json argumenty, std::string requestID) const;
    [[nodiscard]] QCoro::Task<Outcome> vytvorit(nlohmann::json argumenty, std::string requestID) const;
    [[nodiscard]] QCoro::Task<Outcome> upravit(nlohmann::json argumenty, std::string requestID) const;
    [[nodiscard]] QCoro::Task<Outcome> smazat(nlohmann::json argumenty, std::string requestID) const;

    const MacIntegrationSettings &m_switches;
    PoznamkyStore &m_poznamky;
};
