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
        enum class SampleType { int16, float32 };
        int sampleRate = 0;
        int channels = 0;
        SampleType sampleFormat = SampleType::int16;

        [[nodiscard]] int bytesPerFrame() const { return channels * (sampleFormat == SampleType::int16 ? 2 : 4); }
        [[nodiscard]] bool usable() const { return sampleRate > 0 && channels > 0; }
        friend bool operator==(const Format &, const Format &) = default;
    };

    /// Receives one captured buffer (whole frames, in `format`). Called on
    /// the device's own thread, never on the main thread.
    using BlockReceiver = std::function<void(const QByteArray &samples, const Format &format)>;

    virtual ~AudioDevices() = default;

    /// Whether the sound server lets this program record. False only when
    /// it refuses; a missing device is not a refusal.
    [[nodiscard]] virtual QCoro::Task<bool> requestMicrophone() = 0;
    /// The format the microphone delivers; none when there is no input device.
    [[nodiscard]] virtual std::optional<Format> inputFormat() = 0;
    /// The format the output accepts; none when there is no output device.
    [[nodiscard]] virtual std::optional<Format> outputFormat() = 0;

    /// Opens the microphone and the output. Captured buffers of about
    /// `framesPerBlock` frames go to `receiver`. Throws when either cannot be opened.
    virtual void spust(int framesPerBlock, BlockReceiver receiver) = 0;
    /// Closes both at once, dropping what was queued for playback. No
    /// buffer reaches `receiver` after it returns.
    virtual void zastav() = 0;
    /// Queues samples in the output format; `played` is called once they
    /// have been played (or dropped), on any thread.
    virtual void play(QByteArray samples, std::function<void()> played) = 0;
};
