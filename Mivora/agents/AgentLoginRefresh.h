#pragma once

#include "ProcessRunner.h"

#include <QCoro/QCoroTask>
#include <QProcessEnvironment>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>

/// Refreshes the user's own sign-in of an agent before a run that would
/// outlive its access token. A run gets the login without its refresh
/// token (AgentLogin), so it can neither refresh nor spend it: the user's
/// own program refreshes it instead, in the user's own state, outside any
/// sandbox, under the program's own lock, in an empty folder and with the
/// environment a run gets, by a command that asks no model anything and
/// starts none of the user's servers:
/// - Claude Code: `claude plugin list`, which refreshes a token with five
///   minutes or less left; a token with more left is first marked as
///   ending in a minute, under the program's lock (.oauth_refresh.lock), and
///   marked back should the refresh fail;
/// - Codex: `codex app-server` asked `account/read` with "refreshToken",
///   which refreshes whatever is left.
/// Whether it worked is read from the login file afterwards, not from what
/// the program says.
class AgentLoginRefresh
{
public:
    enum class Outcome { NotNeeded, Refreshed, Failed };

    /// The longest wait for Claude Code's lock around a refresh (and of the
    /// user's program for ours).
    static constexpr std::chrono::milliseconds s_lockWait{5000};

    struct Request {
        QString tool; // "claude-code" or "codex"
        QString program;
        QProcessEnvironment environment; // the user's, as a run gets it
        QString home;
        qint64 neededUntil = 0; // the access token must last till then (ms since the epoch)
        double limit = 30.0;    // seconds the program may take
        ProcessRunner::Clock *clock = nullptr;
        /// Set when the app ends (the runner goes): a wait for the program's
        /// lock stops at once, leaving the login as it finds it.
        std::shared_ptr<const std::atomic_bool> ending;
    };

    /// The user's login file of `tool`, where its program keeps it.
    [[nodiscard]] static QString loginFile(const QString &tool, const QString &home,
                                           const QProcessEnvironment &environment);

    /// Whether the login `content` ends before `neededUntil` and can be refreshed.
    [[nodiscard]] static bool needsRefresh(const QString &tool, const QByteArray &content, qint64 neededUntil);

    /// Refreshes when the user's login ends before `neededUntil`. Never throws.
    [[nodiscard]] static QCoro::Task<Outcome> ensure(Request request);

    /// What a task that did not start for a refresh that failed says (Czech).
    [[nodiscard]] static QString failure(const QString &tool);
};
