#pragma once

#include "AudioDevices.h"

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
class FakeAudioDevices final : public AudioDevices
{
public:
    struct State
    {
        mutable std::mutex mutex;
        bool allowed = true;
        std::optional<Format> input = Format{48000, 1, Format::SampleType::float32};
        std::optional<Format> output = Format{48000, 2, Format::SampleType::float32};
        /// When set, `spust` throws this text.
        std::optional<QString> startError;
        bool running = false;
        int starts = 0;
        int framesPerBlock = 0;
        BlockReceiver receiver;
        QList<QByteArray> played;
        QList<std::function<void()>> pending;
    };

    FakeAudioDevices() : m_stav(std::make_shared<State>()) {}
    explicit FakeAudioDevices(std::shared_ptr<State> state) : m_stav(std::move(state)) {}

    [[nodiscard]] const std::shared_ptr<State> &state() const { return m_stav; }

    QCoro::Task<bool> requestMicrophone() override;
    std::optional<Format> inputFormat() override;
    std::optional<Format> outputFormat() override;
    void spust(int framesPerBlock, BlockReceiver receiver) override;
    void zastav() override;
    void play(QByteArray samples, std::function<void()> played) override;

    /// Delivers one captured buffer as the device would (on the calling thread).
    static void capture(const State &state, const QByteArray &samples);
    /// Completes every queued playback.
    static void finishPlayback(State &state);
    /// Completes the oldest queued playback; false when none is queued.
    static bool finishFirstPlayback(State &state);

private:
    std::shared_ptr<State> m_stav;
};
