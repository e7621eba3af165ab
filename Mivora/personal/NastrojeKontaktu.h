#pragma once

#include "SkupinaNastroju.h"

#include <vector>

class MacContactsService;
class MacIntegrationSettings;

/// The contacts tool: find people by name. Offered while the contacts
/// switch is on; without access a call fails with the access text.
class NastrojeKontaktu : public SkupinaNastroju
{
public:
    NastrojeKontaktu(const MacIntegrationSettings &prepinace, MacContactsService &kontakty);

    /// The entries, built once; their texts are sent byte for byte.
    [[nodiscard]] static const std::vector<lintrel::ToolDescriptor> &popisy();

    [[nodiscard]] Misto misto() const override { return Misto::kontakty; }
    [[nodiscard]] std::vector<lintrel::ToolDescriptor> nabidka() const override;
    [[nodiscard]] bool obsluhuje(const std::string &nazev) const override;
    [[nodiscard]] QCoro::Task<Vysledek> proved(std::string nazev, nlohmann::json argumenty,
                                               std::string requestID) override;

private:
    const MacIntegrationSettings &m_prepinace;
    MacContactsService &m_kontakty;
};
