#include "NastrojePripominek.h"

using namespace lintrel;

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
