#include "PrivateKeyring.h"

#include "Wait.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace mivoratest {

namespace {

// The daemon keeps every byte it reads as the password, the newline too
// (as the session's script gives it).
const QByteArray s_password = QByteArrayLiteral("mivora-test\n");
const QString s_secrets = QStringLiteral("org.freedesktop.secrets");

// A session bus that starts no service on demand: no keyring comes up
// unless the test starts one.
const char s_busWithoutServices[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:tmpdir=/tmp</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

bool secretsOnTheBus()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(s_secrets).value();
}

QString defaultCollection()
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(s_secrets, QStringLiteral("/org/freedesktop/secrets"),
                                       QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
    call << QStringLiteral("default");
    const QDBusReply<QDBusObjectPath> reply = QDBusConnection::sessionBus().call(call);
    return reply.isValid() ? reply.value().path() : QString();
}

} // namespace

bool inPrivateKeyring()
{
    return qEnvironmentVariableIsSet("MIVORA_PRIVATE_KEYRING");
}

void runInPrivateKeyring(KeyringAtStart start)
{
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    ASSERT_NE(test, nullptr);
    QTemporaryDir sandbox;
    ASSERT_TRUE(sandbox.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MIVORA_PRIVATE_KEYRING"), QStringLiteral("1"));
    for (const char *folder : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString path = sandbox.filePath(QString::fromLatin1(folder).toLower());
        ASSERT_TRUE(QDir().mkpath(path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QString::fromLatin1(folder), path);
    }
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("GNOME_KEYRING_CONTROL"));
    // No display: nothing can put up an unlock prompt, as on a machine
    // where nobody answers it.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // The keyring lives as long as the test: its daemon ends with the bus.
    QString script = QStringLiteral("exec \"$@\"\n");
    QStringList busArguments;
    if (start == KeyringAtStart::unlocked) {
        script =
            QStringLiteral("eval \"$(printf 'mivora-test\\n' | gnome-keyring-daemon --unlock --components=secrets)\"\n")
            + script;
    } else {
        const QString config = sandbox.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(s_busWithoutServices);
        file.close();
        busArguments << QStringLiteral("--config-file=") + config;
    }
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(
        QStringLiteral("dbus-run-session"),
        busArguments
            + QStringList{QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                          QStringLiteral("sh"), QCoreApplication::applicationFilePath(),
                          QStringLiteral("--gtest_filter=%1.%2")
                              .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()))});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}

bool startKeyring()
{
    QProcess daemon;
    daemon.start(QStringLiteral("gnome-keyring-daemon"),
                 {QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!daemon.waitForStarted(10000))
        return false;
    daemon.write(s_password);
    daemon.closeWriteChannel();
    // It forks and the first process ends once the daemon runs.
    if (!daemon.waitForFinished(20000) || daemon.exitCode() != 0)
        return false;
    return waitUntil([] { return secretsOnTheBus(); });
}

bool stopKeyring()
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    const QDBusReply<uint> pid = bus->servicePid(s_secrets);
    if (!pid.isValid() || pid.value() == 0)
        return false;
    // The daemon this test started, ended by its process id.
    if (::kill(static_cast<pid_t>(pid.value()), SIGTERM) != 0)
        return false;
    return waitUntil([] { return !secretsOnTheBus(); });
}

bool lockKeyring()
{
    const QString collection = defaultCollection();
    if (collection.isEmpty())
        return false;
    QDBusMessage lock =
        QDBusMessage::createMethodCall(s_secrets, QStringLiteral("/org/freedesktop/secrets"),
                                       QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
    lock << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(collection)});
    return QDBusConnection::sessionBus().call(lock).type() == QDBusMessage::ReplyMessage;
}

bool unlockKeyring()
{
    const QString collection = defaultCollection();
    if (collection.isEmpty())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The password travels in a plain session of this connection.
    QDBusMessage open =
        QDBusMessage::createMethodCall(s_secrets, QStringLiteral("/org/freedesktop/secrets"),
                                       QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("OpenSession"));
    open << QStringLiteral("plain") << QVariant::fromValue(QDBusVariant(QString()));
    const QDBusMessage opened = bus.call(open);
    if (opened.type() != QDBusMessage::ReplyMessage || opened.arguments().size() != 2)
        return false;
    const QDBusObjectPath session = opened.arguments().at(1).value<QDBusObjectPath>();
    QDBusArgument secret;
    secret.beginStructure();
    secret << session << QByteArray() << s_password << QStringLiteral("text/plain");
    secret.endStructure();
    // gnome-keyring's own call behind its unlock prompt.
    QDBusMessage unlock =
        QDBusMessage::createMethodCall(s_secrets, QStringLiteral("/org/freedesktop/secrets"),
                                       QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
                                       QStringLiteral("UnlockWithMasterPassword"));
    unlock << QVariant::fromValue(QDBusObjectPath(collection)) << QVariant::fromValue(secret);
    const QDBusMessage unlocked = bus.call(unlock);
    if (unlocked.type() != QDBusMessage::ReplyMessage)
        ADD_FAILURE() << "the keyring stays locked: " << unlocked.errorMessage().toStdString();
    return unlocked.type() == QDBusMessage::ReplyMessage;
}

} // namespace mivoratest
