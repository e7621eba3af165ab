#include "AgentReaper.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <initializer_list>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Decimal text of `value` into `out` (at least 24 bytes).
void decimal(long value, char *out)
{
    char digits[24];
    int n = 0;
    unsigned long rest = value < 0 ? 0UL : static_cast<unsigned long>(value);
    do {
        digits[n++] = char('0' + rest % 10);
        rest /= 10;
    } while (rest != 0 && n < 23);
    for (int i = 0; i < n; ++i)
        out[i] = digits[n - 1 - i];
    out[n] = '\0';
}

long parseDecimal(const char *text)
{
    long value = 0;
    if (!text || !*text)
        return -1;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9' || value > 100000000L)
            return -1;
        value = value * 10 + (*text - '0');
    }
    return value;
}

// Reads a whole small file of /proc into `buffer`; its length, or -1.
ssize_t readProc(const char *path, char *buffer, size_t size)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    size_t done = 0;
    while (done + 1 < size) {
        const ssize_t n = ::read(fd, buffer + done, size - 1 - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    ::close(fd);
    buffer[done] = '\0';
    return ssize_t(done);
}

// SIGKILL to every process whose parent is this one. The kernel lists them
// in /proc/self/task/<id>/children; where it does not, /proc is scanned.
// Returns whether the list could be read.
bool killChildren()
{
    static char buffer[1 << 16];
    const pid_t self = ::getpid();
    char path[64] = "/proc/self/task/";
    decimal(self, path + std::strlen(path));
    std::strcat(path, "/children");
    if (readProc(path, buffer, sizeof buffer) >= 0) {
        for (char *p = buffer; *p;) {
            while (*p == ' ' || *p == '\n')
                ++p;
            const long pid = std::strtol(p, &p, 10);
            if (pid > 0)
                ::kill(pid_t(pid), SIGKILL);
            else if (*p)
                ++p;
        }
        return true;
    }
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return false;
    while (const dirent *entry = ::readdir(proc)) {
        const long pid = parseDecimal(entry->d_name);
        if (pid <= 0)
            continue;
        char statPath[64] = "/proc/";
        std::strcat(statPath, entry->d_name);
        std::strcat(statPath, "/stat");
        char stat[1024];
        if (readProc(statPath, stat, sizeof stat) <= 0)
            continue;
        // "pid (name) state ppid ...": the name may hold anything but the last ')'.
        const char *close = std::strrchr(stat, ')');
        if (!close || std::strlen(close) < 5)
            continue;
        if (std::strtol(close + 4, nullptr, 10) == self)
            ::kill(pid_t(pid), SIGKILL);
    }
    ::closedir(proc);
    return true;
}

// The reaper's life: waits for the agent's program, passes SIGTERM on to
// its group, and when the program has ended (or the runner, or the app's
// death, asks for it) kills and reaps every process left, then ends the way
// the program ended.
[[noreturn]] void reapTree(pid_t agent, pid_t app)
{
    sigset_t set;
    ::sigemptyset(&set);
    for (int signal : {SIGCHLD, SIGTERM, SIGINT, SIGHUP, AgentReaper::s_endSignal})
        ::sigaddset(&set, signal);
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
    bool endNow = ::prctl(PR_SET_PDEATHSIG, AgentReaper::s_endSignal, 0, 0, 0) != 0 || ::getppid() != app;
    int status = 0;
    bool agentEnded = false;
    while (!agentEnded && !endNow) {
        const int signal = ::sigwaitinfo(&set, nullptr);
        if (signal == SIGCHLD) {
            int st = 0;
            for (pid_t pid; (pid = ::waitpid(-1, &st, WNOHANG)) > 0;) {
                if (pid == agent) {
                    status = st;
                    agentEnded = true;
                }
            }
        } else if (signal == AgentReaper::s_endSignal) {
            endNow = true;
        } else if (signal > 0) {
            ::kill(-agent, SIGTERM);
        }
    }
    // Whatever is left: the agent's group, then every process that came
    // to this one, until none is left. A process forked meanwhile has a
    // parent killed here, and comes here in its turn.
    ::kill(-agent, SIGKILL);
    for (;;) {
        if (!killChildren())
            ::kill(-agent, SIGKILL);
        int st = 0;
        const pid_t pid = ::waitpid(-1, &st, 0);
        if (pid == agent) {
            status = st;
            agentEnded = true;
        }
        if (pid < 0 && errno != EINTR)
            break; // ECHILD: nothing of the run is left
    }
    if (agentEnded && WIFEXITED(status))
        ::_exit(WEXITSTATUS(status));
    const int signal = agentEnded && WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL;
    ::signal(signal, SIG_DFL);
    sigset_t one;
    ::sigemptyset(&one);
    ::sigaddset(&one, signal);
    ::sigprocmask(SIG_UNBLOCK, &one, nullptr);
    ::kill(::getpid(), signal);
    ::_exit(128 + signal);
}

} // namespace

bool AgentReaper::available(const char *program)
{
    int value = 0;
    return ::prctl(PR_GET_CHILD_SUBREAPER, &value, 0, 0, 0) == 0 && program && *program
        && ::access(program, X_OK) == 0;
}

namespace {

// What the reaper was asked to start.
struct Start {
    pid_t app = -1;
    int landlock = -1;
    int seccomp = -1;
    char **argv = nullptr; // the agent's program, then its arguments
};

bool parse(int argc, char **argv, Start &start)
{
    if (argc < 5 || std::strcmp(argv[1], AgentReaper::s_reapFlag) != 0)
        return false;
    start.app = pid_t(parseDecimal(argv[2]));
    int i = 3;
    for (; i + 1 < argc && std::strcmp(argv[i], AgentReaper::s_programFlag) != 0; i += 2) {
        const long fd = parseDecimal(argv[i + 1]);
        if (fd < 3 || fd > 1000000)
            return false;
        if (std::strcmp(argv[i], AgentReaper::s_landlockFlag) == 0 && start.landlock < 0)
            start.landlock = int(fd);
        else if (std::strcmp(argv[i], AgentReaper::s_seccompFlag) == 0 && start.seccomp < 0)
            start.seccomp = int(fd);
        else
            return false;
    }
    if (i + 1 >= argc || std::strcmp(argv[i], AgentReaper::s_programFlag) != 0 || argv[i + 1][0] != '/')
        return false;
    start.argv = argv + i + 1;
    return start.app > 0;
}

// The seccomp filter, read whole before the fork: at most the kernel's
// limit of instructions.
struct Filter {
    sock_filter instructions[BPF_MAXINSNS];
    sock_fprog program{0, instructions};
};

bool readFilter(int fd, Filter &filter)
{
    auto *bytes = reinterpret_cast<char *>(filter.instructions);
    const size_t size = sizeof filter.instructions;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, bytes + done, size - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        done += size_t(n);
    }
    char more = 0;
    if (done == 0 || done % sizeof(sock_filter) != 0 || ::pread(fd, &more, 1, off_t(done)) != 0)
        return false;
    filter.program.len = static_cast<unsigned short>(done / sizeof(sock_filter));
    return true;
}

// The agent's process, between the reaper's fork and the agent's exec: its
// own session, death with the reaper, no new privileges, then its
// confinement.
[[noreturn]] void startAgent(const Start &start, const Filter *filter, const sigset_t &mask, pid_t reaper)
{
    ::sigprocmask(SIG_SETMASK, &mask, nullptr);
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0 || ::getppid() != reaper || ::setsid() < 0
        || ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        ::_exit(126);
    if (start.landlock >= 0) {
        if (::syscall(SYS_landlock_restrict_self, start.landlock, 0) != 0)
            ::_exit(126);
        ::close(start.landlock);
    }
    if (filter) {
        if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter->program, 0, 0) != 0)
            ::_exit(126);
        ::close(start.seccomp);
    }
    ::execve(start.argv[0], start.argv, environ);
    ::_exit(127);
}

} // namespace

void AgentReaper::reap(int argc, char **argv)
{
    Start start;
    if (!parse(argc, argv, start))
        ::_exit(126);
    static Filter filter;
    if (start.seccomp >= 0 && !readFilter(start.seccomp, filter))
        ::_exit(126);
    // The signals the reaper waits for are blocked before the agent's
    // process exists, so none of them is lost; that process runs with the
    // mask the reaper was given.
    sigset_t set;
    sigset_t old;
    ::sigemptyset(&set);
    for (int signal : {SIGCHLD, SIGTERM, SIGINT, SIGHUP, s_endSignal})
        ::sigaddset(&set, signal);
    ::sigprocmask(SIG_BLOCK, &set, &old);
    // The app may have died before this point: then nothing starts.
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_PDEATHSIG, s_endSignal, 0, 0, 0) != 0
        || ::getppid() != start.app)
        ::_exit(126);
    const pid_t reaper = ::getpid();
    const pid_t agent = ::fork();
    if (agent < 0)
        ::_exit(126);
    if (agent == 0)
        startAgent(start, start.seccomp >= 0 ? &filter : nullptr, old, reaper);
    if (start.landlock >= 0)
        ::close(start.landlock);
    if (start.seccomp >= 0)
        ::close(start.seccomp);
    reapTree(agent, start.app);
}

bool AgentReaper::endTree(long long pid, int timeoutMs)
{
    if (pid <= 0)
        return true;
    const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    ::kill(pid_t(pid), s_endSignal);
    if (fd >= 0) {
        struct pollfd wait {
            fd, POLLIN, 0
        };
        int ready = -1;
        do {
            ready = ::poll(&wait, 1, timeoutMs);
        } while (ready < 0 && errno == EINTR);
        ::close(fd);
        return ready > 0;
    }
    // Without pidfd: its state in /proc turns to a zombie's.
    char path[64] = "/proc/";
    decimal(long(pid), path + std::strlen(path));
    std::strcat(path, "/stat");
    for (int waited = 0; waited <= timeoutMs; waited += 10) {
        char stat[1024];
        if (readProc(path, stat, sizeof stat) <= 0)
            return true;
        const char *close = std::strrchr(stat, ')');
        if (close && close[1] == ' ' && (close[2] == 'Z' || close[2] == 'X'))
            return true;
        ::usleep(10000);
    }
    return false;
}
