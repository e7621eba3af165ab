// The one tool dispatcher, the phone's result reply and the voice
// assistant's road into the dispatcher.
#include "Companion.h"
#include "CompanionLog.h"

#include "JsonCoding.h"
#include "NastrojeSouboru.h"
#include "PopisChyby.h"
#include "Schvalovani.h"
#include "Slozky.h"
#include "Uuid.h"

#include <QPointer>

using namespace lintrel;
using nlohmann::json;

namespace {

QCoro::Task<> hotovo()
{
    co_return;
}

json chyba(const std::string &text)
{
    return json{{"error", text}};
}

std::string textAgenta(const AgentStatus &stav)
{
    if (stav.version)
        return *stav.version;
    if (stav.problem)
        return *stav.problem;
    return "nenainstalováno";
}

QCoro::Task<json> vykonej(QPointer<Companion> companion, std::string nazev, json argumenty)
{
    if (!companion)
        co_return json{{"ok", false}, {"error", "Mivora is unavailable"}};
    json vysledek = co_await companion->provedLokalne(std::move(nazev), std::move(argumenty));
    co_return vysledek;
}

} // namespace

// The branches in the order their names are tested; the first match decides.
Companion::Vetev Companion::najdiVetev(const std::string &nazev) const
{
    static const std::vector<std::pair<std::string_view, Vetev>> s_poradi{
        {"mac.status", Vetev::status},
        {"mac.calendar.calendars", Vetev::kalendar},
        {"mac.calendar.list", Vetev::kalendar},
        {"mac.calendar.create", Vetev::kalendar},
        {"mac.calendar.update", Vetev::kalendar},
        {"mac.calendar.delete", Vetev::kalendar},
        {"mac.notes.search", Vetev::poznamky},
        {"mac.notes.create", Vetev::poznamky},
        {"mac.notes.update", Vetev::poznamky},
        {"mac.notes.delete", Vetev::poznamky},
        {"mac.reminders.list", Vetev::pripominky},
        {"mac.reminders.create", Vetev::pripominky},
        {"mac.web.search", Vetev::web},
        {"mac.reminders.complete", Vetev::pripominky},
        {"mac.contacts.find", Vetev::kontakty},
    };
    static const std::vector<std::pair<std::string_view, Vetev>> s_poVlastnichAplikacich{
        {"mac.codex.run", Vetev::spusteniAgenta},
        {"mac.claude.run", Vetev::spusteniAgenta},
        {"mac.agent.rename", Vetev::prejmenovaniAgenta},
        {"mac.files.search", Vetev::soubory},
        {"mac.files.read", Vetev::soubory},
        {"mac.files.write", Vetev::soubory},
        {"mac.terminal.run", Vetev::terminal},
        {"mac.mail.search", Vetev::posta},
        {"mac.mail.read", Vetev::posta},
        {"mac.mail.send", Vetev::posta},
        {"mac.mail.createDraft", Vetev::posta},
        {"mac.codex.cancel", Vetev::zastaveniAgenta},
        {"mac.claude.cancel", Vetev::zastaveniAgenta},
    };
    for (const auto &[jmeno, vetev] : s_poradi) {
        if (jmeno == nazev)
            return vetev;
    }
    // The custom apps' own names are tested here, once that service exists.
    for (const auto &[jmeno, vetev] : s_poVlastnichAplikacich) {
        if (jmeno == nazev)
            return vetev;
    }
    return Vetev::zadna;
}

QCoro::Task<> Companion::provedNastroj(std::string nazev, json argumenty, [[maybe_unused]] std::string requestID,
                                        Odpoved odpoved)
{
    QPointer<Companion> self(this);

    // Exactly one reply per call, whatever a branch does: a second reply is
    // dropped, and a branch that ends without one (or throws) is answered
    // with an error.
    auto odpovezeno = std::make_shared<bool>(false);
    Odpoved jednou = [odpovezeno, odpoved](bool ok, json vysledek) -> QCoro::Task<> {
        if (*odpovezeno) {
            qCWarning(lcCompanion) << "a second reply to one tool call was dropped";
            return hotovo();
        }
        *odpovezeno = true;
        return odpoved(ok, std::move(vysledek));
    };

    if (!obsahujeNastroj(dostupneNastroje(), nazev)) {
        setPotiz(QString::fromStdString("Byl požadován nástroj " + nazev + ", který tento Mac neumí."));
        json odpovedChyby = chyba("Nástroj " + nazev + " tenhle Mac nemá.");
        co_await jednou(false, std::move(odpovedChyby));
        co_return;
    }

    std::optional<std::string> selhani;
    try {
        switch (najdiVetev(nazev)) {
        case Vetev::status: {
            json stav = vysledekStavu();
            co_await jednou(true, std::move(stav));
            break;
        }
        case Vetev::poznamky:
            co_await provedPoznamky(nazev, std::move(argumenty), jednou);
            break;
        case Vetev::soubory:
        case Vetev::terminal: {
            const NastrojeSouboru nastroje(*m_slozky);
            NastrojeSouboru::Vysledek vysledek = co_await nastroje.proved(nazev, std::move(argumenty));
            co_await jednou(vysledek.ok, std::move(vysledek.objekt));
            break;
        }
        default: {
            // Branches whose services this build does not hold yet.
            json odpovedChyby = chyba("Nástroj " + nazev + " zatím neumím provést.");
            co_await jednou(false, std::move(odpovedChyby));
            break;
        }
        }
    } catch (const std::exception &e) {
        selhani = popisChyby(e).toStdString();
    }
    if (!*odpovezeno) {
        json odpovedChyby = chyba(selhani.value_or("Nástroj " + nazev + " nevrátil výsledek."));
        co_await jednou(false, std::move(odpovedChyby));
    }
}

json Companion::vysledekStavu() const
{
    json nastroje = json::array();
    for (const ToolDescriptor &nastroj : dostupneNastroje())
        nastroje.push_back(nastroj.name);
    json slozky = json::array();
    for (const QString &nazev : m_slozky->nazvy())
        slozky.push_back(nazev.toStdString());
    return json{
        {"device", m_jmenoZarizeni.toStdString()},
        {"app_version", m_verzeAplikace.toStdString()},
        {"tools", std::move(nastroje)},
        {"claude", textAgenta(m_stavClauda)},
        {"codex", textAgenta(m_stavCodexu)},
        {"folders", std::move(slozky)},
        // No coding agent runs in this build.
        {"busy", ""},
    };
}

std::optional<std::string> Companion::textVysledku(const json &vysledek)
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
    std::optional<std::string> text = textVysledku(vysledek);
    if (!text) {
        // Never report success for a result the phone cannot read.
        ok = false;
        text = dumpJson(chyba("Výsledek nástroje nejde zapsat."));
    }
    if (!spojeni)
        co_return;
    try {
        MacPayload payload{MacPayload::ToolResult{ok, std::move(*text)}};
        co_await spojeni->posli(std::move(payload), std::move(requestID));
    } catch (const std::exception &) {
        // The answer is lost; the phone's call times out on its side.
    }
}

QCoro::Task<json> Companion::provedLokalne(std::string nazev, json argumenty)
{
    QPointer<Companion> self(this);
    const std::vector<ToolDescriptor> katalog = dostupneNastroje();
    const auto nastroj = std::find_if(katalog.begin(), katalog.end(),
                                      [&nazev](const ToolDescriptor &d) { return d.name == nazev; });
    if (nastroj == katalog.end())
        co_return json{{"ok", false}, {"error", "Nástroj " + nazev + " tenhle Mac nemá."}};

    if (nastroj->risk == ToolRisk::change) {
        std::string podrobnosti;
        try {
            // Objects keep their keys sorted, so this is indented JSON with sorted keys.
            podrobnosti = argumenty.dump(2, ' ', false, json::error_handler_t::replace);
        } catch (const std::exception &) {
            podrobnosti = "{}";
        }
        const std::string detail = nastroj->summary + "\n\n" + podrobnosti;
        QString nastrojText = QString::fromStdString(nazev);
        QString nadpis = QStringLiteral("Povolit akci na Macu");
        QString nahlas = QStringLiteral("Tato akce změní data na Macu. Potvrď ji v okně Mivora.");
        QString detailText = QString::fromStdString(detail);
        const bool schvaleno = co_await m_schvalovani->pozadat(std::move(nastrojText), std::move(nadpis),
                                                               std::move(nahlas), std::move(detailText));
        if (!self || !schvaleno)
            co_return json{{"ok", false}, {"error", "Akce nebyla potvrzena."}};
    }

    auto vysledek = std::make_shared<json>(json{{"ok", false}, {"error", "Nástroj nevrátil výsledek."}});
    const std::string requestID = "mac-local:" + Uuid::random().text();
    Odpoved odpoved = [vysledek](bool ok, json objekt) {
        *vysledek = objekt.is_object() ? std::move(objekt) : json::object();
        (*vysledek)["ok"] = ok;
        return hotovo();
    };
    co_await provedNastroj(nazev, std::move(argumenty), requestID, std::move(odpoved));
    json hotovy = *vysledek;
    co_return hotovy;
}

std::function<QCoro::Task<json>(std::string, json)> Companion::vykonavacNastroju()
{
    QPointer<Companion> slaby(this);
    return [slaby](std::string nazev, json argumenty) { return vykonej(slaby, std::move(nazev), std::move(argumenty)); };
}
