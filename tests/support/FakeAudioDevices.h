#pragma once

#include "ZvukovaZarizeni.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

/// Sound devices for tests: the test decides whether recording is allowed
/// and which formats the devices have, injects captured buffers, and reads
/// back what was played. Playback completes only when the test says so.
/// The object the session owns shares its state with the test's handle.
class FakeAudioDevices final : public ZvukovaZarizeni
{
public:
    struct Stav
    {
        mutable std::mutex zamek;
        bool povoleno = true;
        std::optional<Format> vstup = Format{48000, 1, Format::Vzorek::float32};
        std::optional<Format> vystup = Format{48000, 2, Format::Vzorek::float32};
        /// When set, `spust` throws this text.
        std::optional<QString> chybaSpusteni;
        bool bezi = false;
        int spusteni = 0;
        int snimkuNaBlok = 0;
        PrijemBloku prijem;
        QList<QByteArray> prehrano;
        QList<std::function<void()>> cekajici;
    };

    FakeAudioDevices() : m_stav(std::make_shared<Stav>()) {}
    explicit FakeAudioDevices(std::shared_ptr<Stav> stav) : m_stav(std::move(stav)) {}

    [[nodiscard]] const std::shared_ptr<Stav> &stav() const { return m_stav; }

    QCoro::Task<bool> requestMicrophone() override;
    std::optional<Format> vstupniFormat() override;
    std::optional<Format> vystupniFormat() override;
    void spust(int snimkuNaBlok, PrijemBloku prijem) override;
    void zastav() override;
    void prehraj(QByteArray vzorky, std::function<void()> dohrano) override;

    /// Delivers one captured buffer as the device would (on the calling thread).
    static void zachyt(const Stav &stav, const QByteArray &vzorky);
    /// Completes every queued playback.
    static void dohraj(Stav &stav);
    /// Completes the oldest queued playback; false when none is queued.
    static bool dohrajPrvni(Stav &stav);

private:
    std::shared_ptr<Stav> m_stav;
};
