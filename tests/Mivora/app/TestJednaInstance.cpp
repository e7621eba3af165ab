// The running instance answers the voice call on the session bus, the way
// a desktop shortcut bound to `mivora --voice` or to a D-Bus call reaches it.
#include "Wait.h"
#include "JednaInstance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>

#include <gtest/gtest.h>

TEST(JednaInstance, TheVoiceCallReachesTheRunningInstance)
{
    JednaInstance instance;
    ASSERT_EQ(instance.zaber(false), JednaInstance::Vysledek::prvni);
    int hlasy = 0;
    QObject::connect(&instance, &JednaInstance::hlas, &instance, [&hlasy] { ++hlasy; });

    // A plain call from another client, as a desktop's shortcut would make it.
    QDBusConnection jinyKlient = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("jiny"));
    // Asynchronous: the instance answers from this very thread.
    jinyKlient.asyncCall(QDBusMessage::createMethodCall(JednaInstance::s_sluzba, JednaInstance::s_cesta,
                                                        QStringLiteral("app.mivora.Mivora"), QStringLiteral("Hlas")));
    ASSERT_TRUE(waitUntil([&] { return hlasy == 1; }));

    EXPECT_TRUE(JednaInstance::predejHlas());
    EXPECT_EQ(hlasy, 2);
    QDBusConnection::disconnectFromBus(QStringLiteral("jiny"));
}
