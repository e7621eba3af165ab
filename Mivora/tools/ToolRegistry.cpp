/*
 * Owns the tool groups in registration order and caches the catalog built from their offers. The
 * watch's callback and add both drop the cache, and the next question rebuilds it through
 * current(). catalog, phoneCatalog, find and offers therefore share one build per change, which
 * builds() counts.
 */
#include "ToolRegistry.h"

using lintrel::ToolDescriptor;

// The callback only drops the cache; the rebuild waits for the next question.
ToolRegistry::ToolRegistry()
    : m_watch([this] { invalidate(); })
{
}

void ToolRegistry::add(std::unique_ptr<ToolGroup> skupina)
{
    skupina->watchOffer(m_watch);
    m_skupiny.push_back(std::move(skupina));
    invalidate();
}

const ToolRegistry::Catalog &ToolRegistry::current() const
{
    if (m_catalog)
        return *m_catalog;
    Catalog catalog;
    for (const auto &skupina : m_skupiny) {
        for (ToolDescriptor &nastroj : skupina->offer()) {
            // A group offers only names it answers; the first entry of a name
            // decides, as a search in catalog order would.
            if (skupina->handles(nastroj.name))
                catalog.byName.try_emplace(nastroj.name, Indexed{catalog.tools.size(), skupina.get()});
            // offeredToPhone runs parallel to tools, one flag per descriptor at the same index.
            catalog.offeredToPhone.push_back(skupina->offeredToPhone(nastroj.name));
            catalog.tools.push_back(std::move(nastroj));
        }
    }
    ++m_builds;
    m_catalog = std::move(catalog);
    return *m_catalog;
}

const std::vector<ToolDescriptor> &ToolRegistry::catalog() const
{
    return current().tools;
}

std::vector<ToolDescriptor> ToolRegistry::phoneCatalog() const
{
    const Catalog &catalog = current();
    std::vector<ToolDescriptor> nastroje;
    // Filters by the parallel flags and returns copies, so the result outlives the next rebuild.
    for (std::size_t i = 0; i < catalog.tools.size(); ++i) {
        if (catalog.offeredToPhone[i])
            nastroje.push_back(catalog.tools[i]);
    }
    return nastroje;
}

std::optional<ToolRegistry::Entry> ToolRegistry::find(const std::string &nazev) const
{
    const Catalog &catalog = current();
    const auto nalezeny = catalog.byName.find(nazev);
    if (nalezeny == catalog.byName.end())
        return std::nullopt;
    const Indexed &place = nalezeny->second;
    // The descriptor pointer points into the cache and becomes invalid once invalidate resets it.
    return Entry{&catalog.tools[place.index], place.group, catalog.offeredToPhone[place.index]};
}

void ToolRegistry::invalidate()
{
    m_catalog.reset();
}
