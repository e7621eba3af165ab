#include "ZdrojeZkratky.h"

#include "ZdrojZkratkyPortal.h"
#include "ZdrojZkratkyX11.h"

std::vector<std::unique_ptr<ZdrojZkratky>> vychoziZdrojeZkratky()
{
    std::vector<std::unique_ptr<ZdrojZkratky>> zdroje;
    const QProcessEnvironment prostredi = QProcessEnvironment::systemEnvironment();
    // On X11 the grab sees every key press; the portal is for the sessions
    // where no program may grab keys. Both at once would fight over the
    // same combination where the portal itself grabs it on X11.
    if (ZdrojZkratkyX11::jeSezeniX11(prostredi)) {
        auto x11 = std::make_unique<ZdrojZkratkyX11>(prostredi.value(QStringLiteral("DISPLAY")).toLocal8Bit());
        if (x11->pripojeno())
            zdroje.push_back(std::move(x11));
    } else if (ZdrojZkratkyPortal::jeDostupny(QDBusConnection::sessionBus())) {
        zdroje.push_back(std::make_unique<ZdrojZkratkyPortal>(QDBusConnection::sessionBus()));
    }
    return zdroje;
}
