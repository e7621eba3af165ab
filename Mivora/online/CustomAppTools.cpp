/*
 * Adapts the custom apps service to the tool group interface. It offers the service's current tool
 * list while the custom apps switch is on, watches the signals that change that list, and forwards
 * calls to the service, reading success from the result's ok field.
 */
#include "CustomAppTools.h"

#include "CatalogWatch.h"
#include "MacCustomAppsService.h"
#include "MacIntegrationSettings.h"

using nlohmann::json;

CustomAppTools::CustomAppTools(const MacIntegrationSettings &switches,
                                                     MacCustomAppsService &aplikace)
    : m_switches(switches)
    , m_aplikace(aplikace)
{
}

std::vector<lintrel::ToolDescriptor> CustomAppTools::offer() const
{
    if (!m_switches.customApps())
        return {};
    return m_aplikace.tools();
}

void CustomAppTools::watchOffer(CatalogWatch &watch) const
{
    watch.on(&m_switches, &MacIntegrationSettings::customAppsChanged);
    watch.on(&m_aplikace, &MacCustomAppsService::toolsChanged);
    watch.on(&m_aplikace, &MacCustomAppsService::routesChanged);
    watch.on(&m_aplikace, &MacCustomAppsService::appsChanged);
}

bool CustomAppTools::offeredToPhone(const std::string &nazev) const
{
    // A name with no route, or whose app is no longer stored, is not reported.
    const auto route = m_aplikace.routes().find(nazev);
    if (route == m_aplikace.routes().end())
        return false;
    for (const StoredApp &app : m_aplikace.apps()) {
        if (app.id == route->second.appID)
            return app.isMacApp();
    }
    return false;
}

bool CustomAppTools::handles(const std::string &nazev) const
{
    return m_aplikace.handles(nazev);
}

QCoro::Task<ToolGroup::Outcome> CustomAppTools::run(std::string nazev, json argumenty, std::string /*requestID*/)
{
    // The service never throws: its failures come inside the object.
    QCoro::Task<json> volani = m_aplikace.callTool(std::move(nazev), std::move(argumenty));
    json vysledek = co_await std::move(volani);
    const auto ok = vysledek.find("ok");
    // A missing or non-boolean ok counts as failure; the whole object is returned either way.
    const bool uspech = ok != vysledek.end() && ok->is_boolean() && ok->get<bool>();
    co_return Outcome{uspech, std::move(vysledek)};
}
