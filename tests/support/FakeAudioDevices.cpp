/*
 * Implements the test audio device on a State that it shares with the test's handle. Each member
 * holds the state's mutex only while it reads or changes fields. Callbacks (the block receiver and
 * the played callbacks) are copied or moved out first and invoked after the lock is released, so a
 * callback that calls back into the device does not block on the non-recursive mutex. spust stores
 * the receiver that capture later feeds. play queues completion callbacks, which zastav,
 * finishPlayback or finishFirstPlayback run later.
 */
#include "FakeAudioDevices.h"

#include <stdexcept>

QCoro::Task<bool> FakeAudioDevices::requestMicrophone()
{
    const std::lock_guard zamek(m_stav->mutex);
    co_return m_stav->allowed;
}

std::optional<AudioDevices::Format> FakeAudioDevices::inputFormat()
{
    const std::lock_guard zamek(m_stav->mutex);
    return m_stav->input;
}

std::optional<AudioDevices::Format> FakeAudioDevices::outputFormat()
{
    const std::lock_guard zamek(m_stav->mutex);
    return m_stav->output;
}

void FakeAudioDevices::spust(int framesPerBlock, BlockReceiver receiver)
{
    const std::lock_guard zamek(m_stav->mutex);
    // A set startError makes spust throw before anything changes, so running, starts and the
    // receiver keep their earlier values.
    if (m_stav->startError)
        throw std::runtime_error(m_stav->startError->toStdString());
    m_stav->running = true;
    ++m_stav->starts;
    m_stav->framesPerBlock = framesPerBlock;
    m_stav->receiver = std::move(receiver);
}

void FakeAudioDevices::zastav()
{
    QList<std::function<void()>> cekajici;
    {
        const std::lock_guard zamek(m_stav->mutex);
        m_stav->running = false;
        m_stav->receiver = nullptr;
        // Swapping empties pending under the lock and takes the whole queue, so a callback that
        // calls play again queues onto a fresh list instead of the one being run.
        cekajici.swap(m_stav->pending);
    }
    // A real output reports dropped buffers as finished too.
    for (const auto &played : cekajici)
        played();
}

void FakeAudioDevices::play(QByteArray samples, std::function<void()> played)
{
    const std::lock_guard zamek(m_stav->mutex);
    m_stav->played.append(std::move(samples));
    m_stav->pending.append(std::move(played));
}

void FakeAudioDevices::capture(const State &stav, const QByteArray &samples)
{
    BlockReceiver receiver;
    std::optional<Format> format;
    {
        const std::lock_guard zamek(stav.mutex);
        receiver = stav.receiver;
        format = stav.input;
    }
    // Nothing is delivered before spust, after zastav, or when the test has cleared the input
    // format.
    if (receiver && format)
        receiver(samples, *format);
}

void FakeAudioDevices::finishPlayback(State &stav)
{
    QList<std::function<void()>> cekajici;
    {
        const std::lock_guard zamek(stav.mutex);
        cekajici.swap(stav.pending);
    }
    for (const auto &played : cekajici)
        played();
}

bool FakeAudioDevices::finishFirstPlayback(State &stav)
{
    std::function<void()> played;
    {
        const std::lock_guard zamek(stav.mutex);
        if (stav.pending.isEmpty())
            return false;
        played = stav.pending.takeFirst();
    }
    played();
    return true;
}
