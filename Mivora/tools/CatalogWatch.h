#pragma once

#include <QObject>

#include <functional>
#include <utility>

/// The changes the tool catalog depends on. Each watched signal marks the
/// catalog stale; the connections end with this object, so a sender that
/// outlives the registry never calls into it. Main thread only.
class CatalogWatch
{
public:
    explicit CatalogWatch(std::function<void()> changed)
        : m_changed(std::move(changed))
    {
    }
    CatalogWatch(const CatalogWatch &) = delete;
    CatalogWatch &operator=(const CatalogWatch &) = delete;

    /// Marks the catalog stale whenever `sender` emits `signal`.
    template <class Sender, class Signal>
    void on(const Sender *sender, Signal signal)
    {
        QObject::connect(sender, signal, &m_context, m_changed);
    }

    /// Marks the catalog stale now, for a change no signal reports.
    void changed() const { m_changed(); }

private:
    QObject m_context;
    std::function<void()> m_changed;
};
