/*
 * Connects the assistant's calendar tools to the calendar collections found under a granted
 * folder, and keeps the user's choice of which calendars may be used and which one receives new
 * events. The constructor loads that choice from QSettings. reload rebuilds the sorted option list
 * from a fresh scan and prunes the choice to calendars that still exist. setCalendar and
 * setWriteCalendar change the choice, save it and call the change callback. Each tool coroutine
 * first awaits opening. All tools except calendars then pass CalendarThread a job that holds
 * copies of its inputs and the shared store, and build JSON from the result.
 */
#include "MacCalendarService.h"

#include "CalendarThread.h"
#include "Localize.h"
#include "SettingsValues.h"
#include "LintrelSharedPlatform/common/TextHelpers.h"

#include <QCollator>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QTimeZone>

#include <algorithm>

using nlohmann::json;

namespace {

// These are the settings keys: the enabled calendar ids as a list, the id of the calendar for new
// events (absent when none), and whether the user has made a choice at all. Until then every
// scanned calendar counts as enabled.
const QString kSelected = QStringLiteral("calendar.selectedIDs");
const QString kWrite = QStringLiteral("calendar.writeID");
const QString kConfigured = QStringLiteral("calendar.selectionConfigured");

// RFC 3339 date-times: with or without fractional seconds, "Z" or an offset
// with a colon. Anything else (no zone, a space for the T) is not one.
std::optional<QDateTime> internetDateTime(const QString &text, bool fractional)
{
    // Built once. The two patterns differ only in the fractional part, which moves the zone from
    // capture 7 to capture 8.
    static const QRegularExpression s_s(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(Z|[+-]\d{2}:\d{2})$)"));
    static const QRegularExpression s_f(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})\.(\d+)(Z|[+-]\d{2}:\d{2})$)"));
    const QRegularExpressionMatch m = (fractional ? s_f : s_s).match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // QDate and QTime are checked after they are built, so well-formed but impossible values such
    // as month 13 or hour 24 give nothing rather than a shifted date.
    const QDate datum(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    int ms = 0;
    if (fractional)
        ms = m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    const QTime cas(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    if (!datum.isValid() || !cas.isValid())
        return std::nullopt;
    const QString zona = m.captured(fractional ? 8 : 7);
    int shifted = 0;
    if (zona != QLatin1String("Z")) {
        const int clock = zona.mid(1, 2).toInt();
        const int minuty = zona.mid(4, 2).toInt();
        if (clock > 23 || minuty > 59)
            return std::nullopt;
        // The offset is in seconds with the zone's sign: "+05:30" gives 19800 and "-08:00" gives
        // -28800. "Z" leaves 0.
        shifted = (clock * 3600 + minuty * 60) * (zona.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    const QDateTime vysledek(datum, cas, QTimeZone(shifted));
    if (!vysledek.isValid())
        return std::nullopt;
    // The result is always in UTC, so callers compare instants whatever offset the text carried.
    return vysledek.toUTC();
}

// The jobs for the calendar thread. Made here, outside the coroutines, so
// each owns copies of what it reads and the store it works with.
struct Listing {
    std::vector<CalendarStore::Udalost> udalosti;
    std::vector<QString> skipped;
};

// Each factory moves its arguments into the lambda, so the job owns its data and the store pointer
// and reads nothing of the service while it runs on the calendar thread.
auto vypisUdalosti(std::shared_ptr<CalendarStore> sklad, std::vector<Collection> collections, QDateTime od, QDateTime do_)
{
    return [sklad = std::move(sklad), collections = std::move(collections), od = std::move(od), do_ = std::move(do_)] {
        Listing vypis;
        vypis.udalosti = sklad->udalosti(collections, od, do_);
        vypis.skipped = sklad->skipped();
        return vypis;
    };
}

auto findEvent(std::shared_ptr<CalendarStore> sklad, std::vector<Collection> collections, QString id)
{
    return [sklad = std::move(sklad), collections = std::move(collections), id = std::move(id)] {
        return sklad->findEvent(collections, id);
    };
}

auto addEvent(std::shared_ptr<CalendarStore> sklad, Collection collections, CalendarStore::NewEvent udalost)
{
    return [sklad = std::move(sklad), collections = std::move(collections), udalost = std::move(udalost)] {
        return sklad->addEvent(collections, udalost);
    };
}

auto changeEvent(std::shared_ptr<CalendarStore> sklad, std::vector<Collection> collections, QString id,
                 CalendarStore::EventChange zmena)
{
    return [sklad = std::move(sklad), collections = std::move(collections), id = std::move(id), zmena = std::move(zmena)] {
        return sklad->changeEvent(collections, id, zmena);
    };
}

auto removeEvent(std::shared_ptr<CalendarStore> sklad, std::vector<Collection> collections, QString id)
{
    return [sklad = std::move(sklad), collections = std::move(collections), id = std::move(id)] {
        return sklad->removeEvent(collections, id);
    };
}

// After a wait on the calendar thread: the service may have gone meanwhile.
void overSluzbu(const QPointer<MacCalendarService> &sluzba)
{
    // Called after a wait on the calendar thread. If the service was destroyed meanwhile, the
    // QPointer is null and the coroutine stops with a PersonalError before it reads any member.
    if (!sluzba)
        throw PersonalError(QStringLiteral("Kalendář už není dostupný."));
}

QCollator &collator()
{
    // Built once, at first use, from the default QLocale of that moment, and shared by all
    // sorting. Comparisons ignore case.
    static QCollator s_collator = [] {
        QCollator c{QLocale()};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return s_collator;
}

} // namespace

QString MacCalendarService::Error::textFor(Case value)
{
    switch (value) {
    case Case::noAccess:
        return QStringLiteral("Mivora nemá přístup ke kalendářům na tomto počítači. "
                              "Povol ho v okně Mivora: Integrace → Kalendář → Povolit.");
    case Case::noWritableCalendar:
        return QStringLiteral("Na Macu není kalendář, do kterého lze zapisovat.");
    case Case::notFound:
        return QStringLiteral("Událost už v kalendáři nemohu najít.");
    case Case::readOnly:
        return QStringLiteral("Vybraný kalendář je pouze pro čtení.");
    case Case::calendarNotEnabled:
        return QStringLiteral("Tento kalendář není v Mivora povolený.");
    }
    // Reached only for a value outside the listed cases, and gives an empty text.
    return {};
}

MacCalendarService::Error::Error(Case errorCase) : ErrorOf(errorCase, textFor(errorCase)) {}

MacCalendarService::MacCalendarService(std::shared_ptr<QSettings> settings, std::function<void(QUrl)> openFolder,
                                       QObject *parent)
    : PersonalService(settings,
                   FolderAccess(settings, QStringLiteral("calendar"), QStringLiteral("calendars"),
                                   QStringLiteral("Kalendář")),
                   std::move(openFolder), parent)
{
    // A missing key or a non-string stored value leaves the write calendar unset. The configured
    // flag defaults to false, which means every calendar is enabled.
    const QStringList ulozene = SettingsValues::textList(settings->value(kSelected));
    m_selectedIDs = QSet<QString>(ulozene.begin(), ulozene.end());
    const QVariant zapis = settings->value(kWrite);
    if (zapis.typeId() == QMetaType::QString)
        m_writeCalendarID = zapis.toString();
    m_selectionConfigured = SettingsValues::boolean(settings->value(kConfigured)).value_or(false);
}

MacCalendarService::~MacCalendarService() = default;

void MacCalendarService::refreshAuthorization()
{
    // Reloads only when access is granted. In any other state the current options stay as they
    // are.
    PersonalService::refreshAuthorization();
    if (authorizationStatus() == FolderAccess::granted)
        reload();
}

std::vector<Collection> MacCalendarService::vsechnyKolekce() const
{
    return Vdir::collections(root());
}

void MacCalendarService::reload()
{
    // Without access the options are emptied, while the saved selection is kept.
    if (authorizationStatus() != FolderAccess::granted) {
        setOptions({});
        return;
    }
    std::vector<CalendarOption> options;
    for (const Collection &k : vsechnyKolekce())
        options.push_back(CalendarOption{k.id, k.nazev, k.ucet, k.writable});
    // stable_sort keeps scan order for options that compare equal, such as two calendars in the
    // same account whose names differ only in case.
    std::stable_sort(options.begin(), options.end(), &MacCalendarService::sortsBefore);

    QSet<QString> ids;
    for (const CalendarOption &o : options)
        ids.insert(o.id);
    setOptions(std::move(options));

    // Example: the saved selection is {A, B, X} with write calendar X, and the scan finds A, B and
    // C. The selection becomes {A, B}, the write calendar is cleared, and C is not added.
    QSet<QString> vybrane = m_selectedIDs;
    vybrane.intersect(ids);
    std::optional<QString> zapis = m_writeCalendarID;
    if (zapis && !ids.contains(*zapis))
        zapis.reset();
    // Pruning is not the user's change: nothing is written, no callback.
    setSelection(std::move(vybrane), std::move(zapis), m_selectionConfigured);
}

bool MacCalendarService::sortsBefore(const CalendarOption &a, const CalendarOption &b)
{
    // By account ignoring case, then by the account's exact text, so two
    // accounts that differ only in case stay apart and the order is a
    // strict weak ordering; then by name ignoring case.
    if (const int ucet = collator().compare(a.account, b.account); ucet != 0)
        return ucet < 0;
    // Example: the accounts "Work" and "work" are equal to the collator, so QString's code-unit
    // order decides, and "Work" sorts first because 'W' comes before 'w'.
    if (a.account != b.account)
        return a.account < b.account;
    return collator().compare(a.name, b.name) < 0;
}

void MacCalendarService::setCalendar(bool enabled, const QString &id)
{
    QSet<QString> vybrane = m_selectedIDs;
    // Before any choice every option is implicitly enabled, so the first toggle starts from all
    // current options. With A, B and C unconfigured, disabling B gives the explicit set {A, C}.
    if (!m_selectionConfigured) {
        vybrane.clear();
        for (const CalendarOption &o : m_options)
            vybrane.insert(o.id);
    }
    std::optional<QString> zapis = m_writeCalendarID;
    if (enabled) {
        vybrane.insert(id);
    } else {
        vybrane.remove(id);
        // A calendar that is switched off can no longer be the target for new events.
        if (zapis == id)
            zapis.reset();
    }
    // Marks the selection as configured, saves it, and only then notifies, so the callback sees
    // the new state.
    setSelection(std::move(vybrane), std::move(zapis), true);
    saveSelection();
    if (m_onChange)
        m_onChange();
}

void MacCalendarService::setWriteCalendar(const std::optional<QString> &id)
{
    // An id is accepted only when it is enabled (or nothing is configured yet) and belongs to a
    // writable option. Otherwise the call does nothing: no signal, no save. An empty optional,
    // which clears the choice, is always accepted.
    if (id) {
        if (m_selectionConfigured && !m_selectedIDs.contains(*id))
            return;
        const bool zapisovatelny = std::any_of(m_options.begin(), m_options.end(), [&id](const CalendarOption &o) {
            return o.id == *id && o.writable;
        });
        if (!zapisovatelny)
            return;
    }
    setSelection(m_selectedIDs, id, m_selectionConfigured);
    saveSelection();
    if (m_onChange)
        m_onChange();
}

void MacCalendarService::saveSelection()
{
    QStringList vybrane(m_selectedIDs.begin(), m_selectedIDs.end());
    // Sorted so the stored list has a stable order that does not depend on the set's hashing.
    std::sort(vybrane.begin(), vybrane.end());
    settings()->setValue(kSelected, vybrane);
    if (m_writeCalendarID)
        settings()->setValue(kWrite, *m_writeCalendarID);
    else
        settings()->remove(kWrite);
    // sync writes the values out at once.
    settings()->setValue(kConfigured, m_selectionConfigured);
    settings()->sync();
}

int MacCalendarService::enabledCalendarCount() const
{
    // While unconfigured, all options count as enabled, so the number of options is used.
    return static_cast<int>(m_selectionConfigured ? m_selectedIDs.size() : m_options.size());
}

QSet<QString> MacCalendarService::enabledCalendarIDs() const
{
    return povoleneZ(vsechnyKolekce());
}

QSet<QString> MacCalendarService::povoleneZ(const std::vector<Collection> &vsechny) const
{
    // Returns the saved ids as they are, which may include ids that are not in vsechny.
    if (m_selectionConfigured)
        return m_selectedIDs;
    QSet<QString> ids;
    for (const Collection &k : vsechny)
        ids.insert(k.id);
    return ids;
}

std::vector<Collection> MacCalendarService::enabledCalendars() const
{
    std::vector<Collection> vsechny = vsechnyKolekce();
    const QSet<QString> ids = povoleneZ(vsechny);
    std::vector<Collection> vysledek;
    // Moves the matching collections out of the local scan and keeps the scan's order.
    for (Collection &k : vsechny) {
        if (ids.contains(k.id))
            vysledek.push_back(std::move(k));
    }
    return vysledek;
}

QString MacCalendarService::statusText() const
{
    switch (authorizationStatus()) {
    case FolderAccess::notDetermined:
        return lokalizuj(QStringLiteral("Kalendář čeká na povolení"));
    case FolderAccess::restricted:
        return lokalizuj(QStringLiteral("Přístup ke kalendáři je systémem omezený"));
    case FolderAccess::denied:
        return lokalizuj(QStringLiteral("Přístup ke kalendáři byl zamítnut"));
    case FolderAccess::granted:
        return lokalizuj(QStringLiteral("Kalendář je připojený"));
    case FolderAccess::writeOnly:
        return lokalizuj(QStringLiteral("Kalendář je povolený pouze pro zápis"));
    // Any other access state gets the generic unknown-state text.
    default:
        return lokalizuj(QStringLiteral("Stav kalendáře není známý"));
    }
}

QCoro::Task<> MacCalendarService::opening()
{
    // Every tool starts here. A refusal throws noAccess; a grant triggers a reload, so the options
    // and the pruned selection match the folder before the tool reads them.
    QCoro::Task<bool> dotaz = requestAccess();
    const bool granted = co_await std::move(dotaz);
    if (!granted)
        throw Error(Error::Case::noAccess);
    reload();
}

QCoro::Task<json> MacCalendarService::calendars()
{
    QCoro::Task<> uvod = opening();
    co_await std::move(uvod);
    json seznam = json::array();
    // Lists only the enabled calendars, in scan order rather than the sorted option order.
    for (const Collection &k : enabledCalendars()) {
        seznam.push_back(json{{"id", k.id.toStdString()},
                              {"name", k.nazev.toStdString()},
                              {"account", k.ucet.toStdString()},
                              {"writable", k.writable}});
    }
    co_return seznam;
}

QCoro::Task<json> MacCalendarService::events(QDateTime from, QDateTime to)
{
    QCoro::Task<> uvod = opening();
    co_await std::move(uvod);
    const std::vector<Collection> collections = enabledCalendars();
    // Names are collected before the wait, from the same scan the job lists. An event whose
    // calendar id is not in this map gets an empty name.
    QHash<QString, QString> nazvy;
    for (const Collection &k : collections)
        nazvy.insert(k.id, k.nazev);
    // One zone id, the system's at call time, is attached to every event. localText renders the
    // times in that same zone.
    const std::string zona = QTimeZone::systemTimeZoneId().toStdString();

    QCoro::Task<Listing> cteni = CalendarThread::run(vypisUdalosti(m_sklad, collections, std::move(from), std::move(to)));
    const Listing vypis = co_await std::move(cteni);
    json seznam = json::array();
    for (const CalendarStore::Udalost &u : vypis.udalosti) {
        seznam.push_back(json{{"id", u.id.toStdString()},
                              {"title", u.nazev ? u.nazev->toStdString() : std::string("(bez názvu)")},
                              {"local_start", localText(u.zacatek).toStdString()},
                              {"local_end", localText(u.end).toStdString()},
                              {"all_day", u.allDay},
                              {"calendar", nazvy.value(u.collectionID).toStdString()},
                              {"location", u.location.toStdString()},
                              {"time_zone", zona}});
    }
    json vysledek{{"events", std::move(seznam)}};
    // The skipped key is present only when at least one file was skipped.
    if (!vypis.skipped.empty()) {
        json skipped = json::array();
        for (const QString &text : vypis.skipped)
            skipped.push_back(text.toStdString());
        vysledek["skipped"] = std::move(skipped);
    }
    co_return vysledek;
}

QCoro::Task<json> MacCalendarService::createEvent(QString title, QDateTime start, QDateTime end,
                                                  std::optional<QString> calendar, std::optional<QString> location)
{
    QCoro::Task<> uvod = opening();
    co_await std::move(uvod);

    std::vector<Collection> kandidati;
    // Candidates are calendars that are both enabled and writable. A named target or the saved
    // write calendar must be among them.
    for (Collection &k : enabledCalendars()) {
        if (k.writable)
            kandidati.push_back(std::move(k));
    }
    std::optional<Collection> cil;
    // A non-empty name is matched with case and diacritics folded, and the first hit wins; if
    // nothing matches, there is no fallback. With no name and no write calendar, the store's
    // default or else the first candidate is used. Otherwise the saved write calendar is used, and
    // it must still be a candidate.
    if (calendar && !calendar->isEmpty()) {
        const QString hledane = foldCaseAndDiacritics(*calendar);
        for (const Collection &k : kandidati) {
            if (foldCaseAndDiacritics(k.nazev) == hledane) {
                cil = k;
                break;
            }
        }
    } else if (!m_writeCalendarID) {
        // The store's default for new events is its first writable calendar.
        std::optional<QString> vychozi;
        for (const Collection &k : vsechnyKolekce()) {
            if (k.writable) {
                vychozi = k.id;
                break;
            }
        }
        // Example: if the scan's first writable calendar is disabled, it is not a candidate, so
        // the first enabled writable calendar is used instead.
        for (const Collection &k : kandidati) {
            if (vychozi && k.id == *vychozi) {
                cil = k;
                break;
            }
        }
        if (!cil && !kandidati.empty())
            cil = kandidati.front();
    } else {
        for (const Collection &k : kandidati) {
            if (k.id == *m_writeCalendarID) {
                cil = k;
                break;
            }
        }
    }
    // Also reached when the named or saved calendar is read-only, disabled or absent.
    if (!cil)
        throw Error(Error::Case::noWritableCalendar);

    QCoro::Task<QString> zapis = CalendarThread::run(
        addEvent(m_sklad, *cil, CalendarStore::NewEvent{title, start, end, location}));
    const QString id = co_await std::move(zapis);
    co_return json{{"created", true}, {"id", id.toStdString()}, {"calendar", cil->nazev.toStdString()}};
}

QCoro::Task<CalendarStore::FoundEvent> MacCalendarService::udalostProZmenu(std::vector<Collection> vsechny,
                                                                                 QString id)
{
    // Taken before the wait, so the service's survival can be checked before overZmenu reads the
    // selection.
    QPointer<MacCalendarService> self(this);
    QCoro::Task<std::optional<CalendarStore::FoundEvent>> hledani =
        CalendarThread::run(findEvent(m_sklad, vsechny, id));
    const std::optional<CalendarStore::FoundEvent> nalezena = co_await std::move(hledani);
    overSluzbu(self);
    co_return overZmenu(vsechny, nalezena);
}

CalendarStore::FoundEvent MacCalendarService::overZmenu(
    const std::vector<Collection> &vsechny, const std::optional<CalendarStore::FoundEvent> &nalezena) const
{
    if (!nalezena)
        throw Error(Error::Case::notFound);
    // The checks run in this order: the event exists, its calendar is enabled, that calendar is in
    // the scan, and it is writable. The first failing check decides the error.
    if (!povoleneZ(vsechny).contains(nalezena->collectionID))
        throw Error(Error::Case::calendarNotEnabled);
    const auto collections = std::find_if(vsechny.begin(), vsechny.end(), [&nalezena](const Collection &k) {
        return k.id == nalezena->collectionID;
    });
    // A calendar id that is enabled but absent from the scan is reported as not found.
    if (collections == vsechny.end())
        throw Error(Error::Case::notFound);
    if (!collections->writable)
        throw Error(Error::Case::readOnly);
    return *nalezena;
}

QCoro::Task<json> MacCalendarService::updateEvent(QString id, std::optional<QString> title,
                                                  std::optional<QDateTime> start, std::optional<QDateTime> end,
                                                  std::optional<QString> location)
{
    QCoro::Task<> uvod = opening();
    co_await std::move(uvod);
    // One scan serves both the checks and the change job, so the event is changed among the same
    // calendars it was checked against.
    const std::vector<Collection> vsechny = vsechnyKolekce();
    QPointer<MacCalendarService> self(this);
    QCoro::Task<CalendarStore::FoundEvent> hledani = udalostProZmenu(vsechny, id);
    const CalendarStore::FoundEvent udalost = co_await std::move(hledani);
    // m_sklad is read after this wait, so survival is checked again.
    overSluzbu(self);
    QCoro::Task<QString> zmena = CalendarThread::run(
        changeEvent(m_sklad, vsechny, udalost.id,
                    CalendarStore::EventChange{std::move(title), start, end, std::move(location)}));
    const QString nazev = co_await std::move(zmena);
    // The reply's title is the text that the store's change returns.
    co_return json{{"updated", true}, {"title", nazev.toStdString()}};
}

QCoro::Task<json> MacCalendarService::deleteEvent(QString id)
{
    QCoro::Task<> uvod = opening();
    co_await std::move(uvod);
    const std::vector<Collection> vsechny = vsechnyKolekce();
    QPointer<MacCalendarService> self(this);
    QCoro::Task<CalendarStore::FoundEvent> hledani = udalostProZmenu(vsechny, id);
    const CalendarStore::FoundEvent udalost = co_await std::move(hledani);
    overSluzbu(self);
    // Deletion uses the same lookup, checks and single scan as updating.
    QCoro::Task<QString> smazani = CalendarThread::run(removeEvent(m_sklad, vsechny, udalost.id));
    const QString nazev = co_await std::move(smazani);
    co_return json{{"deleted", true}, {"title", nazev.toStdString()}};
}

std::optional<QDateTime> MacCalendarService::parseDate(const QString &text, bool endOfDay)
{
    if (auto s = internetDateTime(text, true))
        return s;
    if (auto s = internetDateTime(text, false))
        return s;
    // Once both date-time forms fail, only a bare yyyy-MM-dd is tried. QDate rejects impossible
    // days such as a 30th of February.
    static const QRegularExpression s_datum(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}$)"));
    if (!s_datum.match(text).hasMatch())
        return std::nullopt;
    QDate datum = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!datum.isValid())
        return std::nullopt;
    // With endOfDay the result is the midnight that starts the next day, so a range ending on a
    // date includes that whole day.
    if (endOfDay)
        datum = datum.addDays(1);
    const QDateTime pulnoc(datum, QTime(0, 0), QTimeZone::systemTimeZone());
    // If midnight is not a valid time in the system zone, the result is nothing.
    if (!pulnoc.isValid())
        return std::nullopt;
    return pulnoc.toUTC();
}

QString MacCalendarService::localText(const QDateTime &cas)
{
    const QDateTime mistni = cas.toTimeZone(QTimeZone::systemTimeZone());
    // Example: an offset of -18000 seconds is 300 minutes, so the suffix is "-05:00"; a zero
    // offset gives "Z". The format drops any sub-second part.
    const int shifted = mistni.offsetFromUtc();
    QString zona;
    if (shifted == 0) {
        zona = QStringLiteral("Z");
    } else {
        const int a = std::abs(shifted) / 60;
        zona = QStringLiteral("%1%2:%3")
                   .arg(shifted < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                   .arg(a / 60, 2, 10, QLatin1Char('0'))
                   .arg(a % 60, 2, 10, QLatin1Char('0'));
    }
    return mistni.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + zona;
}

void MacCalendarService::setOptions(std::vector<CalendarOption> options)
{
    // An equal list changes nothing and emits nothing. selectionChanged is emitted as well because
    // enabledCalendarCount counts the options while no selection is configured.
    if (m_options == options)
        return;
    m_options = std::move(options);
    Q_EMIT optionsChanged();
    Q_EMIT selectionChanged();
}

void MacCalendarService::setSelection(QSet<QString> selected, std::optional<QString> write, bool configured)
{
    // Emits only when one of the three parts differs, so a reload that prunes nothing stays
    // silent.
    if (m_selectedIDs == selected && m_writeCalendarID == write && m_selectionConfigured == configured)
        return;
    m_selectedIDs = std::move(selected);
    m_writeCalendarID = std::move(write);
    m_selectionConfigured = configured;
    Q_EMIT selectionChanged();
}
