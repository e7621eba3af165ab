#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

/// Which of the desktop's settings programs opens the sound settings
/// ("Privacy_Microphone") or the keyboard-shortcut settings
/// ("Privacy_Accessibility"). The choice follows XDG_CURRENT_DESKTOP and
/// only ever names a fixed program found in PATH.
class SystemSettings
{
public:
    struct Command {
        QString program; ///< the program's full path
        QStringList argumenty;
        friend bool operator==(const Command &, const Command &) = default;
    };

    /// The full path of a program name, empty when it is not installed.
    using Finder = std::function<QString(const QString &)>;

    /// The command for `anchor` on `desktop` (XDG_CURRENT_DESKTOP, a list
    /// separated by colons); none when nothing fitting is installed.
    [[nodiscard]] static std::optional<Command> command(const QString &desktop, const QString &anchor,
                                                      const Finder &najdi);
    /// The same for this session, looking in PATH.
    [[nodiscard]] static std::optional<Command> command(const QString &anchor);
};
