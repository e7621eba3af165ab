// The one tool dispatcher, the phone's result reply and the voice
// assistant's road into the dispatcher.
#include "Companion.h"

#include "MacVoiceController.h"
#include "CompanionLog.h"

#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelSharedPlatform/common/ErrorText.h"
#include "Schvalovani.h"
#include "LintrelShared/base/Uuid.h"

#include <QPointer>
#include <QTimer>

using namespace lintrel;
using nlohmann::json;

namespace {

[[nodiscard]] QCoro::Task<> hotovo()
{
    co_return;
}

json chyba(std::string text)
{
    return ToolGroup::chyba(std::move(text)).object;
}

// A failure on the voice road: the tools' failure object with "ok" false.
json selhani(std::string text)
{
    json objekt = chyba(std::move(text));
    objekt["ok"] = false;
    return objekt;
}

// Exactly one reply per call, whatever a branch does: a second reply is
// dropped, and `odpovezeno` tells whether one was given. The wrappers are
// built outside the coroutines (lambdas that capture objects, made inside a
// coroutine, read as reference parameters to clang-tidy's coroutine check).
[[nodiscard]] Companion::Reply jedinaOdpoved(Companion::Reply odpoved, std::shared_ptr<bool> odpovezeno)
{
    return [odpovezeno, odpoved = std::move(odpoved)](bool ok, json vysledek) -> QCoro::Task<> {
        if (*odpovezeno) {
            qCWarning(lcCompanion) << "a second reply to one tool call was dropped";
            return hotovo();
        }
        *odpovezeno = true;
        return odpoved(ok, std::move(vysledek));
    };
}

// The approval queue hears how each call ended, so the window can say when
// an action the user approved then failed.
[[nodiscard]] Companion::Reply reportedToApprovals(QPointer<Schvalovani> approvals, std::string tool,
                                                   Companion::Reply reply)
{
    return [approvals, tool = std::move(tool), reply = std::move(reply)](bool ok, json result) -> QCoro::Task<> {
        if (approvals) {
            const json *error = result.is_object() && result.contains("error") ? &result["error"] : nullptr;
            approvals->actionEnded(QString::fromStdString(tool), ok,
                                   error && error->is_string() ? QString::fromStdString(error->get<std::string>())
                                                               : QString());
        }
        return reply(ok, std::move(result));
    };
}

// The reply of a call made on the Mac itself: the result object with "ok".
Companion::Reply odpovedDo(std::shared_ptr<json> vysledek)
{
    return [vysledek = std::move(vysledek)](bool ok, json objekt) {
        *vysledek = objekt.is_object() ? std::move(objekt) : json::object();
        (*vysledek)["ok"] = ok;
        return hotovo();
    };
}

QCoro::Task<json> vykonej(QPointer<Companion> companion, std::string nazev, json argumenty)
{
    if (!companion)
        co_return selhani("Mivora is unavailable");
    json vysledek = co_await companion->provedLokalne(std::move(nazev), std::move(argumenty));
    co_return vysledek;
}

} // namespace

QCoro::Task<> Companion::provedNastroj(std::string nazev, json argumenty, std::string requestID,
                                        Reply odpoved)
{
    QPointer<Companion> self(this);

    // A branch that ends without a reply (or throws) is answered with an error.
    auto odpovezeno = std::make_shared<bool>(false);
    Reply jednou = jedinaOdpoved(reportedToApprovals(m_schvalovani.get(), nazev, std::move(odpoved)), odpovezeno);

    // One lookup answers whether the catalog offers the name now and which
    // group runs it.
    const std::optional<ToolRegistry::Entry> nastroj = m_nastroje.find(nazev);
    if (!nastroj) {
        setPotiz(QString::fromStdString("Byl požadován nástroj " + nazev + ", který tento Mac neumí."));
        json odpovedChyby = chyba("Nástroj " + nazev + " tenhle Mac nemá.");
        co_await jednou(false, std::move(odpovedChyby));
        co_return;
    }
    ToolGroup *skupina = nastroj->group;

    std::optional<ToolGroup::Outcome> selhani;
    try {
        QCoro::Task<> beh = skupina->runWithReply(nazev, std::move(argumenty), std::move(requestID), jednou);
        co_await std::move(beh);
    } catch (const std::exception &e) {
        selhani = ToolGroup::chyba(e);
    } catch (...) {
        qCWarning(lcCompanion) << "tool" << QString::fromStdString(nazev) << "threw a non-standard exception";
        selhani = ToolGroup::chyba(ToolGroup::s_unexpected);
    }
    if (!selhani && !*odpovezeno)
        selhani = ToolGroup::chyba("Nástroj nevrátil výsledek.");
    if (selhani && !*odpovezeno)
        co_await jednou(selhani->ok, std::move(selhani->object));
}

std::optional<std::string> Companion::resultText(const json &vysledek)
{
    try {
        return dumpJson(vysledek);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QCoro::Task<> Companion::odesliVysledek(bool ok, json vysledek, std::shared_ptr<PeerLink> spojeni,
                                        std::string requestID)
{
    if (!spojeni)
        co_return;
    bool written = true;
    try {
        // The link writes the result straight into the sealed payload.
        co_await spojeni->sendToolResult(ok, std::move(vysledek), requestID);
    } catch (const json::exception &) {
        written = false;
    } catch (const std::exception &) {
        // The answer is lost; the phone's call times out on its side.
    }
    if (written)
        co_return;
    try {
        // Never report success for a result the phone cannot read.
        co_await spojeni->sendToolResult(false, chyba("Výsledek nástroje nejde zapsat."), std::move(requestID));
    } catch (const std::exception &) {
    }
}

QCoro::Task<json> Companion::provedLokalne(std::string nazev, json argumenty)
{
    QPointer<Companion> self(this);
    const std::optional<ToolRegistry::Entry> nastroj = m_nastroje.find(nazev);
    if (!nastroj)
        co_return selhani("Nástroj " + nazev + " tenhle Mac nemá.");

    // The entry lives only until the catalog changes: what the approval
    // needs is read before waiting for it.
    if (nastroj->descriptor->risk == ToolRisk::change) {
        std::string podrobnosti;
        try {
            // Objects keep their keys sorted, so this is indented JSON with sorted keys.
            podrobnosti = argumenty.dump(2, ' ', false, json::error_handler_t::replace);
        } catch (const std::exception &) {
            podrobnosti = "{}";
        }
        const std::string detail = nastroj->descriptor->summary + "\n\n" + podrobnosti;
        QString nastrojText = QString::fromStdString(nazev);
        QString nadpis = QStringLiteral("Povolit akci na Macu");
        QString nahlas = QStringLiteral("Tato akce změní data na Macu. Potvrď ji v okně Mivora.");
        QString detailText = QString::fromStdString(detail);
        const bool schvaleno = co_await m_schvalovani->pozadat(std::move(nastrojText), std::move(nadpis),
                                                               std::move(nahlas), std::move(detailText));
        if (!self || !schvaleno)
            co_return selhani("Akce nebyla potvrzena.");
    }

    auto vysledek = std::make_shared<json>(selhani("Nástroj nevrátil výsledek."));
    const std::string requestID = "mac-local:" + Uuid::random().text();
    co_await provedNastroj(nazev, std::move(argumenty), requestID, odpovedDo(vysledek));
    json hotovy = *vysledek;
    co_return hotovy;
}

std::function<QCoro::Task<json>(std::string, json)> Companion::vykonavacNastroju()
{
    QPointer<Companion> slaby(this);
    return [slaby](std::string nazev, json argumenty) { return vykonej(slaby, std::move(nazev), std::move(argumenty)); };
}

void Companion::connectVoice()
{
    QPointer<Companion> slaby(this);
    m_hlas->configure([slaby] { return slaby ? slaby->dostupneNastroje() : std::vector<ToolDescriptor>{}; },
                      vykonavacNastroju(), [slaby] { return slaby && slaby->m_protejsek.has_value(); });
    // The shortcut is armed once the start-up has run, even when loading
    // the identity fails below.
    QTimer::singleShot(std::chrono::milliseconds(250), this, [slaby] {
        if (slaby)
            slaby->m_hlas->startMonitoring();
    });
}
