#pragma once

#include "FolderCheck.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

/// The kernel's own confinement of a terminal command: a Landlock ruleset and
/// a seccomp filter. Outside bubblewrap (the fallback) it is the whole guard:
/// the child may read the granted folders (minus what the folder check
/// masked) and the system, write nothing but /dev/null and, where the kernel
/// supports it, neither connect nor bind TCP nor reach abstract Unix sockets
/// or signal processes outside its own domain. Inside bubblewrap it is the
/// second layer: the filter is handed to bubblewrap, which applies it just
/// before the command starts, and bubblewrap itself runs under the network
/// and scope rules. The rulesets are built in the parent; the child only
/// applies them between fork and exec (async-signal-safe system calls).
class Confinement
{
public:
    /// Who is confined. A terminal command may write nothing and reach no
    /// network; a coding agent writes its folder and its own state, and talks
    /// to its model over the network (TCP and UDP, for names too).
    enum class Profile { Command, Agent };

    /// A folder (or, for an agent, a file) to grant, with the entries inside
    /// it that stay hidden and those that stay read-only in a writable one.
    /// No grant carries the right to link or move a file into another
    /// folder: a hard link would carry a file out of a folder that hides or
    /// guards it.
    struct Permit {
        QString slozka;
        bool executable = false; // also run programs from it
        QList<FolderCheck::Mask> masks;
        bool writable = false;
        QStringList readOnly;
        // Folders inside a writable one whose entries keep their rights but
        // in which no entry may be made, removed or renamed.
        QStringList sealed;
        // Folders inside a writable one that keep their rights but can be
        // neither renamed nor removed. Landlock rules only what is made or
        // removed in a folder: there the folders above them take no change.
        QStringList pinned;
    };

    /// The kernel's Landlock ABI version, probed once; 0 when unavailable.
    static int landlockAbi();

    /// The file-system, network and scope ruleset. nullopt (with a reason
    /// in `chyba`) when the kernel has no Landlock or refuses it.
    static std::optional<Confinement> prepare(const QList<Permit> &povoleni, QString *chyba = nullptr,
                                              Profile profile = Profile::Command);

    /// Network and scope rules only, for bubblewrap itself (ABI 4 on).
    static std::optional<Confinement> prepareNetwork();

    /// In the child: applies the ruleset (with no_new_privs).
    bool confineChild() const;

    /// The ruleset's descriptor (close-on-exec), for a program that applies
    /// it itself; valid as long as this confinement or a copy lives.
    int descriptor() const;

    /// In the child: no_new_privs and the seccomp filter.
    static bool filterChild(Profile profile = Profile::Command);

    /// The seccomp filter as raw BPF instructions, as bubblewrap reads it.
    static QByteArray seccompFilter(Profile profile = Profile::Command);

private:
    struct Ruleset;
    explicit Confinement(std::shared_ptr<Ruleset> ruleset) : m_ruleset(std::move(ruleset)) {}
    std::shared_ptr<Ruleset> m_ruleset;
};
