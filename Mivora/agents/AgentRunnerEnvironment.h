#pragma once

#include "AgentSandbox.h"
#include "ProcessRunner.h"

#include <QtGlobal>

class ShellEnvironment;

/// What tests replace: the search path and environment, the clock of the
/// kill delay, and the time limits in seconds. Kept apart from the runner
/// so that the places that only configure it do not depend on its class.
struct AgentRunnerEnvironment {
    ShellEnvironment *shell = nullptr; // nullptr: ShellEnvironment::sdilene()
    ProcessRunner::Clock *clock = nullptr; // nullptr: the real clock
    double taskLimit = 900.0;
    double versionLimit = 15.0;
    double signInLimit = 8.0;
    /// What the user's own program may take to refresh the user's sign-in.
    double refreshLimit = 30.0;
    /// Bytes kept per output stream of an agent run.
    qsizetype outputLimit = ProcessRunner::s_defaultOutputLimit;
    /// How an agent run is confined; tests force the Landlock road or none.
    AgentSandbox::Mode sandbox = AgentSandbox::Mode::Automatic;
    QString bubblewrap; // empty: the system's bwrap
    bool cgroup = true; // tests: false, as where no cgroup can be made
    int landlockAbi = 0; // tests: the kernel's Landlock ABI as if it were this (0: the kernel's own)
    QString reaper;      // tests: the agents' reaper program (empty: the app's own)
    /// For tests: folders a confined agent may also read (fixtures) or write
    /// (a fake agent's records).
    QStringList extraReadOnly;
    QStringList extraWritable;
};
