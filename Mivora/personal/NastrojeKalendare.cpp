/*
 * Exposes the calendar service as five tools. Each tool is a table row with a Czech description, a
 * risk level, a JSON argument schema and a handler, and every row withholds the tool from the
 * phone. Handlers read their arguments with ToolArguments and parse dates through
 * MacCalendarService::parseDate. When something is missing or invalid they reply with a Czech text
 * via chyba; otherwise they await the service and wrap its JSON in a successful Outcome. offersNow
 * decides whether the tools are offered, and watchOffer names the signals after which that
 * decision is made again.
 */
#include "NastrojeKalendare.h"

#include "ToolArguments.h"
#include "MacCalendarService.h"
#include "MacIntegrationSettings.h"
#include "LintrelShared/protocol/MacToolName.h"

using namespace lintrel;
using nlohmann::json;

const std::vector<NastrojeKalendare::Entry> &NastrojeKalendare::table()
{
    // Built once, on the first call, and shared by every instance. Each row gives name,
    // description, risk, schema, handler and phone handling, in that order.
    static const std::vector<Entry> s_table{
        {MacToolName::calendarCalendars, "Vypíše kalendáře dostupné přímo na tomto Macu.", ToolRisk::guardedRead,
         R"({"type":"object","properties":{}})", &NastrojeKalendare::calendars, Phone::withheld},
        {MacToolName::calendarList, "Vrátí události z kalendářů tohoto Macu v místním čase.", ToolRisk::guardedRead,
         R"({"type":"object","properties":{"from":{"type":"string"},"to":{"type":"string"}},"required":["from","to"]})",
         &NastrojeKalendare::list, Phone::withheld},
        {MacToolName::calendarCreate, "Vytvoří událost v kalendáři tohoto Macu.", ToolRisk::change,
         R"({"type":"object","properties":{"title":{"type":"string"},"start":{"type":"string"},"end":{"type":"string"},"calendar":{"type":"string"},"location":{"type":"string"}},"required":["title","start","end"]})",
         &NastrojeKalendare::create, Phone::withheld},
        {MacToolName::calendarUpdate, "Upraví událost podle ID získaného z výpisu.", ToolRisk::change,
         R"({"type":"object","properties":{"id":{"type":"string"},"title":{"type":"string"},"start":{"type":"string"},"end":{"type":"string"},"location":{"type":"string"}},"required":["id"]})",
         &NastrojeKalendare::update, Phone::withheld},
        {MacToolName::calendarDelete, "Smaže událost podle ID získaného z výpisu.", ToolRisk::change,
         R"({"type":"object","properties":{"id":{"type":"string"}},"required":["id"]})", &NastrojeKalendare::remove,
         Phone::withheld},
    };
    return s_table;
}

NastrojeKalendare::NastrojeKalendare(const MacIntegrationSettings &switches, MacCalendarService &kalendar)
    : m_switches(switches)
    , m_kalendar(kalendar)
{
}

// The name is ignored, so all five tools are offered or withdrawn together.
bool NastrojeKalendare::offersNow(std::string_view /*name*/) const
{
    // Only a full grant counts, and only with at least one calendar on.
    return m_switches.calendar() && m_kalendar.authorizationStatus() == FolderAccess::granted
        && m_kalendar.enabledCalendarCount() >= 1;
}

void NastrojeKalendare::watchOffer(CatalogWatch &watch) const
{
    // When any of these four signals fires, the catalog asks offersNow again.
    watch.on(&m_switches, &MacIntegrationSettings::calendarChanged);
    watch.on(&m_kalendar, &MacCalendarService::authorizationStatusChanged);
    watch.on(&m_kalendar, &MacCalendarService::optionsChanged);
    watch.on(&m_kalendar, &MacCalendarService::selectionChanged);
}

namespace {

std::optional<QDateTime> datum(const json &argumenty, const char *klic, bool konecDne = false)
{
    // A missing key and an unparsable text both give no date.
    const std::optional<QString> text = ToolArguments::textQt(argumenty, klic);
    return text ? MacCalendarService::parseDate(*text, konecDne) : std::nullopt;
}

} // namespace

// The calendar service throws its own errors, which come back with their text.

QCoro::Task<ToolGroup::Outcome> NastrojeKalendare::calendars(json /*argumenty*/, std::string /*requestID*/) const
{
    QCoro::Task<json> ukol = m_kalendar.calendars();
    json seznam = co_await std::move(ukol);
    co_return Outcome{true, json{{"calendars", std::move(seznam)}}};
}

QCoro::Task<ToolGroup::Outcome> NastrojeKalendare::list(json argumenty, std::string /*requestID*/) const
{
    const std::optional<QDateTime> od = datum(argumenty, "from");
    // Only the end of the range is parsed with konecDne set; "from" is parsed without it.
    const std::optional<QDateTime> do_ = datum(argumenty, "to", true);
    if (!od || !do_)
        co_return chyba("Chybí platné období kalendáře.");
    QCoro::Task<json> ukol = m_kalendar.events(*od, *do_);
    json vysledek = co_await std::move(ukol);
    co_return Outcome{true, std::move(vysledek)};
}

QCoro::Task<ToolGroup::Outcome> NastrojeKalendare::create(json argumenty, std::string /*requestID*/) const
{
    using ToolArguments::textQt;
    const std::optional<QString> titulek = textQt(argumenty, "title");
    const std::optional<QString> zacatekText = textQt(argumenty, "start");
    const std::optional<QString> konecText = textQt(argumenty, "end");
    if (!titulek || !zacatekText || !konecText)
        co_return chyba("Chybí název nebo platný čas události.");
    const std::optional<QDateTime> zacatek = MacCalendarService::parseDate(*zacatekText);
    const std::optional<QDateTime> end = MacCalendarService::parseDate(*konecText);
    // An end equal to the start is refused too, with the same text as a missing field.
    if (!zacatek || !end || *end <= *zacatek)
        co_return chyba("Chybí název nebo platný čas události.");
    QCoro::Task<json> ukol = m_kalendar.createEvent(*titulek, *zacatek, *end, textQt(argumenty, "calendar"),
                                                    textQt(argumenty, "location"));
    json vysledek = co_await std::move(ukol);
    co_return Outcome{true, std::move(vysledek)};
}

QCoro::Task<ToolGroup::Outcome> NastrojeKalendare::update(json argumenty, std::string /*requestID*/) const
{
    using ToolArguments::textQt;
    const std::optional<QString> id = textQt(argumenty, "id");
    if (!id)
        co_return chyba("Chybí identifikátor události.");
    // Fields left out are passed on as empty optionals, and an unparsable start or end also
    // arrives as none.
    QCoro::Task<json> ukol = m_kalendar.updateEvent(*id, textQt(argumenty, "title"), datum(argumenty, "start"),
                                                    datum(argumenty, "end"), textQt(argumenty, "location"));
    json vysledek = co_await std::move(ukol);
    co_return Outcome{true, std::move(vysledek)};
}

QCoro::Task<ToolGroup::Outcome> NastrojeKalendare::remove(json argumenty, std::string /*requestID*/) const
{
    const std::optional<QString> id = ToolArguments::textQt(argumenty, "id");
    if (!id)
        co_return chyba("Chybí identifikátor události.");
    QCoro::Task<json> ukol = m_kalendar.deleteEvent(*id);
    json vysledek = co_await std::move(ukol);
    co_return Outcome{true, std::move(vysledek)};
}
