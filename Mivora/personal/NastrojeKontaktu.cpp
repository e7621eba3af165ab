#include "NastrojeKontaktu.h"

using namespace lintrel;

const std::vector<ToolDescriptor> &NastrojeKontaktu::popisy()
{
    // Compact JSON schemas, keys in this order.
    static const std::vector<ToolDescriptor> s_seznam{
        ToolDescriptor{"mac.contacts.find", "Najde kontakt na tomto Macu podle jména. Hovor nevytočí.", ToolRisk::guardedRead,
              R"({"type":"object","properties":{"query":{"type":"string"},"limit":{"type":"number"}},"required":["query"]})"},
    };
    return s_seznam;
}
