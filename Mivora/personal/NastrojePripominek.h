#pragma once

#include "SkupinaNastroju.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class MacIntegrationSettings;
class MacRemindersService;

/// The reminders tools: list, create and complete. Offered while the
/// reminders switch is on; without access each call fails with the access
/// text.
class NastrojePripominek : public SkupinaNastroju
{
public:
    /// The address of a place the phone saved under that name, or the text
    /// itself; none stays none.
    using MistoPodleJmena = std::function<std::optional<QString>(const std::optional<QString> &)>;

    NastrojePripominek(const MacIntegrationSettings &prepinace, MacRemindersService &pripominky,
                       MistoPodleJmena placeNamed);

    /// The entries, built once; their texts are sent byte for byte.
    [[nodiscard]] static const std::vector<lintrel::ToolDescriptor> &popisy();

    [[nodiscard]] Misto misto() const override { return Misto::pripominky; }
    [[nodiscard]] std::vector<lintrel::ToolDescriptor> nabidka() const override;
    [[nodiscard]] bool obsluhuje(const std::string &nazev) const override;
    [[nodiscard]] QCoro::Task<Vysledek> proved(std::string nazev, nlohmann::json argumenty,
                                               std::string requestID) override;

private:
    const MacIntegrationSettings &m_prepinace;
    MacRemindersService &m_pripominky;
    MistoPodleJmena m_placeNamed;
};
