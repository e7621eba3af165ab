/*
 * Keeps custom apps, each an HTTPS endpoint with an optional keychain token, saves their metadata
 * as JSON in QSettings, and turns each enabled app's remote tool list into public tool descriptors
 * plus routes from public name back to app and remote name. Mac apps are added, edited and removed
 * here; phone apps are replaced by each list the phone sends. Changes to the list save metadata
 * and run refreshTools, which asks enabled apps side by side under one deadline and publishes
 * tools as answers come. A generation counter lets a newer refresh or switching off discard late
 * answers; callTool forwards one call along its route.
 */
#include "MacCustomAppsService.h"

#include "LintrelShared/coding/JsonCoding.h"
#include "MacKeychain.h"
#include "McpClient.h"
#include "LintrelSharedPlatform/async/OneShot.h"
#include "LintrelSharedPlatform/async/StartDetached.h"
#include "LintrelSharedPlatform/common/ErrorText.h"
#include "ServiceError.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>
#include <QSettings>
#include <QTextBoundaryFinder>
#include <QUuid>

#include <algorithm>
#include <variant>

Q_LOGGING_CATEGORY(lcCustomApps, "mivora.online.customapps")

using nlohmann::json;
using lintrel::ToolDescriptor;

namespace {

// Settings key holding the JSON array written by saveMetadata and read by loadApps.
const QString s_metadataKey = QStringLiteral("custom.apps.metadata");
// Schema given to a tool whose listing has no usable inputSchema or parameters object.
constexpr const char *s_prazdneSchema = R"({"type":"object","properties":{}})";
constexpr const char *s_nenabizi = "Připojená aplikace tento nástroj nenabízí.";
constexpr const char *s_chybaAplikace = "Připojená aplikace vrátila chybu.";
// Longest public tool name, in user-perceived characters, before any collision suffix is added.
constexpr qsizetype s_nejdelsiJmeno = 62;

QString text(const json &hodnota)
{
    return QString::fromStdString(hodnota.get<std::string>());
}

// The stored list, or nothing when any record does not decode.
std::vector<StoredApp> loadApps(const QSettings &settings)
{
    const QByteArray data = settings.value(s_metadataKey).toByteArray();
    if (data.isEmpty())
        return {};
    std::vector<StoredApp> apps;
    try {
        const json seznam = lintrel::parseJson(std::string_view(data.constData(), std::size_t(data.size())),
                                               lintrel::JsonLimits::localFile());
        if (!seznam.is_array())
            return {};
        for (const json &record : seznam) {
            if (!record.is_object())
                return {};
            StoredApp app;
            for (const char *klic : {"id", "name", "endpoint"}) {
                if (!record.contains(klic) || !record[klic].is_string())
                    return {};
            }
            app.id = text(record["id"]);
            app.name = text(record["name"]);
            app.endpoint = text(record["endpoint"]);
            // enabled and source are optional: a missing or null value stays unset, and
            // refreshTools and appSummaries read an unset enabled as on; any other type drops the
            // whole list.
            if (record.contains("enabled") && !record["enabled"].is_null()) {
                if (!record["enabled"].is_boolean())
                    return {};
                app.enabled = record["enabled"].get<bool>();
            }
            if (record.contains("source") && !record["source"].is_null()) {
                if (!record["source"].is_string())
                    return {};
                app.source = text(record["source"]);
            }
            apps.push_back(std::move(app));
        }
    } catch (const std::exception &) {
        // Failures thrown while parsing also yield an empty list.
        return {};
    }
    return apps;
}

QString verzeAplikace()
{
    const QString verze = QCoreApplication::applicationVersion();
    // An empty application version falls back to 0 for the client.
    return verze.isEmpty() ? QStringLiteral("0") : verze;
}

// Letters, combining marks and digits of any script stay, and "_"; every
// other scalar becomes "_", so the name keeps its length in scalars.
QString sanitise(const QString &name)
{
    QString vysledek;
    vysledek.reserve(name.size());
    // Works on UCS-4 scalars, so a surrogate pair becomes one character or one underscore; "get
    // weather!" becomes "get_weather_".
    for (const char32_t znak : name.toUcs4()) {
        switch (QChar::category(znak)) {
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
        case QChar::Letter_Modifier:
        case QChar::Letter_Other:
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
        case QChar::Number_DecimalDigit:
        case QChar::Number_Letter:
        case QChar::Number_Other:
            vysledek.append(QString::fromUcs4(&znak, 1));
            break;
        default:
            vysledek.append(u'_');
        }
    }
    return vysledek;
}

// The first `nejvic` user-perceived characters.
QString zkrat(QString text, qsizetype nejvic)
{
    // toNextBoundary returns the end of each grapheme in turn, and the text is cut at the end of
    // the nejvic-th one. A text of nejvic or fewer graphemes comes back unchanged, and a combining
    // sequence is never split.
    QTextBoundaryFinder hranice(QTextBoundaryFinder::Grapheme, text);
    qsizetype pocet = 0;
    qsizetype pozice = 0;
    while ((pozice = hranice.toNextBoundary()) != -1) {
        if (++pocet == nejvic) {
            text.truncate(pozice);
            break;
        }
    }
    return text;
}

// Takes the first eight non-dash characters of an id, lowercased: an id "mac-1a2b3c4d" gives
// "mac1a2b3".
QString prefix(const QString &id)
{
    QString vysledek;
    int pocet = 0;
    for (const char32_t znak : id.toUcs4()) {
        if (znak == U'-')
            continue;
        // pocet counts kept characters; the ninth non-dash character ends the loop.
        if (pocet++ == 8)
            break;
        vysledek.append(QString::fromUcs4(&znak, 1));
    }
    return vysledek.toLower();
}

// Whether every element of an array is an object.
bool jenObjekty(const json &pole)
{
    return std::all_of(pole.begin(), pole.end(), [](const json &prvek) { return prvek.is_object(); });
}

// Failure shape returned by callTool: ok false with a text error.
json selhani(const QString &text)
{
    return json{{"ok", false}, {"error", text.toStdString()}};
}

} // namespace

MacCustomAppsService::MacCustomAppsService(QSettings &settings, QObject *parent)
    : MacCustomAppsService(settings, KeyedRequest::Settings(), parent)
{
}

MacCustomAppsService::MacCustomAppsService(QSettings &settings, KeyedRequest::Settings sit, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_apps(loadApps(settings))
    , m_klient(std::make_shared<McpClient>(std::move(sit), verzeAplikace(),
                                           [self = QPointer<MacCustomAppsService>(this)]() -> qint64 {
                                               return self ? self->nextId() : 0;
                                           }))
{
}

MacCustomAppsService::~MacCustomAppsService() = default;

// Keychain account name under which an app's token is saved, read and deleted.
QString MacCustomAppsService::tokenAccount(const QString &id)
{
    return QStringLiteral("custom.app.") + id + QStringLiteral(".token");
}

std::vector<AppSummary> MacCustomAppsService::appSummaries() const
{
    std::vector<AppSummary> rows;
    rows.reserve(m_apps.size());
    for (const StoredApp &app : m_apps)
        rows.push_back({app.id, app.name, app.endpoint, app.enabled.value_or(true), !app.isMacApp()});
    return rows;
}

// With jenMac set, only Mac apps match. The pointer is into m_apps and lasts only until the vector
// changes, so callers look it up again after an await.
StoredApp *MacCustomAppsService::najdiApp(const QString &id, bool jenMac)
{
    const auto app = std::find_if(m_apps.begin(), m_apps.end(), [&id, jenMac](const StoredApp &a) {
        return a.id == id && (!jenMac || a.isMacApp());
    });
    return app == m_apps.end() ? nullptr : &*app;
}

void MacCustomAppsService::odeberApp(const QString &id)
{
    // Removes every entry with that id and emits even when none matched.
    std::erase_if(m_apps, [&id](const StoredApp &a) { return a.id == id; });
    Q_EMIT appsChanged();
}

void MacCustomAppsService::setApps(std::vector<StoredApp> apps)
{
    // An equal list emits nothing, so a phone list that changes nothing does not disturb watchers.
    if (apps == m_apps)
        return;
    m_apps = std::move(apps);
    Q_EMIT appsChanged();
}

void MacCustomAppsService::setTools(std::vector<ToolDescriptor> tools)
{
    if (tools == m_tools)
        return;
    m_tools = std::move(tools);
    Q_EMIT toolsChanged();
}

void MacCustomAppsService::clearTools()
{
    // Routes are dropped and announced at once; setTools then emits only if there were tools.
    m_routes.clear();
    Q_EMIT routesChanged();
    setTools({});
}

void MacCustomAppsService::callOnChange()
{
    if (m_onChange)
        m_onChange();
}

qint64 MacCustomAppsService::nextId()
{
    // Each call increments the counter and emits, so request ids keep growing across all apps.
    ++m_sequence;
    Q_EMIT sequenceChanged();
    return m_sequence;
}

// Switching on only sets the flag; tools return with the next refreshTools.
void MacCustomAppsService::setActive(bool on)
{
    if (on != m_active) {
        m_active = on;
        Q_EMIT activeChanged();
    }
    if (on)
        return;
    // A refresh still waiting must not bring tools back while off.
    ++m_generation;
    clearTools();
    // The change callback runs even when the service was already off.
    callOnChange();
}

std::optional<QUrl> MacCustomAppsService::normalizedEndpoint(const QString &text)
{
    QString adresa = text;
    // Trailing slashes go before parsing, so an address made of a host and slashes ends with an
    // empty path and receives the default path below.
    while (adresa.endsWith(u'/'))
        adresa.chop(1);
    QUrl url(adresa, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    if (url.path().isEmpty() || url.path() == QLatin1String("/"))
        url.setPath(QStringLiteral("/api/mcp"));
    if (!url.isValid())
        return std::nullopt;
    return url;
}

bool MacCustomAppsService::isValidEndpoint(const QString &text)
{
    const std::optional<QUrl> url = normalizedEndpoint(text.trimmed());
    // The scheme comparison ignores case; any other scheme, or an empty host, is refused.
    return url && url->scheme().toLower() == QLatin1String("https") && !url->host().isEmpty();
}

void MacCustomAppsService::saveMetadata()
{
    try {
        // ordered_json keeps id, name and endpoint in that order in the stored text.
        nlohmann::ordered_json seznam = nlohmann::ordered_json::array();
        for (const StoredApp &app : m_apps) {
            nlohmann::ordered_json record{{"id", app.id.toStdString()},
                                          {"name", app.name.toStdString()},
                                          {"endpoint", app.endpoint.toStdString()}};
            // Unset optional fields are left out, which loadApps reads back as unset.
            if (app.enabled)
                record["enabled"] = *app.enabled;
            if (app.source)
                record["source"] = app.source->toStdString();
            seznam.push_back(std::move(record));
        }
        m_settings.setValue(s_metadataKey, QByteArray::fromStdString(seznam.dump()));
    } catch (const std::exception &) {
        // Nothing is written; the list in memory keeps the change.
    }
}

QCoro::Task<> MacCustomAppsService::applyAppsFromPhone(std::vector<lintrel::CompanionCustomApp> phoneApps)
{
    // Checked after every await, so the method stops before touching members if the service was
    // destroyed meanwhile.
    QPointer self(this);

    QSet<QString> noveId;
    for (const lintrel::CompanionCustomApp &app : phoneApps) {
        // Only phone apps with a valid HTTPS endpoint count as present; a stored phone app whose
        // new endpoint is invalid counts as gone, and its token is deleted too.
        if (isValidEndpoint(QString::fromStdString(app.endpoint)))
            noveId.insert(QString::fromStdString(app.id));
    }

    // The tokens of phone apps that are gone, then the new ones.
    std::vector<QString> zmizele;
    for (const StoredApp &app : m_apps) {
        if (!app.isMacApp() && !noveId.contains(app.id))
            zmizele.push_back(app.id);
    }
    for (const QString &id : zmizele) {
        m_klient->forget(id);
        QCoro::Task<> smazani = MacKeychain::deleteItem(tokenAccount(id));
        co_await std::move(smazani);
        if (!self)
            co_return;
    }
    // Tokens are saved one app at a time, in the phone's order. A token that fails to save
    // triggers a delete of that app's keychain entry, so no older token stays behind.
    for (const lintrel::CompanionCustomApp &app : phoneApps) {
        const QString id = QString::fromStdString(app.id);
        if (!noveId.contains(id))
            continue;
        m_klient->forget(id);
        bool ulozeno = true;
        try {
            QCoro::Task<> ulozeni = MacKeychain::save(QString::fromStdString(app.token).trimmed(), tokenAccount(id));
            co_await std::move(ulozeni);
        } catch (const std::exception &) {
            ulozeno = false;
        }
        if (!self)
            co_return;
        if (!ulozeno) {
            qCWarning(lcCustomApps) << "the token of custom app" << id << "could not be stored";
            QCoro::Task<> smazani = MacKeychain::deleteItem(tokenAccount(id));
            co_await std::move(smazani);
            if (!self)
                co_return;
        }
    }

    // The merge reads the list as it is now, after the waits above, so an
    // edit made meanwhile is kept.
    std::vector<StoredApp> seznam;
    std::map<QString, std::optional<bool>> znamePhone;
    // Mac apps are kept unchanged and in their order, ahead of all phone apps.
    for (const StoredApp &app : m_apps) {
        if (app.isMacApp())
            seznam.push_back(app);
        else
            znamePhone[app.id] = app.enabled; // the later one wins
    }
    // Phone apps follow in the phone's order, with name and endpoint trimmed. An app seen before
    // keeps its enabled choice, and a new one starts enabled.
    for (const lintrel::CompanionCustomApp &app : phoneApps) {
        const QString endpoint = QString::fromStdString(app.endpoint).trimmed();
        if (!isValidEndpoint(endpoint))
            continue;
        const QString id = QString::fromStdString(app.id);
        const auto znama = znamePhone.find(id);
        const bool zapnuta = znama == znamePhone.end() ? true : znama->second.value_or(true);
        seznam.push_back({id, QString::fromStdString(app.name).trimmed(), endpoint, zapnuta, QStringLiteral("iphone")});
    }
    // Metadata is saved even when setApps found no change, and the refresh always runs.
    setApps(std::move(seznam));
    saveMetadata();
    QCoro::Task<> obnova = refreshTools();
    co_await std::move(obnova);
}

QCoro::Task<> MacCustomAppsService::saveApp(std::optional<QString> storedID, QString name, QString endpoint,
                                            QString token)
{
    // Validation throws before any await, so a bad name or address changes nothing.
    name = name.trimmed();
    endpoint = endpoint.trimmed();
    token = token.trimmed();
    if (name.isEmpty())
        throw ServiceError::missingName();
    if (!isValidEndpoint(endpoint))
        throw ServiceError::invalidAddress();

    QPointer self(this);
    // Editing applies only to Mac apps: a stored id naming a phone app, or no app, falls through
    // to creating a new Mac app.
    if (storedID && najdiApp(*storedID, true)) {
        const QString id = *storedID;
        // The token first: when the keychain refuses it, the app keeps its
        // old name and address, in memory and on disk. An empty token keeps
        // the stored one.
        if (!token.isEmpty()) {
            QCoro::Task<> ulozeni = MacKeychain::save(token, tokenAccount(id));
            co_await std::move(ulozeni);
            if (!self)
                co_return;
        }
        // Looked up again because the pointer taken before the await may no longer be valid.
        StoredApp *app = najdiApp(id, true);
        if (!app) {
            // Removed while the token was being stored: the token goes too.
            QCoro::Task<> smazani = MacKeychain::deleteItem(tokenAccount(id));
            co_await std::move(smazani);
            co_return;
        }
        app->name = name;
        app->endpoint = endpoint;
        Q_EMIT appsChanged();
        m_klient->forget(id);
        saveMetadata();
        QCoro::Task<> obnova = refreshTools();
        co_await std::move(obnova);
        co_return;
    }

    // New ids are "mac-" plus a lowercase UUID without braces. The token is stored before the app
    // joins the list, so a keychain error thrown here leaves the list unchanged.
    const QString id = QStringLiteral("mac-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    if (!token.isEmpty()) {
        QCoro::Task<> ulozeni = MacKeychain::save(token, tokenAccount(id));
        co_await std::move(ulozeni);
        if (!self)
            co_return;
    }
    // New Mac apps start enabled, with source mac.
    m_apps.push_back({id, name, endpoint, true, QStringLiteral("mac")});
    Q_EMIT appsChanged();
    saveMetadata();
    QCoro::Task<> obnova = refreshTools();
    co_await std::move(obnova);
}

QCoro::Task<> MacCustomAppsService::setEnabled(bool enabled, QString id)
{
    // Applies to apps from either source; an unknown id does nothing.
    StoredApp *app = najdiApp(id, false);
    if (!app)
        co_return;
    app->enabled = enabled;
    Q_EMIT appsChanged();
    saveMetadata();
    QCoro::Task<> obnova = refreshTools();
    co_await std::move(obnova);
}

QCoro::Task<> MacCustomAppsService::removeApp(QString id)
{
    const StoredApp *app = najdiApp(id, false);
    // The phone's apps go only with the phone's next list.
    if (!app || !app->isMacApp())
        co_return;
    // Memory and disk drop the app before the keychain is touched, so the app is gone from the
    // list even if the service dies during the delete.
    odeberApp(id);
    m_klient->forget(id);
    saveMetadata();
    QPointer self(this);
    QCoro::Task<> smazani = MacKeychain::deleteItem(tokenAccount(id));
    co_await std::move(smazani);
    if (!self)
        co_return;
    QCoro::Task<> obnova = refreshTools();
    co_await std::move(obnova);
}

// One refresh: the apps it asks, the usable tool lists received so far and
// the answers it still waits for. Shared with the requests, which may end
// after the refresh has.
struct MacCustomAppsService::Refresh {
    // Compared with m_generation before an answer is published.
    quint64 generation = 0;
    std::vector<StoredApp> apps;
    // One slot per app, in the order of apps; a slot stays empty until its app answers with a
    // usable list.
    std::vector<std::optional<json>> lists;
    // Answers not yet received, successful or not; the last one resolves allAnswered.
    std::size_t waiting = 0;
    // One deadline shared by every request of this refresh.
    QDeadlineTimer deadline;
    OneShot<std::monostate> allAnswered;
    // Set when the refresh has ended: a later answer offers nothing.
    bool ended = false;
};

// The apps are asked side by side under one limit for all of them, so one
// slow app holds the refresh (and a phone call waiting on it) no longer than
// its own request may take.
QCoro::Task<> MacCustomAppsService::refreshTools()
{
    // Tools are cleared at once, so during the wait only the answers already received are offered.
    const quint64 generace = ++m_generation;
    clearTools();
    if (m_active) {
        auto refresh = std::make_shared<Refresh>();
        refresh->generation = generace;
        refresh->deadline = QDeadlineTimer(m_refreshLimit);
        for (const StoredApp &app : m_apps) {
            // An unset enabled flag counts as on; the apps are copied, so later edits do not
            // affect this refresh.
            if (app.enabled.value_or(true))
                refresh->apps.push_back(app);
        }
        refresh->lists.resize(refresh->apps.size());
        refresh->waiting = refresh->apps.size();
        if (refresh->waiting > 0) {
            QPointer self(this);
            for (std::size_t i = 0; i < refresh->apps.size(); ++i)
                startDetached(askForTools(refresh, i), "custom app tool list");
            // Waits for all answers, bounded by m_refreshLimit; ended then makes any later answer
            // publish nothing.
            co_await refresh->allAnswered.wait(m_refreshLimit);
            refresh->ended = true;
            // A newer refresh, or switching off, has taken over the lists.
            if (!self || generace != m_generation)
                co_return;
        }
    }
    // Reached when switched off, when no app is enabled, or when this refresh is still the newest
    // after its wait.
    callOnChange();
}

// Runs detached, so it holds the refresh by shared pointer and checks the service through a
// QPointer.
QCoro::Task<> MacCustomAppsService::askForTools(std::shared_ptr<Refresh> refresh, std::size_t index)
{
    QPointer self(this);
    std::optional<json> list;
    try {
        QCoro::Task<json> request =
            sendRequest(refresh->apps[index], QStringLiteral("tools/list"), json::object(), refresh->deadline);
        json reply = co_await std::move(request);
        const auto tools = reply.find("tools");
        // A reply whose tools field is missing, is not an array, or holds any non-object is
        // discarded whole.
        if (tools != reply.end() && tools->is_array() && jenObjekty(*tools))
            list = std::move(*tools);
    } catch (const std::exception &) {
        // An app that fails offers nothing this time.
    }
    // Stored and published only if the service lives, the refresh has not ended and no newer one
    // has started.
    if (self && list && !refresh->ended && refresh->generation == m_generation) {
        refresh->lists[index] = std::move(list);
        publish(*refresh);
    }
    // Decremented on every path, failures and stale answers included, so the waiting refresh is
    // released once all requests finish.
    if (--refresh->waiting == 0)
        refresh->allAnswered.resolve(std::monostate{});
}

// Rebuilds all routes and tools from the lists received so far, in app order, so the result does
// not depend on which app answered first.
void MacCustomAppsService::publish(const Refresh &refresh)
{
    Routes routes;
    std::vector<ToolDescriptor> tools;
    for (std::size_t i = 0; i < refresh.apps.size(); ++i) {
        if (refresh.lists[i])
            makeDescriptors(*refresh.lists[i], refresh.apps[i], routes, tools);
    }
    m_routes = std::move(routes);
    Q_EMIT routesChanged();
    setTools(std::move(tools));
}

void MacCustomAppsService::makeDescriptors(const json &toolList, const StoredApp &app, Routes &routes,
                                           std::vector<ToolDescriptor> &tools)
{
    // Public names start with mac.custom., the eight-character id prefix and a dot.
    const QString predpona = QStringLiteral("mac.custom.") + prefix(app.id) + u'.';
    int poradi = 0;
    for (const json &polozka : toolList) {
        // poradi counts every item, skipped ones included, so a suffix gives the item's 1-based
        // position in the app's list.
        ++poradi;
        if (!polozka.is_object())
            continue;
        const auto jmeno = polozka.find("name");
        if (jmeno == polozka.end() || !jmeno->is_string() || jmeno->get_ref<const std::string &>().empty())
            continue;
        const QString nazev = text(*jmeno);

        // The collision check uses the sanitised, shortened name, across every app published so
        // far: "a b" at position 2 after "a-b" both give "a_b", and the second gets ".2" appended.
        std::string verejne = zkrat(predpona + sanitise(nazev), s_nejdelsiJmeno).toStdString();
        if (routes.contains(verejne))
            verejne += "." + std::to_string(poradi);

        QString popis;
        const auto description = polozka.find("description");
        if (description != polozka.end() && description->is_string())
            popis = text(*description).trimmed();

        std::string schema = s_prazdneSchema;
        const auto inputSchema = polozka.find("inputSchema");
        const auto parameters = polozka.find("parameters");
        const json *zdroj = nullptr;
        // inputSchema wins over parameters; a schema that fails to serialise falls back to the
        // empty one.
        if (inputSchema != polozka.end() && inputSchema->is_object())
            zdroj = &*inputSchema;
        else if (parameters != polozka.end() && parameters->is_object())
            zdroj = &*parameters;
        if (zdroj) {
            try {
                schema = lintrel::dumpJson(*zdroj);
            } catch (const std::exception &) {
                schema = s_prazdneSchema;
            }
        }

        routes[verejne] = Route{app.id, nazev};
        // The summary is the app name plus the tool's trimmed description, or its remote name when
        // there is none, ending in a period.
        const QString souhrn = app.name + QStringLiteral(": ") + (popis.isEmpty() ? nazev : popis) + u'.';
        // Every custom tool is registered with the change risk class.
        tools.push_back(ToolDescriptor{verejne, souhrn.toStdString(), lintrel::ToolRisk::change, std::move(schema), false});
    }
}

QCoro::Task<json> MacCustomAppsService::sendRequest(StoredApp app, QString method, json params, QDeadlineTimer deadline)
{
    const std::optional<QUrl> url = normalizedEndpoint(app.endpoint.trimmed());
    // The stored endpoint is checked again before each request, so an invalid one throws instead
    // of being contacted.
    if (!url || url->scheme().toLower() != QLatin1String("https") || url->host().isEmpty())
        throw ServiceError::invalidAddress();
    // The id is taken before the keychain read, so ids follow the order in which requests start.
    const qint64 id = nextId();
    // The client is shared with this request, which may outlive the service.
    std::shared_ptr<McpClient> klient = m_klient;
    QCoro::Task<std::optional<QString>> cteni = MacKeychain::read(tokenAccount(app.id));
    std::optional<QString> token = co_await std::move(cteni);
    QCoro::Task<json> dotaz =
        klient->send({app.id, *url, std::move(token)}, id, std::move(method), std::move(params), deadline);
    json vysledek = co_await std::move(dotaz);
    co_return vysledek;
}

QCoro::Task<json> MacCustomAppsService::callTool(std::string name, json arguments)
{
    const auto route = m_routes.find(name);
    if (route == m_routes.end())
        co_return selhani(QString::fromUtf8(s_nenabizi));
    const StoredApp *app = najdiApp(route->second.appID, false);
    if (!app)
        co_return selhani(QString::fromUtf8(s_nenabizi));
    // A copy, because m_apps may change during the await.
    const StoredApp cil = *app;

    // The remote call uses the tool's own name, not the public one.
    json params{{"name", route->second.remoteName.toStdString()}, {"arguments", std::move(arguments)}};
    std::optional<json> vysledek;
    QString chyba;
    try {
        QCoro::Task<json> dotaz = sendRequest(cil, QStringLiteral("tools/call"), std::move(params));
        json odpoved = co_await std::move(dotaz);
        vysledek = std::move(odpoved);
    } catch (const std::exception &e) {
        // Errors thrown by the request become the error text, with a generic Czech fallback.
        chyba = describeError(e, "Nástroj selhal na neočekávané chybě.");
    }
    if (!vysledek)
        co_return selhani(chyba);

    std::string text;
    const auto obsah = vysledek->find("content");
    // Only the first content item's text is used, and only when every item is an object.
    if (obsah != vysledek->end() && obsah->is_array() && !obsah->empty() && jenObjekty(*obsah)) {
        const json &first = obsah->front();
        if (first.contains("text") && first["text"].is_string())
            text = first["text"].get<std::string>();
    }
    const auto jeChyba = vysledek->find("isError");
    // isError true gives ok false, with the app's text or a generic message.
    if (jeChyba != vysledek->end() && jeChyba->is_boolean() && jeChyba->get<bool>())
        co_return json{{"ok", false}, {"error", text.empty() ? std::string(s_chybaAplikace) : text}};
    const auto strukturovany = vysledek->find("structuredContent");
    // A structured object is returned as it is, with ok added as true only when the app did not
    // set it, so an object with ok false and x 1 keeps ok false.
    if (strukturovany != vysledek->end() && strukturovany->is_object()) {
        json objekt = std::move(*strukturovany);
        if (!objekt.contains("ok"))
            objekt["ok"] = true;
        co_return objekt;
    }
    // Otherwise a plain reply: ok, the app's name and the first text.
    co_return json{{"ok", true}, {"app", cil.name.toStdString()}, {"text", text}};
}
