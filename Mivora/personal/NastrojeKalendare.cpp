#include "NastrojeKalendare.h"

#include "ArgumentyNastroje.h"
#include "MacCalendarService.h"
#include "MacIntegrationSettings.h"

using namespace lintrel;
using nlohmann::json;

const std::vector<ToolDescriptor> &NastrojeKalendare::popisy()
{
    // Compact JSON schemas, keys in this order.
    static const std::vector<ToolDescriptor> s_seznam{
        ToolDescriptor{"mac.calendar.calendars", "Vypíše kalendáře dostupné přímo na tomto Macu.", ToolRisk::guardedRead,
              R"({"type":"object","properties":{}})"},
        ToolDescriptor{"mac.calendar.list", "Vrátí události z kalendářů tohoto Macu v místním čase.", ToolRisk::guardedRead,
              R"({"type":"object","properties":{"from":{"type":"string"},"to":{"type":"string"}},"required":["from","to"]})"},
        ToolDescriptor{"mac.calendar.create", "Vytvoří událost v kalendáři tohoto Macu.", ToolRisk::change,
              R"({"type":"object","properties":{"title":{"type":"string"},"start":{"type":"string"},"end":{"type":"string"},"calendar":{"type":"string"},"location":{"type":"string"}},"required":["title","start","end"]})"},
        ToolDescriptor{"mac.calendar.update", "Upraví událost podle ID získaného z výpisu.", ToolRisk::change,
              R"({"type":"object","properties":{"id":{"type":"string"},"title":{"type":"string"},"start":{"type":"string"},"end":{"type":"string"},"location":{"type":"string"}},"required":["id"]})"},
        ToolDescriptor{"mac.calendar.delete", "Smaže událost podle ID získaného z výpisu.", ToolRisk::change,
              R"({"type":"object","properties":{"id":{"type":"string"}},"required":["id"]})"},
    };
    return s_seznam;
}

NastrojeKalendare::NastrojeKalendare(const MacIntegrationSettings &prepinace, MacCalendarService &kalendar)
    : m_prepinace(prepinace)
    , m_kalendar(kalendar)
{
}

std::vector<ToolDescriptor> NastrojeKalendare::nabidka() const
{
    // Only a full grant counts, and only with at least one calendar on.
    if (!m_prepinace.calendar() || m_kalendar.authorizationStatus() != PristupKeSlozce::povoleno
        || m_kalendar.enabledCalendarCount() < 1)
        return {};
    return popisy();
}

bool NastrojeKalendare::obsluhuje(const std::string &nazev) const
{
    return obsahuje(popisy(), nazev);
}

namespace {

std::optional<QDateTime> datum(const json &argumenty, const char *klic, bool konecDne = false)
{
    const std::optional<QString> text = ArgumentyNastroje::textQt(argumenty, klic);
    return text ? MacCalendarService::parseDate(*text, konecDne) : std::nullopt;
}

} // namespace

QCoro::Task<SkupinaNastroju::Vysledek> NastrojeKalendare::proved(std::string nazev, json argumenty,
                                                                  std::string /*requestID*/)
{
    using namespace ArgumentyNastroje;
    try {
        if (nazev == "mac.calendar.calendars") {
            QCoro::Task<json> ukol = m_kalendar.calendars();
            json seznam = co_await std::move(ukol);
            co_return Vysledek{true, json{{"calendars", std::move(seznam)}}};
        }
        if (nazev == "mac.calendar.list") {
            const std::optional<QDateTime> od = datum(argumenty, "from");
            const std::optional<QDateTime> do_ = datum(argumenty, "to", true);
            if (!od || !do_)
                co_return chyba("Chybí platné období kalendáře.");
            QCoro::Task<json> ukol = m_kalendar.events(*od, *do_);
            json vysledek = co_await std::move(ukol);
            co_return Vysledek{true, std::move(vysledek)};
        }
        if (nazev == "mac.calendar.create") {
            const std::optional<QString> titulek = textQt(argumenty, "title");
            const std::optional<QString> zacatekText = textQt(argumenty, "start");
            const std::optional<QString> konecText = textQt(argumenty, "end");
            if (!titulek || !zacatekText || !konecText)
                co_return chyba("Chybí název nebo platný čas události.");
            const std::optional<QDateTime> zacatek = MacCalendarService::parseDate(*zacatekText);
            const std::optional<QDateTime> konec = MacCalendarService::parseDate(*konecText);
            if (!zacatek || !konec || *konec <= *zacatek)
                co_return chyba("Chybí název nebo platný čas události.");
            QCoro::Task<json> ukol = m_kalendar.createEvent(*titulek, *zacatek, *konec, textQt(argumenty, "calendar"),
                                                            textQt(argumenty, "location"));
            json vysledek = co_await std::move(ukol);
            co_return Vysledek{true, std::move(vysledek)};
        }
        const std::optional<QString> id = textQt(argumenty, "id");
        if (!id)
            co_return chyba("Chybí identifikátor události.");
        if (nazev == "mac.calendar.update") {
            QCoro::Task<json> ukol = m_kalendar.updateEvent(*id, textQt(argumenty, "title"), datum(argumenty, "start"),
                                                            datum(argumenty, "end"), textQt(argumenty, "location"));
            json vysledek = co_await std::move(ukol);
            co_return Vysledek{true, std::move(vysledek)};
        }
        QCoro::Task<json> ukol = m_kalendar.deleteEvent(*id);
        json vysledek = co_await std::move(ukol);
        co_return Vysledek{true, std::move(vysledek)};
    } catch (const std::exception &e) {
        co_return chyba(e);
    }
}
