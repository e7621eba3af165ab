#pragma once

#include "LintrelShared/protocol/AgentStatus.h"
#include "LintrelSharedPlatform/identity/DeviceIdentity.h"
#include "LintrelShared/protocol/MacAvailability.h"
#include "LintrelShared/protocol/MacPayload.h"
#include "LintrelSharedPlatform/identity/PairedPeer.h"
#include "PairingState.h"
#include "LintrelSharedPlatform/link/PeerLink.h"
#include "LintrelShared/protocol/ToolDescriptor.h"

#include "ToolRegistry.h"
#include "ToolGroup.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lintrel {
class IdentityStore;
class KeyringWatch;
}

class AgentRunner;
class AgentTasks;
class Bdelost;
struct CompanionEnvironment;
class HistorieAgentu;
class LinkSession;
class MacCalendarService;
class MacContactsService;
class MacCustomAppsService;
class MacRemindersService;
class MacIntegrationSettings;
class MacMailAccounts;
class MacSMTPService;
class MailBridge;
class MacVoiceController;
class PairingFlow;
class PoznamkyStore;
class QSettings;
class Schvalovani;
class SettingsWrites;
class Slozky;
class SouhrnyStore;
struct UkolAgenta;

/// The root object of the application: it owns every service, holds the
/// device identity, the paired phone and the state the windows observe, and
/// hands the work to collaborators that reach it only through narrow ports:
/// the link session (the link to the phone, its listener and recovery), the
/// pairing flow and the coding-agent tasks; its methods for their steps
/// only forward to them. Main thread only.
///
/// Its own operations are spread over CompanionLink.cpp (which phone to
/// connect, sleep and wake), CompanionPayloads.cpp (incoming payloads and the
/// resync), CompanionCatalog.cpp (catalog and status), CompanionDispatch.cpp
/// (dispatcher frame, result reply, voice road). The tools themselves are
/// groups owned by their subsystems, registered here at creation.
class Companion : public QObject {
    Q_OBJECT
    Q_PROPERTY(lintrel::MacAvailability dostupnost READ dostupnost NOTIFY dostupnostChanged)
    Q_PROPERTY(StavParovani parovani READ parovani WRITE setParovani NOTIFY parovaniChanged)
    Q_PROPERTY(bool paired READ paired NOTIFY protejsekChanged)
    Q_PROPERTY(QString potiz READ potiz WRITE setPotiz NOTIFY potizChanged)
    Q_PROPERTY(QString keyringProblem READ keyringProblem NOTIFY keyringProblemChanged)
    Q_PROPERTY(QString relayAdresa READ relayAdresa WRITE setRelayAdresa NOTIFY relayAdresaChanged)
    Q_PROPERTY(QString verzeAplikace READ verzeAplikace CONSTANT)
    Q_PROPERTY(QString jmenoZarizeni READ jmenoZarizeni CONSTANT)
    Q_PROPERTY(lintrel::AgentStatus stavClauda READ stavClauda NOTIFY stavClaudaChanged)
    Q_PROPERTY(lintrel::AgentStatus stavCodexu READ stavCodexu NOTIFY stavCodexuChanged)
    Q_PROPERTY(bool postaDostupna READ postaDostupna NOTIFY postaDostupnaChanged)
    Q_PROPERTY(QString postaPotiz READ postaPotiz NOTIFY postaPotizChanged)
    Q_PROPERTY(QString settingsPotiz READ settingsPotiz NOTIFY settingsPotizChanged)

public:
    /// The pairing state shown by the pairing screen.
    using StavParovani = ::StavParovani;
    /// A pairing accepted by the phone's introduction and waiting for the
    /// user to confirm the code.
    using Rozdelany = PendingPairing;

    /// A tool's reply: the ok flag and the result object.
    using Reply = ToolGroup::Reply;

    /// What tests and the executable may replace.
    using Environment = CompanionEnvironment;

    /// The relay address used until the user sets one.
    static const QString s_defaultRelay;
    /// Whether `text` is a relay address the link and the pairing can use
    /// (a URL with a scheme and a host).
    [[nodiscard]] static bool isUsableRelayAddress(const QString &text);

    Companion(std::unique_ptr<lintrel::IdentityStore> uloziste, Environment prostredi, QObject *parent = nullptr);
    ~Companion() override;

    // Observed state.
    [[nodiscard]] const lintrel::MacAvailability &dostupnost() const { return m_dostupnost; }
    void setDostupnost(lintrel::MacAvailability hodnota);
    [[nodiscard]] const StavParovani &parovani() const { return m_parovani; }
    void setParovani(StavParovani hodnota);
    [[nodiscard]] const std::optional<lintrel::PairedPeer> &protejsek() const { return m_protejsek; }
    [[nodiscard]] bool paired() const { return m_protejsek.has_value(); }
    /// The last problem shown to the user; empty when there is none.
    [[nodiscard]] const QString &potiz() const { return m_potiz; }
    void setPotiz(QString text);
    /// What is wrong with the keyring (not running, locked…) while the
    /// identity or the paired phone cannot be read from it, in the app's
    /// language; empty otherwise. The stored pairing is not lost then: it is
    /// read again, and the phone connected, as soon as the keyring changes.
    [[nodiscard]] const QString &keyringProblem() const { return m_keyringProblem; }
    /// Why the last write of the settings failed, else what happened to a
    /// settings file that could not be read at start (it was moved aside,
    /// which stays for the whole run); empty when all was fine.
    [[nodiscard]] QString settingsPotiz() const;
    [[nodiscard]] const QString &relayAdresa() const { return m_relayAdresa; }
    /// Every assignment writes "relay.adresa", changed or not.
    void setRelayAdresa(QString adresa);
    [[nodiscard]] const QString &verzeAplikace() const { return m_verzeAplikace; }
    [[nodiscard]] const QString &jmenoZarizeni() const { return m_jmenoZarizeni; }
    [[nodiscard]] const lintrel::AgentStatus &stavClauda() const { return m_stavClauda; }
    [[nodiscard]] const lintrel::AgentStatus &stavCodexu() const { return m_stavCodexu; }
    [[nodiscard]] bool postaDostupna() const { return m_postaDostupna; }
    [[nodiscard]] const QString &postaPotiz() const { return m_postaPotiz; }

    /// The accepted but unconfirmed pairing; the pairing screen clears it when
    /// the user says the codes differ.
    [[nodiscard]] const std::optional<Rozdelany> &rozdelany() const;
    void setRozdelany(std::optional<Rozdelany> hodnota);

    // Services, created with the object and never replaced.
    [[nodiscard]] Slozky &slozky() const { return *m_slozky; }
    [[nodiscard]] Schvalovani &schvalovani() const { return *m_schvalovani; }
    [[nodiscard]] Bdelost &bdelost() const { return *m_bdelost; }
    [[nodiscard]] PoznamkyStore &poznamky() const { return *m_poznamky; }
    [[nodiscard]] SouhrnyStore &souhrny() const { return *m_souhrny; }
    [[nodiscard]] MacCalendarService &calendar() const { return *m_calendar; }
    [[nodiscard]] MacRemindersService &reminders() const { return *m_reminders; }
    [[nodiscard]] MacContactsService &contacts() const { return *m_contacts; }
    [[nodiscard]] MacIntegrationSettings &integrations() const { return *m_integrations; }
    /// The voice assistant: its settings and the credentials from the phone.
    [[nodiscard]] MacVoiceController &hlas() const { return *m_hlas; }
    [[nodiscard]] AgentRunner &agenti() const { return *m_agenti; }
    [[nodiscard]] HistorieAgentu &historieAgentu() const { return *m_historieAgentu; }
    [[nodiscard]] MailBridge &mailBridge() const { return *m_mailBridge; }
    [[nodiscard]] MacMailAccounts &mailAccounts() const { return *m_mailAccounts; }
    [[nodiscard]] MacSMTPService &smtpMail() const { return *m_smtpMail; }
    [[nodiscard]] MacCustomAppsService &customApps() const { return *m_customApps; }

    [[nodiscard]] const std::optional<lintrel::DeviceIdentity> &identita() const { return m_identita; }
    /// The current link to the phone, if any.
    [[nodiscard]] PeerLink *spojeni() const;

    /// Start-up: callbacks, identity and paired phone, connection, first
    /// environment refresh. Returns once the identity and the peer are loaded
    /// (or failed, which is shown, not thrown); background work goes on.
    [[nodiscard]] QCoro::Task<> spust();

    // Link life cycle.
    void pripoj();
    void odpoj();
    void priUsnuti();
    void priProbuzeni();

    // Status.
    [[nodiscard]] QCoro::Task<> odesliStav();
    [[nodiscard]] QCoro::Task<> obnovProstredi();

    // Pairing.
    void zacniParovani();
    [[nodiscard]] QCoro::Task<> potvrdCislo();
    void zrusParovani();
    void ukonciParovaciSpojeni();
    void zrusSparovani();

    // Catalog.
    [[nodiscard]] std::vector<lintrel::ToolDescriptor> dostupneNastroje() const;
    /// The registered tool groups and the catalog they build.
    [[nodiscard]] const ToolRegistry &tools() const { return m_nastroje; }
    /// The fixed lists of the integrations' tools, built once.
    [[nodiscard]] static const std::vector<lintrel::ToolDescriptor> &nastrojeKalendare();
    [[nodiscard]] static const std::vector<lintrel::ToolDescriptor> &nastrojePoznamek();
    [[nodiscard]] static const std::vector<lintrel::ToolDescriptor> &nastrojePripominek();
    [[nodiscard]] static const std::vector<lintrel::ToolDescriptor> &nastrojeKontaktu();
    [[nodiscard]] static const std::vector<lintrel::ToolDescriptor> &nastrojeWebu();
    /// One of the catalog's own entries (status, agents, files, terminal, mail) by name.
    [[nodiscard]] static const lintrel::ToolDescriptor &customTool(const std::string &nazev);
    [[nodiscard]] static bool obsahujeNastroj(const std::vector<lintrel::ToolDescriptor> &seznam,
                                              const std::string &nazev);

    // Coding-agent tasks for the phone.
    /// Accepts or refuses a run call through `odpoved`, reports the new work
    /// item and starts the agent in the background; returns once the reply
    /// and the first work item update have been sent.
    [[nodiscard]] QCoro::Task<> spustAgenta(QString nastroj, nlohmann::json argumenty, std::string requestID,
                                            Reply odpoved);
    /// One work item update of the task to the phone, when a link exists.
    [[nodiscard]] QCoro::Task<> odesliUkol(UkolAgenta ukol);
    /// Stops the running agent when it works for this task's work item.
    void zastavUkol(const UkolAgenta &ukol);

    // Tool roads.
    /// Runs one tool call and answers it exactly once through `odpoved`.
    [[nodiscard]] QCoro::Task<> provedNastroj(std::string nazev, nlohmann::json argumenty, std::string requestID, Reply odpoved);
    /// The phone's reply: a toolResult under the call's request id on `spojeni`.
    [[nodiscard]] static QCoro::Task<> odesliVysledek(bool ok, nlohmann::json vysledek, std::shared_ptr<PeerLink> spojeni,
                                        std::string requestID);
    /// The voice road: approval before every tool of risk change, then the
    /// dispatcher; the result carries "ok".
    [[nodiscard]] QCoro::Task<nlohmann::json> provedLokalne(std::string nazev, nlohmann::json argumenty);
    /// The executor handed to the voice assistant; holds this object weakly.
    [[nodiscard]] std::function<QCoro::Task<nlohmann::json>(std::string, nlohmann::json)> vykonavacNastroju();
    /// The compact JSON text of a result object, for the phone. A text that
    /// cannot be written even with replacement characters gives nothing.
    [[nodiscard]] static std::optional<std::string> resultText(const nlohmann::json &vysledek);

Q_SIGNALS:
    void dostupnostChanged();
    void parovaniChanged();
    void protejsekChanged();
    void identitaChanged();
    void potizChanged();
    void keyringProblemChanged();
    void relayAdresaChanged();
    void stavClaudaChanged();
    void stavCodexuChanged();
    void postaDostupnaChanged();
    void postaPotizChanged();
    void settingsPotizChanged();
    /// A refresh of the agents and mail accounts has ended and its status
    /// report is out (or waits for the link); start-up's own included.
    void environmentRefreshed();

private:
    void setProtejsek(std::optional<lintrel::PairedPeer> hodnota);
    void setStavClauda(lintrel::AgentStatus hodnota);
    void setStavCodexu(lintrel::AgentStatus hodnota);
    /// Detects one agent again (its sign-in changed) and reports the status.
    [[nodiscard]] QCoro::Task<> detectAgain(QString nastroj);
    void setPostaDostupna(bool hodnota);
    void setPostaPotiz(QString hodnota);
    void nainstalujZmenoveCallbacky();
    /// After any switch changes: the custom apps follow their switch, then the status goes out.
    [[nodiscard]] QCoro::Task<> poZmenePrepinacu();
    void spustStav();
    /// Gives the voice assistant the catalog, the tool road and the pairing
    /// check, and arms its shortcut a quarter of a second later.
    void connectVoice();

    // CompanionLink.cpp
    void odmitniCekajiciSchvaleni();
    /// The current link to the phone, shared with the sends that use it.
    [[nodiscard]] std::shared_ptr<PeerLink> currentLink() const;
    /// The relay refused the pairing: the stored phone is deleted.
    [[nodiscard]] QCoro::Task<> forgetPhone();
    /// After a new session is ready: the status, then what the phone has not got.
    [[nodiscard]] QCoro::Task<> resync();

    // CompanionPayloads.cpp
    [[nodiscard]] QCoro::Task<> zpracujZpravu(lintrel::MacPayload payload, std::string requestID);
    void pouzijRozhodnuti(const lintrel::MacPayload::ApprovalDecision &rozhodnuti);
    [[nodiscard]] QCoro::Task<> odesliNedorucene();
    [[nodiscard]] QCoro::Task<> posli(lintrel::MacPayload payload, std::string requestID);

    // Loads the identity (making one when none is stored) and the paired
    // phone, then connects; false, with the problem shown, when the keychain
    // refuses.
    [[nodiscard]] QCoro::Task<bool> loadIdentity();
    void setKeyringProblem(QString text);
    /// The keyring was started, unlocked or given a keyring: the identity
    /// is read again, once at a time however many signals come.
    [[nodiscard]] QCoro::Task<> reloadAfterKeyringChange();

    // The collaborators, each reaching this object only through its ports.
    [[nodiscard]] std::unique_ptr<LinkSession> createLinkSession(const Environment &prostredi);
    [[nodiscard]] std::unique_ptr<PairingFlow> createPairingFlow(const Environment &prostredi);
    [[nodiscard]] std::unique_ptr<AgentTasks> createAgentTasks();

    // CompanionCatalog.cpp
    [[nodiscard]] lintrel::MacStatus sestavStav() const;

    // Filled while m_settings opens the file, hence declared before it.
    QString m_settingsPotiz;
    std::shared_ptr<SettingsWrites> m_settingsWrites;
    const std::shared_ptr<QSettings> m_settings;

    lintrel::MacAvailability m_dostupnost;
    StavParovani m_parovani;
    std::optional<lintrel::PairedPeer> m_protejsek;
    QString m_potiz;
    // The problem shown because the identity could not be loaded; cleared
    // once it loads.
    QString m_identityProblem;
    QString m_keyringProblem;
    // Watches the keyring only while it stands between the app and its keys;
    // a child of this object.
    QPointer<lintrel::KeyringWatch> m_keyringWatch;
    bool m_loadingIdentity = false;
    bool m_keyringChangedMeanwhile = false;
    QString m_relayAdresa;
    QString m_verzeAplikace;
    QString m_jmenoZarizeni;

    // Services, in the order of their creation.
    std::unique_ptr<Slozky> m_slozky;
    std::unique_ptr<Schvalovani> m_schvalovani;
    std::unique_ptr<Bdelost> m_bdelost;
    std::unique_ptr<PoznamkyStore> m_poznamky;
    std::unique_ptr<SouhrnyStore> m_souhrny;
    std::unique_ptr<MacCalendarService> m_calendar;
    std::unique_ptr<MacRemindersService> m_reminders;
    std::unique_ptr<MacContactsService> m_contacts;
    std::unique_ptr<MacIntegrationSettings> m_integrations;
    std::unique_ptr<MacVoiceController> m_hlas;
    std::unique_ptr<AgentRunner> m_agenti;
    std::unique_ptr<HistorieAgentu> m_historieAgentu;
    std::unique_ptr<MailBridge> m_mailBridge;
    std::unique_ptr<MacMailAccounts> m_mailAccounts;
    std::unique_ptr<MacSMTPService> m_smtpMail;
    std::unique_ptr<MacCustomAppsService> m_customApps;
    // The tool groups of the services above, in catalog order.
    ToolRegistry m_nastroje;

    lintrel::AgentStatus m_stavClauda;
    lintrel::AgentStatus m_stavCodexu;
    bool m_postaDostupna = false;
    QString m_postaPotiz;

    const std::unique_ptr<lintrel::IdentityStore> m_uloziste;
    std::optional<lintrel::DeviceIdentity> m_identita;

    // The collaborators, after everything their ports reach, so they go first.
    const std::unique_ptr<LinkSession> m_link;
    const std::unique_ptr<PairingFlow> m_pairing;
    std::unique_ptr<AgentTasks> m_agentTasks;
};

Q_DECLARE_METATYPE(Companion::StavParovani)
