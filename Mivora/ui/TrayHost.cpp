/*
 * Tells whether a tray host exists now, and reports once when one appears later, by either of two
 * routes. The StatusNotifier route asks the session bus for the watcher service and its
 * IsStatusNotifierHostRegistered property, and listens for the watcher registering or announcing a
 * host. The XEmbed route asks for the owner of the tray selection over the X connection Qt already
 * holds, and watches client messages to the root window through a native event filter. Both routes
 * end in hostRegistered, whose m_reported flag lets appeared fire at most once and makes the
 * filter ignore later events.
 */
#include "TrayHost.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QCoreApplication>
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
    // With no session bus or no watcher service there is no host to ask about, so the blocking
    // property call below is skipped.
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(s_watcher))
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(s_watcher, s_watcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    // Properties.Get takes an interface name and a property name; the watcher's interface has the
    // same name as its service.
    get << s_watcher << QStringLiteral("IsStatusNotifierHostRegistered");
    // Blocks the calling thread for at most 2000 ms; a timeout or an error comes back as a
    // non-reply message and counts as no host.
    const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // The property arrives wrapped in a D-Bus variant, so it is unwrapped twice before toBool.
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

const QByteArray s_traySelection = QByteArrayLiteral("_NET_SYSTEM_TRAY_S0");

xcb_connection_t *x11Connection()
{
    // Null when the Qt platform is not xcb or no QGuiApplication exists, so the XEmbed check and
    // watchXembed do nothing then.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// XCB_ATOM_NONE when the atom does not exist yet and `create` is false.
xcb_atom_t atom(xcb_connection_t *connection, const QByteArray &name, bool create)
{
    // only_if_exists is the inverse of create: a lookup that must not create the atom gets
    // XCB_ATOM_NONE for a name the server has never interned. A failed request also yields
    // XCB_ATOM_NONE.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, create ? 0 : 1, static_cast<uint16_t>(name.size()), name.constData()),
        nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t value = reply->atom;
    // xcb replies are allocated with malloc and belong to the caller.
    free(reply);
    return value;
}

// An X11 panel's tray owns the selection _NET_SYSTEM_TRAY_S<screen>.
bool xembedTray()
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return false;
    // Looked up without creating it: if no client ever interned the name, no tray can own the
    // selection.
    const xcb_atom_t selection = atom(connection, s_traySelection, false);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (!owner)
        return false;
    // A non-zero owner window means a tray manager holds the selection; the reply is freed either
    // way.
    const bool owned = owner->owner != XCB_WINDOW_NONE;
    free(owner);
    return owned;
}

} // namespace

bool TrayHost::available()
{
    // The X check runs only when the StatusNotifier answer is no.
    return statusNotifierHost() || xembedTray();
}

TrayHost::~TrayHost()
{
    // The filter is removed only if watchXembed installed it.
    if (m_filtering)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void TrayHost::watch()
{
    // The XEmbed watch is tried on every call, and its m_filtering guard makes repeats do nothing;
    // the bus setup below runs once because of m_watcher.
    watchXembed();
    if (m_watcher)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Reports the watcher service arriving later; a watcher alone is not enough, so
    // watcherRegistered still asks whether a host is behind it.
    m_watcher = new QDBusServiceWatcher(s_watcher, bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, &TrayHost::watcherRegistered);
    // A watcher may be there already, waiting for its host.
    bus.connect(s_watcher, s_watcherPath, s_watcher, QStringLiteral("StatusNotifierHostRegistered"), this,
                SLOT(hostRegistered()));
    // Covers a watcher that is already present, which serviceRegistered would not report.
    if (bus.interface()->isServiceRegistered(s_watcher))
        watcherRegistered();
}

void TrayHost::watchXembed()
{
    xcb_connection_t *connection = x11Connection();
    if (m_filtering || !connection)
        return;
    // Created rather than only looked up, so the filter has real atoms to compare even before any
    // tray has appeared.
    m_manager = atom(connection, QByteArrayLiteral("MANAGER"), true);
    m_traySelection = atom(connection, s_traySelection, true);
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup);
    if (m_manager == XCB_ATOM_NONE || m_traySelection == XCB_ATOM_NONE || !screen.data)
        return;
    // A new tray manager tells the clients through the root window's
    // structure events; Qt may not ask for those, so they are added to the
    // events Qt already takes from the root window.
    const xcb_window_t root = screen.data->root;
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, root), nullptr);
    // The root's event mask is kept per client, so Qt's own mask is read back and OR'd in and
    // setting it drops nothing Qt asked for; with no reply, only the structure events are
    // selected.
    const uint32_t mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    free(attributes);
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    // Flushed so the server applies the mask before the check below.
    xcb_flush(connection);
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_filtering = true;
    // Taken between the first look and now.
    if (xembedTray())
        hostRegistered();
}

bool TrayHost::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // After the report nothing more is needed; every event is passed on with false, so Qt's own
    // handling is never blocked.
    if (m_reported || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The high bit marks an event sent by another client, as a MANAGER message is, so it is masked
    // off before the type is compared.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto *client = reinterpret_cast<const xcb_client_message_event_t *>(event);
    // A MANAGER message carries the timestamp in data32[0] and the selection atom in data32[1];
    // only one that names the tray selection counts.
    if (client->format == 32 && client->type == m_manager && client->data.data32[1] == m_traySelection) {
        // Qt handles the message too, to find the new tray.
        QMetaObject::invokeMethod(this, &TrayHost::hostRegistered, Qt::QueuedConnection);
    }
    return false;
}

void TrayHost::watcherRegistered()
{
    // The watcher may register before any host does; then nothing is reported here, and the
    // StatusNotifierHostRegistered signal reports it later.
    if (statusNotifierHost())
        hostRegistered();
}

void TrayHost::hostRegistered()
{
    if (m_reported)
        return;
    // Set before emitting, so a slot that calls back in, or a queued call from the filter that is
    // still pending, does not emit a second time.
    m_reported = true;
    qCInfo(lcTrayHost) << "a tray host appeared";
    Q_EMIT appeared();
}
