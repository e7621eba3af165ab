#pragma once

#include "ToolGroup.h"

#include <vector>

class MacCustomAppsService;
class MacIntegrationSettings;

/// The tools of the user's custom apps, as the last refresh found them.
/// Offered while the custom apps switch is on; a name belongs here when the
/// service routes it. The reply flag is the result's own "ok". Only the
/// tools of apps created on the Mac are reported to the phone: the phone
/// calls its own apps itself.
class CustomAppTools : public ToolGroup
{
public:
    CustomAppTools(const MacIntegrationSettings &switches, MacCustomAppsService &aplikace);

    [[nodiscard]] std::vector<lintrel::ToolDescriptor> offer() const override;
    void watchOffer(CatalogWatch &watch) const override;
    [[nodiscard]] bool offeredToPhone(const std::string &nazev) const override;
    [[nodiscard]] bool handles(const std::string &nazev) const override;
    [[nodiscard]] QCoro::Task<Outcome> run(std::string nazev, nlohmann::json argumenty, std::string requestID) override;

private:
    const MacIntegrationSettings &m_switches;
    MacCustomAppsService &m_aplikace;
};
