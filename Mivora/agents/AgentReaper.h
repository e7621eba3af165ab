#pragma once

#include <csignal>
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

/// In the child between fork and exec, after setsid, before any
/// confinement: forks off the agent's process, which returns true and goes
/// on to its exec; the calling process runs `program` (the reaper's small
/// executable: QProcess may start the child with vfork, which must exec
/// before the app goes on) and never returns. False when the split failed.
bool splitOff(const char *program);

/// The reaper's life, in its own executable: `argv` names the agent's
/// process and the app's. Never returns.
[[noreturn]] void reap(int argc, char **argv);

/// Asks the reaper `pid` to kill the whole tree, and waits up to
/// `timeoutMs` until it has ended, without reaping it (its QProcess does).
/// True when it has ended.
bool endTree(long long pid, int timeoutMs);

} // namespace AgentReaper
