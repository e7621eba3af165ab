// The running instance answers the voice call on the session bus, the way
// a desktop shortcut bound to `mivora --voice` or to a D-Bus call reaches it.
#include "Wait.h"
#include "SingleInstance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>

#include <gtest/gtest.h>

TEST(SingleInstance, TheVoiceCallReachesTheRunningInstance)
{
    SingleInstance instance;
    ASSERT_EQ(instance.claim(false), SingleInstance::Vysledek::first);
    int hlasy = 0;
    QObject::connect(&instance, &SingleInstance::hlas, &instance, [&hlasy] { ++hlasy; });

    // A plain call from another client, as a desktop's shortcut would make it.
    QDBusConnection jinyKlient = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("jiny"));
    // Asynchronous: the instance answers from this very thread.
    jinyKlient.asyncCall(QDBusMessage::createMethodCall(SingleInstance::s_sluzba, SingleInstance::s_cesta,
                                                        QStringLiteral("app.mivora.Mivora"), QStringLiteral("Hlas")));
    ASSERT_TRUE(waitUntil([&] { return hlasy == 1; }));

    EXPECT_TRUE(SingleInstance::handOverVoice());
    EXPECT_EQ(hlasy, 2);
    QDBusConnection::disconnectFromBus(QStringLiteral("jiny"));
}
