#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <functional>
#include <memory>
#include <optional>

class MacCalendarService;
class MacContactsService;
class MacRemindersService;

/// The access to the calendars, reminders and contacts as the main window
/// handles it: the rows' actions, the access sheet (the only place where
/// access is granted, since nothing on this system asks the user for it) and
/// the re-read when the window becomes active. The kinds are named by their
/// integration switches: "calendar", "reminders", "contacts".
class PersonalDataAccess : public QObject
{
    Q_OBJECT
    /// The kind the access sheet is about; empty before it first opens.
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(QString defaultRoot READ defaultRoot NOTIFY changed)
    Q_PROPERTY(QString root READ root NOTIFY changed)
    Q_PROPERTY(bool rootExists READ rootExists NOTIFY changed)
    /// Why the last grant (or address change) failed, as the service said
    /// it; empty otherwise.
    Q_PROPERTY(QString potiz READ potiz NOTIFY changed)
    /// Whether the user granted the kind's access here; the sheet then
    /// offers to take it back.
    Q_PROPERTY(bool accessGranted READ accessGranted NOTIFY changed)
    /// The reminders' place search address, as stored.
    Q_PROPERTY(QString geocoderURL READ geocoderURL NOTIFY changed)

public:
    PersonalDataAccess(MacCalendarService &kalendar, MacRemindersService &pripominky, MacContactsService &kontakty,
                       QObject *parent = nullptr);
    ~PersonalDataAccess() override;

    [[nodiscard]] QString kind() const { return m_kind; }
    [[nodiscard]] QString defaultRoot() const;
    [[nodiscard]] QString root() const;
    [[nodiscard]] bool rootExists() const;
    [[nodiscard]] QString potiz() const { return m_potiz; }
    [[nodiscard]] bool accessGranted() const;
    [[nodiscard]] QString geocoderURL() const;

    /// The row's action of a kind. The calendar's, with access allowed,
    /// reads the calendars again and opens the selection sheet; otherwise
    /// each asks the service, and without access opens the access sheet.
    /// After a calendar grant the selection sheet opens. The task is not
    /// tied to the window: what it changes lands in the services.
    Q_INVOKABLE void action(const QString &kind);
    [[nodiscard]] QCoro::Task<> runAction(QString kind);

    /// The access sheet's grants: the default folder, or a chosen one.
    /// False, with the reason in `potiz`, when the service refused.
    Q_INVOKABLE bool useDefault();
    Q_INVOKABLE bool useFolder(const QUrl &slozka);
    /// Opens the access sheet of a kind whatever its state (the rows'
    /// "Spravovat" and the calendar selection's way to its folder).
    Q_INVOKABLE void manageAccess(const QString &kind);
    /// Takes the kind's grant back; the files stay and the sheet stays open
    /// to grant it again.
    Q_INVOKABLE void revokeAccess();
    /// Stores the reminders' place search address; false, with the reason
    /// in `potiz`, when the address is refused.
    Q_INVOKABLE bool saveGeocoderURL(const QString &adresa);
    /// Opens the kind's folder in the file manager.
    Q_INVOKABLE void openFolder();
    /// Reads every kind's access again (the window became active).
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void changed();
    void openCalendars();
    void openAccess();
    /// A grant succeeded: the access sheet closes.
    void granted();

private:
    struct Sluzba;
    [[nodiscard]] const Sluzba *sluzba(const QString &kind) const;
    bool grant(const QString &root);
    void ukazPristup(const QString &kind);

    QPointer<MacCalendarService> m_kalendar;
    QPointer<MacRemindersService> m_pripominky;
    std::unique_ptr<Sluzba> m_sluzbaKalendare;
    std::unique_ptr<Sluzba> m_sluzbaPripominek;
    std::unique_ptr<Sluzba> m_sluzbaKontaktu;
    QString m_kind;
    QString m_potiz;
};
