// The GlobalShortcuts portal source against a fake portal on the test
// session bus: session, binding, activations, refusals.
#include "Wait.h"
#include "PortalShortcutSource.h"

#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Answers like xdg-desktop-portal: each call returns its request handle at
// once and the outcome follows as that request's Response signal.
class FakePortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")

public:
    // The fake uses its own connection named "falesnyPortal", so it has a unique name separate
    // from the session-bus connection the source uses. Its calls and signals therefore come from a
    // real, distinct sender. When globalniZkratky is false, only adaptors are exported and this
    // object has none, so GlobalShortcuts cannot be called at all.
    explicit FakePortal(bool globalniZkratky)
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("falesnyPortal")))
    {
        // These registrations let the D-Bus layer unpack BindShortcuts' array of shortcuts into
        // the slot's QList<PortalShortcut> argument.
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<QList<PortalShortcut>>();
        m_bus.registerObject(PortalShortcutSource::s_cesta, this,
                                  globalniZkratky ? QDBusConnection::ExportScriptableSlots
                                                  : QDBusConnection::ExportAdaptors);
        m_bus.registerService(PortalShortcutSource::s_sluzba);
    }

    // The service and the object are released before the connection closes. This lets the next
    // FakePortal, for example in the refusal test's loop, register the same name and path again.
    ~FakePortal() override
    {
        m_bus.unregisterService(PortalShortcutSource::s_sluzba);
        m_bus.unregisterObject(PortalShortcutSource::s_cesta);
        QDBusConnection::disconnectFromBus(QStringLiteral("falesnyPortal"));
    }

    // Emits Activated from the portal's path with a session handle, a shortcut id, timestamp 1 and
    // empty options. The session and id are chosen by the test, so it can send matching and
    // non-matching activations.
    void aktivuj(const QString &relace, const QString &id)
    {
        QDBusMessage signal = QDBusMessage::createSignal(PortalShortcutSource::s_cesta, PortalShortcutSource::s_interface,
                                                         QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(relace)) << id << qulonglong(1) << QVariantMap();
        m_bus.send(signal);
    }

    // m_odpovedVazby is the Response code for a bind on the right session, 0 by default.
    // m_odpovedi counts Response signals actually sent, so 2 means CreateSession and BindShortcuts
    // have both been answered.
    uint m_odpovedVazby = 0;
    int m_odpovedi = 0;
    QString m_relace;
    QList<PortalShortcut> m_svazane;

public Q_SLOTS:
    // Builds the session handle from the caller's sender and its session_handle_token. For
    // example, sender ":1.42" with token "abc" gives ".../session/1_42/abc".
    Q_SCRIPTABLE QDBusObjectPath CreateSession(const QVariantMap &volby)
    {
        m_relace = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                       .arg(odesilatel(), volby.value(QStringLiteral("session_handle_token")).toString());
        return respond(volby, 0, {{QStringLiteral("session_handle"), m_relace}});
    }

    // Only a bind on the session this fake handed out stores the shortcuts and gets
    // m_odpovedVazby. Any other path is answered with code 2 and leaves m_svazane unchanged.
    Q_SCRIPTABLE QDBusObjectPath BindShortcuts(const QDBusObjectPath &relace, const QList<PortalShortcut> &zkratky,
                                               const QString &, const QVariantMap &volby)
    {
        if (relace.path() == m_relace)
            m_svazane = zkratky;
        return respond(volby, relace.path() == m_relace ? m_odpovedVazby : 2, {});
    }

private:
    // Drops the leading ':' of the caller's unique name and turns dots into underscores, so
    // ":1.42" becomes "1_42".
    QString odesilatel() const { return message().service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_')); }

    // The request path depends only on the sender and the caller's handle_token. A client can
    // therefore know it and listen for the Response before making the call.
    QDBusObjectPath respond(const QVariantMap &volby, uint kod, const QVariantMap &vysledky)
    {
        const QString pozadavek = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                      .arg(odesilatel(), volby.value(QStringLiteral("handle_token")).toString());
        // A zero-delay timer sends the Response after this method's reply has gone out. This
        // matches the order described above the class: handle first, outcome second.
        QTimer::singleShot(0, this, [this, pozadavek, kod, vysledky] {
            QDBusMessage signal = QDBusMessage::createSignal(pozadavek, QStringLiteral("org.freedesktop.portal.Request"),
                                                             QStringLiteral("Response"));
            signal << kod << vysledky;
            m_bus.send(signal);
            ++m_odpovedi;
        });
        return QDBusObjectPath(pozadavek);
    }

    QDBusConnection m_bus;
};

struct Counts {
    int activated = 0;
    int unavailable = 0;
};

// The counting lambdas hold pocty by reference, so the Counts must outlive the returned source.
// They use z as context, so they disconnect when the source is destroyed.
std::unique_ptr<PortalShortcutSource> zdroj(Counts &pocty)
{
    auto z = std::make_unique<PortalShortcutSource>(QDBusConnection::sessionBus());
    QObject::connect(z.get(), &ShortcutSource::activated, z.get(), [&pocty] { ++pocty.activated; });
    QObject::connect(z.get(), &ShortcutSource::unavailable, z.get(), [&pocty] { ++pocty.unavailable; });
    return z;
}

} // namespace

// Each hotkey maps to the portal's trigger text: modifiers come first, in the order CTRL, SHIFT,
// ALT, LOGO, and letters are lowercased. The Fn hotkey gets the same text as the default one. A
// key the notation cannot name, as in the last case, gives an empty string.
TEST(PortalShortcutSource, TriggerTextsInThePortalsNotation)
{
    const struct {
        MacHotkey zkratka;
        const char *text;
    } pripady[] = {
        {MacHotkey::defaultHotkey(), "CTRL+ALT+space"},
        {MacHotkey::fn(), "CTRL+ALT+space"},
        {{MacHotkey::Kind::key, MacHotkey::keyCodeFor(Qt::Key_K),
          MacHotkey::control | MacHotkey::shift | MacHotkey::command, QStringLiteral("K")},
         "CTRL+SHIFT+LOGO+k"},
        {{MacHotkey::Kind::key, MacHotkey::keyCodeFor(Qt::Key_Return), MacHotkey::option, QStringLiteral("Return")},
         "ALT+Return"},
        {{MacHotkey::Kind::key, MacHotkey::keyCodeFor(Qt::Key_F5), 0, QString()}, "F5"},
        {{MacHotkey::Kind::key, MacHotkey::keyCodeFor(0x010C), 0, QStringLiteral("Č")}, ""},
    };
    for (const auto &p : pripady)
        EXPECT_EQ(PortalShortcutSource::trigger(p.zkratka), QString::fromUtf8(p.text)) << p.text;
}

TEST(PortalShortcutSource, BindsTheShortcutAndHearsOnlyItsOwnActivations)
{
    FakePortal portal(true);
    Counts pocty;
    auto z = zdroj(pocty);
    // watch returning true only means the requests went out. Binding ends when both Responses,
    // from CreateSession and BindShortcuts, have been sent.
    ASSERT_TRUE(z->watch(MacHotkey::defaultHotkey()));
    ASSERT_TRUE(waitUntil([&] { return portal.m_odpovedi == 2; }));
    ASSERT_EQ(portal.m_svazane.size(), 1);
    EXPECT_EQ(portal.m_svazane.front().id, QStringLiteral("voice"));
    EXPECT_EQ(portal.m_svazane.front().properties.value(QStringLiteral("description")).toString(),
              QStringLiteral("Hlasový rozhovor Mivora"));
    EXPECT_EQ(portal.m_svazane.front().properties.value(QStringLiteral("preferred_trigger")).toString(),
              QStringLiteral("CTRL+ALT+space"));

    // Signals of one sender keep their order: the binding's Response is in.
    portal.aktivuj(portal.m_relace, QStringLiteral("voice"));
    ASSERT_TRUE(waitUntil([&] { return pocty.activated == 1; }));
    // A foreign session and a foreign id must both be ignored. Once the third activation is
    // counted, the two before it have already been delivered, so a count of exactly 2 proves they
    // were dropped.
    portal.aktivuj(portal.m_relace + QStringLiteral("x"), QStringLiteral("voice"));
    portal.aktivuj(portal.m_relace, QStringLiteral("other"));
    portal.aktivuj(portal.m_relace, QStringLiteral("voice"));
    ASSERT_TRUE(waitUntil([&] { return pocty.activated == 2; }));
    EXPECT_EQ(pocty.activated, 2);
    EXPECT_EQ(pocty.unavailable, 0);

    // A new shortcut is bound again in the same session.
    const MacHotkey ctrlShiftK{MacHotkey::Kind::key, MacHotkey::keyCodeFor(Qt::Key_K),
                               MacHotkey::control | MacHotkey::shift, QStringLiteral("K")};
    // Rebinding reuses the existing session. The wait ends when the stored preferred_trigger
    // becomes the new hotkey's text.
    ASSERT_TRUE(z->watch(ctrlShiftK));
    ASSERT_TRUE(waitUntil([&] {
        return portal.m_svazane.front().properties.value(QStringLiteral("preferred_trigger")).toString()
            == QStringLiteral("CTRL+SHIFT+k");
    }));
}

TEST(PortalShortcutSource, ARefusalOrAMissingInterfaceIsReported)
{
    // With true, the portal answers the bind with code 1. With false, the interface is not
    // exported, so the call fails. Either way the source must emit unavailable exactly once.
    for (const bool globalniZkratky : {true, false}) {
        FakePortal portal(globalniZkratky);
        portal.m_odpovedVazby = 1; // the user cancelled the dialog
        Counts pocty;
        auto z = zdroj(pocty);
        EXPECT_TRUE(z->watch(MacHotkey::defaultHotkey()));
        ASSERT_TRUE(waitUntil([&] { return pocty.unavailable == 1; })) << globalniZkratky;
        // Once failed, it says so at once.
        EXPECT_FALSE(z->watch(MacHotkey::defaultHotkey()));
    }
}

TEST(PortalShortcutSource, WithoutAPortalNothingIsWatched)
{
    // Every FakePortal from the earlier tests has unregistered its service by now, so no portal is
    // on the bus.
    ASSERT_FALSE(PortalShortcutSource::jeDostupny(QDBusConnection::sessionBus()));
    Counts pocty;
    auto z = zdroj(pocty);
    EXPECT_FALSE(z->watch(MacHotkey::defaultHotkey()));
}

#include "TestPortalShortcutSource.moc"
