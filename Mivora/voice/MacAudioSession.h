#pragma once

#include "LintrelShared/base/ErrorOf.h"
#include "AudioDevices.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <string>

/// The cases of MacAudioError.
enum class MacAudioErrorCase { microphoneDenied, microphoneUnavailable };

/// Why the voice session could not open the microphone.
class MacAudioError : public lintrel::ErrorOf<MacAudioErrorCase>
{
public:
    explicit MacAudioError(Case errorCase);
    /// The localised text.
    [[nodiscard]] const QString &text() const { return m_text; }

private:
    QString m_text;
};

/// The sound side of the voice assistant: captures the microphone, converts
/// it to the wire format (16-bit PCM, 24 kHz, mono, little-endian) and hands
/// every block to its owner; plays the assistant's speech, which arrives in
/// the same format; reports the input level (0…1) and whether speech plays.
///
/// `start`, `stop`, `play` and the setters run on the main thread. The
/// capture and level callbacks are called on the audio thread; the playback
/// callback may be called on any thread. Owners hop to their own thread.
class MacAudioSession
{
public:
    static constexpr int wireRate = 24000;
    /// Frames the microphone is asked for at a time.
    static constexpr int framesPerBlock = 2048;

    using OnCapture = std::function<void(const QByteArray &blok)>;
    using OnLevel = std::function<void(double uroven)>;
    using OnPlayback = std::function<void(bool hraje)>;

    explicit MacAudioSession(std::unique_ptr<AudioDevices> zarizeni);
    ~MacAudioSession();
    MacAudioSession(const MacAudioSession &) = delete;
    MacAudioSession &operator=(const MacAudioSession &) = delete;

    /// Opens the microphone and the output; nothing when already running.
    /// Throws `MacAudioError`, or the device's own error.
    [[nodiscard]] QCoro::Task<> start();
    /// Stops capture and playback at once and reports that nothing plays.
    void stop();
    /// Queues one block of wire audio; unusable data is dropped.
    void play(const QByteArray &data);
    /// Whether the sound server lets us record.
    [[nodiscard]] QCoro::Task<bool> requestMicrophone();

    [[nodiscard]] bool running() const;
    /// Captured audio is converted and delivered only while enabled.
    void setCaptureEnabled(bool switchedOn);
    [[nodiscard]] bool captureEnabled() const;
    /// Scheduled playback blocks not yet reported finished.
    [[nodiscard]] int queuedPlayback() const;

    void setOnCapture(OnCapture callback);
    void setOnLevel(OnLevel callback);
    void setOnPlaybackState(OnPlayback callback);

    /// The level of interleaved samples' first channel: rms in dBFS mapped
    /// so that −55 dBFS and below read 0 and full scale reads 1.
    [[nodiscard]] static double inputLevel(const QByteArray &samples, const AudioDevices::Format &format);

private:
    struct Stav;
    std::shared_ptr<Stav> m_stav;
};
