#include "NastrojeKalendare.h"

using namespace lintrel;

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
