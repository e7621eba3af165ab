#pragma once

#include "SkupinaNastroju.h"

#include <vector>

class MacCalendarService;
class MacIntegrationSettings;

/// The calendar tools: list the calendars, list, create, change and delete
/// events. Offered while the calendar switch is on, access is allowed and at
/// least one calendar is enabled.
class NastrojeKalendare : public SkupinaNastroju
{
public:
    NastrojeKalendare(const MacIntegrationSettings &prepinace, MacCalendarService &kalendar);

    /// The entries, built once; their texts are sent byte for byte.
    [[nodiscard]] static const std::vector<lintrel::ToolDescriptor> &popisy();

    [[nodiscard]] Misto misto() const override { return Misto::kalendar; }
    [[nodiscard]] std::vector<lintrel::ToolDescriptor> nabidka() const override;
    [[nodiscard]] bool obsluhuje(const std::string &nazev) const override;
    [[nodiscard]] QCoro::Task<Vysledek> proved(std::string nazev, nlohmann::json argumenty,
                                               std::string requestID) override;

private:
    const MacIntegrationSettings &m_prepinace;
    MacCalendarService &m_kalendar;
};
