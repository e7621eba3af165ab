/*
 * Decides which sections the window shows, and in what order, from the flags in VstupSekci. A
 * fixed table pairs each section's name with a predicate, and `sekceOkna` keeps the names whose
 * predicate holds, in table order.
 */
#include "SekceOkna.h"

#include <functional>
#include <vector>

namespace {

struct Sekce {
    const char *nazev;
    std::function<bool(const VstupSekci &)> zobrazit;
};

bool vzdy(const VstupSekci &)
{
    return true;
}

const std::vector<Sekce> &registr()
{
    // Built once on the first call; its order is the order of the returned list.
    static const std::vector<Sekce> s_sekce{
        {"Spojeni", vzdy},
        {"MacIntegrationsView", vzdy},
        {"VoiceCard", vzdy},
        {"ApprovalCard", [](const VstupSekci &v) { return v.cekaSchvaleni; }},
        {"ParovaniView", vzdy},
        {"Slozky", [](const VstupSekci &v) { return v.soubory || v.terminal || v.codex || v.claude; }},
        {"Dostupnost", vzdy},
        {"HistorieUkolu", [](const VstupSekci &v) { return v.codex || v.claude; }},
        {"Poznamky", [](const VstupSekci &v) { return v.poznamky; }},
        {"Souhrny", vzdy},
        {"AboutView", vzdy},
    };
    return s_sekce;
}

} // namespace

QStringList sekceOkna(const VstupSekci &vstup)
{
    QStringList vysledek;
    for (const Sekce &sekce : registr()) {
        if (sekce.zobrazit(vstup))
            vysledek.append(QString::fromLatin1(sekce.nazev));
    }
    return vysledek;
}
