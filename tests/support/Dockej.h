#pragma once

#include <chrono>
#include <functional>

/// Runs the event loop until `podminka` holds or `limit` passes; true when it
/// held. For effects that arrive over a bus or a socket without a signal of
/// their own; never a fixed pause.
bool dockej(const std::function<bool()> &podminka, std::chrono::milliseconds limit = std::chrono::seconds(5));
