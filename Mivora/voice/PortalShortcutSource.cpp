/*
 * Binds the voice hotkey through the desktop's GlobalShortcuts portal over D-Bus. watch stores the
 * effective hotkey and, on first use, asks for a portal session. Each portal call gets a fresh
 * token and request path, and the class subscribes to that request's Response signal before
 * sending the call. A successful CreateSession response stores the session handle and leads to
 * BindShortcuts, and a successful bind reaches the bound step. Activated signals from that session
 * for the shortcut id emit activated, while any call error or nonzero response moves to the failed
 * step and emits unavailable.
 */
#include "PortalShortcutSource.h"

#include "Localize.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>


const QString PortalShortcutSource::s_sluzba = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalShortcutSource::s_cesta = QStringLiteral("/org/freedesktop/portal/desktop");
const QString PortalShortcutSource::s_interface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
// The one shortcut id this class binds; shortcutActivated compares the Activated signal's id
// against it.
const QString PortalShortcutSource::s_id = QStringLiteral("voice");

namespace {

const QString s_rozhraniPozadavku = QStringLiteral("org.freedesktop.portal.Request");

// Gives the key name for the trigger text, or an empty string for keys not listed here; for
// example Key_F5 gives "F5", since Key_F5 - Key_F1 + 1 = 5.
QString nazevKlavesy(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Space: return QStringLiteral("space");
    case Qt::Key_Return: return QStringLiteral("Return");
    case Qt::Key_Enter: return QStringLiteral("KP_Enter");
    case Qt::Key_Escape: return QStringLiteral("Escape");
    case Qt::Key_Tab: return QStringLiteral("Tab");
    case Qt::Key_Backspace: return QStringLiteral("BackSpace");
    case Qt::Key_Delete: return QStringLiteral("Delete");
    case Qt::Key_Insert: return QStringLiteral("Insert");
    case Qt::Key_Home: return QStringLiteral("Home");
    case Qt::Key_End: return QStringLiteral("End");
    case Qt::Key_PageUp: return QStringLiteral("Page_Up");
    case Qt::Key_PageDown: return QStringLiteral("Page_Down");
    case Qt::Key_Left: return QStringLiteral("Left");
    case Qt::Key_Right: return QStringLiteral("Right");
    case Qt::Key_Up: return QStringLiteral("Up");
    case Qt::Key_Down: return QStringLiteral("Down");
    default: break;
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        return QStringLiteral("F%1").arg(qtKey - Qt::Key_F1 + 1);
    // Qt codes for digits and letters equal their uppercase characters, so the code is used as the
    // character and then lowercased, e.g. Key_A gives "a".
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return QString(QChar(static_cast<char16_t>(qtKey))).toLower();
    return {};
}

} // namespace

// Writes the shortcut as a D-Bus struct of id then property map; the reading operator below must
// keep the same order.
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &zkratka)
{
    argument.beginStructure();
    argument << zkratka.id << zkratka.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &zkratka)
{
    argument.beginStructure();
    argument >> zkratka.id >> zkratka.properties;
    argument.endStructure();
    return argument;
}

// True when the portal is running now or the bus can start it on demand; the activatable-names
// query blocks for at most 2000 ms. A disconnected bus or a missing bus interface gives false.
bool PortalShortcutSource::jeDostupny(const QDBusConnection &bus)
{
    const QDBusConnectionInterface *rozhrani = bus.interface();
    if (!bus.isConnected() || !rozhrani)
        return false;
    if (rozhrani->isServiceRegistered(s_sluzba).value())
        return true;
    const QDBusMessage volani = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames"));
    const QDBusReply<QStringList> aktivovatelne = bus.call(volani, QDBus::Block, 2000);
    return aktivovatelne.isValid() && aktivovatelne.value().contains(s_sluzba);
}

// Builds the preferred trigger in a fixed modifier order, e.g. control and shift with key A give
// "CTRL+SHIFT+a"; an unnamed key gives an empty string, and then svaz sends no preferred_trigger.
QString PortalShortcutSource::trigger(const MacHotkey &zkratka)
{
    const MacHotkey effective = zkratka.effective();
    const QString keyPressed = nazevKlavesy(MacHotkey::qtKeyFor(effective.keyCode));
    if (keyPressed.isEmpty())
        return {};
    QString text;
    if (effective.modifiers & MacHotkey::control)
        text += QStringLiteral("CTRL+");
    if (effective.modifiers & MacHotkey::option)
        text += QStringLiteral("ALT+");
    if (effective.modifiers & MacHotkey::shift)
        text += QStringLiteral("SHIFT+");
    if (effective.modifiers & MacHotkey::command)
        text += QStringLiteral("LOGO+");
    return text + keyPressed;
}

PortalShortcutSource::PortalShortcutSource(const QDBusConnection &bus, QObject *parent)
    : ShortcutSource(parent), m_bus(bus)
{
    // The types must be registered before svaz marshals the shortcut list.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    // Taking the whole message keeps the subscription independent of the
    // optional trailing arguments different portal versions send.
    m_bus.connect(s_sluzba, s_cesta, s_interface, QStringLiteral("Activated"), this,
                       SLOT(shortcutActivated(QDBusMessage)));
}

// Returns false once failed or when the portal cannot be reached. Otherwise it opens a session
// from the none step or rebinds at once from the bound step.
bool PortalShortcutSource::watch(const MacHotkey &zkratka)
{
    m_zkratka = zkratka.effective();
    if (m_step == Step::selhalo || !jeDostupny(m_bus))
        return false;
    if (m_step == Step::none)
        zaloz();
    else if (m_step == Step::bound)
        svaz();
    // While a request runs, its answer binds the newest shortcut.
    return true;
}

// The counter makes every token unique. The request path is predicted from this connection's
// unique name, e.g. ":1.42" becomes "1_42", giving ".../request/1_42/mivora3".
QString PortalShortcutSource::dalsiZeton(QString &cestaPozadavku)
{
    const QString zeton = QStringLiteral("mivora%1").arg(++m_poradi);
    QString odesilatel = m_bus.baseService();
    odesilatel.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
    cestaPozadavku = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(odesilatel, zeton);
    return zeton;
}

// Only the newest request path stays subscribed, so Responses to earlier requests no longer reach
// portalResponse.
void PortalShortcutSource::poslouchejPozadavek(const QString &cesta)
{
    if (!m_pozadavek.isEmpty())
        m_bus.disconnect(s_sluzba, m_pozadavek, s_rozhraniPozadavku, QStringLiteral("Response"), this,
                              SLOT(portalResponse(uint, QVariantMap)));
    m_pozadavek = cesta;
    m_bus.connect(s_sluzba, cesta, s_rozhraniPozadavku, QStringLiteral("Response"), this,
                       SLOT(portalResponse(uint, QVariantMap)));
}

// The same token serves as both the request handle and the session handle token.
void PortalShortcutSource::zaloz()
{
    m_step = Step::zakladam;
    QString cesta;
    const QString zeton = dalsiZeton(cesta);
    poslouchejPozadavek(cesta);
    QDBusMessage volani = QDBusMessage::createMethodCall(s_sluzba, s_cesta, s_interface, QStringLiteral("CreateSession"));
    volani << QVariantMap{{QStringLiteral("handle_token"), zeton}, {QStringLiteral("session_handle_token"), zeton}};
    cekejNaVolani(m_bus.asyncCall(volani));
}

void PortalShortcutSource::svaz()
{
    // Remembers which hotkey is being bound, so portalResponse can tell whether m_zkratka changed
    // before the bind finished.
    m_svazana = m_zkratka;
    const QString spoustecText = trigger(m_zkratka);
    m_step = Step::binding;
    QString cesta;
    const QString zeton = dalsiZeton(cesta);
    poslouchejPozadavek(cesta);
    QVariantMap properties{{QStringLiteral("description"), lokalizuj(QStringLiteral("Hlasový rozhovor Mivora"))}};
    if (!spoustecText.isEmpty())
        properties.insert(QStringLiteral("preferred_trigger"), spoustecText);
    const QList<PortalShortcut> zkratky{PortalShortcut{s_id, properties}};
    QDBusMessage volani = QDBusMessage::createMethodCall(s_sluzba, s_cesta, s_interface, QStringLiteral("BindShortcuts"));
    // Arguments in order: session path, the shortcut list, an empty parent window string, and the
    // options carrying the request token.
    volani << QVariant::fromValue(QDBusObjectPath(m_relace)) << QVariant::fromValue(zkratky) << QString()
           << QVariantMap{{QStringLiteral("handle_token"), zeton}};
    cekejNaVolani(m_bus.asyncCall(volani));
}

void PortalShortcutSource::cekejNaVolani(const QDBusPendingCall &volani)
{
    // The reply only names the request; the outcome comes as its Response.
    // An error here means the portal has no GlobalShortcuts at all.
    auto *hlidac = new QDBusPendingCallWatcher(volani, this);
    // Captures the request path current at call time, so the reply can tell whether a newer
    // request has replaced it since.
    connect(hlidac, &QDBusPendingCallWatcher::finished, this, [this, cesta = m_pozadavek](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> odpoved = *w;
        if (odpoved.isError()) {
            selhani();
            return;
        }
        // Older portals may answer on a path of their own choosing. The
        // Response may have come and the next request begun meanwhile.
        if (m_pozadavek == cesta && odpoved.value().path() != cesta)
            poslouchejPozadavek(odpoved.value().path());
    });
}

// Any nonzero code counts as failure. In the bound step a Response changes nothing.
void PortalShortcutSource::portalResponse(uint kod, const QVariantMap &vysledky)
{
    if (kod != 0) {
        selhani();
        return;
    }
    if (m_step == Step::zakladam) {
        // Once a string, now an object path in the portal's documentation.
        const QVariant relace = vysledky.value(QStringLiteral("session_handle"));
        // Both a plain string and an object path are accepted for the session handle, and an empty
        // result ends in failure.
        m_relace = relace.userType() == qMetaTypeId<QDBusObjectPath>()
            ? relace.value<QDBusObjectPath>().path()
            : relace.toString();
        if (m_relace.isEmpty()) {
            selhani();
            return;
        }
        svaz();
    } else if (m_step == Step::binding) {
        m_step = Step::bound;
        // The shortcut changed while the portal was binding the old one.
        if (m_svazana != m_zkratka)
            svaz();
    }
}

// Signals with fewer than two arguments, from another session, for another id, or arriving before
// the bind finishes are ignored.
void PortalShortcutSource::shortcutActivated(const QDBusMessage &zprava)
{
    const QVariantList argumenty = zprava.arguments();
    if (argumenty.size() < 2)
        return;
    const QString relace = argumenty.at(0).value<QDBusObjectPath>().path();
    if (m_step == Step::bound && relace == m_relace && argumenty.at(1).toString() == s_id)
        Q_EMIT activated();
}

// Emits unavailable only on the first failure; later calls return early, and watch keeps refusing
// once the step is failed.
void PortalShortcutSource::selhani()
{
    if (m_step == Step::selhalo)
        return;
    m_step = Step::selhalo;
    Q_EMIT unavailable();
}
