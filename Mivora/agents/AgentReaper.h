#pragma once

#include <csignal>

/// Ends every process of an agent's run before anything of its state is put
/// back. A run starts as a reaper that stays outside the sandbox: it is the
/// child subreaper of everything the agent starts, so a process that left
/// its session (setsid, a double fork) still ends up as its child. When the
/// agent's program ends, or the runner asks it to end the run, it kills
/// every process left and only then ends itself: the run's end is the end of
/// its whole tree, on every road, with or without a cgroup.
///
/// The reaper is the program the runner starts; it starts the agent's
/// program itself, with a fork of its own, and confines it there before its
/// exec. So the app's child does no more than join the run's cgroup and keep
/// the descriptors of the confinement open over its exec.
///
/// The agent's program runs in a session of its own under the reaper, so the
/// runner's signals to the reaper's group reach the reaper alone: SIGTERM is
/// passed on to the agent's group, and `s_endSignal` (where the runner would
/// send SIGKILL, which could not be passed on) kills the whole tree at once.
/// The reaper also kills the tree when the app dies (its parent-death
/// signal).
///
/// Its arguments:
///     --reap <app's pid> [--landlock <fd>] [--seccomp <fd>] -- <program> <arguments>...
/// The descriptors are a Landlock ruleset to restrict the agent's process to
/// and a seccomp filter (raw BPF instructions) to apply to it; both are
/// closed before the agent's exec. Other descriptors the reaper inherits
/// (bubblewrap's own filter) pass on to the agent's program. Exit status:
/// the agent's own; 126 when the agent's process could not be started or
/// confined, 127 when its program could not be executed.
namespace AgentReaper {

/// What the runner sends the reaper instead of SIGKILL.
constexpr int s_endSignal = SIGUSR1;

constexpr char s_reapFlag[] = "--reap";
constexpr char s_landlockFlag[] = "--landlock";
constexpr char s_seccompFlag[] = "--seccomp";
constexpr char s_programFlag[] = "--";

/// Whether a reaper can run here (the kernel knows child subreapers, and
/// `program` is the reaper's executable).
bool available(const char *program);

/// The reaper's life, in its own executable. Never returns.
[[noreturn]] void reap(int argc, char **argv);

/// Asks the reaper `pid` to kill the whole tree, and waits up to
/// `timeoutMs` until it has ended, without reaping it (its QProcess does).
/// True when it has ended.
bool endTree(long long pid, int timeoutMs);

} // namespace AgentReaper
