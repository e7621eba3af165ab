#pragma once

#include "LintrelShared/records/CompanionCustomApp.h"
#include "LintrelSharedPlatform/web/KeyedRequest.h"
#include "LintrelShared/protocol/ToolDescriptor.h"

#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class McpClient;
class QSettings;

/// One custom app as stored: "mac" apps are created on this Mac, the others
/// ("iphone", or no source at all) come from the phone's list.
struct StoredApp {
    QString id;
    QString name;
    QString endpoint;
    std::optional<bool> enabled;
    std::optional<QString> source;

    bool operator==(const StoredApp &) const = default;
    [[nodiscard]] bool isMacApp() const { return source == QLatin1String("mac"); }
};

/// Where an offered tool name leads: the app and the tool's name there.
struct Route {
    QString appID;
    QString remoteName;

    bool operator==(const Route &) const = default;
};

/// One row of the custom apps sheet.
struct AppSummary {
    QString id;
    QString name;
    QString endpoint;
    bool enabled = true;
    bool comesFromIPhone = true;

    bool operator==(const AppSummary &) const = default;
};

/// The user's custom apps: remote MCP services whose tools the Mac offers
/// as "mac.custom.*" tools. Keeps the list ("custom.apps.metadata" in the
/// settings, tokens in the keychain), merges the phone's list, edits the
/// Mac's own apps, asks the enabled apps for their tools and runs a tool
/// call. Main thread only.
class MacCustomAppsService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(int toolCount READ toolCount NOTIFY toolsChanged)

public:
    using Routes = std::map<std::string, Route>;

    /// The longest a tool refresh waits for the apps' tool lists, all of
    /// them together: the time one app's request may take.
    static constexpr std::chrono::milliseconds s_refreshLimit{20000};

    explicit MacCustomAppsService(QSettings &settings, QObject *parent = nullptr);
    /// Tests reach their own servers: an extra trusted CA, a shorter idle
    /// time-out or a smaller answer cap.
    MacCustomAppsService(QSettings &settings, KeyedRequest::Settings sit, QObject *parent = nullptr);
    ~MacCustomAppsService() override;

    [[nodiscard]] const std::vector<StoredApp> &apps() const { return m_apps; }
    [[nodiscard]] const Routes &routes() const { return m_routes; }
    [[nodiscard]] const std::vector<lintrel::ToolDescriptor> &tools() const { return m_tools; }
    [[nodiscard]] int toolCount() const { return static_cast<int>(m_tools.size()); }
    /// The id of the last JSON-RPC request sent.
    [[nodiscard]] qint64 sequence() const { return m_sequence; }
    [[nodiscard]] bool active() const { return m_active; }
    [[nodiscard]] std::vector<AppSummary> appSummaries() const;

    void setOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }
    [[nodiscard]] const std::function<void()> &onChange() const { return m_onChange; }

    /// Switching off empties the tools (and stops a refresh under way) and
    /// calls onChange, every time; switching on leaves the refresh to the caller.
    void setActive(bool on);

    /// Replaces the phone's apps with `phoneApps`, keeps the Mac's, stores
    /// the tokens, then refreshes the tools. Never throws.
    [[nodiscard]] QCoro::Task<> applyAppsFromPhone(std::vector<lintrel::CompanionCustomApp> phoneApps);
    /// Adds a Mac app (no `storedID`) or edits one, then refreshes. Throws
    /// ServiceError for a missing name or a bad address, KeychainError when
    /// the token cannot be stored; either way nothing has changed.
    [[nodiscard]] QCoro::Task<> saveApp(std::optional<QString> storedID, QString name, QString endpoint, QString token);
    [[nodiscard]] QCoro::Task<> setEnabled(bool enabled, QString id);
    /// Removes a Mac app and its token; the phone's apps stay.
    [[nodiscard]] QCoro::Task<> removeApp(QString id);

    /// Asks every enabled app for its tools, all of them at once, and offers
    /// them in the order of the apps as the lists arrive. An app that has not
    /// answered within the refresh limit offers nothing this time, like one
    /// that failed. A refresh started later supersedes one still waiting:
    /// only the newest adds tools and calls onChange. Never throws.
    [[nodiscard]] QCoro::Task<> refreshTools();
    /// Tests wait less than the refresh limit.
    void setRefreshLimit(std::chrono::milliseconds limit) { m_refreshLimit = limit; }
    [[nodiscard]] bool handles(const std::string &name) const { return m_routes.contains(name); }
    /// Calls the routed app's tool; every failure comes back as {"ok": false,
    /// "error": text}. Never throws.
    [[nodiscard]] QCoro::Task<nlohmann::json> callTool(std::string name, nlohmann::json arguments);

    /// One JSON-RPC request to `app`, ended by `deadline`; returns the
    /// reply's "result" object.
    [[nodiscard]] QCoro::Task<nlohmann::json>
    sendRequest(StoredApp app, QString method, nlohmann::json params,
                QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

    /// The endpoint as a URL: trailing slashes dropped, an empty or "/" path
    /// becomes "/api/mcp". None when the text is no URL.
    [[nodiscard]] static std::optional<QUrl> normalizedEndpoint(const QString &text);
    /// Whether the (trimmed) endpoint normalises to an HTTPS URL with a host.
    [[nodiscard]] static bool isValidEndpoint(const QString &text);
    /// Adds the descriptors and routes of one app's tool list.
    static void makeDescriptors(const nlohmann::json &toolList, const StoredApp &app, Routes &routes,
                                std::vector<lintrel::ToolDescriptor> &tools);
    /// The keychain account of an app's token.
    [[nodiscard]] static QString tokenAccount(const QString &id);

Q_SIGNALS:
    void appsChanged();
    void routesChanged();
    void toolsChanged();
    void sequenceChanged();
    void activeChanged();

private:
    struct Refresh;

    [[nodiscard]] QCoro::Task<> askForTools(std::shared_ptr<Refresh> refresh, std::size_t index);
    /// Offers the tool lists received so far, in the order of the apps.
    void publish(const Refresh &refresh);
    /// The first app with that id (a Mac app when `jenMac`); null when none.
    [[nodiscard]] StoredApp *najdiApp(const QString &id, bool jenMac);
    void odeberApp(const QString &id);
    void setApps(std::vector<StoredApp> apps);
    void setTools(std::vector<lintrel::ToolDescriptor> tools);
    void clearTools();
    void saveMetadata();
    qint64 nextId();
    void callOnChange();

    QSettings &m_settings;
    std::vector<StoredApp> m_apps;
    Routes m_routes;
    std::vector<lintrel::ToolDescriptor> m_tools;
    qint64 m_sequence = 0;
    bool m_active = true;
    std::function<void()> m_onChange;
    // Bumped by every refresh and by switching off; a refresh whose number
    // is no longer current adds nothing more.
    quint64 m_generation = 0;
    std::chrono::milliseconds m_refreshLimit = s_refreshLimit;
    const std::shared_ptr<McpClient> m_klient;
};
