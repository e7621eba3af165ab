/*
 * Fakes the freedesktop notification service for tests. NotificationServerObject answers the bus
 * calls on its own thread: it records each Notify in a mutex-guarded list and tracks which ids are
 * still open. FakeNotificationServer runs on the main thread, reaches that object through server()
 * and posts work to its thread with QMetaObject::invokeMethod. The optional NotificationBubble
 * draws an X window that is mapped while the open list is non-empty, polling that list every 20
 * ms; a click unmaps it and asks the server to dismiss everything. Notify can be set to emit a
 * click before its reply, or to hold its replies until answerHeld() sends them.
 */
#include "FakeNotificationServer.h"

#include <QDBusConnection>
#include <QMutexLocker>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>

namespace {
const QString s_service = QStringLiteral("org.freedesktop.Notifications");
const QString s_path = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

/// The open notifications drawn as one window on the X display, on a
/// connection of its own; it follows the server's list as it changes.
class NotificationBubble
{
public:
    // Opens its own XCB connection. On a connection error or with no screen it returns early and
    // leaves m_window at 0, so follow() does nothing and onTop() reports false. Otherwise the
    // window is created unmapped, and follow() maps it at once if notifications are already open.
    NotificationBubble(const QRect &place, std::function<bool()> anyOpen, std::function<void()> dismiss)
        : m_anyOpen(std::move(anyOpen))
        , m_dismiss(std::move(dismiss))
    {
        // xcb_connect returns a connection object even when it fails, which is why the destructor
        // disconnects whenever m_connection is set.
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        if (!screen)
            return;
        m_window = xcb_generate_id(m_connection);
        // Unframed and unmoved by the window manager, as a bubble is.
        const uint32_t values[] = {0xf4f4f4, 1, XCB_EVENT_MASK_BUTTON_PRESS};
        // XCB takes the values in the order of their mask bits, lowest first: background pixel,
        // then override-redirect, then the event mask, which selects button presses only.
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, static_cast<int16_t>(place.x()),
                          static_cast<int16_t>(place.y()), static_cast<uint16_t>(place.width()),
                          static_cast<uint16_t>(place.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_flush(m_connection);
        // Events are read only when the connection's socket becomes readable, on the thread that
        // runs the event loop.
        m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { readEvents(); });
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { follow(); });
        // The open list changes on the server's thread and nothing signals the bubble, so the list
        // is polled every 20 ms.
        m_timer.start(20);
        follow();
    }

    // Stops the timer and the notifier before disconnecting, so neither callback can run on a
    // closed connection.
    ~NotificationBubble()
    {
        m_timer.stop();
        m_notifier.reset();
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    // First brings the map state in line with the open list, then raises the window. Returns false
    // when nothing is open or the window was never created.
    bool onTop()
    {
        follow();
        if (!m_mapped)
            return false;
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(m_connection, m_window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        // Done by the server before this returns.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        return true;
    }

private:
    // Maps or unmaps only when the open state differs from m_mapped, so a repeated call sends
    // nothing.
    void follow()
    {
        if (!m_window)
            return;
        const bool open = m_anyOpen();
        if (open == m_mapped)
            return;
        m_mapped = open;
        if (open)
            xcb_map_window(m_connection, m_window);
        else
            xcb_unmap_window(m_connection, m_window);
        xcb_flush(m_connection);
    }

    // Drains every queued event, since one readable signal may cover several. The high bit of the
    // type, which is set on events sent by another client, is masked off before comparing.
    void readEvents()
    {
        bool clicked = false;
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            clicked = clicked || (event->response_type & 0x7f) == XCB_BUTTON_PRESS;
            std::free(event);
        }
        // A click while the window is already unmapped is ignored, so dismiss runs at most once
        // per showing.
        if (!clicked || !m_mapped)
            return;
        // Gone at the click, before the server says so.
        xcb_unmap_window(m_connection, m_window);
        xcb_flush(m_connection);
        m_mapped = false;
        m_dismiss();
    }

    // Asked on the main thread whether the server holds any open notification.
    std::function<bool()> m_anyOpen;
    // Called once per accepted click; showBubble makes it post dismissAll to the server's thread.
    std::function<void()> m_dismiss;
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_window = 0;
    // Whether the window was last mapped; follow() compares it with m_anyOpen().
    bool m_mapped = false;
    QTimer m_timer;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// The object is exported with all its slots and signals under the notification service name and
// path.
FakeNotificationServer::FakeNotificationServer()
    : FakeSessionService(s_service, s_path, new NotificationServerObject,
                         QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals,
                         QStringLiteral("FakeNotificationServer"))
{}

FakeNotificationServer::~FakeNotificationServer() = default;

// The lambdas capture the server object, not this. Dismissal is posted to the object's thread
// because the click is handled on the main thread.
void FakeNotificationServer::showBubble(const QRect &place)
{
    NotificationServerObject *target = server();
    m_bubble = std::make_unique<NotificationBubble>(
        place, [target] { return !target->open().isEmpty(); },
        [target] { QMetaObject::invokeMethod(target, [target] { target->dismissAll(); }); });
}

void FakeNotificationServer::hideBubble()
{
    m_bubble.reset();
}

bool FakeNotificationServer::bubbleOnTop()
{
    // False when no bubble exists.
    return m_bubble && m_bubble->onTop();
}

// Posted to the object's thread, where the held answers must be sent.
void FakeNotificationServer::answerHeld()
{
    NotificationServerObject *target = server();
    QMetaObject::invokeMethod(target, [target] { target->sendHeldAnswers(); });
}

// Subscribes on the session bus to ActionInvoked from the notification service name and path.
ClickWatch::ClickWatch()
{
    QDBusConnection::sessionBus().connect(s_service, s_path, s_service, QStringLiteral("ActionInvoked"), this,
                                          SLOT(actionInvoked(uint, QString)));
}

void ClickWatch::actionInvoked(uint, const QString &)
{
    ++m_count;
}

// The signal is emitted on the object's own thread, like the signals it emits from its bus calls.
void FakeNotificationServer::invokeAction(uint id, const QString &key)
{
    NotificationServerObject *target = server();
    QMetaObject::invokeMethod(target, [target, id, key] { Q_EMIT target->ActionInvoked(id, key); });
}

QList<ReceivedNotification> NotificationServerObject::received() const
{
    const QMutexLocker lock(&m_mutex);
    return m_received;
}

QList<uint> NotificationServerObject::open() const
{
    const QMutexLocker lock(&m_mutex);
    return m_open;
}

void NotificationServerObject::setClickOnArrival(const QString &key)
{
    const QMutexLocker lock(&m_mutex);
    m_clickOnArrival = key;
}

// Empties the open list under the lock and emits outside it. A receiver on the same thread can
// then call open() or another locked method without deadlocking.
void NotificationServerObject::dismissAll()
{
    QList<uint> taken;
    {
        const QMutexLocker lock(&m_mutex);
        taken = std::exchange(m_open, {});
    }
    // Dismissed by the user.
    const QList<uint> dismissed = taken;
    for (const uint id : dismissed)
        Q_EMIT NotificationClosed(id, 2);
}

void NotificationServerObject::setHoldAnswers(bool hold)
{
    const QMutexLocker lock(&m_mutex);
    m_holdAnswers = hold;
}

// Takes the held replies under the lock, then sends each one outside it on the connection the call
// came in on, looked up by name; an empty list sends nothing.
void NotificationServerObject::sendHeldAnswers()
{
    QList<std::pair<QString, QDBusMessage>> taken;
    {
        const QMutexLocker lock(&m_mutex);
        taken = std::exchange(m_heldAnswers, {});
    }
    const QList<std::pair<QString, QDBusMessage>> held = taken;
    for (const auto &[connection, answer] : held)
        QDBusConnection(connection).send(answer);
}

QStringList NotificationServerObject::GetCapabilities()
{
    return {QStringLiteral("actions"), QStringLiteral("body")};
}

// QtDBus sends the return value and the three reference arguments as the call's four outputs, with
// the returned name first.
QString NotificationServerObject::GetServerInformation(QString &vendor, QString &version, QString &specVersion)
{
    vendor = QStringLiteral("Mivora tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("fake");
}

// Example: with m_lastId 3 and open {2, 3}, replacesId 2 reuses id 2 and leaves the open list
// unchanged, while replacesId 0 or 7 gets id 4, which is appended. Every call is appended to
// m_received, replacements included.
uint NotificationServerObject::Notify(const QString &appName, uint replacesId, const QString &, const QString &summary,
                                      const QString &body, const QStringList &actions, const QVariantMap &hints,
                                      int timeout)
{
    QMutexLocker lock(&m_mutex);
    ReceivedNotification notification;
    notification.id = replacesId != 0 && m_open.contains(replacesId) ? replacesId : ++m_lastId;
    notification.replacesId = replacesId;
    notification.appName = appName;
    notification.summary = summary;
    notification.body = body;
    notification.actions = actions;
    notification.hints = hints;
    notification.timeout = timeout;
    m_received.append(notification);
    if (!m_open.contains(notification.id))
        m_open.append(notification.id);
    const QString click = m_clickOnArrival;
    // When answers are held, the reply is built now from the incoming message and kept with the
    // connection's name; setDelayedReply stops QtDBus from sending the value returned below.
    if (m_holdAnswers) {
        setDelayedReply(true);
        m_heldAnswers.append({connection().name(), message().createReply(QVariant::fromValue(notification.id))});
    }
    // Unlocked before emitting, so receivers may call back into the locked methods.
    lock.unlock();
    // Sent before this call's reply: the app hears of the click first.
    if (!click.isEmpty())
        Q_EMIT ActionInvoked(notification.id, click);
    return notification.id;
}

// An id that is not open, whether unknown or already closed, emits nothing.
void NotificationServerObject::CloseNotification(uint id)
{
    {
        const QMutexLocker lock(&m_mutex);
        if (!m_open.removeOne(id))
            return;
    }
    // Closed by a call of the app.
    Q_EMIT NotificationClosed(id, 3);
}
