#include "FolderWatch.h"

#include <cerrno>
#include <climits>
#include <unistd.h>

void FolderWatch::drain(int fd, const std::function<void(const inotify_event &)> &each)
{
    if (fd < 0)
        return;
    alignas(inotify_event) char buffer[16384];
    while (true) {
        const ssize_t length = ::read(fd, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            return;
        for (ssize_t offset = 0; offset < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
            offset += ssize_t(sizeof(inotify_event) + event->len);
            each(*event);
        }
        // A read that left room for the largest event took every event
        // queued when it was made: no second read is needed to see those
        // (one made after it reads the later ones).
        if (size_t(length) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer)
            return;
    }
}
