// What the phone sends and what the Mac sends back: tool calls, notes and
// summaries with their acknowledgements, approval decisions, and the resync
// when the link becomes ready.
#include "Companion.h"
#include "CompanionLog.h"

#include "HistorieAgentu.h"
#include "LintrelShared/coding/JsonCoding.h"
#include "LinkSession.h"
#include "MacCustomAppsService.h"
#include "MacVoiceController.h"
#include "PoznamkyStore.h"
#include "Schvalovani.h"
#include "SouhrnyStore.h"

#include <QPointer>

using namespace lintrel;

namespace {

// The arguments of a tool call: its JSON object, or an empty object for any
// text that is not one.
nlohmann::json argumentyVolani(const std::string &argumentsJSON)
{
    try {
        nlohmann::json hodnota = parseJson(argumentsJSON);
        if (hodnota.is_object())
            return hodnota;
    } catch (const std::exception &) {
    }
    return nlohmann::json::object();
}

} // namespace

QCoro::Task<> Companion::zpracujZpravu(MacPayload payload, std::string requestID)
{
    QPointer<Companion> self(this);

    if (auto *volani = std::get_if<MacPayload::ToolCall>(&payload.value)) {
        nlohmann::json argumenty = argumentyVolani(volani->argumentsJSON);
        // The answer goes to the link that delivered the call, even if it is
        // replaced while the tool runs.
        std::shared_ptr<PeerLink> spojeni = currentLink();
        if (!spojeni)
            co_return;
        qCDebug(lcCompanion) << "tool call" << QString::fromStdString(volani->name);
        // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the closure's copy constructor
        Reply odpoved = [spojeni, requestID](bool ok, nlohmann::json vysledek) -> QCoro::Task<> {
            return odesliVysledek(ok, std::move(vysledek), spojeni, requestID);
        };
        co_await provedNastroj(std::move(volani->name), std::move(argumenty), requestID, std::move(odpoved));
        co_return;
    }

    if (auto *poznamka = std::get_if<MacPayload::NoteUpdate>(&payload.value)) {
        const MivoraNote &note = poznamka->value;
        if (!m_poznamky->prijmoutZTelefonu(note) || !currentLink())
            co_return;
        MacPayload potvrzeni{MacPayload::NoteAck{note.id, note.revision}};
        co_await posli(std::move(potvrzeni), "note-ack:" + note.id.text());
        co_return;
    }

    if (auto *souhrn = std::get_if<MacPayload::SummaryUpdate>(&payload.value)) {
        const MivoraSummary &summary = souhrn->value;
        if (!m_souhrny->prijmoutZTelefonu(summary) || !currentLink())
            co_return;
        MacPayload potvrzeni{MacPayload::SummaryAck{summary.id, summary.revision}};
        co_await posli(std::move(potvrzeni), "summary-ack:" + summary.id.text());
        co_return;
    }

    if (const auto *rozhodnuti = std::get_if<MacPayload::ApprovalDecision>(&payload.value)) {
        pouzijRozhodnuti(*rozhodnuti);
        co_return;
    }

    if (auto *klic = std::get_if<MacPayload::OpenAICredential>(&payload.value)) {
        QPointer<Companion> self(this);
        co_await m_hlas->setApiKeyFromPhone(QString::fromStdString(klic->value));
        if (self)
            co_await self->odesliStav();
        co_return;
    }

    if (auto *predvolby = std::get_if<MacPayload::Preferences>(&payload.value)) {
        co_await m_hlas->applyPhonePreferences(std::move(predvolby->value));
        co_return;
    }

    if (const auto *potvrzeni = std::get_if<MacPayload::WorkItemAck>(&payload.value)) {
        m_historieAgentu->potvrdDoruceni(potvrzeni->id, potvrzeni->revision);
        co_return;
    }

    if (auto *aplikace = std::get_if<MacPayload::CustomApps>(&payload.value)) {
        QCoro::Task<> prevzeti = m_customApps->applyAppsFromPhone(std::move(aplikace->value));
        co_await std::move(prevzeti);
        if (self)
            co_await self->odesliStav();
        co_return;
    }
    // Everything else the phone may send is the Mac's own vocabulary and is ignored.
}

void Companion::pouzijRozhodnuti(const MacPayload::ApprovalDecision &rozhodnuti)
{
    const auto &zadost = m_schvalovani->zadost();
    if (zadost && zadost->id == rozhodnuti.id)
        m_schvalovani->dokoncit(rozhodnuti.approved);
}

QCoro::Task<> Companion::posli(MacPayload payload, std::string requestID)
{
    return m_link->posli(std::move(payload), std::move(requestID));
}

QCoro::Task<> Companion::odesliNedorucene()
{
    QPointer<Companion> self(this);
    // Work items the phone has not acknowledged, newest first, each on the
    // link of its moment; then every note, deleted ones included.
    const std::vector<UkolAgenta> ukoly = m_historieAgentu->nedorucene();
    for (const UkolAgenta &ukol : ukoly) {
        if (!self)
            co_return;
        if (!currentLink())
            continue;
        QCoro::Task<> odeslani = odesliUkol(ukol);
        co_await std::move(odeslani);
    }
    if (!self)
        co_return;
    std::shared_ptr<PeerLink> spojeni = currentLink();
    if (!spojeni)
        co_return;
    const std::vector<MivoraNote> poznamky = m_poznamky->vsechny();
    for (const MivoraNote &poznamka : poznamky) {
        const std::string id = "note:" + poznamka.id.text() + ":" + std::to_string(poznamka.revision);
        try {
            MacPayload zmena{MacPayload::NoteUpdate{poznamka}};
            co_await spojeni->posli(std::move(zmena), id);
        } catch (const std::exception &) {
        }
    }
}
