#pragma once

#include <QString>

/// The command that starts this program again as the user started it, for
/// advice printed on the terminal. `startedAs`: the script that started it,
/// where one says so (`scripts/run.sh` from the build tree); else `typed`,
/// the program as it was typed (argv[0]): a path as given, or a name the
/// search path `searchPath` finds to be this `program`; else `program`, the
/// running program's absolute path. Quoted for the shell where needed.
[[nodiscard]] QString startCommand(const QString &startedAs, const QString &typed, const QString &program,
                                   const QString &searchPath);

/// The text `word` as one word of a POSIX shell command line.
[[nodiscard]] QString shellWord(const QString &word);
