#include "FakeAudioDevices.h"

#include <stdexcept>

QCoro::Task<bool> FakeAudioDevices::requestMicrophone()
{
    const std::lock_guard zamek(m_stav->mutex);
    co_return m_stav->allowed;
}

std::optional<AudioDevices::Format> FakeAudioDevices::vstupniFormat()
{
    const std::lock_guard zamek(m_stav->mutex);
    return m_stav->input;
}

std::optional<AudioDevices::Format> FakeAudioDevices::vystupniFormat()
{
    const std::lock_guard zamek(m_stav->mutex);
    return m_stav->output;
}

void FakeAudioDevices::spust(int snimkuNaBlok, PrijemBloku prijem)
{
    const std::lock_guard zamek(m_stav->mutex);
    if (m_stav->startError)
        throw std::runtime_error(m_stav->startError->toStdString());
    m_stav->running = true;
    ++m_stav->starts;
    m_stav->framesPerBlock = snimkuNaBlok;
    m_stav->receiver = std::move(prijem);
}

void FakeAudioDevices::zastav()
{
    QList<std::function<void()>> cekajici;
    {
        const std::lock_guard zamek(m_stav->mutex);
        m_stav->running = false;
        m_stav->receiver = nullptr;
        cekajici.swap(m_stav->pending);
    }
    // A real output reports dropped buffers as finished too.
    for (const auto &dohrano : cekajici)
        dohrano();
}

void FakeAudioDevices::prehraj(QByteArray vzorky, std::function<void()> dohrano)
{
    const std::lock_guard zamek(m_stav->mutex);
    m_stav->played.append(std::move(vzorky));
    m_stav->pending.append(std::move(dohrano));
}

void FakeAudioDevices::capture(const State &stav, const QByteArray &vzorky)
{
    PrijemBloku prijem;
    std::optional<Format> format;
    {
        const std::lock_guard zamek(stav.mutex);
        prijem = stav.receiver;
        format = stav.input;
    }
    if (prijem && format)
        prijem(vzorky, *format);
}

void FakeAudioDevices::finishPlayback(State &stav)
{
    QList<std::function<void()>> cekajici;
    {
        const std::lock_guard zamek(stav.mutex);
        cekajici.swap(stav.pending);
    }
    for (const auto &dohrano : cekajici)
        dohrano();
}

bool FakeAudioDevices::finishFirstPlayback(State &stav)
{
    std::function<void()> dohrano;
    {
        const std::lock_guard zamek(stav.mutex);
        if (stav.pending.isEmpty())
            return false;
        dohrano = stav.pending.takeFirst();
    }
    dohrano();
    return true;
}
