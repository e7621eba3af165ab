#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

/// Hands an address to the application registered for its scheme. The real
/// one asks the desktop (xdg-utils); tests record the address instead.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    /// True when an application took the address. Completes at once in
    /// tests; the desktop's opener first asks the registry, a short while.
    virtual QCoro::Task<bool> openUrl(QUrl adresa) = 0;

    /// The desktop's opener.
    static UrlOpener &systemOpener();

    /// Whether the desktop has an application for `scheme` ("codex",
    /// "claude"): `xdg-mime query default x-scheme-handler/<scheme>` names
    /// one. False when xdg-utils is missing or the query fails.
    static QCoro::Task<bool> hasHandler(QString scheme);
};
