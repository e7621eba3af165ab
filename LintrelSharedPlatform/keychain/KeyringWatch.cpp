#include "LintrelSharedPlatform/keychain/KeyringWatch.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QLibrary>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcKeyringWatch, "lintrel.identity.watch")

namespace lintrel {

namespace {

const QString s_service = QStringLiteral("org.freedesktop.secrets");
const QString s_path = QStringLiteral("/org/freedesktop/secrets");
const QString s_interface = QStringLiteral("org.freedesktop.Secret.Service");

// Long enough to take a burst of signals as one, short enough to go unnoticed.
constexpr int s_settleMs = 200;

// QtKeychain reaches the Secret Service through libsecret, which it loads
// at run time; libsecret keeps one connection with an open session for the
// whole process. A keyring started anew does not know that session, and
// every later read would fail with "The session does not exist". Dropping
// libsecret's connection makes the next read open a fresh one.
void forgetStaleSecretServiceSession()
{
    QLibrary libsecret(QStringLiteral("secret-1"), 0);
    using Disconnect = void (*)();
    const auto disconnect = reinterpret_cast<Disconnect>(libsecret.resolve("secret_service_disconnect"));
    if (disconnect)
        disconnect();
    else
        qCWarning(lcKeyringWatch) << "libsecret's connection could not be renewed:" << libsecret.errorString();
}

} // namespace

KeyringWatch::KeyringWatch(QObject *parent)
    : QObject(parent)
    , m_service(s_service, QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForRegistration)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(s_settleMs);
    connect(&m_settle, &QTimer::timeout, this, &KeyringWatch::changed);
    connect(&m_service, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        qCInfo(lcKeyringWatch) << "a Secret Service appeared on the session bus";
        forgetStaleSecretServiceSession();
        m_settle.start();
    });
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A locked collection that is unlocked changes; a new default keyring is
    // created. The bus follows the service's owner, so these hold for a
    // keyring started later too.
    for (const QString &signal : {QStringLiteral("CollectionChanged"), QStringLiteral("CollectionCreated")}) {
        if (!bus.connect(s_service, s_path, s_interface, signal, this, SLOT(collectionChanged(QDBusObjectPath))))
            qCWarning(lcKeyringWatch) << "cannot follow" << signal << "of the Secret Service";
    }
}

void KeyringWatch::collectionChanged(const QDBusObjectPath &collection)
{
    qCDebug(lcKeyringWatch) << "collection changed:" << collection.path();
    m_settle.start();
}

} // namespace lintrel
