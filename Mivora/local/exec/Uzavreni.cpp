#include "Uzavreni.h"

#include "SouboryBridge.h"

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
#include <cstddef>
#include <sys/prctl.h>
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
constexpr quint64 s_spusteni = s_cteni | LANDLOCK_ACCESS_FS_EXECUTE;

bool jeZakazana(const QString &cesta)
{
    for (const QString &fragment : SouboryBridge::zakazaneCesty()) {
        if (cesta.contains(fragment))
            return true;
    }
    return false;
}

QString spojit(const QString &slozka, const QString &jmeno)
{
    return (slozka == QLatin1String("/") ? QString() : slozka) + QLatin1Char('/') + jmeno;
}

class Stavitel
{
public:
    Stavitel(int ruleset, quint64 spravovane) : m_ruleset(ruleset), m_spravovane(spravovane) {}

    void pravidlo(const QString &cesta, quint64 prava)
    {
        const int fd = ::open(QFile::encodeName(cesta).constData(), O_PATH | O_CLOEXEC);
        if (fd < 0)
            return; // a folder this system does not have
        struct stat info {};
        if (::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode))
            prava &= ~static_cast<quint64>(LANDLOCK_ACCESS_FS_READ_DIR); // file rules take file rights only
        PathBeneathAttr attr{prava & m_spravovane, fd};
        if (::syscall(SYS_landlock_add_rule, m_ruleset, LANDLOCK_RULE_PATH_BENEATH, &attr, 0) != 0)
            qCDebug(lcUzavreni) << "rule refused for" << cesta << std::strerror(errno);
        ::close(fd);
    }

    // Grants `slozka` with `prava`, except credential stores inside it:
    // Landlock only grants, so around a denied entry each sibling is granted
    // on its own, recursively. The folder keeps READ_DIR (names are listed,
    // contents of denied entries are not readable).
    void kolemZakazanych(const QString &slozka, quint64 prava)
    {
        if (jeZakazana(slozka))
            return;
        if (cisty(slozka))
            pravidlo(slozka, prava);
        else
            rozdelit(slozka, prava);
    }

private:
    // Whether no denied entry lies below `slozka` (within the entry budget).
    bool cisty(const QString &slozka)
    {
        const auto it = m_cisty.constFind(slozka);
        if (it != m_cisty.constEnd())
            return *it;
        bool vysledek = true;
        for (const auto &[jmeno, jeSlozka] : polozky(slozka)) {
            const QString cesta = spojit(slozka, jmeno);
            if (jeZakazana(cesta) || (jeSlozka && !cisty(cesta))) {
                vysledek = false;
                break;
            }
        }
        m_cisty.insert(slozka, vysledek);
        return vysledek;
    }

    void rozdelit(const QString &slozka, quint64 prava)
    {
        pravidlo(slozka, LANDLOCK_ACCESS_FS_READ_DIR);
        for (const auto &[jmeno, jeSlozka] : polozky(slozka)) {
            const QString cesta = spojit(slozka, jmeno);
            if (jeZakazana(cesta))
                continue;
            if (jeSlozka)
                kolemZakazanych(cesta, prava);
            else
                pravidlo(cesta, prava);
        }
    }

    // Entries of a folder, without following links (links are never granted
    // themselves: what they point to must be granted on its own).
    QList<std::pair<QString, bool>> polozky(const QString &slozka)
    {
        QList<std::pair<QString, bool>> vysledek;
        if (m_rozpocet <= 0)
            return vysledek;
        DIR *adresar = ::opendir(QFile::encodeName(slozka).constData());
        if (!adresar)
            return vysledek;
        while (const dirent *polozka = ::readdir(adresar)) {
            if (std::strcmp(polozka->d_name, ".") == 0 || std::strcmp(polozka->d_name, "..") == 0)
                continue;
            if (--m_rozpocet == 0)
                qCWarning(lcUzavreni) << "entry budget spent while looking for credential stores in" << slozka;
            unsigned char typ = polozka->d_type;
            if (typ == DT_UNKNOWN) {
                struct stat info {};
                const QByteArray cesta = QFile::encodeName(slozka) + '/' + polozka->d_name;
                if (::lstat(cesta.constData(), &info) == 0)
                    typ = S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : DT_REG;
            }
            if (typ != DT_LNK)
                vysledek.append({QFile::decodeName(polozka->d_name), typ == DT_DIR});
        }
        ::closedir(adresar);
        return vysledek;
    }

    int m_ruleset;
    quint64 m_spravovane;
    int m_rozpocet = Uzavreni::s_limitPolozek;
    QHash<QString, bool> m_cisty;
};

#if defined(__x86_64__)
#define MIVORA_AUDIT_ARCH AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
#define MIVORA_AUDIT_ARCH AUDIT_ARCH_AARCH64
#endif

#ifdef MIVORA_AUDIT_ARCH
// Landlock does not govern connecting to path-named Unix sockets, which
// would let a confined interpreter reach the session bus (and the keyring
// behind it) or an ssh-agent. This filter refuses creating Unix sockets;
// socketpair stays available. Foreign system-call ABIs end the process.
const sock_filter s_filtr[] = {
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, MIVORA_AUDIT_ARCH, 1, 0),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000, 0, 1), // x32 system calls
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 0, 3),
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_UNIX, 0, 1),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EACCES & SECCOMP_RET_DATA)),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
};
const sock_fprog s_program = {static_cast<unsigned short>(sizeof s_filtr / sizeof s_filtr[0]),
                              const_cast<sock_filter *>(s_filtr)};
#endif

} // namespace

struct Uzavreni::Ruleset {
    int fd = -1;
    ~Ruleset()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

int Uzavreni::abiLandlocku()
{
    static const int s_abi = [] {
        const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
        return abi > 0 ? static_cast<int>(abi) : 0;
    }();
    return s_abi;
}

std::optional<Uzavreni> Uzavreni::pripravit(const QStringList &slozky, const QString &program, QString *chyba)
{
    const int abi = abiLandlocku();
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
    size_t velikost = sizeof(quint64);
    if (abi >= 4) {
        attr.handledAccessNet = s_netBindTcp | s_netConnectTcp; // no rule: no TCP at all
        velikost = 2 * sizeof(quint64);
    }
    if (abi >= 6) {
        attr.scoped = s_scopeAbstractUnix | s_scopeSignal;
        velikost = sizeof(RulesetAttr);
    }
    auto ruleset = std::make_shared<Ruleset>();
    ruleset->fd = static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attr, velikost, 0));
    if (ruleset->fd < 0) {
        if (chyba)
            *chyba = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }

    Stavitel stavitel(ruleset->fd, attr.handledAccessFs);
    for (const char *systemova : {"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32", "/etc"})
        stavitel.pravidlo(QString::fromLatin1(systemova), s_spusteni);
    stavitel.pravidlo(QStringLiteral("/dev/urandom"), LANDLOCK_ACCESS_FS_READ_FILE);
    stavitel.pravidlo(QStringLiteral("/dev/null"),
                      LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_WRITE_FILE | s_fsTruncate);
    // The program's own folder and, for a bin folder, its sibling lib
    // (an interpreter's runtime), both without credential stores.
    for (const QString &cesta : {program, QFileInfo(program).canonicalFilePath()}) {
        if (cesta.isEmpty())
            continue;
        const QString adresar = QFileInfo(cesta).absolutePath();
        stavitel.kolemZakazanych(adresar, s_spusteni);
        if (QFileInfo(adresar).fileName() == QLatin1String("bin"))
            stavitel.kolemZakazanych(QFileInfo(adresar).absolutePath() + QStringLiteral("/lib"), s_spusteni);
    }
    for (const QString &slozka : slozky)
        stavitel.kolemZakazanych(slozka, s_cteni);
    return Uzavreni(ruleset);
}

ProcessRunner::UpravaPotomka Uzavreni::upravaPotomka() const
{
    auto ruleset = m_ruleset;
    // Runs between fork and exec: raw system calls only.
    return [ruleset]() -> bool {
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
            return false;
        if (::syscall(SYS_landlock_restrict_self, ruleset->fd, 0) != 0)
            return false;
#ifdef MIVORA_AUDIT_ARCH
        if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &s_program, 0, 0) != 0)
            return false;
#endif
        return true;
    };
}
