#include "IdleSleepInhibitor.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QLoggingCategory>
#include <QUuid>
#include <QVariantMap>

#include <qcoro/qcorodbuspendingcall.h>

Q_LOGGING_CATEGORY(lcInhibitor, "mivora.bdelost.inhibitor")

namespace {

const QString s_portal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString s_portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString s_gnome = QStringLiteral("org.gnome.SessionManager");
const QString s_gnomePath = QStringLiteral("/org/gnome/SessionManager");
const QString s_powerManagement = QStringLiteral("org.freedesktop.PowerManagement");
const QString s_powerManagementPath = QStringLiteral("/org/freedesktop/PowerManagement/Inhibit");
const QString s_powerManagementInterface = QStringLiteral("org.freedesktop.PowerManagement.Inhibit");
const QString s_login1 = QStringLiteral("org.freedesktop.login1");
const QString s_login1Path = QStringLiteral("/org/freedesktop/login1");
const QString s_login1Interface = QStringLiteral("org.freedesktop.login1.Manager");
const QString s_application = QStringLiteral("Mivora");

// The portal's and the GNOME session's flag for "suspending the session";
// their idle flag (8) would keep the screen from blanking instead.
constexpr quint32 s_suspendFlag = 4;

QCoro::Task<QDBusMessage> call(QDBusConnection bus, QDBusMessage message, std::chrono::milliseconds limit)
{
    if (!bus.isConnected())
        co_return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
                                           QStringLiteral("no bus"));
    const QDBusPendingCall pending = bus.asyncCall(message, int(limit.count()));
    co_return co_await pending;
}

bool answered(const QDBusMessage &reply, const char *what)
{
    if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1)
        return true;
    qCDebug(lcInhibitor) << what << "gave no inhibitor:" << reply.errorName();
    return false;
}

} // namespace

QCoro::Task<std::unique_ptr<IdleSleepInhibitor>> IdleSleepInhibitor::take(Buses buses, QString reason)
{
    {
        auto message = QDBusMessage::createMethodCall(s_portal, s_portalPath, QStringLiteral("org.freedesktop.portal.Inhibit"),
                                                      QStringLiteral("Inhibit"));
        QVariantMap options;
        options.insert(QStringLiteral("reason"), reason);
        options.insert(QStringLiteral("handle_token"),
                       QStringLiteral("mivora") + QUuid::createUuid().toString(QUuid::Id128));
        message << QString() << s_suspendFlag << options;
        const QDBusMessage reply = co_await call(buses.session, message, buses.limit);
        if (answered(reply, "the portal")) {
            const auto request = reply.arguments().constFirst().value<QDBusObjectPath>();
            if (!request.path().isEmpty()) {
                std::unique_ptr<IdleSleepInhibitor> hold(new IdleSleepInhibitor(Layer::portal, buses.session));
                hold->m_request = request;
                co_return hold;
            }
        }
    }
    {
        auto message = QDBusMessage::createMethodCall(s_gnome, s_gnomePath, s_gnome, QStringLiteral("Inhibit"));
        message << s_application << quint32(0) << reason << s_suspendFlag;
        const QDBusMessage reply = co_await call(buses.session, message, buses.limit);
        if (answered(reply, "the GNOME session")) {
            std::unique_ptr<IdleSleepInhibitor> hold(new IdleSleepInhibitor(Layer::gnomeSession, buses.session));
            hold->m_cookie = reply.arguments().constFirst().toUInt();
            co_return hold;
        }
    }
    {
        auto message = QDBusMessage::createMethodCall(s_powerManagement, s_powerManagementPath,
                                                      s_powerManagementInterface, QStringLiteral("Inhibit"));
        message << s_application << reason;
        const QDBusMessage reply = co_await call(buses.session, message, buses.limit);
        if (answered(reply, "PowerManagement")) {
            std::unique_ptr<IdleSleepInhibitor> hold(new IdleSleepInhibitor(Layer::powerManagement, buses.session));
            hold->m_cookie = reply.arguments().constFirst().toUInt();
            co_return hold;
        }
    }
    {
        auto message = QDBusMessage::createMethodCall(s_login1, s_login1Path, s_login1Interface, QStringLiteral("Inhibit"));
        message << QStringLiteral("idle") << s_application << reason << QStringLiteral("block");
        const QDBusMessage reply = co_await call(buses.system, message, buses.limit);
        if (answered(reply, "logind")) {
            auto fd = reply.arguments().constFirst().value<QDBusUnixFileDescriptor>();
            if (fd.isValid()) {
                std::unique_ptr<IdleSleepInhibitor> hold(new IdleSleepInhibitor(Layer::logind, buses.system));
                hold->m_fd = std::move(fd);
                co_return hold;
            }
        }
    }
    qCInfo(lcInhibitor) << "no service holds idle suspend off";
    co_return std::unique_ptr<IdleSleepInhibitor>();
}

IdleSleepInhibitor::~IdleSleepInhibitor()
{
    // The release needs no answer: it is sent and the object goes at once.
    switch (m_layer) {
    case Layer::portal:
        m_bus.send(QDBusMessage::createMethodCall(s_portal, m_request.path(),
                                                  QStringLiteral("org.freedesktop.portal.Request"),
                                                  QStringLiteral("Close")));
        break;
    case Layer::gnomeSession: {
        auto message = QDBusMessage::createMethodCall(s_gnome, s_gnomePath, s_gnome, QStringLiteral("Uninhibit"));
        message << m_cookie;
        m_bus.send(message);
        break;
    }
    case Layer::powerManagement: {
        auto message = QDBusMessage::createMethodCall(s_powerManagement, s_powerManagementPath,
                                                      s_powerManagementInterface, QStringLiteral("UnInhibit"));
        message << m_cookie;
        m_bus.send(message);
        break;
    }
    case Layer::logind:
        // logind ends the inhibitor when its descriptor closes, with this member.
        break;
    }
}
