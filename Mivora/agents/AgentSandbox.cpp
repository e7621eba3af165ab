#include "AgentSandbox.h"

#include "AgentReaper.h"
#include "AgentPrivateState.h"
#include "BubblewrapSandbox.h"
#include "Paths.h"
#include "Confinement.h"
#include "CredentialStoreIndex.h"
#include "FolderCheck.h"
#include "ProgramFolders.h"
#include "ProviderVariables.h"
#include "SouboryBridge.h"
#include "StatePins.h"

#include <QCoreApplication>
#include <QDir>
#include <QThreadPool>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <optional>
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

// Where the home's credential stores and agents' state lead through links
// (a dotfile manager's folder, perhaps the very project the agent works
// on): hidden in the grant like the stores themselves, `places` found
// afresh for the run. A grant that lies in such a place is hidden whole.
template<typename IsOwn>
void hideStorePlaces(const QList<CredentialStoreIndex::Place> &places, const QString &grant, const IsOwn &isOwn,
                     Confinement::Permit &permit)
{
    for (const CredentialStoreIndex::Place &place : places) {
        if (isOwn(place.path))
            continue;
        const bool whole = Paths::liesIn(grant, place.path);
        if (!whole && !Paths::liesIn(place.path, grant))
            continue;
        const FolderCheck::Mask mask =
            whole ? FolderCheck::Mask{grant, true} : FolderCheck::Mask{place.path, place.folder};
        if (!permit.masks.contains(mask))
            permit.masks.append(mask);
    }
}

QStringList appPlaces()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return {config + QStringLiteral("/Mivora"), data + QStringLiteral("/Mivora"), data + QStringLiteral("/Lintrel"),
            cache + QStringLiteral("/Mivora")};
}

QProcessEnvironment agentEnvironment(const QString &tool, const QProcessEnvironment &user, const QString &home,
                                     const QString &tmp)
{
    // What of the user's environment is the agent's (its own variables, its
    // provider's, the terminal's few and the proxies): nothing of the other
    // agent's, nothing else of the user's shell.
    QProcessEnvironment env = ProviderVariables::forAgent(tool, user, home);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("TMPDIR"), tmp);
    // Caches in the scratch folder: the home's own stay as they are.
    env.insert(QStringLiteral("XDG_CACHE_HOME"), tmp + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("npm_config_cache"), tmp + QStringLiteral("/.npm"));
    return env;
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

// The reaper's executable: beside the app, in its libexec folder, or, for a
// program run from the build tree (the tests), where the build made it.
QString reaperProgram()
{
    const QString folder = QCoreApplication::applicationDirPath();
    const QString name = QStringLiteral("mivora-agent-reaper");
    for (const QString &candidate :
         {folder + QLatin1Char('/') + name, folder + QStringLiteral("/../" MIVORA_LIBEXEC "/mivora/") + name}) {
        if (QFileInfo(candidate).isExecutable())
            return QDir::cleanPath(candidate);
    }
    if (Paths::liesIn(folder, QStringLiteral(MIVORA_BUILD_ROOT)))
        return QStringLiteral(MIVORA_AGENT_REAPER);
    return {};
}

// The run starts as its reaper, which starts `program` with `arguments`
// and confines that process itself before its exec: with `landlock`, and
// with `filter` where `applyFilter` (under bubblewrap the filter is
// bubblewrap's to apply). The app's child between fork and exec only joins
// the run's cgroup and keeps these descriptors open over its exec: Qt's
// child runs on a small stack it shares with the app until then.
void startUnderReaper(AgentSandbox::Plan &plan, const QString &reaper, const QString &program,
                      const QStringList &arguments, std::shared_ptr<BubblewrapSandbox::SeccompFile> filter,
                      bool applyFilter, std::optional<Confinement> landlock)
{
    const int filterFd = filter ? filter->fd : -1;
    const int landlockFd = landlock ? landlock->descriptor() : -1;
    QStringList reaperArguments{QString::fromLatin1(AgentReaper::s_reapFlag),
                                QString::number(QCoreApplication::applicationPid())};
    if (landlockFd >= 0)
        reaperArguments << QString::fromLatin1(AgentReaper::s_landlockFlag) << QString::number(landlockFd);
    if (applyFilter && filterFd >= 0)
        reaperArguments << QString::fromLatin1(AgentReaper::s_seccompFlag) << QString::number(filterFd);
    reaperArguments << QString::fromLatin1(AgentReaper::s_programFlag) << program;
    reaperArguments += arguments;
    plan.program = reaper;
    plan.arguments = reaperArguments;
    const std::array<int, 2> kept{filterFd, landlockFd};
    plan.setup = [group = plan.group, filter, landlock, kept]() -> bool {
        if (group && !group->attachChild())
            return false;
        for (const int fd : kept) {
            if (fd >= 0 && ::fcntl(fd, F_SETFD, 0) != 0)
                return false;
        }
        return true;
    };
}

QString refusal(const QString &reason)
{
    return QStringLiteral("Agenta nemůžu spustit v izolaci: ") + reason;
}

} // namespace

QStringList AgentSandbox::ownState(const QString &tool, const QString &home, const QProcessEnvironment &environment)
{
    if (tool != QLatin1String("codex") && tool != QLatin1String("claude-code"))
        return {};
    // Where the program keeps it unless told, then where the user's
    // environment tells it to.
    QStringList state;
    for (const AgentPrivateState::UserState &user :
         {AgentPrivateState::userState(tool, home, {}), AgentPrivateState::userState(tool, home, environment)}) {
        for (const QString &path : {user.folder, user.config}) {
            if (!path.isEmpty() && !state.contains(path))
                state.append(path);
        }
    }
    return state;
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

namespace {

// The names on the program's chain of links whose folder may not be bound
// whole: the top of the home, the working folder, a folder above either.
struct ChainNames {
    QStringList files; // bound by their names alone
    QStringList links; // made again as the links they are (bubblewrap)
};

ChainNames namesOnTheChain(const QString &program, const QString &home, const QString &workDir, bool bubblewrap)
{
    ChainNames names;
    for (const QString &path : ProgramFolders::linkChain(program)) {
        // The name where the kernel meets it: each link is read in the
        // folder where it really lies.
        const QString folder = canonical(QFileInfo(path).absolutePath());
        const QString name = folder + QLatin1Char('/') + QFileInfo(path).fileName();
        // (A system folder is bound whole, its links as they are.)
        if (!(Paths::liesIn(home, folder) || Paths::liesIn(workDir, folder)) || isSystem(folder)
            || FolderCheck::isForbidden(name))
            continue;
        // A link bound by its name stands for the file it leads to: the way
        // on is lost there, and Node looks for the program's packages beside
        // the link instead of beside the program. Under Landlock the link
        // itself is there as it is.
        if (bubblewrap && QFileInfo(name).isSymLink())
            names.links.append(name);
        else
            names.files.append(name);
    }
    return names;
}

// The agent's own $TMPDIR under bubblewrap: a folder of the sandbox's own
// that holds none of the places the run reaches and lies in none of them.
// Codex makes the helper its command sandbox starts (codex-linux-sandbox)
// in its home, and refuses to when that home lies under $TMPDIR: with the
// home under /var/tmp (a test's, or a user's), a $TMPDIR of /var/tmp itself
// left every command of Codex unable to start. Outside /tmp: Codex's sandbox
// for its commands takes /tmp away from them and keeps its helpers in $TMPDIR.
QString privateTemporaryFolder(const QStringList &reached)
{
    for (const QString &base : {QStringLiteral("/var/tmp/mivora-agent"), QStringLiteral("/run/mivora-agent")}) {
        for (int n = 0; n < 100; ++n) {
            const QString folder = n == 0 ? base : base + QLatin1Char('-') + QString::number(n);
            if (std::none_of(reached.begin(), reached.end(), [&folder](const QString &path) {
                    return Paths::liesIn(path, folder) || Paths::liesIn(folder, path);
                }))
                return folder;
        }
    }
    return {};
}

int landlockAbiOf(const AgentSandbox::Request &request)
{
    return request.landlockAbi > 0 ? request.landlockAbi : Confinement::landlockAbi();
}

QString cannotEndWhole()
{
    return refusal(QStringLiteral("nejde zajistit, že po běhu nezůstane žádný jeho proces."));
}

QString reaperOf(const AgentSandbox::Request &request)
{
    return request.reaper.isEmpty() ? reaperProgram() : request.reaper;
}

// Why no run could be ended whole with the reaper `reaper`, or empty.
QString reaperRefusal(const QString &reaper)
{
    if (reaper.isEmpty() || !QFileInfo(reaper).isExecutable())
        return refusal(QStringLiteral("chybí pomocný program mivora-agent-reaper."));
    if (!AgentReaper::available(QFile::encodeName(reaper).constData()))
        return cannotEndWhole();
    return {};
}

} // namespace

QProcessEnvironment AgentSandbox::environmentOf(const Request &request)
{
    QProcessEnvironment environment =
        agentEnvironment(request.tool, request.environment, canonical(request.home), QStringLiteral("/tmp"));
    if (!request.stateRun.isEmpty())
        environment.insert(AgentPrivateState::variable(request.tool), AgentPrivateState::stateFolder(request.stateRun));
    return environment;
}

QString AgentSandbox::unavailable(const Request &request)
{
    if (const QString refused = unavailable(request.mode, request.bubblewrap, request.tool); !refused.isEmpty())
        return refused;
    if (const QString refused = reaperRefusal(reaperOf(request)); !refused.isEmpty())
        return refused;
    if (landlockAbiOf(request) >= 6 || request.mode == Mode::Unavailable)
        return {};
    const QString bwrap = request.bubblewrap.isEmpty() ? BubblewrapSandbox::find() : request.bubblewrap;
    if (request.mode == Mode::Automatic && !bwrap.isEmpty() && BubblewrapSandbox::works(bwrap))
        return {};
    // The Landlock road: only a cgroup reaches what the agent leaves.
    std::shared_ptr<Cgroup> trial = request.cgroup ? Cgroup::vytvorit(1, 1LL << 30) : nullptr;
    if (!trial)
        return cannotEndWhole();
    Cgroup::endNow(std::move(trial));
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
    // A run must end whole before its state is taken in: its reaper kills
    // whatever it left behind.
    const QString reaper = reaperOf(request);
    plan.refusal = reaperRefusal(reaper);
    if (!plan.refusal.isEmpty())
        return plan;

    // The run works on a private state of its own: the user's is never
    // written while it lasts. What it only reads there leads to the user's
    // entries, granted read-only below. What earlier runs left is taken in
    // first, with one try for Claude Code's lock: a start waits for none.
    AgentPrivateState::finishLeftovers(&plan.leftovers, StateFiles::Wait::none());
    QString tooLarge;
    QString notMade;
    bool neverFits = false;
    plan.state = AgentPrivateState::make(
        request.tool, home, request.stateRun.isEmpty() ? AgentPrivateState::reserve() : request.stateRun,
        request.session, &tooLarge, request.environment, request.workDir, &notMade, &neverFits);
    if (!plan.state) {
        if (neverFits)
            plan.sessionTooLarge = notMade;
        plan.refusal = !notMade.isEmpty() ? refusal(notMade)
                       : tooLarge.isEmpty()
                           ? cannotRecord()
                           : refusal(QStringLiteral("%1 je příliš velké na to, abych to celé prověřil.").arg(tooLarge));
        return plan;
    }
    QStringList own{plan.state->folder()};
    if (!plan.state->aside().isEmpty())
        own.append(plan.state->aside());
    const auto isOwn = [&own](const QString &path) {
        return std::any_of(own.begin(), own.end(), [&path](const QString &o) { return Paths::liesIn(path, o); });
    };

    // What stays hidden and what stays read-only wherever it lies.
    QStringList hidden;
    for (const QString &path : appPlaces())
        hidden += bothNames(path);
    // Every run's state, the logins in them: this run's own is its alone.
    hidden += bothNames(AgentPrivateState::runsFolder());
    for (const QString &path : ownState(otherTool, home, request.environment))
        hidden += bothNames(path);
    QStringList readOnly;
    for (const char *name : s_startupFiles)
        readOnly += bothNames(home + QLatin1Char('/') + QString::fromLatin1(name));
    readOnly += bothNames(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    readOnly += bothNames(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    // What a link of either agent's state leads to (a dotfile manager's
    // settings, perhaps in the working folder) is guarded with it: neither
    // written nor made, whichever agent runs.
    QStringList linkTargets;
    for (const QString &path : plan.state->guarded())
        linkTargets += bothNames(path);
    QStringList otherTargets;
    QString tooLargeOther;
    if (!AgentPrivateState::linkTargets(otherTool, home, request.environment, &otherTargets, &tooLargeOther)) {
        plan.refusal = refusal(QStringLiteral("%1 je příliš velké na to, abych to celé prověřil.").arg(tooLargeOther));
        cleanUp(plan);
        return plan;
    }
    for (const QString &path : std::as_const(otherTargets))
        linkTargets += bothNames(path);
    linkTargets.removeDuplicates();
    // (One that holds the working folder would take the run's folder away:
    // it is no grant of the run's either, and none of it is written but
    // what the user granted.)
    linkTargets.removeIf([&home, &workDir](const QString &path) {
        return Paths::liesIn(home, path) || Paths::liesIn(workDir, path);
    });
    const QStringList kept = readOnly; // the start-up files and the configuration homes
    readOnly += linkTargets;
    // Every name the user's own agents pass through when they read their
    // state (either agent's folder and configuration, each link in them and
    // each on the way on), and the names on the way to what stays read-only
    // above: where one lies in a folder the run writes, the run may neither
    // rename, replace nor remove it, nor add beside what it leads to.
    QList<StatePins::Name> names;
    {
        QStringList roots = linkTargets;
        QStringList stateFolders;
        for (const QString &tool : {request.tool, otherTool}) {
            roots += ownState(tool, home, request.environment);
            stateFolders += canonical(AgentPrivateState::userState(tool, home, request.environment).folder);
        }
        // A folder read whole through a link holds links of its own; the
        // state folders were looked through already (AgentPrivateState),
        // and one that holds the home or the working folder is no place the
        // run could be kept from.
        const auto walk = [&](const QString &folder) {
            return !isSystem(folder) && !Paths::liesIn(home, folder) && !Paths::liesIn(workDir, folder)
                   && !stateFolders.contains(folder);
        };
        QString tooLargeFolder;
        if (!StatePins::resolve(roots, walk, request.entryLimit, &names, &tooLargeFolder)) {
            plan.refusal =
                refusal(QStringLiteral("%1 je příliš velké na to, abych to celé prověřil.").arg(tooLargeFolder));
            cleanUp(plan);
            return plan;
        }
        const auto nowhere = [](const QString &) { return false; };
        StatePins::resolve(kept, nowhere, 0, &names, nullptr);
    }

    // The folders granted: writable ones, then those to read and run from.
    struct Grant {
        QString path;
        bool writable = false;
        bool checked = true; // examined for credential stores and sockets
        bool own = false;    // the run's state: neither hidden nor sealed with the home
        bool optional = false; // left out, not refused, where it cannot be examined whole
        bool state = false;    // what the run reads of the user's state of its agent
    };
    QList<Grant> grants;
    grants.append({workDir, true});
    for (const QString &path : std::as_const(own))
        grants.append({path, true, false, true});
    // What the run reads of the user's state, through the links in its own:
    // the deny list names the agent's state, which is the run's to read,
    // but not what a link there leads to elsewhere.
    const QStringList state = ownState(request.tool, home, request.environment);
    QStringList userState;
    for (const QString &path : state)
        userState += bothNames(path);
    // Where the user's environment keeps the state instead, it lies outside
    // the deny list's names: read only through the run's links, even
    // inside the working folder.
    const QStringList usual = ownState(request.tool, home);
    for (const QString &path : state) {
        if (!usual.contains(path))
            readOnly += bothNames(path);
    }
    // Each is examined like any folder to read (stores masked, what stays
    // hidden hidden), and one that would bring in what lies beside the run's
    // places (the home, a folder above it or above the working folder) is
    // left out: a link of the user's state may lead anywhere.
    for (const QString &path : plan.state->readable()) {
        const bool inState = std::any_of(userState.begin(), userState.end(),
                                         [&path](const QString &state) { return Paths::liesIn(path, state); });
        if (Paths::liesIn(home, path) || Paths::liesIn(workDir, path) || isSystem(path))
            continue;
        if (inState || !FolderCheck::isForbidden(path))
            grants.append({path, false, true, false, false, inState});
    }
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
        if (!mayRead(path) || (Paths::liesIn(path, home) && !holdsPrograms(path)))
            continue;
        grants.append({path, false});
        // A version manager's shims run what it keeps above them; a manager
        // too large to examine is left out rather than refuse the run.
        if (const QString root = ProgramFolders::shimRoot(path, home); !root.isEmpty() && mayRead(root))
            grants.append({root, false, true, false, true});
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
    const ChainNames chainNames = namesOnTheChain(request.program, home, workDir, plan.bubblewrap);
    for (const QString &path : chainNames.files)
        grants.append({path, false});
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
    const QList<CredentialStoreIndex::Place> storePlaces =
        CredentialStoreIndex::placesNow(SouboryBridge::homeStores(), home);
    for (const Grant &grant : std::as_const(grants)) {
        if (!exists(grant.path))
            continue;
        Confinement::Permit permit{grant.path, true, {}, grant.writable, {}};
        // The user's state is the run's to read, wherever the user keeps it;
        // the stores and logins inside are not.
        const auto isOwnPlace = [&isOwn, &grant, &userState](const QString &place) {
            return isOwn(place) || (grant.state && userState.contains(place));
        };
        if (grant.checked && !QFileInfo(grant.path).isDir()) {
            const bool stored = std::any_of(storePlaces.begin(), storePlaces.end(), [&](const auto &place) {
                return !isOwnPlace(place.path) && Paths::liesIn(grant.path, place.path);
            });
            if (stored || (!grant.state && FolderCheck::isForbidden(grant.path)))
                continue;
        }
        if (grant.checked && QFileInfo(grant.path).isDir()) {
            const auto result = check.check(grant.path, request.entryLimit, !grant.state);
            if (!result.complete && grant.optional)
                continue;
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
            hideStorePlaces(storePlaces, grant.path, isOwnPlace, permit);
        }
        bool hideAll = false;
        for (const QString &path : std::as_const(hidden)) {
            if (isOwn(path) || grant.own)
                continue;
            if (Paths::liesIn(grant.path, path)
                || (Paths::liesIn(plan.state->folder(), path) && Paths::liesIn(path, grant.path))) {
                // (A mask over the run's own state would hide it too.)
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
        if (grant.writable && !grant.own) {
            for (const QString &path : std::as_const(readOnly)) {
                // A missing entry stays too: it may not be created either.
                if ((isOwn(path) && !linkTargets.contains(path)) || QFileInfo(path).isSymLink())
                    continue;
                if (Paths::liesIn(grant.path, path))
                    permit.writable = false;
                else if (Paths::liesIn(path, grant.path) && !permit.readOnly.contains(path))
                    permit.readOnly.append(path);
            }
            const QString sealsGrant = permit.writable ? StatePins::pin(names, permit) : QString();
            // Codex's own sandbox for its commands makes entries at the top
            // of the folder it lets them write: in a folder that takes none,
            // none of its commands would run while the task reports success.
            if (!sealsGrant.isEmpty() && plan.bubblewrap && request.tool == QLatin1String("codex")
                && grant.path == workDir) {
                plan.refusal = refusal(QStringLiteral("Codex ve složce %1 nespustí žádný příkaz: leží v ní %2, kudy "
                                                      "tvůj agent čte svůj stav, a do takové složky nesmí běh nic "
                                                      "přidat. Zadej mu jinou složku.")
                                           .arg(workDir, sealsGrant));
                cleanUp(plan);
                return plan;
            }
        }
        permits.append(permit);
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

    // Landlock rules truncation from ABI 3 on: before it, a run could empty
    // a file it may not write, what the user's agent reads among them.
    if (!plan.bubblewrap && landlockAbiOf(request) < 3) {
        for (const Confinement::Permit &permit : std::as_const(permits)) {
            const auto end = std::find_if(names.begin(), names.end(), [&permit](const StatePins::Name &name) {
                return permit.writable && name.kind == StatePins::Kind::End && name.path != permit.slozka
                       && Paths::liesIn(name.path, permit.slozka);
            });
            if (end != names.end()) {
                plan.refusal =
                    refusal(QStringLiteral("%1 čte tvůj agent a Landlock tohoto jádra nezabrání běhu to vyprázdnit.")
                                .arg(end->path));
                cleanUp(plan);
                return plan;
            }
        }
    }

    // Names resolve inside: where /etc/resolv.conf leads (often into /run).
    const QString resolver = QFileInfo(QStringLiteral("/etc/resolv.conf")).canonicalFilePath();
    QStringList systemFiles;
    if (!resolver.isEmpty() && !isSystem(resolver))
        systemFiles.append(resolver);

    if (request.cgroup)
        plan.group = Cgroup::vytvorit(4096, std::numeric_limits<qint64>::max() / 2);
    const std::shared_ptr<Cgroup> group = plan.group;
    if (plan.bubblewrap) {
        const auto filter = BubblewrapSandbox::seccompFile(Confinement::Profile::Agent);
        if (!filter) {
            plan.refusal = refusal(QStringLiteral("filtr systémových volání nejde připravit."));
            cleanUp(plan);
            return plan;
        }
        QStringList reached{home, workDir, plan.state->folder()};
        if (const QString codexHome = request.environment.value(QStringLiteral("CODEX_HOME"));
            QDir::isAbsolutePath(codexHome))
            reached.append(QDir::cleanPath(codexHome));
        for (const Confinement::Permit &permit : std::as_const(permits))
            reached.append(permit.slozka);
        const QString temporary = privateTemporaryFolder(reached);
        if (temporary.isEmpty()) {
            plan.refusal = refusal(QStringLiteral("nemá kde mít vlastní dočasnou složku."));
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
        job.links = chainNames.links;
        job.temporary = temporary;
        plan.environment = agentEnvironment(request.tool, request.environment, home, temporary);
        plan.environment.insert(AgentPrivateState::variable(request.tool), plan.state->folder());
        startUnderReaper(plan, reaper, bwrap, BubblewrapSandbox::argumenty(job), filter, false, std::nullopt);
        qCDebug(logAgentSandbox) << "agent in bubblewrap:" << request.program;
        return plan;
    }

    // The agent must not be able to end its reaper (it would leave the rest
    // of the run behind): Landlock keeps its signals inside its domain from
    // ABI 6 on; before that only a cgroup reaches what it left.
    if (!group && landlockAbiOf(request) < 6) {
        plan.refusal = cannotEndWhole();
        cleanUp(plan);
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
    const auto filter = BubblewrapSandbox::seccompFile(Confinement::Profile::Agent);
    if (!filter) {
        plan.refusal = refusal(QStringLiteral("filtr systémových volání nejde připravit."));
        cleanUp(plan);
        return plan;
    }
    plan.environment = agentEnvironment(request.tool, request.environment, home,
                                        plan.scratch.isEmpty() ? QStringLiteral("/tmp") : plan.scratch);
    plan.environment.insert(AgentPrivateState::variable(request.tool), plan.state->folder());
    startUnderReaper(plan, reaper, request.program, request.arguments, filter, true, confinement);
    qCDebug(logAgentSandbox) << "agent under Landlock:" << request.program;
    return plan;
}

QString AgentSandbox::cleanUp(Plan &plan, QStringList *notes, const StateFiles::Wait &lockWait)
{
    QString failure;
    if (plan.state) {
        // Nothing of the run may write while its state is taken in: its
        // reaper has ended every process it left (the caller saw to that),
        // and so does its cgroup where there is one.
        Cgroup::endNow(std::move(plan.group));
        if (!plan.state->finish(&failure, AgentPrivateState::Removal::Later, notes, lockWait) && failure.isEmpty())
            failure = QStringLiteral("?");
        plan.state.reset();
    }
    Cgroup::cleanUp(std::move(plan.group));
    plan.group.reset();
    if (!plan.scratch.isEmpty()) {
        // Nothing of the run is left to write there: the folder goes on a
        // pool thread, so that the run's answer need not wait for it.
        QThreadPool::globalInstance()->start([scratch = plan.scratch] { QDir(scratch).removeRecursively(); });
        plan.scratch.clear();
    }
    return failure;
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

bool AgentSandbox::lostARace(bool bubblewrap, int exitCode, const QString &errors)
{
    // "Can't find source path …", "Can't bind mount … on …", "Can't create
    // file at …": each with ENOENT when what it looked at a moment before
    // is gone; or a bind made of an entry removed before bubblewrap looked
    // its mount up ("Unable to find "… (deleted)" in mount table").
    const QString said = errors.trimmed();
    return bubblewrap && exitCode == 1 && said.startsWith(QLatin1String("bwrap: Can't "))
           && (said.endsWith(QLatin1String("No such file or directory"))
               || (said.startsWith(QLatin1String("bwrap: Can't bind mount "))
                   && said.endsWith(QLatin1String(" (deleted)\" in mount table"))));
}

QString AgentSandbox::cannotStart(const QString &program)
{
    return QStringLiteral("Program agenta %1 se v izolaci nepodařilo spustit.").arg(program);
}

QString AgentSandbox::cannotRecord()
{
    return refusal(QStringLiteral("nejde připravit jeho vlastní stav."));
}
