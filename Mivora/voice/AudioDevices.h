#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

/// The sound devices behind the voice session: the sound server through Qt
/// Multimedia in the app, a scripted fake in tests. It only moves samples;
/// levels, conversion to and from the wire format and the playback count
/// belong to `MacAudioSession`.
class AudioDevices
{
public:
    /// Interleaved PCM as a device delivers or accepts it.
    struct Format
    {
        enum class Vzorek { int16, float32 };
        int sampleRate = 0;
        int channels = 0;
        Vzorek sampleFormat = Vzorek::int16;

        [[nodiscard]] int bytesPerFrame() const { return channels * (sampleFormat == Vzorek::int16 ? 2 : 4); }
        [[nodiscard]] bool usable() const { return sampleRate > 0 && channels > 0; }
        friend bool operator==(const Format &, const Format &) = default;
    };

    /// Receives one captured buffer (whole frames, in `format`). Called on
    /// the device's own thread, never on the main thread.
    using PrijemBloku = std::function<void(const QByteArray &vzorky, const Format &format)>;

    virtual ~AudioDevices() = default;

    /// Whether the sound server lets this program record. False only when
    /// it refuses; a missing device is not a refusal.
    [[nodiscard]] virtual QCoro::Task<bool> requestMicrophone() = 0;
    /// The format the microphone delivers; none when there is no input device.
    [[nodiscard]] virtual std::optional<Format> vstupniFormat() = 0;
    /// The format the output accepts; none when there is no output device.
    [[nodiscard]] virtual std::optional<Format> vystupniFormat() = 0;

    /// Opens the microphone and the output. Captured buffers of about
    /// `snimkuNaBlok` frames go to `prijem`. Throws when either cannot be opened.
    virtual void spust(int snimkuNaBlok, PrijemBloku prijem) = 0;
    /// Closes both at once, dropping what was queued for playback. No
    /// buffer reaches `prijem` after it returns.
    virtual void zastav() = 0;
    /// Queues samples in the output format; `dohrano` is called once they
    /// have been played (or dropped), on any thread.
    virtual void prehraj(QByteArray vzorky, std::function<void()> dohrano) = 0;
};
