#pragma once

#include "MacSMTPService.h"
#include "SkupinaNastroju.h"

#include "LintrelShared/protocol/ToolDescriptor.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class MacIntegrationSettings;
class MacMailAccounts;
class MailBridge;
class Schvalovani;

/// The mail tools: search, read, send and draft, over the mail application's
/// scripts and the direct accounts. Offered while mail is usable on at least
/// one road; every send waits for the user's approval, and a refused send
/// through the mail application is left there as a draft.
class NastrojePosty : public SkupinaNastroju
{
public:
    /// The route of one send or draft: a mail-application account name, or a
    /// direct account.
    using Cil = std::variant<QString, MacSMTPAccount>;

    NastrojePosty(const MacIntegrationSettings &prepinace, MacMailAccounts &ucty, MacSMTPService &prima,
                  MailBridge &most, Schvalovani &schvalovani, std::function<bool()> postaDostupna);

    /// The entries, built once; their texts are sent byte for byte.
    [[nodiscard]] static const std::vector<lintrel::ToolDescriptor> &popisy();

    [[nodiscard]] Misto misto() const override { return Misto::posta; }
    [[nodiscard]] std::vector<lintrel::ToolDescriptor> nabidka() const override;
    [[nodiscard]] bool obsluhuje(const std::string &nazev) const override;
    [[nodiscard]] QCoro::Task<Vysledek> proved(std::string nazev, nlohmann::json argumenty,
                                               std::string requestID) override;

    /// The route a send or draft takes; throws the Czech refusal.
    [[nodiscard]] Cil mailTarget(const std::optional<QString> &ucet) const;

private:
    [[nodiscard]] QCoro::Task<Vysledek> hledat(nlohmann::json argumenty);
    [[nodiscard]] QCoro::Task<Vysledek> precist(nlohmann::json argumenty);
    [[nodiscard]] QCoro::Task<Vysledek> odeslat(nlohmann::json argumenty);
    [[nodiscard]] QCoro::Task<Vysledek> koncept(nlohmann::json argumenty);

    const MacIntegrationSettings &m_prepinace;
    MacMailAccounts &m_ucty;
    MacSMTPService &m_prima;
    MailBridge &m_most;
    Schvalovani &m_schvalovani;
    std::function<bool()> m_postaDostupna;
};
