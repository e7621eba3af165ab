/*
 * Lists, creates and completes reminders stored as to-dos in vdir collections, and manages the
 * place search used for place alarms. Each public call first awaits folder access and reads the
 * collections on the main thread. It then hands CalendarThread a job that holds copies of its
 * inputs and a share of the CalendarStore, and awaits the result. create resolves a typed place
 * through the current PlaceSearch before it picks a writable list; complete looks the reminder up,
 * checks that its list can be written, then completes it. The geocoder address is validated,
 * stored in QSettings and turned into a new PlaceSearch by a replaceable factory.
 */
#include "MacRemindersService.h"

#include "CalendarThread.h"
#include "Localize.h"
#include "LintrelSharedPlatform/common/TextHelpers.h"

#include <QHostAddress>
#include <QSettings>

using nlohmann::json;

namespace {

// The list a new reminder goes to when the call names none.
const QString kDefaultList = QStringLiteral("reminders.defaultList");
// The place search address of place alarms; none until the user sets one,
// since it receives what the user typed.
const QString kGeocoderURL = QStringLiteral("reminders.geocoderURL");

// The result is always UTC with a trailing Z, so 14:00 local time at UTC+2 gives "…T12:00:00Z".
std::string utcText(const QDateTime &cas)
{
    return cas.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")).toStdString();
}

// The jobs for the calendar thread, made outside the coroutines: each owns
// copies of what it reads and the store it works with.
struct Listing {
    // The tasks found, plus one text for each file the store skipped.
    std::vector<CalendarStore::Ukol> tasks;
    std::vector<QString> skipped;
};

auto tasks(std::shared_ptr<CalendarStore> sklad, std::vector<Collection> collections, bool vcetneHotovych)
{
    // Everything is captured by value, so the job keeps the store alive and owns its collections
    // even if the calling coroutine is gone.
    return [sklad = std::move(sklad), collections = std::move(collections), vcetneHotovych] {
        Listing listing;
        listing.tasks = sklad->tasks(collections, vcetneHotovych);
        // skipped is read right after tasks, on the same thread, so it describes this listing.
        listing.skipped = sklad->skipped();
        return listing;
    };
}

auto addTask(std::shared_ptr<CalendarStore> sklad, Collection collections, CalendarStore::NewTask ukol)
{
    return [sklad = std::move(sklad), collections = std::move(collections), ukol = std::move(ukol)] {
        return sklad->addTask(collections, ukol);
    };
}

auto findTask(std::shared_ptr<CalendarStore> sklad, std::vector<Collection> collections, QString id)
{
    return [sklad = std::move(sklad), collections = std::move(collections), id = std::move(id)] {
        return sklad->findTask(collections, id);
    };
}

auto completeTask(std::shared_ptr<CalendarStore> sklad, std::vector<Collection> collections, QString id)
{
    return [sklad = std::move(sklad), collections = std::move(collections), id = std::move(id)] {
        return sklad->completeTask(collections, id);
    };
}

} // namespace

MacRemindersService::MacRemindersService(std::shared_ptr<QSettings> settings, std::shared_ptr<PlaceSearch> mista,
                                         std::function<void(QUrl)> openFolder, QObject *parent)
    : PersonalService(settings,
                   FolderAccess(settings, QStringLiteral("reminders"), QStringLiteral("reminders"),
                                   QStringLiteral("Připomínky")),
                   std::move(openFolder), parent)
    , m_mista(std::move(mista))
{
}

MacRemindersService::~MacRemindersService() = default;

QString MacRemindersService::statusText() const
{
    switch (authorizationStatus()) {
    case FolderAccess::notDetermined:
        return lokalizuj(QStringLiteral("Připomínky čekají na povolení"));
    case FolderAccess::restricted:
        return lokalizuj(QStringLiteral("Přístup k připomínkám je systémem omezený"));
    case FolderAccess::denied:
        return lokalizuj(QStringLiteral("Přístup k připomínkám byl zamítnut"));
    case FolderAccess::granted:
        return lokalizuj(QStringLiteral("Připomínky jsou připojené"));
    case FolderAccess::writeOnly:
        return lokalizuj(QStringLiteral("Připomínky jsou povolené pouze pro zápis"));
    default:
        return lokalizuj(QStringLiteral("Stav připomínek není známý"));
    }
}

QString MacRemindersService::withoutPlaceSearch()
{
    // Thrown by create when a location is given but no place search exists.
    return QStringLiteral("Polohové připomínky nejsou zapnuté: v okně Mivora u připomínek chybí adresa služby "
                          "pro hledání míst (reminders.geocoderURL).");
}

QString MacRemindersService::geocoderURL() const
{
    return settings()->value(kGeocoderURL).toString();
}

std::optional<QUrl> MacRemindersService::geocoderAddress(const QString &text)
{
    // StrictMode makes malformed text invalid instead of corrected, and a URL without a host is
    // refused.
    const QUrl adresa(text.trimmed(), QUrl::StrictMode);
    if (!adresa.isValid() || adresa.host().isEmpty())
        return std::nullopt;
    const bool mistni = QHostAddress(adresa.host()).isLoopback() || adresa.host() == QLatin1String("localhost");
    if (adresa.scheme() != QLatin1String("https") && !(adresa.scheme() == QLatin1String("http") && mistni))
        return std::nullopt;
    return adresa;
}

std::optional<QString> MacRemindersService::setGeocoderURL(const QString &adresa)
{
    const QString text = adresa.trimmed();
    std::shared_ptr<PlaceSearch> mista;
    if (!text.isEmpty()) {
        // Validation and the factory run before anything is stored, so a refused address leaves
        // both the setting and the current search untouched.
        const std::optional<QUrl> platna = geocoderAddress(text);
        if (!platna)
            return lokalizuj(QStringLiteral("Adresa musí začínat https:// (http:// jen pro tento počítač)."));
        mista = m_geocoderFactory(*platna);
    }
    // An empty text removes the key and leaves m_mista null, which switches place alarms off.
    if (text.isEmpty())
        settings()->remove(kGeocoderURL);
    else
        settings()->setValue(kGeocoderURL, text);
    // sync writes the change out now instead of whenever QSettings next flushes.
    settings()->sync();
    m_mista = std::move(mista);
    Q_EMIT geocoderURLChanged();
    // No value means success; a returned text is the refusal.
    return std::nullopt;
}

void MacRemindersService::setGeocoderFactory(std::function<std::shared_ptr<PlaceSearch>(QUrl)> factory)
{
    m_geocoderFactory = std::move(factory);
}

QCoro::Task<json> MacRemindersService::list(bool includeCompleted)
{
    QCoro::Task<bool> dotaz = requestAccess();
    // A refusal throws before any collection is read.
    if (!co_await std::move(dotaz))
        throw PersonalServiceError(PersonalServiceError::Case::remindersAccess);
    const std::vector<Collection> collections = Vdir::collections(root());
    QCoro::Task<Listing> cteni = CalendarThread::run(tasks(m_sklad, collections, includeCompleted));
    const Listing listing = co_await std::move(cteni);
    json seznam = json::array();
    for (const CalendarStore::Ukol &u : listing.tasks) {
        QString nazevSeznamu;
        // A linear search over the collections read for this call; a task whose collection is not
        // among them gets an empty list name.
        for (const Collection &k : collections) {
            if (k.id == u.collectionID) {
                nazevSeznamu = k.nazev;
                break;
            }
        }
        json record{{"id", u.id.toStdString()},
                    {"title", u.nazev.toStdString()},
                    {"completed", u.hotovo},
                    {"list", nazevSeznamu.toStdString()}};
        // due appears only when the task has one.
        if (u.due)
            record["due"] = utcText(*u.due);
        seznam.push_back(std::move(record));
    }
    json vysledek{{"reminders", std::move(seznam)}};
    // The "skipped" key is present only when at least one file was skipped.
    if (!listing.skipped.empty()) {
        json skipped = json::array();
        for (const QString &text : listing.skipped)
            skipped.push_back(text.toStdString());
        vysledek["skipped"] = std::move(skipped);
    }
    co_return vysledek;
}

void MacRemindersService::setListingBudget(std::chrono::milliseconds budget)
{
    m_sklad->setListingBudget(budget);
}

std::optional<Collection> MacRemindersService::seznamPro(const std::optional<QString> &nazev,
                                                      const std::vector<Collection> &vsechny) const
{
    // A list that cannot be written would only fail at the save, so only
    // writable lists are candidates, by name and as the default.
    if (nazev) {
        // Both sides are compared after foldCaseAndDiacritics, and the first writable match wins.
        const QString hledane = foldCaseAndDiacritics(*nazev);
        for (const Collection &k : vsechny) {
            if (k.writable && foldCaseAndDiacritics(k.nazev) == hledane)
                return k;
        }
    }
    const QVariant vychozi = settings()->value(kDefaultList);
    // The stored default is a collection id. It is used only when stored as a string and still
    // writable; otherwise the first writable collection, in the order Vdir returned them, is
    // taken.
    if (vychozi.typeId() == QMetaType::QString) {
        for (const Collection &k : vsechny) {
            if (k.writable && k.id == vychozi.toString())
                return k;
        }
    }
    for (const Collection &k : vsechny) {
        if (k.writable)
            return k;
    }
    return std::nullopt;
}

QCoro::Task<json> MacRemindersService::create(QString title, std::optional<QDateTime> due,
                                              std::optional<QString> list, std::optional<QString> location,
                                              bool arriving)
{
    QCoro::Task<bool> dotaz = requestAccess();
    if (!co_await std::move(dotaz))
        throw PersonalServiceError(PersonalServiceError::Case::remindersAccess);

    // place stays empty unless a non-blank location leads to a found place below.
    CalendarStore::NewTask ukol{title, due, std::nullopt};
    const QString place = location ? location->trimmed() : QString();
    if (!place.isEmpty()) {
        // Without a place search a place alarm cannot be made; saving the
        // reminder without it would lose what the user asked for.
        if (!m_mista)
            throw PersonalError(withoutPlaceSearch());
        // The local copy keeps this search alive across the await, even if setGeocoderURL replaces
        // m_mista in the meantime.
        std::shared_ptr<PlaceSearch> mista = m_mista;
        QCoro::Task<std::vector<PlaceSearch::Place>> hledani = mista->search(place);
        const std::vector<PlaceSearch::Place> nalezena = co_await std::move(hledani);
        if (nalezena.empty())
            throw PersonalServiceError(PersonalServiceError::Case::locationNotFound);
        // Only the first result is used, and its name falls back to the text the user typed.
        const PlaceSearch::Place &first = nalezena.front();
        ukol.place = CalendarStore::AlarmPlace{first.nazev.value_or(place), first.latitude, first.longitude, 200.0,
                                                  arriving};
    }

    // The list is chosen after the place lookup, so a failed lookup throws before any collection
    // is read.
    const std::vector<Collection> vsechny = Vdir::collections(root());
    const std::optional<Collection> seznam = seznamPro(list, vsechny);
    if (!seznam)
        throw PersonalServiceError(PersonalServiceError::Case::noReminderList);
    QCoro::Task<QString> zapis = CalendarThread::run(addTask(m_sklad, *seznam, ukol));
    const QString id = co_await std::move(zapis);
    // The title echoed is the one passed in, not one read back from the store.
    co_return json{{"created", true}, {"id", id.toStdString()}, {"title", title.toStdString()}};
}

QCoro::Task<json> MacRemindersService::complete(QString id)
{
    QCoro::Task<bool> dotaz = requestAccess();
    if (!co_await std::move(dotaz))
        throw PersonalServiceError(PersonalServiceError::Case::remindersAccess);
    const std::vector<Collection> vsechny = Vdir::collections(root());
    // All collections are searched, so the reminder is found whatever list holds it.
    QCoro::Task<std::optional<CalendarStore::Ukol>> hledani = CalendarThread::run(findTask(m_sklad, vsechny, id));
    const std::optional<CalendarStore::Ukol> ukol = co_await std::move(hledani);
    if (!ukol)
        throw PersonalServiceError(PersonalServiceError::Case::reminderNotFound);
    // A read-only list is refused before the completion job starts.
    for (const Collection &k : vsechny) {
        if (k.id == ukol->collectionID && !k.writable)
            throw PersonalError(QStringLiteral("Seznam připomínek „%1“ je pouze pro čtení.").arg(k.nazev));
    }
    // The found reminder's id is passed on. The reply echoes the caller's id and takes the title
    // from the task the store returns.
    QCoro::Task<CalendarStore::Ukol> dokonceni = CalendarThread::run(completeTask(m_sklad, vsechny, ukol->id));
    const CalendarStore::Ukol predtim = co_await std::move(dokonceni);
    co_return json{{"completed", true}, {"id", id.toStdString()}, {"title", predtim.nazev.toStdString()}};
}
