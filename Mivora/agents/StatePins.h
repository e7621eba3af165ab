#pragma once

#include "Confinement.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

/// What a run must leave as it is for the user's own agents to find their
/// state the way they found it before the run.
///
/// An agent reading a path of its state follows every link on the way, and
/// reads each name anew at every start: a dotfile manager's folder may hold
/// the entry, a chain of links may lead to it. Where such a name lies in a
/// folder the run writes, the run may neither rename, replace nor remove it,
/// nor add an entry beside the entry where the way ends (the manager links
/// what its folder holds into the state at its next run):
/// - where the way ends stays read-only whole, and a folder that holds it
///   (but the one the run was given) takes no new entry;
/// - a link on the way lies in a folder that takes no change at all: under
///   bubblewrap a link cannot be bound, its folder can;
/// - a folder on the way can be neither renamed nor removed: bound onto
///   itself under bubblewrap (a mount point), its own folder kept from any
///   change under Landlock, whose rights rule what is made or removed in a
///   folder and not what a folder itself may undergo;
/// - the first name on the way that does not exist may not be made.
class StatePins
{
public:
    enum class Kind {
        Folder,  // passed through on the way
        Link,    // followed on the way
        End,     // where the way ends: read whole
        Missing, // the first name on the way that does not exist
    };
    struct Name {
        QString path; // as the kernel meets it: every link before it resolved
        Kind kind = Kind::Folder;
        bool operator==(const Name &) const = default;
    };

    /// Every name that each of `roots` passes through as the kernel resolves
    /// it, each once; and the same for every link inside a folder where a way
    /// through a link ends, when `walk` says to look there, at any depth
    /// (such a folder is read whole, and a link in it leads on). False when
    /// the folders looked through hold more than `limit` entries in all, with
    /// `tooLarge` naming the folder where the bound was passed.
    static bool resolve(const QStringList &roots, const std::function<bool(const QString &)> &walk, qint64 limit,
                        QList<Name> *names, QString *tooLarge);

    /// Adds to `permit`, a folder the run writes, what it must keep of
    /// `names` (readOnly, sealed, pinned). The name that makes the folder
    /// itself take no new entry (a link or a missing name right in it), or
    /// empty.
    static QString pin(const QList<Name> &names, Confinement::Permit &permit);
};
