/*
 * Presents the Companion's state to the window and the tray panel as Qt properties, list models
 * and invokable actions. The constructor builds the child list models with this object as their
 * parent. It then connects Companion and service signals to this model's notify signals, so QML
 * reads each getter again when its inputs change. Every getter reads through the QPointer
 * m_companion and returns an empty value or null once the companion is gone. The actions start
 * detached coroutines, which hold QPointers and check them again after each await, because the
 * objects may be destroyed while a step is suspended.
 */
#include "OknoModel.h"

#include "AgentRunner.h"
#include "BlokParovani.h"
#include "Companion.h"
#include "HistorieAgentu.h"
#include "Lokalizuj.h"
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
#include "PopisNaMacu.h"
#include "PostovniUcty.h"
#include "PoznamkyStore.h"
#include "PristupOsobnichDat.h"
#include "LintrelShared/protocol/ProtocolVersion.h"
#include "RadekUkoluAgenta.h"
#include "RadkyIntegraci.h"
#include "Schvalovani.h"
#include "SekceOkna.h"
#include "SeznamUkolu.h"
#include "SeznamZaznamu.h"
#include "Slozky.h"
#include "SouhrnyStore.h"
#include "StavHlasu.h"
#include "LintrelSharedPlatform/async/StartDetached.h"
#include "SymbolMenu.h"
#include "Texty.h"
#include "VlastniAplikace.h"
#include "VyberKalendaru.h"

#include <QFileInfo>

using namespace lintrel;

namespace {

// Keeps the store's order and skips notes for which jeSmazana() is true. Each entry takes the
// title, the body and updatedAt, converted through naQDateTime.
std::vector<SeznamZaznamu::Zaznam> zaznamyPoznamek(const PoznamkyStore &store)
{
    std::vector<SeznamZaznamu::Zaznam> zaznamy;
    for (const MivoraNote &poznamka : store.notes()) {
        if (!poznamka.jeSmazana())
            zaznamy.push_back({QString::fromStdString(poznamka.title), QString::fromStdString(poznamka.body),
                               naQDateTime(poznamka.updatedAt)});
    }
    return zaznamy;
}

// Unlike notes, summaries have no deletion filter, and each entry is dated by createdAt instead of
// updatedAt.
std::vector<SeznamZaznamu::Zaznam> zaznamySouhrnu(const SouhrnyStore &store)
{
    std::vector<SeznamZaznamu::Zaznam> zaznamy;
    for (const MivoraSummary &souhrn : store.summaries())
        zaznamy.push_back({QString::fromStdString(souhrn.title), QString::fromStdString(souhrn.body),
                           naQDateTime(souhrn.createdAt)});
    return zaznamy;
}

// The chooser, then, whatever was chosen, the environment refresh.
QCoro::Task<> vybratAObnovit(QPointer<Companion> companion)
{
    // The task is kept in a local and then moved into co_await, so the chooser runs to completion
    // before the refresh starts.
    auto vyber = companion->slozky().vybrat();
    co_await std::move(vyber);
    // The companion may be destroyed while the chooser is open; the QPointer is then null and the
    // refresh is skipped.
    if (!companion)
        co_return;
    auto obnova = companion->obnovProstredi();
    co_await std::move(obnova);
}

// The account refresh, then the sheet; it opens whatever the refresh found.
QCoro::Task<> obnovitAOtevritPostu(QPointer<Companion> companion, QPointer<OknoModel> model)
{
    // The only caller, spravovatUctyPosty, has just checked that the companion exists, so it is
    // used here without a check before the first await.
    auto obnova = companion->mailAccounts().refresh();
    co_await std::move(obnova);
    // The model may be gone by the time the refresh finishes. The signal is emitted whether or not
    // any accounts were found.
    if (model)
        Q_EMIT model->uctyPostyNacteny();
}

// The environment first; the custom tools only if their switch is on once
// it is back.
QCoro::Task<> obnovitProstrediANastroje(QPointer<Companion> companion)
{
    auto obnova = companion->obnovProstredi();
    co_await std::move(obnova);
    // The switch is read after the await, so a switch flipped during the environment refresh
    // decides whether tools are refreshed.
    if (!companion || !companion->integrations().customApps())
        co_return;
    auto nastroje = companion->customApps().refreshTools();
    co_await std::move(nastroje);
}

// Uses the same jeSmazana filter as zaznamyPoznamek, so the integration row and the list agree;
// for example, 5 notes with 2 deleted gives 3.
int pocetPoznamek(const PoznamkyStore &store)
{
    int pocet = 0;
    for (const MivoraNote &poznamka : store.notes())
        pocet += poznamka.jeSmazana() ? 0 : 1;
    return pocet;
}

} // namespace

// The order matters: every child model exists before any signal that could reach it is connected,
// and obnovSekce runs last to fill m_sekce.
OknoModel::OknoModel(Companion &companion, Texty &texty, QObject *parent)
    : QObject(parent)
    , m_companion(&companion)
    , m_texty(texty)
{
    m_parovani = new ParovaniModel(companion, this);
    // The row lambdas capture plain pointers to the stores, not QPointers, so they rely on the
    // stores living as long as the two lists.
    PoznamkyStore *poznamky = &companion.poznamky();
    SouhrnyStore *souhrny = &companion.souhrny();
    // The first lambda builds the rows whenever the list asks for them. The second turns an entry
    // back into a note that has only its title and body set, and hands it to kopirovat.
    m_poznamky = new SeznamZaznamu(
        [poznamky] { return zaznamyPoznamek(*poznamky); },
        [poznamky](const SeznamZaznamu::Zaznam &z) {
            MivoraNote poznamka;
            poznamka.title = z.nazev.toStdString();
            poznamka.body = z.telo.toStdString();
            poznamky->kopirovat(poznamka);
        },
        this);
    m_souhrny = new SeznamZaznamu(
        [souhrny] { return zaznamySouhrnu(*souhrny); },
        [souhrny](const SeznamZaznamu::Zaznam &z) {
            MivoraSummary souhrn;
            souhrn.title = z.nazev.toStdString();
            souhrn.body = z.telo.toStdString();
            souhrny->kopirovat(souhrn);
        },
        this);
    // A store change makes its list rebuild its rows through obnov, which calls the reader lambda
    // again.
    connect(poznamky, &PoznamkyStore::notesChanged, m_poznamky, &SeznamZaznamu::obnov);
    connect(souhrny, &SouhrnyStore::summariesChanged, m_souhrny, &SeznamZaznamu::obnov);
    // Both stores feed one signal, problemyChanged, which notifies both problemPoznamek and
    // problemSouhrnu, so one store's change re-reads both.
    connect(poznamky, &PoznamkyStore::problemChanged, this, &OknoModel::problemyChanged);
    connect(souhrny, &SouhrnyStore::problemChanged, this, &OknoModel::problemyChanged);

    // Weak pointers, so a row action that runs after the companion or the history is destroyed
    // does nothing.
    QPointer<Companion> vlastnik(&companion);
    QPointer<HistorieAgentu> historie(&companion.historieAgentu());
    m_ukoly = new SeznamUkolu(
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
    connect(&companion.agenti(), &AgentRunner::beziciChanged, this, &OknoModel::beziciUkolChanged);
    // The Codex and Claude states are inputs of radkyIntegraci, so each change rebuilds the whole
    // row list.
    connect(&companion, &Companion::stavCodexuChanged, this, &OknoModel::radkyIntegraciChanged);
    connect(&companion, &Companion::stavClaudaChanged, this, &OknoModel::radkyIntegraciChanged);

    // The single spojeniChanged signal notifies symbol, stavTelefonu and telefonDostupny together,
    // since all three read dostupnost().
    connect(&companion, &Companion::dostupnostChanged, this, &OknoModel::spojeniChanged);
    connect(&companion, &Companion::relayAdresaChanged, this, &OknoModel::relayAdresaChanged);
    connect(&companion, &Companion::potizChanged, this, &OknoModel::potizChanged);
    connect(&companion, &Companion::identitaChanged, this, &OknoModel::identifikatorChanged);
    // The link line names the phone in the current language; the link's
    // problem is kept as its key and looked up when shown.
    connect(&texty, &Texty::jazykChanged, this, &OknoModel::spojeniChanged);
    // potiz() and the integration rows also pass through lokalizuj or localizeServiceText at read
    // time, so a language switch must make QML read them again.
    connect(&texty, &Texty::jazykChanged, this, &OknoModel::potizChanged);
    connect(&texty, &Texty::jazykChanged, this, &OknoModel::radkyIntegraciChanged);

    // These five switches are the ones obnovSekce reads. The calendar, reminders and contacts
    // switches are connected further down to the rows, not to the sections.
    MacIntegrationSettings *prepinace = &companion.integrations();
    for (auto signal : {&MacIntegrationSettings::filesChanged, &MacIntegrationSettings::terminalChanged,
                        &MacIntegrationSettings::codexChanged, &MacIntegrationSettings::claudeChanged,
                        &MacIntegrationSettings::notesChanged})
        connect(prepinace, signal, this, &OknoModel::obnovSekce);
    // A pending approval is also an input of sekceOkna.
    connect(&companion.schvalovani(), &Schvalovani::zadostChanged, this, &OknoModel::obnovSekce);
    // slozkyChanged covers both the allowed list and the needs-refresh set, so QML also calls
    // vyzadujeObnoveni again for each path.
    connect(&companion.slozky(), &Slozky::povoleneChanged, this, &OknoModel::slozkyChanged);
    connect(&companion.slozky(), &Slozky::vyzadujiObnoveniChanged, this, &OknoModel::slozkyChanged);
    // The number of allowed folders and the number of live notes are row inputs too.
    connect(&companion.slozky(), &Slozky::povoleneChanged, this, &OknoModel::radkyIntegraciChanged);
    connect(poznamky, &PoznamkyStore::notesChanged, this, &OknoModel::radkyIntegraciChanged);

    // The two account pickers are built over the Apple Mail and SMTP services; the rows below
    // count their enabled and complete accounts.
    m_uctyPosty = new VyberUctuPosty(companion.mailAccounts(), this);
    m_primeUcty = new PrimeUctyPosty(companion.smtpMail(), this);
    connect(&companion, &Companion::postaDostupnaChanged, this, &OknoModel::radkyIntegraciChanged);
    connect(&companion, &Companion::postaPotizChanged, this, &OknoModel::radkyIntegraciChanged);
    connect(&companion.mailAccounts(), &MacMailAccounts::availableChanged, this, &OknoModel::radkyIntegraciChanged);
    connect(&companion.mailAccounts(), &MacMailAccounts::selectionChanged, this, &OknoModel::radkyIntegraciChanged);
    connect(&companion.smtpMail(), &MacSMTPService::accountsChanged, this, &OknoModel::radkyIntegraciChanged);

    // Each helper gets this object as its parent, so it is deleted with the model.
    m_osobniData = new PristupOsobnichDat(companion.calendar(), companion.reminders(), companion.contacts(), this);
    m_kalendare = new VyberKalendaru(companion.calendar(), this);
    // The personal-data rows: the services' state, and the switches, which
    // decide whether "Povolit" shows.
    MacCalendarService *kalendar = &companion.calendar();
    connect(kalendar, &MacCalendarService::authorizationStatusChanged, this, &OknoModel::radkyIntegraciChanged);
    connect(kalendar, &MacCalendarService::accessErrorChanged, this, &OknoModel::radkyIntegraciChanged);
    connect(kalendar, &MacCalendarService::selectionChanged, this, &OknoModel::radkyIntegraciChanged);
    connect(kalendar, &MacCalendarService::optionsChanged, this, &OknoModel::radkyIntegraciChanged);
    for (auto signal : {&MacRemindersService::authorizationStatusChanged, &MacRemindersService::accessErrorChanged})
        connect(&companion.reminders(), signal, this, &OknoModel::radkyIntegraciChanged);
    for (auto signal : {&MacContactsService::authorizationStatusChanged, &MacContactsService::accessErrorChanged})
        connect(&companion.contacts(), signal, this, &OknoModel::radkyIntegraciChanged);
    for (auto signal : {&MacIntegrationSettings::calendarChanged, &MacIntegrationSettings::remindersChanged,
                        &MacIntegrationSettings::contactsChanged})
        connect(prepinace, signal, this, &OknoModel::radkyIntegraciChanged);

    // Web search waits for the phone's key; custom apps count apps and tools.
    connect(&companion.hlas(), &MacVoiceController::apiKeyChanged, this, &OknoModel::radkyIntegraciChanged);
    m_vlastniAplikace = new VlastniAplikace(companion.customApps(), this);
    connect(&companion.customApps(), &MacCustomAppsService::appsChanged, this, &OknoModel::radkyIntegraciChanged);
    connect(&companion.customApps(), &MacCustomAppsService::toolsChanged, this, &OknoModel::radkyIntegraciChanged);
    m_stavHlasu = new StavHlasu(companion.hlas(), texty, this);
    // m_sekce starts empty, so this first computation emits sekceChanged only if the section list
    // is not empty.
    obnovSekce();
}

OknoModel::~OknoModel() = default;

QString OknoModel::symbol() const
{
    return m_companion ? symbolMenu(m_companion->dostupnost()) : QString();
}

QString OknoModel::stavTelefonu() const
{
    // The phone's label is localized at each read, so it follows a language switch.
    return m_companion ? popisNaMacu(m_companion->dostupnost(), lokalizuj(QStringLiteral("Telefon"))) : QString();
}

bool OknoModel::telefonDostupny() const
{
    return m_companion && m_companion->dostupnost().jeDostupny();
}

QString OknoModel::relayAdresa() const
{
    return m_companion ? m_companion->relayAdresa() : QString();
}

QString OknoModel::potiz() const
{
    // The companion keeps the problem as a key; localizing it here, at read time, lets a language
    // switch show it in the new language.
    return m_companion ? localizeServiceText(m_companion->potiz()) : QString();
}

QString OknoModel::settingsProblem() const
{
    return m_companion ? m_companion->settingsProblem() : QString();
}

QString OknoModel::identifikator() const
{
    // An em dash is shown until an identity exists. After that, the value is the shortened
    // fingerprint of the signing public key.
    if (!m_companion || !m_companion->identita())
        return QStringLiteral("—");
    const auto verejny = m_companion->identita()->podpisovyVerejny();
    return QString::fromStdString(otisk(verejny).zkracene());
}

QString OknoModel::jmenoZarizeni() const
{
    return m_companion ? m_companion->jmenoZarizeni() : QString();
}

QString OknoModel::verzeAplikace() const
{
    return m_companion ? m_companion->verzeAplikace() : QString();
}

QString OknoModel::verzeProtokolu() const
{
    // Depends only on the compiled protocol version, not on the companion, so it is still
    // available after the companion is gone.
    return QString::fromStdString(ProtocolVersion::aktualni.description());
}

// Builds the whole list anew on each read: it takes one snapshot of every input into
// VstupIntegraci, passes it to the free function, and turns each row into a map keyed by the names
// QML reads.
QVariantList OknoModel::radkyIntegraci() const
{
    QVariantList radky;
    // With no companion there are no rows.
    if (!m_companion)
        return radky;
    VstupIntegraci vstup;
    vstup.poznamky = pocetPoznamek(m_companion->poznamky());
    vstup.slozky = static_cast<int>(m_companion->slozky().povolene().size());
    const MacIntegrationSettings &zapnute = m_companion->integrations();
    // stavOsobnichDat combines the service's authorization state with its switch, so a
    // switched-off service and a denied one can show differently.
    vstup.kalendar = stavOsobnichDat(m_companion->calendar(), zapnute.calendar());
    vstup.kalendare = m_companion->calendar().enabledCalendarCount();
    vstup.pripominky = stavOsobnichDat(m_companion->reminders(), zapnute.reminders());
    vstup.kontakty = stavOsobnichDat(m_companion->contacts(), zapnute.contacts());
    vstup.codex = m_companion->stavCodexu();
    vstup.claude = m_companion->stavClauda();
    vstup.mailHostAvailable = m_companion->mailBridge().jeDostupny();
    vstup.postaPotiz = m_companion->postaPotiz();
    vstup.postaDostupna = m_companion->postaDostupna();
    vstup.postovniUcty = static_cast<int>(m_companion->mailAccounts().enabledAccounts().size());
    vstup.primeUcty = static_cast<int>(m_companion->smtpMail().completeAccounts().size());
    vstup.openAiKlic = m_companion->hlas().hasApiKey();
    vstup.vlastniAplikace = static_cast<int>(m_companion->customApps().apps().size());
    vstup.vlastniNastroje = m_companion->customApps().toolCount();
    // The leading :: selects the free radkyIntegraci function that takes VstupIntegraci, not this
    // member of the same name.
    for (const RadekIntegrace &r : ::radkyIntegraci(vstup)) {
        // A detail that is no key is a service's own text: a version, or a
        // problem it words in Czech, looked up as such.
        const QString detail = r.detailJeKlic ? lokalizuj(r.detail, r.argumenty) : localizeServiceText(r.detail);
        // nazev is translated only when the row asks for it. A row with no action gets an empty
        // akce instead of a lookup.
        radky.append(QVariantMap{
            {QStringLiteral("sekce"), r.sekce},
            {QStringLiteral("symbol"), r.symbol},
            {QStringLiteral("nazev"), r.prelozit ? lokalizuj(r.nazev) : r.nazev},
            {QStringLiteral("prepinac"), r.prepinac},
            {QStringLiteral("detail"), detail},
            {QStringLiteral("zdravy"), r.zdravy},
            {QStringLiteral("akce"), r.akce.isEmpty() ? QString() : lokalizuj(r.akce)},
            {QStringLiteral("available"), r.available},
        });
    }
    return radky;
}

// Only the first entry carries prelozit set to true; its hodnota "phone" stands apart from the
// language codes that follow.
QVariantList OknoModel::jazyky() const
{
    // The language names are shown in their own language, never translated.
    return {
        QVariantMap{{QStringLiteral("hodnota"), QStringLiteral("phone")}, {QStringLiteral("prelozit"), true},
                    {QStringLiteral("nazev"), QStringLiteral("Podle iPhonu")}},
        QVariantMap{{QStringLiteral("hodnota"), QStringLiteral("cs")}, {QStringLiteral("nazev"), QStringLiteral("Čeština")}},
        QVariantMap{{QStringLiteral("hodnota"), QStringLiteral("en")}, {QStringLiteral("nazev"), QStringLiteral("English")}},
        QVariantMap{{QStringLiteral("hodnota"), QStringLiteral("de")}, {QStringLiteral("nazev"), QStringLiteral("Deutsch")}},
        QVariantMap{{QStringLiteral("hodnota"), QStringLiteral("fr")}, {QStringLiteral("nazev"), QStringLiteral("Français")}},
        QVariantMap{{QStringLiteral("hodnota"), QStringLiteral("es")}, {QStringLiteral("nazev"), QStringLiteral("Español")}},
    };
}

QStringList OknoModel::slozky() const
{
    return m_companion ? m_companion->slozky().povolene() : QStringList();
}

QString OknoModel::beziciUkol() const
{
    // popisBehu turns the runner's current task into the line shown; beziciUkolChanged fires when
    // the runner reports a change.
    return m_companion ? popisBehu(m_companion->agenti().bezici()) : QString();
}

QString OknoModel::problemPoznamek() const
{
    return m_companion ? m_companion->poznamky().problem() : QString();
}

QString OknoModel::problemSouhrnu() const
{
    return m_companion ? m_companion->souhrny().problem() : QString();
}

Schvalovani *OknoModel::schvalovani() const
{
    return m_companion ? &m_companion->schvalovani() : nullptr;
}

Bdelost *OknoModel::bdelost() const
{
    return m_companion ? &m_companion->bdelost() : nullptr;
}

MacIntegrationSettings *OknoModel::prepinace() const
{
    return m_companion ? &m_companion->integrations() : nullptr;
}

Slozky *OknoModel::spravceSlozek() const
{
    return m_companion ? &m_companion->slozky() : nullptr;
}

MacVoiceController *OknoModel::hlas() const
{
    return m_companion ? &m_companion->hlas() : nullptr;
}

// prepinac must name a property of MacIntegrationSettings. In Qt, a name that is not declared adds
// a dynamic property instead of changing a switch.
void OknoModel::prepni(const QString &prepinac, bool zapnuto)
{
    if (!m_companion)
        return;
    // Through the property system, so the setter persists and notifies.
    m_companion->integrations().setProperty(prepinac.toLatin1().constData(), zapnuto);
}

void OknoModel::pridatSlozku()
{
    if (!m_companion)
        return;
    // The text labels the detached task; the coroutine checks the companion again after the
    // chooser returns.
    startDetached(vybratAObnovit(m_companion), "adding a folder");
}

void OknoModel::obnovitStav()
{
    if (m_companion)
        startDetached(obnovitProstrediANastroje(m_companion), "refreshing the environment");
}

void OknoModel::spravovatUctyPosty()
{
    // this is passed as a QPointer so the coroutine can emit uctyPostyNacteny only if the model
    // still exists.
    if (m_companion)
        startDetached(obnovitAOtevritPostu(m_companion, this), "refreshing the mail accounts");
}

QString OknoModel::nazevSlozky(const QString &cesta) const
{
    // Example: "/Users/a/Projekty" gives "Projekty". A path that ends in a slash gives an empty
    // name.
    return QFileInfo(cesta).fileName();
}

bool OknoModel::vyzadujeObnoveni(const QString &cesta) const
{
    // Exact string match against the needs-refresh set; it is false when the companion is gone.
    return m_companion && m_companion->slozky().vyzadujiObnoveni().contains(cesta);
}

// Many signals land here, so the section list is recomputed from a fresh VstupSekci each time.
void OknoModel::obnovSekce()
{
    if (!m_companion)
        return;
    const MacIntegrationSettings &p = m_companion->integrations();
    VstupSekci vstup;
    vstup.cekaSchvaleni = m_companion->schvalovani().ceka();
    vstup.soubory = p.files();
    vstup.terminal = p.terminal();
    vstup.codex = p.codex();
    vstup.claude = p.claude();
    vstup.poznamky = p.notes();
    QStringList sekce = sekceOkna(vstup);
    // The comparison keeps repeated switch or approval signals from making QML rebuild the
    // sections when nothing changed.
    if (sekce == m_sekce)
        return;
    m_sekce = std::move(sekce);
    Q_EMIT sekceChanged();
}
