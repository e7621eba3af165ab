/*
 * Builds and wires the Mac side of the companion: it opens the settings file, creates the
 * calendar, reminder, contact, mail, voice and custom-app services, the agent runner and its
 * history, the link session, the pairing flow and the agent tasks, and registers the tool groups
 * in catalog order. The link session, pairing flow and agent tasks reach back into this object
 * only through port lambdas that capture it. spust must be called after construction; it installs
 * the phone-facing callbacks, loads the voice data, then the identity, and only then refreshes the
 * environment. loadIdentity either connects to the paired phone or records a keyring problem and
 * retries when the keyring changes. Most setters emit their change signal only when the value
 * really differs.
 */
#include "Companion.h"

#include "AgentTasks.h"
#include "CompanionEnvironment.h"
#include "CompanionLog.h"
#include "LinkSession.h"
#include "PairingFlow.h"

#include "AgentRunner.h"
#include "Bdelost.h"
#include "DeviceName.h"
#include "HistorieAgentu.h"
#include "PlaceSearch.h"
#include "LintrelSharedPlatform/keychain/KeychainChyba.h"
#include "LintrelSharedPlatform/keychain/KeyringWatch.h"
#include "MacCalendarService.h"
#include "MacContactsService.h"
#include "MacCustomAppsService.h"
#include "MacRemindersService.h"
#include "NastrojeKalendare.h"
#include "NastrojeKontaktu.h"
#include "CustomAppTools.h"
#include "NastrojePripominek.h"
#include "NastrojeWebu.h"
#include "UrlOpener.h"
#include "MacMailAccounts.h"
#include "MailBridge.h"
#include "LintrelSharedPlatform/common/ErrorText.h"
#include "MacIntegrationSettings.h"
#include "MacRealtimeClient.h"
#include "MacVoiceController.h"
#include "QtAudioDevices.h"
#include "ShortcutSource.h"
#include "StatusTool.h"
#include "AgentTools.h"
#include "MailTools.h"
#include "NastrojePoznamek.h"
#include "PoznamkyStore.h"
#include "Schvalovani.h"
#include "LintrelSharedPlatform/link/SecureLink.h"
#include "SettingsFile.h"
#include "Slozky.h"
#include "SouhrnyStore.h"
#include "LintrelSharedPlatform/async/StartDetached.h"
#include "LintrelSharedPlatform/identity/IdentityStore.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QPointer>
#include <QSettings>
#include <QTimer>

#include <qcoro/qcorotask.h>

using namespace lintrel;

// Relay used by the constructor when the settings hold no string under the relay key.
const QString Companion::s_defaultRelay = QStringLiteral("http://127.0.0.1:8787");

namespace {

// Settings key of the relay address: the constructor reads it and setRelayAdresa writes it.
const QString s_klicRelaye = QStringLiteral("relay.adresa");

// Hands the open problem and the write tracker back through the out-parameters, so the
// constructor's initializer list can fill three members from a single open.
std::shared_ptr<QSettings> otevriNastaveni(const QString &soubor, QString &problem,
                                           std::shared_ptr<SettingsWrites> &writes)
{
    // An empty file name from the environment means the default settings path.
    SettingsFile::Opened opened = SettingsFile::open(soubor.isEmpty() ? SettingsFile::defaultPath() : soubor);
    problem = std::move(opened.problem);
    writes = std::move(opened.writes);
    return std::move(opened.settings);
}

// "1.2 (34)": the version and the build number, the version "0" when
// missing. The application object may name a build number of its own;
// otherwise it is the one this build was made with.
QString verze()
{
    QString kratka = QCoreApplication::applicationVersion();
    // The application object may not exist yet; then no property is read and the build number
    // falls back to the compiled-in one.
    const QVariant sestaveni = QCoreApplication::instance()
        ? QCoreApplication::instance()->property("mivoraBuild")
        : QVariant();
    // Only a string property counts, so a property holding a number is ignored: with version "1.2"
    // and no string property the result is "1.2 (" followed by MIVORA_BUILD and ")".
    QString cislo = sestaveni.typeId() == QMetaType::QString ? sestaveni.toString() : QString();
    if (kratka.isEmpty())
        kratka = QStringLiteral("0");
    if (cislo.isEmpty())
        cislo = QStringLiteral(MIVORA_BUILD);
    return kratka + QStringLiteral(" (") + cislo + QStringLiteral(")");
}

// The place search of place reminders: the tests' own, else the geocoder
// the user named in the settings (off until then: it sends what the user
// typed to that service).
std::shared_ptr<PlaceSearch> placeSearch(const Companion::Environment &prostredi, const QSettings &settings)
{
    // An injected place search always wins, so the settings are not consulted at all.
    if (prostredi.placeSearch)
        return prostredi.placeSearch;
    const std::optional<QUrl> adresa =
        MacRemindersService::geocoderAddress(settings.value(QStringLiteral("reminders.geocoderURL")).toString());
    // An address the reminders service cannot use leaves an empty pointer, so no geocoder is
    // built.
    if (!adresa)
        return {};
    return std::make_shared<NominatimSearch>(*adresa, verze());
}

AgentStatus zjistuji()
{
    // Placeholder status both agents show from construction until obnovProstredi or detectAgain
    // stores a real detection; only its text is set.
    return AgentStatus{false, std::nullopt, std::nullopt, std::string("Zjišťuji…")};
}

// The runner is held weakly because the file tools may ask for readiness after it is destroyed;
// the task then completes at once without waiting.
QCoro::Task<> agentStatePlacesKnown(QPointer<AgentRunner> runner)
{
    if (!runner)
        co_return;
    QCoro::Task<> known = runner->statePlacesKnown();
    co_await std::move(known);
}

} // namespace

Companion::Companion(std::unique_ptr<IdentityStore> uloziste, Environment prostredi, QObject *parent)
    : QObject(parent)
    , m_settings(otevriNastaveni(prostredi.settingsFile, m_settingsPotiz, m_settingsWrites))
    , m_dostupnost(MacAvailability{MacAvailability::Nesparovano{}})
    , m_parovani{StavParovani::Necinne{}}
    , m_stavClauda(zjistuji())
    , m_stavCodexu(zjistuji())
    , m_uloziste(std::move(uloziste))
    , m_link(createLinkSession(prostredi))
    , m_pairing(createPairingFlow(prostredi))
{
    // Notes and summaries share this folder, while the agent history below falls back to its own
    // default folder instead.
    const QString dataFolder =
        prostredi.dataFolder.isEmpty() ? PoznamkyStore::defaultFolder() : prostredi.dataFolder;
    // A later write failure re-emits settingsPotizChanged, and settingsPotiz then prefers that
    // write problem.
    connect(m_settingsWrites.get(), &SettingsWrites::problemChanged, this, &Companion::settingsPotizChanged);
    m_slozky = std::make_unique<Slozky>(m_settings);
    m_schvalovani = std::make_unique<Schvalovani>();
    m_bdelost = std::make_unique<Bdelost>(*m_settings, prostredi.bdelost);
    m_poznamky = std::make_unique<PoznamkyStore>(dataFolder);
    m_souhrny = std::make_unique<SouhrnyStore>(dataFolder);
    // The personal-data folders open in the file manager (or the tests' opener).
    std::function<void(QUrl)> otevriSlozku;
    if (prostredi.opener) {
        std::shared_ptr<UrlOpener> opener = prostredi.opener;
        // Without an opener the function stays empty and the services receive an empty callable.
        otevriSlozku = [opener](const QUrl &adresa) { opener->openUrl(adresa); };
    }
    m_calendar = std::make_unique<MacCalendarService>(m_settings, otevriSlozku);
    m_reminders = std::make_unique<MacRemindersService>(m_settings, placeSearch(prostredi, *m_settings), otevriSlozku);
    // Builds a search for a geocoder address chosen later in the settings, with the same version
    // text placeSearch uses.
    m_reminders->setGeocoderFactory([](QUrl adresa) { return std::make_shared<NominatimSearch>(std::move(adresa), verze()); });
    m_contacts = std::make_unique<MacContactsService>(m_settings, otevriSlozku);
    m_integrations = std::make_unique<MacIntegrationSettings>(*m_settings);
    {
        // An injected audio factory replaces the Qt devices.
        std::unique_ptr<AudioDevices> audio = prostredi.audio ? prostredi.audio() : createQtAudioDevices();
        auto realtime = std::make_unique<MacRealtimeClient>(
            m_settings, std::make_unique<MacAudioSession>(std::move(audio)), prostredi.openAiCA);
        m_hlas = std::make_unique<MacVoiceController>(m_settings, std::move(realtime));
        if (prostredi.shortcutSources)
            m_hlas->setShortcutSources(prostredi.shortcutSources());
    }
    // The runner must exist before createAgentTasks and before the sign-in connection below, which
    // both use it.
    m_agenti = std::make_unique<AgentRunner>(prostredi.agenti);
    // An agent whose run failed on its sign-in is shown as needing one (the
    // row, the phone's status, the tool list), and shown usable again once
    // a run or a check succeeds.
    connect(m_agenti.get(), &AgentRunner::signInNeededChanged, this, [this](const QString &nastroj) {
        // Only the agent named by the signal is detected again; detectAgain stores the result and
        // sends a status report.
        startDetached(detectAgain(nastroj), "agent detection after a sign-in change");
    });
    // An injected data folder holds the history too; otherwise the history uses its own default
    // rather than the notes folder.
    m_historieAgentu = std::make_unique<HistorieAgentu>(
        prostredi.dataFolder.isEmpty() ? HistorieAgentu::defaultFolder() : prostredi.dataFolder);
    if (prostredi.opener)
        m_historieAgentu->setOpener(prostredi.opener.get());
    // An empty mail host means the bridge's default constructor.
    m_mailBridge = prostredi.mailHost.isEmpty() ? std::make_unique<MailBridge>()
                                                          : std::make_unique<MailBridge>(prostredi.mailHost);
    m_mailAccounts = std::make_unique<MacMailAccounts>(*m_settings, *m_mailBridge);
    m_smtpMail = std::make_unique<MacSMTPService>(*m_settings, prostredi.mailServers);
    {
        KeyedRequest::Settings sit;
        sit.extraCAs = prostredi.customAppsCA;
        m_customApps = std::make_unique<MacCustomAppsService>(*m_settings, std::move(sit));
    }
    // The custom apps start active or not according to the switch; poZmenePrepinacu keeps them in
    // step afterwards.
    m_customApps->setActive(m_integrations->customApps());
    // createAgentTasks dereferences m_slozky, m_agenti and m_historieAgentu, and the AgentTools
    // group below needs its toolCore, so it must come after the former and before the latter.
    m_agentTasks = createAgentTasks();

    // The groups in catalog order: the voice model receives the tools in
    // this order and the status report keeps it.
    // The status tool reads the values of the moment it is called.
    m_nastroje.add(std::make_unique<StatusTool>([this] {
        StatusTool::Values hodnoty;
        hodnoty.device = m_jmenoZarizeni.toStdString();
        hodnoty.appVersion = m_verzeAplikace.toStdString();
        // The tool names come from dostupneNastroje at the moment of the call, so switches turned
        // off since construction are reflected.
        for (const ToolDescriptor &nastroj : dostupneNastroje())
            hodnoty.tools.push_back(nastroj.name);
        hodnoty.claude = m_stavClauda;
        hodnoty.codex = m_stavCodexu;
        for (const QString &nazev : m_slozky->nazvy())
            hodnoty.folders.push_back(nazev.toStdString());
        // busy is filled only while the runner reports a running task, and then holds that task's
        // tool name.
        if (const auto &bezici = m_agenti->bezici())
            hodnoty.busy = bezici->nastroj.toStdString();
        return hodnoty;
    }));
    m_nastroje.add(std::make_unique<NastrojeKalendare>(*m_integrations, *m_calendar));
    m_nastroje.add(std::make_unique<NastrojePoznamek>(*m_integrations, *m_poznamky));
    {
        // The reminders tool resolves place names through the voice controller; once that is gone
        // the text passes through unchanged.
        QPointer<MacVoiceController> hlas(m_hlas.get());
        m_nastroje.add(std::make_unique<NastrojePripominek>(
            *m_integrations, *m_reminders,
            [hlas](const std::optional<QString> &text) { return hlas ? hlas->placeNamed(text) : text; }));
    }
    m_nastroje.add(std::make_unique<NastrojeKontaktu>(*m_integrations, *m_contacts));
    m_nastroje.add(std::make_unique<NastrojeWebu>(
        *m_integrations, m_settings,
        [hlas = QPointer<MacVoiceController>(m_hlas.get())] {
            // Without the voice controller the web tools get empty credentials rather than a
            // dangling call.
            return hlas ? NastrojeWebu::Credentials{hlas->apiKey(), hlas->languageCode()} : NastrojeWebu::Credentials{};
        },
        prostredi.openAiCA));
    // m_nastroje is told of API key changes, which alter the web tools' credentials.
    m_nastroje.watch(m_hlas.get(), &MacVoiceController::apiKeyChanged);
    m_nastroje.add(std::make_unique<CustomAppTools>(*m_integrations, *m_customApps));
    QPointer<Companion> slaby(this);
    // The installed checks read the current detected status through a weak pointer, so they give
    // false once the companion is gone; the two watches below report when that status changes.
    m_nastroje.add(std::make_unique<AgentTools>(
        *m_slozky, *m_integrations, *m_agenti, *m_historieAgentu,
        m_agentTasks->toolCore([slaby] { return slaby && slaby->m_stavCodexu.installed; },
                               [slaby] { return slaby && slaby->m_stavClauda.installed; })));
    m_nastroje.watch(this, &Companion::stavCodexuChanged);
    m_nastroje.watch(this, &Companion::stavClaudaChanged);
    {
        // Real file bridges unless the environment supplies its own.
        auto fileTools = std::make_unique<FileTools>(*m_slozky, *m_integrations,
                                                     prostredi.fileBridges.value_or(FileTools::Bridges::real()));
        // No file or command of the phone's before the bridges know where
        // the user's login shell keeps the agents' state, which they hide.
        fileTools->setReadiness(
            [runner = QPointer<AgentRunner>(m_agenti.get())] { return agentStatePlacesKnown(runner); });
        m_nastroje.add(std::move(fileTools));
    }
    // Mail tools ask for m_postaDostupna at call time; obnovProstredi sets it after reading the
    // accounts.
    m_nastroje.add(std::make_unique<MailTools>(*m_integrations, *m_mailAccounts, *m_smtpMail, *m_mailBridge,
                                                         *m_schvalovani,
                                                         [slaby] { return slaby && slaby->m_postaDostupna; }));
    m_nastroje.watch(this, &Companion::postaDostupnaChanged);

    // Computed once at construction; the status tool reports this stored text.
    m_verzeAplikace = verze();
    // The keep-awake control's bus is the system bus, where hostnamed lives.
    m_jmenoZarizeni = deviceName(prostredi.bdelost.bus);

    // The initial value is read, never written back.
    const QVariant ulozena = m_settings->value(s_klicRelaye);
    // A missing or non-string value falls back to s_defaultRelay.
    m_relayAdresa = ulozena.typeId() == QMetaType::QString ? ulozena.toString() : s_defaultRelay;

    // Runs last because it registers callbacks on m_integrations, m_customApps, m_calendar,
    // m_mailAccounts and m_smtpMail, all built above.
    nainstalujZmenoveCallbacky();
}

Companion::~Companion()
{
    // Listeners and tasks still suspended must find the object gone, not a
    // half-destroyed one: stop them before the members go.
    if (m_link->isConnected())
        odpoj();
    // The pairing connection is ended whether or not the link was connected.
    ukonciParovaciSpojeni();
}

// The ports capture this without a guard, so the session must not call them once the companion is
// gone; the destructor disconnects first for that reason.
std::unique_ptr<LinkSession> Companion::createLinkSession(const Environment &prostredi)
{
    LinkSession::Ports ports;
    if (prostredi.newLink) {
        ports.createLink = [newLink = prostredi.newLink](const DeviceIdentity &identita,
                                                                 const PairedPeer &protejsek) {
            return newLink(identita, protejsek);
        };
    } else {
        ports.createLink = [nastaveni = prostredi.spojeni](const DeviceIdentity &identita,
                                                           const PairedPeer &protejsek) -> std::unique_ptr<PeerLink> {
            // Without an injected link factory every link is a SecureLink in the Mac role, built
            // with the environment's connection settings.
            return std::make_unique<SecureLink>(identita, protejsek, DeviceRole::mac, nastaveni);
        };
    }
    ports.setAvailability = [this](MacAvailability hodnota) { setDostupnost(std::move(hodnota)); };
    ports.setProblem = [this](QString text) { setPotiz(std::move(text)); };
    ports.applyDecision = [this](const MacPayload::ApprovalDecision &rozhodnuti) { pouzijRozhodnuti(rozhodnuti); };
    ports.refusePendingApproval = [this] { odmitniCekajiciSchvaleni(); };
    ports.forgetPhone = [this] { return forgetPhone(); };
    ports.resync = [this] { return resync(); };
    ports.handlePayload = [this](MacPayload payload, std::string requestID) {
        return zpracujZpravu(std::move(payload), std::move(requestID));
    };
    return std::make_unique<LinkSession>(prostredi.spojeni.maxUdalosti, std::move(ports));
}

std::unique_ptr<PairingFlow> Companion::createPairingFlow(const Environment &prostredi)
{
    PairingFlow::Ports ports;
    ports.setState = [this](StavParovani stav) { setParovani(std::move(stav)); };
    ports.loadIdentity = [this] { return loadIdentity(); };
    ports.problem = [this] { return m_potiz; };
    ports.setPairedPhone = [this](std::optional<PairedPeer> protejsek) { setProtejsek(std::move(protejsek)); };
    ports.connect = [this] { pripoj(); };
    ports.disconnect = [this] { odpoj(); };
    ports.setAvailability = [this](MacAvailability hodnota) { setDostupnost(std::move(hodnota)); };
    // The pairing login limit defaults to 30 seconds when the environment gives none.
    return std::make_unique<PairingFlow>(*m_uloziste, m_identita, m_protejsek, m_relayAdresa, prostredi.parovani,
                                         prostredi.pairingLoginLimit.value_or(std::chrono::seconds(30)),
                                         std::move(ports));
}

std::unique_ptr<AgentTasks> Companion::createAgentTasks()
{
    AgentTasks::Ports ports;
    // Agent tasks send only through these two ports, so they use whatever link the companion holds
    // when each send runs.
    ports.posli = [this](MacPayload payload, std::string requestID) {
        return posli(std::move(payload), std::move(requestID));
    };
    ports.odesliStav = [this] { return odesliStav(); };
    return std::make_unique<AgentTasks>(*m_slozky, *m_agenti, *m_historieAgentu, std::move(ports));
}

void Companion::setDostupnost(MacAvailability hodnota)
{
    // Comparing first keeps repeated values quiet: setting the same availability twice emits
    // dostupnostChanged once.
    if (m_dostupnost == hodnota)
        return;
    m_dostupnost = std::move(hodnota);
    Q_EMIT dostupnostChanged();
}

void Companion::setParovani(StavParovani hodnota)
{
    if (m_parovani == hodnota)
        return;
    m_parovani = std::move(hodnota);
    Q_EMIT parovaniChanged();
}

void Companion::setProtejsek(std::optional<PairedPeer> hodnota)
{
    if (m_protejsek == hodnota)
        return;
    m_protejsek = std::move(hodnota);
    Q_EMIT protejsekChanged();
}

QString Companion::settingsPotiz() const
{
    const QString &writeProblem = m_settingsWrites->problem();
    // A write problem hides the open problem; once the write problem clears, the open problem
    // shows again.
    return writeProblem.isEmpty() ? m_settingsPotiz : writeProblem;
}

void Companion::setPotiz(QString text)
{
    if (m_potiz == text)
        return;
    m_potiz = std::move(text);
    Q_EMIT potizChanged();
}

void Companion::setRelayAdresa(QString adresa)
{
    // The setting is written even when the address is unchanged; only the signal depends on a
    // change.
    m_settings->setValue(s_klicRelaye, adresa);
    if (m_relayAdresa == adresa)
        return;
    m_relayAdresa = std::move(adresa);
    Q_EMIT relayAdresaChanged();
}

void Companion::setStavClauda(AgentStatus hodnota)
{
    if (m_stavClauda == hodnota)
        return;
    m_stavClauda = std::move(hodnota);
    Q_EMIT stavClaudaChanged();
}

void Companion::setStavCodexu(AgentStatus hodnota)
{
    if (m_stavCodexu == hodnota)
        return;
    m_stavCodexu = std::move(hodnota);
    Q_EMIT stavCodexuChanged();
}

QCoro::Task<> Companion::detectAgain(QString nastroj)
{
    QPointer<Companion> self(this);
    QCoro::Task<AgentStatus> detection = m_agenti->zjisti(nastroj);
    AgentStatus stav = co_await std::move(detection);
    if (!self)
        co_return;
    // Any name other than "codex" is stored as Claude's status, e.g. "claude-code" goes to
    // setStavClauda.
    if (nastroj == QLatin1String("codex"))
        setStavCodexu(std::move(stav));
    else
        setStavClauda(std::move(stav));
    // The phone's status follows each stored detection.
    co_await odesliStav();
}

void Companion::setPostaDostupna(bool hodnota)
{
    if (m_postaDostupna == hodnota)
        return;
    m_postaDostupna = hodnota;
    Q_EMIT postaDostupnaChanged();
}

void Companion::setPostaPotiz(QString hodnota)
{
    if (m_postaPotiz == hodnota)
        return;
    m_postaPotiz = std::move(hodnota);
    Q_EMIT postaPotizChanged();
}

// Starts a status report in a task of its own. Nothing is coalesced: every
// trigger sends the snapshot of the moment its task runs.
void Companion::spustStav()
{
    startDetached(odesliStav(), "status report");
}

void Companion::nainstalujZmenoveCallbacky()
{
    // Every change of the switches or the mail accounts resends the status.
    QPointer<Companion> slaby(this);
    // Weak so a service callback arriving after destruction does nothing.
    const std::function<void()> poslatStav = [slaby] {
        if (slaby)
            slaby->spustStav();
    };
    // A switch change goes through poZmenePrepinacu instead of a plain status report, so the
    // custom apps follow the switch first.
    m_integrations->setOnChange([slaby] {
        if (slaby)
            startDetached(slaby->poZmenePrepinacu(), "switch change");
    });
    m_customApps->setOnChange(poslatStav);
    m_calendar->setOnChange(poslatStav);
    m_mailAccounts->setOnChange(poslatStav);
    m_smtpMail->setOnChange(poslatStav);
}

QCoro::Task<> Companion::poZmenePrepinacu()
{
    QPointer<Companion> self(this);
    const bool switchedOn = m_integrations->customApps();
    // Turning the switch off deactivates the custom apps without a refresh; only turning it on
    // refreshes their tools before the status goes out.
    m_customApps->setActive(switchedOn);
    if (switchedOn) {
        QCoro::Task<> obnova = m_customApps->refreshTools();
        co_await std::move(obnova);
        if (!self)
            co_return;
    }
    co_await odesliStav();
}

QCoro::Task<> Companion::spust()
{
    QPointer<Companion> self(this);

    // Read from the user's login shell before anything else: the file and
    // terminal tools wait for it (a phone's call may come as soon as the
    // identity is loaded), the agents' status needs it too.
    startDetached(m_agenti->statePlacesKnown(), "agents' state places");

    // Connected before the callbacks and before the voice data are loaded.
    connectVoice();

    // Approval requests reach the phone only while a link exists; otherwise they are dropped here.
    // The request id doubles as the payload's request ID.
    m_schvalovani->poslatNaTelefon = [self](ApprovalRequest zadost) {
        if (!self || !self->m_link->spojeni())
            return;
        startDetached(self->posli(MacPayload{MacPayload::Approval{zadost}}, zadost.id), "approval request");
    };
    m_slozky->priZmene = [self] {
        if (self)
            self->spustStav();
    };
    m_poznamky->setPriZmene([self](MivoraNote poznamka) {
        if (!self || !self->m_link->spojeni())
            return;
        // Each note revision gets its own request ID, e.g. revision 3 gives "note:" then the id
        // then ":3", so successive revisions are not confused.
        const std::string id = "note:" + poznamka.id.text() + ":" + std::to_string(poznamka.revision);
        startDetached(self->posli(MacPayload{MacPayload::NoteUpdate{std::move(poznamka)}}, id), "note update");
    });
    m_bdelost->setNaUsnuti([self] {
        if (self)
            self->priUsnuti();
    });
    m_bdelost->setNaProbuzeni([self] {
        if (self)
            self->priProbuzeni();
    });

    // The OpenAI key and the phone's places, before anything can ask for them.
    co_await m_hlas->nacti();
    if (!self)
        co_return;

    // A keychain that refuses leaves the app without a link but otherwise
    // working; pairing tries the keychain again.
    co_await loadIdentity();
    if (!self)
        co_return;

    // The environment refresh and the custom-app refresh run detached, so spust completes without
    // waiting for agent detection or mail accounts.
    startDetached(obnovProstredi(), "environment refresh");
    if (m_integrations->customApps())
        startDetached(m_customApps->refreshTools(), "custom app refresh");
    m_calendar->refreshAuthorization();
}

QCoro::Task<bool> Companion::loadIdentity()
{
    QPointer<Companion> self(this);
    // While set, reloadAfterKeyringChange only marks that the keyring changed instead of starting
    // a second load.
    m_loadingIdentity = true;
    try {
        DeviceIdentity identita = co_await m_uloziste->identitaNeboNova();
        // After each await the companion may be gone; then no member is touched and false is
        // returned.
        if (!self)
            co_return false;
        m_identita = std::move(identita);
        Q_EMIT identitaChanged();
        std::optional<PairedPeer> protejsek = co_await m_uloziste->nactiProtejsek();
        if (!self)
            co_return false;
        setProtejsek(std::move(protejsek));
    } catch (const std::exception &chyba) {
        if (!self)
            co_return false;
        m_loadingIdentity = false;
        // The user reads what to do with the keyring; the log gets the detail.
        // Kept in Czech like every reason on the way to the phone; the window
        // looks it up when it shows it.
        const QString text = describeError(chyba);
        // Only keyring errors start the keyring watch; any other failure clears the keyring
        // problem, so the window shows no keyring hint for it.
        const auto *klicenka = dynamic_cast<const KeychainChyba *>(&chyba);
        if (klicenka)
            qCWarning(lcCompanion) << "identity or paired phone could not be loaded:" << klicenka->detail();
        else
            qCWarning(lcCompanion) << "identity or paired phone could not be loaded";
        // A keyring that is not running or locked holds the pairing still:
        // said as such before the link's state changes, and read again
        // once the keyring changes.
        if (klicenka) {
            // The watch is created once and reused across failed loads.
            if (!m_keyringWatch) {
                m_keyringWatch = new KeyringWatch(this);
                connect(m_keyringWatch, &KeyringWatch::changed, this, [this] {
                    startDetached(reloadAfterKeyringChange(), "identity reload after a keyring change");
                });
            }
            setKeyringProblem(text);
        } else {
            setKeyringProblem({});
        }
        // The failure text is also the availability's reason and m_potiz, and is remembered so
        // that a later success clears only this text.
        setDostupnost(MacAvailability{MacAvailability::NeplatneParovani{text.toStdString()}});
        m_identityProblem = text;
        setPotiz(text);
        co_return false;
    }
    m_loadingIdentity = false;
    // Later: this may run within the watch's own signal.
    if (m_keyringWatch)
        m_keyringWatch->deleteLater();
    // Cleared at once so a later failure creates a fresh watch.
    m_keyringWatch = nullptr;
    if (!m_identityProblem.isEmpty()) {
        if (m_potiz == m_identityProblem)
            setPotiz({});
        // The same words in a pairing attempt made while the keyring was away.
        if (const auto *chyba = std::get_if<StavParovani::Chyba>(&m_parovani.hodnota);
            chyba && chyba->text == m_identityProblem)
            setParovani(StavParovani{StavParovani::Necinne{}});
        // A problem set by something else in the meantime is left in place, because only an exact
        // match was cleared above.
        m_identityProblem.clear();
    }
    setKeyringProblem({});
    // A success with a paired phone connects at once; without one the Mac shows as unpaired.
    if (m_protejsek)
        pripoj();
    else
        setDostupnost(MacAvailability{MacAvailability::Nesparovano{}});
    co_return true;
}

void Companion::setKeyringProblem(QString text)
{
    if (m_keyringProblem == text)
        return;
    m_keyringProblem = std::move(text);
    Q_EMIT keyringProblemChanged();
}

QCoro::Task<> Companion::reloadAfterKeyringChange()
{
    // Without a keyring problem a keyring change has nothing to retry.
    if (m_keyringProblem.isEmpty())
        co_return;
    if (m_loadingIdentity) {
        m_keyringChangedMeanwhile = true;
        co_return;
    }
    QPointer<Companion> self(this);
    // A change that arrives during a failed load sets the flag, so the loop loads again; a
    // successful load or a destroyed companion ends it.
    do {
        m_keyringChangedMeanwhile = false;
        qCInfo(lcCompanion) << "the keyring changed; reading the identity again";
        const bool loaded = co_await loadIdentity();
        if (!self || loaded)
            co_return;
    } while (m_keyringChangedMeanwhile);
}

// The agent detections run side by side and are stored Claude Code first;
// then the mail application's accounts are read, whatever the switches say.
QCoro::Task<> Companion::obnovProstredi()
{
    // Both detections start before either is awaited, which is what lets them run side by side.
    QPointer<Companion> self(this);
    QCoro::Task<AgentStatus> claude = m_agenti->zjisti(QStringLiteral("claude-code"));
    QCoro::Task<AgentStatus> codex = m_agenti->zjisti(QStringLiteral("codex"));
    AgentStatus stavClauda = co_await std::move(claude);
    // Claude's status is stored only if the companion survived, but Codex's task is still awaited
    // before leaving.
    if (self)
        self->setStavClauda(std::move(stavClauda));
    AgentStatus stavCodexu = co_await std::move(codex);
    if (!self)
        co_return;
    setStavCodexu(std::move(stavCodexu));
    QCoro::Task<> ucty = m_mailAccounts->refresh();
    co_await std::move(ucty);
    if (!self)
        co_return;
    const std::optional<QString> &potiz = m_mailAccounts->potizIfAny();
    // Mail counts as available only with no problem and at least one account; a problem gives
    // false whatever the accounts.
    setPostaDostupna(!potiz && !m_mailAccounts->available().isEmpty());
    setPostaPotiz(potiz.value_or(QString()));
    co_await odesliStav();
    // The signal follows the status report, so listeners see the refreshed status already sent.
    if (self)
        Q_EMIT self->environmentRefreshed();
}

// The pairing screen's steps, carried out by the pairing flow.

bool Companion::isUsableRelayAddress(const QString &text)
{
    // True exactly when the pairing flow can turn the text into a relay URL.
    return PairingFlow::relayUrl(text).has_value();
}

const std::optional<Companion::Rozdelany> &Companion::rozdelany() const
{
    return m_pairing->rozdelany();
}

void Companion::setRozdelany(std::optional<Rozdelany> hodnota)
{
    m_pairing->setRozdelany(std::move(hodnota));
}

void Companion::zacniParovani()
{
    m_pairing->zacniParovani();
}

QCoro::Task<> Companion::potvrdCislo()
{
    return m_pairing->potvrdCislo();
}

void Companion::zrusParovani()
{
    m_pairing->zrusParovani();
}

void Companion::ukonciParovaciSpojeni()
{
    // The destructor calls this too, so no pairing connection outlives the companion.
    m_pairing->ukonciParovaciSpojeni();
}

void Companion::zrusSparovani()
{
    m_pairing->zrusSparovani();
}

// The coding-agent tasks, carried out by their own object.

QCoro::Task<> Companion::spustAgenta(QString nastroj, nlohmann::json argumenty, std::string requestID,
                                     Reply odpoved)
{
    // The returned task is AgentTasks' own; it finishes once the acceptance reply and the first
    // work item update are sent, not when the agent ends.
    return m_agentTasks->spustAgenta(std::move(nastroj), std::move(argumenty), std::move(requestID),
                                     std::move(odpoved));
}

QCoro::Task<> Companion::odesliUkol(UkolAgenta ukol)
{
    return m_agentTasks->odesliUkol(std::move(ukol));
}

void Companion::zastavUkol(const UkolAgenta &ukol)
{
    // Stops the runner only when its running task belongs to this work item; any other task keeps
    // running.
    m_agentTasks->zastavUkol(ukol);
}
