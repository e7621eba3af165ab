#pragma once

#include <QString>
#include <QStringList>

/// What a program found on the search path needs to run, read from its chain
/// of links: the sandboxes of the app's probes and of the coding agents bind
/// these folders read-only.
namespace ProgramFolders {

/// Every name on the way from `program` to the file it leads to: the
/// program itself, each link's target in turn (one step at a time, a
/// relative target read from the folder where the link really lies, as the
/// kernel reads it), and where the last one leads.
QStringList linkChain(const QString &program);

/// The folders the program needs: the folder of every name on its chain
/// (as written and resolved), for a bin folder the sibling lib, and every
/// node_modules folder that encloses a name on the chain. Node looks a
/// package's dependencies up in each enclosing node_modules, and an npm
/// prefix, pnpm's store and yarn's global folder keep them there, beside the
/// package (Codex's platform package beside Codex), not inside it.
QStringList of(const QString &program);

/// For a version manager's shims folder (pyenv's, rbenv's, asdf's, mise's,
/// nodenv's), the manager's own folder above it, else an empty string. A
/// shim only hands the call on to the manager and the version it picks,
/// both kept there, so the shims folder alone runs nothing. The folder above
/// is the manager's only where the manager's own program stands in it as
/// its layout puts it (libexec/<its name> as pyenv's and rbenv's, bin/<its
/// name> as asdf's before 0.16, or shims that are links to it as mise's),
/// or where it is asdf's data folder (a plugin with versions installed:
/// plugins/<name>/ and installs/<name>/<version>/), and never
/// `home`, a folder above it, nor a configuration, data, state or cache home
/// (as named, or where it lies by default) or a folder above one:
/// `~/.config/shims` would bring all of ~/.config with it.
QString shimRoot(const QString &folder, const QString &home);

} // namespace ProgramFolders
