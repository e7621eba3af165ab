// Keep-awake, sleep and launch at login against a private bus with fake
// logind and UPower daemons, fake power_supply trees and a temporary
// autostart folder.
#include "Bdelost.h"
#include "Wait.h"
#include "Files.h"
#include "FakeGnomeSession.h"
#include "FakeLogind.h"
#include "FakePortalInhibit.h"
#include "FakePowerManagement.h"
#include "FakeUPower.h"
#include "PrivateSystemBus.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The reason text every test expects on an inhibitor, whichever service ends up holding it:
// logind, the portal, the GNOME session or PowerManagement.
const QString s_duvod = QStringLiteral("Mivora for Mac má zůstat dostupný pro telefon.");

// Each test gets a temporary folder, a private bus with fake logind and UPower published on one
// connection, a second connection for the app, and an INI settings file inside the folder, so
// nothing reaches the real system or the user's configuration.
class BdelostTest : public ::testing::Test
{
protected:
    // The fakes are published before any test body runs. Every Bdelost created later therefore
    // finds logind and UPower already on the bus when its first checks start.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_bus.isRunning()) << "dbus-daemon did not start";
        // The fakes and the app use separate named connections to the same bus. The app's calls
        // then reach the fakes as they would reach real daemons from another process.
        m_sluzby = m_bus.connect(QStringLiteral("fakes"));
        ASSERT_TRUE(m_sluzby.isConnected());
        ASSERT_TRUE(m_logind.publish(m_sluzby));
        ASSERT_TRUE(m_upower.publish(m_sluzby));
        m_aplikace = m_bus.connect(QStringLiteral("app"));
        ASSERT_TRUE(m_aplikace.isConnected());
        m_settings = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    }

    // In the default environment, bus is the private bus with the fakes. relace is a connection
    // that cannot connect, so no desktop inhibitor service is found there. The autostart file and
    // power_supply tree point into the temporary folder.
    Bdelost::Environment appEnvironment()
    {
        Bdelost::Environment p;
        p.bus = m_aplikace;
        p.relace = odpojena();
        p.autostartSoubor = autostart();
        p.powerSources = m_dir.filePath(QStringLiteral("power_supply"));
        // This path only has to appear in the autostart Exec line. Nothing checks that it exists.
        p.program = QStringLiteral("/opt/mivora/bin/mivora");
        return p;
    }

    // Neither config nor config/autostart exists until registering creates them.
    QString autostart() const { return m_dir.filePath(QStringLiteral("config/autostart/mivora.desktop")); }

    // Creation starts its checks without waiting; these finish them.
    std::unique_ptr<Bdelost> create(Bdelost::Environment p)
    {
        // Bdelost keeps the settings by reference, so m_settings must outlive each object that
        // create returns. Fixture members are destroyed after the test body's locals, so it does.
        auto b = std::make_unique<Bdelost>(*m_settings, std::move(p));
        // Waiting here makes the power state settled on return. Tests can then read naNapajeni
        // without polling.
        QCoro::waitFor(b->zkontrolujNapajeni());
        // Construction already started its own update. This second one takes another inhibitor,
        // and the keep-awake tests check that the older one is given back.
        QCoro::waitFor(b->aktualizujAktivitu());
        return b;
    }
    std::unique_ptr<Bdelost> create() { return create(appEnvironment()); }

    // Each call connects to a socket named nic in the temporary folder, where nothing listens. The
    // returned connection is never connected and stands for "no bus".
    QDBusConnection odpojena()
    {
        return QDBusConnection::connectToBus(QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("nic")),
                                             QStringLiteral("odpojena"));
    }

    QTemporaryDir m_dir;
    PrivateSystemBus m_bus;
    // Constructed with an empty name and not connected until SetUp assigns the real connections.
    QDBusConnection m_sluzby{QString()};
    QDBusConnection m_aplikace{QString()};
    // Members are destroyed in reverse order. The settings go first, then the fakes, then the
    // connections, then the bus daemon, and the folder they all live in goes last.
    FakeLogind m_logind;
    FakeUPower m_upower;
    // Held by pointer because the file path is only usable once SetUp has checked the folder is
    // valid.
    std::unique_ptr<QSettings> m_settings;
};

// Each battery state gets a fresh Bdelost. It reads UPower's on-battery flag and reports the
// opposite as naNapajeni.
TEST_F(BdelostTest, PowerComesFromUPowerOnBattery)
{
    for (const bool naBaterii : {false, true}) {
        m_upower.setOnBattery(naBaterii);
        auto b = create();
        EXPECT_EQ(b->naNapajeni(), !naBaterii);
    }
}

// Without UPower (or without any bus) the power_supply tree decides; without
// that either the machine counts as on battery.
TEST_F(BdelostTest, PowerFallsBackToSysfsTable)
{
    // One fake sysfs source. Its type file is always written, while online, status and scope are
    // written only when non-empty.
    struct Source {
        QString jmeno;
        QByteArray typ, online, status, scope;
    };
    // slozkaExistuje false leaves the power_supply folder missing altogether. naNapajeni is the
    // expected answer.
    struct Case {
        const char *nazev;
        bool slozkaExistuje;
        std::vector<Source> zdroje;
        bool naNapajeni;
    };
    // Worked cases: a mains source reading 1 wins over a discharging battery. A battery with scope
    // Device, such as a mouse, never makes the machine count as on battery. A discharging laptop
    // battery still means battery when a mouse reports Full.
    const std::vector<Case> pripady = {
        {"no power_supply folder", false, {}, false},
        {"desktop without sources", true, {}, true},
        {"mains online", true, {{"AC", "Mains", "1", {}, {}}, {"BAT0", "Battery", {}, "Discharging", {}}}, true},
        {"mains offline", true, {{"AC", "Mains", "0", {}, {}}, {"BAT0", "Battery", {}, "Discharging", {}}}, false},
        {"battery full", true, {{"BAT0", "Battery", {}, "Full", {}}}, true},
        {"battery charging", true, {{"BAT0", "Battery", {}, "Charging", {}}}, true},
        {"only a mouse battery", true, {{"hidpp_battery_0", "Battery", {}, "Discharging", "Device"}}, true},
        {"laptop and mouse on battery", true,
         {{"BAT0", "Battery", {}, "Discharging", {}}, {"hidpp_battery_0", "Battery", {}, "Full", "Device"}}, false},
        {"usb-c charger", true, {{"ucsi-source-psy", "USB", "1", {}, {}}, {"BAT1", "Battery", {}, "Discharging", {}}},
         true},
    };
    // UPower is removed once for the whole loop, so every case falls back to the files.
    ASSERT_TRUE(m_sluzby.unregisterService(QStringLiteral("org.freedesktop.UPower")));
    int n = 0;
    for (const auto &errorCase : pripady) {
        // Each case runs twice, once on a bus that lacks UPower and once with no bus at all. The
        // answer must match both times.
        for (const bool sBusem : {true, false}) {
            SCOPED_TRACE(std::string(errorCase.nazev) + (sBusem ? " (bus without UPower)" : " (no bus)"));
            auto p = appEnvironment();
            // Each run gets its own folder (ps1, ps2, …), so one case's sources never leak into
            // the next.
            p.powerSources = m_dir.filePath(QStringLiteral("ps%1").arg(++n));
            if (!sBusem)
                p.bus = odpojena();
            if (errorCase.slozkaExistuje)
                QDir().mkpath(p.powerSources);
            for (const auto &z : errorCase.zdroje) {
                const QString s = p.powerSources + QLatin1Char('/') + z.jmeno + QLatin1Char('/');
                mivoratest::writeFileOrFail(s + QStringLiteral("type"), z.typ + '\n');
                if (!z.online.isEmpty())
                    mivoratest::writeFileOrFail(s + QStringLiteral("online"), z.online + '\n');
                if (!z.status.isEmpty())
                    mivoratest::writeFileOrFail(s + QStringLiteral("status"), z.status + '\n');
                if (!z.scope.isEmpty())
                    mivoratest::writeFileOrFail(s + QStringLiteral("scope"), z.scope + '\n');
            }
            // Keep-awake is switched on so the no-bus runs can show that nothing gets held, even
            // where the files say mains.
            m_settings->setValue(QStringLiteral("bdelost.drzet"), true);
            auto b = create(p);
            EXPECT_EQ(b->naNapajeni(), errorCase.naNapajeni);
            if (!sBusem) {
                // With no bus, no logind inhibitor can be requested. Keep-awake then holds
                // nothing, whatever the power state.
                EXPECT_FALSE(b->holdsActivity());
            }
        }
    }
}

// Keep-awake starts off. Switching it on stores the setting and takes one logind idle block
// inhibitor. Later power checks drop that inhibitor on battery and take a new one on mains.
TEST_F(BdelostTest, KeepAwakeHoldsIdleInhibitorOnlyOnPower)
{
    auto b = create();
    EXPECT_TRUE(b->naNapajeni());
    EXPECT_FALSE(b->drzetVzhuru());
    // Creation only reads the setting. Writing a default here would turn a missing key into an
    // explicit choice.
    EXPECT_FALSE(m_settings->contains(QStringLiteral("bdelost.drzet"))) << "creation must not write the setting";
    EXPECT_EQ(m_logind.heldCount(QStringLiteral("idle")), 0);
    EXPECT_EQ(b->popis(), QStringLiteral("Po chvíli nečinnosti usne a přestane být dostupný"));

    b->setDrzetVzhuru(true);
    // The inhibitor request travels over the bus asynchronously, so the test polls rather than
    // asserting at once.
    ASSERT_TRUE(waitUntil([&] { return b->holdsActivity(); }));
    // The INI file stores the boolean as the text true.
    EXPECT_EQ(m_settings->value(QStringLiteral("bdelost.drzet")).toString(), QStringLiteral("true"));
    ASSERT_EQ(m_logind.heldCount(QStringLiteral("idle")), 1);
    const auto &zamek = m_logind.inhibitors().back();
    EXPECT_EQ(zamek.what, QStringLiteral("idle"));
    EXPECT_EQ(zamek.who, QStringLiteral("Mivora"));
    EXPECT_EQ(zamek.why, s_duvod);
    EXPECT_EQ(zamek.mode, QStringLiteral("block"));
    EXPECT_EQ(b->popis(), QStringLiteral("Zůstane vzhůru, dokud je v zásuvce"));

    // Unplugged: the next check drops the inhibitor.
    m_upower.setOnBattery(true);
    // Changing the fake alone changes nothing. Only a check re-reads UPower and acts on the
    // answer.
    QCoro::waitFor(b->zkontrolujNapajeni());
    EXPECT_FALSE(b->holdsActivity());
    EXPECT_TRUE(waitUntil([&] { return m_logind.heldCount(QStringLiteral("idle")) == 0; }));
    EXPECT_EQ(b->popis(), QStringLiteral("Na baterii usne — držení vzhůru platí jen při napájení"));

    // Plugged in again: the next check takes a new one.
    m_upower.setOnBattery(false);
    QCoro::waitFor(b->zkontrolujNapajeni());
    EXPECT_TRUE(b->holdsActivity());
    EXPECT_EQ(m_logind.heldCount(QStringLiteral("idle")), 1);

    b->setDrzetVzhuru(false);
    // Switching off clears holdsActivity at once. The release on logind's side arrives later, so
    // the test waits for it.
    EXPECT_FALSE(b->holdsActivity());
    EXPECT_TRUE(waitUntil([&] { return m_logind.heldCount(QStringLiteral("idle")) == 0; }));
    EXPECT_EQ(m_settings->value(QStringLiteral("bdelost.drzet")).toString(), QStringLiteral("false"));
}

// Each desktop honours a different request to keep from suspending while
// idle; the first service that grants one holds it, none below it is asked,
// and switching keep-awake off gives it back the way that service expects.
TEST_F(BdelostTest, KeepAwakeTakesTheInhibitorTheDesktopHonours)
{
    using Layer = IdleSleepInhibitor::Layer;
    // The flags say which desktop services exist on the session bus and which of them refuse.
    // vrstva is the layer expected to hold, and nullopt means none.
    struct Case {
        const char *nazev;
        bool portal, portalRefuses, gnome, gnomeRefuses, powerManagement, logindRefuses;
        std::optional<Layer> vrstva;
    };
    // The table fixes the order: portal, then GNOME session, then PowerManagement, then logind. In
    // the last row PowerManagement is absent and logind refuses, so nothing is held.
    const Case pripady[] = {
        {"every service: the portal", true, false, true, false, true, false, Layer::portal},
        {"portal refuses: GNOME's session", true, true, true, false, true, false, Layer::gnomeSession},
        {"GNOME without a portal", false, false, true, false, true, false, Layer::gnomeSession},
        {"only PowerManagement", false, false, false, false, true, false, Layer::powerManagement},
        {"GNOME refuses: PowerManagement", false, false, true, true, true, false, Layer::powerManagement},
        {"no desktop service: logind", false, false, false, false, false, false, Layer::logind},
        {"nobody grants one", true, true, true, true, false, true, std::nullopt},
    };
    for (const Case &p : pripady) {
        SCOPED_TRACE(p.nazev);
        // Each case gets its own session bus, so services published in one case are gone in the
        // next.
        PrivateSystemBus relace;
        ASSERT_TRUE(relace.isRunning());
        QDBusConnection sluzby = relace.connect(QStringLiteral("desktop"));
        FakePortalInhibit portal;
        FakeGnomeSession gnome;
        FakePowerManagement powerManagement;
        portal.refuse = p.portalRefuses;
        gnome.refuse = p.gnomeRefuses;
        // m_logind is shared by every case, so its refuse flag must be set each time. Its list of
        // inhibitors keeps growing across cases.
        m_logind.refuse = p.logindRefuses;
        if (p.portal) {
            ASSERT_TRUE(portal.publish(sluzby));
        }
        if (p.gnome) {
            ASSERT_TRUE(gnome.publish(sluzby));
        }
        if (p.powerManagement) {
            ASSERT_TRUE(powerManagement.publish(sluzby));
        }
        // This counts every logind idle inhibitor ever taken, released or not. Comparing the count
        // with the one from before the case shows whether this case asked logind at all.
        const auto necinnostLogind = [this] {
            return std::count_if(m_logind.inhibitors().begin(), m_logind.inhibitors().end(),
                                 [](const FakeLogind::Inhibitor &i) { return i.what == QLatin1String("idle"); });
        };
        const auto logindPredtim = necinnostLogind();

        m_settings->setValue(QStringLiteral("bdelost.drzet"), true);
        auto appEnvironment = this->appEnvironment();
        appEnvironment.relace = relace.connect(QStringLiteral("app"));
        auto b = create(appEnvironment);
        ASSERT_TRUE(b->naNapajeni());
        EXPECT_EQ(b->holdsActivity(), p.vrstva.has_value());
        // When nothing is held, there is no holder and no release left to check.
        if (!p.vrstva)
            continue;
        EXPECT_EQ(b->activityLayer(), *p.vrstva);
        // Creation and the explicit update each take one; the older is given
        // back, so exactly one is held, on the chosen layer only.
        const auto held = [](const std::vector<InhibitRecord> &zaznamy) {
            return std::count_if(zaznamy.begin(), zaznamy.end(), [](const InhibitRecord &z) { return !z.released; });
        };
        EXPECT_TRUE(waitUntil([&] {
            return held(portal.records()) == (*p.vrstva == Layer::portal ? 1 : 0)
                && held(gnome.records()) == (*p.vrstva == Layer::gnomeSession ? 1 : 0)
                && held(powerManagement.records()) == (*p.vrstva == Layer::powerManagement ? 1 : 0)
                && m_logind.heldCount(QStringLiteral("idle")) == (*p.vrstva == Layer::logind ? 1 : 0);
        }));
        // Only the chosen service has records. A refusing service above it and the services below
        // it leave none.
        EXPECT_EQ(portal.records().empty(), *p.vrstva != Layer::portal);
        EXPECT_EQ(gnome.records().empty(), *p.vrstva != Layer::gnomeSession);
        EXPECT_EQ(powerManagement.records().empty(), *p.vrstva != Layer::powerManagement);
        EXPECT_EQ(necinnostLogind() == logindPredtim, *p.vrstva != Layer::logind);

        // Picks the chosen desktop service's records. It is null for logind, whose fake keeps its
        // own list.
        const std::vector<InhibitRecord> *zaznamy = *p.vrstva == Layer::portal ? &portal.records()
            : *p.vrstva == Layer::gnomeSession                                 ? &gnome.records()
            : *p.vrstva == Layer::powerManagement                              ? &powerManagement.records()
                                                                               : nullptr;
        if (zaznamy) {
            // The one held is the newer update's, which may reach the service
            // before the older one does: look it up rather than take the last.
            const auto heldOne = std::find_if(zaznamy->begin(), zaznamy->end(),
                                              [](const InhibitRecord &z) { return !z.released; });
            ASSERT_NE(heldOne, zaznamy->end());
            // An index stays valid if the records vector grows during the wait below, while an
            // iterator might not.
            const std::size_t index = std::size_t(heldOne - zaznamy->begin());
            const InhibitRecord &record = *heldOne;
            EXPECT_EQ(record.reason, s_duvod);
            // Suspend only (4): the idle flag (8) would keep the screen on.
            if (*p.vrstva != Layer::powerManagement) {
                EXPECT_EQ(record.flags, 4u);
            }
            b->setDrzetVzhuru(false);
            // The release must reach the very record that was granted, not just any record.
            EXPECT_TRUE(waitUntil([&] { return (*zaznamy)[index].released; })) << "released by its own handle";
        } else {
            // Searches backwards for the newest logind idle inhibitor, since older cases left
            // theirs in the shared list.
            const auto zamek = std::find_if(m_logind.inhibitors().rbegin(), m_logind.inhibitors().rend(),
                                            [](const FakeLogind::Inhibitor &i) { return i.what == QLatin1String("idle"); });
            ASSERT_NE(zamek, m_logind.inhibitors().rend());
            EXPECT_EQ(zamek->mode, QStringLiteral("block"));
            EXPECT_EQ(zamek->why, s_duvod);
            b->setDrzetVzhuru(false);
            EXPECT_TRUE(waitUntil([&] { return m_logind.heldCount(QStringLiteral("idle")) == 0; }));
        }
        EXPECT_FALSE(b->holdsActivity());
    }
}

// Assigning the value it already has still writes the setting and replaces the logind inhibitor.
// It does not emit drzetVzhuruChanged.
TEST_F(BdelostTest, ReassigningKeepAwakeRenewsInhibitorWithoutNotifying)
{
    m_settings->setValue(QStringLiteral("bdelost.drzet"), QStringLiteral("true"));
    auto b = create();
    ASSERT_TRUE(b->drzetVzhuru());
    ASSERT_TRUE(b->holdsActivity());
    // Creation's inhibitor is the last one logind has recorded.
    const size_t first = m_logind.inhibitors().size() - 1;
    int zmeny = 0;
    QObject::connect(b.get(), &Bdelost::drzetVzhuruChanged, [&] { ++zmeny; });
    m_settings->remove(QStringLiteral("bdelost.drzet"));

    b->setDrzetVzhuru(true);
    EXPECT_TRUE(m_settings->contains(QStringLiteral("bdelost.drzet")));
    // The old inhibitor is released and a new one taken, so exactly one stays held.
    EXPECT_TRUE(waitUntil([&] { return !m_logind.isHeld(first); }));
    ASSERT_TRUE(waitUntil([&] { return b->holdsActivity(); }));
    EXPECT_EQ(m_logind.heldCount(QStringLiteral("idle")), 1);
    EXPECT_EQ(zmeny, 0);
}

// logind refusing is not shown as a problem: potiz stays empty and nothing is held.
TEST_F(BdelostTest, RefusedInhibitorLeavesNothingHeld)
{
    m_logind.refuse = true;
    m_settings->setValue(QStringLiteral("bdelost.drzet"), true);
    auto b = create();
    // Another update after the refusal still ends with nothing held.
    QCoro::waitFor(b->aktualizujAktivitu());
    EXPECT_TRUE(b->naNapajeni());
    EXPECT_FALSE(b->holdsActivity());
    EXPECT_EQ(b->potiz(), QString());
}

// Creation takes a logind sleep delay. PrepareForSleep(true) calls the usnuti callback with spi
// already true while the delay is still held. allowSleep releases the delay, and waking calls
// probuzeni and takes a new delay.
TEST_F(BdelostTest, SleepIsHeldBackUntilLinkClosesThenWakeRenewsDelay)
{
    auto b = create();
    ASSERT_TRUE(waitUntil([&] { return b->holdsSleepDelay(); }));
    EXPECT_EQ(m_logind.heldCount(QStringLiteral("sleep")), 1);
    EXPECT_EQ(m_logind.inhibitors().front().mode, QStringLiteral("delay"));

    std::vector<std::string> udalosti;
    bool spiPriUsnuti = false, drzenoPriUsnuti = false, spiPriProbuzeni = true;
    b->setNaUsnuti([&] {
        udalosti.push_back("usnuti");
        spiPriUsnuti = b->spi();
        drzenoPriUsnuti = m_logind.heldCount(QStringLiteral("sleep")) == 1;
    });
    b->setNaProbuzeni([&] {
        udalosti.push_back("probuzeni");
        spiPriProbuzeni = b->spi();
    });

    // The fake emits logind's signal on the private bus. Bdelost reacts asynchronously, so the
    // test waits up to 2 s for spiChanged.
    Q_EMIT m_logind.PrepareForSleep(true);
    ASSERT_TRUE(QCoro::waitFor(qCoro(b.get(), &Bdelost::spiChanged, 2s)).has_value());
    EXPECT_TRUE(spiPriUsnuti);
    EXPECT_TRUE(drzenoPriUsnuti);
    EXPECT_EQ(b->popis(), QStringLiteral("Mac spí"));
    // The delay outlives the callback. Only allowSleep lets it go.
    EXPECT_EQ(m_logind.heldCount(QStringLiteral("sleep")), 1) << "sleep must wait for the link";
    b->allowSleep();
    EXPECT_TRUE(waitUntil([&] { return m_logind.heldCount(QStringLiteral("sleep")) == 0; }));

    Q_EMIT m_logind.PrepareForSleep(false);
    ASSERT_TRUE(QCoro::waitFor(qCoro(b.get(), &Bdelost::spiChanged, 2s)).has_value());
    EXPECT_FALSE(spiPriProbuzeni);
    EXPECT_EQ(udalosti, (std::vector<std::string>{"usnuti", "probuzeni"}));
    EXPECT_TRUE(waitUntil([&] { return b->holdsSleepDelay(); }));
    EXPECT_EQ(m_logind.heldCount(QStringLiteral("sleep")), 1);
}

// With a 30 ms limit, the delay ends even when the callback never calls allowSleep. Without a
// callback it ends at once. Destroying the object releases the delay it renewed on waking.
TEST_F(BdelostTest, SleepDelayEndsAtItsLimitOrAtOnceWithoutCallback)
{
    for (const bool sCallbackem : {true, false}) {
        SCOPED_TRACE(sCallbackem ? "callback that never lets go" : "no callback");
        auto p = appEnvironment();
        p.maxSleepDelay = 30ms;
        auto b = create(p);
        ASSERT_TRUE(waitUntil([&] { return b->holdsSleepDelay(); }));
        if (sCallbackem)
            b->setNaUsnuti([] {});
        Q_EMIT m_logind.PrepareForSleep(true);
        ASSERT_TRUE(QCoro::waitFor(qCoro(b.get(), &Bdelost::spiChanged, 2s)).has_value());
        EXPECT_TRUE(waitUntil([&] { return m_logind.heldCount(QStringLiteral("sleep")) == 0; }));
        Q_EMIT m_logind.PrepareForSleep(false);
        ASSERT_TRUE(QCoro::waitFor(qCoro(b.get(), &Bdelost::spiChanged, 2s)).has_value());
        ASSERT_TRUE(waitUntil([&] { return b->holdsSleepDelay(); }));
        b.reset();
        EXPECT_TRUE(waitUntil([&] { return m_logind.heldCount(QStringLiteral("sleep")) == 0; }));
    }
}

// Registering writes a desktop entry at the autostart path. A new Bdelost reads the state back
// from that file, and unregistering deletes the file.
TEST_F(BdelostTest, LaunchAtLoginWritesAndRemovesAutostartEntry)
{
    auto b = create();
    EXPECT_FALSE(b->spoustetPoPrihlaseni());
    b->setSpoustetPoPrihlaseni(true);
    EXPECT_EQ(b->potiz(), QString());
    const QByteArray obsah = mivoratest::readFile(autostart());
    EXPECT_TRUE(obsah.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(obsah.contains("\nType=Application\n"));
    EXPECT_TRUE(obsah.contains("\nExec=\"/opt/mivora/bin/mivora\"\n")) << obsah.constData();
    // What the desktop's list of login programs shows.
    EXPECT_TRUE(obsah.contains("\nIcon=app.mivora.Mivora\n")) << obsah.constData();
    EXPECT_TRUE(obsah.contains("\nComment=")) << obsah.constData();

    // A fresh object shares only the environment and settings, so the file alone carries the
    // state.
    EXPECT_TRUE(create()->spoustetPoPrihlaseni()) << "a new start reads the registration back";

    b->setSpoustetPoPrihlaseni(false);
    EXPECT_FALSE(QFile::exists(autostart()));
    EXPECT_FALSE(create()->spoustetPoPrihlaseni());
}

// programForLogin returns the configured install path only when that file exists and is
// executable. Otherwise it returns the running program. An executable configured path, for
// example, still loses to a running path in another prefix that has
// share/applications/app.mivora.Mivora.desktop.
TEST(BdelostProgram, LoginStartRunsTheInstalledProgramWhenThereIsOne)
{
    QTemporaryDir slozka;
    const QString instalovany = slozka.filePath(QStringLiteral("bin/mivora"));
    const QString zBuildu = QStringLiteral("/home/ja/mivora/build/Mivora/app/mivora");
    // Not installed (yet): the running program.
    EXPECT_EQ(Bdelost::programForLogin(instalovany, zBuildu), zBuildu);
    EXPECT_EQ(Bdelost::programForLogin(QString(), zBuildu), zBuildu);
    ASSERT_TRUE(QDir().mkpath(slozka.filePath(QStringLiteral("bin"))));
    QFile soubor(instalovany);
    ASSERT_TRUE(soubor.open(QIODevice::WriteOnly));
    // An empty file without the execute bit: it exists but cannot run.
    soubor.close();
    // A file that cannot run is not a program.
    EXPECT_EQ(Bdelost::programForLogin(instalovany, zBuildu), zBuildu);
    ASSERT_TRUE(soubor.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    EXPECT_EQ(Bdelost::programForLogin(instalovany, zBuildu), instalovany);

    // Running installed in another prefix: that copy, not the configured one.
    const QString jinde = slozka.filePath(QStringLiteral("jinde/bin/mivora"));
    ASSERT_TRUE(QDir().mkpath(slozka.filePath(QStringLiteral("jinde/bin"))));
    ASSERT_TRUE(QDir().mkpath(slozka.filePath(QStringLiteral("jinde/share/applications"))));
    QFile record(slozka.filePath(QStringLiteral("jinde/share/applications/app.mivora.Mivora.desktop")));
    ASSERT_TRUE(record.open(QIODevice::WriteOnly));
    record.close();
    // jinde/bin/mivora is never created. Two folders up, jinde/share/applications holds the
    // desktop record, and that alone makes jinde count as an installed prefix.
    EXPECT_EQ(Bdelost::programForLogin(instalovany, jinde), jinde);
}

// The Exec value is quoted. Inside the quotes, $, " and backslash get a backslash, then the file's
// string escaping doubles each backslash, and % becomes %%. Traced: $x turns into \\$x in the
// file, and a\b turns into a\\\\b.
TEST_F(BdelostTest, AutostartExecQuotesReservedCharacters)
{
    const std::map<QString, QByteArray> pripady = {
        {QStringLiteral("/home/ja/Moje aplikace/mivora"), "Exec=\"/home/ja/Moje aplikace/mivora\""},
        {QStringLiteral("/opt/$x/100%/mi\"vora"), "Exec=\"/opt/\\\\$x/100%%/mi\\\\\"vora\""},
        {QStringLiteral("/opt/a\\b/mivora"), "Exec=\"/opt/a\\\\\\\\b/mivora\""},
    };
    // Each case registers and then unregisters, so the next case starts without an entry.
    for (const auto &[program, radek] : pripady) {
        auto p = appEnvironment();
        p.program = program;
        auto b = create(p);
        b->setSpoustetPoPrihlaseni(true);
        EXPECT_TRUE(mivoratest::readFile(autostart()).contains("\n" + radek + "\n")) << mivoratest::readFile(autostart()).constData();
        b->setSpoustetPoPrihlaseni(false);
    }
}

// An entry that exists but has Hidden=true or X-GNOME-Autostart-enabled=false counts as off.
TEST_F(BdelostTest, DesktopDisabledAutostartEntryCountsAsOff)
{
    mivoratest::writeFileOrFail(autostart(), "[Desktop Entry]\nType=Application\nExec=mivora\nHidden=true\n");
    EXPECT_FALSE(create()->spoustetPoPrihlaseni());
    mivoratest::writeFileOrFail(autostart(), "[Desktop Entry]\nType=Application\nExec=mivora\nX-GNOME-Autostart-enabled=false\n");
    EXPECT_FALSE(create()->spoustetPoPrihlaseni());
}

// The switch snaps back to the real state and the problem text stays visible.
TEST_F(BdelostTest, FailedRegistrationShowsProblemAndRealState)
{
    // A regular file stands where the autostart folders must go, so creating them fails.
    const QString blokujici = m_dir.filePath(QStringLiteral("soubor"));
    mivoratest::writeFileOrFail(blokujici, "not a folder");
    auto p = appEnvironment();
    p.autostartSoubor = blokujici + QStringLiteral("/autostart/mivora.desktop");
    auto b = create(p);
    int zmeny = 0;
    QObject::connect(b.get(), &Bdelost::spoustetPoPrihlaseniChanged, [&] { ++zmeny; });

    b->setSpoustetPoPrihlaseni(true);
    EXPECT_FALSE(b->spoustetPoPrihlaseni());
    // Two notifications: the switch goes on, then snaps back to the real state, off.
    EXPECT_EQ(zmeny, 2);
    EXPECT_TRUE(b->potiz().startsWith(QStringLiteral("Spouštění po přihlášení se nepodařilo nastavit: ")))
        << b->potiz().toStdString();

    // With the blocking file gone the folders can be created. Success also clears the earlier
    // problem text.
    QFile::remove(blokujici);
    b->setSpoustetPoPrihlaseni(true);
    EXPECT_TRUE(b->spoustetPoPrihlaseni());
    EXPECT_EQ(b->potiz(), QString());
}

} // namespace
