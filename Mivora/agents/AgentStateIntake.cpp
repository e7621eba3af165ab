#include "AgentStateIntake.h"

#include "AgentStateGuard.h"
#include "FileAccess.h"
#include "StateFiles.h"

#include "LintrelShared/crypto/Sodium.h"

#include <QFile>
#include <QLoggingCategory>

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

Q_LOGGING_CATEGORY(logAgentStateIntake, "mivora.agentstateintake")

const char *const AgentStateIntake::configName = ".claude.json";
const char *const AgentStateIntake::configStartName = "claude.json.start";
const char *const AgentStateIntake::manifestName = "intake.json";

namespace {

using Json = nlohmann::json;

// Bounds of what is read from a run's folder.
constexpr qint64 s_transcriptBytes = 512LL * 1024 * 1024;
constexpr qint64 s_historyBytes = 16LL * 1024 * 1024;
constexpr qint64 s_configBytes = 8LL * 1024 * 1024;
constexpr qint64 s_loginBytes = 1024 * 1024;
constexpr int s_transcripts = 10000;
constexpr int s_configDepth = 512;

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

enum class Read { Ok, Missing, Refused };

// What a step of the taking-in did to the user's state.
enum class Taken { Unchanged, Written, Failed };

// A regular file of the folder `at`, never through a link, up to `limit`.
Read readFile(int at, const char *name, qint64 limit, QByteArray *content, struct stat *seen = nullptr)
{
    const Fd fd(::openat(at, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return errno == ENOENT ? Read::Missing : Read::Refused;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > limit)
        return Read::Refused;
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

// --- the manifest ----------------------------------------------------------

struct Manifest {
    AgentStateIntake::Start start;
    QList<QByteArray> done;
};

QByteArray hex(const QByteArray &bytes)
{
    return bytes.toHex();
}

QByteArray encode(const Manifest &manifest)
{
    Json copied = Json::array();
    for (const auto &[path, size] : manifest.start.copied)
        copied.push_back({{"path", path.toStdString()}, {"size", size}});
    Json done = Json::array();
    for (const QByteArray &step : manifest.done)
        done.push_back(step.toStdString());
    const Json document = {{"tool", manifest.start.tool.toStdString()},
                           {"state", manifest.start.state.toStdString()},
                           {"config", manifest.start.config.toStdString()},
                           {"login", hex(manifest.start.login).toStdString()},
                           {"copied", copied},
                           {"done", done}};
    const std::string text = document.dump();
    return QByteArray(text.data(), qsizetype(text.size()));
}

std::optional<Manifest> decode(const QByteArray &bytes)
{
    const Json document = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (!document.is_object())
        return std::nullopt;
    const auto text = [&document](const char *key) {
        const auto found = document.find(key);
        return found != document.end() && found->is_string() ? QString::fromStdString(found->get<std::string>())
                                                             : QString();
    };
    Manifest manifest;
    manifest.start.tool = text("tool");
    manifest.start.state = text("state");
    manifest.start.config = text("config");
    manifest.start.login = QByteArray::fromHex(text("login").toLatin1());
    if (manifest.start.tool.isEmpty() || manifest.start.state.isEmpty())
        return std::nullopt;
    if (const auto copied = document.find("copied"); copied != document.end() && copied->is_array()) {
        for (const Json &entry : *copied) {
            if (entry.is_object() && entry.value("path", Json()).is_string()
                && entry.value("size", Json()).is_number_integer())
                manifest.start.copied.append(
                    {QByteArray::fromStdString(entry["path"].get<std::string>()), entry["size"].get<qint64>()});
        }
    }
    if (const auto done = document.find("done"); done != document.end() && done->is_array()) {
        for (const Json &step : *done) {
            if (step.is_string())
                manifest.done.append(QByteArray::fromStdString(step.get<std::string>()));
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

// --- transcripts -----------------------------------------------------------

bool claude(const QString &tool)
{
    return tool == QLatin1String("claude-code");
}

// The transcripts in the run's state: Claude Code's projects/<folder>/<id>.jsonl,
// Codex's sessions/<year>/<month>/<day>/rollout-...jsonl. Relative paths.
void findTranscripts(int at, const QByteArray &relative, int levels, const QByteArray &prefix, QList<QByteArray> &found)
{
    for (const QByteArray &name : namesIn(at)) {
        if (found.size() >= s_transcripts || !safeName(name))
            continue;
        const QByteArray path = relative + '/' + name;
        if (levels > 0) {
            const Fd sub = openFolder(at, name.constData());
            if (sub.valid())
                findTranscripts(sub.get(), path, levels - 1, prefix, found);
            continue;
        }
        struct stat info {};
        if (name.endsWith(".jsonl") && name.startsWith(prefix)
            && ::fstatat(at, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            found.append(path);
    }
}

QList<QByteArray> transcriptsOf(int state, const QString &tool)
{
    QList<QByteArray> found;
    const QByteArray top = claude(tool) ? QByteArrayLiteral("projects") : QByteArrayLiteral("sessions");
    const Fd folder = openFolder(state, top.constData());
    if (folder.valid())
        findTranscripts(folder.get(), top, claude(tool) ? 1 : 3, claude(tool) ? QByteArray() : "rollout-", found);
    return found;
}

// Opens (making them) the folders of `relative` in `at`; the file's own name in `base`.
Fd parentIn(int at, const QByteArray &relative, QByteArray *base)
{
    const QList<QByteArray> parts = relative.split('/');
    Fd current(::dup(at));
    for (qsizetype i = 0; i + 1 < parts.size() && current.valid(); ++i) {
        if (!safeName(parts[i]))
            return Fd();
        current = folderIn(current.get(), parts[i]);
    }
    *base = parts.last();
    return current;
}

Taken takeTranscript(int from, int into, const QByteArray &relative, std::optional<qint64> copied, QString *failure)
{
    QByteArray base;
    const Fd source = parentIn(from, relative, &base);
    QByteArray run;
    if (!source.valid() || readFile(source.get(), base.constData(), s_transcriptBytes, &run) != Read::Ok) {
        qCWarning(logAgentStateIntake) << "a run's transcript is no file that can be taken in:" << relative;
        return Taken::Unchanged; // nothing of it is taken, and nothing to try again
    }
    const Fd target = parentIn(into, relative, &base);
    if (!target.valid()) {
        *failure = QStringLiteral("složku pro %1 nejde vytvořit").arg(QFile::decodeName(relative));
        return Taken::Failed;
    }
    QByteArray mine;
    struct stat info {};
    const Read read = readFile(target.get(), base.constData(), s_transcriptBytes, &mine, &info);
    if (read == Read::Refused) {
        *failure = QStringLiteral("%1 nejde přečíst").arg(QFile::decodeName(relative));
        return Taken::Failed;
    }
    QByteArray content;
    if (read == Read::Missing) {
        content = run;
    } else if (copied && run.size() >= *copied) {
        // What the run added to the session it resumed, after whatever the
        // user's own program added meanwhile; once only.
        const QByteArray added = run.mid(*copied);
        if (added.isEmpty() || mine.endsWith(added))
            return Taken::Unchanged;
        content = mine;
        if (!content.isEmpty() && !content.endsWith('\n'))
            content += '\n';
        content += added;
    } else if (mine == run) {
        return Taken::Unchanged;
    } else {
        qCWarning(logAgentStateIntake) << "a run's transcript has the name of another one, not taken in:" << relative;
        return Taken::Unchanged;
    }
    if (!replaceFile(target.get(), base, content, read == Read::Ok ? info.st_mode : 0600)) {
        *failure = QStringLiteral("%1 nejde zapsat").arg(QFile::decodeName(relative));
        return Taken::Failed;
    }
    return Taken::Written;
}

Taken takeTranscripts(int from, int into, const Manifest &manifest, QString *failure)
{
    Taken outcome = Taken::Unchanged;
    for (const QByteArray &relative : transcriptsOf(from, manifest.start.tool)) {
        std::optional<qint64> copied;
        for (const auto &[path, size] : manifest.start.copied) {
            if (path == relative)
                copied = size;
        }
        const Taken taken = takeTranscript(from, into, relative, copied, failure);
        if (taken == Taken::Failed)
            return Taken::Failed;
        if (taken == Taken::Written)
            outcome = Taken::Written;
    }
    return outcome;
}

// --- history ---------------------------------------------------------------

Taken takeHistory(int from, int into, QString *failure)
{
    QByteArray run;
    if (readFile(from, "history.jsonl", s_historyBytes, &run) != Read::Ok)
        return Taken::Unchanged;
    // Only lines that are JSON objects.
    QByteArray added;
    for (const QByteArray &line : run.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const Json parsed = Json::parse(line.constData(), line.constData() + line.size(), nullptr, false);
        if (parsed.is_object())
            added += line + '\n';
    }
    if (added.isEmpty())
        return Taken::Unchanged;
    QByteArray mine;
    struct stat info {};
    const Read read = readFile(into, "history.jsonl", 4 * s_historyBytes, &mine, &info);
    if (read == Read::Refused) {
        *failure = QStringLiteral("history.jsonl nejde přečíst");
        return Taken::Failed;
    }
    if (!mine.isEmpty() && !mine.endsWith('\n'))
        mine += '\n';
    if (!replaceFile(into, "history.jsonl", mine + added, read == Read::Ok ? info.st_mode : 0600)) {
        *failure = QStringLiteral("history.jsonl nejde zapsat");
        return Taken::Failed;
    }
    return Taken::Written;
}

// --- ~/.claude.json ----------------------------------------------------------

std::optional<Json> parseObject(const QByteArray &bytes)
{
    if (StateFiles::nestsDeeperThan(bytes, s_configDepth))
        return std::nullopt;
    Json document = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return std::nullopt;
    return document;
}

const Json *member(const Json &object, const std::string &key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

bool same(const Json *a, const Json *b)
{
    return (!a && !b) || (a && b && *a == *b);
}

// Sets or removes `key` of `object` as `value` says.
void apply(Json &object, const std::string &key, const Json *value)
{
    if (value)
        object[key] = *value;
    else
        object.erase(key);
}

// The keys a run changes that this run changed, applied to the user's file as it is now.
bool mergeConfig(const Json &start, const Json &run, Json &mine)
{
    bool changed = false;
    for (const QString &name : AgentStateGuard::writableConfigKeys()) {
        const std::string key = name.toStdString();
        const Json *after = member(run, key);
        if (same(member(start, key), after) || same(member(mine, key), after))
            continue;
        apply(mine, key, after);
        changed = true;
    }
    const Json *runProjects = member(run, "projects");
    if (!runProjects || !runProjects->is_object())
        return changed;
    const Json *startProjects = member(start, "projects");
    const QStringList projectKeys = AgentStateGuard::writableProjectKeys();
    for (const auto &[path, project] : runProjects->items()) {
        if (!project.is_object())
            continue;
        const Json *before = startProjects ? member(*startProjects, path) : nullptr;
        for (const QString &name : projectKeys) {
            const std::string key = name.toStdString();
            const Json *after = member(project, key);
            if (same(before ? member(*before, key) : nullptr, after))
                continue;
            Json &projects = mine["projects"];
            if (!projects.is_object())
                projects = Json::object();
            Json &own = projects[path];
            if (!own.is_object()) {
                if (!after)
                    continue;
                own = Json::object();
            }
            if (same(member(own, key), after))
                continue;
            apply(own, key, after);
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

Taken takeConfig(int from, const QString &run, const QString &config, QString *failure)
{
    QByteArray startBytes;
    const Fd runFolder = openPath(run);
    if (!runFolder.valid()
        || readFile(runFolder.get(), AgentStateIntake::configStartName, s_configBytes, &startBytes) != Read::Ok)
        startBytes = "{}";
    QByteArray runBytes;
    if (readFile(from, AgentStateIntake::configName, s_configBytes, &runBytes) != Read::Ok || runBytes == startBytes)
        return Taken::Unchanged; // unreadable, or as the run got it: nothing to parse
    const std::optional<Json> start = parseObject(startBytes);
    const std::optional<Json> after = parseObject(runBytes);
    if (!after)
        return Taken::Unchanged; // left unreadable: nothing of it is taken
    QByteArray base;
    const Fd folder = folderOf(config, &base);
    if (!folder.valid()) {
        *failure = QStringLiteral("složka souboru %1 chybí").arg(config);
        return Taken::Failed;
    }
    QByteArray mineBytes;
    struct stat info {};
    const Read read = readFile(folder.get(), base.constData(), s_configBytes, &mineBytes, &info);
    if (read == Read::Refused) {
        *failure = QStringLiteral("%1 nejde přečíst").arg(config);
        return Taken::Failed;
    }
    std::optional<Json> mine = read == Read::Missing ? std::optional<Json>(Json::object()) : parseObject(mineBytes);
    if (!mine) {
        // The user's own file is no JSON object now: it is not touched.
        qCWarning(logAgentStateIntake) << "Claude Code's configuration is unreadable, nothing taken into it:" << config;
        return Taken::Unchanged;
    }
    if (!mergeConfig(start ? *start : Json::object(), *after, *mine))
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

// The part of a login file that a refresh changes, and what says whose it is.
struct Login {
    std::string refreshed; // the key of the object a refresh rewrites
    Json whose;            // what must stay the same
};

std::optional<Login> loginOf(const Json &document, const QString &tool)
{
    if (claude(tool)) {
        const Json *tokens = member(document, "claudeAiOauth");
        if (!tokens || !tokens->is_object() || !member(*tokens, "refreshToken") || !member(*tokens, "accessToken"))
            return std::nullopt;
        Json whose = Json::object();
        for (const char *key : {"scopes", "subscriptionType", "rateLimitTier"}) {
            if (const Json *value = member(*tokens, key))
                whose[key] = *value;
        }
        return Login{"claudeAiOauth", whose};
    }
    const Json *tokens = member(document, "tokens");
    const Json *account = tokens ? member(*tokens, "account_id") : nullptr;
    if (!account || !account->is_string() || account->get<std::string>().empty())
        return std::nullopt;
    return Login{"tokens", *account};
}

Taken takeLogin(int from, int into, const Manifest &manifest, QString *failure)
{
    const QString &tool = manifest.start.tool;
    const char *name = claude(tool) ? ".credentials.json" : "auth.json";
    QByteArray runBytes;
    if (manifest.start.login.isEmpty() || readFile(from, name, s_loginBytes, &runBytes) != Read::Ok)
        return Taken::Unchanged;
    if (AgentStateIntake::hashOf(runBytes) == manifest.start.login)
        return Taken::Unchanged; // not refreshed
    QByteArray mineBytes;
    struct stat info {};
    if (readFile(into, name, s_loginBytes, &mineBytes, &info) != Read::Ok
        || AgentStateIntake::hashOf(mineBytes) != manifest.start.login) {
        // The user signed in or refreshed meanwhile: theirs stays.
        qCInfo(logAgentStateIntake) << "the user's login changed during the run; the run's refresh is not taken in";
        return Taken::Unchanged;
    }
    const std::optional<Json> run = parseObject(runBytes);
    std::optional<Json> mine = parseObject(mineBytes);
    const std::optional<Login> runLogin = run ? loginOf(*run, tool) : std::nullopt;
    const std::optional<Login> myLogin = mine ? loginOf(*mine, tool) : std::nullopt;
    if (!runLogin || !myLogin || runLogin->whose != myLogin->whose) {
        qCWarning(logAgentStateIntake) << "a run left a login of another kind or account; not taken in";
        return Taken::Unchanged;
    }
    (*mine)[runLogin->refreshed] = (*run)[runLogin->refreshed];
    if (!claude(tool)) {
        if (const Json *when = member(*run, "last_refresh"))
            (*mine)["last_refresh"] = *when;
    }
    const std::string text = mine->dump(2);
    QByteArray bytes(text.data(), qsizetype(text.size()));
    const bool written = replaceFile(into, name, bytes, 0600);
    sodium_memzero(bytes.data(), size_t(bytes.size()));
    if (!written) {
        *failure = QStringLiteral("přihlášení nejde zapsat");
        return Taken::Failed;
    }
    return Taken::Written;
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

bool AgentStateIntake::writeStart(const QString &run, const Start &start)
{
    return saveManifest(run, Manifest{start, {}});
}

bool AgentStateIntake::takeIn(const QString &run, QString *failure)
{
    QString reason;
    const auto fail = [&](const QString &why) {
        if (failure)
            *failure = why;
        qCWarning(logAgentStateIntake) << "a run's state could not be taken in, kept for another try:" << run << why;
        return false;
    };
    const Fd runFolder = openPath(run);
    QByteArray bytes;
    if (!runFolder.valid() || readFile(runFolder.get(), manifestName, 1024 * 1024, &bytes) != Read::Ok)
        return fail(QStringLiteral("chybí záznam běhu"));
    std::optional<Manifest> manifest = decode(bytes);
    if (!manifest)
        return fail(QStringLiteral("záznam běhu je poškozený"));
    const Fd from = openFolder(runFolder.get(), "state");
    if (!from.valid())
        return true; // nothing of the run's is left
    // The user's state folder, made should it be missing (a first run).
    Fd into = openPath(manifest->start.state);
    if (!into.valid() && errno == ENOENT && ::mkdir(QFile::encodeName(manifest->start.state).constData(), 0700) == 0)
        into = openPath(manifest->start.state);
    if (!into.valid())
        return fail(QStringLiteral("složku %1 nejde otevřít").arg(manifest->start.state));

    struct Step {
        const char *name;
        std::function<Taken(QString *)> run;
    };
    const std::vector<Step> steps = {
        {"transcripts", [&](QString *why) { return takeTranscripts(from.get(), into.get(), *manifest, why); }},
        {"history", [&](QString *why) { return takeHistory(from.get(), into.get(), why); }},
        {"config",
         [&](QString *why) {
             return !claude(manifest->start.tool) || manifest->start.config.isEmpty()
                        ? Taken::Unchanged
                        : takeConfig(from.get(), run, manifest->start.config, why);
         }},
        {"login", [&](QString *why) { return takeLogin(from.get(), into.get(), *manifest, why); }},
    };
    // A step that wrote is recorded before the next one starts, so that it
    // is not done twice; one that changed nothing is recorded with it, or
    // when a later step fails. Once all are done the run's folder goes.
    bool recordBehind = false;
    for (const Step &step : steps) {
        if (manifest->done.contains(step.name))
            continue;
        const Taken taken = step.run(&reason);
        if (taken == Taken::Failed) {
            if (recordBehind)
                saveManifest(run, *manifest);
            return fail(reason);
        }
        manifest->done.append(step.name);
        recordBehind = true;
        if (taken == Taken::Written) {
            if (!saveManifest(run, *manifest))
                return fail(QStringLiteral("záznam běhu nejde zapsat"));
            recordBehind = false;
        }
    }
    return true;
}
