#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

class Bdelost;
class Companion;
class MacIntegrationSettings;
class MacVoiceController;
class ParovaniModel;
class SMTPSettingsModel;
class PersonalDataAccess;
class Schvalovani;
class TaskListModel;
class EntryListModel;
class VoiceStatusModel;
class Slozky;
class Texts;
class CalendarSelectionModel;
class MailSelectionModel;
class CustomAppsModel;

Q_MOC_INCLUDE("Bdelost.h")
Q_MOC_INCLUDE("MacIntegrationSettings.h")
Q_MOC_INCLUDE("MacVoiceController.h")
Q_MOC_INCLUDE("ParovaniModel.h")
Q_MOC_INCLUDE("MailAccountModels.h")
Q_MOC_INCLUDE("PersonalDataAccess.h")
Q_MOC_INCLUDE("Schvalovani.h")
Q_MOC_INCLUDE("TaskListModel.h")
Q_MOC_INCLUDE("EntryListModel.h")
Q_MOC_INCLUDE("Slozky.h")
Q_MOC_INCLUDE("VoiceStatusModel.h")
Q_MOC_INCLUDE("CustomAppsModel.h")
Q_MOC_INCLUDE("CalendarSelectionModel.h")

/// What the main window and the tray panel show of `Companion`: the section
/// list, the link line, the about values, the integration rows, the pairing
/// card, the agent tasks and the running one, each recomputed when what it
/// reads changes. QML only lays these out; the services it may call directly
/// are exposed as they are.
class WindowModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList sections READ sections NOTIFY sectionsChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY spojeniChanged)
    Q_PROPERTY(QString phoneState READ phoneState NOTIFY spojeniChanged)
    Q_PROPERTY(bool phoneAvailable READ phoneAvailable NOTIFY spojeniChanged)
    Q_PROPERTY(QString relayAdresa READ relayAdresa NOTIFY relayAdresaChanged)
    Q_PROPERTY(QString potiz READ potiz NOTIFY potizChanged)
    Q_PROPERTY(QString settingsPotiz READ settingsPotiz NOTIFY settingsPotizChanged)
    Q_PROPERTY(QString identifier READ identifier NOTIFY identifierChanged)
    Q_PROPERTY(QString jmenoZarizeni READ jmenoZarizeni CONSTANT)
    Q_PROPERTY(QString verzeAplikace READ verzeAplikace CONSTANT)
    Q_PROPERTY(QString verzeProtokolu READ verzeProtokolu CONSTANT)
    Q_PROPERTY(QVariantList integrationRows READ integrationRows NOTIFY integrationRowsChanged)
    Q_PROPERTY(QVariantList languages READ languages CONSTANT)
    Q_PROPERTY(QStringList slozky READ slozky NOTIFY slozkyChanged)
    Q_PROPERTY(QString runningTask READ runningTask NOTIFY runningTaskChanged)

    Q_PROPERTY(ParovaniModel *parovani READ parovani CONSTANT)
    Q_PROPERTY(EntryListModel *poznamky READ poznamky CONSTANT)
    Q_PROPERTY(EntryListModel *souhrny READ souhrny CONSTANT)
    Q_PROPERTY(TaskListModel *tasks READ tasks CONSTANT)
    Q_PROPERTY(Schvalovani *schvalovani READ schvalovani CONSTANT)
    Q_PROPERTY(Bdelost *bdelost READ bdelost CONSTANT)
    Q_PROPERTY(MacIntegrationSettings *switches READ switches CONSTANT)
    Q_PROPERTY(Slozky *folderManager READ folderManager CONSTANT)
    Q_PROPERTY(MacVoiceController *hlas READ hlas CONSTANT)
    Q_PROPERTY(VoiceStatusModel *voiceStatus READ voiceStatus CONSTANT)
    Q_PROPERTY(MailSelectionModel *mailAccounts READ mailAccounts CONSTANT)
    Q_PROPERTY(SMTPSettingsModel *directAccounts READ directAccounts CONSTANT)
    Q_PROPERTY(PersonalDataAccess *personalData READ personalData CONSTANT)
    Q_PROPERTY(CalendarSelectionModel *calendars READ calendars CONSTANT)
    Q_PROPERTY(CustomAppsModel *customApps READ customApps CONSTANT)
    Q_PROPERTY(QString notesPotiz READ notesPotiz NOTIFY storePotizChanged)
    Q_PROPERTY(QString summariesPotiz READ summariesPotiz NOTIFY storePotizChanged)
    Q_PROPERTY(QString approvalOutcome READ approvalOutcome NOTIFY approvalOutcomeChanged)
    /// Whether the last request ended well: approved, and its action did
    /// not fail; false after a refusal, an expiry or a failure.
    Q_PROPERTY(bool approvalOutcomeGood READ approvalOutcomeGood NOTIFY approvalOutcomeChanged)
    /// Every section the window can show, in their order; `sections` is the
    /// part of it shown now.
    Q_PROPERTY(QStringList allSections READ allSections CONSTANT)

public:
    WindowModel(Companion &companion, Texts &texts, QObject *parent = nullptr);
    ~WindowModel() override;

    [[nodiscard]] QStringList sections() const { return m_sections; }
    [[nodiscard]] QString symbol() const;
    [[nodiscard]] QString phoneState() const;
    [[nodiscard]] bool phoneAvailable() const;
    [[nodiscard]] QString relayAdresa() const;
    [[nodiscard]] QString potiz() const;
    [[nodiscard]] QString settingsPotiz() const;
    [[nodiscard]] QString identifier() const;
    [[nodiscard]] QString jmenoZarizeni() const;
    [[nodiscard]] QString verzeAplikace() const;
    [[nodiscard]] QString verzeProtokolu() const;
    [[nodiscard]] QVariantList integrationRows() const;
    [[nodiscard]] QVariantList languages() const;
    [[nodiscard]] QStringList slozky() const;
    /// The running agent task's progress, or else its tool; empty when none runs.
    [[nodiscard]] QString runningTask() const;
    [[nodiscard]] QString notesPotiz() const;
    [[nodiscard]] QString summariesPotiz() const;
    /// How the last approval request ended, in the current language; empty
    /// while one waits and before the first has ended.
    [[nodiscard]] QString approvalOutcome() const;
    [[nodiscard]] bool approvalOutcomeGood() const;
    [[nodiscard]] static QStringList allSections();

    [[nodiscard]] ParovaniModel *parovani() const { return m_parovani; }
    [[nodiscard]] EntryListModel *poznamky() const { return m_poznamky; }
    [[nodiscard]] EntryListModel *souhrny() const { return m_souhrny; }
    [[nodiscard]] TaskListModel *tasks() const { return m_tasks; }
    [[nodiscard]] MailSelectionModel *mailAccounts() const { return m_mailAccounts; }
    [[nodiscard]] SMTPSettingsModel *directAccounts() const { return m_primeUcty; }
    [[nodiscard]] PersonalDataAccess *personalData() const { return m_personalData; }
    [[nodiscard]] CalendarSelectionModel *calendars() const { return m_kalendare; }
    [[nodiscard]] CustomAppsModel *customApps() const { return m_customApps; }
    [[nodiscard]] VoiceStatusModel *voiceStatus() const { return m_voiceStatus; }
    [[nodiscard]] Schvalovani *schvalovani() const;
    [[nodiscard]] Bdelost *bdelost() const;
    [[nodiscard]] MacIntegrationSettings *switches() const;
    [[nodiscard]] Slozky *folderManager() const;
    [[nodiscard]] MacVoiceController *hlas() const;

    /// Sets a switch of the integrations by its property name.
    Q_INVOKABLE void switchToggle(const QString &toggle, bool switchedOn);
    /// Opens the folder chooser; afterwards, whatever was chosen, refreshes
    /// the environment in the background.
    Q_INVOKABLE void addFolder();
    /// "Obnovit stav": the environment refresh, then, with the custom apps
    /// switched on at that moment, their tools.
    Q_INVOKABLE void refreshState();
    /// The Apple Mail row's "Spravovat": reads the accounts again, then
    /// says the account sheet may open (mailAccountsLoaded), found or not.
    Q_INVOKABLE void manageMailAccounts();
    /// The last path component of a folder.
    Q_INVOKABLE QString folderName(const QString &cesta) const;
    Q_INVOKABLE bool needsRefresh(const QString &cesta) const;

Q_SIGNALS:
    void sectionsChanged();
    void spojeniChanged();
    void relayAdresaChanged();
    void potizChanged();
    void settingsPotizChanged();
    void identifierChanged();
    void integrationRowsChanged();
    void slozkyChanged();
    void storePotizChanged();
    void runningTaskChanged();
    void mailAccountsLoaded();
    void approvalOutcomeChanged();

private:
    void obnovSekce();

    QPointer<Companion> m_companion;
    Texts &m_texts;
    QStringList m_sections;
    ParovaniModel *m_parovani = nullptr;
    EntryListModel *m_poznamky = nullptr;
    EntryListModel *m_souhrny = nullptr;
    TaskListModel *m_tasks = nullptr;
    MailSelectionModel *m_mailAccounts = nullptr;
    SMTPSettingsModel *m_primeUcty = nullptr;
    PersonalDataAccess *m_personalData = nullptr;
    CalendarSelectionModel *m_kalendare = nullptr;
    CustomAppsModel *m_customApps = nullptr;
    VoiceStatusModel *m_voiceStatus = nullptr;
    // The last request's end, as its Czech pattern, title and the reason its
    // action failed (empty unless it did); looked up when read.
    QString m_outcomePattern;
    QString m_outcomeTitle;
    QString m_outcomeReason;
    // A request has been seen: the approval's section stays, as the card
    // while one waits and as the last one's outcome after.
    bool m_approvalSeen = false;
};
