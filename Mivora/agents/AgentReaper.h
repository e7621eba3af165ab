#pragma once

#include <QtGlobal>

#include <csignal>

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

/// Whether a reaper can run here (the kernel knows child subreapers).
bool available();

/// In the child between fork and exec, after setsid, before any
/// confinement: forks off the agent's process, which returns true and goes
/// on to its exec; the calling process becomes the reaper and never returns
/// (QProcess may start the child with vfork, which must exec before the app
/// goes on: the reaper is this program run again under another name). False
/// when the split failed.
bool splitOff();

/// Asks the reaper `pid` to kill the whole tree, and waits up to
/// `timeoutMs` until it has ended, without reaping it (its QProcess does).
/// True when it has ended.
bool endTree(qint64 pid, int timeoutMs);

} // namespace AgentReaper
