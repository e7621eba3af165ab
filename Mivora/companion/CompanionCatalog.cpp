// The catalog of the tools this Mac offers right now, and the status report
// that carries it to the phone.
#include "Companion.h"
#include "CompanionLog.h"

#include "Lokalizuj.h"
#include "MacCustomAppsService.h"
#include "MacIntegrationSettings.h"
#include "MacSMTPService.h"
#include "LintrelSharedPlatform/common/PopisChyby.h"
#include "Slozky.h"

#include <QPointer>

using namespace lintrel;

namespace {

bool zacina(const std::string &text, std::string_view predpona)
{
    return text.compare(0, predpona.size(), predpona) == 0;
}

// Tools the phone reaches through its own integrations are not reported to
// it; the voice model and the dispatcher still see them.
bool proTelefon(const ToolDescriptor &nastroj, const MacCustomAppsService &aplikace)
{
    // Custom-app tools are reported only for apps created on the Mac: the
    // phone calls its own apps itself.
    if (zacina(nastroj.name, "mac.custom.")) {
        const auto route = aplikace.routes().find(nastroj.name);
        if (route == aplikace.routes().end())
            return false;
        for (const StoredApp &app : aplikace.apps()) {
            if (app.id == route->second.appID)
                return app.isMacApp();
        }
        return false;
    }
    for (std::string_view predpona : {"mac.calendar.", "mac.notes.", "mac.reminders.", "mac.contacts."}) {
        if (zacina(nastroj.name, predpona))
            return false;
    }
    return true;
}

} // namespace

// Computed afresh on every call from the switches and the services: each
// registered group applies its own gate.
std::vector<ToolDescriptor> Companion::dostupneNastroje() const
{
    return m_nastroje.katalog();
}

bool Companion::obsahujeNastroj(const std::vector<ToolDescriptor> &seznam, const std::string &nazev)
{
    return SkupinaNastroju::obsahuje(seznam, nazev);
}

MacStatus Companion::sestavStav() const
{
    const AgentStatus vypnuto{false, std::nullopt, std::nullopt, lokalizuj(QStringLiteral("Vypnuto")).toStdString()};

    std::vector<ToolDescriptor> nastroje;
    for (ToolDescriptor &nastroj : dostupneNastroje()) {
        if (proTelefon(nastroj, *m_customApps))
            nastroje.push_back(std::move(nastroj));
    }
    std::vector<std::string> slozky;
    for (const QString &nazev : m_slozky->nazvy())
        slozky.push_back(nazev.toStdString());

    MacStatus stav;
    stav.protocolVersion = ProtocolVersion::aktualni;
    stav.appVersion = m_verzeAplikace.toStdString();
    stav.deviceName = m_jmenoZarizeni.toStdString();
    stav.tools = std::move(nastroje);
    stav.claude = m_integrations->claude() ? m_stavClauda : vypnuto;
    stav.codex = m_integrations->codex() ? m_stavCodexu : vypnuto;
    stav.mailAvailable = (m_integrations->appleMail() && m_postaDostupna)
        || (m_integrations->smtp() && !m_smtpMail->completeAccounts().empty());
    stav.allowedFolders = std::move(slozky);
    if (const auto &bezici = m_agenti->bezici()) {
        stav.runningTask = RunningTask{bezici->requestID.toStdString(), bezici->workItemID,
                                       bezici->nastroj.toStdString(), bezici->zacatek,
                                       bezici->prubeh ? std::optional<std::string>(bezici->prubeh->toStdString())
                                                      : std::nullopt};
    }
    stav.onPower = m_bdelost->naNapajeni();
    stav.sentAt = Date::now();
    return stav;
}

QCoro::Task<> Companion::odesliStav()
{
    std::shared_ptr<PeerLink> spojeni = m_spojeni;
    if (!spojeni)
        co_return;
    // Before the channel is up (at start-up, or while the phone is away) a
    // send could only fail: the link sends a fresh status itself once it is
    // ready, so there is nothing to report as a problem.
    if (!spojeni->jeZabezpeceno())
        co_return;
    QPointer<Companion> self(this);
    MacStatus stav = sestavStav();
    try {
        MacPayload payload{MacPayload::Status{std::move(stav)}};
        co_await spojeni->posli(std::move(payload), "status");
    } catch (const std::exception &chyba) {
        if (self)
            self->setPotiz(QStringLiteral("Stav se nepodařilo odeslat: ") + popisChyby(chyba));
    }
}
