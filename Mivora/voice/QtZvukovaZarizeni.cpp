/*
 * Provides sound devices that have none: no input or output format, the microphone always granted,
 * `spust` throwing, `zastav` doing nothing, and every playback callback run at once without
 * sounding anything.
 */
#include "QtZvukovaZarizeni.h"

#include <stdexcept>

// Placeholder: filled in by the audio work.

namespace {

class NicZvuk final : public ZvukovaZarizeni
{
public:
    QCoro::Task<bool> requestMicrophone() override { co_return true; }
    std::optional<Format> vstupniFormat() override { return std::nullopt; }
    std::optional<Format> vystupniFormat() override { return std::nullopt; }
    void spust(int, PrijemBloku) override { throw std::runtime_error("no sound devices"); }
    void zastav() override {}
    void prehraj(QByteArray, std::function<void()> dohrano) override { dohrano(); }
};

} // namespace

std::unique_ptr<ZvukovaZarizeni> vytvorQtZvukovaZarizeni()
{
    return std::make_unique<NicZvuk>();
}
