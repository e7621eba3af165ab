#pragma once

#include "MacSMTPService.h"
#include "ToolTableGroup.h"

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
/// through the mail application is left there as a draft. Whether the mail
/// application answers arrives through a callback, so its changes are
/// watched where the group is registered.
class MailTools : public ToolTableGroup<MailTools>
{
public:
    /// The route of one send or draft: a mail-application account name, or a
    /// direct account.
    using MailTarget = std::variant<QString, MacSMTPAccount>;

    MailTools(const MacIntegrationSettings &switches, MacMailAccounts &ucty, MacSMTPService &prima,
                  MailBridge &most, Schvalovani &schvalovani, std::function<bool()> postaDostupna);

    [[nodiscard]] static const std::vector<Entry> &table();

    [[nodiscard]] bool offersNow(std::string_view name) const override;
    void watchOffer(CatalogWatch &watch) const override;

    /// The route a send or draft takes; throws the Czech refusal.
    [[nodiscard]] MailTarget mailTarget(const std::optional<QString> &ucet) const;

private:
    [[nodiscard]] QCoro::Task<Outcome> hledat(nlohmann::json argumenty, std::string requestID) const;
    [[nodiscard]] QCoro::Task<Outcome> precist(nlohmann::json argumenty, std::string requestID) const;
    [[nodiscard]] QCoro::Task<Outcome> send(nlohmann::json argumenty, std::string requestID) const;
    [[nodiscard]] QCoro::Task<Outcome> koncept(nlohmann::json argumenty, std::string requestID) const;

    const MacIntegrationSettings &m_switches;
    MacMailAccounts &m_ucty;
    MacSMTPService &m_prima;
    MailBridge &m_most;
    Schvalovani &m_schvalovani;
    std::function<bool()> m_postaDostupna;
};
