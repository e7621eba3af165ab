#pragma once

#include "CatalogWatch.h"
#include "ToolGroup.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

/// The tool groups of the subsystems, in the order they were registered,
/// which is the catalog's order. It keeps the catalog built from the groups'
/// current offers until something the offers depend on changes, and answers
/// a tool name with its descriptor and its group in one lookup; the single
/// reply and the error texts stay with the dispatcher. Main thread only.
class ToolRegistry
{
public:
    /// One offered tool: its descriptor, the group that runs it and whether
    /// the phone is told about it. Valid until the catalog next changes, so a
    /// caller copies what it needs before it suspends.
    struct Entry {
        const lintrel::ToolDescriptor *descriptor = nullptr;
        ToolGroup *group = nullptr;
        bool offeredToPhone = false;
    };

    ToolRegistry();
    ToolRegistry(const ToolRegistry &) = delete;
    ToolRegistry &operator=(const ToolRegistry &) = delete;

    /// Adds a group after those registered before it and watches what its
    /// offer depends on.
    void add(std::unique_ptr<ToolGroup> skupina);

    /// Watches a change the groups read through callbacks (the voice key, the
    /// agents' detection, the mail application's state).
    template <class Sender, class Signal>
    void watch(const Sender *sender, Signal signal)
    {
        m_watch.on(sender, signal);
    }

    /// Every group's current offer, in catalog order.
    [[nodiscard]] const std::vector<lintrel::ToolDescriptor> &catalog() const;
    /// The offered tools the phone is told about, in catalog order.
    [[nodiscard]] std::vector<lintrel::ToolDescriptor> phoneCatalog() const;

    /// The offered tool `nazev`; nothing when the catalog does not hold it now.
    [[nodiscard]] std::optional<Entry> find(const std::string &nazev) const;
    /// Whether the catalog holds `nazev` now.
    [[nodiscard]] bool offers(const std::string &nazev) const { return find(nazev).has_value(); }

    /// Marks the catalog stale: the next question builds it again.
    void invalidate();
    /// How many times the catalog has been built, for tests.
    [[nodiscard]] std::size_t builds() const { return m_builds; }

private:
    struct Indexed {
        std::size_t index = 0;
        ToolGroup *group = nullptr;
    };
    struct Catalog {
        std::vector<lintrel::ToolDescriptor> tools;
        std::vector<bool> offeredToPhone;
        std::unordered_map<std::string, Indexed> byName;
    };

    const Catalog &current() const;

    std::vector<std::unique_ptr<ToolGroup>> m_skupiny;
    mutable std::optional<Catalog> m_catalog;
    mutable std::size_t m_builds = 0;
    // Last, so its connections end before the groups and the catalog go.
    CatalogWatch m_watch;
};
