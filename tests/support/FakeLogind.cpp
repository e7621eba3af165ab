/*
 * Implements the fake logind manager. Each accepted Inhibit creates a pipe, keeps the read end and
 * returns the write end over D-Bus. While any copy of the write end stays open, polling the read
 * end reports nothing. Once all copies are closed, poll reports the pipe ready, and isHeld reads
 * that as released.
 */
#include "FakeLogind.h"

#include <QDBusError>

#include <poll.h>
#include <unistd.h>

FakeLogind::~FakeLogind()
{
    // Only the kept read ends are closed here; the write ends went to the holders.
    for (const auto &inhibitor : m_inhibitors)
        ::close(inhibitor.watchFd);
}

bool FakeLogind::publish(QDBusConnection bus)
{
    return bus.registerObject(QStringLiteral("/org/freedesktop/login1"), this,
                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
        && bus.registerService(QStringLiteral("org.freedesktop.login1"));
}

QDBusUnixFileDescriptor FakeLogind::Inhibit(const QString &what, const QString &who, const QString &why,
                                            const QString &mode)
{
    // The signal fires before refuse is checked, so a test also sees refused requests.
    Q_EMIT inhibitRequested();
    if (refuse) {
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("inhibiting refused"));
        return {};
    }
    int ends[2];
    if (::pipe(ends) != 0) {
        sendErrorReply(QDBusError::Failed, QStringLiteral("pipe failed"));
        return {};
    }
    m_inhibitors.push_back({what, who, why, mode, ends[0]});
    // QDBusUnixFileDescriptor keeps its own duplicate, so ours can go now.
    QDBusUnixFileDescriptor handed(ends[1]);
    ::close(ends[1]);
    return handed;
}

bool FakeLogind::isHeld(size_t index) const
{
    pollfd p{m_inhibitors.at(index).watchFd, POLLIN, 0};
    // A zero timeout makes this a check that does not block. A return of 0 means no event, so the
    // writer is still open; at() throws for an index out of range.
    return ::poll(&p, 1, 0) == 0;
}

int FakeLogind::heldCount(const QString &what) const
{
    int count = 0;
    for (size_t i = 0; i < m_inhibitors.size(); ++i) {
        if (m_inhibitors[i].what == what && isHeld(i))
            ++count;
    }
    return count;
}
