#pragma once

#include <QObject>

/// One running Mivora per session: two would keep replacing each other's
/// relay connection with the same identity. The first instance owns a name
/// on the session bus; a later start asks it to show its window and leaves.
class SingleInstance : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.mivora.Mivora")

public:
    static const QString s_sluzba;
    static const QString s_cesta;

    enum class Vysledek {
        first,      // this process now owns the name
        other,      // another instance owns it (and was asked to show itself)
        noSessionBus // no session bus: nothing to coordinate with
    };

    using QObject::QObject;

    /// Claims the name, or hands over to its owner when `zobrazit` is true.
    Vysledek claim(bool zobrazit);
    /// Asks the running instance to start the voice conversation; false
    /// when none answered.
    static bool handOverVoice();

public Q_SLOTS:
    /// Called by a later start: show the main window.
    Q_SCRIPTABLE void ShowWindow();
    /// The voice shortcut bound by the desktop (`mivora --voice`, or any
    /// D-Bus call): start the voice conversation.
    Q_SCRIPTABLE void Hlas();

Q_SIGNALS:
    void showWindow();
    void hlas();
};
