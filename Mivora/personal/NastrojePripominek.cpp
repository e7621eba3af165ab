#include "NastrojePripominek.h"

#include "ArgumentyNastroje.h"
#include "MacCalendarService.h"
#include "MacIntegrationSettings.h"
#include "MacRemindersService.h"

using namespace lintrel;
using nlohmann::json;

const std::vector<ToolDescriptor> &NastrojePripominek::popisy()
{
    // Compact JSON schemas, keys in this order.
    static const std::vector<ToolDescriptor> s_seznam{
        ToolDescriptor{"mac.reminders.list", "Vypíše připomínky dostupné přímo na tomto Macu.", ToolRisk::guardedRead,
              R"({"type":"object","properties":{"include_completed":{"type":"boolean"}}})"},
        ToolDescriptor{"mac.reminders.create", "Vytvoří časovou nebo polohovou připomínku v Apple Připomínkách tohoto Macu.",
              ToolRisk::change,
              R"({"type":"object","properties":{"title":{"type":"string"},"due":{"type":"string"},"list":{"type":"string"},"location":{"type":"string","description":"Název místa nebo přesná adresa."},"proximity":{"type":"string","enum":["arrive","leave"]}},"required":["title"]})"},
        ToolDescriptor{"mac.reminders.complete", "Označí připomínku za dokončenou podle ID.", ToolRisk::change,
              R"({"type":"object","properties":{"id":{"type":"string"}},"required":["id"]})"},
    };
    return s_seznam;
}

NastrojePripominek::NastrojePripominek(const MacIntegrationSettings &prepinace, MacRemindersService &pripominky,
                                       MistoPodleJmena placeNamed)
    : m_prepinace(prepinace)
    , m_pripominky(pripominky)
    , m_placeNamed(std::move(placeNamed))
{
}

std::vector<ToolDescriptor> NastrojePripominek::nabidka() const
{
    if (!m_prepinace.reminders())
        return {};
    return popisy();
}

bool NastrojePripominek::obsluhuje(const std::string &nazev) const
{
    return obsahuje(popisy(), nazev);
}

QCoro::Task<SkupinaNastroju::Vysledek> NastrojePripominek::proved(std::string nazev, json argumenty,
                                                                   std::string /*requestID*/)
{
    using namespace ArgumentyNastroje;
    try {
        if (nazev == "mac.reminders.list") {
            QCoro::Task<json> ukol = m_pripominky.list(pravdivost(argumenty, "include_completed").value_or(false));
            json seznam = co_await std::move(ukol);
            co_return Vysledek{true, json{{"reminders", std::move(seznam)}}};
        }
        if (nazev == "mac.reminders.create") {
            const std::optional<QString> titulek = textQt(argumenty, "title");
            if (!titulek)
                co_return chyba("Chybí název připomínky.");
            const std::optional<QString> terminText = textQt(argumenty, "due");
            const std::optional<QDateTime> termin =
                terminText ? MacCalendarService::parseDate(*terminText) : std::nullopt;
            const std::optional<QString> seznam = textQt(argumenty, "list");
            std::optional<QString> misto = textQt(argumenty, "location");
            if (m_placeNamed)
                misto = m_placeNamed(misto);
            const bool prijezd = text(argumenty, "proximity") != std::optional<std::string>("leave");
            QCoro::Task<json> ukol = m_pripominky.create(*titulek, termin, seznam, misto, prijezd);
            json vysledek = co_await std::move(ukol);
            co_return Vysledek{true, std::move(vysledek)};
        }
        const std::optional<QString> id = textQt(argumenty, "id");
        if (!id)
            co_return chyba("Chybí identifikátor připomínky.");
        QCoro::Task<json> ukol = m_pripominky.complete(*id);
        json vysledek = co_await std::move(ukol);
        co_return Vysledek{true, std::move(vysledek)};
    } catch (const std::exception &e) {
        co_return chyba(e);
    }
}
