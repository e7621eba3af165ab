#pragma once

#include <functional>
#include <sys/inotify.h>

namespace FolderWatch {

/// Reads every event waiting on the non-blocking inotify descriptor `fd`
/// and hands each to `each`, until the queue is empty: whatever `each`
/// decides, nothing is left behind for the next look.
void drain(int fd, const std::function<void(const inotify_event &)> &each);

} // namespace FolderWatch
