#include "ShortcutSources.h"

#include "PortalShortcutSource.h"
#include "X11ShortcutSource.h"

std::vector<std::unique_ptr<ShortcutSource>> defaultShortcutSources()
{
    std::vector<std::unique_ptr<ShortcutSource>> zdroje;
    const QProcessEnvironment prostredi = QProcessEnvironment::systemEnvironment();
    // On X11 the grab sees every key press; the portal is for the sessions
    // where no program may grab keys. Both at once would fight over the
    // same combination where the portal itself grabs it on X11.
    if (X11ShortcutSource::isX11Session(prostredi)) {
        auto x11 = std::make_unique<X11ShortcutSource>(prostredi.value(QStringLiteral("DISPLAY")).toLocal8Bit());
        if (x11->connected())
            zdroje.push_back(std::move(x11));
    } else if (PortalShortcutSource::jeDostupny(QDBusConnection::sessionBus())) {
        zdroje.push_back(std::make_unique<PortalShortcutSource>(QDBusConnection::sessionBus()));
    }
    return zdroje;
}
