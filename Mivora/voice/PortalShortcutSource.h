#pragma once

#include "ShortcutSource.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QList>
#include <QVariantMap>

/// One shortcut as the GlobalShortcuts portal describes it: a(sa{sv}).
struct PortalShortcut
{
    QString id;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(PortalShortcut)
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &zkratka);
const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &zkratka);

/// The shortcut through the desktop's GlobalShortcuts portal (Wayland
/// desktops that offer it). The portal binds it in a session of its own and
/// may let the user confirm or change the keys; it then reports activations,
/// so this source emits `activated` and never `keyPressed`. Binding answers
/// later than `watch`: a refusal or failure is reported by `unavailable`.
class PortalShortcutSource : public ShortcutSource
{
    Q_OBJECT

public:
    static const QString s_sluzba;
    static const QString s_cesta;
    static const QString s_interface;
    /// The id of our one shortcut in the portal session.
    static const QString s_id;

    /// Whether the bus has the desktop portal running or able to start.
    [[nodiscard]] static bool jeDostupny(const QDBusConnection &bus);
    /// The keys in the portal's notation (the XDG shortcuts format),
    /// e.g. "CTRL+ALT+space"; empty when a key has no name there.
    [[nodiscard]] static QString trigger(const MacHotkey &zkratka);

    explicit PortalShortcutSource(const QDBusConnection &bus, QObject *parent = nullptr);

    bool watch(const MacHotkey &zkratka) override;

private Q_SLOTS:
    void portalResponse(uint kod, const QVariantMap &vysledky);
    void shortcutActivated(const QDBusMessage &zprava);

private:
    enum class Step { none, zakladam, binding, bound, selhalo };

    /// The handle_token of the next request, and the request path the
    /// portal will answer on (it is known before the call, so the answer
    /// cannot slip past).
    QString dalsiZeton(QString &cestaPozadavku);
    void poslouchejPozadavek(const QString &cesta);
    void zaloz();
    void svaz();
    void selhani();
    void cekejNaVolani(const class QDBusPendingCall &volani);

    QDBusConnection m_bus;
    MacHotkey m_zkratka;
    /// The shortcut of the last binding asked for.
    MacHotkey m_svazana;
    Step m_step = Step::none;
    QString m_relace;
    QString m_pozadavek;
    int m_poradi = 0;
};
