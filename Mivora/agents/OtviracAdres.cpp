/*
 * Opens addresses through Qt's desktop services, behind the one shared opener that systemovy
 * returns.
 */
#include "OtviracAdres.h"

#include <QDesktopServices>

namespace {

class DesktopovyOtvirac final : public OtviracAdres
{
public:
    bool otevri(const QUrl &adresa) override { return QDesktopServices::openUrl(adresa); }
};

} // namespace

OtviracAdres &OtviracAdres::systemovy()
{
    static DesktopovyOtvirac s_otvirac;
    return s_otvirac;
}
