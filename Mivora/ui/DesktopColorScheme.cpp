#include "DesktopColorScheme.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcColorScheme, "mivora.colorscheme")

namespace {

const QString s_portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString s_portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString s_settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString s_appearance = QStringLiteral("org.freedesktop.appearance");
const QString s_colorScheme = QStringLiteral("color-scheme");

// The portal's Read wraps the value in one variant more than its signal
// does; a value of any other type counts as no preference.
uint schemeOf(QVariant value)
{
    for (int depth = 0; depth < 3 && value.canConvert<QDBusVariant>(); ++depth)
        value = qvariant_cast<QDBusVariant>(value).variant();
    if (value.metaType() != QMetaType::fromType<uint>())
        return 0;
    return value.toUInt();
}

} // namespace

DesktopColorScheme::DesktopColorScheme(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_paletteDark(isDarkPalette(QGuiApplication::palette()))
{
    qApp->installEventFilter(this);
    if (!m_bus.isConnected())
        return;
    // The slot takes the whole message: a slot with a QDBusVariant argument
    // is refused (silently) while nothing in the process has used that type
    // yet, which at start-up is the rule.
    if (!m_bus.connect(s_portalService, s_portalPath, s_settingsInterface, QStringLiteral("SettingChanged"), this,
                       SLOT(portalSettingChanged(QDBusMessage))))
        qCWarning(lcColorScheme) << "the portal's SettingChanged cannot be followed:" << m_bus.lastError().message();
    readPortal();
}

bool DesktopColorScheme::isDarkPalette(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightnessF() < palette.color(QPalette::WindowText).lightnessF();
}

bool DesktopColorScheme::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        update(isDarkPalette(QGuiApplication::palette()), m_portalScheme);
    return QObject::eventFilter(watched, event);
}

void DesktopColorScheme::readPortal()
{
    QDBusMessage read =
        QDBusMessage::createMethodCall(s_portalService, s_portalPath, s_settingsInterface, QStringLiteral("Read"));
    read << s_appearance << s_colorScheme;
    // The window does not wait for the answer: it shows the palette's
    // scheme until the portal (started on demand where it is installed)
    // tells otherwise.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(read, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        if (reply.isError()) {
            // No portal in the session is usual (a bare X11 desktop) and says
            // nothing; anything else is worth a line.
            if (reply.error().type() != QDBusError::ServiceUnknown)
                qCInfo(lcColorScheme) << "no color-scheme from the portal:" << reply.error().name();
            return;
        }
        // A change signalled meanwhile is newer than this answer (signals
        // can be handed over before an earlier call's answer).
        if (!m_portalChanged)
            update(m_paletteDark, schemeOf(QVariant::fromValue(reply.value())));
    });
}

void DesktopColorScheme::portalSettingChanged(const QDBusMessage &signal)
{
    // SettingChanged (s namespace, s key, v value).
    const QList<QVariant> arguments = signal.arguments();
    if (arguments.size() != 3)
        return;
    if (arguments.at(0).toString() == s_appearance && arguments.at(1).toString() == s_colorScheme) {
        m_portalChanged = true;
        update(m_paletteDark, schemeOf(arguments.at(2)));
    }
}

void DesktopColorScheme::update(bool paletteDark, uint portalScheme)
{
    const bool before = isDark();
    m_paletteDark = paletteDark;
    m_portalScheme = portalScheme;
    if (isDark() != before)
        Q_EMIT darkChanged(isDark());
}
