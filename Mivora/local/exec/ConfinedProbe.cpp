#include "ConfinedProbe.h"

#include "BubblewrapSandbox.h"
#include "Confinement.h"
#include "FolderCheck.h"
#include "Paths.h"
#include "ProgramFolders.h"
#include "SouboryBridge.h"

#include "LintrelSharedPlatform/async/InBackground.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcConfinedProbe, "mivora.confinedprobe")

namespace {

using Paths::canonical;
using Paths::isSystem;

// Where software is installed outside the system folders and the home
// (Homebrew on Linux, Nix, snaps, /opt): read-only, so that a start-up file's
// `brew shellenv` or conda hook still prints its lines.
const char *const s_softwareRoots[] = {"/opt", "/nix", "/snap", "/home/linuxbrew"};

// The folder check's budget per folder; a search-path folder holding more is
// left out rather than granted unexamined.
constexpr qint64 s_entryLimit = 200000;
// A probe's processes and their memory, where a cgroup can be made.
constexpr int s_processLimit = 256;
constexpr qint64 s_memoryLimit = 2LL * 1024 * 1024 * 1024;

bool isDirectory(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool liesInAny(const QString &path, const QStringList &folders)
{
    return std::any_of(folders.begin(), folders.end(), [&path](const QString &f) { return Paths::liesIn(path, f); });
}

// The credential stores of the deny list where they lie in the home. A
// fragment ending in a partial name covers its longer siblings, as the
// folder check has it; links are followed to what they name.
QList<FolderCheck::Mask> homeMasks(const QString &home, const QStringList &visible)
{
    QList<FolderCheck::Mask> masks;
    const QString realHome = canonical(home);
    QHash<QString, QList<QByteArray>> listings; // each folder read once
    for (const QString &fragment : SouboryBridge::zakazaneCesty()) {
        const QString path = home + fragment;
        const QString folder = path.section(QLatin1Char('/'), 0, -2);
        const QByteArray prefix = QFile::encodeName(path.section(QLatin1Char('/'), -1));
        if (!listings.contains(folder)) {
            QList<QByteArray> &names = listings[folder];
            if (DIR *listing = ::opendir(QFile::encodeName(folder).constData())) {
                while (const dirent *entry = ::readdir(listing))
                    names.append(QByteArray(entry->d_name));
                ::closedir(listing);
            }
        }
        QStringList found;
        for (const QByteArray &name : std::as_const(listings[folder])) {
            if (name.startsWith(prefix) && name != "." && name != "..")
                found.append(folder + QLatin1Char('/') + QFile::decodeName(name));
        }
        for (const QString &entry : std::as_const(found)) {
            QStringList targets{entry};
            // A link of its own or one on the way (~/.codex kept elsewhere
            // by a dotfile manager): the mask goes where the entry lies.
            const QString target = QFileInfo(entry).canonicalFilePath();
            if (target.isEmpty())
                continue; // leads nowhere
            // (The home's own link alone changes nothing: the probe sees it.)
            if (target != entry && target != realHome + entry.mid(home.size())) {
                // Where it leads, under the home's own name too (the name
                // the probe sees when the home is reached through a link).
                targets = QStringList{target};
                if (Paths::liesIn(target, realHome) && realHome != home)
                    targets << home + target.mid(realHome.size());
            }
            if (liesInAny(entry, visible) || liesInAny(targets.first(), visible))
                continue;
            for (const QString &place : std::as_const(targets)) {
                const FolderCheck::Mask mask{place, isDirectory(place)};
                if (!masks.contains(mask))
                    masks.append(mask);
            }
        }
    }
    return masks;
}

struct Prepared {
    bool confined = false;
    QString program;
    QStringList arguments;
    QProcessEnvironment environment;
    ProcessRunner::ChildSetup setup;
    std::shared_ptr<Cgroup> group;
    QString scratch; // Landlock's scratch folder, removed afterwards
};

bool bubblewrapRuns(ConfinedProbe::Road road, const QString &bubblewrap, QString *bwrap)
{
    if (road != ConfinedProbe::Road::Automatic)
        return false;
    *bwrap = bubblewrap.isEmpty() ? BubblewrapSandbox::find() : bubblewrap;
    return !bwrap->isEmpty() && BubblewrapSandbox::works(*bwrap);
}

// Off the main thread: bubblewrap's first trial, the folder checks and the
// Landlock rules block.
Prepared prepare(const ConfinedProbe::Request &request)
{
    Prepared prepared;
    QString bwrap;
    const bool bubblewrap = bubblewrapRuns(request.road, request.bubblewrap, &bwrap);
    if (!bubblewrap && (request.road == ConfinedProbe::Road::Unavailable || Confinement::landlockAbi() <= 0))
        return prepared;

    // The home under the name the probe's environment gives it.
    const QString home = request.home.isEmpty() ? QString() : QDir::cleanPath(request.home);
    QStringList visible;
    for (const QString &path : request.visible)
        visible << QDir::cleanPath(path) << canonical(path);

    QList<Confinement::Permit> permits;
    QStringList granted;
    const auto grant = [&](const QString &path, QList<FolderCheck::Mask> masks) {
        permits.append({path, true, std::move(masks), false, {}});
        granted.append(path);
    };
    if (!home.isEmpty() && home != QLatin1String("/") && isDirectory(home) && !isSystem(home))
        grant(home, homeMasks(home, visible));
    for (const char *root : s_softwareRoots) {
        const QString path = QString::fromLatin1(root);
        if (isDirectory(path) && !liesInAny(path, granted) && !(!home.isEmpty() && Paths::liesIn(home, path)))
            grant(canonical(path), {});
    }
    QStringList candidates = ProgramFolders::of(request.program);
    for (const QString &entry : request.readable) {
        if (QDir::isAbsolutePath(entry))
            candidates << entry << canonical(entry);
    }
    FolderCheck &check = FolderCheck::shared();
    for (const QString &entry : std::as_const(candidates)) {
        const QString path = QDir::cleanPath(entry);
        // An ancestor of the home (or the root) would bring in all of it
        // and cover the private /tmp.
        if (path == QLatin1String("/") || !isDirectory(path) || isSystem(path) || liesInAny(path, granted)
            || (!home.isEmpty() && Paths::liesIn(home, path)) || FolderCheck::isForbidden(path))
            continue;
        const auto result = check.check(path, s_entryLimit);
        if (!result.complete) {
            qCDebug(lcConfinedProbe) << "left out, too large to examine:" << path;
            continue;
        }
        grant(path, result.masks);
    }

    prepared.environment = request.environment;
    prepared.group = Cgroup::vytvorit(s_processLimit, s_memoryLimit);
    const std::shared_ptr<Cgroup> group = prepared.group;
    if (bubblewrap) {
        const auto filter = BubblewrapSandbox::seccompFile(Confinement::Profile::Command);
        if (!filter) {
            qCWarning(lcConfinedProbe) << "seccomp filter not ready: the probe does not run";
            Cgroup::cleanUp(std::move(prepared.group));
            return {};
        }
        BubblewrapSandbox::Job job;
        job.bwrap = bwrap;
        job.program = request.program;
        job.argumenty = request.arguments;
        job.workDir = QStringLiteral("/");
        job.slozky = permits;
        job.fdSeccomp = filter->fd;
        prepared.program = bwrap;
        prepared.arguments = BubblewrapSandbox::argumenty(job);
        prepared.environment.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
        const auto network = Confinement::prepareNetwork();
        prepared.setup = [group, filter, network]() -> bool {
            if (group && !group->attachChild())
                return false;
            if (filter->fd >= 0 && ::fcntl(filter->fd, F_SETFD, 0) != 0)
                return false; // bubblewrap must inherit it
            return !network || network->confineChild();
        };
        prepared.confined = true;
        return prepared;
    }

    // Landlock gives no private /tmp: a scratch folder of the probe's own.
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/mivora-probe-XXXXXX"));
    scratch.setAutoRemove(false);
    if (!scratch.isValid()) {
        Cgroup::cleanUp(std::move(prepared.group));
        return {};
    }
    prepared.scratch = scratch.path();
    permits.append({prepared.scratch, false, {}, true, {}});
    // What a runtime such as node reads of the kernel's files: its own
    // process; Landlock keeps other processes' out of reach.
    for (const char *path : {"/proc", "/dev/zero", "/dev/random"})
        permits.append({QString::fromLatin1(path), false, {}, false, {}});
    QString reason;
    const auto confinement = Confinement::prepare(permits, &reason, Confinement::Profile::Command);
    if (!confinement) {
        qCWarning(lcConfinedProbe) << "Landlock refused the probe's rules:" << reason;
        Cgroup::cleanUp(std::move(prepared.group));
        QDir(prepared.scratch).removeRecursively();
        return {};
    }
    prepared.program = request.program;
    prepared.arguments = request.arguments;
    prepared.environment.insert(QStringLiteral("TMPDIR"), prepared.scratch);
    prepared.setup = [group, confinement]() -> bool {
        if (group && !group->attachChild())
            return false;
        if (!confinement->confineChild())
            return false;
        return Confinement::filterChild(Confinement::Profile::Command);
    };
    prepared.confined = true;
    return prepared;
}

// After the run: what is left of it ends, its scratch folder goes.
void cleanUp(Prepared &prepared)
{
    Cgroup::cleanUp(std::move(prepared.group));
    if (!prepared.scratch.isEmpty()) {
        QThreadPool::globalInstance()->start([scratch = prepared.scratch] { QDir(scratch).removeRecursively(); });
        prepared.scratch.clear();
    }
}

// A text as one word of a POSIX shell, whatever it holds (but NUL).
QString shellWord(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// A system program by its usual places; empty when it is in neither.
QString systemTool(const char *name)
{
    for (const char *folder : {"/usr/bin/", "/bin/"}) {
        const QString path = QLatin1String(folder) + QLatin1String(name);
        if (::access(QFile::encodeName(path).constData(), X_OK) == 0)
            return path;
    }
    return {};
}

// The script that runs the steps one after another. Each step's output and
// error go to files in the private scratch folder (a pipe would keep the
// script waiting for whatever the step left running), then out, cut, between
// lines marked with `mark`: "<mark> o <i>", "<mark> e <i>" and
// "<mark> s <i> <status>" ("x": the program is not there to run).
QString stepScript(const QList<ConfinedProbe::Step> &steps, const QString &mark)
{
    const QString timeout = systemTool("timeout");
    const QString head = systemTool("head");
    const QString limit = QString::number(ConfinedProbe::s_stepOutputLimit);
    const QString cut = head.isEmpty() ? QStringLiteral("cat") : shellWord(head) + QStringLiteral(" -c ") + limit;
    QString script = QStringLiteral("o=\"${TMPDIR:-/tmp}/probe-out\"; e=\"${TMPDIR:-/tmp}/probe-err\"\n");
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const ConfinedProbe::Step &step = steps.at(i);
        const QString number = QString::number(i);
        QString command = shellWord(step.program);
        for (const QString &argument : step.arguments)
            command += QLatin1Char(' ') + shellWord(argument);
        if (!timeout.isEmpty())
            command = shellWord(timeout) + QStringLiteral(" -k 4 ") + QString::number(step.timeout) + QLatin1Char(' ')
                      + command;
        script += QStringLiteral("printf '%s o %s\\n' %1 %2\n").arg(shellWord(mark), number);
        script += QStringLiteral("if [ -f %1 ] && [ -x %1 ]; then %2 </dev/null >\"$o\" 2>\"$e\"; s=$?; "
                                 "else : >\"$o\"; : >\"$e\"; s=x; fi\n")
                      .arg(shellWord(step.program), command);
        script += QStringLiteral("%1 \"$o\"; printf '\\n%s e %s\\n' %2 %3; %1 \"$e\"; printf '\\n%s s %s %s\\n' %2 %3 "
                                 "\"$s\"\n")
                      .arg(cut, shellWord(mark), number);
    }
    return script;
}

// The steps' results from the script's output, as stepScript marks them.
QList<std::optional<VysledekProcesu>> stepResults(const QString &output, const QString &mark, qsizetype count,
                                                  bool limited)
{
    QList<std::optional<VysledekProcesu>> results;
    qsizetype from = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const QString number = QString::number(i);
        const QString opening = mark + QStringLiteral(" o ") + number + QLatin1Char('\n');
        const QString errors = QLatin1Char('\n') + mark + QStringLiteral(" e ") + number + QLatin1Char('\n');
        const QString status = QLatin1Char('\n') + mark + QStringLiteral(" s ") + number + QLatin1Char(' ');
        const qsizetype start = output.indexOf(opening, from);
        const qsizetype middle = start < 0 ? -1 : output.indexOf(errors, start + opening.size());
        const qsizetype end = middle < 0 ? -1 : output.indexOf(status, middle + errors.size());
        const qsizetype lineEnd = end < 0 ? -1 : output.indexOf(QLatin1Char('\n'), end + status.size());
        if (lineEnd < 0) {
            // Cut off by the whole run's limit: this step and the rest.
            while (results.size() < count)
                results.append(std::nullopt);
            break;
        }
        from = lineEnd + 1;
        VysledekProcesu result;
        result.stdOut = output.mid(start + opening.size(), middle - start - opening.size());
        result.stdErr = output.mid(middle + errors.size(), end - middle - errors.size());
        bool parsed = false;
        result.navratovyKod = output.mid(end + status.size(), lineEnd - end - status.size()).toInt(&parsed);
        // Not there, or not a program the kernel can start (timeout's and
        // the shell's 126 and 127): as if it could not be started.
        if (!parsed || ((result.navratovyKod == 126 || result.navratovyKod == 127) && result.stdOut.isEmpty())) {
            results.append(std::nullopt);
            continue;
        }
        result.vyprselCas = limited && result.navratovyKod == 124;
        results.append(result);
    }
    return results;
}

} // namespace

bool ConfinedProbe::available(Road road, const QString &bubblewrap)
{
    QString bwrap;
    if (bubblewrapRuns(road, bubblewrap, &bwrap))
        return true;
    return road != Road::Unavailable && Confinement::landlockAbi() > 0;
}

QCoro::Task<std::optional<VysledekProcesu>> ConfinedProbe::run(ProcessRunner *runner, Request request)
{
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the closure's copy constructor
    QCoro::Task<Prepared> preparing = inBackground([request] { return prepare(request); });
    Prepared prepared = co_await std::move(preparing);
    if (!prepared.confined) {
        qCDebug(lcConfinedProbe) << "no confinement here: not run" << request.program;
        co_return std::nullopt;
    }
    try {
        QCoro::Task<VysledekProcesu> running = runner->spustit(prepared.program, prepared.arguments, QStringLiteral("/"),
                                                               prepared.environment, request.timeout, {},
                                                               prepared.setup);
        VysledekProcesu result = co_await std::move(running);
        cleanUp(prepared);
        co_return result;
    } catch (...) {
        cleanUp(prepared);
        throw;
    }
}

QCoro::Task<std::optional<QList<std::optional<VysledekProcesu>>>>
ConfinedProbe::runSteps(ProcessRunner *runner, Request request, QList<Step> steps)
{
    const QString mark = QStringLiteral("mivora-step-%1%2")
                             .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'))
                             .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    double limit = 2.0;
    for (const Step &step : std::as_const(steps)) {
        request.readable += ProgramFolders::of(step.program);
        limit += step.timeout + 5.0; // each step's limit and its grace
    }
    request.program = QStringLiteral("/bin/sh");
    request.arguments = QStringList{QStringLiteral("-c"), stepScript(steps, mark), QStringLiteral("mivora-probe")};
    request.timeout = limit;
    const bool limited = !systemTool("timeout").isEmpty();
    QCoro::Task<std::optional<VysledekProcesu>> running = run(runner, std::move(request));
    const std::optional<VysledekProcesu> result = co_await std::move(running);
    if (!result)
        co_return std::nullopt;
    co_return stepResults(result->stdOut, mark, steps.size(), limited);
}
