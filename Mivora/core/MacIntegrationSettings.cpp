/*
 * Holds the on/off switches of the Mac integrations, loading them from the given QSettings at
 * construction; each setter writes its switch back. Setters go through prirad, which emits the
 * field's change signal only when the value differs, but stores the value and calls m_onChange on
 * every call. Most switches default to on when absent or unreadable. Web search defaults to off,
 * and the Apple Mail and SMTP switches take their default from the older shared mail key.
 */
#include "MacIntegrationSettings.h"

#include "SettingsValues.h"

#include <QSettings>

namespace {

// These are the keys in the settings file; each setter writes its own one of them.
const QString s_calendar = QStringLiteral("integration.calendar.enabled");
const QString s_reminders = QStringLiteral("integration.reminders.enabled");
const QString s_contacts = QStringLiteral("integration.contacts.enabled");
const QString s_notes = QStringLiteral("integration.notes.enabled");
const QString s_customApps = QStringLiteral("integration.customApps.enabled");
const QString s_appleMail = QStringLiteral("integration.appleMail.enabled");
const QString s_smtp = QStringLiteral("integration.smtp.enabled");
const QString s_codex = QStringLiteral("integration.codex.enabled");
const QString s_claude = QStringLiteral("integration.claude.enabled");
const QString s_files = QStringLiteral("integration.files.enabled");
const QString s_terminal = QStringLiteral("integration.terminal.enabled");
const QString s_webSearch = QStringLiteral("integration.webSearch.enabled");
// Read once, only as the default of the two mail switches; never written.
const QString s_legacyMail = QStringLiteral("integration.mail.enabled");

// A missing key, or one that SettingsValues::boolean gives no boolean for, falls back to
// `vychozi`.
bool read(const QSettings &settings, const QString &klic, bool vychozi)
{
    return SettingsValues::boolean(settings.value(klic)).value_or(vychozi);
}

} // namespace

MacIntegrationSettings::MacIntegrationSettings(QSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
    // Read first because it serves as the default of m_appleMail and m_smtp below; when absent, it
    // counts as on.
    const bool posta = read(m_settings, s_legacyMail, true);
    m_calendar = storedBool(s_calendar, m_settings);
    m_reminders = storedBool(s_reminders, m_settings);
    m_contacts = storedBool(s_contacts, m_settings);
    m_notes = storedBool(s_notes, m_settings);
    m_customApps = storedBool(s_customApps, m_settings);
    // An explicit integration.appleMail.enabled wins; the legacy mail value applies only without
    // it.
    m_appleMail = read(m_settings, s_appleMail, posta);
    m_smtp = read(m_settings, s_smtp, posta);
    m_codex = storedBool(s_codex, m_settings);
    m_claude = storedBool(s_claude, m_settings);
    m_files = storedBool(s_files, m_settings);
    m_terminal = storedBool(s_terminal, m_settings);
    // Web search alone defaults to off, so it is read directly rather than through storedBool.
    m_webSearch = read(m_settings, s_webSearch, false);
}

// This is the default-on read used for most switches.
bool MacIntegrationSettings::storedBool(const QString &key, const QSettings &settings)
{
    return read(settings, key, true);
}

void MacIntegrationSettings::prirad(bool &pole, bool hodnota, const QString &klic,
                                    void (MacIntegrationSettings::*zmena)())
{
    // Comparing first keeps the signal from firing when a switch is set to the value it already
    // has.
    if (pole != hodnota) {
        pole = hodnota;
        Q_EMIT(this->*zmena)();
    }
    // Written even when unchanged, so a key that was missing or came from the legacy default gets
    // stored explicitly.
    m_settings.setValue(klic, hodnota);
    // m_onChange runs on every setter call, whether or not the value changed, and may be unset.
    if (m_onChange)
        m_onChange();
}

void MacIntegrationSettings::setCalendar(bool hodnota)
{
    prirad(m_calendar, hodnota, s_calendar, &MacIntegrationSettings::calendarChanged);
}

void MacIntegrationSettings::setReminders(bool hodnota)
{
    prirad(m_reminders, hodnota, s_reminders, &MacIntegrationSettings::remindersChanged);
}

void MacIntegrationSettings::setContacts(bool hodnota)
{
    prirad(m_contacts, hodnota, s_contacts, &MacIntegrationSettings::contactsChanged);
}

void MacIntegrationSettings::setNotes(bool hodnota)
{
    prirad(m_notes, hodnota, s_notes, &MacIntegrationSettings::notesChanged);
}

void MacIntegrationSettings::setCustomApps(bool hodnota)
{
    prirad(m_customApps, hodnota, s_customApps, &MacIntegrationSettings::customAppsChanged);
}

void MacIntegrationSettings::setAppleMail(bool hodnota)
{
    prirad(m_appleMail, hodnota, s_appleMail, &MacIntegrationSettings::appleMailChanged);
}

void MacIntegrationSettings::setSmtp(bool hodnota)
{
    prirad(m_smtp, hodnota, s_smtp, &MacIntegrationSettings::smtpChanged);
}

void MacIntegrationSettings::setCodex(bool hodnota)
{
    prirad(m_codex, hodnota, s_codex, &MacIntegrationSettings::codexChanged);
}

void MacIntegrationSettings::setClaude(bool hodnota)
{
    prirad(m_claude, hodnota, s_claude, &MacIntegrationSettings::claudeChanged);
}

void MacIntegrationSettings::setFiles(bool hodnota)
{
    prirad(m_files, hodnota, s_files, &MacIntegrationSettings::filesChanged);
}

void MacIntegrationSettings::setTerminal(bool hodnota)
{
    prirad(m_terminal, hodnota, s_terminal, &MacIntegrationSettings::terminalChanged);
}

void MacIntegrationSettings::setWebSearch(bool hodnota)
{
    prirad(m_webSearch, hodnota, s_webSearch, &MacIntegrationSettings::webSearchChanged);
}
