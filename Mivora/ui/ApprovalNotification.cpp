#include "ApprovalNotification.h"

#include "Localize.h"
#include "Schvalovani.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QPointer>
#include <QVariantMap>

#include <utility>

Q_LOGGING_CATEGORY(lcApprovalNotification, "mivora.approvals.notification")

namespace {

const QString s_service = QStringLiteral("org.freedesktop.Notifications");
const QString s_path = QStringLiteral("/org/freedesktop/Notifications");
const QString s_interface = QStringLiteral("org.freedesktop.Notifications");
// The one action. Servers that draw actions as buttons draw this one too
// (xfce4-notifyd), the others open it on a click on the bubble (GNOME,
// KDE); a second action under the same label would show two buttons.
const QString s_defaultAction = QStringLiteral("default");

void closeNotification(uint id)
{
    QDBusMessage withdraw =
        QDBusMessage::createMethodCall(s_service, s_path, s_interface, QStringLiteral("CloseNotification"));
    withdraw << id;
    QDBusConnection::sessionBus().asyncCall(withdraw);
}

} // namespace

ApprovalNotification::ApprovalNotification(Schvalovani &approvals, std::function<void()> open,
                                           std::function<bool()> inView, QObject *parent)
    : QObject(parent)
    , m_approvals(approvals)
    , m_open(std::move(open))
    , m_inView(std::move(inView))
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(s_service, s_path, s_interface, QStringLiteral("ActionInvoked"), this,
                SLOT(actionInvoked(uint, QString)));
    bus.connect(s_service, s_path, s_interface, QStringLiteral("NotificationClosed"), this,
                SLOT(notificationClosed(uint, uint)));
    connect(&m_approvals, &Schvalovani::zadostChanged, this, &ApprovalNotification::update);
    update();
}

ApprovalNotification::~ApprovalNotification()
{
    close();
}

void ApprovalNotification::update()
{
    const auto &request = m_approvals.zadost();
    const QString id = request ? QString::fromStdString(request->id) : QString();
    if (id == m_requestId)
        return;
    close();
    if (id.isEmpty())
        return;
    m_requestId = id;
    m_seen = m_inView && m_inView();
    if (!m_seen)
        show();
}

void ApprovalNotification::updateLanguage()
{
    if (!m_requestId.isEmpty() && !m_seen)
        show();
}

void ApprovalNotification::requestInView()
{
    if (m_requestId.isEmpty() || m_seen)
        return;
    m_seen = true;
    withdraw();
}

void ApprovalNotification::show()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The title comes from the services in Czech; the whole text is in the
    // app's language.
    const QString summary =
        formatText(lokalizuj(QStringLiteral("Čeká na potvrzení: %@")), {lokalizuj(m_approvals.nadpis())});
    const QString body = lokalizuj(QStringLiteral("Potvrď nebo zamítni v okně Mivora nebo na telefonu."));
    const QString show = lokalizuj(QStringLiteral("Zobrazit žádost"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("app.mivora.Mivora"));
    hints.insert(QStringLiteral("category"), QStringLiteral("im"));
    // Critical: the request is refused unless the user acts within minutes.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(2));
    QDBusMessage notify = QDBusMessage::createMethodCall(s_service, s_path, s_interface, QStringLiteral("Notify"));
    notify << QStringLiteral("Mivora") << m_id << QStringLiteral("dialog-warning") << summary << body
           << QStringList{s_defaultAction, show} << hints
           << 0; // never expires: withdrawn when the request ends
    const quint64 generation = ++m_generation;
    m_earlyActions.clear();
    // The answer may come after this object is gone, with the windows that
    // owned it: its notification is withdrawn then all the same, or it
    // would stay on the desktop for good (it never expires).
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(notify), QCoreApplication::instance());
    const QPointer<ApprovalNotification> self(this);
    connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [self, generation](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<uint> reply = *call;
        if (reply.isError()) {
            qCInfo(lcApprovalNotification) << "no desktop notification:" << reply.error().name();
            return;
        }
        const uint id = reply.value();
        if (self && generation == self->m_generation) {
            self->m_id = id;
            // The user may have clicked before this answer came through.
            const bool clicked = self->m_earlyActions.contains(id);
            self->m_earlyActions.clear();
            if (clicked && self->m_open)
                self->m_open();
            return;
        }
        // The request ended, another replaced it, or this object went,
        // before the server answered.
        if (!self || id != self->m_id)
            closeNotification(id);
    });
}

void ApprovalNotification::close()
{
    if (m_requestId.isEmpty())
        return;
    m_requestId.clear();
    m_seen = false;
    withdraw();
}

void ApprovalNotification::withdraw()
{
    // A Notify still on its way is withdrawn once its answer comes.
    ++m_generation;
    m_earlyActions.clear();
    if (m_id == 0)
        return;
    closeNotification(std::exchange(m_id, 0));
}

void ApprovalNotification::actionInvoked(uint id, const QString &action)
{
    if (id == 0 || action != s_defaultAction)
        return;
    if (m_id == 0 && !m_requestId.isEmpty() && !m_seen) {
        // The server's signal can overtake its answer to Notify: the id is
        // kept until the answer says whether it is ours. Another app's
        // notifications may be clicked meanwhile, so a few are kept.
        if (m_earlyActions.size() >= 8)
            m_earlyActions.removeFirst();
        m_earlyActions.append(id);
        return;
    }
    if (id != m_id)
        return;
    if (m_open)
        m_open();
}

void ApprovalNotification::notificationClosed(uint id, uint)
{
    // Dismissed by the user or the server: a later update makes a new one.
    if (id != 0 && id == m_id)
        m_id = 0;
}
