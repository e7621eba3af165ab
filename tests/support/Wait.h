#pragma once

#include <chrono>
#include <functional>

/// Runs the event loop until `condition` holds or `limit` passes; whether it
/// held. For effects that arrive over a bus, a socket or a timer without a
/// signal of their own; never a fixed pause. A test that shows something
/// does not happen passes a short limit of its own.
bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds limit = std::chrono::seconds(10));
