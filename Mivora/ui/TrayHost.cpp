#include "TrayHost.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <xcb/xcb.h>

Q_LOGGING_CATEGORY(lcTrayHost, "mivora.tray")

namespace {

const QString s_watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString s_watcherPath = QStringLiteral("/StatusNotifierWatcher");

// The watcher is there and says a host shows its items, as Qt itself asks.
bool statusNotifierHost()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(s_watcher))
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(s_watcher, s_watcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << s_watcher << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

// An X11 panel's tray owns the selection _NET_SYSTEM_TRAY_S<screen>.
bool xembedTray()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    const QByteArray name = QByteArrayLiteral("_NET_SYSTEM_TRAY_S0");
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t selection = atom->atom;
    free(atom);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (!owner)
        return false;
    const bool owned = owner->owner != XCB_WINDOW_NONE;
    free(owner);
    return owned;
}

} // namespace

bool TrayHost::available()
{
    return statusNotifierHost() || xembedTray();
}

void TrayHost::watch()
{
    if (m_watcher)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    m_watcher = new QDBusServiceWatcher(s_watcher, bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, &TrayHost::watcherRegistered);
    // A watcher may be there already, waiting for its host.
    bus.connect(s_watcher, s_watcherPath, s_watcher, QStringLiteral("StatusNotifierHostRegistered"), this,
                SLOT(hostRegistered()));
    if (bus.interface()->isServiceRegistered(s_watcher))
        watcherRegistered();
}

void TrayHost::watcherRegistered()
{
    if (statusNotifierHost())
        hostRegistered();
}

void TrayHost::hostRegistered()
{
    if (m_reported)
        return;
    m_reported = true;
    qCInfo(lcTrayHost) << "a tray host appeared";
    Q_EMIT appeared();
}
