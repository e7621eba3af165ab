#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QSettings;

/// The on/off switches of the Mac's integrations, persisted in the settings.
///
/// Every assignment of a switch, changed or not, writes its key and calls
/// `onChange`; observers are notified only when the value really changes.
class MacIntegrationSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool calendar READ calendar WRITE setCalendar NOTIFY calendarChanged)
    Q_PROPERTY(bool reminders READ reminders WRITE setReminders NOTIFY remindersChanged)
    Q_PROPERTY(bool contacts READ contacts WRITE setContacts NOTIFY contactsChanged)
    Q_PROPERTY(bool notes READ notes WRITE setNotes NOTIFY notesChanged)
    Q_PROPERTY(bool customApps READ customApps WRITE setCustomApps NOTIFY customAppsChanged)
    Q_PROPERTY(bool appleMail READ appleMail WRITE setAppleMail NOTIFY appleMailChanged)
    Q_PROPERTY(bool smtp READ smtp WRITE setSmtp NOTIFY smtpChanged)
    Q_PROPERTY(bool codex READ codex WRITE setCodex NOTIFY codexChanged)
    Q_PROPERTY(bool claude READ claude WRITE setClaude NOTIFY claudeChanged)
    Q_PROPERTY(bool files READ files WRITE setFiles NOTIFY filesChanged)
    Q_PROPERTY(bool terminal READ terminal WRITE setTerminal NOTIFY terminalChanged)
    Q_PROPERTY(bool webSearch READ webSearch WRITE setWebSearch NOTIFY webSearchChanged)

public:
    /// Reads every switch from `settings`, which must outlive this object.
    /// Reading never writes.
    explicit MacIntegrationSettings(QSettings &settings, QObject *parent = nullptr);

    /// The stored boolean under `key`, or true when it is missing or not a boolean.
    static bool storedBool(const QString &key, const QSettings &settings);

    bool calendar() const { return m_calendar; }
    void setCalendar(bool hodnota);
    bool reminders() const { return m_reminders; }
    void setReminders(bool hodnota);
    bool contacts() const { return m_contacts; }
    void setContacts(bool hodnota);
    bool notes() const { return m_notes; }
    void setNotes(bool hodnota);
    bool customApps() const { return m_customApps; }
    void setCustomApps(bool hodnota);
    bool appleMail() const { return m_appleMail; }
    void setAppleMail(bool hodnota);
    bool smtp() const { return m_smtp; }
    void setSmtp(bool hodnota);
    bool codex() const { return m_codex; }
    void setCodex(bool hodnota);
    bool claude() const { return m_claude; }
    void setClaude(bool hodnota);
    bool files() const { return m_files; }
    void setFiles(bool hodnota);
    bool terminal() const { return m_terminal; }
    void setTerminal(bool hodnota);
    bool webSearch() const { return m_webSearch; }
    void setWebSearch(bool hodnota);

    /// Called synchronously after every assignment of a switch.
    void setOnChange(std::function<void()> callback) { m_onChange = std::move(callback); }

Q_SIGNALS:
    void calendarChanged();
    void remindersChanged();
    void contactsChanged();
    void notesChanged();
    void customAppsChanged();
    void appleMailChanged();
    void smtpChanged();
    void codexChanged();
    void claudeChanged();
    void filesChanged();
    void terminalChanged();
    void webSearchChanged();

private:
    void prirad(bool &pole, bool hodnota, const QString &klic, void (MacIntegrationSettings::*zmena)());

    QSettings &m_settings;
    bool m_calendar = true;
    bool m_reminders = true;
    bool m_contacts = true;
    bool m_notes = true;
    bool m_customApps = true;
    bool m_appleMail = true;
    bool m_smtp = true;
    bool m_codex = true;
    bool m_claude = true;
    bool m_files = true;
    bool m_terminal = true;
    bool m_webSearch = true;
    std::function<void()> m_onChange;
};
