#include "AgentStateGuard.h"

#include "AgentPrivateState.h"
#include "AtomicFile.h"
#include "StateFiles.h"

#include "LintrelShared/crypto/Sodium.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(logAgentStateGuard, "mivora.agentstateguard")

namespace {

// What a run and its resumption write in the agent's state, as the real
// programs do it (Claude Code 2.1.348, Codex 0.177.3, run, resumed and
// resumed by the user): everything else there is what the program only
// reads, and the user's own runs obey or run (settings, instructions,
// hooks, commands, agents, plugins, skills, rules, programs, status-line
// scripts...).
const char *const s_claudeWritable[] = {
    ".credentials.json", // the login, refreshed
    "projects",          // sessions, by folder: what a resumption reads
    "sessions",
    "session-env",
    "shell-snapshots",
    "file-history",
    "backups",
    "rm-guard",
    "todos",
    "tasks",
    "plans",
    "statsig",
    "history.jsonl",
    "paste-cache",
    "image-cache",
    "debug",
    "telemetry",
    "usage-data",
    "stats-cache.json",
    "mcp-needs-auth-cache.json",
};
const char *const s_codexWritable[] = {
    "auth.json", // the login, refreshed by renaming a new file over it
    "sessions",     "archived_sessions", "shell_snapshots",     "history.jsonl", "log",  "installation_id",
    "version.json", "models_cache.json", "thread-writer-locks", "tmp",           ".tmp", ".sandbox_migration",
};
// Codex's databases (state_5.sqlite, logs_2.sqlite...) and their journals.
const char *const s_codexWritableSuffixes[] = {".sqlite", ".sqlite-wal", ".sqlite-shm", ".sqlite-journal"};

// ~/.claude.json: what a run of an earlier version was let change (looked
// at before and after runs and resumptions); everything else (servers,
// permissions, trust, the account and its keys...) is put back. What a run
// brings back now is AgentStateIntake's own, shorter list.
const char *const s_configWritable[] = {
    "numStartups",
    "firstStartTime",
    "firstStartVersion",
    "installMethod",
    "autoUpdates",
    "userID",
    "machineID",
    "anonymousId",
    "seenNotifications",
    "migrationVersion",
    "pluginUsage",
    "skillUsage",
    "lowerAutoWindowAskedOf",
    "hasResetAutoModeOptInForDefaultOffer",
    "tipsHistory",
    "promptQueueUseCount",
    "memoryUsageCount",
    "cachedStatsigGates",
    "cachedDynamicConfigs",
    "cachedGrowthBookFeatures",
    "lastReleaseNotesSeen",
    "changelogLastFetched",
    "cachedChangelog",
    "fallbackAvailableWarningThreshold",
    "subscriptionNoticeCount",
    "hasAvailableSubscription",
    "s1mAccessCache",
    "feedbackSurveyState",
    "lastPlanModeUse",
    "claudeCodeFirstTokenDate",
};
const char *const s_projectWritable[] = {
    "lastSessionId",
    "lastCost",
    "lastAPIDuration",
    "lastAPIDurationWithoutRetries",
    "lastToolDuration",
    "lastDuration",
    "lastLinesAdded",
    "lastLinesRemoved",
    "lastTotalInputTokens",
    "lastTotalOutputTokens",
    "lastTotalCacheCreationInputTokens",
    "lastTotalCacheReadInputTokens",
    "lastTotalWebSearchRequests",
    "lastModelUsage",
    "lastSessionMetrics",
    "history",
    "projectOnboardingSeenCount",
    "exampleFiles",
    "exampleFilesGeneratedAt",
    "reactVulnerabilityCache",
};

// Bounds of what is kept to put back; a larger guarded state is refused
// where nothing but putting back guards it.
constexpr qsizetype s_guardEntries = 20000;
constexpr qint64 s_guardBytes = 64LL * 1024 * 1024;
constexpr int s_depth = 256;

struct Entry {
    QByteArray relative; // from the state folder: "settings.json", "commands/x.md"
    mode_t mode = 0;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    qint64 changed = 0; // st_ctim in ns: no program can set it back
    QByteArray data;    // a file's content, a link's target
    struct timespec modified {};
};

struct Guarded {
    QByteArray name;    // at the top of the state folder
    bool bound = false; // bound read-only: nothing in it could change
    QList<Entry> tree;  // parents before children; empty when it did not exist
};

qint64 changeTime(const struct stat &info)
{
    return qint64(info.st_ctim.tv_sec) * 1000000000LL + info.st_ctim.tv_nsec;
}

bool readAll(int fd, off_t size, QByteArray *data)
{
    data->resize(qsizetype(size));
    qsizetype done = 0;
    while (done < data->size()) {
        const ssize_t n = ::read(fd, data->data() + done, size_t(data->size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    data->resize(done);
    return done == qsizetype(size);
}

// Walks the entry `name` of the folder `at` without following any link.
// With `content`, keeps what is needed to make it again; false when it
// exceeds the bounds or cannot be read.
bool walk(int at, const QByteArray &name, const QByteArray &relative, bool content, QList<Entry> &tree, qint64 &bytes,
          int depth = 0)
{
    struct stat info {};
    if (::fstatat(at, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return true; // gone while walking: what is there is compared later
    if (tree.size() >= s_guardEntries || depth > s_depth)
        return false;
    Entry entry{relative, info.st_mode, info.st_dev, info.st_ino, info.st_size, changeTime(info), {}, info.st_mtim};
    if (content && S_ISREG(info.st_mode)) {
        bytes += info.st_size;
        if (bytes > s_guardBytes)
            return false;
        const int fd = ::openat(at, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat opened {};
        const bool read = fd >= 0 && ::fstat(fd, &opened) == 0 && opened.st_ino == info.st_ino
                          && readAll(fd, info.st_size, &entry.data);
        if (fd >= 0)
            ::close(fd);
        if (!read)
            return false;
    } else if (S_ISLNK(info.st_mode)) {
        char target[4096];
        const ssize_t n = ::readlinkat(at, name.constData(), target, sizeof target);
        if (n > 0)
            entry.data = QByteArray(target, qsizetype(n));
    }
    tree.append(entry);
    if (!S_ISDIR(info.st_mode))
        return true;
    const int fd = StateFiles::openFolder(at, name.constData());
    if (fd < 0)
        return !content;
    bool complete = true;
    for (const QByteArray &child : StateFiles::sortedNamesIn(fd)) {
        if (!walk(fd, child, relative + '/' + child, content, tree, bytes, depth + 1)) {
            complete = false;
            break;
        }
    }
    ::close(fd);
    return complete;
}

bool sameTree(const QList<Entry> &before, const QList<Entry> &now)
{
    if (before.size() != now.size())
        return false;
    for (qsizetype i = 0; i < before.size(); ++i) {
        const Entry &a = before[i];
        const Entry &b = now[i];
        if (a.relative != b.relative || a.mode != b.mode || a.dev != b.dev || a.ino != b.ino || a.size != b.size
            || a.changed != b.changed)
            return false;
    }
    return true;
}

// Removes the entry `name` of the folder `at`, whatever it is and at any
// depth: a link is removed itself, a folder emptied through descriptors.
void removeAt(int at, const char *name)
{
    if (!AgentPrivateState::removeAt(at, QByteArray(name)))
        qCWarning(logAgentStateGuard) << "could not remove all of" << name;
}

// Makes the recorded tree again in the folder `root`; files are written
// beside and renamed in, every step relative to a folder descriptor.
void remake(int root, const QList<Entry> &tree)
{
    QHash<QByteArray, int> folders; // relative path -> descriptor
    const auto parentOf = [&](const QByteArray &relative, QByteArray *base) {
        const qsizetype slash = relative.lastIndexOf('/');
        *base = relative.mid(slash + 1);
        return slash < 0 ? root : folders.value(relative.left(slash), -1);
    };
    for (const Entry &entry : tree) {
        QByteArray base;
        const int parent = parentOf(entry.relative, &base);
        if (parent < 0)
            continue; // its folder could not be made
        const char *name = base.constData();
        if (S_ISDIR(entry.mode)) {
            int fd = -1;
            for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
                ::mkdirat(parent, name, 0700);
                fd = StateFiles::openFolder(parent, name);
                if (fd < 0)
                    removeAt(parent, name); // a link or a file where the folder goes
            }
            if (fd >= 0)
                folders.insert(entry.relative, fd);
        } else if (S_ISLNK(entry.mode)) {
            for (int attempt = 0; attempt < 3; ++attempt) {
                if (::symlinkat(entry.data.constData(), parent, name) == 0 || errno != EEXIST)
                    break;
                removeAt(parent, name);
            }
        } else if (S_ISREG(entry.mode)) {
            const QByteArray temporary = base + ".mivora-restore";
            removeAt(parent, temporary.constData());
            const int fd =
                ::openat(parent, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0)
                continue;
            const struct timespec times[2] = {{0, UTIME_OMIT}, entry.modified};
            const bool written = StateFiles::writeAll(fd, entry.data) && ::fsync(fd) == 0
                                 && ::fchmod(fd, entry.mode & 07777) == 0 && ::futimens(fd, times) == 0;
            ::close(fd);
            // A rename replaces whatever has the name, a link included, and never follows it.
            if (!written || ::renameat(parent, temporary.constData(), parent, name) != 0)
                ::unlinkat(parent, temporary.constData(), 0);
        }
    }
    // The folders' permissions and times last, children before the folders they change.
    for (auto entry = tree.crbegin(); entry != tree.crend(); ++entry) {
        if (!S_ISDIR(entry->mode))
            continue;
        const int fd = folders.value(entry->relative, -1);
        if (fd < 0)
            continue;
        const struct timespec times[2] = {{0, UTIME_OMIT}, entry->modified};
        ::fchmod(fd, entry->mode & 07777);
        ::futimens(fd, times);
        ::close(fd);
    }
}

// --- ~/.claude.json -------------------------------------------------------

// A map with ordered keys, not the file's own order: the file may hold tens
// of thousands of projects, and keeping their order makes a parse
// quadratic. It is only written when a run changed what it may not, and
// Claude Code reorders it at its next write anyway.
using ConfigJson = nlohmann::json;

constexpr qint64 s_configBytes = 8LL * 1024 * 1024;
constexpr int s_configDepth = 512;

enum class ConfigRead { Read, Missing, Unusable };

// Reads the file where a link leads (as the program does), up to the bound.
ConfigRead readConfig(const QString &path, QByteArray *bytes, mode_t *mode = nullptr)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ConfigRead::Missing : ConfigRead::Unusable;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > s_configBytes) {
        ::close(fd);
        return ConfigRead::Unusable;
    }
    if (mode)
        *mode = info.st_mode & 07777;
    // Room for the file as it is and a little more; it grows, up to the
    // bound, should the file grow while it is read.
    bytes->resize(qsizetype(std::min<qint64>(info.st_size + 4096, s_configBytes + 1)));
    qsizetype done = 0;
    while (true) {
        if (done == bytes->size()) {
            if (done > s_configBytes)
                break;
            bytes->resize(qsizetype(std::min<qint64>(2 * qint64(done), s_configBytes + 1)));
        }
        const ssize_t n = ::read(fd, bytes->data() + done, size_t(bytes->size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return ConfigRead::Unusable;
        }
        if (n == 0)
            break;
        done += n;
    }
    ::close(fd);
    bytes->resize(done);
    return done > s_configBytes ? ConfigRead::Unusable : ConfigRead::Read;
}

bool listed(const char *const *begin, const char *const *end, const std::string &key)
{
    return std::any_of(begin, end, [&key](const char *name) { return key == name; });
}
bool configWritable(const std::string &key)
{
    return listed(std::begin(s_configWritable), std::end(s_configWritable), key);
}
bool projectWritable(const std::string &key)
{
    return listed(std::begin(s_projectWritable), std::end(s_projectWritable), key);
}

// `before` with what the run was allowed to change taken from `after`.
ConfigJson allowedChanges(const ConfigJson &before, const ConfigJson &after)
{
    ConfigJson restored = before;
    for (const char *key : s_configWritable) {
        if (const auto found = after.find(key); found != after.end())
            restored[key] = *found;
        else
            restored.erase(key);
    }
    const auto afterProjects = after.find("projects");
    auto projects = restored.find("projects");
    if (projects != restored.end() && projects->is_object()) {
        for (auto &[path, project] : projects->items()) {
            if (!project.is_object())
                continue;
            const ConfigJson *now = nullptr;
            if (afterProjects != after.end() && afterProjects->is_object()) {
                const auto found = afterProjects->find(path);
                if (found != afterProjects->end() && found->is_object())
                    now = &*found;
            }
            for (const char *key : s_projectWritable) {
                const auto value = now ? now->find(key) : ConfigJson::const_iterator();
                if (now && value != now->end())
                    project[key] = *value;
                else
                    project.erase(key);
            }
        }
    }
    // Projects the run added keep what it may write of them.
    if (afterProjects != after.end() && afterProjects->is_object()) {
        for (const auto &[path, project] : afterProjects->items()) {
            if (!project.is_object())
                continue;
            if (restored.contains("projects") && restored["projects"].is_object()
                && restored["projects"].contains(path))
                continue;
            ConfigJson kept = ConfigJson::object();
            for (const auto &[key, value] : project.items()) {
                if (projectWritable(key))
                    kept[key] = value;
            }
            if (kept.empty())
                continue;
            if (!restored["projects"].is_object())
                restored["projects"] = ConfigJson::object();
            restored["projects"][path] = kept;
        }
    }
    return restored;
}

// Whether `document` holds nothing but what a run may write.
bool onlyWritable(const ConfigJson &document)
{
    for (const auto &[key, value] : document.items()) {
        if (key == "projects" && value.is_object()) {
            for (const auto &[path, project] : value.items()) {
                if (!project.is_object())
                    return false;
                for (const auto &[name, ignored] : project.items()) {
                    if (!projectWritable(name))
                        return false;
                }
            }
        } else if (!configWritable(key)) {
            return false;
        }
    }
    return true;
}

struct ConfigGuard {
    QString path;
    bool kept = false;  // whether `bytes` holds the file as it was
    mode_t mode = 0600; // and its permissions
    QByteArray bytes;   // the file before the run
    QByteArray link;    // where it led, when it was a link
};

QByteArray linkOf(const QString &path)
{
    char target[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
    return n > 0 ? QByteArray(target, qsizetype(n)) : QByteArray();
}

// Only the path and the reason are logged: the file holds the login.
void writeConfig(const ConfigGuard &guard, const QByteArray &content, const char *why)
{
    qCWarning(logAgentStateGuard) << "put back Claude Code's configuration:" << guard.path << why;
    const QByteArray native = QFile::encodeName(guard.path);
    // A link the run made in its place is removed, never written through.
    if (linkOf(guard.path) != guard.link)
        ::unlink(native.constData());
    if (const auto failed = AtomicFile::write(guard.path, content, AtomicFile::Mode::KeepExisting))
        qCWarning(logAgentStateGuard) << "could not put back Claude Code's configuration:" << guard.path
                                      << failed->reason();
    else
        ::chmod(native.constData(), guard.mode); // also where the run removed it
}

// After the run: the file as it was, with what a run writes as the run left
// it. Where the file can no longer be read as an object, the whole file
// before the run comes back: losing the run's sessions is better than
// losing the user's file or keeping a planted server.
void putBackConfig(const ConfigGuard &guard)
{
    if (!guard.kept)
        return;
    QByteArray now;
    const ConfigRead read = linkOf(guard.path) == guard.link ? readConfig(guard.path, &now) : ConfigRead::Unusable;
    if (read == ConfigRead::Read && now == guard.bytes)
        return;
    const std::optional<ConfigJson> document =
        read == ConfigRead::Read ? StateFiles::parseObject(now, s_configDepth) : std::optional<ConfigJson>();
    const std::optional<ConfigJson> before = StateFiles::parseObject(guard.bytes, s_configDepth);
    if (!before) {
        // It was no JSON object before: a valid one with only what runs write stays.
        if (document && onlyWritable(*document))
            return;
        writeConfig(guard, guard.bytes, "(whole: it was not valid JSON before the run)");
        return;
    }
    if (!document) {
        writeConfig(guard, guard.bytes,
                    read == ConfigRead::Missing ? "(whole: the run removed it)"
                                                : "(whole: the run left it unreadable or not valid JSON)");
        return;
    }
    const ConfigJson restored = allowedChanges(*before, *document);
    if (restored == *document)
        return;
    const std::string text = restored.dump(2, ' ', false, ConfigJson::error_handler_t::replace);
    writeConfig(guard, QByteArray(text.data(), qsizetype(text.size())), "(what a run does not write)");
}

bool isWritable(const QString &tool, const QByteArray &name)
{
    const auto in = [&name](const auto &list) {
        return std::any_of(std::begin(list), std::end(list), [&name](const char *n) { return name == n; });
    };
    if (tool == QLatin1String("claude-code"))
        return in(s_claudeWritable);
    if (tool == QLatin1String("codex")) {
        return in(s_codexWritable)
               || std::any_of(std::begin(s_codexWritableSuffixes), std::end(s_codexWritableSuffixes),
                              [&name](const char *suffix) { return name.endsWith(suffix); });
    }
    return false;
}

} // namespace

struct AgentStateGuard::Record {
    QString tool;
    QString folder;           // the state folder, as the app finds it
    QList<QByteArray> before; // its entries before the run
    QList<Guarded> guarded;   // those a run does not write
    std::optional<ConfigGuard> config; // Claude Code's ~/.claude.json
};

namespace {

// The record as serialized; before the records were sealed it went to
// disk as it is, and such a record of an earlier version is still carried out.
constexpr quint32 s_journalMagic = 0x4d564731; // "MVG1"
// A sealed record: this magic, a random nonce, then the serialized record
// in a secret box.
const QByteArray s_sealedMagic = QByteArrayLiteral("MVG2");
constexpr qsizetype s_sealedHeader = 4 + crypto_secretbox_NONCEBYTES;
static_assert(crypto_secretbox_KEYBYTES == lintrel::SymmetricKey::size());

QDataStream &operator>>(QDataStream &in, Entry &entry)
{
    quint32 mode = 0;
    quint64 dev = 0;
    quint64 ino = 0;
    qint64 size = 0;
    qint64 seconds = 0;
    qint64 nanoseconds = 0;
    in >> entry.relative >> mode >> dev >> ino >> size >> entry.changed >> entry.data >> seconds >> nanoseconds;
    entry.mode = mode_t(mode);
    entry.dev = dev_t(dev);
    entry.ino = ino_t(ino);
    entry.size = off_t(size);
    entry.modified.tv_sec = time_t(seconds);
    entry.modified.tv_nsec = long(nanoseconds);
    return in;
}

// Zeroes a buffer of the record's plaintext that nothing else shares.
void wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

bool decodeRecord(const QByteArray &bytes, AgentStateGuard::Record &record)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    qint32 count = 0;
    in >> magic >> record.tool >> record.folder >> record.before >> count;
    if (magic != s_journalMagic || count < 0 || count > s_guardEntries || in.status() != QDataStream::Ok)
        return false;
    for (qint32 i = 0; i < count; ++i) {
        Guarded guarded;
        in >> guarded.name >> guarded.bound >> guarded.tree;
        record.guarded.append(std::move(guarded));
    }
    bool hasConfig = false;
    in >> hasConfig;
    if (hasConfig) {
        ConfigGuard &config = record.config.emplace();
        quint32 mode = 0;
        in >> config.path >> config.kept >> mode >> config.bytes >> config.link;
        config.mode = mode_t(mode);
    }
    return in.status() == QDataStream::Ok;
}

enum class Opened {
    Record,   // read: to be carried out
    Waiting,  // sealed, and no key to open it here now
    Unusable, // damaged, sealed with another key, or of no known kind
};

Opened openRecord(QByteArray &bytes, const lintrel::SymmetricKey *key, AgentStateGuard::Record &record)
{
    if (!bytes.startsWith(s_sealedMagic)) {
        // Written by an earlier version, before the records were sealed.
        const bool read = decodeRecord(bytes, record);
        wipe(bytes);
        return read ? Opened::Record : Opened::Unusable;
    }
    if (!key)
        return Opened::Waiting;
    if (bytes.size() < s_sealedHeader + qsizetype(crypto_secretbox_MACBYTES))
        return Opened::Unusable;
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.constData());
    QByteArray plain(bytes.size() - s_sealedHeader - qsizetype(crypto_secretbox_MACBYTES), Qt::Uninitialized);
    const bool opened = crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()), in + s_sealedHeader,
                                                   quint64(bytes.size() - s_sealedHeader), in + 4, key->data())
                        == 0;
    const bool read = opened && decodeRecord(plain, record);
    wipe(plain);
    return read ? Opened::Record : Opened::Unusable;
}

} // namespace

const QString AgentStateGuard::keyAccount = QStringLiteral("agents.stateKey");

AgentStateGuard::~AgentStateGuard() = default;

QString AgentStateGuard::journalFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/Mivora/agent-state");
}

void AgentStateGuard::finishUndone(const QString &folder, const lintrel::SymmetricKey *key)
{
    try {
        lintrel::ensureSodium();
    } catch (const std::exception &) {
        key = nullptr; // nothing sealed can be opened: it waits
    }
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.guard")}, QDir::Files | QDir::Hidden)) {
        const QString path = dir.filePath(name);
        QFile file(path);
        std::shared_ptr<AgentStateGuard> guard(new AgentStateGuard);
        guard->m_record = std::make_unique<Record>();
        Opened opened = Opened::Unusable;
        if (file.open(QIODevice::ReadOnly)
            && file.size() <= s_sealedHeader + 2 * s_guardBytes + 2 * s_configBytes + 64) {
            QByteArray bytes = file.readAll();
            opened = openRecord(bytes, key, *guard->m_record);
        }
        file.close();
        switch (opened) {
        case Opened::Record:
            qCWarning(logAgentStateGuard) << "putting back what a run left undone:" << path;
            guard->putBack(); // the record goes below, as every other
            break;
        case Opened::Waiting:
            // Removing it would lose what the run changed for good: it
            // waits for a start that has the key.
            qCWarning(logAgentStateGuard) << "a record of a run's state waits for its key in the keychain:" << path;
            continue;
        case Opened::Unusable:
            qCWarning(logAgentStateGuard) << "a record of a run's state cannot be read, removed:" << path;
            break;
        }
        QFile::remove(path);
    }
}

void AgentStateGuard::putBack()
{
    Record &record = *m_record;
    const int root =
        ::open(QFile::encodeName(record.folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (root < 0) {
        qCWarning(logAgentStateGuard) << "the agent's state folder is gone or no folder:" << record.folder;
    } else {
        for (const Guarded &guarded : std::as_const(record.guarded)) {
            if (guarded.bound)
                continue; // bound read-only, nothing could change it
            QList<Entry> current;
            qint64 bytes = 0;
            walk(root, guarded.name, guarded.name, false, current, bytes);
            if (sameTree(guarded.tree, current))
                continue;
            qCWarning(logAgentStateGuard) << "put back what the agent changed in its read-only state:"
                                          << record.folder + QLatin1Char('/') + QFile::decodeName(guarded.name);
            removeAt(root, guarded.name.constData());
            remake(root, guarded.tree);
        }
        // What the run made anew beside them, and no run writes.
        for (const QByteArray &name : StateFiles::sortedNamesIn(root)) {
            if (isWritable(record.tool, name) || record.before.contains(name))
                continue;
            qCDebug(logAgentStateGuard) << "removed what the agent made in its read-only state:"
                                        << record.folder + QLatin1Char('/') + QFile::decodeName(name);
            removeAt(root, name.constData());
        }
        ::close(root);
    }
    if (record.config)
        putBackConfig(*record.config);
}

QStringList AgentStateGuard::writable(const QString &tool)
{
    QStringList names;
    if (tool == QLatin1String("claude-code")) {
        for (const char *name : s_claudeWritable)
            names.append(QString::fromLatin1(name));
    } else if (tool == QLatin1String("codex")) {
        for (const char *name : s_codexWritable)
            names.append(QString::fromLatin1(name));
        for (const char *suffix : s_codexWritableSuffixes)
            names.append(QLatin1Char('*') + QString::fromLatin1(suffix));
    }
    return names;
}
