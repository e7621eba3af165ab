/*
 * Asks the Secret Service over the session bus about the items QtKeychain stores, searching with
 * the same server and user attributes QtKeychain files them under. search sends one SearchItems
 * call with a time limit. It sorts the answer into unlocked, locked or absent, and sorts bus
 * errors into noService or unknown. state returns only that verdict. setLabel uses the unlocked
 * item paths to set each item's Label property, one call after another.
 */
#include "LintrelSharedPlatform/keychain/SecretServiceItems.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QLoggingCategory>
#include <QMap>

#include <qcoro/qcorodbuspendingcall.h>

Q_LOGGING_CATEGORY(lcSecretService, "lintrel.secretservice")

namespace lintrel {

namespace {

const QString s_sluzba = QStringLiteral("org.freedesktop.secrets");
// Limit for each D-Bus call in milliseconds: 10000 is ten seconds. A call that runs out gets an
// error that is not in withoutService, so search reports unknown.
constexpr int s_limitMs = 10000;

using Attributes = QMap<QString, QString>;
using Paths = QList<QDBusObjectPath>;

// The attributes QtKeychain files its items under.
Attributes attributes(const QString &service, const QString &account)
{
    // If these differ from the attributes an item was stored with, the search matches nothing and
    // reports absent.
    return {{QStringLiteral("server"), service}, {QStringLiteral("user"), account}};
}

// True for errors meaning nobody owns the Secret Service name or the bus connection is gone. These
// become noService; every other error becomes unknown.
bool withoutService(const QDBusError &error)
{
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::Disconnected:
        return true;
    default:
        // NameHasNoOwner is recognised by its error name, not by a type case.
        return error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
    }
}

// One search's outcome. state starts as unknown; unlocked holds the item paths that setLabel
// needs.
struct Search {
    SecretServiceItems::ItemState state = SecretServiceItems::ItemState::unknown;
    Paths unlocked;
};

[[nodiscard]] QCoro::Task<Search> search(QString service, QString account)
{
    // Registers the map type with Qt's D-Bus type system before the first call marshals it. A
    // function-local static is initialised exactly once, even when first calls race.
    static const bool s_registered = [] {
        qDBusRegisterMetaType<Attributes>();
        return true;
    }();
    Q_UNUSED(s_registered);
    Search result;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus there can be no Secret Service, so the answer is noService and no call
    // is made.
    if (!bus.isConnected()) {
        result.state = SecretServiceItems::ItemState::noService;
        co_return result;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(s_sluzba, QStringLiteral("/org/freedesktop/secrets"),
                                                       QStringLiteral("org.freedesktop.Secret.Service"),
                                                       QStringLiteral("SearchItems"));
    call << QVariant::fromValue(attributes(service, account));
    // SearchItems answers with two path lists: matching unlocked items first, locked items second.
    const QDBusPendingReply<Paths, Paths> reply = co_await bus.asyncCall(call, s_limitMs);
    if (reply.isError()) {
        result.state = withoutService(reply.error()) ? SecretServiceItems::ItemState::noService
                                                     : SecretServiceItems::ItemState::unknown;
        // Only unknown is logged. A missing service is an expected state on a desktop with another
        // backend.
        if (result.state == SecretServiceItems::ItemState::unknown)
            qCWarning(lcSecretService) << "searching for" << account << "failed:" << reply.error().name()
                                       << reply.error().message();
        co_return result;
    }
    result.unlocked = reply.argumentAt<0>();
    const Paths locked = reply.argumentAt<1>();
    // Unlocked is checked first, so an item found in both kinds of collection counts as unlocked.
    // Only when both lists are empty is it absent.
    if (!result.unlocked.isEmpty())
        result.state = SecretServiceItems::ItemState::unlocked;
    else if (!locked.isEmpty())
        result.state = SecretServiceItems::ItemState::locked;
    else
        result.state = SecretServiceItems::ItemState::absent;
    co_return result;
}

} // namespace

QCoro::Task<SecretServiceItems::ItemState> SecretServiceItems::state(QString service, QString account)
{
    const Search found = co_await search(std::move(service), std::move(account));
    co_return found.state;
}

QCoro::Task<bool> SecretServiceItems::setLabel(QString service, QString account, QString label)
{
    // account is copied, not moved, because the loop below still logs it.
    const Search found = co_await search(std::move(service), account);
    // Locked or absent items, a missing service and a failed search all leave unlocked empty, so
    // each of them returns false without further calls.
    if (found.unlocked.isEmpty())
        co_return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bool all = true;
    // Each unlocked match is labelled in turn. A failure is logged and makes the result false, but
    // the remaining items are still labelled.
    for (const QDBusObjectPath &item : found.unlocked) {
        QDBusMessage call = QDBusMessage::createMethodCall(s_sluzba, item.path(),
                                                           QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("Set"));
        // Properties.Set takes the interface name, the property name and the value. Wrapping the
        // label in QDBusVariant makes it travel as a D-Bus variant rather than a bare string.
        call << QStringLiteral("org.freedesktop.Secret.Item") << QStringLiteral("Label")
             << QVariant::fromValue(QDBusVariant(label));
        const QDBusPendingReply<> reply = co_await bus.asyncCall(call, s_limitMs);
        if (reply.isError()) {
            qCWarning(lcSecretService) << "labelling" << account << "failed:" << reply.error().name();
            all = false;
        }
    }
    co_return all;
}

} // namespace lintrel
