// The catalog of the tools this Mac offers right now, and the status report
// that carries it to the phone.
#include "Companion.h"
#include "CompanionLog.h"

#include "AgentRunner.h"
#include "Bdelost.h"
#include "Localize.h"
#include "MacIntegrationSettings.h"
#include "MacSMTPService.h"
#include "LintrelSharedPlatform/common/ErrorText.h"
#include "Slozky.h"

#include <QPointer>

using namespace lintrel;

// Built from the groups' gates once per change of what they read; the voice
// model, the dispatcher and the status report share it.
std::vector<ToolDescriptor> Companion::dostupneNastroje() const
{
    return m_nastroje.catalog();
}

bool Companion::obsahujeNastroj(const std::vector<ToolDescriptor> &seznam, const std::string &nazev)
{
    return ToolGroup::obsahuje(seznam, nazev);
}

MacStatus Companion::sestavStav() const
{
    const AgentStatus vypnuto{false, std::nullopt, std::nullopt, lokalizuj(QStringLiteral("Vypnuto")).toStdString()};

    std::vector<std::string> slozky;
    for (const QString &nazev : m_slozky->nazvy())
        slozky.push_back(nazev.toStdString());

    MacStatus stav;
    stav.protocolVersion = ProtocolVersion::aktualni;
    stav.appVersion = m_verzeAplikace.toStdString();
    stav.deviceName = m_jmenoZarizeni.toStdString();
    stav.tools = m_nastroje.phoneCatalog();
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
    std::shared_ptr<PeerLink> spojeni = currentLink();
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
            self->setPotiz(QStringLiteral("Stav se nepodařilo odeslat: ") + describeError(chyba));
    }
}
