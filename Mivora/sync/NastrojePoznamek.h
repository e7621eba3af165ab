#pragma once

#include "SkupinaNastroju.h"

class MacIntegrationSettings;
class PoznamkyStore;

/// The notes tools: search, create, edit and delete the notes kept in step
/// with the phone, offered while the notes switch is on. The store hands
/// every change made here to the phone itself.
class NastrojePoznamek : public SkupinaNastroju
{
public:
    NastrojePoznamek(const MacIntegrationSettings &prepinace, PoznamkyStore &poznamky);

    /// The four entries, built once.
    [[nodiscard]] static const std::vector<lintrel::ToolDescriptor> &popisy();

    [[nodiscard]] Misto misto() const override { return Misto::poznamky; }
    [[nodiscard]] std::vector<lintrel::ToolDescriptor> nabidka() const override;
    [[nodiscard]] bool obsluhuje(const std::string &nazev) const override;
    [[nodiscard]] QCoro::Task<Vysledek> proved(std::string nazev, nlohmann::json argumenty,
                                               std::string requestID) override;

private:
    const MacIntegrationSettings &m_prepinace;
    PoznamkyStore &m_poznamky;
};
