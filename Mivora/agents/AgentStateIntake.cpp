#include "AgentStateIntake.h"

#include "AgentPrivateState.h"
#include "CredentialStoreIndex.h"
#include "FileAccess.h"
#include "Paths.h"
#include "SouboryBridge.h"
#include "StateFiles.h"

#include "LintrelShared/crypto/Sodium.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(logAgentStateIntake, "mivora.agentstateintake")

const char *const AgentStateIntake::configName = ".claude.json";
const char *const AgentStateIntake::configStartName = "claude.json.start";
const char *const AgentStateIntake::manifestName = "intake.json";

namespace {

using Json = nlohmann::json;

// Bounds of what is read from a run's folder.
constexpr qint64 s_historyBytes = 16LL * 1024 * 1024;
constexpr qint64 s_historyLine = 64 * 1024;
// How far before the end of the user's history a run's lines taken in by an
// earlier try are looked for: what the user's own program may have added
// after them meanwhile. Only this much is read, whatever the file's size.
constexpr qint64 s_historyLookBack = 1024 * 1024;
constexpr qint64 s_configBytes = 8LL * 1024 * 1024;
constexpr qint64 s_loginBytes = 1024 * 1024;
constexpr qint64 s_firstLine = 64 * 1024;
// A file whose blocks fall this far short of its size has holes.
constexpr qint64 s_holes = 1024 * 1024;

// ~/.claude.json: what a run may change there, with the JSON type it has.
// Each only counts or dates what Claude Code has shown (tips, notices,
// release notes, surveys), or says what happened in the working folder's
// last session; none says what the program runs, loads, trusts or sends,
// which account it uses or which features it has. Everything else a run
// writes there stays with it: feature caches and gates (cachedGrowthBookFeatures,
// cachedStatsigGates, ...), update settings, the install method, the
// migration version, ids, servers, permissions, trust, other projects.
enum class Kind { Number, Text, Object, List };
struct Key {
    const char *name;
    Kind kind;
};
const Key s_configKeys[] = {
    {"numStartups", Kind::Number},
    {"promptQueueUseCount", Kind::Number},
    {"memoryUsageCount", Kind::Number},
    {"tipsHistory", Kind::Object},
    {"seenNotifications", Kind::Object},
    {"lastReleaseNotesSeen", Kind::Text},
    {"subscriptionNoticeCount", Kind::Number},
    {"feedbackSurveyState", Kind::Object},
    {"lastPlanModeUse", Kind::Number},
    {"firstStartTime", Kind::Text},
    {"claudeCodeFirstTokenDate", Kind::Text},
};
const Key s_projectKeys[] = {
    {"lastSessionId", Kind::Text},
    {"lastCost", Kind::Number},
    {"lastAPIDuration", Kind::Number},
    {"lastAPIDurationWithoutRetries", Kind::Number},
    {"lastToolDuration", Kind::Number},
    {"lastDuration", Kind::Number},
    {"lastLinesAdded", Kind::Number},
    {"lastLinesRemoved", Kind::Number},
    {"lastTotalInputTokens", Kind::Number},
    {"lastTotalOutputTokens", Kind::Number},
    {"lastTotalCacheCreationInputTokens", Kind::Number},
    {"lastTotalCacheReadInputTokens", Kind::Number},
    {"lastTotalWebSearchRequests", Kind::Number},
    {"lastModelUsage", Kind::Object},
    {"lastSessionMetrics", Kind::Object},
    {"history", Kind::List},
    {"projectOnboardingSeenCount", Kind::Number},
    {"exampleFiles", Kind::List},
    {"exampleFilesGeneratedAt", Kind::Number},
};

using FileAccess::Fd;

Fd openFolder(int at, const char *name)
{
    return Fd(StateFiles::openFolder(at, name));
}

Fd openPath(const QString &path)
{
    return Fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

QList<QByteArray> namesIn(int fd)
{
    return StateFiles::sortedNamesIn(fd);
}

enum class Read { Ok, Missing, Refused, TooLarge };

// What a step of the taking-in did to the user's state.
enum class Taken { Unchanged, Written, Failed };

// A regular file of the folder `at`, never through a link, up to `limit`.
Read readFile(int at, const char *name, qint64 limit, QByteArray *content, struct stat *seen = nullptr)
{
    const Fd fd(::openat(at, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return errno == ENOENT ? Read::Missing : Read::Refused;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return Read::Refused;
    if (info.st_size > limit)
        return Read::TooLarge;
    content->resize(qsizetype(info.st_size));
    qsizetype done = 0;
    while (done < content->size()) {
        const ssize_t n = ::read(fd.get(), content->data() + done, size_t(content->size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Read::Refused;
        if (n == 0)
            break;
        done += n;
    }
    content->resize(done);
    if (seen)
        *seen = info;
    return Read::Ok;
}

enum class Sync { ToDisk, NoNeed };

// Writes `name` in the folder `at` whole: beside it, then renamed over it
// (a rename replaces a link and never follows it).
bool replaceFile(int at, const QByteArray &name, const QByteArray &content, mode_t mode, Sync sync = Sync::ToDisk)
{
    QByteArray temporary = '.' + name + ".mivora-";
    temporary += QByteArray::number(qulonglong(::getpid())) + '-' + QByteArray::number(qulonglong(::random()));
    const Fd fd(::openat(at, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid())
        return false;
    const bool written = StateFiles::writeAll(fd.get(), content) && ::fchmod(fd.get(), mode & 07777) == 0
                         && (sync == Sync::NoNeed || ::fsync(fd.get()) == 0);
    if (!written || ::renameat(at, temporary.constData(), at, name.constData()) != 0) {
        ::unlinkat(at, temporary.constData(), 0);
        return false;
    }
    return true;
}

// The folder `name` of `at`, made when missing; never a link.
Fd folderIn(int at, const QByteArray &name)
{
    Fd fd = openFolder(at, name.constData());
    if (fd.valid())
        return fd;
    if (::mkdirat(at, name.constData(), 0700) != 0 && errno != EEXIST)
        return Fd();
    return openFolder(at, name.constData());
}

bool safeName(const QByteArray &name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.startsWith('.');
}

const Json *member(const Json &object, const std::string &key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// --- the manifest ----------------------------------------------------------

// An append to a file of the user's that a try began: the file's path in
// the user's state, and where it ended before.
struct Append {
    QByteArray path;
    qint64 from = 0;
};

struct Manifest {
    AgentStateIntake::Start start;
    QList<QByteArray> done;
    qint64 spent = 0; // of the budget, by every try so far
    QList<Append> appends;

    [[nodiscard]] const Append *appendOf(const QByteArray &path) const
    {
        const auto found =
            std::find_if(appends.begin(), appends.end(), [&path](const Append &a) { return a.path == path; });
        return found == appends.end() ? nullptr : &*found;
    }

    [[nodiscard]] QString linkOf(const QByteArray &name) const
    {
        for (const AgentStateIntake::Link &link : start.links) {
            if (link.name == name)
                return link.target;
        }
        return {};
    }
};

Json texts(const QStringList &list)
{
    Json array = Json::array();
    for (const QString &text : list)
        array.push_back(text.toStdString());
    return array;
}

QByteArray encode(const Manifest &manifest)
{
    Json copied = Json::array();
    for (const AgentStateIntake::Copied &copy : manifest.start.copied)
        copied.push_back({{"path", copy.path.toStdString()},
                          {"size", copy.size},
                          {"tail", copy.tail.toHex().toStdString()},
                          {"aside", copy.aside.toStdString()}});
    Json done = Json::array();
    for (const QByteArray &step : manifest.done)
        done.push_back(step.toStdString());
    Json links = Json::object();
    for (const AgentStateIntake::Link &link : manifest.start.links)
        links[link.name.toStdString()] = link.target.toStdString();
    Json appends = Json::array();
    for (const Append &append : manifest.appends)
        appends.push_back({{"path", append.path.toStdString()}, {"from", append.from}});
    const Json document = {{"tool", manifest.start.tool.toStdString()},
                           {"state", manifest.start.state.toStdString()},
                           {"config", manifest.start.config.toStdString()},
                           {"home", manifest.start.home.toStdString()},
                           {"login", manifest.start.login.toHex().toStdString()},
                           {"folders", texts(manifest.start.folders)},
                           {"sessions", texts(manifest.start.sessions)},
                           {"copied", copied},
                           {"links", links},
                           {"done", done},
                           {"spent", manifest.spent},
                           {"appends", appends},
                           {"configMark", manifest.start.configMark.toHex().toStdString()}};
    const std::string text = document.dump();
    return QByteArray(text.data(), qsizetype(text.size()));
}

QStringList textsOf(const Json &document, const char *key)
{
    QStringList list;
    if (const auto found = document.find(key); found != document.end() && found->is_array()) {
        for (const Json &entry : *found) {
            if (entry.is_string())
                list.append(QString::fromStdString(entry.get<std::string>()));
        }
    }
    return list;
}

std::optional<Manifest> decode(const QByteArray &bytes)
{
    const std::optional<Json> parsed = StateFiles::parseObject(bytes, 8);
    if (!parsed)
        return std::nullopt;
    const Json &document = *parsed;
    const auto text = [&document](const char *key) {
        const auto found = document.find(key);
        return found != document.end() && found->is_string() ? QString::fromStdString(found->get<std::string>())
                                                             : QString();
    };
    Manifest manifest;
    manifest.start.tool = text("tool");
    manifest.start.state = text("state");
    manifest.start.config = text("config");
    manifest.start.home = text("home");
    manifest.start.login = QByteArray::fromHex(text("login").toLatin1());
    manifest.start.configMark = QByteArray::fromHex(text("configMark").toLatin1());
    manifest.start.folders = textsOf(document, "folders");
    manifest.start.sessions = textsOf(document, "sessions");
    if (manifest.start.tool.isEmpty() || manifest.start.state.isEmpty())
        return std::nullopt;
    if (const auto copied = document.find("copied"); copied != document.end() && copied->is_array()) {
        for (const Json &entry : *copied) {
            if (entry.is_object() && entry.value("path", Json()).is_string()
                && entry.value("size", Json()).is_number_integer() && entry.value("tail", Json()).is_string())
                manifest.start.copied.append(
                    {QByteArray::fromStdString(entry["path"].get<std::string>()), entry["size"].get<qint64>(),
                     QByteArray::fromHex(QByteArray::fromStdString(entry["tail"].get<std::string>())),
                     entry.value("aside", Json()).is_string()
                         ? QString::fromStdString(entry["aside"].get<std::string>())
                         : QString()});
        }
    }
    if (const auto links = document.find("links"); links != document.end() && links->is_object()) {
        for (const auto &[name, target] : links->items()) {
            if (target.is_string())
                manifest.start.links.append(
                    {QByteArray::fromStdString(name), QString::fromStdString(target.get<std::string>())});
        }
    }
    for (const QString &step : textsOf(document, "done"))
        manifest.done.append(step.toUtf8());
    if (const auto spent = document.find("spent"); spent != document.end() && spent->is_number_integer())
        manifest.spent = std::max<qint64>(spent->get<qint64>(), 0);
    if (const auto appends = document.find("appends"); appends != document.end() && appends->is_array()) {
        for (const Json &entry : *appends) {
            if (entry.is_object() && entry.value("path", Json()).is_string()
                && entry.value("from", Json()).is_number_integer() && entry["from"].get<qint64>() >= 0)
                manifest.appends.append(
                    {QByteArray::fromStdString(entry["path"].get<std::string>()), entry["from"].get<qint64>()});
        }
    }
    return manifest;
}

// Whole, but not synced: it lies in the runtime folder, which does not
// outlive the machine, and what it guards against is the app ending
// half-way, after which the system still has every write.
bool saveManifest(const QString &run, const Manifest &manifest)
{
    const Fd folder = openPath(run);
    return folder.valid()
           && replaceFile(folder.get(), AgentStateIntake::manifestName, encode(manifest), 0600, Sync::NoNeed);
}

bool claude(const QString &tool)
{
    return tool == QLatin1String("claude-code");
}

QString megabytes(qint64 bytes)
{
    return QString::number((bytes + 999999) / 1000000);
}

// One try of a run's intake: the run's manifest, saved where the run lies,
// and what the user is told.
struct Try {
    const QString &run;
    Manifest &manifest;
    QStringList *notes = nullptr;
    QList<QByteArray> told; // the entries of the user's state it does not write to, told

    enum class Begun { Go, LeftOut, Unrecorded };

    // Before the file `path` of the user's state, which ends at `from`, is
    // written for `what`: what that costs is taken from what the run may
    // still bring back (once over every try), and where the file ended is
    // recorded before a byte is written, so that a try that does not live
    // to finish is completed by the next, never repeated.
    Begun begin(const QByteArray &path, qint64 from, qint64 cost, const QString &what)
    {
        for (Append &append : manifest.appends) {
            if (append.path != path)
                continue;
            if (append.from == from)
                return Begun::Go;
            const qint64 before = std::exchange(append.from, from);
            if (saveManifest(run, manifest))
                return Begun::Go;
            append.from = before;
            return Begun::Unrecorded;
        }
        if (cost > AgentStateIntake::budget - manifest.spent) {
            qCWarning(logAgentStateIntake) << "left out of a run's intake, over its budget:" << what << cost;
            if (notes)
                notes->append(QStringLiteral("%1 z tohoto běhu (%2 MB) jsem k agentovi neuložil: z jednoho běhu "
                                             "převezmu nejvýš %3 MB.")
                                  .arg(what, megabytes(cost), megabytes(AgentStateIntake::budget)));
            return Begun::LeftOut;
        }
        manifest.spent += cost;
        manifest.appends.append({path, from});
        if (saveManifest(run, manifest))
            return Begun::Go;
        manifest.spent -= cost;
        manifest.appends.removeLast();
        return Begun::Unrecorded;
    }
};

// What a file costs the budget: what is written of it, or its blocks
// where they are more.
qint64 costOf(const struct stat &info, qint64 written)
{
    return std::max(written, qint64(info.st_blocks) * 512 - (qint64(info.st_size) - written));
}

bool holed(const struct stat &info)
{
    return qint64(info.st_size) - qint64(info.st_blocks) * 512 > s_holes;
}

// --- transcripts -----------------------------------------------------------

// Opens (making them) the folders of `relative` in `at`; the file's own name in `base`.
Fd parentIn(int at, const QByteArray &relative, QByteArray *base, bool make)
{
    const QList<QByteArray> parts = relative.split('/');
    Fd current(::dup(at));
    for (qsizetype i = 0; i + 1 < parts.size() && current.valid(); ++i) {
        if (!safeName(parts[i]))
            return Fd();
        current = make ? folderIn(current.get(), parts[i]) : openFolder(current.get(), parts[i].constData());
    }
    *base = parts.last();
    return safeName(*base) ? std::move(current) : Fd();
}

// The first line of a Codex transcript says where its session started.
bool startedIn(int fd, const QStringList &folders)
{
    QByteArray first(qsizetype(s_firstLine), Qt::Uninitialized);
    const ssize_t n = ::pread(fd, first.data(), size_t(first.size()), 0);
    if (n <= 0)
        return false;
    first.truncate(qsizetype(n));
    const qsizetype end = first.indexOf('\n');
    if (end < 0)
        return false;
    const std::optional<Json> line = StateFiles::parseObject(first.left(end), 64);
    const Json *payload = line ? member(*line, "payload") : nullptr;
    const Json *cwd = payload ? member(*payload, "cwd") : nullptr;
    return cwd && cwd->is_string() && folders.contains(QString::fromStdString(cwd->get<std::string>()));
}

// The transcripts of the run's sessions in the working folder's project,
// and the one it resumed, where the user has it.
QList<QByteArray> transcriptsOf(int state, const Manifest &manifest)
{
    QList<QByteArray> found;
    for (const AgentStateIntake::Copied &copied : manifest.start.copied)
        found.append(copied.path);
    const QStringList &sessions = manifest.start.sessions;
    if (claude(manifest.start.tool)) {
        QList<QByteArray> projects;
        for (const QString &folder : manifest.start.folders) {
            const QByteArray name = AgentStateIntake::projectName(folder);
            if (!projects.contains(name))
                projects.append(name);
        }
        for (const QByteArray &project : projects) {
            for (const QString &session : sessions) {
                const QByteArray relative = "projects/" + project + '/' + session.toUtf8() + ".jsonl";
                QByteArray base;
                const Fd folder = parentIn(state, relative, &base, false);
                struct stat info {};
                if (folder.valid() && ::fstatat(folder.get(), base.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
                    && S_ISREG(info.st_mode) && !found.contains(relative))
                    found.append(relative);
            }
        }
        return found;
    }
    // Codex: sessions/<year>/<month>/<day>/rollout-<time>-<id>.jsonl.
    const std::function<void(int, const QByteArray &, int)> search = [&](int at, const QByteArray &relative,
                                                                         int levels) {
        for (const QByteArray &name : namesIn(at)) {
            if (!safeName(name))
                continue;
            if (levels > 0) {
                const Fd sub = openFolder(at, name.constData());
                if (sub.valid())
                    search(sub.get(), relative + '/' + name, levels - 1);
                continue;
            }
            const bool ours =
                name.startsWith("rollout-") && std::any_of(sessions.begin(), sessions.end(), [&](const QString &id) {
                    return !id.isEmpty() && name.endsWith('-' + id.toUtf8() + ".jsonl");
                });
            struct stat info {};
            if (ours && ::fstatat(at, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)
                && !found.contains(relative + '/' + name))
                found.append(relative + '/' + name);
        }
    };
    const Fd folder = openFolder(state, "sessions");
    if (folder.valid())
        search(folder.get(), "sessions", 3);
    return found;
}

// Appends `length` bytes of `in` from `offset` to the open file `out` of
// `size` bytes; what a failed write added is cut off again.
bool appendTo(int out, qint64 size, int in, qint64 offset, qint64 length)
{
    if (StateFiles::appendRange(in, offset, length, out) && ::fsync(out) == 0)
        return true;
    struct stat info {};
    if (::fstat(out, &info) == 0 && info.st_size > size && info.st_size <= size + length)
        (void)::ftruncate(out, off_t(size));
    return false;
}

// --- the user's entries ------------------------------------------------------

QString homeOf(const Manifest &manifest)
{
    if (!manifest.start.home.isEmpty())
        return manifest.start.home;
    const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
    return home.isEmpty() ? QDir::cleanPath(QDir::homePath()) : home;
}

// The folder that holds the entry `name` of the user's state as the user
// keeps it, and its name there (`base`): the state folder `into` itself, or
// where the user's own link there leads, when it still leads where it led
// as the run was made and that is a place the app writes to. Invalid with
// `refusal` set where the link is not followed (told, never tried again),
// or with `failure` set where the place cannot be opened now.
Fd holderOf(int into, const Manifest &manifest, const QByteArray &name, QByteArray *base, QString *refusal,
            QString *failure)
{
    struct stat info {};
    if (::fstatat(into, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(info.st_mode)) {
        *base = name;
        return Fd(::dup(into));
    }
    const QString entry = manifest.start.state + QLatin1Char('/') + QFile::decodeName(name);
    const QString target =
        AgentStateIntake::userEntry(manifest.start.state, name, homeOf(manifest), manifest.start.folders, refusal);
    if (target.isEmpty())
        return Fd();
    // Made or changed since the run was made: nothing proves it the user's.
    if (target != manifest.linkOf(name)) {
        *refusal = QStringLiteral("%1 teď vede jinam než na začátku běhu (do %2)").arg(entry, target);
        return Fd();
    }
    const QByteArray native = QFile::encodeName(target);
    const qsizetype slash = native.lastIndexOf('/');
    *base = native.mid(slash + 1);
    Fd holder(::open(slash <= 0 ? "/" : native.left(slash).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!holder.valid())
        *failure = QStringLiteral("složku %1 nejde otevřít").arg(QFileInfo(target).absolutePath());
    return holder;
}

// The folders of `relative` (below an entry of the user's state, opened as
// holderOf finds it), made where `make` says; the file's own name in `base`.
Fd userParentIn(int into, const Manifest &manifest, const QByteArray &relative, QByteArray *base, bool make,
                QString *refusal, QString *failure)
{
    const qsizetype slash = relative.indexOf('/');
    if (slash <= 0)
        return Fd();
    QByteArray entry;
    const Fd holder = holderOf(into, manifest, relative.left(slash), &entry, refusal, failure);
    if (!holder.valid())
        return Fd();
    const Fd top = make && entry == relative.left(slash) ? folderIn(holder.get(), entry)
                                                         : openFolder(holder.get(), entry.constData());
    if (!top.valid())
        return Fd();
    return parentIn(top.get(), relative.mid(slash + 1), base, make);
}

// What a try tells of an entry of the user's state it does not write to,
// once per entry.
void refuse(Try &attempt, const QByteArray &entry, const QString &refusal)
{
    if (attempt.told.contains(entry))
        return;
    attempt.told.append(entry);
    qCWarning(logAgentStateIntake) << "an entry of the user's state is not written to:" << refusal;
    if (attempt.notes)
        attempt.notes->append(
            QStringLiteral("%1 z tohoto běhu jsem k agentovi neuložil: %2.")
                .arg(entry == "history.jsonl" ? QStringLiteral("Historii příkazů") : QStringLiteral("Přepisy relací"),
                     refusal));
}

// --- transcripts -------------------------------------------------------------

Taken takeTranscript(int from, int into, const QByteArray &relative, const AgentStateIntake::Copied *copied,
                     Try &attempt, QString *failure)
{
    const Manifest &manifest = attempt.manifest;
    QByteArray base;
    const Fd source = parentIn(from, relative, &base, false);
    Fd run(source.valid() ? ::openat(source.get(), base.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
                          : -1);
    struct stat runInfo {};
    // A copy kept on the disk: the run's state holds a link to it (or, when
    // the run removed that, nothing), and it is read where the app put it.
    // A file the run made in the link's place is the run's transcript.
    if (copied && !copied->aside.isEmpty()
        && (!run.valid() || (::fstat(run.get(), &runInfo) == 0 && !S_ISREG(runInfo.st_mode))))
        run = Fd(::open(QFile::encodeName(copied->aside).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!run.valid() || ::fstat(run.get(), &runInfo) != 0 || !S_ISREG(runInfo.st_mode) || holed(runInfo)) {
        qCWarning(logAgentStateIntake) << "a run's transcript is no file that can be taken in:" << relative;
        return Taken::Unchanged; // nothing of it is taken, and nothing to try again
    }
    const qint64 runSize = runInfo.st_size;
    if (!copied && !claude(manifest.start.tool) && !startedIn(run.get(), manifest.start.folders)) {
        qCWarning(logAgentStateIntake) << "a run's session did not start in its folder, not taken in:" << relative;
        return Taken::Unchanged;
    }
    QString refusal;
    const Fd target = userParentIn(into, manifest, relative, &base, true, &refusal, failure);
    if (!target.valid()) {
        if (!refusal.isEmpty()) {
            refuse(attempt, relative.left(relative.indexOf('/')), refusal);
            return Taken::Unchanged;
        }
        if (failure->isEmpty())
            *failure = QStringLiteral("složku pro %1 nejde vytvořit").arg(QFile::decodeName(relative));
        return Taken::Failed;
    }
    const QString what = QStringLiteral("Přepis relace %1").arg(QFile::decodeName(base.chopped(6)));
    const QString notWritten = QStringLiteral("%1 nejde zapsat").arg(QFile::decodeName(relative));
    const auto begin = [&](qint64 at, qint64 cost) {
        const Try::Begun begun = attempt.begin(relative, at, cost, what);
        if (begun == Try::Begun::Unrecorded)
            *failure = QStringLiteral("záznam běhu nejde zapsat");
        return begun;
    };
    Fd mine(::openat(target.get(), base.constData(), O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!mine.valid() && errno == ENOENT && !copied) {
        // A new session: made here, a piece at a time.
        if (const Try::Begun begun = begin(0, costOf(runInfo, runSize)); begun != Try::Begun::Go)
            return begun == Try::Begun::LeftOut ? Taken::Unchanged : Taken::Failed;
        mine = Fd(::openat(target.get(), base.constData(),
                           O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (mine.valid() && appendTo(mine.get(), 0, run.get(), 0, runSize))
            return Taken::Written;
        if (mine.valid())
            ::unlinkat(target.get(), base.constData(), 0);
        *failure = notWritten;
        return Taken::Failed;
    }
    struct stat info {};
    if (!mine.valid() || ::fstat(mine.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        if (!mine.valid() && errno == ENOENT)
            return Taken::Unchanged; // the user removed the session meanwhile
        *failure = QStringLiteral("%1 nejde přečíst").arg(QFile::decodeName(relative));
        return Taken::Failed;
    }
    const qint64 size = info.st_size;
    if (!copied) {
        // Made by an earlier try, perhaps cut short: the rest of it.
        if (size > runSize || !StateFiles::sameRange(mine.get(), 0, run.get(), 0, size)) {
            qCWarning(logAgentStateIntake)
                << "a run's transcript has the name of another one, not taken in:" << relative;
            return Taken::Unchanged;
        }
        if (size == runSize)
            return Taken::Unchanged;
        if (const Try::Begun begun = begin(0, costOf(runInfo, runSize - size)); begun != Try::Begun::Go)
            return begun == Try::Begun::LeftOut ? Taken::Unchanged : Taken::Failed;
        if (!appendTo(mine.get(), size, run.get(), size, runSize - size)) {
            *failure = notWritten;
            return Taken::Failed;
        }
        return Taken::Written;
    }
    // A resumed session: what the run added after the copy it got, appended
    // once, and only while the user's file still begins as that copy ended.
    const qint64 at = copied->size;
    const qint64 added = runSize - at;
    if (added <= 0)
        return Taken::Unchanged;
    if (size < at || StateFiles::hashBefore(mine.get(), at, AgentStateIntake::tailBytes) != copied->tail
        || StateFiles::hashBefore(run.get(), at, AgentStateIntake::tailBytes) != copied->tail) {
        qCWarning(logAgentStateIntake) << "a resumed session changed since the run got it, not taken in:" << relative;
        return Taken::Unchanged;
    }
    // Begun by an earlier try, which may have been cut short anywhere, in
    // the middle of a line too: whatever it got to stays, the rest follows.
    if (const Append *earlier = manifest.appendOf(relative); earlier && earlier->from >= at && size >= earlier->from) {
        const qint64 start = earlier->from;
        const qint64 there = std::min(size - start, added);
        if (StateFiles::sameRange(mine.get(), start, run.get(), at, there)) {
            if (there == added)
                return Taken::Unchanged;
            if (size == start + there) {
                if (!appendTo(mine.get(), size, run.get(), at + there, added - there)) {
                    *failure = notWritten;
                    return Taken::Failed;
                }
                return Taken::Written;
            }
        }
    }
    // Taken in before (right after the copy, or after what the user's own
    // program added meanwhile).
    if (size >= at + added
        && (StateFiles::sameRange(mine.get(), at, run.get(), at, added)
            || (size > at + added && StateFiles::sameRange(mine.get(), size - added, run.get(), at, added))))
        return Taken::Unchanged;
    if (const Try::Begun begun = begin(size, costOf(runInfo, added)); begun != Try::Begun::Go)
        return begun == Try::Begun::LeftOut ? Taken::Unchanged : Taken::Failed;
    if (!appendTo(mine.get(), size, run.get(), at, added)) {
        *failure = notWritten;
        return Taken::Failed;
    }
    return Taken::Written;
}

Taken takeTranscripts(int from, int into, Try &attempt, QString *failure)
{
    Taken outcome = Taken::Unchanged;
    const Manifest &manifest = attempt.manifest;
    for (const QByteArray &relative : transcriptsOf(from, manifest)) {
        const AgentStateIntake::Copied *copied = nullptr;
        for (const AgentStateIntake::Copied &copy : manifest.start.copied) {
            if (copy.path == relative)
                copied = &copy;
        }
        const Taken taken = takeTranscript(from, into, relative, copied, attempt, failure);
        if (taken == Taken::Failed)
            return Taken::Failed;
        if (taken == Taken::Written)
            outcome = Taken::Written;
    }
    return outcome;
}

// --- history -----------------------------------------------------------------

// Whether a history line is the run's own: Claude Code's says the folder
// (`project`), Codex's the session (`session_id`).
bool ownLine(const Json &line, const Manifest &manifest)
{
    const Json *whose = member(line, claude(manifest.start.tool) ? "project" : "session_id");
    if (!whose || !whose->is_string())
        return false;
    const QString value = QString::fromStdString(whose->get<std::string>());
    return claude(manifest.start.tool) ? manifest.start.folders.contains(value)
                                       : manifest.start.sessions.contains(value);
}

// Writes `bytes` at the end of the user's history, which ends at `size`;
// what a failed write added is cut off again, so that no half line stays
// for the user's own program to write after.
bool appendLines(int mine, qint64 size, const QByteArray &bytes)
{
    if (StateFiles::writeAll(mine, bytes) && ::fsync(mine) == 0)
        return true;
    struct stat now {};
    if (::fstat(mine, &now) == 0 && now.st_size > size && now.st_size <= size + bytes.size())
        (void)::ftruncate(mine, off_t(size));
    return false;
}

Taken takeHistory(int from, int into, Try &attempt, QString *failure)
{
    const Manifest &manifest = attempt.manifest;
    QByteArray run;
    if (readFile(from, "history.jsonl", s_historyBytes, &run) != Read::Ok)
        return Taken::Unchanged;
    // Only the run's own lines that are JSON objects, each of bounded length.
    QByteArray added;
    for (const QByteArray &line : run.split('\n')) {
        if (line.trimmed().isEmpty() || line.size() > s_historyLine)
            continue;
        const std::optional<Json> parsed = StateFiles::parseObject(line, 64);
        if (parsed && ownLine(*parsed, manifest))
            added += line + '\n';
    }
    if (added.isEmpty())
        return Taken::Unchanged;
    QByteArray base;
    QString refusal;
    const Fd holder = holderOf(into, manifest, "history.jsonl", &base, &refusal, failure);
    if (!holder.valid()) {
        if (!refusal.isEmpty()) {
            refuse(attempt, "history.jsonl", refusal);
            return Taken::Unchanged;
        }
        return Taken::Failed;
    }
    const Fd mine(::openat(holder.get(), base.constData(),
                           O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    struct stat info {};
    if (!mine.valid() || ::fstat(mine.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        *failure = QStringLiteral("history.jsonl nejde přečíst");
        return Taken::Failed;
    }
    const qint64 size = info.st_size;
    const auto read = [&mine](qint64 at, qint64 length, QByteArray *bytes) {
        bytes->resize(qsizetype(length));
        return ::pread(mine.get(), bytes->data(), size_t(length), off_t(at)) == ssize_t(length);
    };
    // Begun by an earlier try, which may have been cut short in the middle
    // of a line: the rest of it.
    if (const Append *earlier = manifest.appendOf("history.jsonl"); earlier && size >= earlier->from) {
        const qint64 start = earlier->from;
        QByteArray before;
        QByteArray ours = added;
        if (start > 0 && read(start - 1, 1, &before) && before != "\n")
            ours.prepend('\n');
        const qint64 there = std::min<qint64>(size - start, ours.size());
        QByteArray written;
        if (read(start, there, &written) && written == ours.left(qsizetype(there))) {
            if (there == ours.size())
                return Taken::Unchanged;
            if (size == start + there) {
                if (!appendLines(mine.get(), size, ours.mid(qsizetype(there)))) {
                    *failure = QStringLiteral("history.jsonl nejde zapsat");
                    return Taken::Failed;
                }
                return Taken::Written;
            }
        }
    }
    // Taken in before: the lines stand together near its end (the user's
    // own program may have added some after them meanwhile).
    const qint64 window = std::min<qint64>(size, added.size() + s_historyLookBack);
    QByteArray tail;
    if (!read(size - window, window, &tail)) {
        *failure = QStringLiteral("history.jsonl nejde přečíst");
        return Taken::Failed;
    }
    if (tail.contains(added))
        return Taken::Unchanged;
    if (!tail.isEmpty() && !tail.endsWith('\n'))
        added.prepend('\n');
    tail.clear();
    switch (attempt.begin("history.jsonl", size, added.size(), QStringLiteral("Historie příkazů"))) {
    case Try::Begun::Go:
        break;
    case Try::Begun::LeftOut:
        return Taken::Unchanged;
    case Try::Begun::Unrecorded:
        *failure = QStringLiteral("záznam běhu nejde zapsat");
        return Taken::Failed;
    }
    if (!appendLines(mine.get(), size, added)) {
        *failure = QStringLiteral("history.jsonl nejde zapsat");
        return Taken::Failed;
    }
    return Taken::Written;
}

// --- ~/.claude.json ----------------------------------------------------------

bool same(const Json *a, const Json *b)
{
    return (!a && !b) || (a && b && *a == *b);
}

bool ofKind(const Json &value, Kind kind)
{
    switch (kind) {
    case Kind::Number:
        return value.is_number();
    case Kind::Text:
        return value.is_string();
    case Kind::Object:
        return value.is_object();
    case Kind::List:
        return value.is_array();
    }
    return false;
}

// The keys a run may change that this run set, of the right kind, applied
// to `mine` (the user's file as it is now): at the top, and of the working
// folder's project only. Claude Code never removes them; a run that did is
// not followed.
bool mergeConfig(const Json &start, const Json &run, Json &mine, const QStringList &folders)
{
    bool changed = false;
    for (const Key &entry : s_configKeys) {
        const std::string key = entry.name;
        const Json *after = member(run, key);
        if (!after || !ofKind(*after, entry.kind) || same(member(start, key), after) || same(member(mine, key), after))
            continue;
        mine[key] = *after;
        changed = true;
    }
    const Json *runProjects = member(run, "projects");
    if (!runProjects || !runProjects->is_object())
        return changed;
    const Json *startProjects = member(start, "projects");
    for (const QString &folder : folders) {
        const std::string path = folder.toStdString();
        const Json *project = member(*runProjects, path);
        if (!project || !project->is_object())
            continue;
        const Json *before = startProjects ? member(*startProjects, path) : nullptr;
        for (const Key &entry : s_projectKeys) {
            const std::string key = entry.name;
            const Json *after = member(*project, key);
            if (!after || !ofKind(*after, entry.kind) || same(before ? member(*before, key) : nullptr, after))
                continue;
            Json &projects = mine["projects"];
            if (!projects.is_object())
                projects = Json::object();
            Json &own = projects[path];
            if (!own.is_object())
                own = Json::object();
            if (same(member(own, key), after))
                continue;
            own[key] = *after;
            changed = true;
        }
    }
    return changed;
}

// The folder of a path, opened, and the path's own name.
Fd folderOf(const QString &path, QByteArray *base)
{
    const QByteArray native = QFile::encodeName(path);
    const qsizetype slash = native.lastIndexOf('/');
    *base = native.mid(slash + 1);
    return Fd(::open(slash <= 0 ? "/" : native.left(slash).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

Taken takeConfig(int from, const QString &run, const QString &config, const QByteArray &mark,
                 const QStringList &folders, const StateFiles::Wait &lockWait, QStringList *notes, QString *failure)
{
    // Not written since the run got it: nothing to read, let alone parse.
    if (!mark.isEmpty() && AgentStateIntake::fileMark(from, AgentStateIntake::configName) == mark)
        return Taken::Unchanged;
    const Fd runFolder = openPath(run);
    QByteArray startBytes;
    if (!runFolder.valid()
        || readFile(runFolder.get(), AgentStateIntake::configStartName, s_configBytes, &startBytes) != Read::Ok)
        startBytes = "{}";
    QByteArray runBytes;
    const Read readRun = readFile(from, AgentStateIntake::configName, s_configBytes, &runBytes);
    if (readRun == Read::TooLarge)
        qCWarning(logAgentStateIntake) << "a run's Claude Code configuration is larger than" << s_configBytes
                                       << "bytes; nothing of it is taken in";
    if (readRun != Read::Ok || runBytes == startBytes)
        return Taken::Unchanged; // unreadable, or as the run got it: nothing to parse
    const std::optional<Json> start = StateFiles::parseObject(startBytes);
    const std::optional<Json> after = StateFiles::parseObject(runBytes);
    if (!after)
        return Taken::Unchanged; // left unreadable: nothing of it is taken
    QByteArray base;
    const Fd folder = folderOf(config, &base);
    if (!folder.valid()) {
        *failure = QStringLiteral("složka souboru %1 chybí").arg(config);
        return Taken::Failed;
    }
    // Read, merged and renamed in under the lock the user's own Claude Code
    // takes for each change of it, so that none of its changes is lost.
    const StateFiles::ConfigLock lock(config, lockWait);
    if (!lock.isHeld()) {
        qCWarning(logAgentStateIntake) << "Claude Code's lock on its configuration is not taken:" << config
                                       << int(lock.outcome());
        if (lock.mayComeLater()) {
            *failure = lock.reason();
            return Taken::Failed;
        }
        // No holder ever releases it: another try would meet it too.
        if (notes)
            notes->append(QStringLiteral("Počítadla a údaje o pracovní složce z tohoto běhu jsem nezapsal do %1: %2.")
                              .arg(config, lock.reason()));
        return Taken::Unchanged;
    }
    QByteArray mineBytes;
    struct stat info {};
    const Read read = readFile(folder.get(), base.constData(), s_configBytes, &mineBytes, &info);
    if (read == Read::TooLarge) {
        qCWarning(logAgentStateIntake) << "Claude Code's configuration is larger than" << s_configBytes
                                       << "bytes; a run's changes of it are not taken in:" << config;
        return Taken::Unchanged;
    }
    if (read == Read::Refused) {
        *failure = QStringLiteral("%1 nejde přečíst").arg(config);
        return Taken::Failed;
    }
    std::optional<Json> mine =
        read == Read::Missing ? std::optional<Json>(Json::object()) : StateFiles::parseObject(mineBytes);
    if (!mine) {
        // The user's own file is no JSON object now: it is not touched.
        qCWarning(logAgentStateIntake) << "Claude Code's configuration is unreadable, nothing taken into it:" << config;
        return Taken::Unchanged;
    }
    if (!mergeConfig(start ? *start : Json::object(), *after, *mine, folders))
        return Taken::Unchanged;
    const std::string text = mine->dump(2, ' ', false, Json::error_handler_t::replace);
    if (!replaceFile(folder.get(), base, QByteArray(text.data(), qsizetype(text.size())),
                     read == Read::Ok ? info.st_mode : 0600)) {
        *failure = QStringLiteral("%1 nejde zapsat").arg(config);
        return Taken::Failed;
    }
    return Taken::Written;
}

// --- the login ---------------------------------------------------------------

// A login the run changed is never taken in: everything in the run's
// files is the run's to write, so nothing there proves the account is the
// user's. The run got no refresh token (AgentLogin), so the user's own
// login stays as it was whatever the run did with its copy.
Taken takeLogin(int from, const Manifest &manifest)
{
    const bool claudeCode = claude(manifest.start.tool);
    QByteArray runBytes;
    if (manifest.start.login.isEmpty()
        || readFile(from, claudeCode ? ".credentials.json" : "auth.json", s_loginBytes, &runBytes) != Read::Ok)
        return Taken::Unchanged;
    const bool changed = AgentStateIntake::hashOf(runBytes) != manifest.start.login;
    sodium_memzero(runBytes.data(), size_t(runBytes.size()));
    if (changed)
        qCInfo(logAgentStateIntake) << "a run changed its login; it is not taken in";
    return Taken::Unchanged;
}

// --- what no step takes ------------------------------------------------------

// Removes from the run's state what no step takes (debug logs, file
// history, caches, links to the user's entries, other projects' sessions,
// sessions it did not report...), so that an intake that cannot finish
// does not hold the runtime folder full.
void freeTheRest(int state, const Manifest &manifest)
{
    const bool claudeCode = claude(manifest.start.tool);
    const QList<QByteArray> kept =
        claudeCode ? QList<QByteArray>{"projects", "history.jsonl", ".claude.json", ".credentials.json"}
                   : QList<QByteArray>{"sessions", "history.jsonl", "auth.json"};
    for (const QByteArray &name : namesIn(state)) {
        if (!kept.contains(name))
            AgentPrivateState::removeAt(state, name);
    }
    const QList<QByteArray> transcripts = transcriptsOf(state, manifest);
    const std::function<void(int, const QByteArray &, int)> prune = [&](int at, const QByteArray &relative,
                                                                        int levels) {
        for (const QByteArray &name : namesIn(at)) {
            const QByteArray path = relative + '/' + name;
            const bool holds = std::any_of(transcripts.begin(), transcripts.end(),
                                           [&path](const QByteArray &t) { return t.startsWith(path + '/'); });
            if (holds && levels > 0) {
                const Fd sub = openFolder(at, name.constData());
                if (sub.valid())
                    prune(sub.get(), path, levels - 1);
            } else if (!holds && !transcripts.contains(path)) {
                AgentPrivateState::removeAt(at, name);
            }
        }
    };
    const QByteArray top = claudeCode ? QByteArrayLiteral("projects") : QByteArrayLiteral("sessions");
    const Fd folder = openFolder(state, top.constData());
    if (folder.valid())
        prune(folder.get(), top, claudeCode ? 1 : 3);
}

} // namespace

QByteArray AgentStateIntake::hashOf(const QByteArray &content)
{
    lintrel::ensureSodium();
    QByteArray hash(crypto_hash_sha256_BYTES, Qt::Uninitialized);
    crypto_hash_sha256(reinterpret_cast<unsigned char *>(hash.data()),
                       reinterpret_cast<const unsigned char *>(content.constData()), quint64(content.size()));
    return hash;
}

QByteArray AgentStateIntake::fileMark(int at, const char *name)
{
    struct stat info {};
    if (::fstatat(at, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
        return {};
    QByteArray mark;
    for (const qint64 value :
         {qint64(info.st_dev), qint64(info.st_ino), qint64(info.st_size), qint64(info.st_mtim.tv_sec),
          qint64(info.st_mtim.tv_nsec), qint64(info.st_ctim.tv_sec), qint64(info.st_ctim.tv_nsec)})
        mark += QByteArray::number(value) + ':';
    return mark;
}

QStringList AgentStateIntake::configKeys()
{
    QStringList keys;
    for (const Key &key : s_configKeys)
        keys.append(QString::fromLatin1(key.name));
    return keys;
}

QStringList AgentStateIntake::projectKeys()
{
    QStringList keys;
    for (const Key &key : s_projectKeys)
        keys.append(QString::fromLatin1(key.name));
    return keys;
}

QByteArray AgentStateIntake::projectName(const QString &path)
{
    // As Claude Code names it: each UTF-16 unit but an ASCII letter or digit
    // becomes "-" (a letter outside the basic plane two); a long name is cut
    // and told apart by a hash of the whole path, its string hash (31 times
    // the hash so far plus the unit, in 32 bits) as a magnitude in base 36.
    QByteArray name(path.size(), '-');
    qint32 hash = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path.at(i).unicode();
        hash = qint32(quint32(hash) * 31U + unit);
        if ((unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9'))
            name[i] = char(unit);
    }
    if (name.size() <= projectNameLength)
        return name;
    name.truncate(projectNameLength);
    return name + '-' + QByteArray::number(std::abs(qint64(hash)), 36);
}

QList<QByteArray> AgentStateIntake::followedEntries(const QString &tool)
{
    return claude(tool) ? QList<QByteArray>{"projects", "history.jsonl"}
                        : QList<QByteArray>{"sessions", "history.jsonl"};
}

QString AgentStateIntake::userEntry(const QString &state, const QByteArray &name, const QString &home,
                                    const QStringList &folders, QString *refusal)
{
    const QString entry = state + QLatin1Char('/') + QFile::decodeName(name);
    const QFileInfo info(entry);
    if (!info.isSymLink())
        return {};
    const bool file = name.endsWith(".jsonl");
    QString target = info.canonicalFilePath();
    if (target.isEmpty() && file && !QFileInfo(info.symLinkTarget()).isSymLink()) {
        // A history the user's program has not made yet: made where the
        // link leads, in a folder that is there.
        const QString folder = QFileInfo(QFileInfo(info.symLinkTarget()).absolutePath()).canonicalFilePath();
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            target = folder + QLatin1Char('/') + QFileInfo(info.symLinkTarget()).fileName();
    }
    const auto refused = [refusal](const QString &why) {
        if (refusal)
            *refusal = why;
        return QString();
    };
    if (target.isEmpty())
        return refused(QStringLiteral("%1 vede na %2, které neexistuje").arg(entry, info.symLinkTarget()));
    const QFileInfo end(target);
    if (end.exists() && (file ? !end.isFile() : !end.isDir()))
        return refused(QStringLiteral("%1 vede na %2, které není %3")
                           .arg(entry, target, file ? QStringLiteral("soubor") : QStringLiteral("složka")));
    // Examined like any place the app writes to.
    if (Paths::liesIn(home, target))
        return refused(QStringLiteral("%1 vede do domovské složky nebo nad ni (%2)").arg(entry, target));
    for (const QString &folder : folders) {
        if (!folder.isEmpty() && Paths::liesIn(target, folder))
            return refused(QStringLiteral("%1 vede do pracovní složky úkolu (%2)").arg(entry, target));
    }
    for (const QString &fragment : SouboryBridge::zakazaneCesty()) {
        if (target.contains(fragment))
            return refused(QStringLiteral("%1 vede mezi přihlašovací údaje (%2)").arg(entry, target));
    }
    for (const CredentialStoreIndex::Place &place :
         CredentialStoreIndex::placesNow(SouboryBridge::zakazaneCesty(), home)) {
        if (Paths::liesIn(target, place.path))
            return refused(QStringLiteral("%1 vede mezi přihlašovací údaje (%2)").arg(entry, target));
    }
    return target;
}

void AgentStateIntake::removeTemporaries(const QString &folder)
{
    const Fd fd = openPath(folder);
    if (!fd.valid())
        return;
    for (const QByteArray &name : namesIn(fd.get())) {
        // ".<name>.mivora-<pid>-<n>"
        const qsizetype mark = name.lastIndexOf(".mivora-");
        if (!name.startsWith('.') || mark <= 1)
            continue;
        const QList<QByteArray> parts = name.mid(mark + 8).split('-');
        bool pidOk = false;
        bool nOk = false;
        const qlonglong pid = parts.size() == 2 ? parts[0].toLongLong(&pidOk) : 0;
        if (parts.size() == 2)
            (void)parts[1].toULongLong(&nOk);
        if (!pidOk || !nOk || pid <= 0 || pid == ::getpid() || (::kill(pid_t(pid), 0) == 0 || errno == EPERM))
            continue; // not ours, or its process still lives
        struct stat info {};
        if (::fstatat(fd.get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)
            && ::unlinkat(fd.get(), name.constData(), 0) == 0)
            qCInfo(logAgentStateIntake) << "removed a temporary file an earlier run of the app left:"
                                        << folder + QLatin1Char('/') + QFile::decodeName(name);
    }
}

bool AgentStateIntake::writeStart(const QString &run, const Start &start)
{
    Manifest manifest;
    manifest.start = start;
    return saveManifest(run, manifest);
}

bool AgentStateIntake::takeIn(const QString &run, QString *failure, QStringList *notes, const QStringList &reported,
                              const StateFiles::Wait &lockWait)
{
    QString reason;
    const auto fail = [&](const QString &why) {
        if (failure)
            *failure = why;
        qCWarning(logAgentStateIntake) << "a run's state could not be taken in, kept for another try:" << run << why;
        return false;
    };
    const auto notTaken = [](const QString &why) { return QStringLiteral("stav se nepodařilo převzít (%1)").arg(why); };
    const Fd runFolder = openPath(run);
    QByteArray bytes;
    if (!runFolder.valid() || readFile(runFolder.get(), manifestName, 1024 * 1024, &bytes) != Read::Ok)
        return fail(notTaken(QStringLiteral("chybí záznam běhu")));
    std::optional<Manifest> manifest = decode(bytes);
    if (!manifest)
        return fail(notTaken(QStringLiteral("záznam běhu je poškozený")));
    const Fd from = openFolder(runFolder.get(), "state");
    if (!from.valid())
        return true; // nothing of the run's is left
    // The sessions the run reported are recorded before any step, for a
    // later try to know them too.
    bool more = false;
    for (const QString &session : reported) {
        if (!session.isEmpty() && !session.contains(QLatin1Char('/')) && !manifest->start.sessions.contains(session)) {
            manifest->start.sessions.append(session);
            more = true;
        }
    }
    if (more && !saveManifest(run, *manifest))
        return fail(notTaken(QStringLiteral("záznam běhu nejde zapsat")));
    freeTheRest(from.get(), *manifest);
    // The user's state folder, made should it be missing (a first run).
    Fd into = openPath(manifest->start.state);
    if (!into.valid() && errno == ENOENT && ::mkdir(QFile::encodeName(manifest->start.state).constData(), 0700) == 0)
        into = openPath(manifest->start.state);
    if (!into.valid())
        return fail(notTaken(QStringLiteral("složku %1 nejde otevřít").arg(manifest->start.state)));

    Try attempt{run, *manifest, notes, {}};
    const QString program = claude(manifest->start.tool) ? QStringLiteral("Claude Code") : QStringLiteral("Codex");
    struct Step {
        const char *name;
        std::function<Taken(QString *)> run;
        QString told; // what was not taken in when it fails, with %1 for the cause
    };
    const std::vector<Step> steps = {
        {"transcripts", [&](QString *why) { return takeTranscripts(from.get(), into.get(), attempt, why); },
         QStringLiteral(
             "přepis relace se nepodařilo uložit k agentovi (%1), takže tvůj vlastní %2 relaci zatím nenajde")
             .arg(QStringLiteral("%1"), program)},
        {"history", [&](QString *why) { return takeHistory(from.get(), into.get(), attempt, why); },
         QStringLiteral("do historie příkazů se nepodařilo zapsat (%1)")},
        {"config",
         [&](QString *why) {
             return !claude(manifest->start.tool) || manifest->start.config.isEmpty()
                        ? Taken::Unchanged
                        : takeConfig(from.get(), run, manifest->start.config, manifest->start.configMark,
                                     manifest->start.folders, lockWait, notes, why);
         },
         QStringLiteral("počítadla a údaje o pracovní složce se nepodařilo zapsat do %1 (%2)")
             .arg(manifest->start.config, QStringLiteral("%1"))},
        {"login", [&](QString *) { return takeLogin(from.get(), *manifest); }, QString()},
    };
    // A step that wrote is recorded before the next one starts; one that
    // changed nothing is recorded with it, or when a later step fails. Each
    // step is idempotent by content as well, and records where it began
    // each append, so a try cut short costs a look, never a second copy.
    bool recordBehind = false;
    for (const Step &step : steps) {
        if (manifest->done.contains(step.name))
            continue;
        reason.clear();
        const Taken taken = step.run(&reason);
        if (taken == Taken::Failed) {
            if (recordBehind)
                saveManifest(run, *manifest);
            if (reason.isEmpty())
                reason = QStringLiteral("neznámá chyba");
            // What an earlier step did take in is said too: the user's own
            // program finds it.
            const QByteArray entry = claude(manifest->start.tool) ? "projects" : "sessions";
            const bool transcripts = manifest->done.contains("transcripts") && !attempt.told.contains(entry);
            const bool history = manifest->done.contains("history") && !attempt.told.contains("history.jsonl");
            const QString saved = transcripts && history ? QStringLiteral("přepis relace a historie příkazů jsou "
                                                                          "uložené, ale ")
                                  : transcripts          ? QStringLiteral("přepis relace je uložený, ale ")
                                  : history              ? QStringLiteral("historie příkazů je uložená, ale ")
                                                         : QString();
            return fail(step.told.isEmpty() ? notTaken(reason) : saved + step.told.arg(reason));
        }
        manifest->done.append(step.name);
        recordBehind = true;
        if (taken == Taken::Written) {
            if (!saveManifest(run, *manifest))
                return fail(notTaken(QStringLiteral("záznam běhu nejde zapsat")));
            recordBehind = false;
        }
    }
    return true;
}
