#include "AgentReaper.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <initializer_list>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

const char s_name[] = "mivora-agent-reaper";
const char s_flag[] = "--reap";

// Decimal text of `value` into `out` (at least 24 bytes), without the C
// library's formatting: the caller may be a child between fork and exec.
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

void AgentReaper::reap(int argc, char **argv)
{
    const long agent = argc == 4 && std::strcmp(argv[1], s_flag) == 0 ? parseDecimal(argv[2]) : -1;
    const long app = argc == 4 ? parseDecimal(argv[3]) : -1;
    if (agent <= 0 || app <= 0)
        ::_exit(126);
    reapTree(pid_t(agent), pid_t(app));
}

namespace {

struct AgentStart {
    const AgentReaper::Launch *launch;
    pid_t reaper;
    sigset_t mask; // the signal mask to run the agent with
};

// The agent's process, on its own stack, sharing the reaper-to-be's memory
// until its exec.
int agentMain(void *argument)
{
    const auto *start = static_cast<const AgentStart *>(argument);
    ::sigprocmask(SIG_SETMASK, &start->mask, nullptr);
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0 || ::getppid() != start->reaper || ::setsid() < 0)
        ::_exit(126);
    const AgentReaper::Launch &launch = *start->launch;
    if (launch.prepare && !(*launch.prepare)())
        ::_exit(126);
    ::execve(launch.program, launch.argv, launch.envp);
    ::_exit(127);
}

} // namespace

void AgentReaper::startUnder(const char *program, const Launch &launch)
{
    if (!launch.stack || launch.stackSize < 4096 || ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0)
        return;
    sigset_t set;
    sigset_t old;
    ::sigemptyset(&set);
    for (int signal : {SIGCHLD, SIGTERM, SIGINT, SIGHUP, s_endSignal})
        ::sigaddset(&set, signal);
    ::sigprocmask(SIG_BLOCK, &set, &old);
    const pid_t reaper = pid_t(::syscall(SYS_getpid));
    const pid_t app = ::getppid();
    AgentStart start{&launch, reaper, old};
    // This process waits (CLONE_VFORK) until the agent's has executed its
    // program or ended; the stack's top is aligned as the ABI wants it.
    const auto top = reinterpret_cast<std::uintptr_t>(launch.stack + launch.stackSize) & ~std::uintptr_t(15);
    const pid_t agent = ::clone(agentMain, reinterpret_cast<void *>(top), CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
    if (agent < 0) {
        ::sigprocmask(SIG_SETMASK, &old, nullptr);
        return;
    }
    char agentText[24];
    char appText[24];
    decimal(agent, agentText);
    decimal(app, appText);
    char name[sizeof s_name];
    char flag[sizeof s_flag];
    std::memcpy(name, s_name, sizeof s_name);
    std::memcpy(flag, s_flag, sizeof s_flag);
    char *const arguments[] = {name, flag, agentText, appText, nullptr};
    ::execve(program, arguments, environ);
    ::kill(agent, SIGKILL);
    ::waitpid(agent, nullptr, 0);
    ::_exit(126);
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
