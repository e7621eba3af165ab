#pragma once

#include "ToolTableGroup.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class MacIntegrationSettings;
class MacRemindersService;

/// The reminders tools: list, create and complete. Offered while the
/// reminders switch is on; without access each call fails with the access
/// text. The phone keeps its own reminders, so these are not reported to it.
class NastrojePripominek : public ToolTableGroup<NastrojePripominek>
{
public:
    /// The address of a place the phone saved under that name, or the text
    /// itself; none stays none.
    using PlaceByName = std::function<std::optional<QString>(const std::optional<QString> &)>;

    NastrojePripominek(const MacIntegrationSettings &switches, MacRemindersService &pripominky,
                       PlaceByName placeNamed);

    [[nodiscard]] static const std::vector<Entry> &table();

    [[nodiscard]] bool offersNow(std::string_view name) const override;
    void watchOffer(CatalogWatch &watch) const override;

private:
    [[nodiscard]] QCoro::Task<Outcome> list(nlohmann::json argumenty, std::string requestID) const;
    [[nodiscard]] QCoro::Task<Outcome> create(nlohmann::json argumenty, std::string requestID) const;
    [[nodiscard]] QCoro::Task<Outcome> complete(nlohmann::json argumenty, std::string requestID) const;

    const MacIntegrationSettings &m_switches;
    MacRemindersService &m_pripominky;
    PlaceByName m_placeNamed;
};
