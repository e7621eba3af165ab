#pragma once

#include <QString>

#include <memory>
#include <optional>

class QSettings;

/// Where one kind of personal data lives (a vdir root: calendars, reminder
/// lists or address books) and whether the user allowed the assistant to use
/// it. Nothing on this system asks the user for such access, so the main
/// window is the only place that grants it; until then the root counts as
/// not determined. Settings: "<kind>.root" (a path; the default folder
/// under $XDG_DATA_HOME/Mivora/ when absent) and "<kind>.accessGranted".
class FolderAccess
{
public:
    /// The status values the services report, the same numbers a desktop
    /// permission prompt would give.
    enum Stav : int {
        notDetermined = 0,
        restricted = 1,
        denied = 2,
        granted = 3,
        writeOnly = 4,
    };

    /// `kind` is the settings prefix ("calendar", "reminders", "contacts"),
    /// `defaultFolder` the folder name under $XDG_DATA_HOME/Mivora/ and
    /// `nazevKolekce` the title of the collection made in an empty root on grant.
    FolderAccess(std::shared_ptr<QSettings> settings, QString kind, QString defaultFolder, QString nazevKolekce);

    /// The root in use: the stored path, or the default one.
    [[nodiscard]] QString root() const;
    [[nodiscard]] QString defaultRoot() const;
    /// Whether the user granted access in the window.
    [[nodiscard]] bool grantedByUser() const;
    /// The status as it stands now: not determined until granted; granted
    /// and the root a readable folder: allowed; granted but unreadable:
    /// denied.
    [[nodiscard]] Stav read() const;

    /// The window's grant: stores the root (an empty text keeps the current
    /// one), creates it when missing (owner only) and, when it holds no
    /// collection yet, one collection for the first items. Returns the Czech
    /// error text when the folder cannot be made; nothing is stored then.
    [[nodiscard]] std::optional<QString> grant(const QString &root);
    /// Takes the grant back; the files stay where they are.
    void revoke();

private:
    std::shared_ptr<QSettings> m_settings;
    QString m_kind;
    QString m_vychoziSlozka;
    QString m_nazevKolekce;
};
