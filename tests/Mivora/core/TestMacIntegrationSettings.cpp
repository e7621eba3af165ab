// The twelve integration switches: defaults, the legacy mail key, writing on
// every assignment and notifying only on change.
#include "MacIntegrationSettings.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Settings = MacIntegrationSettings;

// One row per switch. The member pointers let a single loop drive each getter, setter and change
// signal in turn.
struct Toggle {
    const char *vlastnost;
    const char *klic;
    // The value a fresh installation reports when its key is absent: true for all switches but
    // webSearch.
    bool defaultHotkey;
    bool (Settings::*cti)() const;
    void (Settings::*nastav)(bool);
    // The notify signal, which observers should hear only when the value actually differs.
    void (Settings::*zmena)();
};

// Property name, settings key, the default of a fresh installation, accessors.
const Toggle s_prepinace[] = {
    {"calendar", "integration.calendar.enabled", true, &Settings::calendar, &Settings::setCalendar, &Settings::calendarChanged},
    {"reminders", "integration.reminders.enabled", true, &Settings::reminders, &Settings::setReminders, &Settings::remindersChanged},
    {"contacts", "integration.contacts.enabled", true, &Settings::contacts, &Settings::setContacts, &Settings::contactsChanged},
    {"notes", "integration.notes.enabled", true, &Settings::notes, &Settings::setNotes, &Settings::notesChanged},
    {"customApps", "integration.customApps.enabled", true, &Settings::customApps, &Settings::setCustomApps, &Settings::customAppsChanged},
    {"appleMail", "integration.appleMail.enabled", true, &Settings::appleMail, &Settings::setAppleMail, &Settings::appleMailChanged},
    {"smtp", "integration.smtp.enabled", true, &Settings::smtp, &Settings::setSmtp, &Settings::smtpChanged},
    {"codex", "integration.codex.enabled", true, &Settings::codex, &Settings::setCodex, &Settings::codexChanged},
    {"claude", "integration.claude.enabled", true, &Settings::claude, &Settings::setClaude, &Settings::claudeChanged},
    {"files", "integration.files.enabled", true, &Settings::files, &Settings::setFiles, &Settings::filesChanged},
    {"terminal", "integration.terminal.enabled", true, &Settings::terminal, &Settings::setTerminal, &Settings::terminalChanged},
    {"webSearch", "integration.webSearch.enabled", false, &Settings::webSearch, &Settings::setWebSearch, &Settings::webSearchChanged},
};

class MacIntegrationSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // A fresh QSettings over the same INI file, as after a restart.
    std::unique_ptr<QSettings> otevri()
    {
        // Each call builds a separate QSettings on the same INI path, so a value counts as stored
        // only if it reached the file.
        return std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("mivora.ini")), QSettings::IniFormat);
    }

    // Reads through the Qt property system by name, which checks that the switch is exposed as a
    // property and not only through its getter.
    static bool cti(const Settings &s, const char *vlastnost) { return s.property(vlastnost).toBool(); }

    QTemporaryDir m_dir;
};

TEST_F(MacIntegrationSettingsTest, FreshInstallHasEverythingOnButWebSearchAndWritesNothing)
{
    auto settings = otevri();
    Settings s(*settings);
    for (const auto &p : s_prepinace)
        EXPECT_EQ(cti(s, p.vlastnost), p.defaultHotkey) << p.vlastnost;
    // Reading the defaults must not write them, so the file stays empty.
    EXPECT_TRUE(settings->allKeys().isEmpty());
}

TEST_F(MacIntegrationSettingsTest, LegacyMailKeyIsOnlyTheDefaultOfBothMailSwitches)
{
    {
        // Scoped so this object is destroyed, and its write flushed, before the next one opens the
        // file.
        auto settings = otevri();
        settings->setValue(QStringLiteral("integration.mail.enabled"), false);
    }
    auto settings = otevri();
    Settings s(*settings);
    EXPECT_FALSE(s.appleMail());
    EXPECT_FALSE(s.smtp());
    EXPECT_TRUE(s.calendar());

    // Turning one mail switch on writes only that switch's key. The legacy key stays "false" and
    // still decides smtp.
    s.setAppleMail(true);
    settings->sync();
    auto znovu = otevri();
    EXPECT_EQ(znovu->value(QStringLiteral("integration.appleMail.enabled")).toString(), QStringLiteral("true"));
    EXPECT_EQ(znovu->value(QStringLiteral("integration.mail.enabled")).toString(), QStringLiteral("false"));
    Settings poRestartu(*znovu);
    EXPECT_TRUE(poRestartu.appleMail());
    EXPECT_FALSE(poRestartu.smtp());
}

TEST_F(MacIntegrationSettingsTest, NonBooleanValueFallsBackToItsDefault)
{
    auto settings = otevri();
    settings->setValue(QStringLiteral("integration.mail.enabled"), false);
    settings->setValue(QStringLiteral("integration.appleMail.enabled"), QStringLiteral("ano"));
    // An integer 0 is not read as a boolean: calendar keeps its default, true. Likewise "ano" and
    // "yes" fall back, while the text "false" counts.
    settings->setValue(QStringLiteral("integration.calendar.enabled"), 0);
    settings->setValue(QStringLiteral("integration.webSearch.enabled"), QStringLiteral("yes"));
    settings->setValue(QStringLiteral("integration.codex.enabled"), QStringLiteral("false"));
    Settings s(*settings);
    EXPECT_FALSE(s.appleMail()) << "falls back to the legacy mail value";
    EXPECT_TRUE(s.calendar());
    EXPECT_FALSE(s.webSearch());
    EXPECT_FALSE(s.codex());
}

// Every switch: an assignment always writes and calls onChange; observers
// hear only a real change; the value survives a restart.
TEST_F(MacIntegrationSettingsTest, EveryAssignmentWritesAndCallsOnChangeButNotifiesOnlyOnChange)
{
    for (const auto &p : s_prepinace) {
        SCOPED_TRACE(p.vlastnost);
        auto settings = otevri();
        // Clears the file on every iteration, so each switch starts from its default whatever the
        // previous one wrote.
        settings->clear();
        Settings s(*settings);
        const QString klic = QString::fromLatin1(p.klic);
        int notifikace = 0, onChange = 0;
        QObject::connect(&s, p.zmena, [&] { ++notifikace; });
        s.setOnChange([&] {
            ++onChange;
            // Called after the value is stored and written.
            EXPECT_EQ(settings->value(klic).toBool(), (s.*p.cti)());
        });

        (s.*p.nastav)(p.defaultHotkey);
        EXPECT_TRUE(settings->contains(klic)) << "the same value is written all the same";
        EXPECT_EQ(onChange, 1);
        EXPECT_EQ(notifikace, 0);

        (s.*p.nastav)(!p.defaultHotkey);
        EXPECT_EQ((s.*p.cti)(), !p.defaultHotkey);
        EXPECT_EQ(onChange, 2);
        EXPECT_EQ(notifikace, 1);
        EXPECT_EQ(s.property(p.vlastnost).toBool(), !p.defaultHotkey) << "exposed as a property";

        // Synced first so the reopened file holds the flipped value that the restart check reads.
        settings->sync();
        auto znovu = otevri();
        Settings poRestartu(*znovu);
        EXPECT_EQ((poRestartu.*p.cti)(), !p.defaultHotkey);
    }
}

} // namespace
