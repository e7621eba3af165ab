/*
 * Exposes one contacts lookup tool through a static table that gives its name, Czech description,
 * risk level, JSON argument schema and handler, and marks it withheld from the phone. Whether the
 * tool is offered follows the settings' contacts switch. watchOffer registers contactsChanged so
 * the offer is re-checked when the switch flips. The handler reads the query and limit from the
 * JSON arguments, awaits the contacts service and returns the found list under "contacts".
 */
#include "NastrojeKontaktu.h"

#include "ToolArguments.h"
#include "MacContactsService.h"
#include "MacIntegrationSettings.h"
#include "LintrelShared/protocol/MacToolName.h"

#include <algorithm>
#include <limits>

using namespace lintrel;
using nlohmann::json;

const std::vector<NastrojeKontaktu::Entry> &NastrojeKontaktu::table()
{
    // Built once, on the first call, and then shared by every instance.
    static const std::vector<Entry> s_table{
        {MacToolName::contactsFind, "Najde kontakt na tomto Macu podle jména. Hovor nevytočí.", ToolRisk::guardedRead,
         R"({"type":"object","properties":{"query":{"type":"string"},"limit":{"type":"number"}},"required":["query"]})",
         &NastrojeKontaktu::find, Phone::withheld},
    };
    return s_table;
}

NastrojeKontaktu::NastrojeKontaktu(const MacIntegrationSettings &switches, MacContactsService &kontakty)
    : m_switches(switches)
    , m_kontakty(kontakty)
{
}

bool NastrojeKontaktu::offersNow(std::string_view /*name*/) const
{
    return m_switches.contacts();
}

void NastrojeKontaktu::watchOffer(CatalogWatch &watch) const
{
    watch.on(&m_switches, &MacIntegrationSettings::contactsChanged);
}

QCoro::Task<ToolGroup::Outcome> NastrojeKontaktu::find(json argumenty, std::string /*requestID*/) const
{
    using namespace ToolArguments;
    const std::optional<QString> dotaz = textQt(argumenty, "query");
    // Without a text query the call fails with a Czech message and the service is never asked.
    if (!dotaz)
        co_return chyba("Chybí jméno kontaktu.");
    // The service clamps to 1…10; only the int range matters here.
    const std::int64_t limit = std::clamp<std::int64_t>(cislo(argumenty, "limit").value_or(5),
                                                        std::numeric_limits<int>::min(),
                                                        std::numeric_limits<int>::max());
    try {
        // The limit was clamped to the int range first, so the cast cannot overflow. For example,
        // 1e12 arrives as INT_MAX, and a missing limit arrives as 5.
        QCoro::Task<json> ukol = m_kontakty.find(*dotaz, static_cast<int>(limit));
        json seznam = co_await std::move(ukol);
        co_return Outcome{true, json{{"contacts", std::move(seznam)}}};
    } catch (const std::exception &e) {
        // Any std::exception from the service, such as its access error, becomes an error outcome
        // built from that exception.
        co_return chyba(e);
    }
}
