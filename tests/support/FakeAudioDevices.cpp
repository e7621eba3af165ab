#include "FakeAudioDevices.h"

#include <stdexcept>

QCoro::Task<bool> FakeAudioDevices::requestMicrophone()
{
    const std::lock_guard zamek(m_stav->zamek);
    co_return m_stav->povoleno;
}

std::optional<ZvukovaZarizeni::Format> FakeAudioDevices::vstupniFormat()
{
    const std::lock_guard zamek(m_stav->zamek);
    return m_stav->vstup;
}

std::optional<ZvukovaZarizeni::Format> FakeAudioDevices::vystupniFormat()
{
    const std::lock_guard zamek(m_stav->zamek);
    return m_stav->vystup;
}

void FakeAudioDevices::spust(int snimkuNaBlok, PrijemBloku prijem)
{
    const std::lock_guard zamek(m_stav->zamek);
    if (m_stav->chybaSpusteni)
        throw std::runtime_error(m_stav->chybaSpusteni->toStdString());
    m_stav->bezi = true;
    ++m_stav->spusteni;
    m_stav->snimkuNaBlok = snimkuNaBlok;
    m_stav->prijem = std::move(prijem);
}

void FakeAudioDevices::zastav()
{
    QList<std::function<void()>> cekajici;
    {
        const std::lock_guard zamek(m_stav->zamek);
        m_stav->bezi = false;
        m_stav->prijem = nullptr;
        cekajici.swap(m_stav->cekajici);
    }
    // A real output reports dropped buffers as finished too.
    for (const auto &dohrano : cekajici)
        dohrano();
}

void FakeAudioDevices::prehraj(QByteArray vzorky, std::function<void()> dohrano)
{
    const std::lock_guard zamek(m_stav->zamek);
    m_stav->prehrano.append(std::move(vzorky));
    m_stav->cekajici.append(std::move(dohrano));
}

void FakeAudioDevices::zachyt(const Stav &stav, const QByteArray &vzorky)
{
    PrijemBloku prijem;
    std::optional<Format> format;
    {
        const std::lock_guard zamek(stav.zamek);
        prijem = stav.prijem;
        format = stav.vstup;
    }
    if (prijem && format)
        prijem(vzorky, *format);
}

void FakeAudioDevices::dohraj(Stav &stav)
{
    QList<std::function<void()>> cekajici;
    {
        const std::lock_guard zamek(stav.zamek);
        cekajici.swap(stav.cekajici);
    }
    for (const auto &dohrano : cekajici)
        dohrano();
}

bool FakeAudioDevices::dohrajPrvni(Stav &stav)
{
    std::function<void()> dohrano;
    {
        const std::lock_guard zamek(stav.zamek);
        if (stav.cekajici.isEmpty())
            return false;
        dohrano = stav.cekajici.takeFirst();
    }
    dohrano();
    return true;
}
