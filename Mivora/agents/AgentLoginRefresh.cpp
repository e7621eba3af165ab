#include "AgentLoginRefresh.h"

#include "AgentLogin.h"
#include "AgentPrivateState.h"
#include "StateFiles.h"

#include "LintrelSharedPlatform/async/InBackground.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>

Q_LOGGING_CATEGORY(logAgentLoginRefresh, "mivora.agentloginrefresh")

namespace {

// Claude Code refreshes a token with this much or less left.
constexpr qint64 s_claudeMarginMs = 5 * 60 * 1000;

bool claude(const QString &tool)
{
    return tool == QLatin1String("claude-code");
}

qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Claude Code's lock around a refresh, in its state folder.
QString refreshLock(const QString &file)
{
    return QFileInfo(file).absolutePath() + QStringLiteral("/.oauth_refresh");
}

// What was done to the user's Claude Code login before its program ran:
// whether a refresh is still needed, and the login as it was and as it
// was marked (both empty when it was not marked).
struct Marked {
    bool needed = false;
    QByteArray original;
    QByteArray marked;
};

// Under Claude Code's lock, as its own refresh reads the file again inside
// it: another program may have refreshed meanwhile.
Marked markForRefresh(const QString &file, qint64 neededUntil, const std::atomic_bool *ending)
{
    Marked result;
    const StateFiles::ConfigLock lock(refreshLock(file), StateFiles::Wait::upTo(AgentLoginRefresh::s_lockWait, ending));
    std::optional<QByteArray> content = AgentLogin::read(file);
    if (!content)
        return result;
    result.needed = AgentLoginRefresh::needsRefresh(QStringLiteral("claude-code"), *content, neededUntil);
    const std::optional<qint64> ends = AgentLogin::expiresAt(QStringLiteral("claude-code"), *content);
    if (result.needed && lock.isHeld() && ends && *ends > now() + s_claudeMarginMs) {
        std::optional<QByteArray> marked = AgentLogin::withExpiry(*content, now() + 60 * 1000);
        if (marked && AgentLogin::write(file, *marked)) {
            result.original = *content;
            result.marked = *marked;
        }
        if (marked)
            AgentLogin::wipe(*marked);
    }
    AgentLogin::wipe(*content);
    return result;
}

// Whether the login now lasts long enough; a mark that no refresh
// replaced is taken back, unless the app ends while another holds the lock
// (the mark then only has the user's program refresh a little sooner).
bool refreshed(const QString &tool, const QString &file, qint64 neededUntil, Marked &marked,
               const std::atomic_bool *ending)
{
    std::optional<QByteArray> content = AgentLogin::read(file);
    std::optional<qint64> ends = content ? AgentLogin::expiresAt(tool, *content) : std::nullopt;
    const bool lasts = ends && *ends >= neededUntil;
    if (content)
        AgentLogin::wipe(*content);
    if (!lasts && !marked.marked.isEmpty()) {
        const StateFiles::ConfigLock lock(refreshLock(file),
                                          StateFiles::Wait::upTo(AgentLoginRefresh::s_lockWait, ending));
        std::optional<QByteArray> now = AgentLogin::read(file);
        if (lock.isHeld() && now && *now == marked.marked && !AgentLogin::write(file, marked.original))
            qCWarning(logAgentLoginRefresh) << "a login marked for its refresh could not be put back:" << file;
        if (now)
            AgentLogin::wipe(*now);
    }
    AgentLogin::wipe(marked.original);
    AgentLogin::wipe(marked.marked);
    return lasts;
}

// Codex's app server reads requests line by line on its standard input,
// which the process runner leaves empty: a shell writes them and keeps the
// input open until the answer came (the runner then ends the group), and
// ends the group should the server end first.
const char *const s_codexScript = "{ printf '%s\\n' \"$1\" \"$2\" \"$3\"; sleep 3600; } | \"$0\" app-server; kill 0";

bool answersRead(const QString &line)
{
    const nlohmann::json message = nlohmann::json::parse(line.toStdString(), nullptr, false);
    return message.is_object() && message.contains("id") && message["id"] == 1;
}

} // namespace

QString AgentLoginRefresh::loginFile(const QString &tool, const QString &home, const QProcessEnvironment &environment)
{
    const QString folder = AgentPrivateState::userState(tool, home, environment).folder;
    const QString file = folder + QLatin1Char('/') + QFile::decodeName(AgentLogin::fileName(tool));
    // A login the user keeps as a link is written where it leads.
    const QString resolved = QFileInfo(file).canonicalFilePath();
    return resolved.isEmpty() ? file : resolved;
}

bool AgentLoginRefresh::needsRefresh(const QString &tool, const QByteArray &content, qint64 neededUntil)
{
    const std::optional<qint64> ends = AgentLogin::expiresAt(tool, content);
    return ends && *ends < neededUntil && AgentLogin::canRefresh(tool, content);
}

QCoro::Task<AgentLoginRefresh::Outcome> AgentLoginRefresh::ensure(Request request)
{
    const QString tool = request.tool;
    const QString file = loginFile(tool, request.home, request.environment);
    const qint64 until = request.neededUntil;
    // (Held for the waits on pool threads, which may outlast the runner.)
    const std::shared_ptr<const std::atomic_bool> ending = request.ending;
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the closure's copy constructor
    QCoro::Task<bool> checking = inBackground([tool, file, until] {
        std::optional<QByteArray> content = AgentLogin::read(file);
        const bool needed = content && needsRefresh(tool, *content, until);
        if (content)
            AgentLogin::wipe(*content);
        return needed;
    });
    if (!co_await std::move(checking))
        co_return Outcome::NotNeeded;

    Marked marked;
    if (claude(tool)) {
        QCoro::Task<Marked> marking =
            // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the closure's copy constructor
            inBackground([file, until, ending] { return markForRefresh(file, until, ending.get()); });
        marked = co_await std::move(marking);
        if (!marked.needed)
            co_return Outcome::NotNeeded;
    }
    qCInfo(logAgentLoginRefresh) << "refreshing the user's login of" << tool << "before a run";

    // An empty folder: nothing of a project there is read or started.
    const QTemporaryDir empty(QDir::tempPath() + QStringLiteral("/mivora-login-XXXXXX"));
    auto runner = std::make_shared<ProcessRunner>(request.clock ? *request.clock : ProcessRunner::Clock::real());
    QString program = request.program;
    QStringList arguments{QStringLiteral("plugin"), QStringLiteral("list")};
    ProcessRunner::NaRadek onLine;
    if (!claude(tool)) {
        program = QStringLiteral("/bin/sh");
        arguments = {
            QStringLiteral("-c"),
            QString::fromLatin1(s_codexScript),
            request.program,
            QStringLiteral(R"({"id":0,"method":"initialize","params":{"clientInfo":{"name":"mivora","version":"1"}}})"),
            QStringLiteral(R"({"method":"initialized"})"),
            QStringLiteral(R"({"id":1,"method":"account/read","params":{"refreshToken":true}})")};
        ProcessRunner *running = runner.get();
        // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the closure's copy constructor
        onLine = [running](const QString &line) {
            if (answersRead(line))
                running->ukoncit();
        };
    }
    try {
        QCoro::Task<VysledekProcesu> run =
            runner->spustit(program, arguments, empty.path(), request.environment, request.limit, onLine);
        co_await std::move(run);
    } catch (const std::exception &error) {
        qCWarning(logAgentLoginRefresh) << "the program to refresh a login did not start:" << error.what();
    }
    QCoro::Task<bool> checked = inBackground(
        // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the closure's copy constructor
        [tool, file, until, ending, marked = std::move(marked)]() mutable {
            return refreshed(tool, file, until, marked, ending.get());
        });
    const bool lasts = co_await std::move(checked);
    if (!lasts)
        qCWarning(logAgentLoginRefresh) << "the user's login of" << tool << "could not be refreshed";
    co_return lasts ? Outcome::Refreshed : Outcome::Failed;
}

QString AgentLoginRefresh::failure(const QString &tool)
{
    if (claude(tool))
        return QStringLiteral("Přihlášení ke Claude Code vypršelo a nepodařilo se ho obnovit, takže úkol nespustím. "
                              "Přihlas se znovu příkazem claude auth login.");
    return QStringLiteral("Přihlášení ke Codexu vypršelo a nepodařilo se ho obnovit, takže úkol nespustím. Přihlas se "
                          "znovu příkazem codex login.");
}
