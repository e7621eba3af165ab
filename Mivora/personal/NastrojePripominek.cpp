/*
 * Exposes three reminder tools, list, create and complete, through a static table of name, Czech
 * description, risk, JSON schema and handler, all withheld from the phone. Listing is a guarded
 * read; the other two are changes. All three are offered together while the settings' reminders
 * switch is on, and watchOffer ties the offer to remindersChanged. Each handler pulls its
 * arguments from the JSON, awaits the reminders service and returns the service's JSON as a
 * successful outcome. Exceptions are not caught here.
 */
#include "NastrojePripominek.h"

#include "ToolArguments.h"
#include "MacCalendarService.h"
#include "MacIntegrationSettings.h"
#include "LintrelShared/protocol/MacToolName.h"
#include "MacRemindersService.h"

using namespace lintrel;
using nlohmann::json;

const std::vector<NastrojePripominek::Entry> &NastrojePripominek::table()
{
    static const std::vector<Entry> s_table{
        {MacToolName::remindersList, "Vypíše připomínky dostupné přímo na tomto Macu.", ToolRisk::guardedRead,
         R"({"type":"object","properties":{"include_completed":{"type":"boolean"}}})", &NastrojePripominek::list,
         Phone::withheld},
        {MacToolName::remindersCreate,
         "Vytvoří časovou nebo polohovou připomínku v Apple Připomínkách tohoto Macu.", ToolRisk::change,
         R"({"type":"object","properties":{"title":{"type":"string"},"due":{"type":"string"},"list":{"type":"string"},"location":{"type":"string","description":"Název místa nebo přesná adresa."},"proximity":{"type":"string","enum":["arrive","leave"]}},"required":["title"]})",
         &NastrojePripominek::create, Phone::withheld},
        {MacToolName::remindersComplete, "Označí připomínku za dokončenou podle ID.", ToolRisk::change,
         R"({"type":"object","properties":{"id":{"type":"string"}},"required":["id"]})",
         &NastrojePripominek::complete, Phone::withheld},
    };
    return s_table;
}

NastrojePripominek::NastrojePripominek(const MacIntegrationSettings &switches, MacRemindersService &pripominky,
                                       PlaceByName placeNamed)
    : m_switches(switches)
    , m_pripominky(pripominky)
    , m_placeNamed(std::move(placeNamed))
{
}

// The name is ignored, so the three tools appear and disappear together.
bool NastrojePripominek::offersNow(std::string_view /*name*/) const
{
    return m_switches.reminders();
}

void NastrojePripominek::watchOffer(CatalogWatch &watch) const
{
    watch.on(&m_switches, &MacIntegrationSettings::remindersChanged);
}

// The reminders service throws its own errors, which come back with their text.

QCoro::Task<ToolGroup::Outcome> NastrojePripominek::list(json argumenty, std::string /*requestID*/) const
{
    // When include_completed is absent, false is passed.
    QCoro::Task<json> ukol =
        m_pripominky.list(ToolArguments::boolean(argumenty, "include_completed").value_or(false));
    json vysledek = co_await std::move(ukol);
    co_return Outcome{true, std::move(vysledek)};
}

QCoro::Task<ToolGroup::Outcome> NastrojePripominek::create(json argumenty, std::string /*requestID*/) const
{
    using namespace ToolArguments;
    const std::optional<QString> titulek = textQt(argumenty, "title");
    if (!titulek)
        co_return chyba("Chybí název připomínky.");
    const std::optional<QString> terminText = textQt(argumenty, "due");
    // A due text that parseDate cannot read gives no due date rather than an error, so the
    // reminder is still created.
    const std::optional<QDateTime> due = terminText ? MacCalendarService::parseDate(*terminText) : std::nullopt;
    const std::optional<QString> seznam = textQt(argumenty, "list");
    std::optional<QString> place = textQt(argumenty, "location");
    // The resolver may replace a saved place name with its address. It is called for an absent
    // location too. With no resolver, the typed text goes to the service unchanged.
    if (m_placeNamed)
        place = m_placeNamed(place);
    // Only an explicit "leave" makes the alarm fire on leaving. A missing proximity, "arrive" or
    // any other text means arrival.
    const bool onArrival = text(argumenty, "proximity") != std::optional<std::string>("leave");
    QCoro::Task<json> ukol = m_pripominky.create(*titulek, due, seznam, place, onArrival);
    json vysledek = co_await std::move(ukol);
    co_return Outcome{true, std::move(vysledek)};
}

QCoro::Task<ToolGroup::Outcome> NastrojePripominek::complete(json argumenty, std::string /*requestID*/) const
{
    const std::optional<QString> id = ToolArguments::textQt(argumenty, "id");
    // A missing id fails before the service is called.
    if (!id)
        co_return chyba("Chybí identifikátor připomínky.");
    QCoro::Task<json> ukol = m_pripominky.complete(*id);
    json vysledek = co_await std::move(ukol);
    co_return Outcome{true, std::move(vysledek)};
}
