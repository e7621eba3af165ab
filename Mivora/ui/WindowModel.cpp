/*
 * Adapts the Companion's services for the main window's QML. It exposes their state as read-only
 * properties, relays their change signals as its own notify signals, and owns list models built
 * over notes, summaries, tasks, mail, calendars and custom apps. Most getters recompute from
 * Companion on each read and fall back to an empty value when there is no Companion. Longer
 * actions, such as adding a folder or refreshing mail accounts, run as detached coroutines that
 * re-check objects after an await. The section list and the approval-outcome line are kept here
 * between reads.
 */
#include "WindowModel.h"

#include "AgentRunner.h"
#include "PairingBlock.h"
#include "Companion.h"
#include "HistorieAgentu.h"
#include "Localize.h"
#include "MacCalendarService.h"
#include "MailBridge.h"
#include "MacCustomAppsService.h"
#include "MacContactsService.h"
#include "MacMailAccounts.h"
#include "MacRemindersService.h"
#include "MacSMTPService.h"
#include "MacIntegrationSettings.h"
#include "MacVoiceController.h"
#include "LintrelShared/crypto/Otisk.h"
#include "ParovaniModel.h"
#include "MacDescription.h"
#include "MailAccountModels.h"
#include "PoznamkyStore.h"
#include "PersonalDataAccess.h"
#include "LintrelShared/protocol/ProtocolVersion.h"
#include "RadekUkoluAgenta.h"
#include "IntegrationRows.h"
#include "Schvalovani.h"
#include "WindowSections.h"
#include "TaskListModel.h"
#include "EntryListModel.h"
#include "Slozky.h"
#include "SouhrnyStore.h"
#include "VoiceStatusModel.h"
#include "LintrelSharedPlatform/async/StartDetached.h"
#include "SymbolMenu.h"
#include "Texts.h"
#include "CustomAppsModel.h"
#include "CalendarSelectionModel.h"

#include <QFileInfo>

using namespace lintrel;

namespace {

// Deleted notes are left out, and each entry is dated by the note's last update. pocetPoznamek
// uses the same test, so the list and the integration count agree.
std::vector<EntryListModel::Entry> zaznamyPoznamek(const PoznamkyStore &store)
{
    std::vector<EntryListModel::Entry> zaznamy;
    for (const MivoraNote &poznamka : store.notes()) {
        if (!poznamka.jeSmazana())
            zaznamy.push_back({QString::fromStdString(poznamka.title), QString::fromStdString(poznamka.body),
                               naQDateTime(poznamka.updatedAt)});
    }
    return zaznamy;
}

// Lists every summary the store returns, with no filter, dated by creation.
std::vector<EntryListModel::Entry> zaznamySouhrnu(const SouhrnyStore &store)
{
    std::vector<EntryListModel::Entry> zaznamy;
    for (const MivoraSummary &souhrn : store.summaries())
        zaznamy.push_back({QString::fromStdString(souhrn.title), QString::fromStdString(souhrn.body),
                           naQDateTime(souhrn.createdAt)});
    return zaznamy;
}

// The chooser, then, whatever was chosen, the environment refresh.
QCoro::Task<> vybratAObnovit(QPointer<Companion> companion)
{
    auto vyber = companion->slozky().vybrat();
    co_await std::move(vyber);
    // Companion may be destroyed while the chooser is open; the QPointer is then null and the
    // refresh is skipped.
    if (!companion)
        co_return;
    auto obnova = companion->obnovProstredi();
    co_await std::move(obnova);
}

// The account refresh, then the sheet; it opens whatever the refresh found.
QCoro::Task<> obnovitAOtevritPostu(QPointer<Companion> companion, QPointer<WindowModel> model)
{
    auto obnova = companion->mailAccounts().refresh();
    co_await std::move(obnova);
    // The signal goes out only if the WindowModel outlived the refresh.
    if (model)
        Q_EMIT model->mailAccountsLoaded();
}

// The environment first; the custom tools only if their switch is on once
// it is back.
QCoro::Task<> obnovitProstrediANastroje(QPointer<Companion> companion)
{
    auto obnova = companion->obnovProstredi();
    co_await std::move(obnova);
    // The customApps switch is read after the refresh, so a switch turned off in the meantime
    // skips the tool refresh.
    if (!companion || !companion->integrations().customApps())
        co_return;
    auto nastroje = companion->customApps().refreshTools();
    co_await std::move(nastroje);
}

int pocetPoznamek(const PoznamkyStore &store)
{
    int pocet = 0;
    for (const MivoraNote &poznamka : store.notes())
        pocet += poznamka.jeSmazana() ? 0 : 1;
    return pocet;
}

} // namespace

WindowModel::WindowModel(Companion &companion, Texts &texts, QObject *parent)
    : QObject(parent)
    , m_companion(&companion)
    , m_texts(texts)
{
    // These models are children of this object, so Qt deletes them together with it.
    m_parovani = new ParovaniModel(companion, this);
    PoznamkyStore *poznamky = &companion.poznamky();
    SouhrnyStore *souhrny = &companion.souhrny();
    // The first lambda rebuilds all entries from the store. The second copies one entry back into
    // the store with only its title and body set.
    m_poznamky = new EntryListModel(
        [poznamky] { return zaznamyPoznamek(*poznamky); },
        [poznamky](const EntryListModel::Entry &z) {
            MivoraNote poznamka;
            poznamka.title = z.nazev.toStdString();
            poznamka.body = z.telo.toStdString();
            poznamky->kopirovat(poznamka);
        },
        this);
    m_souhrny = new EntryListModel(
        [souhrny] { return zaznamySouhrnu(*souhrny); },
        [souhrny](const EntryListModel::Entry &z) {
            MivoraSummary souhrn;
            souhrn.title = z.nazev.toStdString();
            souhrn.body = z.telo.toStdString();
            souhrny->kopirovat(souhrn);
        },
        this);
    // Each change to the store rebuilds the whole list through the first lambda.
    connect(poznamky, &PoznamkyStore::notesChanged, m_poznamky, &EntryListModel::refresh);
    Schvalovani &approvals = companion.schvalovani();
    // The outcome is kept as an untranslated pattern with %@ slots plus the raw title.
    // approvalOutcome localizes both on each read, which is why a languageChanged signal only
    // needs to re-emit approvalOutcomeChanged.
    connect(&approvals, &Schvalovani::finished, this, [this](const QString &title, Schvalovani::Outcome outcome) {
        switch (outcome) {
        case Schvalovani::Outcome::Approved:
            m_outcomePattern = QStringLiteral("Potvrzeno: %@");
            break;
        case Schvalovani::Outcome::Refused:
            m_outcomePattern = QStringLiteral("Zamítnuto, neprovede se: %@");
            break;
        case Schvalovani::Outcome::Expired:
            m_outcomePattern = QStringLiteral("Nepotvrzeno včas, neprovede se: %@");
            break;
        }
        m_outcomeTitle = title;
        m_outcomeReason.clear();
        Q_EMIT approvalOutcomeChanged();
    });
    connect(&approvals, &Schvalovani::approvedActionFailed, this, [this](const QString &title, const QString &reason) {
        // With no reason the pattern has one %@ slot, otherwise two, matching the one or two
        // values that approvalOutcome passes.
        m_outcomePattern = reason.isEmpty() ? QStringLiteral("Potvrzeno, ale akce se nepovedla: %@")
                                            : QStringLiteral("Potvrzeno, ale akce se nepovedla: %@ — %@");
        m_outcomeTitle = title;
        m_outcomeReason = reason;
        Q_EMIT approvalOutcomeChanged();
    });
    // Clears a shown outcome once a new request is waiting, so the old verdict does not stay
    // beside it. Does nothing while no outcome is shown or no request waits.
    connect(&approvals, &Schvalovani::zadostChanged, this, [this, &approvals] {
        if (!approvals.waiting() || m_outcomePattern.isEmpty())
            return;
        m_outcomePattern.clear();
        m_outcomeTitle.clear();
        m_outcomeReason.clear();
        Q_EMIT approvalOutcomeChanged();
    });
    connect(&m_texts, &Texts::languageChanged, this, &WindowModel::approvalOutcomeChanged);
    connect(souhrny, &SouhrnyStore::summariesChanged, m_souhrny, &EntryListModel::refresh);
    // Problems from both stores share one notify signal, so QML re-reads notesPotiz and
    // summariesPotiz together.
    connect(poznamky, &PoznamkyStore::potizChanged, this, &WindowModel::storePotizChanged);
    connect(souhrny, &SouhrnyStore::potizChanged, this, &WindowModel::storePotizChanged);

    // Guarded pointers: the task list's stop and open actions do nothing once Companion or its
    // history is gone.
    QPointer<Companion> vlastnik(&companion);
    QPointer<HistorieAgentu> historie(&companion.historieAgentu());
    m_tasks = new TaskListModel(
        companion.historieAgentu(),
        [vlastnik](const UkolAgenta &ukol) {
            if (vlastnik)
                vlastnik->zastavUkol(ukol);
        },
        [historie](const UkolAgenta &ukol) {
            if (historie)
                historie->otevriRelaci(ukol);
        },
        this);
    // The runner says when its task starts, ends or reports progress; the
    // panel's line follows that, never a timer.
    connect(&companion.agenti(), &AgentRunner::beziciChanged, this, &WindowModel::runningTaskChanged);
    // The Codex and Claude states feed only the integration rows; QML re-reads the whole row list
    // on this signal.
    connect(&companion, &Companion::stavCodexuChanged, this, &WindowModel::integrationRowsChanged);
    connect(&companion, &Companion::stavClaudaChanged, this, &WindowModel::integrationRowsChanged);

    connect(&companion, &Companion::dostupnostChanged, this, &WindowModel::spojeniChanged);
    connect(&companion, &Companion::keyringProblemChanged, this, &WindowModel::spojeniChanged);
    connect(&companion, &Companion::relayAdresaChanged, this, &WindowModel::relayAdresaChanged);
    connect(&companion, &Companion::potizChanged, this, &WindowModel::potizChanged);
    connect(&companion, &Companion::settingsPotizChanged, this, &WindowModel::settingsPotizChanged);
    connect(&companion, &Companion::identitaChanged, this, &WindowModel::identifierChanged);
    // The link line names the phone in the current language; the link's
    // problem is kept as its key and looked up when shown.
    connect(&texts, &Texts::languageChanged, this, &WindowModel::spojeniChanged);
    connect(&texts, &Texts::languageChanged, this, &WindowModel::potizChanged);
    connect(&texts, &Texts::languageChanged, this, &WindowModel::integrationRowsChanged);

    MacIntegrationSettings *switches = &companion.integrations();
    // These switches change which sections exist, so they rebuild the section list. The
    // personal-data switches further down only refresh the rows.
    for (auto signal : {&MacIntegrationSettings::filesChanged, &MacIntegrationSettings::terminalChanged,
                        &MacIntegrationSettings::codexChanged, &MacIntegrationSettings::claudeChanged,
                        &MacIntegrationSettings::notesChanged})
        connect(switches, signal, this, &WindowModel::obnovSekce);
    // A waiting request can add the approvals section; see m_approvalSeen in obnovSekce.
    connect(&companion.schvalovani(), &Schvalovani::zadostChanged, this, &WindowModel::obnovSekce);
    connect(&companion.slozky(), &Slozky::povoleneChanged, this, &WindowModel::slozkyChanged);
    connect(&companion.slozky(), &Slozky::vyzadujiObnoveniChanged, this, &WindowModel::slozkyChanged);
    // The folder count also appears in the integration rows, so a folder change notifies both.
    connect(&companion.slozky(), &Slozky::povoleneChanged, this, &WindowModel::integrationRowsChanged);
    connect(poznamky, &PoznamkyStore::notesChanged, this, &WindowModel::integrationRowsChanged);

    m_mailAccounts = new MailSelectionModel(companion.mailAccounts(), this);
    m_primeUcty = new SMTPSettingsModel(companion.smtpMail(), this);
    connect(m_primeUcty, &SMTPSettingsModel::passwordsChanged, this, &WindowModel::integrationRowsChanged);
    connect(&companion, &Companion::postaDostupnaChanged, this, &WindowModel::integrationRowsChanged);
    connect(&companion, &Companion::postaPotizChanged, this, &WindowModel::integrationRowsChanged);
    connect(&companion.mailAccounts(), &MacMailAccounts::availableChanged, this, &WindowModel::integrationRowsChanged);
    connect(&companion.mailAccounts(), &MacMailAccounts::selectionChanged, this, &WindowModel::integrationRowsChanged);
    connect(&companion.smtpMail(), &MacSMTPService::accountsChanged, this, &WindowModel::integrationRowsChanged);

    m_personalData = new PersonalDataAccess(companion.calendar(), companion.reminders(), companion.contacts(), this);
    m_kalendare = new CalendarSelectionModel(companion.calendar(), this);
    // The personal-data rows: the services' state, and the switches, which
    // decide whether "Povolit" shows.
    MacCalendarService *calendar = &companion.calendar();
    connect(calendar, &MacCalendarService::authorizationStatusChanged, this, &WindowModel::integrationRowsChanged);
    connect(calendar, &MacCalendarService::potizChanged, this, &WindowModel::integrationRowsChanged);
    connect(calendar, &MacCalendarService::selectionChanged, this, &WindowModel::integrationRowsChanged);
    connect(calendar, &MacCalendarService::optionsChanged, this, &WindowModel::integrationRowsChanged);
    for (auto signal : {&MacRemindersService::authorizationStatusChanged, &MacRemindersService::potizChanged})
        connect(&companion.reminders(), signal, this, &WindowModel::integrationRowsChanged);
    for (auto signal : {&MacContactsService::authorizationStatusChanged, &MacContactsService::potizChanged})
        connect(&companion.contacts(), signal, this, &WindowModel::integrationRowsChanged);
    for (auto signal : {&MacIntegrationSettings::calendarChanged, &MacIntegrationSettings::remindersChanged,
                        &MacIntegrationSettings::contactsChanged})
        connect(switches, signal, this, &WindowModel::integrationRowsChanged);

    // Web search waits for the phone's key; custom apps count apps and tools.
    connect(&companion.hlas(), &MacVoiceController::apiKeyChanged, this, &WindowModel::integrationRowsChanged);
    m_customApps = new CustomAppsModel(companion.customApps(), this);
    connect(&companion.customApps(), &MacCustomAppsService::appsChanged, this, &WindowModel::integrationRowsChanged);
    connect(&companion.customApps(), &MacCustomAppsService::toolsChanged, this, &WindowModel::integrationRowsChanged);
    m_voiceStatus = new VoiceStatusModel(companion.hlas(), texts, this);
    m_voiceStatus->followPairing(companion);
    // Computes the first section list after every connection is in place, so the initial list is
    // published and later changes are not missed.
    obnovSekce();
}

WindowModel::~WindowModel() = default;

QString WindowModel::symbol() const
{
    return m_companion ? symbolMenu(m_companion->dostupnost()) : QString();
}

QString WindowModel::phoneState() const
{
    if (!m_companion)
        return {};
    // The link waits for the keyring, whose trouble the card spells out;
    // the pairing itself is not lost.
    if (!m_companion->keyringProblem().isEmpty())
        return lokalizuj(QStringLiteral("Čekám na klíčenku"));
    return popisNaMacu(m_companion->dostupnost(), lokalizuj(QStringLiteral("Telefon")));
}

bool WindowModel::phoneAvailable() const
{
    return m_companion && m_companion->dostupnost().jeDostupny();
}

QString WindowModel::relayAdresa() const
{
    return m_companion ? m_companion->relayAdresa() : QString();
}

QString WindowModel::potiz() const
{
    // The problem is stored as a service text and looked up on each read; this is why
    // languageChanged also re-emits potizChanged.
    return m_companion ? localizeServiceText(m_companion->potiz()) : QString();
}

QString WindowModel::settingsPotiz() const
{
    // Returned as stored, with no lookup.
    return m_companion ? m_companion->settingsPotiz() : QString();
}

QString WindowModel::identifier() const
{
    // Shows a dash until an identity exists; otherwise the shortened fingerprint of the public
    // signing key, recomputed on each read.
    if (!m_companion || !m_companion->identita())
        return QStringLiteral("—");
    const auto verejny = m_companion->identita()->podpisovyVerejny();
    return QString::fromStdString(otisk(verejny).zkracene());
}

QString WindowModel::jmenoZarizeni() const
{
    return m_companion ? m_companion->jmenoZarizeni() : QString();
}

QString WindowModel::verzeAplikace() const
{
    return m_companion ? m_companion->verzeAplikace() : QString();
}

QString WindowModel::verzeProtokolu() const
{
    // Needs no Companion; it is read from ProtocolVersion::aktualni.
    return QString::fromStdString(ProtocolVersion::aktualni.description());
}

QVariantList WindowModel::integrationRows() const
{
    QVariantList rows;
    if (!m_companion)
        return rows;
    // Gathers a snapshot of every service's counts and states into one input, then hands it to the
    // free function ::integrationRows. The leading :: is needed because this method has the same
    // name. Each resulting row becomes a QVariantMap that QML reads by key.
    IntegrationInput vstup;
    vstup.poznamky = pocetPoznamek(m_companion->poznamky());
    vstup.slozky = static_cast<int>(m_companion->slozky().povolene().size());
    const MacIntegrationSettings &zapnute = m_companion->integrations();
    vstup.calendar = personalDataState(m_companion->calendar(), zapnute.calendar());
    vstup.calendars = m_companion->calendar().enabledCalendarCount();
    vstup.reminders = personalDataState(m_companion->reminders(), zapnute.reminders());
    vstup.contacts = personalDataState(m_companion->contacts(), zapnute.contacts());
    vstup.codex = m_companion->stavCodexu();
    vstup.claude = m_companion->stavClauda();
    vstup.mailHostAvailable = m_companion->mailBridge().jeDostupny();
    vstup.postaPotiz = m_companion->postaPotiz();
    vstup.postaDostupna = m_companion->postaDostupna();
    vstup.mailAccountRows = static_cast<int>(m_companion->mailAccounts().enabledAccounts().size());
    // The direct SMTP counts come from this model's own m_primeUcty, whose passwordsChanged also
    // triggers a row refresh.
    vstup.directAccounts = m_primeUcty->connectedCount();
    vstup.directAccountsWithoutPassword = m_primeUcty->withoutPasswordCount();
    vstup.openAiKlic = m_companion->hlas().hasApiKey();
    vstup.customApps = static_cast<int>(m_companion->customApps().apps().size());
    vstup.customTools = m_companion->customApps().toolCount();
    for (const IntegrationRow &r : ::integrationRows(vstup)) {
        // A detail that is no key is a service's own text: a version, or a
        // problem it words in Czech, looked up as such.
        const QString detail = r.detailIsKey ? lokalizuj(r.detail, r.argumenty) : localizeServiceText(r.detail);
        // A name is localized only when the row asks for it, and an empty action stays an empty
        // string rather than being looked up.
        rows.append(QVariantMap{
            {QStringLiteral("sections"), r.sections},
            {QStringLiteral("symbol"), r.symbol},
            {QStringLiteral("nazev"), r.translate ? lokalizuj(r.nazev) : r.nazev},
            {QStringLiteral("toggle"), r.toggle},
            {QStringLiteral("detail"), detail},
            {QStringLiteral("healthy"), r.healthy},
            {QStringLiteral("action"), r.action.isEmpty() ? QString() : lokalizuj(r.action)},
            {QStringLiteral("available"), r.available},
        });
    }
    return rows;
}

QVariantList WindowModel::languages() const
{
    // The language names are shown in their own language, never translated.
    return {
        QVariantMap{{QStringLiteral("hodnota"), QStringLiteral("phone")}, {QStringLiteral("translate"), true},
                    {QStringLiteral("nazev"), QStringLiteral("Podle iPhonu")}},
        QVariantMap{{QStringLiteral("hodnota"), QStringLiteral("cs")}, {QStringLiteral("nazev"), QStringLiteral("Čeština")}},
        QVariantMap{{QStringLiteral("hodnota"), QStringLiteral("en")}, {QStringLiteral("nazev"), QStringLiteral("English")}},
        QVariantMap{{QStringLiteral("hodnota"), QStringLiteral("de")}, {QStringLiteral("nazev"), QStringLiteral("Deutsch")}},
        QVariantMap{{QStringLiteral("hodnota"), QStringLiteral("fr")}, {QStringLiteral("nazev"), QStringLiteral("Français")}},
        QVariantMap{{QStringLiteral("hodnota"), QStringLiteral("es")}, {QStringLiteral("nazev"), QStringLiteral("Español")}},
    };
}

QStringList WindowModel::slozky() const
{
    return m_companion ? m_companion->slozky().povolene() : QStringList();
}

QString WindowModel::runningTask() const
{
    // Described fresh on each read from the runner's current task; beziciChanged drives the notify
    // signal.
    return m_companion ? runDescription(m_companion->agenti().bezici()) : QString();
}

QString WindowModel::notesPotiz() const
{
    return m_companion ? m_companion->poznamky().potiz() : QString();
}

QString WindowModel::summariesPotiz() const
{
    return m_companion ? m_companion->souhrny().potiz() : QString();
}

Schvalovani *WindowModel::schvalovani() const
{
    return m_companion ? &m_companion->schvalovani() : nullptr;
}

Bdelost *WindowModel::bdelost() const
{
    return m_companion ? &m_companion->bdelost() : nullptr;
}

MacIntegrationSettings *WindowModel::switches() const
{
    return m_companion ? &m_companion->integrations() : nullptr;
}

Slozky *WindowModel::folderManager() const
{
    return m_companion ? &m_companion->slozky() : nullptr;
}

MacVoiceController *WindowModel::hlas() const
{
    return m_companion ? &m_companion->hlas() : nullptr;
}

void WindowModel::switchToggle(const QString &toggle, bool switchedOn)
{
    if (!m_companion)
        return;
    // Through the property system, so the setter persists and notifies.
    m_companion->integrations().setProperty(toggle.toLatin1().constData(), switchedOn);
}

void WindowModel::addFolder()
{
    if (!m_companion)
        return;
    // The coroutine runs on its own and addFolder returns at once; the string labels the task for
    // startDetached.
    startDetached(vybratAObnovit(m_companion), "adding a folder");
}

void WindowModel::refreshState()
{
    if (m_companion)
        startDetached(obnovitProstrediANastroje(m_companion), "refreshing the environment");
}

void WindowModel::manageMailAccounts()
{
    if (m_companion)
        startDetached(obnovitAOtevritPostu(m_companion, this), "refreshing the mail accounts");
}

QString WindowModel::folderName(const QString &cesta) const
{
    // Works on the path text alone: it returns the last path component, which is empty for a path
    // ending in a slash.
    return QFileInfo(cesta).fileName();
}

bool WindowModel::needsRefresh(const QString &cesta) const
{
    // True only for folders that Slozky lists as needing a refresh, and false when there is no
    // Companion.
    return m_companion && m_companion->slozky().vyzadujiObnoveni().contains(cesta);
}

void WindowModel::obnovSekce()
{
    if (!m_companion)
        return;
    const MacIntegrationSettings &p = m_companion->integrations();
    SectionInput vstup;
    // The flag is sticky: once any request has waited, the approvals section stays even after that
    // request is answered.
    m_approvalSeen = m_approvalSeen || m_companion->schvalovani().waiting();
    vstup.awaitingApproval = m_approvalSeen;
    vstup.files = p.files();
    vstup.terminal = p.terminal();
    vstup.codex = p.codex();
    vstup.claude = p.claude();
    vstup.poznamky = p.notes();
    QStringList sections = windowSections(vstup);
    // Emits only when the list differs, so repeated switch signals that change nothing cause no
    // rebuild in QML.
    if (sections == m_sections)
        return;
    m_sections = std::move(sections);
    Q_EMIT sectionsChanged();
}

QString WindowModel::approvalOutcome() const
{
    if (m_outcomePattern.isEmpty())
        return {};
    // Values fill the localized pattern in order: the localized title, then the reason as a
    // service text. For example, approving a request titled T gives "Potvrzeno: T" in Czech.
    QVariantList values{lokalizuj(m_outcomeTitle)};
    if (!m_outcomeReason.isEmpty())
        values.append(localizeServiceText(m_outcomeReason));
    return formatText(lokalizuj(m_outcomePattern), values);
}

bool WindowModel::approvalOutcomeGood() const
{
    // True only for a plain approval. The failed-action pattern also starts with "Potvrzeno" but
    // is a different string, so it is not counted as good.
    return m_outcomePattern == u"Potvrzeno: %@";
}

QStringList WindowModel::allSections()
{
    // Every input is true, giving the fullest section list regardless of the current switches or
    // any Companion.
    return windowSections(SectionInput{
        .awaitingApproval = true, .files = true, .terminal = true, .codex = true, .claude = true, .poznamky = true});
}
