#pragma once

#include "IdleSleepInhibitor.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QSettings;

/// Keep-awake and launch at login.
///
/// Tracks the power source (UPower's OnBattery over the system bus, else
/// /sys/class/power_supply), holds idle suspend off while the user wants it and
/// the machine is on external power (with the first inhibitor the desktop
/// honours, see IdleSleepInhibitor; the screen still blanks and locks),
/// reports sleep and wake from logind's PrepareForSleep, and registers the
/// application to start at login as an XDG autostart entry.
///
/// Without a system bus or without the services it degrades quietly: power
/// counts as battery (no inhibitor is held) and no sleep is reported.
class Bdelost : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool spoustetPoPrihlaseni READ spoustetPoPrihlaseni WRITE setSpoustetPoPrihlaseni NOTIFY
                   spoustetPoPrihlaseniChanged)
    Q_PROPERTY(bool drzetVzhuru READ drzetVzhuru WRITE setDrzetVzhuru NOTIFY drzetVzhuruChanged)
    Q_PROPERTY(bool naNapajeni READ naNapajeni NOTIFY naNapajeniChanged)
    Q_PROPERTY(bool spi READ spi NOTIFY spiChanged)
    Q_PROPERTY(QString potiz READ potiz NOTIFY potizChanged)
    Q_PROPERTY(QString popis READ popis NOTIFY popisChanged)

public:
    /// Where the machine's facilities are found; tests point these at a
    /// private bus and temporary folders.
    struct Environment {
        QDBusConnection bus = QDBusConnection::systemBus();
        /// The desktop's own services (portal, session manager) live here.
        QDBusConnection relace = QDBusConnection::sessionBus();
        /// The autostart entry; empty means $XDG_CONFIG_HOME/autostart/mivora.desktop.
        QString autostartSoubor;
        QString powerSources = QStringLiteral("/sys/class/power_supply");
        /// The program the autostart entry starts; empty means the installed
        /// program when there is one, else this executable.
        QString program;
        /// How long the machine's sleep waits for the link to close at most.
        std::chrono::milliseconds maxSleepDelay{3000};
        std::chrono::milliseconds checkInterval{60000};
        std::chrono::milliseconds callTimeout{5000};
    };

    /// The program a login start runs: the running one when it is installed
    /// (its desktop entry beside it), else the one installed at `installed`
    /// when it is there, so an entry made from a build tree survives a
    /// removed checkout, else the running one.
    [[nodiscard]] static QString programForLogin(const QString &installed, const QString &running);

    /// Reads "bdelost.drzet" from `settings`, which must outlive this object.
    explicit Bdelost(QSettings &settings, QObject *parent = nullptr);
    Bdelost(QSettings &settings, Environment prostredi, QObject *parent = nullptr);
    ~Bdelost() override;

    bool spoustetPoPrihlaseni() const { return m_spoustetPoPrihlaseni; }
    /// Registers or removes the autostart entry when the value changes.
    void setSpoustetPoPrihlaseni(bool hodnota);

    bool drzetVzhuru() const { return m_drzetVzhuru; }
    /// Every assignment stores the setting and renews the inhibitor.
    void setDrzetVzhuru(bool hodnota);

    bool naNapajeni() const { return m_naNapajeni; }
    bool spi() const { return m_spi; }
    /// The last problem of the launch-at-login registration; empty when none.
    QString potiz() const { return m_potiz; }
    /// The status sentence; a Czech text that the window looks up.
    QString popis() const;

    /// Called when the machine goes to sleep, after `spi` became true. The
    /// sleep is held back until `allowSleep` or the time limit.
    void setNaUsnuti(std::function<void()> callback) { m_naUsnuti = std::move(callback); }
    /// Called when the machine wakes, after `spi` became false.
    void setNaProbuzeni(std::function<void()> callback) { m_naProbuzeni = std::move(callback); }

    /// Lets a sleep that is being held back go on (the link is closed).
    void allowSleep();

    /// Re-reads the power source; runs at creation and on every check tick.
    [[nodiscard]] QCoro::Task<> zkontrolujNapajeni();
    /// Ends the current idle inhibitor and takes a new one when wanted.
    [[nodiscard]] QCoro::Task<> aktualizujAktivitu();

    /// Whether idle suspend is held off right now.
    bool holdsActivity() const { return m_aktivita != nullptr; }
    /// Which service holds it; meaningful while `holdsActivity`.
    IdleSleepInhibitor::Layer activityLayer() const { return m_aktivita ? m_aktivita->layer() : IdleSleepInhibitor::Layer::logind; }
    /// Whether a sleep delay inhibitor is held right now.
    bool holdsSleepDelay() const { return m_zdrzeniSpanku.has_value(); }

    /// Takes the sleep delay inhibitor when none is held (at creation and after wake).
    [[nodiscard]] QCoro::Task<> takeSleepDelay();

Q_SIGNALS:
    void spoustetPoPrihlaseniChanged();
    void drzetVzhuruChanged();
    void naNapajeniChanged();
    void spiChanged();
    void potizChanged();
    void popisChanged();

private Q_SLOTS:
    void prepareForSleep(bool zacina);

private:
    void nastavNaNapajeni(bool hodnota);
    void nastavSpi(bool hodnota);
    void setPotiz(const QString &text);
    void registruj(bool zapnout);
    bool autostartZapnuty() const;
    std::optional<bool> napajeniZeSysfs() const;
    [[nodiscard]] QCoro::Task<std::optional<QDBusUnixFileDescriptor>> inhibuj(QString co, QString proc, QString mode);

    QSettings &m_settings;
    Environment m_prostredi;
    bool m_spoustetPoPrihlaseni = false;
    bool m_drzetVzhuru = false;
    bool m_naNapajeni = false;
    bool m_spi = false;
    QString m_potiz;
    std::function<void()> m_naUsnuti;
    std::function<void()> m_naProbuzeni;
    std::unique_ptr<IdleSleepInhibitor> m_aktivita;
    std::optional<QDBusUnixFileDescriptor> m_zdrzeniSpanku;
    // Each inhibitor request carries a generation; a reply that arrives after a
    // newer request or after the wish changed is released at once.
    quint64 m_generaceAktivity = 0;
    quint64 m_generaceZdrzeni = 0;
    QTimer m_kontrola;
    QTimer m_limitSpanku;
};
