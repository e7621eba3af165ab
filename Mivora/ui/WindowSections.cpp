/*
 * Builds the ordered list of section names the main window shows. A fixed registry pairs each name
 * with a predicate over `SectionInput`, and `windowSections` keeps, in registry order, the names
 * whose predicate holds.
 */
#include "WindowSections.h"

#include <functional>
#include <vector>

namespace {

struct Section {
    const char *nazev;
    std::function<bool(const SectionInput &)> zobrazit;
};

bool vzdy(const SectionInput &)
{
    return true;
}

const std::vector<Section> &registr()
{
    // Order here is display order. For example, with only `codex` set, "Slozky" and "TaskHistory"
    // join the always-shown entries while "ApprovalCard" and "Poznamky" stay out.
    static const std::vector<Section> s_sekce{
        {"Spojeni", vzdy},
        {"MacIntegrationsView", vzdy},
        {"VoiceCard", vzdy},
        {"ApprovalCard", [](const SectionInput &v) { return v.awaitingApproval; }},
        {"ParovaniView", vzdy},
        {"Slozky", [](const SectionInput &v) { return v.files || v.terminal || v.codex || v.claude; }},
        {"Dostupnost", vzdy},
        {"TaskHistory", [](const SectionInput &v) { return v.codex || v.claude; }},
        {"Poznamky", [](const SectionInput &v) { return v.poznamky; }},
        {"Souhrny", vzdy},
        {"AboutView", vzdy},
    };
    return s_sekce;
}

} // namespace

QStringList windowSections(const SectionInput &vstup)
{
    QStringList vysledek;
    for (const Section &sections : registr()) {
        if (sections.zobrazit(vstup))
            vysledek.append(QString::fromLatin1(sections.nazev));
    }
    return vysledek;
}
