#pragma once

#include <QUrl>

/// Hands an address to the application registered for its scheme. The real
/// one asks the desktop (xdg-open's registry through Qt); tests record the
/// address instead.
class OtviracAdres
{
public:
    virtual ~OtviracAdres() = default;
    /// True when an application accepted the address.
    virtual bool otevri(const QUrl &adresa) = 0;

    /// The desktop's opener.
    static OtviracAdres &systemovy();
};
