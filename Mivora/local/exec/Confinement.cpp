#include "Confinement.h"

#include "Paths.h"

#include <QSet>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <netinet/in.h>
#include <cstddef>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcUzavreni, "mivora.uzavreni")

namespace {

// Rights newer than the kernel headers in use (values from the kernel ABI).
constexpr quint64 s_fsTruncate = 1ULL << 14;  // ABI 3
constexpr quint64 s_fsIoctlDev = 1ULL << 15;  // ABI 5
constexpr quint64 s_netBindTcp = 1ULL << 0;   // ABI 4
constexpr quint64 s_netConnectTcp = 1ULL << 1; // ABI 4
constexpr quint64 s_scopeAbstractUnix = 1ULL << 0; // ABI 6
constexpr quint64 s_scopeSignal = 1ULL << 1;       // ABI 6

// The ruleset attribute as the newest ABI knows it; the size passed tells
// the kernel how much of it to read.
struct RulesetAttr {
    quint64 handledAccessFs;
    quint64 handledAccessNet;
    quint64 scoped;
};

struct PathBeneathAttr {
    quint64 allowedAccess;
    qint32 parentFd;
} __attribute__((packed));

constexpr quint64 s_cteni = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
constexpr quint64 s_fileRights = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE
                                 | LANDLOCK_ACCESS_FS_READ_FILE | s_fsTruncate | s_fsIoctlDev;
constexpr quint64 s_spusteni = s_cteni | LANDLOCK_ACCESS_FS_EXECUTE;

QString spojit(const QString &slozka, const QString &jmeno)
{
    return (slozka == QLatin1String("/") ? QString() : slozka) + QLatin1Char('/') + jmeno;
}

class Builder
{
public:
    Builder(int ruleset, quint64 spravovane) : m_ruleset(ruleset), m_spravovane(spravovane) {}

    void pravidlo(const QString &cesta, quint64 prava)
    {
        const int fd = ::open(QFile::encodeName(cesta).constData(), O_PATH | O_CLOEXEC);
        if (fd < 0)
            return; // a folder this system does not have
        struct stat info {};
        if (::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode))
            prava &= s_fileRights; // file rules take file rights only
        PathBeneathAttr attr{prava & m_spravovane, fd};
        if (::syscall(SYS_landlock_add_rule, m_ruleset, LANDLOCK_RULE_PATH_BENEATH, &attr, 0) != 0)
            qCDebug(lcUzavreni) << "rule refused for" << cesta << std::strerror(errno);
        ::close(fd);
    }

    // Grants `slozka` with `prava` except the masked entries found by the
    // folder check: Landlock only grants, so along the way to a masked entry
    // each sibling is granted on its own. Folders on that way keep READ_DIR
    // (names are listed, contents of masked entries are not readable).
    // Entries named in `readOnly` (inside a writable folder) keep only the
    // rights to read and run: their parents are split like a mask's.
    void kolemMasek(const QString &slozka, quint64 prava, const QList<FolderCheck::Mask> &masks,
                    const QStringList &readOnly = {}, const QStringList &sealed = {}, const QStringList &pinned = {})
    {
        QSet<QString> maskovane;
        QSet<QString> cesty;
        const auto splitParents = [&](const QString &cesta) {
            for (QString rodic = cesta.section(QLatin1Char('/'), 0, -2); rodic.size() >= slozka.size();
                 rodic = rodic.section(QLatin1Char('/'), 0, -2)) {
                cesty.insert(rodic.isEmpty() ? QStringLiteral("/") : rodic);
                if (rodic.isEmpty())
                    break;
            }
        };
        for (const auto &mask : masks) {
            maskovane.insert(mask.cesta);
            splitParents(mask.cesta);
        }
        QSet<QString> jenCteni;
        for (const QString &cesta : readOnly) {
            jenCteni.insert(cesta);
            splitParents(cesta);
        }
        // A sealed folder is split like a mask's parent: it keeps only the
        // right to list, its entries are granted one by one.
        for (const QString &cesta : sealed) {
            if (cesta == slozka || cesta.startsWith(slozka + QLatin1Char('/'))) {
                cesty.insert(cesta);
                splitParents(cesta);
            }
        }
        // A folder that may be neither renamed nor removed: the folder
        // that holds it (and each above it) is split, the folder itself
        // keeps its rights.
        for (const QString &cesta : pinned) {
            if (cesta.startsWith(slozka + QLatin1Char('/')))
                splitParents(cesta);
        }
        udelit(slozka, prava, maskovane, cesty, jenCteni);
    }

private:
    void udelit(const QString &slozka, quint64 prava, const QSet<QString> &maskovane, const QSet<QString> &cesty,
                const QSet<QString> &jenCteni)
    {
        if (maskovane.contains(slozka))
            return;
        if (jenCteni.contains(slozka))
            prava &= s_spusteni;
        if (!cesty.contains(slozka)) {
            pravidlo(slozka, prava);
            return;
        }
        pravidlo(slozka, LANDLOCK_ACCESS_FS_READ_DIR);
        DIR *adresar = ::opendir(QFile::encodeName(slozka).constData());
        if (!adresar)
            return;
        QList<std::pair<QString, bool>> polozky;
        while (const dirent *polozka = ::readdir(adresar)) {
            if (std::strcmp(polozka->d_name, ".") == 0 || std::strcmp(polozka->d_name, "..") == 0)
                continue;
            struct stat info {};
            const QByteArray cesta = QFile::encodeName(slozka) + '/' + polozka->d_name;
            if (::lstat(cesta.constData(), &info) != 0 || S_ISLNK(info.st_mode))
                continue; // links are never granted themselves
            polozky.append({QFile::decodeName(polozka->d_name), S_ISDIR(info.st_mode)});
        }
        ::closedir(adresar);
        for (const auto &[jmeno, jeSlozka] : polozky) {
            const QString cesta = spojit(slozka, jmeno);
            if (jeSlozka)
                udelit(cesta, prava, maskovane, cesty, jenCteni);
            else if (!maskovane.contains(cesta))
                pravidlo(cesta, jenCteni.contains(cesta) ? prava & s_spusteni : prava);
        }
    }

    int m_ruleset;
    quint64 m_spravovane;
};

#if defined(__x86_64__)
#define MIVORA_AUDIT_ARCH AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
#define MIVORA_AUDIT_ARCH AUDIT_ARCH_AARCH64
#endif

#ifdef MIVORA_AUDIT_ARCH
// The system-call filter, the same outside and inside bubblewrap:
// - io_uring is refused whole: its operations (socket, connect, open...)
//   never pass through the system calls this filter sees;
// - the kernel's keyrings are refused whole: the session keyring is shared
//   with the app and holds the user's keys (read and written with keyctl,
//   add_key and request_key);
// - socket() is allowed only for TCP over IPv4 or IPv6 and for netlink (name
//   lookups ask it for the interfaces); Unix sockets (the session bus and the
//   keyring behind it, an ssh-agent), UDP, raw sockets and MPTCP are refused.
//   socketpair stays available;
// - foreign system-call ABIs end the process.
const sock_filter s_filtr[] = {
    /* 0 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
    /* 1 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, MIVORA_AUDIT_ARCH, 1, 0),
    /* 2 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
    /* 3 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    /* 4 */ BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000, 0, 1), // x32 system calls
    /* 5 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
    /* 6 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_io_uring_setup, 7, 0),
    /* 7 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_io_uring_enter, 6, 0),
    /* 8 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_io_uring_register, 5, 0),
    /* 9 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_keyctl, 4, 0),
    /* 10 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_add_key, 3, 0),
    /* 11 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_request_key, 2, 0),
    /* 12 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 2, 0),
    /* 13 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    /* 14 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
    /* 15 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
    /* 16 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_INET, 2, 0),
    /* 17 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_INET6, 1, 0),
    /* 18 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_NETLINK, 6, 7),
    /* 19 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])),
    /* 20 */ BPF_STMT(BPF_ALU | BPF_AND | BPF_K, 0xf), // the type without its flags
    /* 21 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SOCK_STREAM, 0, 4),
    /* 22 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
    /* 23 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0),
    /* 24 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, IPPROTO_TCP, 0, 1),
    /* 25 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    /* 26 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EACCES & SECCOMP_RET_DATA)),
};
const sock_fprog s_program = {static_cast<unsigned short>(sizeof s_filtr / sizeof s_filtr[0]),
                              const_cast<sock_filter *>(s_filtr)};

// A coding agent's filter: the same, except that socket() is allowed for
// IPv4 and IPv6 of every type (its model's API, and UDP for name lookups)
// and netlink. Unix sockets stay refused: the network namespace is the
// host's, so its abstract sockets (the session bus among them) would be in
// reach. And no process of the run may attach to, or write into, the PID
// namespace's first process (ptrace's attach and seize, and
// process_vm_writev, of pid 1; the pid is a 32-bit value): under bubblewrap
// that is the agent's program, whose end is the run's end, so stopping it
// would keep the run from ending; on the Landlock road it is the system's
// init. Landlock refuses it there anyway, as any process outside the run.
const sock_filter s_agentFilter[] = {
    /* 0 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
    /* 1 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, MIVORA_AUDIT_ARCH, 1, 0),
    /* 2 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
    /* 3 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    /* 4 */ BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000, 0, 1),
    /* 5 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
    /* 6 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_io_uring_setup, 9, 0),
    /* 7 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_io_uring_enter, 8, 0),
    /* 8 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_io_uring_register, 7, 0),
    /* 9 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_keyctl, 6, 0),
    /* 10 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_add_key, 5, 0),
    /* 11 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_request_key, 4, 0),
    /* 12 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 4, 0),
    /* 13 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_ptrace, 8, 0),
    /* 14 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_process_vm_writev, 12, 0),
    /* 15 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    /* 16 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
    /* 17 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])), // socket: the family
    /* 18 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_INET, 2, 0),
    /* 19 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_INET6, 1, 0),
    /* 20 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_NETLINK, 0, 10),
    /* 21 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    /* 22 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])), // ptrace: the request
    /* 23 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, PTRACE_ATTACH, 1, 0),
    /* 24 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, PTRACE_SEIZE, 0, 5),
    /* 25 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])), // its pid's low word
    /* 26 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 1, 2, 3),
    /* 27 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])), // process_vm_writev: the pid
    /* 28 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 1, 0, 1),
    /* 29 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
    /* 30 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    /* 31 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EACCES & SECCOMP_RET_DATA)),
};
const sock_fprog s_agentProgram = {static_cast<unsigned short>(sizeof s_agentFilter / sizeof s_agentFilter[0]),
                                   const_cast<sock_filter *>(s_agentFilter)};
#endif

} // namespace

struct Confinement::Ruleset {
    int fd = -1;
    ~Ruleset()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

int Confinement::landlockAbi()
{
    static const int s_abi = [] {
        const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
        return abi > 0 ? static_cast<int>(abi) : 0;
    }();
    return s_abi;
}

QByteArray Confinement::seccompFilter(Profile profile)
{
#ifdef MIVORA_AUDIT_ARCH
    if (profile == Profile::Agent)
        return QByteArray(reinterpret_cast<const char *>(s_agentFilter), sizeof s_agentFilter);
    return QByteArray(reinterpret_cast<const char *>(s_filtr), sizeof s_filtr);
#else
    return {};
#endif
}

std::optional<Confinement> Confinement::prepare(const QList<Permit> &povoleni, QString *chyba, Profile profile)
{
    const int abi = landlockAbi();
    if (abi <= 0) {
        if (chyba)
            *chyba = QStringLiteral("Landlock is not available");
        return std::nullopt;
    }
    RulesetAttr attr{};
    attr.handledAccessFs = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1; // every ABI 1 right
    if (abi >= 2)
        attr.handledAccessFs |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3)
        attr.handledAccessFs |= s_fsTruncate;
    if (abi >= 5)
        attr.handledAccessFs |= s_fsIoctlDev;
    size_t size = sizeof(quint64);
    if (abi >= 4) {
        // No rule: no TCP at all. An agent's network is left alone.
        if (profile == Profile::Command)
            attr.handledAccessNet = s_netBindTcp | s_netConnectTcp;
        size = 2 * sizeof(quint64);
    }
    if (abi >= 6) {
        attr.scoped = s_scopeAbstractUnix | s_scopeSignal;
        size = sizeof(RulesetAttr);
    }
    auto ruleset = std::make_shared<Ruleset>();
    ruleset->fd = static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attr, size, 0));
    if (ruleset->fd < 0) {
        if (chyba)
            *chyba = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }

    Builder stavitel(ruleset->fd, attr.handledAccessFs);
    for (const QString &systemova : Paths::systemFolders())
        stavitel.pravidlo(systemova, s_spusteni);
    stavitel.pravidlo(QStringLiteral("/dev/urandom"), LANDLOCK_ACCESS_FS_READ_FILE);
    stavitel.pravidlo(QStringLiteral("/dev/null"),
                      LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_WRITE_FILE | s_fsTruncate);
    if (profile == Profile::Agent) {
        // What a program's runtime reads of the kernel's files (its own
        // process, the processor count); other processes of the user are
        // out of reach, Landlock refuses to trace outside the domain.
        stavitel.pravidlo(QStringLiteral("/proc"), s_cteni);
        stavitel.pravidlo(QStringLiteral("/dev/zero"), LANDLOCK_ACCESS_FS_READ_FILE);
        stavitel.pravidlo(QStringLiteral("/dev/random"), LANDLOCK_ACCESS_FS_READ_FILE);
    }
    // The refer right is handled (from ABI 2 on) and never granted: a link
    // or a move into another folder fails with EXDEV, as across file
    // systems, which programs already expect.
    const quint64 zapis = attr.handledAccessFs & ~static_cast<quint64>(LANDLOCK_ACCESS_FS_REFER);
    for (const Permit &p : povoleni) {
        const quint64 prava = p.writable ? zapis : p.executable ? s_spusteni : s_cteni;
        stavitel.kolemMasek(p.slozka, prava, p.masks, p.readOnly, p.sealed, p.pinned);
    }
    return Confinement(ruleset);
}

std::optional<Confinement> Confinement::prepareNetwork()
{
    // Only network and scope rights: a domain that handles no file-system
    // right leaves mounting to bubblewrap (from ABI 4 on, the kernel blocks
    // mounts only for domains with file-system rights).
    const int abi = landlockAbi();
    if (abi < 4)
        return std::nullopt;
    RulesetAttr attr{};
    attr.handledAccessNet = s_netBindTcp | s_netConnectTcp;
    size_t size = 2 * sizeof(quint64);
    if (abi >= 6) {
        attr.scoped = s_scopeAbstractUnix | s_scopeSignal;
        size = sizeof(RulesetAttr);
    }
    auto ruleset = std::make_shared<Ruleset>();
    ruleset->fd = static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attr, size, 0));
    if (ruleset->fd < 0)
        return std::nullopt;
    return Confinement(ruleset);
}

bool Confinement::confineChild() const
{
    // Runs between fork and exec: raw system calls only.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    return ::syscall(SYS_landlock_restrict_self, m_ruleset->fd, 0) == 0;
}

int Confinement::descriptor() const
{
    return m_ruleset->fd;
}

bool Confinement::filterChild(Profile profile)
{
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
#ifdef MIVORA_AUDIT_ARCH
    if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, profile == Profile::Agent ? &s_agentProgram : &s_program, 0, 0)
        != 0)
        return false;
#endif
    return true;
}
