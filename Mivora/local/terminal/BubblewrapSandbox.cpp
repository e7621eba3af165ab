#include "BubblewrapSandbox.h"

#include "Paths.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QStandardPaths>
#include <QThreadPool>

#include <algorithm>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcBubblewrap, "mivora.bubblewrap")

namespace {

bool existuje(const QString &cesta)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(cesta).constData(), &info) == 0;
}

// Each link made again with the text it holds, in the sandbox's own
// folders: made before any bind, it never lands in a bound folder.
QStringList linkArguments(const QStringList &links)
{
    QStringList a;
    for (const QString &link : links) {
        char target[PATH_MAX];
        const ssize_t length = ::readlink(QFile::encodeName(link).constData(), target, sizeof target);
        if (length > 0 && std::size_t(length) < sizeof target)
            a << QStringLiteral("--symlink") << QFile::decodeName(QByteArray(target, length)) << link;
    }
    return a;
}

// The masks, parents first. A mask inside a masked folder is covered by it
// (bubblewrap could not even make its mount point in the read-only tmpfs),
// unless it lies in what is granted to read on its own inside that folder
// (what an agent's run reads of its agent's state kept in its working
// folder): that is bound again over the tmpfs before the tmpfs turns
// read-only, and what is masked inside it is masked again.
QStringList maskArguments(QList<FolderCheck::Mask> masks, const QList<Confinement::Permit> &permits)
{
    std::stable_sort(masks.begin(), masks.end(), [](const FolderCheck::Mask &x, const FolderCheck::Mask &y) {
        return x.cesta.size() < y.cesta.size();
    });
    struct Region {
        QString path;
        bool visible = false;
    };
    QList<Region> regions; // masked folders, and what is bound again inside them
    QStringList done;
    QStringList a;
    for (const FolderCheck::Mask &mask : std::as_const(masks)) {
        const Region *deepest = nullptr;
        for (const Region &region : std::as_const(regions)) {
            if (Paths::liesIn(mask.cesta, region.path) && (!deepest || region.path.size() >= deepest->path.size()))
                deepest = &region;
        }
        if ((deepest && !deepest->visible) || done.contains(mask.cesta))
            continue;
        done.append(mask.cesta);
        if (!mask.slozka) {
            a << QStringLiteral("--ro-bind") << QStringLiteral("/dev/null") << mask.cesta;
            continue;
        }
        a << QStringLiteral("--tmpfs") << mask.cesta;
        QStringList again;
        for (const Confinement::Permit &permit : permits) {
            if (!permit.writable && permit.slozka != mask.cesta && Paths::liesIn(permit.slozka, mask.cesta)
                && !again.contains(permit.slozka) && existuje(permit.slozka))
                again.append(permit.slozka);
        }
        std::stable_sort(again.begin(), again.end(),
                         [](const QString &x, const QString &y) { return x.size() < y.size(); });
        for (const QString &path : std::as_const(again)) {
            a << QStringLiteral("--ro-bind-try") << path << path;
            regions.append({path, true});
        }
        a << QStringLiteral("--remount-ro") << mask.cesta;
        regions.append({mask.cesta, false});
    }
    return a;
}

} // namespace

QString BubblewrapSandbox::find()
{
    return QStandardPaths::findExecutable(QStringLiteral("bwrap"),
                                          {QStringLiteral("/usr/bin"), QStringLiteral("/bin"),
                                           QStringLiteral("/usr/local/bin")});
}

bool BubblewrapSandbox::works(const QString &bwrap)
{
    static QMutex s_zamek;
    static QHash<QString, bool> s_vysledky;
    QMutexLocker lock(&s_zamek);
    const auto it = s_vysledky.constFind(bwrap);
    if (it != s_vysledky.constEnd())
        return *it;
    bool ok = false;
    const QString pravda = QStandardPaths::findExecutable(QStringLiteral("true"), {QStringLiteral("/usr/bin"),
                                                                                   QStringLiteral("/bin")});
    if (!bwrap.isEmpty() && !pravda.isEmpty()) {
        Job zadani;
        zadani.bwrap = bwrap;
        zadani.program = pravda;
        zadani.workDir = QStringLiteral("/");
        QProcess proces;
        proces.setProgram(bwrap);
        proces.setArguments(argumenty(zadani));
        proces.setStandardInputFile(QProcess::nullDevice());
        proces.start();
        ok = proces.waitForFinished(10000) && proces.exitStatus() == QProcess::NormalExit && proces.exitCode() == 0;
        if (!ok) {
            proces.kill();
            proces.waitForFinished(1000);
            qCWarning(lcBubblewrap) << "bubblewrap cannot run a sandbox here:"
                                    << proces.readAllStandardError().left(500);
        }
    }
    s_vysledky.insert(bwrap, ok);
    return ok;
}

BubblewrapSandbox::SeccompFile::~SeccompFile()
{
    if (fd >= 0)
        ::close(fd);
}

std::shared_ptr<BubblewrapSandbox::SeccompFile> BubblewrapSandbox::seccompFile(Confinement::Profile profile)
{
    auto file = std::make_shared<SeccompFile>();
    const QByteArray bpf = Confinement::seccompFilter(profile);
    if (bpf.isEmpty())
        return file;
    file->fd = ::memfd_create("mivora-seccomp", MFD_CLOEXEC);
    if (file->fd < 0 || ::write(file->fd, bpf.constData(), bpf.size()) != bpf.size()
        || ::lseek(file->fd, 0, SEEK_SET) != 0)
        return nullptr;
    return file;
}

QList<FolderCheck::Mask> BubblewrapSandbox::systemMasks()
{
    QList<FolderCheck::Mask> masks;
    for (const char *cesta : {"/etc/shadow", "/etc/shadow-", "/etc/gshadow", "/etc/gshadow-", "/etc/ssh",
                              "/etc/ssl/private", "/etc/security/opasswd", "/etc/NetworkManager/system-connections",
                              "/etc/wireguard", "/etc/krb5.keytab", "/etc/sudoers", "/etc/sudoers.d"}) {
        const QString c = QString::fromLatin1(cesta);
        struct stat info {};
        if (::lstat(cesta, &info) == 0 && !S_ISLNK(info.st_mode))
            masks.append({c, S_ISDIR(info.st_mode)});
    }
    return masks;
}

QStringList BubblewrapSandbox::argumenty(const Job &zadani)
{
    const bool agent = zadani.profile == Confinement::Profile::Agent;
    QStringList a = {QStringLiteral("--unshare-user")};
    // An agent keeps the user's uid outside: what it writes in its folder is
    // the user's, and inside the owner of the folder's files is itself, so
    // git's ownership check passes. Root's own uid is not kept inside: a
    // uid 0 without capabilities cannot map the user namespaces that the
    // agent's own sandbox makes.
    if (!agent || ::getuid() == 0)
        a << QStringLiteral("--uid") << QStringLiteral("65534") << QStringLiteral("--gid") << QStringLiteral("65534");
    a << QStringLiteral("--cap-drop") << QStringLiteral("ALL");
    // An agent sandboxes its own commands (Codex starts bubblewrap itself),
    // so it may make user namespaces: the mounts it inherits stay locked
    // there (a read-only bind cannot become writable, a mask cannot be
    // lifted), and nothing outside its binds is in its mount namespace.
    if (!agent)
        a << QStringLiteral("--disable-userns");
    a << QStringLiteral("--unshare-pid");
    // An agent's program is the namespace's first process itself, with no
    // process of bubblewrap's beside it: its end ends every process inside,
    // and nothing in the namespace runs outside its system-call filter for
    // code in the run to trace, stop or write into (bubblewrap's own first
    // process would keep the run from ending once stopped).
    if (agent)
        a << QStringLiteral("--as-pid-1");
    if (!agent)
        a << QStringLiteral("--unshare-net");
    a << QStringLiteral("--unshare-ipc") << QStringLiteral("--unshare-uts") << QStringLiteral("--unshare-cgroup-try")
      << QStringLiteral("--hostname") << QStringLiteral("mivora") << QStringLiteral("--die-with-parent")
      << QStringLiteral("--new-session");
    for (const QString &cesta : Paths::systemFolders()) {
        const QFileInfo info(cesta);
        if (info.isSymLink())
            a << QStringLiteral("--symlink") << info.symLinkTarget() << cesta;
        else if (info.isDir())
            a << QStringLiteral("--ro-bind") << cesta << cesta;
    }
    a << QStringLiteral("--proc") << QStringLiteral("/proc") << QStringLiteral("--dev") << QStringLiteral("/dev");
    // A small private scratch folder; some tools insist on one. An agent
    // builds and installs there, so it gets more room.
    a << QStringLiteral("--size") << (agent ? QStringLiteral("1073741824") : QStringLiteral("67108864"))
      << QStringLiteral("--tmpfs") << QStringLiteral("/tmp");
    // An agent's /var/tmp is its own too, and so is its $TMPDIR, outside
    // /tmp: Codex's sandbox for its commands takes /tmp away from them and
    // keeps its helpers in $TMPDIR.
    if (agent)
        a << QStringLiteral("--size") << QStringLiteral("1073741824") << QStringLiteral("--tmpfs")
          << QStringLiteral("/var/tmp");
    if (agent && !zadani.temporary.isEmpty())
        a << QStringLiteral("--perms") << QStringLiteral("0700") << QStringLiteral("--size")
          << QStringLiteral("1073741824") << QStringLiteral("--tmpfs") << zadani.temporary;
    for (const QString &soubor : zadani.systemFiles) {
        if (existuje(soubor))
            a << QStringLiteral("--ro-bind") << soubor << soubor;
    }
    if (!zadani.home.isEmpty())
        a << QStringLiteral("--perms") << QStringLiteral("0700") << QStringLiteral("--tmpfs") << zadani.home;
    a += linkArguments(zadani.links);

    // Parents before children, so a nested folder is bound over its parent.
    QList<Confinement::Permit> slozky = zadani.slozky;
    std::stable_sort(slozky.begin(), slozky.end(),
                     [](const auto &x, const auto &y) { return x.slozka.size() < y.slozka.size(); });
    QList<FolderCheck::Mask> masks = systemMasks();
    QStringList readOnly;
    QStringList split;
    // A folder in which no entry may be made: bound read-only, each of its
    // entries writable again (links stay as they are, leading nowhere
    // writable). A mount point can be neither removed nor renamed.
    const auto seal = [&a, &split](const QString &folder, const QString &grant) {
        if (split.contains(folder) || !QFileInfo(folder).isDir()
            || !(folder == grant || folder.startsWith(grant + QLatin1Char('/'))))
            return;
        split.append(folder);
        a << QStringLiteral("--ro-bind") << folder << folder;
        const QFileInfoList entries =
            QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        // (An entry gone before bubblewrap binds it cannot come back: the
        // folder is read-only by then.)
        for (const QFileInfo &entry : entries) {
            if (!entry.isSymLink())
                a << QStringLiteral("--bind-try") << entry.absoluteFilePath() << entry.absoluteFilePath();
        }
    };
    for (const auto &slozka : slozky) {
        if (slozka.slozka.isEmpty() || !existuje(slozka.slozka))
            continue;
        // A folder or file only to read may be gone by the time bubblewrap
        // binds it (a lock file the user's own program removed): it is then
        // left out, as it would have been a moment earlier.
        a << (slozka.writable ? QStringLiteral("--bind") : QStringLiteral("--ro-bind-try")) << slozka.slozka
          << slozka.slozka;
        masks += slozka.masks;
        if (!slozka.writable)
            continue;
        QStringList sealed = slozka.sealed;
        // An entry to keep read-only that does not exist yet must not be
        // created: its folder is sealed.
        for (const QString &cesta : slozka.readOnly) {
            if (!existuje(cesta))
                sealed.append(QFileInfo(cesta).absolutePath());
        }
        // Nothing inside what stays read-only whole is bound writable again.
        const auto whole = [&slozka](const QString &cesta) {
            return std::any_of(slozka.readOnly.begin(), slozka.readOnly.end(),
                               [&cesta](const QString &r) { return existuje(r) && Paths::liesIn(cesta, r); });
        };
        // Parents before children: a folder bound read-only binds what was
        // bound below it read-only too.
        QList<std::pair<QString, bool>> inner; // a folder, and whether it is sealed (else pinned)
        for (const QString &cesta : std::as_const(sealed))
            inner.append({cesta, true});
        for (const QString &cesta : slozka.pinned)
            inner.append({cesta, false});
        std::stable_sort(inner.begin(), inner.end(),
                         [](const auto &x, const auto &y) { return x.first.size() < y.first.size(); });
        for (const auto &[cesta, sealing] : std::as_const(inner)) {
            if (whole(cesta))
                continue;
            if (sealing) {
                seal(cesta, slozka.slozka);
                continue;
            }
            // A folder that may be neither renamed nor removed: bound onto
            // itself, a mount point. (An entry of a sealed folder is one
            // already.)
            const QFileInfo info(cesta);
            if (!split.contains(cesta) && !split.contains(info.absolutePath()) && info.isDir() && !info.isSymLink()
                && cesta.startsWith(slozka.slozka + QLatin1Char('/')))
                a << QStringLiteral("--bind-try") << cesta << cesta;
        }
        readOnly += slozka.readOnly;
    }
    // Then what stays read-only inside a writable folder, and last what
    // stays hidden (also inside a read-only entry).
    for (const QString &cesta : std::as_const(readOnly)) {
        if (existuje(cesta))
            a << QStringLiteral("--ro-bind") << cesta << cesta;
    }
    a += maskArguments(masks, slozky);
    if (!zadani.workDir.isEmpty())
        a << QStringLiteral("--chdir") << zadani.workDir;
    if (zadani.fdSeccomp >= 0)
        a << QStringLiteral("--seccomp") << QString::number(zadani.fdSeccomp);
    a << QStringLiteral("--") << zadani.program;
    a += zadani.argumenty;
    return a;
}

// ---------------------------------------------------------------------------

namespace {

// The group's parent folder for a controller: the process's own cgroup in a
// v1 hierarchy of that controller, or its cgroup v2 folder.
QString vlastniSkupina(const QString &radicv1)
{
    QFile soubor(QStringLiteral("/proc/self/cgroup"));
    if (!soubor.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> rows = soubor.readAll().split('\n');
    for (const QByteArray &radek : rows) {
        const QList<QByteArray> casti = radek.split(':');
        if (casti.size() < 3)
            continue;
        const QString cesta = QString::fromUtf8(casti.mid(2).join(':'));
        const QStringList radice = QString::fromUtf8(casti[1]).split(QLatin1Char(','));
        if (!radicv1.isEmpty() && radice.contains(radicv1)) {
            const QString root = QStringLiteral("/sys/fs/cgroup/") + radicv1;
            if (QFile::exists(root + QStringLiteral("/cgroup.procs")))
                return QDir::cleanPath(root + cesta);
        }
        if (radicv1.isEmpty() && casti[0] == "0" && casti[1].isEmpty()) {
            for (const char *root : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"}) {
                if (QFile::exists(QString::fromLatin1(root) + QStringLiteral("/cgroup.controllers")))
                    return QDir::cleanPath(QString::fromLatin1(root) + cesta);
            }
        }
    }
    return {};
}

bool zapsat(const QString &soubor, const QByteArray &data)
{
    QFile f(soubor);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QString novaSkupina(const QString &rodic)
{
    static QAtomicInteger<quint32> s_pocitadlo;
    if (rodic.isEmpty())
        return {};
    const QString cesta = rodic + QStringLiteral("/mivora-") + QString::number(::getpid()) + QLatin1Char('-')
        + QString::number(s_pocitadlo.fetchAndAddRelaxed(1));
    if (::mkdir(QFile::encodeName(cesta).constData(), 0755) != 0)
        return {};
    return cesta;
}

} // namespace

std::shared_ptr<Cgroup> Cgroup::vytvorit(int procesu, qint64 pamet)
{
    std::shared_ptr<Cgroup> controlGroup(new Cgroup);
    const QByteArray maxProcesu = QByteArray::number(procesu);
    const QByteArray maxPameti = QByteArray::number(pamet);
    // A delegated cgroup v2 with both controllers.
    const QString v2 = novaSkupina(vlastniSkupina(QString()));
    if (!v2.isEmpty()) {
        controlGroup->m_cesty.append(v2);
        controlGroup->m_procesy =
            QFile::exists(v2 + QStringLiteral("/pids.max")) && zapsat(v2 + QStringLiteral("/pids.max"), maxProcesu);
        controlGroup->m_pamet =
            QFile::exists(v2 + QStringLiteral("/memory.max")) && zapsat(v2 + QStringLiteral("/memory.max"), maxPameti);
    }
    // Otherwise the v1 hierarchies.
    if (!controlGroup->m_procesy) {
        const QString cesta = novaSkupina(vlastniSkupina(QStringLiteral("pids")));
        if (!cesta.isEmpty()) {
            controlGroup->m_cesty.append(cesta);
            controlGroup->m_procesy = zapsat(cesta + QStringLiteral("/pids.max"), maxProcesu);
        }
    }
    if (!controlGroup->m_pamet) {
        const QString cesta = novaSkupina(vlastniSkupina(QStringLiteral("memory")));
        if (!cesta.isEmpty()) {
            controlGroup->m_cesty.append(cesta);
            controlGroup->m_pamet = zapsat(cesta + QStringLiteral("/memory.limit_in_bytes"), maxPameti);
        }
    }
    if (!controlGroup->m_procesy && !controlGroup->m_pamet) {
        controlGroup->ukoncitVse();
        return nullptr;
    }
    for (const QString &cesta : std::as_const(controlGroup->m_cesty)) {
        const int fd = ::open(QFile::encodeName(cesta + QStringLiteral("/cgroup.procs")).constData(),
                              O_WRONLY | O_CLOEXEC);
        if (fd >= 0)
            controlGroup->m_fdProcesy.append(fd);
    }
    return controlGroup;
}

Cgroup::~Cgroup()
{
    for (int fd : std::as_const(m_fdProcesy))
        ::close(fd);
}

bool Cgroup::attachChild() const
{
    // "0" names the writing process itself.
    for (int fd : m_fdProcesy) {
        if (::write(fd, "0", 1) != 1)
            return false;
    }
    return true;
}

void Cgroup::ukoncitVse()
{
    for (const QString &cesta : std::as_const(m_cesty)) {
        const QByteArray folder = QFile::encodeName(cesta);
        // A group that holds no process can be removed as it is: nothing is
        // left to kill, and a run that ended whole ends here.
        if (::rmdir(folder.constData()) == 0 || errno == ENOENT)
            continue;
        const QByteArray procs = QFile::encodeName(cesta + QStringLiteral("/cgroup.procs"));
        for (int pokus = 0; pokus < 200; ++pokus) {
            if (zapsat(cesta + QStringLiteral("/cgroup.kill"), "1")) {
                // cgroup v2 kills the whole group at once.
            } else {
                QFile soubor(QString::fromLocal8Bit(procs));
                if (soubor.open(QIODevice::ReadOnly)) {
                    for (const QByteArray &pid : soubor.readAll().split('\n')) {
                        if (!pid.isEmpty())
                            ::kill(static_cast<pid_t>(pid.toLongLong()), SIGKILL);
                    }
                }
            }
            if (::rmdir(folder.constData()) == 0 || errno == ENOENT)
                break;
            ::usleep(10000); // the killed processes are still being reaped
        }
    }
}

void Cgroup::cleanUp(std::shared_ptr<Cgroup> controlGroup)
{
    if (!controlGroup)
        return;
    QThreadPool::globalInstance()->start([controlGroup = std::move(controlGroup)] { controlGroup->ukoncitVse(); });
}

void Cgroup::endNow(std::shared_ptr<Cgroup> controlGroup)
{
    if (controlGroup)
        controlGroup->ukoncitVse();
}
