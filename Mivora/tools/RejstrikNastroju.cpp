/*
 * Holds the registered groups and a catalog built on demand, which stays cached until invalidate
 * drops it. The watch made in the constructor calls invalidate on every watched change, and
 * registruj invalidates too. current() builds, in one pass, the descriptors, a per-tool phone flag
 * and a name index. katalog, phoneCatalog and najdi all read through current().
 */
#include "RejstrikNastroju.h"

using lintrel::ToolDescriptor;

RejstrikNastroju::RejstrikNastroju()
    : m_watch([this] { invalidate(); })
{
}

void RejstrikNastroju::registruj(std::unique_ptr<SkupinaNastroju> skupina)
{
    // Watching starts before the group is stored, so a change reported from then on drops the
    // cache.
    skupina->watchOffer(m_watch);
    m_skupiny.push_back(std::move(skupina));
    invalidate();
}

const RejstrikNastroju::Catalog &RejstrikNastroju::current() const
{
    if (m_catalog)
        return *m_catalog;
    Catalog katalog;
    for (const auto &skupina : m_skupiny) {
        for (ToolDescriptor &nastroj : skupina->offer()) {
            // A group offers only names it answers; the first entry of a name
            // decides, as a search in catalog order would.
            if (skupina->handles(nastroj.name))
                katalog.byName.try_emplace(nastroj.name, Indexed{katalog.tools.size(), skupina.get()});
            katalog.offeredToPhone.push_back(skupina->offeredToPhone(nastroj.name));
            katalog.tools.push_back(std::move(nastroj));
        }
    }
    ++m_builds;
    m_catalog = std::move(katalog);
    return *m_catalog;
}

const std::vector<ToolDescriptor> &RejstrikNastroju::katalog() const
{
    return current().tools;
}

std::vector<ToolDescriptor> RejstrikNastroju::phoneCatalog() const
{
    const Catalog &katalog = current();
    std::vector<ToolDescriptor> nastroje;
    for (std::size_t i = 0; i < katalog.tools.size(); ++i) {
        if (katalog.offeredToPhone[i])
            nastroje.push_back(katalog.tools[i]);
    }
    return nastroje;
}

std::optional<RejstrikNastroju::Entry> RejstrikNastroju::najdi(const std::string &nazev) const
{
    const Catalog &katalog = current();
    const auto nalezeny = katalog.byName.find(nazev);
    if (nalezeny == katalog.byName.end())
        return std::nullopt;
    const Indexed &place = nalezeny->second;
    // The descriptor pointer points into the cached catalog and dangles once invalidate resets it.
    return Entry{&katalog.tools[place.index], place.group, katalog.offeredToPhone[place.index]};
}

void RejstrikNastroju::invalidate()
{
    m_catalog.reset();
}
