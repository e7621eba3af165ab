#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QPalette>

/// Whether the desktop asks for dark windows, followed at run time. Dark
/// is a platform palette whose window is darker than its text (a dark Qt,
/// GTK or KDE theme), or, where the palette says nothing of it, the
/// desktop portal's "color-scheme" setting preferring dark. Main thread
/// only.
class DesktopColorScheme : public QObject
{
    Q_OBJECT

public:
    /// The portal is asked over `bus`; without one only the palette counts.
    explicit DesktopColorScheme(QDBusConnection bus, QObject *parent = nullptr);

    [[nodiscard]] bool isDark() const { return m_paletteDark || m_portalScheme == s_preferDark; }

    /// Whether `palette` is a dark one by itself.
    static bool isDarkPalette(const QPalette &palette);

Q_SIGNALS:
    void darkChanged(bool dark);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void portalSettingChanged(const QDBusMessage &signal);

private:
    void readPortal();
    void update(bool paletteDark, uint portalScheme);

    // org.freedesktop.appearance color-scheme: 0 no preference, 1 prefer
    // dark, 2 prefer light.
    static constexpr uint s_preferDark = 1;

    QDBusConnection m_bus;
    bool m_paletteDark = false;
    uint m_portalScheme = 0;
    // The portal has signalled a change: its answer to the first Read, if
    // still on its way, is older.
    bool m_portalChanged = false;
};
