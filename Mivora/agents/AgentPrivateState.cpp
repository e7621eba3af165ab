#include "AgentPrivateState.h"

#include "AgentLogin.h"
#include "AgentStateGuard.h"
#include "AgentStateIntake.h"
#include "StateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QThreadPool>
#include <QUuid>

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(logAgentPrivateState, "mivora.agentprivatestate")

namespace {

// Bounds of the search for links in what a run reads of the user's state.
constexpr qint64 s_linkSearchEntries = 200000;
constexpr int s_depth = 256;
constexpr qint64 s_copyBytes = 512LL * 1024 * 1024;

// The runs' folders in use by this process: never taken in as leftovers.
struct InUse {
    QMutex lock;
    QSet<QString> runs;
};

using StateFiles::namesIn;
using StateFiles::openFolder;
using StateFiles::writeAll;

InUse &inUse()
{
    static InUse s_inUse;
    return s_inUse;
}

QString resolved(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// Copies the regular file at `source` (where a link of the user's leads)
// to `name` in the folder `at`, readable by the user alone, inside the
// kernel (a large ~/.claude.json is copied at every Claude Code run's start).
// The bytes copied, or -1.
qint64 copyFile(const QString &source, int at, const char *name)
{
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return -1;
    struct stat info {};
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > s_copyBytes) {
        ::close(in);
        return -1;
    }
    const int out = ::openat(at, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return -1;
    }
    const bool ok = StateFiles::copyWhole(in, out, info.st_size);
    ::close(in);
    ::close(out);
    return ok ? info.st_size : -1;
}

// Writes `content` as the new file `name` of the folder `at`, readable by
// the user alone.
bool writeNew(int at, const char *name, const QByteArray &content)
{
    const int out = ::openat(at, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        return false;
    const bool written = writeAll(out, content.constData(), content.size());
    ::close(out);
    if (!written)
        ::unlinkat(at, name, 0);
    return written;
}

// The links in the entry `name` of `at` and where they lead (read where
// each lies), without following any; false past the bounds. A link's own
// name is where its way starts: the sandbox resolves each way from there.
bool findLinks(int at, const QByteArray &name, const QString &path, QStringList &targets, qint64 &visited,
               unsigned char type = DT_UNKNOWN, int depth = 0)
{
    if (++visited > s_linkSearchEntries || depth > s_depth)
        return false;
    if (type == DT_UNKNOWN) {
        struct stat info {};
        if (::fstatat(at, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return true;
        type = S_ISLNK(info.st_mode) ? DT_LNK : S_ISDIR(info.st_mode) ? DT_DIR : DT_REG;
    }
    if (type == DT_LNK) {
        char target[4096];
        const ssize_t n = ::readlinkat(at, name.constData(), target, sizeof target);
        if (n <= 0)
            return true;
        targets.append(QDir::cleanPath(path));
        const QString literal = QDir::cleanPath(
            QDir(QFileInfo(path).absolutePath()).absoluteFilePath(QFile::decodeName(QByteArray(target, n))));
        targets.append(literal);
        const QString end = QFileInfo(literal).canonicalFilePath();
        if (!end.isEmpty() && end != literal)
            targets.append(end);
        return true;
    }
    if (type != DT_DIR)
        return true;
    const int fd = openFolder(at, name.constData());
    if (fd < 0)
        return true;
    QList<unsigned char> types;
    const QList<QByteArray> names = namesIn(fd, &types);
    bool complete = true;
    for (qsizetype i = 0; complete && i < names.size(); ++i)
        complete = findLinks(fd, names[i], path + QLatin1Char('/') + QFile::decodeName(names[i]), targets, visited,
                             types[i], depth + 1);
    ::close(fd);
    return complete;
}

// Whether the entry `name` of the user's state is one a run of `tool`
// writes (it starts empty in the run's own), by AgentStateGuard's patterns.
bool writtenByRun(const QStringList &writable, const QByteArray &name)
{
    const QString text = QFile::decodeName(name);
    return std::any_of(writable.begin(), writable.end(), [&text](const QString &pattern) {
        return pattern.startsWith(QLatin1Char('*')) ? text.endsWith(pattern.mid(1)) : text == pattern;
    });
}

// A lock of the user's own program (Claude Code's .oauth_refresh.lock, a
// .claude.json.lock folder): made and removed while the run starts, and
// never the run's to share, which has a state of its own.
bool isLock(const QByteArray &name)
{
    return name.endsWith(".lock");
}

bool isLink(int at, const QByteArray &name)
{
    struct stat info {};
    return ::fstatat(at, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

// The transcript of `session` in the user's sessions folder `sessions`
// (Claude Code's projects, Codex's sessions), relative to it: Claude Code's
// <folder>/<id>.jsonl, Codex's <y>/<m>/<d>/rollout-...-<id>.jsonl.
QByteArray findSession(int sessions, const QString &tool, const QString &session)
{
    const QByteArray id = session.toUtf8();
    if (id.isEmpty() || id.contains('/') || id.startsWith('.'))
        return {};
    if (tool == QLatin1String("claude-code")) {
        const int projects = ::dup(sessions);
        if (projects < 0)
            return {};
        QByteArray found;
        const QByteArray file = id + ".jsonl";
        for (const QByteArray &folder : namesIn(projects)) {
            struct stat info {};
            const int fd = openFolder(projects, folder.constData());
            if (fd < 0)
                continue;
            const bool here = ::fstatat(fd, file.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
            ::close(fd);
            if (here) {
                found = folder + '/' + file;
                break;
            }
        }
        ::close(projects);
        return found;
    }
    // Codex: sessions by date, newest first.
    const QByteArray suffix = '-' + id + ".jsonl";
    const std::function<QByteArray(int, const QByteArray &, int)> search = [&](int at, const QByteArray &relative,
                                                                               int levels) -> QByteArray {
        QList<QByteArray> names = namesIn(at);
        std::sort(names.begin(), names.end(), std::greater<>());
        for (const QByteArray &name : names) {
            if (levels > 0) {
                const int fd = openFolder(at, name.constData());
                if (fd < 0)
                    continue;
                const QByteArray found = search(fd, relative + '/' + name, levels - 1);
                ::close(fd);
                if (!found.isEmpty())
                    return found;
            } else if (name.startsWith("rollout-") && name.endsWith(suffix)) {
                struct stat info {};
                if (::fstatat(at, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
                    return relative + '/' + name;
            }
        }
        return {};
    };
    const QByteArray found = search(sessions, QByteArray(), 3);
    return found.mid(1); // without the leading "/"
}

// Copies the transcript `below` of the user's sessions folder `from` (its
// path in the user's state `relative`) into the folder `at` as `name` the
// cheapest way the file systems allow (never through this process's memory
// where the kernel can do it). Its size and the hash of its tail, or a size
// of -1; `needed` gets the size it has.
AgentStateIntake::Copied copyTranscript(int from, const QByteArray &below, const QByteArray &relative, int at,
                                        const char *name, qint64 *needed)
{
    AgentStateIntake::Copied copied{relative, -1, {}, {}};
    const int in = ::openat(from, below.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (in < 0 || ::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (in >= 0)
            ::close(in);
        return copied;
    }
    *needed = info.st_size;
    const int out = ::openat(at, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out >= 0 && info.st_size <= s_copyBytes && StateFiles::copyWhole(in, out, info.st_size)) {
        copied.size = info.st_size;
        copied.tail = StateFiles::hashBefore(out, info.st_size, AgentStateIntake::tailBytes);
    }
    ::close(in);
    if (out >= 0)
        ::close(out);
    return copied;
}

QString megabytes(qint64 bytes)
{
    return QString::number((bytes + 999999) / 1000000);
}

// How many bytes the file system of `folder` holds in all; as many as can
// be when that is unknown.
qint64 capacityOf(const QString &folder)
{
    const QStorageInfo storage(folder);
    return storage.isValid() && storage.bytesTotal() > 0 ? storage.bytesTotal() : std::numeric_limits<qint64>::max();
}

// What the blocks of the entry `name` of `at` take, at any depth, without
// following a link; a walk bounded by `entries`.
qint64 blocksOf(int at, const QByteArray &name, qint64 &entries)
{
    struct stat info {};
    if (--entries < 0 || ::fstatat(at, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    qint64 total = qint64(info.st_blocks) * 512;
    if (!S_ISDIR(info.st_mode))
        return total;
    const int fd = openFolder(at, name.constData());
    if (fd < 0)
        return total;
    for (const QByteArray &entry : namesIn(fd))
        total += blocksOf(fd, entry, entries);
    ::close(fd);
    return total;
}

// Why a resumed session of `needed` bytes does not fit the runtime folder
// now: what the runs kept for another try of their intake hold of it, or
// how little is free.
QString noRoomFor(qint64 needed, const QString &run)
{
    const QString folder = AgentPrivateState::runsFolder();
    qint64 held = 0;
    int kept = 0;
    const int runs = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (runs >= 0) {
        qint64 entries = 100000;
        for (const QByteArray &name : namesIn(runs)) {
            if (name == QFile::encodeName(QFileInfo(run).fileName()))
                continue;
            held += blocksOf(runs, name, entries);
            ++kept;
        }
        ::close(runs);
    }
    const QString start =
        QStringLiteral("v dočasné složce pro běhy agentů (%1) není místo pro relaci o velikosti %2 MB")
            .arg(folder, megabytes(needed));
    if (kept > 0)
        return start
               + QStringLiteral(": %1 MB v ní drží dřívější běhy (%2), jejichž stav se zatím nepodařilo převzít.")
                     .arg(megabytes(held))
                     .arg(kept);
    const QStorageInfo storage(folder);
    return start + QStringLiteral(" (volných je %1 MB).").arg(megabytes(std::max<qint64>(storage.bytesAvailable(), 0)));
}

// Whether the file system of `folder` keeps its files in memory (a tmpfs,
// as a desktop's runtime folder is, or a ramfs).
bool inMemory(const QString &folder)
{
    struct statfs info {};
    return ::statfs(QFile::encodeName(folder).constData(), &info) == 0
           && (info.f_type == TMPFS_MAGIC || info.f_type == RAMFS_MAGIC);
}

// The folder of the run `run` in asideFolder(), made readable by the user
// alone, where it lies on the disk: its descriptor, or -1.
int makeAside(const QString &run)
{
    const QString folder = AgentPrivateState::asideFolder();
    if (!QDir().mkpath(folder) || ::chmod(QFile::encodeName(folder).constData(), 0700) != 0 || inMemory(folder))
        return -1;
    const QByteArray native = QFile::encodeName(folder + QLatin1Char('/') + QFileInfo(run).fileName());
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return -1;
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    if (fd >= 0 && (::fstat(fd, &info) != 0 || info.st_uid != ::getuid() || (info.st_mode & 07777) != 0700)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Removes the folder of the run `run` in asideFolder(), where there is one.
void removeAside(const QString &run)
{
    const int aside =
        ::open(QFile::encodeName(AgentPrivateState::asideFolder()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (aside < 0)
        return;
    if (!AgentPrivateState::removeAt(aside, QFile::encodeName(QFileInfo(run).fileName())))
        qCWarning(logAgentPrivateState) << "a run's copy of its session could not be removed whole:" << run;
    ::close(aside);
}

// Makes the folders of `relative` below `at`; the last one's descriptor.
int makeFolders(int at, const QByteArray &relative)
{
    int current = ::dup(at);
    for (const QByteArray &part : relative.split('/')) {
        if (current < 0 || part.isEmpty())
            break;
        ::mkdirat(current, part.constData(), 0700);
        const int next = openFolder(current, part.constData());
        ::close(current);
        current = next;
    }
    return current;
}

} // namespace

AgentPrivateState::~AgentPrivateState()
{
    if (m_removing)
        return;
    QMutexLocker lock(&inUse().lock);
    inUse().runs.remove(m_run);
}

QString AgentPrivateState::runsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/mivora-agent-runs");
}

QString AgentPrivateState::asideFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
           + QStringLiteral("/Mivora/agent-runs");
}

QString AgentPrivateState::reserve()
{
    return runsFolder() + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString AgentPrivateState::stateFolder(const QString &run)
{
    return run + QStringLiteral("/state");
}

bool AgentPrivateState::makeFolder(const QString &run)
{
    // Each folder made (or found) and then held to the user alone; the runs'
    // folder is the user's own, so no one else can have made one of them.
    for (const QString &folder : {runsFolder(), run, stateFolder(run)}) {
        const QByteArray native = QFile::encodeName(folder);
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST && !QDir().mkpath(folder))
            return false;
        struct stat info {};
        if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()
            || ((info.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0))
            return false;
    }
    return true;
}

QString AgentPrivateState::variable(const QString &tool)
{
    return tool == QLatin1String("codex") ? QStringLiteral("CODEX_HOME") : QStringLiteral("CLAUDE_CONFIG_DIR");
}

AgentPrivateState::UserState AgentPrivateState::userState(const QString &tool, const QString &home,
                                                          const QProcessEnvironment &environment)
{
    const bool codex = tool == QLatin1String("codex");
    const QString named = environment.value(variable(tool));
    if (QDir::isAbsolutePath(named)) {
        const QString folder = QDir::cleanPath(named);
        return {folder, codex ? QString() : folder + QStringLiteral("/.claude.json")};
    }
    if (codex)
        return {home + QStringLiteral("/.codex"), QString()};
    return {home + QStringLiteral("/.claude"), home + QStringLiteral("/.claude.json")};
}

QString AgentPrivateState::folder() const
{
    return stateFolder(m_run);
}

std::unique_ptr<AgentPrivateState> AgentPrivateState::make(const QString &tool, const QString &home, const QString &run,
                                                           const std::optional<QString> &session, QString *tooLarge,
                                                           const QProcessEnvironment &environment,
                                                           const QString &workFolder, QString *reason,
                                                           bool *tooLargeSession)
{
    if (tooLarge)
        tooLarge->clear();
    if (reason)
        reason->clear();
    if (tooLargeSession)
        *tooLargeSession = false;
    const bool claude = tool == QLatin1String("claude-code");
    std::unique_ptr<AgentPrivateState> state(new AgentPrivateState);
    state->m_tool = tool;
    state->m_run = run;
    {
        QMutexLocker lock(&inUse().lock);
        inUse().runs.insert(run);
    }
    // Whatever stops the making removes what it made: a half-made run
    // neither holds the runtime folder nor waits to be taken in.
    const auto removeRun = [&run] {
        const int runs = ::open(QFile::encodeName(runsFolder()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (runs >= 0) {
            removeAt(runs, QFile::encodeName(QFileInfo(run).fileName()));
            ::close(runs);
        }
        removeAside(run);
        QMutexLocker lock(&inUse().lock);
        inUse().runs.remove(run);
    };
    if (!makeFolder(run)) {
        qCWarning(logAgentPrivateState) << "cannot make a run's private state in" << runsFolder();
        removeRun();
        return nullptr;
    }
    const int into =
        ::open(QFile::encodeName(stateFolder(run)).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (into < 0) {
        removeRun();
        return nullptr;
    }
    const auto fail = [&](const QString &what, const QString &why = QString()) {
        ::close(into);
        removeRun();
        if (tooLarge)
            *tooLarge = what;
        if (reason)
            *reason = why;
        return nullptr;
    };

    AgentStateIntake::Start start;
    start.tool = tool;
    if (!workFolder.isEmpty()) {
        start.folders = {QDir::cleanPath(workFolder), resolved(workFolder)};
        start.folders.removeDuplicates();
    }
    if (session)
        start.sessions.append(*session);
    const UserState user = userState(tool, home, environment);
    start.state = resolved(user.folder);
    start.home = resolved(home);
    // Where the user keeps the sessions and the history behind a link of
    // their own, the intake writes there, when it still leads there after
    // the run and is a place the app writes to.
    for (const QByteArray &name : AgentStateIntake::followedEntries(tool)) {
        QString refusal;
        const QString target = AgentStateIntake::userEntry(start.state, name, start.home, start.folders, &refusal);
        if (!target.isEmpty())
            start.links.append({name, target});
        else if (!refusal.isEmpty())
            qCWarning(logAgentPrivateState) << "an entry of the user's state is not followed:" << refusal;
    }
    const QByteArray login = claude ? QByteArrayLiteral(".credentials.json") : QByteArrayLiteral("auth.json");
    const int from =
        ::open(QFile::encodeName(start.state).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (from >= 0) {
        const QStringList writable = AgentStateGuard::writable(tool);
        for (const QByteArray &name : namesIn(from)) {
            const QString entry = start.state + QLatin1Char('/') + QFile::decodeName(name);
            if (isLock(name))
                continue;
            if (name == login) {
                // The run gets the access token alone: with the refresh
                // token it could spend the user's login (AgentLogin).
                std::optional<QByteArray> content = AgentLogin::read(entry);
                std::optional<QByteArray> runs =
                    content ? AgentLogin::withoutRefreshToken(tool, *content) : std::nullopt;
                if (runs && writeNew(into, name.constData(), *runs))
                    start.login = AgentStateIntake::hashOf(*runs);
                if (content)
                    AgentLogin::wipe(*content);
                if (runs)
                    AgentLogin::wipe(*runs);
                continue;
            }
            // (Claude Code's configuration kept in its folder is copied below.)
            if (writtenByRun(writable, name) || (claude && name == AgentStateIntake::configName)) {
                // The run's own: it starts empty. Where the user's entry
                // leads stays the user's.
                qint64 visited = 0;
                if (isLink(from, name))
                    findLinks(from, name, entry, state->m_guarded, visited);
                continue;
            }
            // What the run only reads: a link to where the user's entry
            // ends up, granted read-only.
            const QString target = resolved(entry);
            if (::symlinkat(QFile::encodeName(target).constData(), into, name.constData()) != 0)
                continue;
            state->m_readable.append(target);
            if (target != entry)
                state->m_guarded.append(target);
            qint64 visited = 0;
            if (!findLinks(from, name, entry, state->m_guarded, visited)) {
                ::close(from);
                return fail(entry);
            }
        }
        if (session) {
            // The user's sessions folder, where their own link leads.
            const QByteArray top = claude ? QByteArrayLiteral("projects") : QByteArrayLiteral("sessions");
            QString linked;
            for (const AgentStateIntake::Link &link : std::as_const(start.links)) {
                if (link.name == top)
                    linked = link.target;
            }
            const int sessions = linked.isEmpty() ? openFolder(from, top.constData())
                                                  : ::open(QFile::encodeName(linked).constData(),
                                                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            const QByteArray below = sessions >= 0 ? findSession(sessions, tool, *session) : QByteArray();
            if (!below.isEmpty()) {
                const QByteArray relative = top + '/' + below;
                const qsizetype slash = relative.lastIndexOf('/');
                const QByteArray name = relative.mid(slash + 1);
                const int folder = makeFolders(into, relative.left(slash));
                qint64 needed = 0;
                AgentStateIntake::Copied copied{relative, -1, {}, {}};
                // A runtime folder in memory would hold the whole session
                // there for the run's length: the copy lies on the disk
                // instead (a clone of the user's where the file systems
                // allow), and the run reaches it through a link.
                if (folder >= 0 && inMemory(runsFolder())) {
                    const int aside = makeAside(run);
                    if (aside >= 0) {
                        const QString path = asideFolder() + QLatin1Char('/') + QFileInfo(run).fileName();
                        const QString file = path + QLatin1Char('/') + QFile::decodeName(name);
                        copied = copyTranscript(sessions, below, relative, aside, name.constData(), &needed);
                        if (copied.size >= 0
                            && ::symlinkat(QFile::encodeName(file).constData(), folder, name.constData()) == 0) {
                            copied.aside = file;
                            state->m_aside = path;
                        } else {
                            ::unlinkat(aside, name.constData(), 0);
                            copied.size = -1;
                        }
                        ::close(aside);
                    }
                }
                if (folder >= 0 && copied.size < 0)
                    copied = copyTranscript(sessions, below, relative, folder, name.constData(), &needed);
                if (folder >= 0)
                    ::close(folder);
                if (copied.size < 0) {
                    // Without it the run would start a new session instead.
                    ::close(sessions);
                    ::close(from);
                    qCWarning(logAgentPrivateState)
                        << "the session a run resumes cannot be copied:" << relative << needed << "bytes";
                    // One that can never fit is told apart: the run can go on
                    // in a new session instead.
                    const qint64 capacity = capacityOf(runsFolder());
                    if ((needed > s_copyBytes || needed > capacity) && tooLargeSession)
                        *tooLargeSession = true;
                    return fail(QString(),
                                needed > s_copyBytes
                                    ? QStringLiteral("relace o velikosti %1 MB je na pokračování příliš velká "
                                                     "(nejvýš %2 MB).")
                                          .arg(megabytes(needed), megabytes(s_copyBytes))
                                : needed > capacity
                                    ? QStringLiteral("relace o velikosti %1 MB se nevejde do dočasné složky pro běhy "
                                                     "agentů (%2), která má celkem %3 MB.")
                                          .arg(megabytes(needed), runsFolder(), megabytes(capacity))
                                    : noRoomFor(needed, run));
                }
                start.copied.append(copied);
            }
            if (sessions >= 0)
                ::close(sessions);
        }
        ::close(from);
    }
    if (claude) {
        // Claude Code's configuration, as the run gets it and beside it
        // (out of the run's reach) as it was.
        start.config = resolved(user.config);
        const int runFolder =
            ::open(QFile::encodeName(run).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (runFolder >= 0) {
            // The run's copy is made from the one kept as it was, so the two
            // hold the same bytes whatever the user's own program does
            // meanwhile: an intake then finds nothing changed by the run.
            const bool kept = copyFile(start.config, runFolder, AgentStateIntake::configStartName) >= 0;
            if (copyFile(kept ? run + QLatin1Char('/') + QLatin1String(AgentStateIntake::configStartName)
                              : start.config,
                         into, AgentStateIntake::configName)
                    >= 0
                && kept)
                start.configMark = AgentStateIntake::fileMark(into, AgentStateIntake::configName);
            ::close(runFolder);
        }
    }
    ::close(into);
    if (!AgentStateIntake::writeStart(run, start)) {
        qCWarning(logAgentPrivateState) << "cannot write a run's manifest in" << run;
        removeRun();
        if (reason)
            *reason = QStringLiteral("v dočasné složce pro běhy agentů není místo ani pro jeho záznam.");
        return nullptr;
    }
    state->m_guarded.removeDuplicates();
    return state;
}

void AgentPrivateState::reported(const QString &session)
{
    if (!session.isEmpty() && !m_sessions.contains(session))
        m_sessions.append(session);
}

bool AgentPrivateState::linkTargets(const QString &tool, const QString &home, const QProcessEnvironment &environment,
                                    QStringList *targets, QString *tooLarge)
{
    const UserState user = userState(tool, home, environment);
    for (const QString &path : {user.folder, user.config}) {
        if (!path.isEmpty() && resolved(path) != QDir::cleanPath(path))
            *targets << resolved(path);
    }
    const QString state = resolved(user.folder);
    const int from = ::open(QFile::encodeName(state).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (from < 0)
        return true;
    const QStringList writable = AgentStateGuard::writable(tool);
    qint64 visited = 0;
    bool complete = true;
    for (const QByteArray &name : namesIn(from)) {
        const QString entry = state + QLatin1Char('/') + QFile::decodeName(name);
        // What the user's program writes itself (sessions, logs) is looked
        // at only for a link of its own, not walked.
        if ((writtenByRun(writable, name) || isLock(name)) && !isLink(from, name))
            continue;
        if (!findLinks(from, name, entry, *targets, visited)) {
            if (tooLarge)
                *tooLarge = entry;
            complete = false;
            break;
        }
    }
    ::close(from);
    targets->removeDuplicates();
    return complete;
}

bool AgentPrivateState::finish(QString *failure, Removal removal, QStringList *notes, const StateFiles::Wait &lockWait)
{
    m_finished = true;
    const bool taken = AgentStateIntake::takeIn(m_run, failure, notes, m_sessions, lockWait);
    const auto remove = [](const QString &run) {
        const int runs = ::open(QFile::encodeName(runsFolder()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (runs >= 0) {
            if (!removeAt(runs, QFile::encodeName(QFileInfo(run).fileName())))
                qCWarning(logAgentPrivateState) << "a run's private state could not be removed whole:" << run;
            ::close(runs);
        }
        removeAside(run);
        QMutexLocker lock(&inUse().lock);
        inUse().runs.remove(run);
    };
    if (taken && removal == Removal::Later) {
        // Without its record the folder is no run to take in any more: should
        // the app end before the removal, the next clean-up of leftovers
        // removes it whole. Till then it stays in use, out of that clean-up.
        // The record is renamed out of the way, not removed: the intake may
        // have just replaced it, and ext4 makes the removal of a file that
        // replaced another wait for its data to be written.
        const QByteArray folder = QFile::encodeName(m_run) + '/';
        const QByteArray record = folder + AgentStateIntake::manifestName;
        const QByteArray done = folder + AgentStateIntake::manifestName + ".done";
        if (::rename(record.constData(), done.constData()) == 0 || errno == ENOENT) {
            m_removing = true;
            QThreadPool::globalInstance()->start([remove, run = m_run] { remove(run); });
            return true;
        }
    }
    if (taken) {
        remove(m_run);
        return true;
    }
    QMutexLocker lock(&inUse().lock);
    inUse().runs.remove(m_run);
    return false;
}

int AgentPrivateState::finishLeftovers(QStringList *failures, const StateFiles::Wait &lockWait)
{
    static QMutex s_one;
    QMutexLocker one(&s_one);
    const int runs = ::open(QFile::encodeName(runsFolder()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int failing = 0;
    for (const QByteArray &name : runs >= 0 ? namesIn(runs) : QList<QByteArray>()) {
        const QString run = runsFolder() + QLatin1Char('/') + QFile::decodeName(name);
        {
            QMutexLocker lock(&inUse().lock);
            if (inUse().runs.contains(run))
                continue;
        }
        struct stat info {};
        const bool manifest =
            ::fstatat(runs, (name + '/' + AgentStateIntake::manifestName).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
        QString failure;
        if (manifest) {
            qCWarning(logAgentPrivateState) << "taking in what an earlier run left:" << run;
            if (!AgentStateIntake::takeIn(run, &failure, nullptr, {}, lockWait)) {
                ++failing;
                if (failures)
                    failures->append(failure);
                continue; // kept for the next try
            }
        }
        if (!removeAt(runs, name))
            qCWarning(logAgentPrivateState) << "a run's private state could not be removed whole:" << run;
    }
    if (runs >= 0)
        ::close(runs);
    // The copies on the disk of runs whose folders are gone (taken in and
    // removed, or lost with the runtime folder at a restart).
    const int aside = ::open(QFile::encodeName(asideFolder()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (aside >= 0) {
        for (const QByteArray &name : namesIn(aside)) {
            const QString run = runsFolder() + QLatin1Char('/') + QFile::decodeName(name);
            {
                QMutexLocker lock(&inUse().lock);
                if (inUse().runs.contains(run))
                    continue;
            }
            struct stat info {};
            if (::lstat(QFile::encodeName(run).constData(), &info) != 0 && errno == ENOENT && !removeAt(aside, name))
                qCWarning(logAgentPrivateState) << "a run's copy of its session could not be removed whole:" << run;
        }
        ::close(aside);
    }
    return failing;
}

bool AgentPrivateState::removeAt(int at, const QByteArray &name)
{
    // Without recursion, whatever the depth: one folder open at a time,
    // the way back up by "..", which no one can swap once the run ended.
    // Each folder is listed once; the names still to remove of the folders
    // above wait in memory.
    struct stat info {};
    if (::fstatat(at, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(info.st_mode))
        return ::unlinkat(at, name.constData(), 0) == 0;
    int current = openFolder(at, name.constData());
    if (current < 0)
        return ::unlinkat(at, name.constData(), AT_REMOVEDIR) == 0;
    struct Level {
        QByteArray name;         // of this folder in the one above
        QList<QByteArray> names; // its entries still to remove
        QList<unsigned char> types;
        qsizetype next = 0;
    };
    const auto list = [](int fd, const QByteArray &folder) {
        ::fchmod(fd, 0700);
        Level level{folder, {}, {}, 0};
        level.names = namesIn(fd, &level.types);
        return level;
    };
    QList<Level> levels{list(current, name)};
    bool complete = true;
    while (true) {
        Level &level = levels.last();
        bool descended = false;
        while (level.next < level.names.size()) {
            const qsizetype i = level.next++;
            const QByteArray &entry = level.names[i];
            bool folder = level.types[i] == DT_DIR;
            if (level.types[i] == DT_UNKNOWN) {
                struct stat found {};
                folder =
                    ::fstatat(current, entry.constData(), &found, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(found.st_mode);
            }
            if (!folder) {
                if (::unlinkat(current, entry.constData(), 0) != 0 && errno != ENOENT)
                    complete = false;
                continue;
            }
            if (::unlinkat(current, entry.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT)
                continue;
            const int next = openFolder(current, entry.constData());
            if (next < 0) {
                complete = false;
                continue;
            }
            ::close(current);
            current = next;
            levels.append(list(current, entry));
            descended = true;
            break;
        }
        if (descended)
            continue;
        // Emptied (as far as it goes): up one, and removed there.
        if (levels.size() == 1)
            break;
        const QByteArray done = levels.takeLast().name;
        const int up = ::openat(current, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(current);
        if (up < 0)
            return false;
        current = up;
        if (::unlinkat(current, done.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT)
            complete = false;
    }
    ::close(current);
    return ::unlinkat(at, name.constData(), AT_REMOVEDIR) == 0 && complete;
}
