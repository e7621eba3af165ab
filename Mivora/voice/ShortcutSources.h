#pragma once

#include "ShortcutSource.h"

#include <memory>
#include <vector>

/// The shortcut sources this desktop offers: the X11 key grab on an X11
/// session, the GlobalShortcuts portal where the desktop has one.
std::vector<std::unique_ptr<ShortcutSource>> defaultShortcutSources();
