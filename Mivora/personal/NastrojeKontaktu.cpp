#include "NastrojeKontaktu.h"

#include "ArgumentyNastroje.h"
#include "MacContactsService.h"
#include "MacIntegrationSettings.h"

#include <algorithm>
#include <limits>

using namespace lintrel;
using nlohmann::json;

const std::vector<ToolDescriptor> &NastrojeKontaktu::popisy()
{
    // Compact JSON schemas, keys in this order.
    static const std::vector<ToolDescriptor> s_seznam{
        ToolDescriptor{"mac.contacts.find", "Najde kontakt na tomto Macu podle jména. Hovor nevytočí.", ToolRisk::guardedRead,
              R"({"type":"object","properties":{"query":{"type":"string"},"limit":{"type":"number"}},"required":["query"]})"},
    };
    return s_seznam;
}

NastrojeKontaktu::NastrojeKontaktu(const MacIntegrationSettings &prepinace, MacContactsService &kontakty)
    : m_prepinace(prepinace)
    , m_kontakty(kontakty)
{
}

std::vector<ToolDescriptor> NastrojeKontaktu::nabidka() const
{
    if (!m_prepinace.contacts())
        return {};
    return popisy();
}

bool NastrojeKontaktu::obsluhuje(const std::string &nazev) const
{
    return obsahuje(popisy(), nazev);
}

QCoro::Task<SkupinaNastroju::Vysledek> NastrojeKontaktu::proved(std::string /*nazev*/, json argumenty,
                                                                 std::string /*requestID*/)
{
    using namespace ArgumentyNastroje;
    const std::optional<QString> dotaz = textQt(argumenty, "query");
    if (!dotaz)
        co_return chyba("Chybí jméno kontaktu.");
    // The service clamps to 1…10; only the int range matters here.
    const std::int64_t limit = std::clamp<std::int64_t>(cislo(argumenty, "limit").value_or(5),
                                                        std::numeric_limits<int>::min(),
                                                        std::numeric_limits<int>::max());
    try {
        QCoro::Task<json> ukol = m_kontakty.find(*dotaz, static_cast<int>(limit));
        json seznam = co_await std::move(ukol);
        co_return Vysledek{true, json{{"contacts", std::move(seznam)}}};
    } catch (const std::exception &e) {
        co_return chyba(e);
    }
}
