#pragma once

#include "ShortcutSource.h"

#include <vector>

/// A voice shortcut watcher that answers as told (`observes`) and records
/// every shortcut it was asked to watch. `unavailable()` tells the
/// controller that it stopped observing.
class FakeShortcutSource : public ShortcutSource
{
public:
    explicit FakeShortcutSource(bool observesShortcut) : observes(observesShortcut) {}

    bool watch(const MacHotkey &shortcut) override
    {
        watched.push_back(shortcut);
        return observes;
    }

    bool observes;
    std::vector<MacHotkey> watched;
};
