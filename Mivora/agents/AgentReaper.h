#pragma once

#include <csignal>
#include <cstddef>
#include <functional>
#include <sys/types.h>

/// Ends every process of an agent's run before anything of its state is put
/// back. A run starts as a reaper that stays outside the sandbox: it is the
/// child subreaper of everything the agent starts, so a process that left
/// its session (setsid, a double fork) still ends up as its child. When the
/// agent's program ends, or the runner asks it to end the run, it kills
/// every process left and only then ends itself: the run's end is the end of
/// its whole tree, on every road, with or without a cgroup.
///
/// The agent's program runs in a session of its own under the reaper, so the
/// runner's signals to the reaper's group reach the reaper alone: SIGTERM is
/// passed on to the agent's group, and `s_endSignal` (where the runner would
/// send SIGKILL, which could not be passed on) kills the whole tree at once.
/// The reaper also kills the tree when the app dies (its parent-death
/// signal).
namespace AgentReaper {

/// What the runner sends the reaper instead of SIGKILL.
constexpr int s_endSignal = SIGUSR1;

/// Whether a reaper can run here (the kernel knows child subreapers, and
/// `program` is the reaper's executable).
bool available(const char *program);

/// What the agent's process executes, all made before the run starts:
/// between the fork and the exec nothing may be allocated.
struct Launch {
    const char *program = nullptr;
    char *const *argv = nullptr;
    char *const *envp = nullptr;
    char *stack = nullptr; // the agent's process's stack until its exec
    std::size_t stackSize = 0;
    /// In the agent's process before its exec (its confinement); false
    /// ends it.
    const std::function<bool()> *prepare = nullptr;
};

/// In the child between fork and exec, after setsid, before any
/// confinement: starts the agent's process, which runs `launch.prepare` and
/// executes `launch.program`. It shares this process's memory until its
/// exec (the app's, where the child was made with vfork), so nothing of the
/// app's memory is copied or left to fault back in. Then this process runs
/// `program` (the reaper's small executable) and never returns; it returns
/// only when that could not be done.
void startUnder(const char *program, const Launch &launch);

/// The reaper's life, in its own executable: `argv` names the agent's
/// process and the app's. Never returns.
[[noreturn]] void reap(int argc, char **argv);

/// Asks the reaper `pid` to kill the whole tree, and waits up to
/// `timeoutMs` until it has ended, without reaping it (its QProcess does).
/// True when it has ended.
bool endTree(long long pid, int timeoutMs);

} // namespace AgentReaper
