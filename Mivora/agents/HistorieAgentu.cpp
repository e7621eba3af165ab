/*
 * Keeps the coding-agent task list in memory and mirrors it to one JSON file. On construction the
 * file is checked for size, read, decoded and sorted newest first, and any task still marked
 * running is turned into an interrupted one and saved. Every later change goes through oznacZmenu,
 * which stamps the time and bumps the revision, then polozkyChanged, then uloz, which rewrites the
 * whole list. A refused write is retried on a single-shot timer with a doubling delay. Problems
 * for the user are kept as Czech sentences in potiz, and session continuation is handed to a URL
 * opener.
 */
#include "HistorieAgentu.h"

#include "UrlOpener.h"

#include "LintrelShared/coding/CodingError.h"
#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelSharedPlatform/common/TextHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

// Every warning and info line of the history is logged under this category, so it can be silenced
// or enabled on its own.
Q_LOGGING_CATEGORY(lcHistorie, "mivora.agents.historie")

namespace {

using Json = nlohmann::json;

// Fifty tasks take a few tens of kilobytes; a file this large was not written
// by us and is not read into memory at all.
constexpr qint64 s_largestFile = 8 * 1024 * 1024;

// A refused save is tried again after the first delay, then after twice the
// last one, up to the longest: soon when the disk was briefly full, rarely
// when it stays so.
constexpr std::chrono::milliseconds s_firstRetry{500};
constexpr std::chrono::milliseconds s_longestRetry{std::chrono::minutes(1)};

const QString s_nenacteno = QStringLiteral("Historii úkolů se nepodařilo načíst: ");
const QString s_neulozeno = QStringLiteral("Historii úkolů se nepodařilo uložit: ");
// isSessionProblem compares potiz with these three texts verbatim, so editing one of them also
// changes what it recognises.
const QString s_bezRelace = QStringLiteral("Tento úkol ještě nemá relaci, ve které by šlo pokračovat.");
const QString s_claudeNeotevreno =
    QStringLiteral("Relaci se nepodařilo otevřít. Zkontroluj, že je nainstalovaná aktuální aplikace Claude.");
const QString s_codexNeotevreno =
    QStringLiteral("Relaci se nepodařilo otevřít. Zkontroluj, že je nainstalovaná aplikace Codex.");

QString text(const std::string &utf8) { return QString::fromStdString(utf8); }

// An absent value stays absent rather than becoming an empty string, so optional fields keep their
// "not set" meaning.
std::optional<QString> text(const std::optional<std::string> &utf8)
{
    if (!utf8)
        return std::nullopt;
    return text(*utf8);
}

std::string utf8(const QString &text) { return text.toStdString(); }

// Each key written here must match a key fromJson reads. Optional members are left out entirely
// when unset rather than written as null, and dates are stored as seconds since the reference
// date.
Json zakoduj(const UkolAgenta &ukol)
{
    Json record = Json::object();
    record["id"] = ukol.id.text();
    record["workItemID"] = ukol.workItemID.text();
    if (ukol.conversationID)
        record["conversationID"] = ukol.conversationID->text();
    record["nastroj"] = utf8(ukol.nastroj);
    record["nazev"] = utf8(ukol.nazev);
    record["instrukce"] = utf8(ukol.instrukce);
    record["slozka"] = utf8(ukol.slozka);
    record["zalozeno"] = ukol.zalozeno.secondsSinceReference();
    if (ukol.dokonceno)
        record["dokonceno"] = ukol.dokonceno->secondsSinceReference();
    if (ukol.relace)
        record["relace"] = utf8(*ukol.relace);
    record["stav"] = utf8(UkolAgenta::stateText(ukol.stav));
    if (ukol.shrnuti)
        record["shrnuti"] = utf8(*ukol.shrnuti);
    if (ukol.chyba)
        record["chyba"] = utf8(*ukol.chyba);
    record["aktualizovano"] = ukol.aktualizovano.secondsSinceReference();
    record["revize"] = ukol.revize;
    record["dorucenaRevize"] = ukol.dorucenaRevize;
    return record;
}

// What the user reads after "could not be loaded: ". The reader's own texts
// are English and technical; this names the task and the entry instead.
QString popisChybyCteni(const lintrel::CodingError &chyba)
{
    // An empty path means the failure concerns the whole document: a type mismatch there means the
    // top level is not an array, and anything else is treated as unparsable JSON.
    const auto &cesta = chyba.path();
    if (cesta.empty()) {
        if (chyba.errorCase() == lintrel::CodingError::Case::typeMismatch)
            return QStringLiteral("soubor neobsahuje seznam úkolů.");
        return QStringLiteral("soubor není platný JSON.");
    }
    // "[3]" is the fourth task of the file.
    const QString index = text(cesta.front()).remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    // If the index is not a number, toLongLong returns 0 and the message names task 1.
    const QString poradi = QString::number(index.toLongLong() + 1);
    if (cesta.size() == 1)
        return QStringLiteral("úkol č. %1 není záznam.").arg(poradi);
    // The second path element names the field inside the task. With the state check in fromJson,
    // this becomes "stav".
    const QString klic = text(cesta.at(1));
    if (chyba.errorCase() == lintrel::CodingError::Case::keyNotFound
        || chyba.errorCase() == lintrel::CodingError::Case::valueNotFound)
        return QStringLiteral("úkolu č. %1 chybí údaj „%2“.").arg(poradi, klic);
    return QStringLiteral("úkol č. %1 má neplatný údaj „%2“.").arg(poradi, klic);
}

} // namespace

// Read by the codec's record reader, which finds it by the record's type.
static UkolAgenta fromJson(const lintrel::JsonReader &in, std::type_identity<UkolAgenta>)
{
    using lintrel::Date;
    using lintrel::Uuid;
    UkolAgenta ukol;
    ukol.id = in.field<Uuid>("id");
    // Records without a work item use the task's own id, so every task has a work item to match
    // against.
    ukol.workItemID = in.field<std::optional<Uuid>>("workItemID").value_or(ukol.id);
    ukol.conversationID = in.field<std::optional<Uuid>>("conversationID");
    ukol.nastroj = text(in.field<std::string>("nastroj"));
    ukol.instrukce = text(in.field<std::string>("instrukce"));
    const std::optional<std::string> nazev = in.field<std::optional<std::string>>("nazev");
    // A missing title is rebuilt from the instruction, the same way zaznamenejStart builds one
    // when no title is given.
    ukol.nazev = nazev ? text(*nazev) : UkolAgenta::titleFromInstruction(ukol.instrukce);
    ukol.slozka = text(in.field<std::string>("slozka"));
    ukol.zalozeno = in.field<Date>("zalozeno");
    ukol.dokonceno = in.field<std::optional<Date>>("dokonceno");
    ukol.relace = text(in.field<std::optional<std::string>>("relace"));
    const QString stav = text(in.field<std::string>("stav"));
    const auto znamy = UkolAgenta::stavFromText(stav);
    // An unrecognised state is reported with a path ending in "stav", so popisChybyCteni tells the
    // user which task and which field are invalid.
    if (!znamy) {
        auto cesta = in.path();
        cesta.emplace_back("stav");
        throw lintrel::CodingError(lintrel::CodingError::Case::dataCorrupted, std::move(cesta), "Unknown task state.");
    }
    ukol.stav = *znamy;
    ukol.shrnuti = text(in.field<std::optional<std::string>>("shrnuti"));
    ukol.chyba = text(in.field<std::optional<std::string>>("chyba"));
    // The fallback chain uses the latest known time. Example: no "aktualizovano" but "dokonceno"
    // present gives the completion time, and with neither it gives the creation time.
    ukol.aktualizovano = in.field<std::optional<Date>>("aktualizovano").value_or(ukol.dokonceno.value_or(ukol.zalozeno));
    ukol.revize = in.field<std::optional<std::uint64_t>>("revize").value_or(1);
    // Written before revisions were kept: the phone has what there is.
    ukol.dorucenaRevize = in.field<std::optional<std::uint64_t>>("dorucenaRevize").value_or(ukol.revize);
    return ukol;
}

QString HistorieAgentu::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Lintrel");
}

// The timer is connected before nacti runs, because loading may call uloz, and a failed save there
// already needs the retry timer.
HistorieAgentu::HistorieAgentu(const QString &slozka, QObject *parent)
    : QObject(parent)
    , m_archiv(QDir(slozka).filePath(QStringLiteral("agent-tasks.json")), QStringLiteral(".unreadable-"))
    , m_retryDelay(s_firstRetry)
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &HistorieAgentu::uloz);
    nacti();
}

// write is called directly, not through uloz, so no timer is restarted and no signal is emitted
// during destruction.
HistorieAgentu::~HistorieAgentu()
{
    // A last try for a change still waiting; nobody is left to tell of a failure.
    if (m_retry.isActive())
        (void)write();
}

// Equal lists are skipped so observers are not notified for no change.
void HistorieAgentu::setPolozky(std::vector<UkolAgenta> polozky)
{
    if (polozky == m_polozky)
        return;
    m_polozky = std::move(polozky);
    Q_EMIT polozkyChanged();
}

void HistorieAgentu::nacti()
{
    const QFileInfo info(m_archiv.cesta());
    // The size is checked before any read. The archive is marked unusable so the oversized file is
    // not overwritten by the next save.
    if (info.isFile() && info.size() > s_largestFile) {
        qCWarning(lcHistorie) << "task history" << m_archiv.cesta() << "is too large to read:" << info.size();
        m_archiv.markUnusable();
        setPotiz(s_nenacteno + QStringLiteral("soubor je větší než 8 MB."));
        return;
    }
    const std::optional<QByteArray> obsah = m_archiv.read();
    // No content without a pending set-aside is treated as no history at all, and the list stays
    // empty. Only an existing but unreadable file produces a problem message.
    if (!obsah) {
        if (m_archiv.awaitsSetAside())
            setPotiz(s_nenacteno + QStringLiteral("soubor nejde přečíst."));
        return;
    }

    std::vector<UkolAgenta> ukoly;
    try {
        // The JSON is parsed under the network limits, so an oversized or deeply nested file fails
        // with an error instead of being accepted.
        const Json json = lintrel::parseJson(std::string_view(obsah->constData(), std::size_t(obsah->size())),
                                             lintrel::JsonLimits::network());
        ukoly = lintrel::JsonReader(json, lintrel::DateCoding::archive).read<std::vector<UkolAgenta>>();
    } catch (const lintrel::CodingError &chyba) {
        qCWarning(lcHistorie) << "task history" << m_archiv.cesta() << "cannot be decoded:" << chyba.what();
        m_archiv.markUnusable();
        setPotiz(s_nenacteno + popisChybyCteni(chyba));
        return;
    } catch (const std::exception &chyba) {
        qCWarning(lcHistorie) << "task history" << m_archiv.cesta() << "cannot be decoded:" << chyba.what();
        m_archiv.markUnusable();
        setPotiz(s_nenacteno + QStringLiteral("soubor není platný JSON."));
        return;
    }

    // Newest first; equal times keep the file's order.
    std::stable_sort(ukoly.begin(), ukoly.end(),
                     [](const UkolAgenta &a, const UkolAgenta &b) { return a.zalozeno > b.zalozeno; });
    m_polozky = std::move(ukoly);

    // The application ended while these ran: they will not finish.
    bool zmeneno = false;
    // All running tasks are converted before a single save, so the file is written once and not
    // once per task.
    for (UkolAgenta &ukol : m_polozky) {
        if (ukol.stav != UkolAgenta::Stav::bezi)
            continue;
        ukol.stav = UkolAgenta::Stav::preruseno;
        // An existing completion time is kept. Only a task without one gets the current clock.
        if (!ukol.dokonceno)
            ukol.dokonceno = m_clock();
        oznacZmenu(ukol);
        zmeneno = true;
    }
    if (zmeneno)
        uloz();
}

std::optional<QString> HistorieAgentu::write()
{
    Json seznam = Json::array();
    for (const UkolAgenta &ukol : m_polozky)
        seznam.push_back(zakoduj(ukol));
    // Texts come from QString and are valid UTF-8; replacing keeps dump from
    // ever throwing should one not be.
    const std::string obsah = seznam.dump(2, ' ', false, Json::error_handler_t::replace);
    return m_archiv.zapis(QByteArray::fromStdString(obsah));
}

void HistorieAgentu::uloz()
{
    // While a retry is pending, a further failure only refreshes potiz and leaves the timer alone.
    // When the single-shot timer fires, it is inactive, so a failure then restarts it with the
    // doubled delay: 500 ms, 1 s, 2 s and so on until the 1-minute cap is reached after 32 s. The
    // warning is logged only while the delay is still the first one, that is, on the first failure
    // after a success.
    if (const std::optional<QString> chyba = write()) {
        if (!m_retry.isActive()) {
            // Logged once per refused change, not at every retry.
            if (m_retryDelay == s_firstRetry)
                qCWarning(lcHistorie) << "task history" << m_archiv.cesta() << "not written:" << *chyba;
            m_retry.start(m_retryDelay);
            m_retryDelay = std::min(m_retryDelay * 2, s_longestRetry);
        }
        setPotiz(s_neulozeno + *chyba);
        return;
    }
    // A changed delay means at least one earlier save failed, so the recovery is logged once and
    // the backoff is reset.
    if (m_retryDelay != s_firstRetry)
        qCInfo(lcHistorie) << "task history" << m_archiv.cesta() << "written after an earlier failure";
    m_retry.stop();
    m_retryDelay = s_firstRetry;
    setPotiz({});
}

lintrel::Uuid HistorieAgentu::zaznamenejStart(const QString &nastroj, const QString &instrukce, const QString &slozka,
                                              const std::optional<QString> &nazev,
                                              const std::optional<lintrel::Uuid> &workItemID,
                                              const std::optional<lintrel::Uuid> &conversationID)
{
    // A match requires both the same work item and the same tool. The reused record keeps its id,
    // folder, title, conversation and session, and only the instruction and run state change.
    if (workItemID) {
        const auto nalezeny = std::find_if(m_polozky.begin(), m_polozky.end(), [&](const UkolAgenta &ukol) {
            return ukol.workItemID == *workItemID && ukol.nastroj == nastroj;
        });
        if (nalezeny != m_polozky.end()) {
            // A continued work item: same record, title and session, new run.
            nalezeny->instrukce = instrukce;
            nalezeny->stav = UkolAgenta::Stav::bezi;
            nalezeny->dokonceno.reset();
            nalezeny->shrnuti.reset();
            nalezeny->chyba.reset();
            oznacZmenu(*nalezeny);
            // Rotating moves the found record to the front while keeping every other record in its
            // order.
            std::rotate(m_polozky.begin(), nalezeny, nalezeny + 1);
            Q_EMIT polozkyChanged();
            uloz();
            return m_polozky.front().id;
        }
    }

    UkolAgenta ukol;
    ukol.id = lintrel::Uuid::random();
    ukol.workItemID = workItemID.value_or(ukol.id);
    ukol.conversationID = conversationID;
    ukol.nastroj = nastroj;
    ukol.instrukce = instrukce;
    ukol.slozka = slozka;
    const QString danyNazev = nazev ? nazev->trimmed() : QString();
    // A blank or whitespace-only title falls back to one derived from the instruction. A given
    // title is cut to 120 graphemes.
    ukol.nazev = danyNazev.isEmpty() ? UkolAgenta::titleFromInstruction(instrukce) : firstGraphemes(danyNazev, 120);
    ukol.zalozeno = m_clock();
    ukol.aktualizovano = m_clock();
    ukol.stav = UkolAgenta::Stav::bezi;
    ukol.revize = 1;
    // The delivered revision is 0 and the revision is 1, so a new task starts out unacknowledged
    // by the phone.
    ukol.dorucenaRevize = 0;
    const lintrel::Uuid id = ukol.id;
    m_polozky.insert(m_polozky.begin(), std::move(ukol));
    // orizni emits polozkyChanged and saves, so both reach the new record as well.
    orizni();
    return id;
}

// The record is returned as a copy, so later changes to the list do not affect it.
std::optional<UkolAgenta> HistorieAgentu::ukol(const lintrel::Uuid &id) const
{
    for (const UkolAgenta &ukol : m_polozky) {
        if (ukol.id == id)
            return ukol;
    }
    return std::nullopt;
}

std::optional<QString> HistorieAgentu::relaceUkolu(const lintrel::Uuid &workItemID, const QString &nastroj) const
{
    for (const UkolAgenta &ukol : m_polozky) {
        // The first match in list order wins, normally the newest task. A record whose session is
        // set but empty is skipped.
        if (ukol.workItemID == workItemID && ukol.nastroj == nastroj && ukol.relace && !ukol.relace->isEmpty())
            return ukol.relace;
    }
    return std::nullopt;
}

std::optional<QString> HistorieAgentu::posledniRelace(const QString &nastroj, const QString &slozka) const
{
    for (const UkolAgenta &ukol : m_polozky) {
        // Folders are compared as exact strings here, unlike prejmenuj, which ignores case and
        // diacritics.
        if (ukol.nastroj == nastroj && ukol.slozka == slozka && ukol.relace && !ukol.relace->isEmpty())
            return ukol.relace;
    }
    return std::nullopt;
}

// An unknown id is ignored without any problem being reported. The same holds for dokonci, prerus
// and zaznamenejChybu.
void HistorieAgentu::nastavRelaci(const QString &relace, const lintrel::Uuid &id)
{
    UkolAgenta *ukol = najdi(id);
    if (!ukol)
        return;
    ukol->relace = relace;
    oznacZmenu(*ukol);
    Q_EMIT polozkyChanged();
    uloz();
}

void HistorieAgentu::dokonci(const lintrel::Uuid &id, const QString &odpoved)
{
    UkolAgenta *ukol = najdi(id);
    if (!ukol)
        return;
    // Completion clears any earlier error but overwrites the summary with the new answer.
    ukol->stav = UkolAgenta::Stav::hotovo;
    ukol->dokonceno = m_clock();
    ukol->shrnuti = odpoved;
    ukol->chyba.reset();
    oznacZmenu(*ukol);
    Q_EMIT polozkyChanged();
    uloz();
}

void HistorieAgentu::prerus(const lintrel::Uuid &id)
{
    UkolAgenta *ukol = najdi(id);
    if (!ukol)
        return;
    // An interruption keeps the summary of an earlier run and only clears the error.
    ukol->stav = UkolAgenta::Stav::preruseno;
    ukol->dokonceno = m_clock();
    ukol->chyba.reset();
    oznacZmenu(*ukol);
    Q_EMIT polozkyChanged();
    uloz();
}

void HistorieAgentu::zaznamenejChybu(const lintrel::Uuid &id, const QString &chyba)
{
    UkolAgenta *ukol = najdi(id);
    if (!ukol)
        return;
    // Recording an error keeps the summary and stores the given text as the error.
    ukol->stav = UkolAgenta::Stav::chyba;
    ukol->dokonceno = m_clock();
    ukol->chyba = chyba;
    oznacZmenu(*ukol);
    Q_EMIT polozkyChanged();
    uloz();
}

std::optional<UkolAgenta> HistorieAgentu::prejmenuj(const std::optional<lintrel::Uuid> &workItemID,
                                                    const std::optional<QString> &nastroj,
                                                    const std::optional<QString> &slozka, const QString &nazev)
{
    const QString novyNazev = nazev.trimmed();
    if (novyNazev.isEmpty())
        return std::nullopt;
    const std::optional<QString> hledanyNastroj =
        nastroj ? std::optional<QString>(normalizujNastroj(*nastroj)) : std::nullopt;
    const QString hledanaSlozka = slozka ? foldCaseAndDiacritics(*slozka) : QString();

    // A given work item decides on its own, and tool and folder are then ignored. Otherwise an
    // empty folder matches any folder, and the first matching record in list order is chosen.
    const auto nalezeny = std::find_if(m_polozky.begin(), m_polozky.end(), [&](const UkolAgenta &ukol) {
        if (workItemID)
            return ukol.workItemID == *workItemID;
        if (hledanyNastroj && ukol.nastroj != *hledanyNastroj)
            return false;
        return hledanaSlozka.isEmpty() || foldCaseAndDiacritics(ukol.folderName()) == hledanaSlozka;
    });
    if (nalezeny == m_polozky.end())
        return std::nullopt;
    nalezeny->nazev = firstGraphemes(novyNazev, 120);
    oznacZmenu(*nalezeny);
    // The copy is taken before the signal, because a handler could replace the list and leave the
    // iterator pointing at freed memory.
    UkolAgenta kopie = *nalezeny;
    Q_EMIT polozkyChanged();
    uloz();
    return kopie;
}

std::vector<UkolAgenta> HistorieAgentu::nedorucene() const
{
    std::vector<UkolAgenta> vysledek;
    // The filtered list keeps the list's order, newest first.
    std::copy_if(m_polozky.begin(), m_polozky.end(), std::back_inserter(vysledek),
                 [](const UkolAgenta &ukol) { return ukol.undelivered(); });
    return vysledek;
}

void HistorieAgentu::potvrdDoruceni(const lintrel::Uuid &workItemID, std::uint64_t revize)
{
    const auto nalezeny = std::find_if(m_polozky.begin(), m_polozky.end(),
                                       [&](const UkolAgenta &ukol) { return ukol.workItemID == workItemID; });
    if (nalezeny == m_polozky.end())
        return;
    // Never past what exists, never back: a late acknowledgement of an older
    // revision leaves the newer one waiting to be sent.
    const std::uint64_t dorucena = std::max(nalezeny->dorucenaRevize, std::min(nalezeny->revize, revize));
    if (dorucena != nalezeny->dorucenaRevize) {
        nalezeny->dorucenaRevize = dorucena;
        Q_EMIT polozkyChanged();
    }
    uloz();
}

// The task is taken by value so it stays valid across the suspension. The QPointer detects that
// the history was destroyed while the opener was working.
QCoro::Task<> HistorieAgentu::otevriRelaci(UkolAgenta ukol)
{
    if (!ukol.relace || ukol.relace->isEmpty()) {
        setPotiz(s_bezRelace);
        co_return;
    }
    const QUrl adresa = sessionUrl(ukol);
    // Without an injected opener, the system's opener is used.
    UrlOpener &opener = m_opener ? *m_opener : UrlOpener::systemOpener();
    QPointer<HistorieAgentu> zije(this);
    bool otevreno = false;
    if (!adresa.isEmpty() && adresa.isValid()) {
        otevreno = co_await opener.openUrl(adresa);
        if (!zije)
            co_return;
    }
    if (!otevreno) {
        qCWarning(lcHistorie) << "no application opened the session of task" << QString::fromStdString(ukol.id.text());
        // Only the claude-code tool gets its own message; every other tool gets the second text.
        setPotiz(ukol.nastroj == QLatin1String("claude-code") ? s_claudeNeotevreno : s_codexNeotevreno);
        co_return;
    }
    setPotiz({});
}

// Plain equality with the stored texts, so a session message with any other wording is not
// recognised.
bool HistorieAgentu::isSessionProblem(const QString &potiz)
{
    return potiz == s_bezRelace || potiz == s_claudeNeotevreno || potiz == s_codexNeotevreno;
}

QUrl HistorieAgentu::sessionUrl(const UkolAgenta &ukol)
{
    if (!ukol.relace || ukol.relace->isEmpty())
        return {};
    // Both values are percent-encoded by hand, everything but the unreserved
    // characters (and the path's slashes), so that "&", "=", "#", "+" or "/"
    // in a session id or a folder name reach the application as they are.
    QUrl adresa;
    // Example: session "a/b" in folder "/home/x y" gives session=a%2Fb&cwd=/home/x%20y. StrictMode
    // keeps the hand-made encoding as it is.
    if (ukol.nastroj == QLatin1String("claude-code")) {
        adresa.setScheme(QStringLiteral("claude"));
        adresa.setHost(QStringLiteral("resume"));
        const QByteArray dotaz = "session=" + QUrl::toPercentEncoding(*ukol.relace) + "&cwd="
            + QUrl::toPercentEncoding(ukol.slozka, "/");
        adresa.setQuery(QString::fromLatin1(dotaz), QUrl::StrictMode);
    } else {
        adresa.setScheme(QStringLiteral("codex"));
        adresa.setHost(QStringLiteral("threads"));
        adresa.setPath(QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(*ukol.relace)),
                       QUrl::StrictMode);
    }
    // An address Qt rejects becomes empty, and otevriRelaci then reports that the session could
    // not be opened.
    if (!adresa.isValid())
        return {};
    return adresa;
}

QString HistorieAgentu::normalizujNastroj(const QString &text)
{
    const QString mala = text.toLower();
    // "claude" is checked first, so a name containing both words maps to "claude-code". Example:
    // "Claude Code" becomes "claude-code".
    if (mala.contains(QLatin1String("claude")))
        return QStringLiteral("claude-code");
    if (mala.contains(QLatin1String("codex")))
        return QStringLiteral("codex");
    return text;
}

void HistorieAgentu::setPotiz(QString text)
{
    // An unchanged text does not re-emit, so a repeated failure does not notify observers again.
    if (text == m_potiz)
        return;
    m_potiz = std::move(text);
    Q_EMIT potizChanged();
}

// Every change goes through here so the phone sees a new, higher revision to acknowledge.
void HistorieAgentu::oznacZmenu(UkolAgenta &ukol)
{
    ukol.aktualizovano = m_clock();
    ++ukol.revize; // wraps at 2^64, never fails
}

// The list is newest first, so resizing drops the oldest records beyond the fiftieth.
void HistorieAgentu::orizni()
{
    // Runs right after an insertion, so the list has changed either way.
    if (m_polozky.size() > std::size_t(s_maximum))
        m_polozky.resize(std::size_t(s_maximum));
    Q_EMIT polozkyChanged();
    uloz();
}

// The pointer points into the vector and becomes invalid after any insertion, resize or
// replacement of the list.
UkolAgenta *HistorieAgentu::najdi(const lintrel::Uuid &id)
{
    const auto nalezeny =
        std::find_if(m_polozky.begin(), m_polozky.end(), [&](const UkolAgenta &ukol) { return ukol.id == id; });
    return nalezeny == m_polozky.end() ? nullptr : &*nalezeny;
}
