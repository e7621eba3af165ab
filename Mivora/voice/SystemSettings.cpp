/*
 * Maps a settings anchor to a settings program: the microphone anchor picks sound settings, the
 * accessibility anchor picks keyboard-shortcut settings, and any other anchor gives none.
 * Candidates follow the desktops in XDG_CURRENT_DESKTOP in order, and the first one the finder
 * resolves to a non-empty path is used.
 */
#include "SystemSettings.h"

#include <QStandardPaths>

#include <vector>

namespace {

struct Candidate {
    const char *program;
    QStringList argumenty;
};

std::vector<Candidate> kandidati(const QStringList &plochy, bool audio)
{
    std::vector<Candidate> seznam;
    for (const QString &plocha : plochy) {
        // Names are compared trimmed and upper-cased; e.g. "KDE" offers systemsettings and then
        // systemsettings5, and an unknown desktop adds nothing, so for audio only the trailing
        // pavucontrol remains.
        const QString nazev = plocha.trimmed().toUpper();
        if (nazev == QLatin1String("GNOME") || nazev == QLatin1String("UNITY")) {
            seznam.push_back({"gnome-control-center", {audio ? QStringLiteral("sound") : QStringLiteral("keyboard")}});
        } else if (nazev == QLatin1String("KDE")) {
            const QString modul = audio ? QStringLiteral("kcm_pulseaudio") : QStringLiteral("kcm_keys");
            seznam.push_back({"systemsettings", {modul}});
            seznam.push_back({"systemsettings5", {modul}});
        } else if (nazev == QLatin1String("XFCE")) {
            seznam.push_back(audio ? Candidate{"pavucontrol", {}} : Candidate{"xfce4-keyboard-settings", {}});
        }
    }
    // Any desktop on PulseAudio or PipeWire can use its volume control;
    // there is no such common program for keyboard shortcuts.
    if (audio)
        seznam.push_back({"pavucontrol", {}});
    return seznam;
}

} // namespace

std::optional<SystemSettings::Command> SystemSettings::command(const QString &desktop, const QString &anchor,
                                                                 const Finder &najdi)
{
    bool audio = false;
    if (anchor == QLatin1String("Privacy_Microphone"))
        audio = true;
    else if (anchor != QLatin1String("Privacy_Accessibility"))
        return std::nullopt;
    // Empty entries are skipped; e.g. "ubuntu:GNOME:" yields two names.
    for (const Candidate &k : kandidati(desktop.split(QLatin1Char(':'), Qt::SkipEmptyParts), audio)) {
        const QString cesta = najdi(QString::fromLatin1(k.program));
        if (!cesta.isEmpty())
            return Command{cesta, k.argumenty};
    }
    return std::nullopt;
}

std::optional<SystemSettings::Command> SystemSettings::command(const QString &anchor)
{
    // The finder here is QStandardPaths::findExecutable, which searches PATH.
    return command(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), anchor,
                  [](const QString &program) { return QStandardPaths::findExecutable(program); });
}
