#include "AgentSandbox.h"

#include "AtomicFile.h"
#include "BubblewrapSandbox.h"
#include "Paths.h"
#include "Confinement.h"
#include "FolderCheck.h"
#include "ProgramFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(logAgentSandbox, "mivora.agentsandbox")

namespace {

using Paths::canonical;
using Paths::isSystem;

// The home's files that a shell, a desktop session or git runs or reads as
// commands; an agent whose folder holds the home keeps them read-only.
const char *const s_startupFiles[] = {
    ".profile",         ".bash_profile", ".bash_login", ".bashrc",   ".bash_aliases", ".bash_logout", ".zshenv",
    ".zprofile",        ".zshrc",        ".zlogin",     ".zlogout",  ".kshrc",        ".mkshrc",      ".cshrc",
    ".tcshrc",          ".login",        ".logout",     ".xprofile", ".xsession",     ".xsessionrc",  ".xinitrc",
    ".pam_environment", ".gitconfig",    ".inputrc",    ".config",   ".local",
};


// What an agent's program only reads in its own state, and the user's own
// runs of it obey: settings, instructions, hooks, rules, commands, plugins
// and programs.
const char *const s_codexReadOnly[] = {
    "config.toml", "managed_config.toml", "requirements.toml", "hooks.json", ".env", "AGENTS.md",
    "AGENTS.override.md", "profiles", "bin", "rules", "skills", "prompts",
};
const char *const s_claudeReadOnly[] = {
    "settings.json", "settings.local.json", "CLAUDE.md", "commands", "agents", "hooks",
    "plugins", "local", "output-styles", "skills",
};

// Bounds of what is kept to put back; a larger read-only state is refused
// where nothing but putting back guards it.
constexpr qsizetype s_guardEntries = 20000;
constexpr qint64 s_guardBytes = 64LL * 1024 * 1024;

struct GuardEntry {
    QByteArray relative; // "" for the guarded path itself
    mode_t mode = 0;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    qint64 changed = 0; // st_ctim in ns: no program can set it back
    QByteArray data;    // a file's content, a link's target
    struct timespec modified {};
};

struct GuardedPath {
    QString path;
    bool existed = false;
    QList<GuardEntry> tree; // parents before children
};

qint64 changeTime(const struct stat &info)
{
    return qint64(info.st_ctim.tv_sec) * 1000000000LL + info.st_ctim.tv_nsec;
}

bool readWhole(const QByteArray &path, off_t size, QByteArray *data)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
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
    ::close(fd);
    data->resize(done);
    return done == qsizetype(size);
}

// Walks `root` without following links. With `content`, keeps what is needed
// to make it again; false when it exceeds the bounds.
bool walk(const QByteArray &root, const QByteArray &relative, bool content, QList<GuardEntry> &tree, qint64 &bytes)
{
    const QByteArray path = relative.isEmpty() ? root : root + '/' + relative;
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return true; // gone while walking: what is there is compared later
    if (tree.size() >= s_guardEntries)
        return false;
    GuardEntry entry{relative, info.st_mode, info.st_dev, info.st_ino, info.st_size, changeTime(info), {}, info.st_mtim};
    if (content && S_ISREG(info.st_mode)) {
        bytes += info.st_size;
        if (bytes > s_guardBytes || !readWhole(path, info.st_size, &entry.data))
            return false;
    } else if (S_ISLNK(info.st_mode)) {
        char target[4096];
        const ssize_t n = ::readlink(path.constData(), target, sizeof target);
        if (n > 0)
            entry.data = QByteArray(target, qsizetype(n));
    }
    tree.append(entry);
    if (!S_ISDIR(info.st_mode))
        return true;
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return !content;
    QList<QByteArray> names;
    while (const dirent *e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.append(QByteArray(e->d_name));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const QByteArray &name : std::as_const(names)) {
        if (!walk(root, relative.isEmpty() ? name : relative + '/' + name, content, tree, bytes))
            return false;
    }
    return true;
}

bool sameTree(const QList<GuardEntry> &before, const QList<GuardEntry> &now)
{
    if (before.size() != now.size())
        return false;
    for (qsizetype i = 0; i < before.size(); ++i) {
        const GuardEntry &a = before[i];
        const GuardEntry &b = now[i];
        if (a.relative != b.relative || a.mode != b.mode || a.dev != b.dev || a.ino != b.ino || a.size != b.size
            || a.changed != b.changed)
            return false;
    }
    return true;
}

void removeAll(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        ::unlink(QFile::encodeName(path).constData());
}

// Makes the tree again as it was; files are written beside and renamed in.
void remake(const QString &path, const QList<GuardEntry> &tree)
{
    const QByteArray root = QFile::encodeName(path);
    for (const GuardEntry &entry : tree) {
        const QByteArray target = entry.relative.isEmpty() ? root : root + '/' + entry.relative;
        const mode_t permissions = entry.mode & 07777;
        if (S_ISDIR(entry.mode)) {
            ::mkdir(target.constData(), 0700);
            ::chmod(target.constData(), permissions);
        } else if (S_ISLNK(entry.mode)) {
            ::symlink(entry.data.constData(), target.constData());
        } else if (S_ISREG(entry.mode)) {
            const QByteArray temporary = target + ".mivora-restore";
            ::unlink(temporary.constData());
            const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0)
                continue;
            qsizetype done = 0;
            while (done < entry.data.size()) {
                const ssize_t n = ::write(fd, entry.data.constData() + done, size_t(entry.data.size() - done));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                done += n;
            }
            const bool written = done == entry.data.size() && ::fsync(fd) == 0 && ::fchmod(fd, permissions) == 0;
            ::close(fd);
            if (!written || ::rename(temporary.constData(), target.constData()) != 0)
                ::unlink(temporary.constData());
        }
    }
    // Their times as they were, children before the folders they change.
    for (auto entry = tree.crbegin(); entry != tree.crend(); ++entry) {
        const QByteArray target = entry->relative.isEmpty() ? root : root + '/' + entry->relative;
        const struct timespec times[2] = {{0, UTIME_OMIT}, entry->modified};
        ::utimensat(AT_FDCWD, target.constData(), times, AT_SYMLINK_NOFOLLOW);
    }
}

// Claude Code's own file (~/.claude.json) must stay writable, as the program
// rewrites it all the time, but beside sessions and counters it holds what
// makes the user's later, unconfined runs start programs or skip asking:
// MCP servers and tool permissions, at the top and per project. Those keys
// are put back after each run; every other change stays.
using ConfigJson = nlohmann::ordered_json; // keeps the file's order of keys

const char *const s_claudeConfigKey = "mcpServers";
const char *const s_claudeProjectKeys[] = {"mcpServers", "enabledMcpjsonServers", "disabledMcpjsonServers",
                                           "enableAllProjectMcpServers", "allowedTools"};
constexpr qint64 s_configBytes = 8LL * 1024 * 1024;
constexpr int s_configDepth = 512;

struct ConfigGuard {
    QString path;
    bool kept = false;              // whether `bytes` holds the file as it was
    mode_t mode = 0600;             // and its permissions
    QByteArray bytes;               // the file before the run
    std::optional<ConfigJson> keys; // its guarded keys; none: it was no JSON object
};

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
    bytes->resize(qsizetype(s_configBytes) + 1);
    qsizetype done = 0;
    while (done < bytes->size()) {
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

// The file as an object, or none when it is not one (or nests too deep to
// be handled safely).
std::optional<ConfigJson> parseConfig(const QByteArray &bytes)
{
    bool tooDeep = false;
    ConfigJson document = ConfigJson::parse(
        bytes.constData(), bytes.constData() + bytes.size(),
        [&tooDeep](int depth, ConfigJson::parse_event_t, ConfigJson &) {
            tooDeep = tooDeep || depth > s_configDepth;
            return !tooDeep;
        },
        false);
    if (tooDeep || document.is_discarded() || !document.is_object())
        return std::nullopt;
    return document;
}

// The guarded keys that `document` holds: {"mcpServers": …, "projects": {path: {key: …}}}.
ConfigJson guardedKeys(const ConfigJson &document)
{
    ConfigJson keys = ConfigJson::object();
    if (const auto top = document.find(s_claudeConfigKey); top != document.end())
        keys[s_claudeConfigKey] = *top;
    const auto projects = document.find("projects");
    if (projects == document.end() || !projects->is_object())
        return keys;
    for (const auto &[path, project] : projects->items()) {
        if (!project.is_object())
            continue;
        for (const char *key : s_claudeProjectKeys) {
            if (const auto found = project.find(key); found != project.end())
                keys["projects"][path][key] = *found;
        }
    }
    return keys;
}

// Sets the guarded keys of `document` to `keys` (from guardedKeys): those
// kept take their old values, the others are removed.
void putBackKeys(ConfigJson &document, const ConfigJson &keys)
{
    if (const auto top = keys.find(s_claudeConfigKey); top != keys.end())
        document[s_claudeConfigKey] = *top;
    else
        document.erase(s_claudeConfigKey);
    const auto kept = keys.find("projects");
    if (auto projects = document.find("projects"); projects != document.end() && projects->is_object()) {
        for (auto &[path, project] : projects->items()) {
            if (!project.is_object())
                continue;
            for (const char *key : s_claudeProjectKeys) {
                if (kept == keys.end() || !kept->contains(path) || !kept->at(path).contains(key))
                    project.erase(key);
            }
        }
    }
    if (kept == keys.end())
        return;
    if (!document["projects"].is_object())
        document["projects"] = ConfigJson::object();
    for (const auto &[path, saved] : kept->items()) {
        ConfigJson &project = document["projects"][path];
        if (!project.is_object())
            project = ConfigJson::object();
        for (const auto &[key, value] : saved.items())
            project[key] = value;
    }
}

// Records the file before the run; false when it is too large to be kept.
bool keepConfig(const QString &path, ConfigGuard &guard)
{
    guard.path = path;
    switch (readConfig(path, &guard.bytes, &guard.mode)) {
    case ConfigRead::Missing:
        return true;
    case ConfigRead::Unusable:
        return false;
    case ConfigRead::Read:
        break;
    }
    guard.kept = true;
    if (const std::optional<ConfigJson> document = parseConfig(guard.bytes))
        guard.keys = guardedKeys(*document);
    return true;
}

// Only the path and the reason are logged: the file holds the login.
void writeConfig(const ConfigGuard &guard, const QByteArray &content, const char *why)
{
    qCWarning(logAgentSandbox) << "put back Claude Code's configuration:" << guard.path << why;
    if (const auto failed = AtomicFile::write(guard.path, content, AtomicFile::Mode::KeepExisting))
        qCWarning(logAgentSandbox) << "could not put back Claude Code's configuration:" << guard.path
                                   << failed->reason();
    else
        ::chmod(QFile::encodeName(guard.path).constData(), guard.mode); // also where the run removed it
}

// After the run: the guarded keys as they were, everything else as the
// program left it. Where the file can no longer be read as an object, the
// whole file before the run comes back: losing the run's sessions is better
// than losing the user's file or keeping a planted server.
void putBackConfig(const ConfigGuard &guard)
{
    if (!guard.kept)
        return;
    QByteArray now;
    const ConfigRead read = readConfig(guard.path, &now);
    if (read == ConfigRead::Read && now == guard.bytes)
        return;
    const std::optional<ConfigJson> document =
        read == ConfigRead::Read ? parseConfig(now) : std::optional<ConfigJson>();
    if (!guard.keys) {
        // It was no JSON object before: a valid one without those keys stays.
        if (document && guardedKeys(*document).empty())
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
    ConfigJson restored = *document;
    putBackKeys(restored, *guard.keys);
    if (restored == *document)
        return;
    const std::string text = restored.dump(2, ' ', false, ConfigJson::error_handler_t::replace);
    writeConfig(guard, QByteArray(text.data(), qsizetype(text.size())), "(its servers and permissions)");
}

bool exists(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// A path and, when a link leads elsewhere, where it leads: what is protected
// is the place, whichever name reaches it.
QStringList bothNames(const QString &path)
{
    QStringList names{QDir::cleanPath(path)};
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (!resolved.isEmpty() && !names.contains(resolved))
        names.append(resolved);
    return names;
}

QStringList appPlaces()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return {config + QStringLiteral("/Mivora"), data + QStringLiteral("/Mivora"), data + QStringLiteral("/Lintrel"),
            cache + QStringLiteral("/Mivora")};
}

QProcessEnvironment agentEnvironment(const QProcessEnvironment &user, const QString &home, const QString &tmp)
{
    // The terminal's allow-list, then the agent's own keys and the proxies
    // that lead to its model: nothing else of the user's shell, which holds
    // other tokens and names the session's sockets.
    static const QStringList s_keys = {
        QStringLiteral("PATH"),        QStringLiteral("LANG"),           QStringLiteral("TZ"),
        QStringLiteral("TERM"),        QStringLiteral("NO_COLOR"),       QStringLiteral("FORCE_COLOR"),
        QStringLiteral("CI"),          QStringLiteral("OPENAI_API_KEY"), QStringLiteral("http_proxy"),
        QStringLiteral("https_proxy"), QStringLiteral("no_proxy"),       QStringLiteral("all_proxy"),
        QStringLiteral("HTTP_PROXY"),  QStringLiteral("HTTPS_PROXY"),    QStringLiteral("NO_PROXY"),
        QStringLiteral("ALL_PROXY"),
    };
    static const QStringList s_prefixes = {QStringLiteral("LC_"), QStringLiteral("CODEX_"),
                                           QStringLiteral("ANTHROPIC_")};
    QProcessEnvironment env;
    for (const QString &key : user.keys()) {
        const bool prefixed = std::any_of(s_prefixes.begin(), s_prefixes.end(),
                                          [&key](const QString &prefix) { return key.startsWith(prefix); });
        if (s_keys.contains(key) || prefixed)
            env.insert(key, user.value(key));
    }
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("TMPDIR"), tmp);
    // Caches in the scratch folder: the home's own stay as they are.
    env.insert(QStringLiteral("XDG_CACHE_HOME"), tmp + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("npm_config_cache"), tmp + QStringLiteral("/.npm"));
    return env;
}

// Creates what the agent's state needs to be bound: resuming a session
// reads it, and a missing one would be made in the throwaway home.
void createOwnState(const QString &home, const QString &tool)
{
    for (const QString &path : AgentSandbox::ownState(tool, home)) {
        if (exists(path))
            continue;
        const QByteArray native = QFile::encodeName(path);
        if (path.endsWith(QLatin1String(".json"))) {
            const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd >= 0) {
                const bool written = ::write(fd, "{}\n", 3) == 3;
                ::close(fd);
                if (!written)
                    ::unlink(native.constData());
            }
        } else {
            ::mkdir(native.constData(), 0700);
        }
    }
}

// Whether `folder` holds a program of its own among its first entries: an
// executable regular file, or a link to one.
bool holdsPrograms(const QString &folder)
{
    constexpr int s_scanned = 10000;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return false;
    bool found = false;
    for (int seen = 0; !found && seen < s_scanned;) {
        const dirent *entry = ::readdir(dir);
        if (!entry)
            break;
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        ++seen;
        struct stat info {};
        found = ::fstatat(::dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode)
                && (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
    }
    ::closedir(dir);
    return found;
}

// In the child between fork and exec.
bool dieWithParent()
{
    return ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) == 0;
}

QString refusal(const QString &reason)
{
    return QStringLiteral("Agenta nemůžu spustit v izolaci: ") + reason;
}

} // namespace

struct AgentSandbox::StateGuard {
    QList<GuardedPath> paths;
    std::optional<ConfigGuard> config; // Claude Code's ~/.claude.json
};

QStringList AgentSandbox::readOnlyState(const QString &tool, const QString &home)
{
    QStringList paths;
    if (tool == QLatin1String("codex")) {
        for (const char *name : s_codexReadOnly)
            paths.append(home + QStringLiteral("/.codex/") + QString::fromLatin1(name));
    } else if (tool == QLatin1String("claude-code")) {
        for (const char *name : s_claudeReadOnly)
            paths.append(home + QStringLiteral("/.claude/") + QString::fromLatin1(name));
    }
    return paths;
}

QStringList AgentSandbox::ownState(const QString &tool, const QString &home)
{
    if (tool == QLatin1String("codex"))
        return {home + QStringLiteral("/.codex")};
    if (tool == QLatin1String("claude-code"))
        return {home + QStringLiteral("/.claude"), home + QStringLiteral("/.claude.json")};
    return {};
}

QString AgentSandbox::unavailable(Mode mode, const QString &bubblewrap, const QString &tool)
{
    if (mode == Mode::Unavailable)
        return refusal(QStringLiteral("bubblewrap ani Landlock tu nejdou použít."));
    if (mode == Mode::Automatic) {
        const QString bwrap = bubblewrap.isEmpty() ? BubblewrapSandbox::find() : bubblewrap;
        if (!bwrap.isEmpty() && BubblewrapSandbox::works(bwrap))
            return {};
    }
    if (Confinement::landlockAbi() <= 0)
        return refusal(QStringLiteral("bubblewrap tu nefunguje a jádro nemá Landlock."));
    // Under Landlock no process may mount, and Codex's sandbox for its
    // commands is bubblewrap (its Landlock one insists on bubblewrap too).
    if (tool == QLatin1String("codex"))
        return refusal(QStringLiteral("Codex bez bubblewrapu nespustí žádný příkaz, jeho vlastní izolace "
                                      "příkazů bez něj nemůže vzniknout."));
    return {};
}

AgentSandbox::Plan AgentSandbox::prepare(const Request &request)
{
    Plan plan;
    plan.refusal = unavailable(request.mode, request.bubblewrap, request.tool);
    if (!plan.refusal.isEmpty())
        return plan;
    const QString bwrap = request.bubblewrap.isEmpty() ? BubblewrapSandbox::find() : request.bubblewrap;
    plan.bubblewrap = request.mode == Mode::Automatic && !bwrap.isEmpty() && BubblewrapSandbox::works(bwrap);

    const QString home = canonical(request.home);
    const QString workDir = canonical(request.workDir);
    const QString otherTool =
        request.tool == QLatin1String("codex") ? QStringLiteral("claude-code") : QStringLiteral("codex");
    // Codex sandboxes each of its commands itself with bubblewrap, which makes
    // entries at the top of every folder it lets a command write (.git,
    // .agents...). At the top of the home none may be made: every command
    // would fail while the task still reports success.
    if (request.tool == QLatin1String("codex") && Paths::liesIn(home, workDir)) {
        plan.refusal = refusal(QStringLiteral("Codex v domovské složce nespustí žádný příkaz, jeho vlastní izolace "
                                              "příkazů v ní nemůže vzniknout. Zadej mu složku projektu."));
        return plan;
    }
    // Claude Code's login lies in the home, and the program runs commands it
    // judges read-only (a `cat` with a glob passes its deny rules); its
    // commands would also change what the shell's start-up files source
    // outside the hidden entries (conda's, the cloud SDK's).
    if (request.tool == QLatin1String("claude-code") && Paths::liesIn(home, workDir)) {
        plan.refusal = refusal(QStringLiteral("Claude Code v domovské složce nespustím, jeho příkazy by v ní "
                                              "přečetly jeho přihlášení a změnily soubory, které spouští terminál. "
                                              "Zadej mu složku projektu."));
        return plan;
    }
    createOwnState(home, request.tool);

    // What the agent's program only reads in its state: bubblewrap binds it
    // read-only, and whatever is made or changed there is put back after
    // the run. Under Landlock the folder stays writable (the program makes
    // and removes files at its top), so there the copy kept here is the guard.
    auto guard = std::make_shared<StateGuard>();
    for (const QString &path : readOnlyState(request.tool, home)) {
        GuardedPath guarded{path, exists(path), {}};
        const bool bound = plan.bubblewrap && guarded.existed && !QFileInfo(path).isSymLink();
        qint64 bytes = 0;
        if (guarded.existed && !bound
            && !walk(QFile::encodeName(path), QByteArray(), true, guarded.tree, bytes)) {
            plan.refusal = refusal(QStringLiteral("%1 je příliš velké na to, abych to po běhu vrátil.").arg(path));
            return plan;
        }
        guard->paths.append(std::move(guarded));
    }
    if (request.tool == QLatin1String("claude-code")) {
        const QString config = home + QStringLiteral("/.claude.json");
        if (!keepConfig(config, guard->config.emplace())) {
            plan.refusal = refusal(QStringLiteral("%1 je příliš velké na to, abych to po běhu vrátil.").arg(config));
            return plan;
        }
    }
    plan.guard = guard;
    QStringList own;
    for (const QString &path : ownState(request.tool, home)) {
        if (exists(path))
            own += bothNames(path);
    }
    const auto isOwn = [&own](const QString &path) {
        return std::any_of(own.begin(), own.end(), [&path](const QString &o) { return Paths::liesIn(path, o); });
    };

    // What stays hidden and what stays read-only wherever it lies.
    QStringList hidden;
    for (const QString &path : appPlaces())
        hidden += bothNames(path);
    for (const QString &path : ownState(otherTool, home))
        hidden += bothNames(path);
    QStringList readOnly;
    for (const char *name : s_startupFiles)
        readOnly += bothNames(home + QLatin1Char('/') + QString::fromLatin1(name));
    readOnly += bothNames(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    readOnly += bothNames(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));

    // The folders granted: writable ones, then those to read and run from.
    struct Grant {
        QString path;
        bool writable = false;
        bool checked = true; // examined for credential stores and sockets
    };
    QList<Grant> grants;
    grants.append({workDir, true});
    for (const QString &path : std::as_const(own))
        grants.append({path, true, false});
    for (const QString &path : request.extraWritable)
        grants.append({canonical(path), true});
    // A folder to read and run from is never the home or one above it, nor
    // the working folder or one above it (it would bring in what lies beside
    // them, or leave the working folder read-only), nor a credential store
    // or a folder in one.
    const auto mayRead = [&home, &workDir](const QString &path) {
        return !isSystem(path) && !Paths::liesIn(home, path) && !Paths::liesIn(workDir, path)
               && !FolderCheck::isForbidden(path) && QFileInfo(path).isDir();
    };
    // The search path is where programs are looked for, not a grant: a line
    // in a start-up file may name any folder. Outside the home its folders
    // hold tools of no secret (Homebrew's, snaps'); in the home only those
    // that hold programs are bound (nvm's, cargo's, ~/.local/bin), never a
    // folder of plain files.
    for (const QString &entry : request.searchPath.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (!QDir::isAbsolutePath(entry))
            continue;
        const QString path = canonical(entry);
        if (mayRead(path) && (!Paths::liesIn(path, home) || holdsPrograms(path)))
            grants.append({path, false});
    }
    // Every folder the program's chain of links passes through, with what
    // Node's module resolution reaches from it (each link is read where it
    // lies). Where such a folder may not be bound whole (the program lies
    // at the top of the home), the name on the chain alone.
    for (const QString &folder : ProgramFolders::of(request.program)) {
        const QString path = canonical(folder);
        if (mayRead(path))
            grants.append({path, false});
    }
    for (const QString &path : ProgramFolders::linkChain(request.program)) {
        const QString folder = canonical(QFileInfo(path).absolutePath());
        if ((Paths::liesIn(home, folder) || Paths::liesIn(workDir, folder)) && !FolderCheck::isForbidden(path))
            grants.append({path, false});
    }
    for (const QString &path : request.extraReadOnly) {
        if (!isSystem(canonical(path)) && QFileInfo(path).isDir())
            grants.append({canonical(path), false});
    }
    if (!plan.bubblewrap) {
        // Landlock cannot give a private /tmp: a scratch folder of its own.
        QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/mivora-agent-XXXXXX"));
        scratch.setAutoRemove(false);
        if (scratch.isValid())
            plan.scratch = scratch.path();
        if (!plan.scratch.isEmpty())
            grants.append({plan.scratch, true, false});
    }

    QList<Confinement::Permit> permits;
    FolderCheck &check = FolderCheck::shared();
    for (const Grant &grant : std::as_const(grants)) {
        if (!exists(grant.path))
            continue;
        Confinement::Permit permit{grant.path, true, {}, grant.writable, {}};
        if (grant.checked && QFileInfo(grant.path).isDir()) {
            const auto result = check.check(grant.path, request.entryLimit);
            if (!result.complete) {
                plan.refusal = refusal(QStringLiteral("složku %1 nejde celou prověřit.").arg(grant.path));
                cleanUp(plan);
                return plan;
            }
            for (const auto &mask : result.masks) {
                // The agent's own state wins over the deny list, for it alone.
                if (!isOwn(mask.cesta))
                    permit.masks.append(mask);
            }
        }
        bool hideAll = false;
        for (const QString &path : std::as_const(hidden)) {
            if (isOwn(path))
                continue;
            if (Paths::liesIn(grant.path, path)) {
                hideAll = true;
            } else if (Paths::liesIn(path, grant.path) && exists(path) && !QFileInfo(path).isSymLink()) {
                const FolderCheck::Mask mask{path, QFileInfo(path).isDir()};
                if (!permit.masks.contains(mask))
                    permit.masks.append(mask);
            } else if (Paths::liesIn(path, grant.path) && !exists(path) && grant.writable) {
                permit.readOnly.append(path); // nor may it be created
            }
        }
        if (hideAll)
            continue; // the whole folder lies in what stays hidden
        if (grant.writable && Paths::liesIn(home, grant.path)) {
            // The home's hidden entries are configuration some program runs
            // or reads as commands: read-only at any depth, and no new one.
            permit.sealed.append(home);
            const QFileInfoList entries =
                QDir(home).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QFileInfo &entry : entries) {
                if (!entry.fileName().startsWith(QLatin1Char('.')))
                    continue;
                for (const QString &path : bothNames(entry.absoluteFilePath())) {
                    if (!isOwn(path) && !QFileInfo(path).isSymLink() && Paths::liesIn(path, grant.path)
                        && !permit.readOnly.contains(path))
                        permit.readOnly.append(path);
                }
            }
        }
        if (grant.writable) {
            for (const QString &path : std::as_const(readOnly)) {
                // A missing entry stays too: it may not be created either.
                if (isOwn(path) || QFileInfo(path).isSymLink())
                    continue;
                if (Paths::liesIn(grant.path, path))
                    permit.writable = false;
                else if (Paths::liesIn(path, grant.path) && !permit.readOnly.contains(path))
                    permit.readOnly.append(path);
            }
        }
        permits.append(permit);
    }

    // Under bubblewrap the read-only part of the agent's own state is bound
    // read-only: a mount point can be neither written, removed nor renamed.
    for (Confinement::Permit &permit : permits) {
        if (!plan.bubblewrap || !permit.writable || !isOwn(permit.slozka))
            continue;
        for (const GuardedPath &guarded : std::as_const(guard->paths)) {
            if (guarded.existed && guarded.tree.isEmpty() && Paths::liesIn(guarded.path, permit.slozka))
                permit.readOnly.append(guarded.path);
        }
    }

    // A folder to read inside one to write stays read-only (Landlock only
    // adds rights, so the writable one must leave it out).
    for (Confinement::Permit &writable : permits) {
        if (!writable.writable)
            continue;
        for (const Confinement::Permit &readable : std::as_const(permits)) {
            if (!readable.writable && readable.slozka != writable.slozka
                && Paths::liesIn(readable.slozka, writable.slozka) && !writable.readOnly.contains(readable.slozka))
                writable.readOnly.append(readable.slozka);
        }
    }

    // Names resolve inside: where /etc/resolv.conf leads (often into /run).
    const QString resolver = QFileInfo(QStringLiteral("/etc/resolv.conf")).canonicalFilePath();
    QStringList systemFiles;
    if (!resolver.isEmpty() && !isSystem(resolver))
        systemFiles.append(resolver);

    plan.group = Cgroup::vytvorit(4096, std::numeric_limits<qint64>::max() / 2);
    const std::shared_ptr<Cgroup> group = plan.group;
    if (plan.bubblewrap) {
        const auto filter = BubblewrapSandbox::seccompFile(Confinement::Profile::Agent);
        if (!filter) {
            plan.refusal = refusal(QStringLiteral("filtr systémových volání nejde připravit."));
            cleanUp(plan);
            return plan;
        }
        BubblewrapSandbox::Job job;
        job.bwrap = bwrap;
        job.program = request.program;
        job.argumenty = request.arguments;
        job.workDir = workDir;
        job.slozky = permits;
        job.fdSeccomp = filter->fd;
        job.profile = Confinement::Profile::Agent;
        job.home = home;
        job.systemFiles = systemFiles;
        plan.program = bwrap;
        plan.arguments = BubblewrapSandbox::argumenty(job);
        plan.environment = agentEnvironment(request.environment, home, QStringLiteral("/var/tmp"));
        plan.setup = [group, filter]() -> bool {
            if (group && !group->attachChild())
                return false;
            if (!dieWithParent() || ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
                return false;
            return filter->fd < 0 || ::fcntl(filter->fd, F_SETFD, 0) == 0; // bubblewrap must inherit it
        };
        qCDebug(logAgentSandbox) << "agent in bubblewrap:" << request.program;
        return plan;
    }

    for (const QString &file : std::as_const(systemFiles))
        permits.append({file, false, {}, false, {}});
    QString reason;
    const auto confinement = Confinement::prepare(permits, &reason, Confinement::Profile::Agent);
    if (!confinement) {
        plan.refusal = refusal(QStringLiteral("Landlock odmítl pravidla (%1).").arg(reason));
        cleanUp(plan);
        return plan;
    }
    plan.program = request.program;
    plan.arguments = request.arguments;

    plan.environment =
        agentEnvironment(request.environment, home, plan.scratch.isEmpty() ? QStringLiteral("/tmp") : plan.scratch);
    plan.setup = [group, confinement]() -> bool {
        if (group && !group->attachChild())
            return false;
        if (!dieWithParent() || !confinement->confineChild())
            return false;
        return Confinement::filterChild(Confinement::Profile::Agent);
    };
    qCDebug(logAgentSandbox) << "agent under Landlock:" << request.program;
    return plan;
}

void AgentSandbox::cleanUp(Plan &plan)
{
    if (plan.guard) {
        // Nothing left of the run may write after the state is put back.
        Cgroup::endNow(std::move(plan.group));
        for (const GuardedPath &guarded : std::as_const(plan.guard->paths)) {
            const bool now = exists(guarded.path);
            if (!guarded.existed) {
                if (now) {
                    qCDebug(logAgentSandbox) << "removed what the agent made in its read-only state:" << guarded.path;
                    removeAll(guarded.path);
                }
                continue;
            }
            if (guarded.tree.isEmpty())
                continue; // bound read-only, nothing could change it
            QList<GuardEntry> current;
            qint64 bytes = 0;
            walk(QFile::encodeName(guarded.path), QByteArray(), false, current, bytes);
            if (sameTree(guarded.tree, current))
                continue;
            qCWarning(logAgentSandbox) << "put back what the agent changed in its read-only state:" << guarded.path;
            if (now)
                removeAll(guarded.path);
            remake(guarded.path, guarded.tree);
        }
        if (plan.guard->config)
            putBackConfig(*plan.guard->config);
        plan.guard.reset();
    }
    Cgroup::cleanUp(std::move(plan.group));
    plan.group.reset();
    if (!plan.scratch.isEmpty()) {
        QDir(plan.scratch).removeRecursively();
        plan.scratch.clear();
    }
}

QString AgentSandbox::startFailure(const Plan &plan, const QString &program, int exitCode, const QString &errors)
{
    return startFailure(plan.bubblewrap, program, exitCode, errors);
}

QString AgentSandbox::startFailure(bool bubblewrap, const QString &program, int exitCode, const QString &errors)
{
    // bubblewrap reports its own failures, the start of the program among
    // them, as "bwrap: ..." and exits with 1; the program never ran.
    if (!bubblewrap || exitCode != 1 || !errors.trimmed().startsWith(QLatin1String("bwrap: ")))
        return {};
    qCWarning(logAgentSandbox) << "the sandbox could not start the agent:" << errors.trimmed().left(500);
    return cannotStart(program);
}

QString AgentSandbox::cannotStart(const QString &program)
{
    return QStringLiteral("Program agenta %1 se v izolaci nepodařilo spustit.").arg(program);
}
