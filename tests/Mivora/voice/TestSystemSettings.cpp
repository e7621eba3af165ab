// Which settings program the privacy buttons start on which desktop.
#include "SystemSettings.h"

#include <gtest/gtest.h>

namespace {

// Only the listed programs are "installed".
SystemSettings::Finder nainstalovano(QStringList programy)
{
    // Returns a /usr/bin path for listed programs only. An empty string stands for a program that
    // is not installed.
    return [programy](const QString &program) {
        return programy.contains(program) ? QStringLiteral("/usr/bin/") + program : QString();
    };
}

} // namespace

TEST(SystemSettings, EachDesktopOpensItsOwnSettings)
{
    const QStringList vse{"gnome-control-center", "systemsettings", "systemsettings5", "pavucontrol",
                          "xfce4-keyboard-settings"};
    const struct {
        const char *plocha;
        const char *kotva;
        QStringList programy;
        const char *program; // empty: nothing to open
        QStringList argumenty;
    } pripady[] = {
        {"GNOME", "Privacy_Microphone", vse, "gnome-control-center", {"sound"}},
        {"ubuntu:GNOME", "Privacy_Accessibility", vse, "gnome-control-center", {"keyboard"}},
        {"KDE", "Privacy_Microphone", vse, "systemsettings", {"kcm_pulseaudio"}},
        {"KDE", "Privacy_Accessibility", {"systemsettings5"}, "systemsettings5", {"kcm_keys"}},
        {"XFCE", "Privacy_Microphone", vse, "pavucontrol", {}},
        {"XFCE", "Privacy_Accessibility", vse, "xfce4-keyboard-settings", {}},
        // Without the desktop's own program the volume control still helps
        // with the microphone, but nothing opens shortcut settings.
        {"GNOME", "Privacy_Microphone", {"pavucontrol"}, "pavucontrol", {}},
        {"GNOME", "Privacy_Accessibility", {"pavucontrol"}, "", {}},
        {"sway", "Privacy_Microphone", vse, "pavucontrol", {}},
        {"sway", "Privacy_Accessibility", vse, "", {}},
        {"", "Privacy_Microphone", {}, "", {}},
        {"GNOME", "Privacy_Camera", vse, "", {}},
    };
    // Each case checks that a command comes back only when a program is expected. When it does,
    // the program's full path comes from the finder and the arguments must match.
    for (const auto &p : pripady) {
        const auto command = SystemSettings::command(QString::fromUtf8(p.plocha), QString::fromUtf8(p.kotva),
                                                     nainstalovano(p.programy));
        const std::string popis = std::string(p.plocha) + " " + p.kotva;
        // An empty expected program means no command may be returned at all.
        if (*p.program == '\0') {
            EXPECT_FALSE(command.has_value()) << popis;
            continue;
        }
        ASSERT_TRUE(command.has_value()) << popis;
        EXPECT_EQ(command->program, QStringLiteral("/usr/bin/") + QString::fromUtf8(p.program)) << popis;
        EXPECT_EQ(command->argumenty, p.argumenty) << popis;
    }
}
