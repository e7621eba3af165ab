#pragma once

#include "Confinement.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

/// Runs a terminal command inside bubblewrap (`bwrap`): a new user namespace
/// with the unprivileged uid and gid 65534, every capability dropped and no
/// further user namespaces (so not even root can remount a read-only folder
/// writable), new mount, network, PID, IPC and UTS namespaces, the system
/// folders and each granted folder bound read-only with the masked entries
/// covered (an empty read-only tmpfs over a folder, /dev/null over a file),
/// nothing of the session's sockets or runtime folder, its own session, and
/// death with its parent, so ending bubblewrap ends every process inside.
/// The seccomp filter of Confinement is applied by bubblewrap just before the
/// command starts. The agent profile (Confinement::Profile::Agent) differs
/// where Job says.
class BubblewrapSandbox
{
public:
    struct Job {
        QString bwrap;
        QString program; // absolute path of the command's executable
        QStringList argumenty;
        QString workDir;
        QList<Confinement::Permit> slozky; // granted folders with their masks
        int fdSeccomp = -1;               // bubblewrap reads the filter from it; -1: none
        // A coding agent's profile: the host's network, the user's own uid
        // (files it writes are the user's), its program as the PID
        // namespace's first process, an empty private home folder under the
        // granted ones, and files of the system outside its folders to show
        // read-only (where /etc/resolv.conf leads).
        Confinement::Profile profile = Confinement::Profile::Command;
        QString home;
        QStringList systemFiles;
        // Links made again as they are, before anything is bound: names in
        // folders not bound whole (the top of the home) on the way to the
        // program. Bound, a link would stand for the file it leads to.
        QStringList links;
        // An agent's own temporary folder, made empty and private to it.
        QString temporary;
    };

    /// The system's bubblewrap, or empty. Never taken from the user's PATH.
    static QString find();

    /// Whether bubblewrap runs a sandbox here (user namespaces enabled and
    /// so on). Starts a trial once per path and remembers the answer; it
    /// blocks for that trial, so call it off the main thread.
    static bool works(const QString &bwrap);

    /// bubblewrap's arguments, ending with "--", the program and its arguments.
    static QStringList argumenty(const Job &zadani);

    /// Holds the memory file with a seccomp filter bubblewrap reads
    /// (Job::fdSeccomp); closes it with the last holder.
    struct SeccompFile {
        int fd = -1; // -1: no filter here
        SeccompFile() = default;
        SeccompFile(const SeccompFile &) = delete;
        SeccompFile &operator=(const SeccompFile &) = delete;
        ~SeccompFile();
    };

    /// The seccomp filter of `profile` in a memory file, its fd -1 where
    /// Confinement gives no filter; nullptr when the file cannot be written.
    static std::shared_ptr<SeccompFile> seccompFile(Confinement::Profile profile);

    /// System files with secrets that stay hidden although /etc is bound
    /// (inside, the sandbox's uid maps to the app's own user: as root it
    /// would read root's files).
    static QList<FolderCheck::Mask> systemMasks();
};

/// A pids and memory control group for one command, where this process may
/// create one (cgroup v1 hierarchies or a delegated cgroup v2). It bounds the
/// number of processes also for root, whom a process-count rlimit does not
/// bind, and lets every process that is left be killed at the end.
class Cgroup
{
public:
    /// nullptr when no writable pids or memory controller is found.
    static std::shared_ptr<Cgroup> vytvorit(int procesu, qint64 pamet);
    ~Cgroup();

    /// In the child between fork and exec: moves it into the group.
    bool attachChild() const;
    bool limitsProcesses() const { return m_procesy; }
    bool limitsMemory() const { return m_pamet; }

    /// Kills whatever still runs in the group and removes it, off the
    /// calling thread.
    static void cleanUp(std::shared_ptr<Cgroup> controlGroup);

    /// The same, on the calling thread: when it returns, nothing of the
    /// group runs any more.
    static void endNow(std::shared_ptr<Cgroup> controlGroup);

private:
    Cgroup() = default;
    void ukoncitVse();
    QStringList m_cesty;
    QList<int> m_fdProcesy;
    bool m_procesy = false;
    bool m_pamet = false;
};
