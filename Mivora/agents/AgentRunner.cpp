#include "AgentRunner.h"

#include "AgentLogin.h"
#include "AgentLoginRefresh.h"
#include "AgentPrivateState.h"
#include "AgentReaper.h"
#include "AgentSecrets.h"
#include "ProviderVariables.h"
#include "AgentStateGuard.h"
#include "AgentStateIntake.h"
#include "ConfinedProbe.h"
#include "LineWorker.h"
#include "MacKeychain.h"
#include "ShellEnvironment.h"
#include "SouboryBridge.h"

#include "LintrelShared/crypto/Sodium.h"
#include "LintrelShared/protocol/LintrelError.h"
#include "LintrelSharedPlatform/async/InBackground.h"
#include "LintrelSharedPlatform/async/OneShot.h"
#include "LintrelSharedPlatform/async/StartDetached.h"
#include "LintrelSharedPlatform/keychain/KeychainJob.h"
#include "LintrelSharedPlatform/keychain/KeychainStore.h"
#include "LintrelSharedPlatform/keychain/KeyringWatch.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QTextBoundaryFinder>
#include <QThreadPool>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>
#include <span>
#include <utility>
#include <variant>

Q_LOGGING_CATEGORY(logAgentRunner, "mivora.agentrunner")

// The logins to clean a run's output of, read on a pool thread while the
// run starts: the agent needs none of them to start (a large
// ~/.claude.json takes longer to read than the rest of a start), and every
// use of them waits until they are read, so nothing the run prints passes
// uncleaned.
struct PendingAgentSecrets {
    std::mutex lock;
    std::condition_variable readyChanged;
    bool ready = false;
    std::shared_ptr<AgentSecrets> secrets;       // none when they could not be read
    OneShot<std::shared_ptr<AgentSecrets>> done; // for the run's coroutine, which never blocks

    void set(std::shared_ptr<AgentSecrets> read)
    {
        {
            const std::lock_guard<std::mutex> locked(lock);
            secrets = read;
            ready = true;
        }
        readyChanged.notify_all();
        done.resolve(std::move(read));
    }

    // Blocks until they are read: never on the main thread.
    std::shared_ptr<AgentSecrets> wait()
    {
        std::unique_lock<std::mutex> locked(lock);
        readyChanged.wait(locked, [this] { return ready; });
        return secrets;
    }
};

namespace {

using AgentEnvironment = AgentRunnerEnvironment;

ProcessRunner::Clock *hodinyZ(const AgentEnvironment &prostredi)
{
    return prostredi.clock ? prostredi.clock : &ProcessRunner::Clock::real();
}

const QString s_novaRelace = QStringLiteral("Předchozí relace už neexistuje, zakládám novou.");

// What the intake of this run could not take in, and why.
QString notTakenIn(const QString &failure)
{
    return QStringLiteral("Z tohoto běhu: %1; zkusím to znovu před dalším úkolem a při dalším spuštění aplikace.")
        .arg(failure);
}

// What the intakes of earlier runs still cannot take in: said with each
// task while it lasts, the last cause with it.
QString leftoversFailing(const QStringList &failures)
{
    const qsizetype count = failures.size();
    const QString runs = count == 1  ? QStringLiteral("Jeden dřívější běh agenta stále čeká")
                         : count < 5 ? QStringLiteral("%1 dřívější běhy agentů stále čekají").arg(count)
                                     : QStringLiteral("%1 dřívějších běhů agentů stále čeká").arg(count);
    return QStringLiteral("%1 na převzetí do tvého stavu (%2%3); zkouším to znovu před každým úkolem a při "
                          "spuštění aplikace.")
        .arg(runs, count == 1 ? QString() : QStringLiteral("naposledy: "), failures.constLast());
}

// A resumed session that can never be copied for a run: the task goes on
// in a new one, and says why.
QString tooLargeToResume(const QString &why, const QString &tool)
{
    return QStringLiteral("Předchozí relaci nejde navázat, %1 Zakládám novou; tu předchozí najdeš dál ve svém %2.")
        .arg(why, tool == QLatin1String("codex") ? QStringLiteral("Codexu") : QStringLiteral("Claude Code"));
}

bool jeSlozka(const QString &cesta)
{
    const QFileInfo info(cesta);
    return info.exists() && info.isDir();
}

// Entries of a search path, empty pieces not counted.
qsizetype pocetAdresaru(const QString &cesta)
{
    return cesta.split(QLatin1Char(':'), Qt::SkipEmptyParts).size();
}

// A confined probe of an agent's program (its version or login check), with
// `own`, what a run of the agent gets of the user's environment `env`.
ConfinedProbe::Request agentProbe(const QString &tool, const QString &program, const QProcessEnvironment &env,
                                  const QProcessEnvironment &own, const QString &home, const QString &searchPath,
                                  const AgentEnvironment &settings)
{
    ConfinedProbe::Request probe;
    probe.program = program;
    probe.environment = own;
    probe.home = home;
    probe.readable = searchPath.split(QLatin1Char(':'), Qt::SkipEmptyParts) + settings.extraReadOnly;
    probe.visible = AgentSandbox::ownState(tool, home, env);
    probe.road = settings.sandbox;
    probe.bubblewrap = settings.bubblewrap;
    return probe;
}

// The environment of an agent's probes and runs: a terminal command's, with
// the agents' own variables (keys, state folders, providers') from the user's
// login shell, which a desktop session may not have read.
QCoro::Task<QProcessEnvironment> environmentOfAgents(ShellEnvironment *shell)
{
    const QString home = shell->home();
    QCoro::Task<QProcessEnvironment> child = shell->childEnvironment();
    const QProcessEnvironment env = co_await std::move(child);
    QCoro::Task<QProcessEnvironment> login = shell->loginEnvironment();
    const QProcessEnvironment loginShell = co_await std::move(login);
    // Where the user keeps the agents' state is theirs for the phone's file
    // tools, the terminal and the other agent as well: where the login shell
    // says, and where the app's own environment says.
    QStringList places;
    for (const QString &tool : {QStringLiteral("codex"), QStringLiteral("claude-code")}) {
        places << env.value(AgentPrivateState::variable(tool)) << loginShell.value(AgentPrivateState::variable(tool));
    }
    SouboryBridge::setAgentStatePlaces(places);
    // Codex's configuration is read to name its provider's variables: on a
    // pool thread, at every status check and task.
    QCoro::Task<QProcessEnvironment> merging =
        // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the closure's copy constructor
        inBackground([env, loginShell, home] { return ProviderVariables::withLoginShell(env, loginShell, home); });
    const QProcessEnvironment agents = co_await std::move(merging);
    co_return agents;
}

// What an agent's probes get of `env`: what its runs get, under `home`.
// Reads Codex's configuration: not on the main thread.
QProcessEnvironment probeEnvironment(const QString &tool, const QProcessEnvironment &env, const QString &home)
{
    QProcessEnvironment own = ProviderVariables::forAgent(tool, env, home);
    own.insert(QStringLiteral("HOME"), home);
    return own;
}

// What decides whether `tool` can run confined here, and be ended whole.
AgentSandbox::Request sandboxRoad(const AgentEnvironment &settings, const QString &tool)
{
    AgentSandbox::Request road;
    road.tool = tool;
    road.mode = settings.sandbox;
    road.bubblewrap = settings.bubblewrap;
    road.cgroup = settings.cgroup;
    road.landlockAbi = settings.landlockAbi;
    road.reaper = settings.reaper;
    return road;
}

// A text a line gave, cut to its first `limit` UTF-16 units at the last
// boundary of a user-perceived character there, with an ellipsis.
void shorten(QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return;
    const QString start = text.left(limit);
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text.left(limit + 1));
    boundaries.setPosition(limit);
    if (!boundaries.isAtBoundary())
        boundaries.toPreviousBoundary();
    text = start.left(std::max<qsizetype>(boundaries.position(), 0)) + QChar(0x2026);
}

// A run's standard output, read on a thread of its own from the pipe the
// process runner gives the agent; the lines of each read are handled after a
// look whether a login file changed.
// `secrets` are read before the first batch: a line waits for them.
std::shared_ptr<LineWorker> readLines(qsizetype lineLimit, ProcessRunner &process,
                                      std::shared_ptr<PendingAgentSecrets> secrets, LineWorker::Line handler,
                                      LineWorker::Batch afterBatch)
{
    auto lines = std::make_shared<LineWorker>(
        lineLimit,
        [secrets] {
            if (const std::shared_ptr<AgentSecrets> read = secrets->wait())
                read->refreshChanged();
        },
        std::move(handler), std::move(afterBatch));
    process.setStandardOutput(lines->takeWriteEnd());
    return lines;
}

// The version probe and, for Claude Code, the login check.
QList<ConfinedProbe::Step> detectionSteps(const QString &program, bool claude, bool version,
                                          const AgentEnvironment &settings)
{
    QList<ConfinedProbe::Step> steps;
    if (version)
        steps.append({program, {QStringLiteral("--version")}, settings.versionLimit});
    if (claude)
        steps.append({program,
                      {QStringLiteral("auth"), QStringLiteral("status"), QStringLiteral("--json")},
                      settings.signInLimit});
    return steps;
}

// Where the login shell could not be read, what its start-up files add (a
// program in ~/bin, the agent's variables) is unknown: the program found
// may not be the one the user's terminal runs. Said with whatever else the
// status says.
std::optional<std::string> withShellProblem(std::optional<std::string> problem, const QString &shellProblem)
{
    if (shellProblem.isEmpty())
        return problem;
    const std::string told =
        QStringLiteral("Přihlašovací shell se nepodařilo přečíst (%1), takže nevím, co přidávají tvoje startovací "
                       "soubory (~/.profile): program hledám bez nich a může být jiný než ten, který spouští Terminál.")
            .arg(shellProblem)
            .toStdString();
    return problem ? *problem + ' ' + told : told;
}

// How often a run is started when its sandbox loses a race with the
// user's own program each time.
constexpr int s_sandboxStarts = 3;

// Beyond the run's time limit, how long a run's access token must last.
constexpr double s_refreshMarginS = 5 * 60;

// How long a passed login check lets tasks start without a new one: the
// check is a confined process of its own, as long as the rest of a start.
constexpr qint64 s_loginCheckKeptMs = 5 * 60 * 1000;

// What a login check's answer depends on: the program (where it lies and
// what file that is), the environment it gets (`own`: keys, provider and
// state variables), and the user's login and settings files, where `env`
// keeps them. Any change there asks again.
QByteArray loginCheckBasis(const QString &program, const QProcessEnvironment &own, const QProcessEnvironment &env,
                           const QString &home)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const auto identity = [&hash](const QString &path) {
        hash.addData(QFile::encodeName(path));
        hash.addData(QByteArrayView("\0", 1));
        struct stat info {};
        if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
            const std::array<qint64, 7> fields{qint64(info.st_dev),         qint64(info.st_ino),
                                               qint64(info.st_size),        qint64(info.st_mtim.tv_sec),
                                               qint64(info.st_mtim.tv_nsec), qint64(info.st_ctim.tv_sec),
                                               qint64(info.st_ctim.tv_nsec)};
            hash.addData(QByteArrayView(reinterpret_cast<const char *>(fields.data()), sizeof(fields)));
        }
    };
    identity(program);
    QStringList variables = own.toStringList();
    variables.sort();
    for (const QString &variable : std::as_const(variables)) {
        hash.addData(variable.toUtf8());
        hash.addData(QByteArrayView("\0", 1));
    }
    const AgentPrivateState::UserState user = AgentPrivateState::userState(QStringLiteral("claude-code"), home, env);
    identity(user.folder + QStringLiteral("/.credentials.json"));
    identity(user.folder + QStringLiteral("/settings.json"));
    return hash.result();
}

// What tells the user's login file of `tool` from another: a hash of its
// content (empty when there is none).
QByteArray loginIdentity(const QString &tool, const QString &home, const QProcessEnvironment &env)
{
    std::optional<QByteArray> content = AgentLogin::read(AgentLoginRefresh::loginFile(tool, home, env));
    if (!content)
        return {};
    QByteArray identity = AgentStateIntake::hashOf(*content);
    AgentLogin::wipe(*content);
    return identity;
}

using JournalKey = std::shared_ptr<const lintrel::SymmetricKey>;

// Whether records of what to put back, written by an earlier version of the
// app before runs got a state of their own, wait in `folder`.
bool recordsWait(const QString &folder)
{
    return !QDir(folder).entryList({QStringLiteral("*.guard")}, QDir::Files | QDir::Hidden).isEmpty();
}

// The key of those records, from the keychain; null when it gives none.
QCoro::Task<JournalKey> legacyKey()
{
    JournalKey key;
    const QString account = AgentStateGuard::keyAccount;
    try {
        std::optional<QByteArray> stored = co_await lintrel::KeychainStore::cti(MacKeychain::service, account);
        if (stored && stored->size() == qsizetype(lintrel::SymmetricKey::size())) {
            const auto *bytes = reinterpret_cast<const std::uint8_t *>(stored->constData());
            key = std::make_shared<const lintrel::SymmetricKey>(
                lintrel::SymmetricKey::fromBytes(std::span<const std::uint8_t>(bytes, lintrel::SymmetricKey::size())));
        }
        if (stored)
            lintrel::KeychainJob::wipe(*stored);
    } catch (const std::exception &error) {
        qCWarning(logAgentRunner) << "the key of the agents' records cannot be read from the keychain:" << error.what();
    }
    co_return key;
}

// Set when the runner goes (the app quits): no wait for a lock goes on.
using Ending = std::shared_ptr<const std::atomic_bool>;

// A run's state taken in and its sandbox undone (on a pool thread): why
// the intake failed, or empty, and what the user should be told of it.
std::function<std::pair<QString, QStringList>()> puttingBack(AgentSandbox::Plan plan, Ending ending)
{
    return [plan = std::make_shared<AgentSandbox::Plan>(std::move(plan)), ending] {
        QStringList notes;
        QString failure =
            AgentSandbox::cleanUp(*plan, &notes, StateFiles::Wait::upTo(StateFiles::ConfigLock::s_wait, ending.get()));
        return std::pair<QString, QStringList>{std::move(failure), std::move(notes)};
    };
}

// What earlier versions' runs left undone, put back (on a pool thread).
// True when no record waits any more. `agents` is the agents' environment:
// where the user's login shell keeps their state.
std::function<bool()> finishing(QString folder, JournalKey key, QProcessEnvironment agents)
{
    return [folder, key, agents] {
        if (recordsWait(folder))
            AgentStateGuard::finishUndone(folder, key.get());
        // What a write of an earlier run of the app beside the user's state
        // left when it was killed: wherever the app's own environment or
        // the login shell keeps that state.
        const QString home = QDir::homePath();
        QStringList folders;
        for (const QString &tool : {QStringLiteral("claude-code"), QStringLiteral("codex")}) {
            for (const QProcessEnvironment &environment : {QProcessEnvironment::systemEnvironment(), agents}) {
                const AgentPrivateState::UserState user = AgentPrivateState::userState(tool, home, environment);
                folders << user.folder;
                if (!user.config.isEmpty())
                    folders << QFileInfo(user.config).absolutePath();
            }
        }
        folders.removeDuplicates();
        for (const QString &stateFolder : std::as_const(folders))
            AgentStateIntake::removeTemporaries(stateFolder);
        return !recordsWait(folder);
    };
}

// What earlier runs left in their private states, taken in (on a pool
// thread), their waits for a lock bounded together.
std::function<int()> takingLeftovers(Ending ending)
{
    return [ending] {
        return AgentPrivateState::finishLeftovers(nullptr,
                                                  StateFiles::Wait::upTo(StateFiles::ConfigLock::s_wait, ending.get()));
    };
}

} // namespace

struct AgentRunner::Prepared {
    bool cancelled = false; // nothing was prepared
    AgentSandbox::Plan plan;
    std::shared_ptr<PendingAgentSecrets> secrets;
};

/// The first step of probes and tasks, done again while a record of an
/// earlier version waits for its key.
struct AgentRunner::Readiness {
    SharedComputation step;
    // What earlier runs left, taken in once, after the first step: tasks
    // wait for it (one may resume a session it holds), the probes do not,
    // so an intake that waits for a lock or fails never keeps an agent
    // from the status.
    bool leftoversStarted = false;
    bool leftoversDone = false;
    QList<OneShot<std::monostate>> leftoversWaiting;
};

/// What the output lines of one run have said so far. The lines are read
/// on the run's LineWorker thread while the main thread reads the result.
struct SberatelZprav {
    QMutex zamek;
    std::optional<QString> relace;
    QString posledniText;
    QString zaver;
    QString chyba;
    /// The progress texts of the lines of one read, in order; the reading
    /// thread's alone.
    QStringList progressTexts;
};

/// The outcome of one run.
struct AgentRunner::Prubeh {
    std::optional<QString> relace;
    QString posledniText;
    QString zaver;
    QString chyba;
    VysledekProcesu vysledek;
    bool navazaniSelhalo = false;
    QString newSessionReason; // why the next run starts a new session (empty: it no longer exists)
    QStringList poznamky; // of the intake: said with the answer too
};

AgentRunner::Chyba AgentRunner::Chyba::zaneprazdneno(const QString &nastroj)
{
    return {Case::zaneprazdneno,
            QStringLiteral("Už běží jiný úkol: %1. Počkej, nebo ho zruš.").arg(nastroj).toStdString()};
}
AgentRunner::Chyba AgentRunner::Chyba::neznamyNastroj(const QString &nastroj)
{
    return {Case::neznamyNastroj, QStringLiteral("Nástroj %1 neznám.").arg(nastroj).toStdString()};
}
AgentRunner::Chyba AgentRunner::Chyba::nenainstalovano(const QString &zprava)
{
    return {Case::nenainstalovano, zprava.toStdString()};
}
AgentRunner::Chyba AgentRunner::Chyba::slozkaNeexistuje(const QString &cesta)
{
    return {Case::slozkaNeexistuje, QStringLiteral("Složka %1 neexistuje.").arg(cesta).toStdString()};
}
AgentRunner::Chyba AgentRunner::Chyba::prazdnaInstrukce()
{
    return {Case::prazdnaInstrukce, "Prázdné zadání."};
}
AgentRunner::Chyba AgentRunner::Chyba::cannotConfine(const QString &text)
{
    return {Case::cannotConfine, text.toStdString()};
}
AgentRunner::Chyba AgentRunner::Chyba::signInNeeded(const QString &text)
{
    return {Case::signInNeeded, text.toStdString()};
}

QString AgentRunner::signInProblem(const QString &tool)
{
    if (tool == QLatin1String("codex"))
        return QStringLiteral("Codex je nainstalovaný, ale přihlášení není platné. V Terminálu spusť `codex login` a "
                              "potom zde klikni na Zjistit znovu.");
    return QStringLiteral("Claude Code je nainstalovaný, ale přihlášení není platné nebo kontrola neodpověděla. V "
                          "Terminálu spusť `claude auth login` a potom zde klikni na Zjistit znovu.");
}

AgentRunner::AgentRunner(Environment prostredi, QObject *parent)
    : QObject(parent)
    , m_prostredi(prostredi)
    , m_readiness(std::make_shared<Readiness>())
{
    m_adaptery.emplace(QStringLiteral("codex"), std::make_shared<CodexAdapter>());
    m_adaptery.emplace(QStringLiteral("claude-code"), std::make_shared<ClaudeCodeAdapter>());
}

AgentRunner::~AgentRunner()
{
    // Whatever intake waits for a lock on a pool thread gives up, leaving
    // the run for the next start: the app's end waits for those threads.
    m_ending->store(true);
    // The agent runs in a session of its own and would outlive the app,
    // editing files nobody follows any more: it is told to stop. The task
    // history records the task as interrupted at the next start.
    bool ended = true;
    if (m_proces) {
        m_proces->zrus();
        ended = AgentReaper::endTree(m_proces->processId(), 5000);
    }
    // At quit the event loop no longer resumes the run to clean up after
    // it: its state is taken in here, once nothing of the run is left to
    // write it, with one try for a lock instead of a wait that would hold
    // the quit up; what a lock keeps out is taken in at the next start.
    if (m_plan && ended)
        AgentSandbox::cleanUp(*m_plan, nullptr, StateFiles::Wait::none());
}

QCoro::Task<> AgentRunner::ready()
{
    QPointer<AgentRunner> self(this);
    const std::shared_ptr<Readiness> state = m_readiness;
    const Ending ending = m_ending;
    ShellEnvironment *const environment = &shell();
    // A caller that came while the step ran goes on once it ended, done
    // or not.
    QCoro::Task<std::optional<SharedComputation::Turn>> waiting = state->step.turn();
    std::optional<SharedComputation::Turn> turn = co_await std::move(waiting);
    if (!turn)
        co_return;
    // The agents' environment first: the clean-up below looks where the
    // login shell keeps their state too.
    QCoro::Task<QProcessEnvironment> reading = environmentOfAgents(environment);
    const QProcessEnvironment agents = co_await std::move(reading);
    // Records an earlier version wrote before runs had a state of their own
    // are carried out once, with their key; none is written any more, and
    // the keychain is asked only while one waits. What runs the app did not
    // live to finish left is taken in after it, on a pass of its own.
    const QString folder = AgentStateGuard::journalFolder();
    JournalKey key;
    QCoro::Task<bool> looking =
        // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the closure's copy constructor
        inBackground([folder] { return recordsWait(folder); });
    if (co_await std::move(looking)) {
        QCoro::Task<JournalKey> reading = legacyKey();
        key = co_await std::move(reading);
    }
    QCoro::Task<bool> finished = inBackground(finishing(folder, key, agents));
    const bool done = co_await std::move(finished);
    if (!state->leftoversStarted) {
        state->leftoversStarted = true;
        startDetached(takeLeftovers(state, ending), "agents' runs left by an earlier start");
    }
    // A record that waits for its key is carried out as soon as the keyring
    // opens, not only at the next task.
    if (self && !done && !self->m_keyringWatch) {
        self->m_keyringWatch = new lintrel::KeyringWatch(self);
        connect(self->m_keyringWatch, &lintrel::KeyringWatch::changed, self, [self] {
            if (self)
                startDetached(self->ready(), "agents' records after a keyring change");
        });
    } else if (self && done && self->m_keyringWatch) {
        self->m_keyringWatch->deleteLater(); // later: this may run within the watch's own signal
        self->m_keyringWatch = nullptr;
    }
    // Ended here, not when the frame goes: the frame lives as long as the
    // caller's task object, through a whole run.
    turn->end(done);
}

QCoro::Task<> AgentRunner::takeLeftovers(std::shared_ptr<Readiness> state,
                                         std::shared_ptr<const std::atomic_bool> ending)
{
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the closure's copy constructor
    QCoro::Task<int> taking = inBackground(takingLeftovers(ending));
    co_await std::move(taking);
    state->leftoversDone = true;
    for (const OneShot<std::monostate> &caller : std::exchange(state->leftoversWaiting, {}))
        caller.resolve({});
}

QCoro::Task<> AgentRunner::leftoversTaken()
{
    const std::shared_ptr<Readiness> state = m_readiness;
    if (state->leftoversDone || !state->leftoversStarted)
        co_return;
    OneShot<std::monostate> done;
    state->leftoversWaiting.append(done);
    co_await done.wait();
}

QCoro::Task<QProcessEnvironment> AgentRunner::agentsEnvironment()
{
    return environmentOfAgents(&shell());
}

QCoro::Task<> AgentRunner::statePlacesKnown()
{
    // (The shell outlives the runner: the waiting callers go on even when
    // the runner went meanwhile.)
    ShellEnvironment *const environment = &shell();
    QCoro::Task<std::optional<SharedComputation::Turn>> waiting = m_placesKnown.turn();
    std::optional<SharedComputation::Turn> turn = co_await std::move(waiting);
    if (!turn)
        co_return;
    QCoro::Task<QProcessEnvironment> reading = environmentOfAgents(environment);
    co_await std::move(reading);
    turn->end();
}

QCoro::Task<lintrel::AgentStatus> AgentRunner::zjisti(QString nastroj, Probes probes)
{
    using lintrel::AgentStatus;
    const auto it = m_adaptery.find(nastroj);
    if (it == m_adaptery.end())
        co_return AgentStatus{false, std::nullopt, std::nullopt, std::string("Neznámý nástroj.")};
    const std::shared_ptr<const AgentAdapter> adapter = it->second;
    const AgentEnvironment settings = m_prostredi;
    QPointer<AgentRunner> self(this);
    QCoro::Task<> readying = ready();
    co_await std::move(readying);
    if (!self)
        co_return AgentStatus{false, std::nullopt, std::nullopt, std::nullopt};

    // Where no sandbox runs for this agent (none at all, or Codex on the
    // Landlock road) every task is refused, so the agent is not usable here,
    // whatever is installed; the reason is what a task says. The program is
    // still looked for (no probe runs), so that the window can tell an
    // installed one from a missing one. A task's start has made this trial
    // itself, and stopped at its refusal.
    QString refusal;
    if (probes == Probes::All) {
        const AgentSandbox::Request road = sandboxRoad(settings, adapter->id());
        QCoro::Task<QString> trial =
            // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the closure's copy constructor
            inBackground([road] { return AgentSandbox::unavailable(road); });
        refusal = co_await std::move(trial);
    }
    const std::optional<std::string> refused =
        refusal.isEmpty() ? std::nullopt : std::optional<std::string>(refusal.toStdString());
    // The runner may have gone during the trial, and the search path it was
    // given with it: nobody is left to ask.
    if (!self)
        co_return AgentStatus{false, std::nullopt, std::nullopt, refused};
    ShellEnvironment &shellEnvironment = self->shell();

    QCoro::Task<std::optional<ShellEnvironment::FoundProgram>> lookingUp =
        shellEnvironment.findExecutable(adapter->jmenaBinarky());
    std::optional<ShellEnvironment::FoundProgram> foundProgram = co_await std::move(lookingUp);
    const QString shellProblem = shellEnvironment.loginShellProblem(); // known once the search path is
    if (refused) {
        std::optional<std::string> found;
        if (foundProgram)
            found = foundProgram->adresar.toStdString();
        co_return AgentStatus{false, std::nullopt, found, refused};
    }
    if (!foundProgram) {
        QCoro::Task<QString> cteni = shellEnvironment.loginPATH();
        const QString cesta = co_await std::move(cteni);
        const QString problem = QStringLiteral("Binárku „") + adapter->jmenaBinarky().value(0)
            + QStringLiteral("“ jsem nenašel (prohledáno ") + QString::number(pocetAdresaru(cesta))
            + QStringLiteral(" adresářů). ") + adapter->napoveda();
        co_return AgentStatus{false, std::nullopt, std::nullopt, withShellProblem(problem.toStdString(), shellProblem)};
    }

    QCoro::Task<QProcessEnvironment> prostrediPotomka = environmentOfAgents(&shellEnvironment);
    const QProcessEnvironment env = co_await std::move(prostrediPotomka);
    // An agent whose last run failed on its sign-in needs one, whatever its
    // program answers from its files (a spent refresh token reads as
    // signed in), until the user's login is another one.
    if (self && self->signInStillNeeded(adapter->id(), env))
        co_return AgentStatus{false, std::nullopt, foundProgram->adresar.toStdString(),
                              signInProblem(adapter->id()).toStdString()};
    // The login check sees what a run of the agent sees of the user's
    // environment (a token a run lacks must not pass the check), under the
    // home it reads its state in.
    const QString home = shellEnvironment.home();
    QCoro::Task<QProcessEnvironment> owning =
        // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the closure's copy constructor
        inBackground([tool = adapter->id(), env, home] { return probeEnvironment(tool, env, home); });
    const QProcessEnvironment own = co_await std::move(owning);
    if (!self)
        co_return AgentStatus{false, std::nullopt, std::nullopt, std::nullopt};
    QCoro::Task<QString> pathLookup = shellEnvironment.loginPATH();
    const QString searchPath = co_await std::move(pathLookup);
    // The probes run confined like a terminal command (whatever was planted
    // where the program lies changes nothing), with the agent's own state
    // readable for its login check.
    ConfinedProbe::Request probe = agentProbe(adapter->id(), foundProgram->cesta, env, own, home, searchPath, settings);
    // The version and, for Claude Code, the login check run in one
    // confined process: one sandbox to start, not two. A task's start asks
    // only the login: the version decides nothing there, and a program the
    // sandbox cannot start says so when the run starts.
    const bool claude = adapter->id() == QLatin1String("claude-code");
    const bool version = probes == Probes::All;
    // A task's start trusts a recent passed login check while nothing it
    // depended on changed; the status (Probes::All) always asks anew. A
    // login that ended meanwhile fails the run with the program's own words.
    QByteArray loginBasis;
    if (claude) {
        loginBasis = loginCheckBasis(foundProgram->cesta, own, env, home);
        if (!self)
            co_return AgentStatus{false, std::nullopt, std::nullopt, std::nullopt};
        const std::optional<LoginCheck> &kept = self->m_loginCheck;
        if (!version && kept && kept->basis == loginBasis
            && QDeadlineTimer::current().deadline() - kept->at < s_loginCheckKeptMs)
            co_return AgentStatus{true, std::nullopt, foundProgram->adresar.toStdString(), std::nullopt};
        self->m_loginCheck.reset();
    }
    const QList<ConfinedProbe::Step> steps = detectionSteps(foundProgram->cesta, claude, version, settings);
    QList<std::optional<VysledekProcesu>> answers;
    QString notStarted; // why the sandbox could not start the program
    if (!steps.isEmpty()) {
        ProcessRunner sonda(*hodinyZ(settings));
        try {
            QCoro::Task<std::optional<QList<std::optional<VysledekProcesu>>>> beh =
                ConfinedProbe::runSteps(&sonda, probe, steps);
            std::optional<QList<std::optional<VysledekProcesu>>> v = co_await std::move(beh);
            if (v) {
                answers = std::move(*v);
                // The probe ran, but the program could not be started in
                // it (a chain of links through a hidden store).
                if (!answers.value(0))
                    notStarted = AgentSandbox::cannotStart(foundProgram->cesta);
            }
        } catch (const std::exception &) {
            notStarted = AgentSandbox::cannotStart(foundProgram->cesta); // the sandbox refused to run it
        }
    }
    std::optional<std::string> versionText;
    if (const std::optional<VysledekProcesu> v = version ? answers.value(0) : std::nullopt) {
        const QString text = v->stdOut.isEmpty() ? v->stdErr : v->stdOut;
        const QStringList rows = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (!rows.isEmpty())
            versionText = rows.first().toStdString();
    }

    const std::string zdroj = foundProgram->adresar.toStdString();
    // A program the sandbox cannot start is of no use to any task: said in
    // the app's words, not the sandbox's.
    if (!notStarted.isEmpty())
        co_return AgentStatus{false, std::nullopt, zdroj, notStarted.toStdString()};
    if (claude) {
        const std::optional<VysledekProcesu> v = answers.value(version ? 1 : 0);
        const bool prihlasen = v && v->navratovyKod == 0 && !v->zruseno && !v->vyprselCas;
        if (prihlasen && self)
            self->m_loginCheck = LoginCheck{loginBasis, QDeadlineTimer::current().deadline()};
        if (!prihlasen) {
            co_return AgentStatus{false, versionText, zdroj,
                                  std::string("Claude Code je nainstalovaný, ale přihlášení není platné nebo kontrola "
                                              "neodpověděla. V Terminálu spusť `claude auth login` a potom zde klikni "
                                              "na Zjistit znovu.")};
        }
    }
    std::optional<std::string> problem;
    if (version && !versionText)
        problem = "Binárka nalezena, ale `--version` neodpovědělo. Zkontroluj instalaci.";
    co_return AgentStatus{true, versionText, zdroj, withShellProblem(problem, shellProblem)};
}

QCoro::Task<std::pair<QString, std::optional<QString>>>
AgentRunner::spustUkol(QString nastroj, QString instrukce, QString slozka, QString requestID, lintrel::Uuid workItemID,
                       std::optional<QString> predchoziRelace, NaText naRelaci, NaText naPrubeh)
{
    // Busy from this check on, detection included, so two starts close
    // together can never both run; every exit below releases it.
    if (m_rezervace)
        throw Chyba::zaneprazdneno(m_rezervace->nastroj);
    const auto it = m_adaptery.find(nastroj);
    if (it == m_adaptery.end())
        throw Chyba::neznamyNastroj(nastroj);
    const std::shared_ptr<const AgentAdapter> adapter = it->second;
    const QString zadani = instrukce.trimmed();
    if (zadani.isEmpty())
        throw Chyba::prazdnaInstrukce();
    if (!jeSlozka(slozka))
        throw Chyba::slozkaNeexistuje(slozka);

    m_rezervace = Reservation{nastroj};
    QPointer<AgentRunner> self(this);
    const Ending ending = m_ending;
    struct Release {
        QPointer<AgentRunner> runner;
        ~Release()
        {
            if (runner)
                runner->uvolni();
        }
    } uvolneni{self};

    QCoro::Task<> readying = ready();
    co_await std::move(readying);
    if (!self || self->m_rezervace->cancelled)
        throw lintrel::LintrelError::cancelled();
    QCoro::Task<> leftovers = self->leftoversTaken();
    co_await std::move(leftovers);
    if (!self || self->m_rezervace->cancelled)
        throw lintrel::LintrelError::cancelled();

    // An agent reaches what the user can unless it is confined: where no
    // sandbox runs, nothing starts, not even the probes.
    const AgentSandbox::Request road = sandboxRoad(m_prostredi, nastroj);
    QCoro::Task<QString> trial =
        // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the closure's copy constructor
        inBackground([road] { return AgentSandbox::unavailable(road); });
    const QString refusal = co_await std::move(trial);
    if (!self || self->m_rezervace->cancelled)
        throw lintrel::LintrelError::cancelled();
    if (!refusal.isEmpty())
        throw Chyba::cannotConfine(refusal);

    const QString klic = nastroj + QLatin1Char(':') + slozka;
    std::optional<QString> relace = predchoziRelace;
    if (const auto zapamatovana = m_relace.find(klic); zapamatovana != m_relace.end())
        relace = zapamatovana->second;

    // The login check and the run's preparation (its sandbox, the copy of
    // the agent's state to put back, the logins to clean) side by side: the
    // run starts only once the check let it, and a preparation it did not
    // use is undone.
    const QString nenainstalovano = QStringLiteral("Nástroj %1 není nainstalovaný.").arg(nastroj);
    QCoro::Task<std::optional<ShellEnvironment::FoundProgram>> lookingUp =
        shell().findExecutable(adapter->jmenaBinarky());
    std::optional<ShellEnvironment::FoundProgram> foundProgram = co_await std::move(lookingUp);
    if (!self || self->m_rezervace->cancelled)
        throw lintrel::LintrelError::cancelled();
    // A run gets the login without its refresh token: should its access
    // token end during the run, the user's own program refreshes it first.
    // (An agent whose sign-in is known to be needed is refused below.)
    if (foundProgram) {
        QCoro::Task<QProcessEnvironment> agentsEnvironment = environmentOfAgents(&shell());
        const QProcessEnvironment env = co_await std::move(agentsEnvironment);
        if (!self || self->m_rezervace->cancelled)
            throw lintrel::LintrelError::cancelled();
        if (!self->signInStillNeeded(nastroj, env)) {
            AgentLoginRefresh::Request refresh;
            refresh.tool = nastroj;
            refresh.program = foundProgram->cesta;
            refresh.home = shell().home();
            refresh.neededUntil =
                QDateTime::currentMSecsSinceEpoch() + qint64((m_prostredi.taskLimit + s_refreshMarginS) * 1000);
            refresh.limit = m_prostredi.refreshLimit;
            refresh.clock = hodinyZ(m_prostredi);
            refresh.ending = ending;
            // The user's program refreshes with what a run of it gets, its
            // configuration read on a pool thread.
            const QString tool = nastroj;
            const QString home = refresh.home;
            // The check takes the closure's copy constructor for a coroutine.
            QCoro::Task<QProcessEnvironment> own = inBackground(
                // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters)
                [tool, env, home] { return ProviderVariables::forAgent(tool, env, home); });
            refresh.environment = co_await std::move(own);
            refresh.environment.insert(QStringLiteral("HOME"), home);
            if (!self || self->m_rezervace->cancelled)
                throw lintrel::LintrelError::cancelled();
            QCoro::Task<AgentLoginRefresh::Outcome> refreshing = AgentLoginRefresh::ensure(std::move(refresh));
            const AgentLoginRefresh::Outcome outcome = co_await std::move(refreshing);
            if (!self || self->m_rezervace->cancelled)
                throw lintrel::LintrelError::cancelled();
            if (outcome == AgentLoginRefresh::Outcome::Failed) {
                self->setSignInNeeded(nastroj, true, env);
                throw Chyba::signInNeeded(AgentLoginRefresh::failure(nastroj));
            }
            if (outcome == AgentLoginRefresh::Outcome::Refreshed)
                self->setSignInNeeded(nastroj, false, env);
        }
    }
    QCoro::Task<lintrel::AgentStatus> detection = self->zjisti(nastroj, Probes::WhatATaskNeeds);
    std::optional<QCoro::Task<Prepared>> preparation;
    if (foundProgram)
        preparation.emplace(self->prepareRun(adapter, foundProgram->cesta, zadani, slozka, relace));
    const lintrel::AgentStatus stav = co_await std::move(detection);
    const bool cancelled = !self || self->m_rezervace->cancelled;
    if (cancelled || !stav.installed || !foundProgram) {
        if (preparation) {
            Prepared unused = co_await std::move(*preparation);
            if (!unused.cancelled) {
                QCoro::Task<std::pair<QString, QStringList>> undoing =
                    inBackground(puttingBack(std::move(unused.plan), ending));
                co_await std::move(undoing);
            }
        }
        if (cancelled)
            throw lintrel::LintrelError::cancelled();
        throw Chyba::nenainstalovano(stav.problem ? QString::fromStdString(*stav.problem) : nenainstalovano);
    }

    self->setBezici(Bezici{requestID, workItemID, nastroj, lintrel::Date::now(), std::nullopt});

    QCoro::Task<Prubeh> first =
        self->jedenBeh(adapter, foundProgram->cesta, zadani, slozka, relace, naPrubeh, std::move(preparation));
    Prubeh prubeh = co_await std::move(first);
    if (!self)
        throw lintrel::LintrelError::cancelled();
    if (prubeh.navazaniSelhalo) {
        self->m_relace.erase(klic);
        const QString why = prubeh.newSessionReason.isEmpty() ? s_novaRelace : prubeh.newSessionReason;
        if (naPrubeh)
            naPrubeh(why);
        QCoro::Task<Prubeh> druhy =
            self->jedenBeh(adapter, foundProgram->cesta, zadani, slozka, std::nullopt, naPrubeh, std::nullopt);
        prubeh = co_await std::move(druhy);
        if (!self)
            throw lintrel::LintrelError::cancelled();
        if (why != s_novaRelace)
            prubeh.poznamky.prepend(why);
    }
    if (prubeh.relace) {
        self->m_relace[klic] = *prubeh.relace;
        if (naRelaci)
            naRelaci(*prubeh.relace);
    }

    const VysledekProcesu &v = prubeh.vysledek;
    // A run that failed may have failed for its login: the next task asks.
    if (v.navratovyKod != 0 || v.vyprselCas || !prubeh.chyba.isEmpty())
        self->m_loginCheck.reset();
    if (v.zruseno)
        throw lintrel::LintrelError::cancelled();
    if (v.vyprselCas)
        throw lintrel::LintrelError::timedOut(static_cast<std::int64_t>(m_prostredi.taskLimit));
    // A run that failed on its sign-in says how to sign in again, whatever
    // its exit status, and the agent needs a sign-in until one works; a
    // run that worked shows the sign-in works.
    const bool failed = !prubeh.chyba.isEmpty() || v.navratovyKod != 0;
    const bool loginFailed = failed && (adapter->isLoginFailure(prubeh.chyba) || adapter->isLoginFailure(v.stdErr));
    if (loginFailed || (!failed && self->signInNeeded(nastroj))) {
        QCoro::Task<QProcessEnvironment> agentsEnvironment = environmentOfAgents(&shell());
        const QProcessEnvironment env = co_await std::move(agentsEnvironment);
        if (self)
            self->setSignInNeeded(nastroj, loginFailed, env);
    }
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the closure's copy constructor
    const auto withSignIn = [adapter, loginFailed](QString text) {
        if (loginFailed && !text.contains(adapter->signInAgain()))
            text += QStringLiteral("\n\n") + adapter->signInAgain();
        return text;
    };
    if (!prubeh.chyba.isEmpty())
        throw lintrel::LintrelError::toolFailed(adapter->id().toStdString(), withSignIn(prubeh.chyba).toStdString());
    if (v.navratovyKod == 0) {
        QString odpoved = !prubeh.zaver.isEmpty()       ? prubeh.zaver
                          : !prubeh.posledniText.isEmpty() ? prubeh.posledniText
                                                          : QStringLiteral("Nástroj nevrátil žádný text.");
        // What the intake could not do stays in the task's final state.
        if (!prubeh.poznamky.isEmpty())
            odpoved += QStringLiteral("\n\n") + prubeh.poznamky.join(QLatin1Char(' '));
        co_return std::pair<QString, std::optional<QString>>{std::move(odpoved), prubeh.relace};
    }
    const QString chyby = v.stdErr.trimmed();
    throw lintrel::LintrelError::toolFailed(
        adapter->id().toStdString(),
        withSignIn(chyby.isEmpty() ? QStringLiteral("Proces skončil s kódem %1.").arg(v.navratovyKod) : chyby)
            .toStdString());
}

// The handler of one run's output lines. Built outside the coroutine: a
// closure made inside one reads as a reference parameter to the coroutine
// checks.
std::function<void(QByteArrayView)> AgentRunner::obsluhaRadku(std::shared_ptr<const AgentAdapter> adapter,
                                                              std::shared_ptr<SberatelZprav> sber, ProcessRunner *beh,
                                                              std::shared_ptr<PendingAgentSecrets> pending,
                                                              QPointer<AgentRunner> self, NaText naPrubeh)
{
    return [adapter, sber, beh, pending, self, naPrubeh](QByteArrayView radek) {
        // Read before the batch the line came in (readLines); none could
        // be read: nothing the line says is passed on.
        const std::shared_ptr<AgentSecrets> secrets = pending->wait();
        if (!secrets)
            return;
        // The agent can read its own login and print it: every text the
        // line gives is cleaned, decoded as the adapter read it. A token
        // refreshed during the run is read before its line is (LineWorker's
        // batch).
        std::optional<ZpravaAgenta> zprava = adapter->rozeberRadekUtf8(radek);
        if (!zprava)
            return;
        for (std::optional<QString> *field :
             {&zprava->relace, &zprava->prubeh, &zprava->text, &zprava->zaver, &zprava->chyba}) {
            if (*field) {
                **field = secrets->scrub(**field);
                // What reaches the main thread, the phone, the window and
                // the task history is short whatever the line's length.
                shorten(**field, field == &zprava->prubeh ? s_progressLimit : s_textLimit);
            }
        }
        {
            QMutexLocker lock(&sber->zamek);
            if (zprava->relace)
                sber->relace = zprava->relace;
            if (zprava->text)
                sber->posledniText = *zprava->text;
            if (zprava->zaver)
                sber->zaver = *zprava->zaver;
            if (zprava->chyba)
                sber->chyba = *zprava->chyba;
        }
        // Passed on with the other progress of the same read (passOnProgress).
        if (zprava->prubeh)
            sber->progressTexts.append(std::move(*zprava->prubeh));
        // An error line ends the run at once; this is not a cancellation.
        if (zprava->chyba)
            beh->ukoncit();
    };
}

// What runs after the lines of each read: their progress texts go to the
// main thread as one job, in order. A job per line would wake the main
// thread for each of an agent's hundreds of short lines, and each wake-up
// from another thread costs more than the line itself. The job may run
// after the task ended, and then only reports the texts.
std::function<void()> AgentRunner::passOnProgress(std::shared_ptr<SberatelZprav> collected, QPointer<AgentRunner> self,
                                                  NaText naPrubeh)
{
    return [collected, self, naPrubeh] {
        if (collected->progressTexts.isEmpty())
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, naPrubeh, texts = std::exchange(collected->progressTexts, {})] {
                if (self && self->m_bezici) {
                    Bezici bezici = *self->m_bezici;
                    bezici.prubeh = texts.constLast();
                    self->setBezici(std::move(bezici));
                }
                if (naPrubeh) {
                    for (const QString &text : texts)
                        naPrubeh(text);
                }
            },
            Qt::QueuedConnection);
    };
}

QCoro::Task<AgentRunner::Prepared> AgentRunner::prepareRun(std::shared_ptr<const AgentAdapter> adapter, QString program,
                                                           QString instrukce, QString slozka,
                                                           std::optional<QString> relace)
{
    QPointer<AgentRunner> self(this);
    const QStringList argumenty = adapter->argumenty(instrukce, slozka, relace);
    const AgentEnvironment settings = m_prostredi;
    QCoro::Task<QProcessEnvironment> prostrediPotomka = environmentOfAgents(&shell());
    const QProcessEnvironment env = co_await std::move(prostrediPotomka);
    Prepared prepared;
    if (!self || !self->m_rezervace || self->m_rezervace->cancelled) {
        prepared.cancelled = true;
        co_return prepared;
    }

    AgentSandbox::Request request;
    request.tool = adapter->id();
    request.program = program;
    request.arguments = argumenty;
    request.workDir = slozka;
    request.home = shell().home();
    request.stateRun = AgentPrivateState::reserve();
    request.session = relace;
    QCoro::Task<QString> searchPath = shell().loginPATH();
    request.searchPath = co_await std::move(searchPath);
    request.environment = env;
    request.mode = settings.sandbox;
    request.bubblewrap = settings.bubblewrap;
    request.cgroup = settings.cgroup;
    request.landlockAbi = settings.landlockAbi;
    request.reaper = settings.reaper;
    request.extraReadOnly = settings.extraReadOnly;
    request.extraWritable = settings.extraWritable;
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the closure's copy constructor
    QCoro::Task<AgentSandbox::Plan> preparing = inBackground([request] { return AgentSandbox::prepare(request); });
    // The logins are read side by side, where the agent finds its own and
    // where the rest of the app looks ($HOME), should the two differ; with
    // the run's environment, made off the main thread too (it reads the
    // agent's configuration for its provider's variables).
    const QStringList homes{request.home, QDir::homePath()};
    // Not waited for here: the run starts while they are read
    // (PendingAgentSecrets).
    auto pending = std::make_shared<PendingAgentSecrets>();
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the closure's copy constructor
    QThreadPool::globalInstance()->start([pending, homes, request] {
        std::shared_ptr<AgentSecrets> secrets;
        try {
            // The run's own login is watched from the start, from the
            // nearest folder of it that stands. Its folder is not made
            // here: the preparation's clean-up of what earlier runs left
            // would take a folder made before the run is in use for one of
            // theirs, and remove it.
            // The provider's variables are named by the user's own
            // configuration, which the run's state may not lead to yet.
            // The user's own state is read where the user's variables keep it.
            secrets = std::make_shared<AgentSecrets>(homes, AgentSandbox::environmentOf(request),
                                                     ProviderVariables::secretValues(homes, request.environment),
                                                     request.environment);
            secrets->watch();
        } catch (const std::exception &e) {
            qCWarning(logAgentRunner) << "the logins to clean a run's output of cannot be read:" << e.what();
            secrets.reset();
        } catch (...) {
            // Whatever failed, the run's lines wait for an answer.
            secrets.reset();
        }
        pending->set(std::move(secrets));
    });
    prepared.secrets = std::move(pending);
    prepared.plan = co_await std::move(preparing);
    co_return prepared;
}

QCoro::Task<AgentRunner::Prubeh> AgentRunner::jedenBeh(std::shared_ptr<const AgentAdapter> adapter, QString program,
                                                       QString instrukce, QString slozka, std::optional<QString> relace,
                                                       NaText naPrubeh, std::optional<QCoro::Task<Prepared>> prepared,
                                                       int start)
{
    QPointer<AgentRunner> self(this);
    const AgentEnvironment settings = m_prostredi;
    const Ending ending = m_ending;
    if (!prepared)
        prepared.emplace(prepareRun(adapter, program, instrukce, slozka, relace));
    Prepared ready = co_await std::move(*prepared);
    Prubeh prubeh;
    if (ready.cancelled) {
        prubeh.vysledek.zruseno = true;
        co_return prubeh;
    }
    AgentSandbox::Plan plan = std::move(ready.plan);
    const std::shared_ptr<PendingAgentSecrets> secrets = std::move(ready.secrets);
    if (!plan.sessionTooLarge.isEmpty() && relace) {
        prubeh.navazaniSelhalo = true;
        prubeh.newSessionReason = tooLargeToResume(plan.sessionTooLarge, adapter->id());
        co_return prubeh;
    }
    if (!plan.refusal.isEmpty())
        throw Chyba::cannotConfine(plan.refusal);
    const QStringList leftovers = plan.leftovers;
    if (self)
        self->m_plan = &plan;
    const auto forget = qScopeGuard([self, &plan] {
        if (self && self->m_plan == &plan)
            self->m_plan = nullptr;
    });
    if (!self || !self->m_rezervace || self->m_rezervace->cancelled) {
        // On the main thread: one try for a lock, never a wait (the run did
        // not start, so there is nothing to take in but its start).
        AgentSandbox::cleanUp(plan, nullptr, StateFiles::Wait::none());
        prubeh.vysledek.zruseno = true;
        co_return prubeh;
    }

    auto proces = std::make_shared<ProcessRunner>(*hodinyZ(settings));
    proces->setOutputLimit(settings.outputLimit);
    // The run's reaper kills its whole tree when asked; SIGKILL would end
    // it alone and leave the tree to run on.
    proces->setKillSignal(AgentReaper::s_endSignal);
    m_proces = proces;
    auto sber = std::make_shared<SberatelZprav>();
    ProcessRunner *beh = proces.get();
    // Declared after the process runner the handler ends a run through, so
    // it stops before that goes.
    std::shared_ptr<LineWorker> lines;

    const bool sRelaci = relace.has_value() && AgentAdapter::isSafeSessionID(*relace);
    VysledekProcesu vysledek;
    std::exception_ptr failed;
    try {
        lines =
            readLines(settings.outputLimit, *proces, secrets, obsluhaRadku(adapter, sber, beh, secrets, self, naPrubeh),
                      passOnProgress(sber, self, naPrubeh));
        QCoro::Task<VysledekProcesu> spusteni =
            proces->spustit(plan.program, plan.arguments, slozka, plan.environment, settings.taskLimit, {}, plan.setup);
        vysledek = co_await std::move(spusteni);
        QCoro::Task<> handled = lines->finish();
        co_await std::move(handled);
    } catch (...) {
        failed = std::current_exception();
    }
    // The run's reaper has ended everything it left running. The state is
    // put back off the main thread (a large ~/.claude.json is read and
    // parsed twice), by this job alone: the runner's destructor no longer
    // sees the plan.
    if (self && self->m_plan == &plan)
        self->m_plan = nullptr;
    const bool bubblewrap = plan.bubblewrap;
    if (plan.state) {
        QMutexLocker lock(&sber->zamek);
        if (sber->relace)
            plan.state->reported(*sber->relace);
    }
    QCoro::Task<std::pair<QString, QStringList>> takingIn = inBackground(puttingBack(std::move(plan), ending));
    const auto [failure, notes] = co_await std::move(takingIn);
    prubeh.poznamky = notes;
    if (!failure.isEmpty())
        prubeh.poznamky.append(notTakenIn(failure));
    if (!leftovers.isEmpty())
        prubeh.poznamky.append(leftoversFailing(leftovers));
    for (const QString &note : std::as_const(prubeh.poznamky)) {
        if (naPrubeh)
            naPrubeh(note);
    }
    if (self && self->m_proces == proces)
        self->m_proces.reset();
    if (failed)
        std::rethrow_exception(failed);

    // The agent never ran: bubblewrap lost a race with the user's own
    // program, which removed a lock or a folder of its state between
    // bubblewrap's look and its bind. A start prepared afresh leaves it
    // out; a few such losses in a row are told as any failed start.
    if (AgentSandbox::lostARace(bubblewrap, vysledek.navratovyKod, vysledek.stdErr) && start < s_sandboxStarts && self
        && self->m_rezervace && !self->m_rezervace->cancelled) {
        qCInfo(logAgentRunner) << "the sandbox lost a race with the user's own program; starting it again";
        QCoro::Task<Prubeh> again =
            self->jedenBeh(std::move(adapter), std::move(program), std::move(instrukce), std::move(slozka),
                           std::move(relace), std::move(naPrubeh), std::nullopt, start + 1);
        co_return co_await std::move(again);
    }
    {
        QMutexLocker lock(&sber->zamek);
        prubeh.relace = sber->relace;
        prubeh.posledniText = sber->posledniText;
        prubeh.zaver = sber->zaver;
        prubeh.chyba = sber->chyba;
    }
    // A run the sandbox could not start says so in plain words, naming the program.
    if (const QString notStarted =
            AgentSandbox::startFailure(bubblewrap, program, vysledek.navratovyKod, vysledek.stdErr);
        !notStarted.isEmpty())
        prubeh.chyba = notStarted;
    // Standard error becomes the task's error text when no line said more:
    // cleaned with the logins as they are now, a token the run refreshed at
    // its end included. Most runs say nothing there.
    const std::shared_ptr<AgentSecrets> read = co_await secrets->done.wait();
    if (!read) {
        // Its lines were withheld: the task fails saying why, never as an
        // empty success.
        vysledek.stdErr.clear(); // nothing to clean it of: not passed on
        prubeh.chyba = QStringLiteral("Přihlašovací údaje, kterými čistím výstup agenta, nejde přečíst, "
                                      "a tak z jeho výstupu nic nepředávám.");
    } else if (!vysledek.stdErr.isEmpty()) {
        read->refresh();
    }
    if (read)
        vysledek.stdErr = read->scrub(vysledek.stdErr);
    const bool neuspech = vysledek.navratovyKod != 0 || vysledek.zruseno || vysledek.vyprselCas;
    // A cancelled run is never retried: the user asked it to stop. The
    // missing session may be reported on standard error or in the agent's
    // own error line.
    prubeh.navazaniSelhalo = sRelaci && neuspech && !vysledek.zruseno
        && (adapter->jeChybejiciRelace(vysledek.stdErr) || adapter->jeChybejiciRelace(prubeh.chyba));
    prubeh.vysledek = std::move(vysledek);
    co_return prubeh;
}

bool AgentRunner::zrus()
{
    if (m_proces)
        return m_proces->zrus();
    // Still detecting, or between two runs: the start stops before its agent runs.
    if (m_rezervace && !m_rezervace->cancelled) {
        m_rezervace->cancelled = true;
        return true;
    }
    return false;
}

void AgentRunner::uvolni()
{
    m_rezervace.reset();
    setBezici(std::nullopt);
}

void AgentRunner::setBezici(std::optional<Bezici> hodnota)
{
    if (hodnota == m_bezici)
        return;
    m_bezici = std::move(hodnota);
    Q_EMIT beziciChanged();
}

void AgentRunner::setSignInNeeded(const QString &tool, bool needed, const QProcessEnvironment &env)
{
    if (!needed) {
        if (m_signInNeeded.erase(tool) > 0)
            Q_EMIT signInNeededChanged(tool);
        return;
    }
    const bool changed = m_signInNeeded.count(tool) == 0;
    m_signInNeeded[tool] = loginIdentity(tool, shell().home(), env);
    if (changed)
        Q_EMIT signInNeededChanged(tool);
}

bool AgentRunner::signInStillNeeded(const QString &tool, const QProcessEnvironment &env)
{
    const auto found = m_signInNeeded.find(tool);
    if (found == m_signInNeeded.end())
        return false;
    if (found->second == loginIdentity(tool, shell().home(), env))
        return true;
    // The user signed in again (or the login changed some other way): a
    // check of the new one decides.
    m_signInNeeded.erase(found);
    Q_EMIT signInNeededChanged(tool);
    return false;
}

ShellEnvironment &AgentRunner::shell() const
{
    return m_prostredi.shell ? *m_prostredi.shell : ShellEnvironment::shared();
}
