#pragma once

#include "ToolTableGroup.h"

#include <vector>

class MacCalendarService;
class MacIntegrationSettings;

/// The calendar tools: list the calendars, list, create, change and delete
/// events. Offered while the calendar switch is on, access is allowed and at
/// least one calendar is enabled; the phone keeps its own calendar tools, so
/// these are not reported to it.
class NastrojeKalendare : public ToolTableGroup<NastrojeKalendare>
{
public:
    NastrojeKalendare(const MacIntegrationSettings &switches, MacCalendarService &kalendar);

    [[nodiscard]] static const std::vector<Entry> &table();

    [[nodiscard]] bool offersNow(std::string_view name) const override;
    void watchOffer(CatalogWatch &watch) const override;

private:
    [[nodiscard]] QCoro::Task<Outcome> calendars(nlohmann::json argumenty, std::string requestID) const;
    [[nodiscard]] QCoro::Task<Outcome> list(nlohmann::json argumenty, std::string requestID) const;
    [[nodiscard]] QCoro::Task<Outcome> create(nlohmann::json argumenty, std::string requestID) const;
    [[nodiscard]] QCoro::Task<Outcome> update(nlohmann::json argumenty, std::string requestID) const;
    [[nodiscard]] QCoro::Task<Outcome> remove(nlohmann::json argumenty, std::string requestID) const;

    const MacIntegrationSettings &m_switches;
    MacCalendarService &m_kalendar;
};
