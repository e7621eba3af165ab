#pragma once

#include "SkupinaNastroju.h"

class Companion;

/// "mac.status": what this computer offers and whether something runs on it.
/// Always offered.
class NastrojStavu : public SkupinaNastroju
{
public:
    explicit NastrojStavu(const Companion &companion);

    [[nodiscard]] static const lintrel::ToolDescriptor &popis();

    [[nodiscard]] Misto misto() const override { return Misto::stav; }
    [[nodiscard]] std::vector<lintrel::ToolDescriptor> nabidka() const override { return {popis()}; }
    [[nodiscard]] bool obsluhuje(const std::string &nazev) const override { return nazev == popis().name; }
    [[nodiscard]] QCoro::Task<Vysledek> proved(std::string nazev, nlohmann::json argumenty,
                                               std::string requestID) override;

    /// The status object: device, version, the whole current catalog, agents,
    /// folders and the running task.
    [[nodiscard]] nlohmann::json vysledek() const;

private:
    const Companion &m_companion;
};
