/*
 * Drives the voice session's audio on top of an `AudioDevices`. `start` asks for the microphone,
 * checks the formats and opens the devices with a receiver. Each captured buffer passes through
 * `Stav::handleTap`, which reports its level and, while capture is enabled, converts it to the
 * wire format for the owner. `play` converts wire audio to the output format and counts queued
 * blocks to report when speech starts and stops. All state lives in a shared `Stav`, so device
 * callbacks on other threads reach it only through a weak reference.
 */
#include "MacAudioSession.h"

#include "Resampler.h"

#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>

namespace {

using Format = AudioDevices::Format;

// Mono 16-bit at `wireRate`: the target of capture conversion and the source of playback
// conversion.
constexpr Format s_wireFormat{MacAudioSession::wireRate, 1, Format::SampleType::int16};

// `microphoneUnavailable` breaks out of the switch to share the generic text with any other value.
QString textChyby(MacAudioError::Case errorCase)
{
    switch (errorCase) {
    case MacAudioError::Case::microphoneDenied:
        return QStringLiteral("Mivora nemá povolený mikrofon. Povol ho v nastavení zvuku nebo soukromí systému.");
    case MacAudioError::Case::microphoneUnavailable:
        break;
    }
    return QStringLiteral("Mikrofon se nepodařilo otevřít.");
}

} // namespace

MacAudioError::MacAudioError(Case errorCase)
    : ErrorOf(errorCase, textChyby(errorCase).toStdString())
    , m_text(textChyby(errorCase))
{
}

struct MacAudioSession::Stav
{
    std::unique_ptr<AudioDevices> zarizeni;

    // Main thread only.
    bool running = false;
    // Set by the first successful `start` and kept across `stop`, so the output converter is built
    // only once.
    std::optional<Format> playbackFormat;
    std::unique_ptr<Resampler> outputConverter;

    // The capture converter is shared with the audio thread: a buffer in
    // flight keeps its own reference, so `stop` may drop the cache at any
    // time without pulling the converter from under it.
    struct Capture
    {
        std::mutex zamek;
        std::unique_ptr<Resampler> prevodnik;
    };
    std::mutex zamekPrevodu;
    std::shared_ptr<Capture> inputConverter;

    // Read on the audio thread with relaxed ordering; it only gates conversion and delivery, while
    // the level is reported regardless.
    std::atomic<bool> captureEnabled{false};

    std::mutex playbackLock;
    // Blocks handed to the device whose completion has not yet come; guarded by `playbackLock`
    // because completions may arrive on any thread.
    int queuedPlayback = 0;

    // Set on the main thread, called on the audio thread: each call takes
    // its own reference under the lock and runs without it.
    std::mutex zamekVolani;
    std::shared_ptr<const OnCapture> onCapture;
    std::shared_ptr<const OnLevel> onLevel;
    std::shared_ptr<const OnPlayback> onPlaybackState;

    template<typename T>
    std::shared_ptr<const T> volani(const std::shared_ptr<const T> &pole)
    {
        const std::lock_guard zamek(zamekVolani);
        return pole;
    }

    void hlasPrehravani(bool hraje)
    {
        const auto callback = volani(onPlaybackState);
        if (callback && *callback)
            (*callback)(hraje);
    }

    std::shared_ptr<Capture> prevodnikPro(const Format &format)
    {
        const std::lock_guard zamek(zamekPrevodu);
        // A new converter is made on the first buffer after `stop`, after a failed create, or when
        // the device's format changes (e.g. from 48 kHz stereo to 44.1 kHz mono). The old one
        // lives on in any buffer still holding it.
        if (!inputConverter || !inputConverter->prevodnik || inputConverter->prevodnik->source() != format) {
            inputConverter = std::make_shared<Capture>();
            inputConverter->prevodnik = Resampler::create(format, s_wireFormat);
        }
        return inputConverter;
    }

    void zapomenPrevodnik()
    {
        const std::lock_guard zamek(zamekPrevodu);
        inputConverter.reset();
    }

    void handleTap(const QByteArray &samples, const Format &format)
    {
        // The level goes out before the capture check, so a meter keeps moving while capture is
        // disabled.
        if (const auto callback = volani(onLevel); callback && *callback)
            (*callback)(MacAudioSession::inputLevel(samples, format));
        if (!captureEnabled.load(std::memory_order_relaxed))
            return;
        const std::shared_ptr<Capture> prevod = prevodnikPro(format);
        QByteArray blok;
        {
            const std::lock_guard zamek(prevod->zamek);
            // `Resampler::create` may yield no converter; such a buffer is dropped, and the next
            // buffer tries to create one again.
            if (!prevod->prevodnik)
                return;
            blok = prevod->prevodnik->convert(samples.constData(), samples.size());
        }
        // A conversion may produce nothing for a buffer, and then nothing is delivered.
        if (blok.isEmpty())
            return;
        if (const auto callback = volani(onCapture); callback && *callback)
            (*callback)(blok);
    }

    /// The device's receiver; it holds the state weakly, so a buffer
    /// arriving after the session is gone is dropped.
    static AudioDevices::BlockReceiver prijemPro(const std::shared_ptr<Stav> &stav)
    {
        return [slaby = std::weak_ptr<Stav>(stav)](const QByteArray &samples, const Format &format) {
            if (const auto s = slaby.lock())
                s->handleTap(samples, format);
        };
    }

    void playbackFinished()
    {
        int n = 0;
        {
            const std::lock_guard zamek(playbackLock);
            // Clamped at zero because completions can arrive after `stop` zeroed the count. With
            // two blocks queued, the first completion leaves 1 and says nothing; the second leaves
            // 0 and reports that playback ended. A late one after `stop` gives -1, stays 0 and
            // reports false again.
            n = queuedPlayback - 1;
            queuedPlayback = std::max(n, 0);
        }
        if (n < 1)
            hlasPrehravani(false);
    }
};

MacAudioSession::MacAudioSession(std::unique_ptr<AudioDevices> zarizeni)
    : m_stav(std::make_shared<Stav>())
{
    m_stav->zarizeni = std::move(zarizeni);
}

MacAudioSession::~MacAudioSession()
{
    {
        const std::lock_guard zamek(m_stav->zamekVolani);
        // Clearing the callbacks first means a buffer that takes its reference afterwards finds
        // none to call.
        m_stav->onCapture.reset();
        m_stav->onLevel.reset();
        m_stav->onPlaybackState.reset();
    }
    // The device goes down here, on the owner's thread: a buffer in flight
    // may still hold the state, and must not be the one to destroy it.
    if (m_stav->running)
        m_stav->zarizeni->zastav();
    m_stav->zarizeni.reset();
}

QCoro::Task<> MacAudioSession::start()
{
    const std::shared_ptr<Stav> stav = m_stav;
    if (stav->running)
        co_return;
    QCoro::Task<bool> dotaz = stav->zarizeni->requestMicrophone();
    // Suspends here, so `stop`, `play` or another `start` may run on the main thread meanwhile.
    const bool granted = co_await std::move(dotaz);
    if (!granted)
        throw MacAudioError(MacAudioError::Case::microphoneDenied);
    // A second start may have finished while this one waited.
    if (stav->running || !stav->zarizeni)
        co_return;

    const std::optional<Format> vstup = stav->zarizeni->inputFormat();
    // A format with no rate or no channels counts as no microphone.
    if (!vstup || !vstup->usable())
        throw MacAudioError(MacAudioError::Case::microphoneUnavailable);

    if (!stav->playbackFormat) {
        const std::optional<Format> vystup = stav->zarizeni->outputFormat();
        // Fails as unavailable when there is no output device or no converter from the wire format
        // to it.
        std::unique_ptr<Resampler> prevodnik = vystup ? Resampler::create(s_wireFormat, *vystup) : nullptr;
        if (!prevodnik)
            throw MacAudioError(MacAudioError::Case::microphoneUnavailable);
        stav->playbackFormat = *vystup;
        stav->outputConverter = std::move(prevodnik);
    }

    // `running` is set only after `spust` returns, so a throw leaves the session stopped and a
    // later `start` tries again.
    stav->zarizeni->spust(framesPerBlock, Stav::prijemPro(stav));
    stav->running = true;
}

void MacAudioSession::stop()
{
    Stav &stav = *m_stav;
    // Disabled before the device closes, so buffers still arriving are neither converted nor
    // delivered.
    stav.captureEnabled = false;
    if (stav.running)
        stav.zarizeni->zastav();
    stav.running = false;
    // Only now is no buffer delivered any more; one still being converted
    // keeps its own reference to the old converter.
    stav.zapomenPrevodnik();
    if (stav.outputConverter)
        stav.outputConverter->reset();
    {
        const std::lock_guard zamek(stav.playbackLock);
        stav.queuedPlayback = 0;
    }
    // Reported even if nothing was playing, so listeners always end in the not-playing state.
    stav.hlasPrehravani(false);
}

void MacAudioSession::play(const QByteArray &data)
{
    Stav &stav = *m_stav;
    // A stopped device would hold the block, and its completion, forever.
    if (!stav.running || !stav.outputConverter || data.size() < 2)
        return;
    // Wire samples are two bytes, so an odd trailing byte is dropped: 4801 bytes convert as 2400
    // samples, i.e. 4800 bytes.
    const qsizetype snimku = data.size() / 2;
    QByteArray vystup = stav.outputConverter->convert(data.constData(), snimku * 2);
    if (vystup.isEmpty())
        return;
    int n = 0;
    {
        const std::lock_guard zamek(stav.playbackLock);
        n = ++stav.queuedPlayback;
    }
    // Only the block that takes the count from 0 to 1 reports that speech started.
    if (n == 1)
        stav.hlasPrehravani(true);
    const std::weak_ptr<Stav> slaby = m_stav;
    // The completion holds the state weakly, so one arriving after the session is destroyed does
    // nothing.
    stav.zarizeni->play(std::move(vystup), [slaby] {
        if (const auto s = slaby.lock())
            s->playbackFinished();
    });
}

QCoro::Task<bool> MacAudioSession::requestMicrophone()
{
    const std::shared_ptr<Stav> stav = m_stav;
    QCoro::Task<bool> dotaz = stav->zarizeni->requestMicrophone();
    const bool granted = co_await std::move(dotaz);
    co_return granted;
}

bool MacAudioSession::running() const
{
    return m_stav->running;
}

void MacAudioSession::setCaptureEnabled(bool switchedOn)
{
    m_stav->captureEnabled = switchedOn;
}

bool MacAudioSession::captureEnabled() const
{
    return m_stav->captureEnabled;
}

int MacAudioSession::queuedPlayback() const
{
    const std::lock_guard zamek(m_stav->playbackLock);
    return m_stav->queuedPlayback;
}

void MacAudioSession::setOnCapture(OnCapture callback)
{
    // Built before taking the lock, so the audio thread waits only for the pointer swap.
    auto nove = std::make_shared<const OnCapture>(std::move(callback));
    const std::lock_guard zamek(m_stav->zamekVolani);
    m_stav->onCapture = std::move(nove);
}

void MacAudioSession::setOnLevel(OnLevel callback)
{
    auto nove = std::make_shared<const OnLevel>(std::move(callback));
    const std::lock_guard zamek(m_stav->zamekVolani);
    m_stav->onLevel = std::move(nove);
}

void MacAudioSession::setOnPlaybackState(OnPlayback callback)
{
    auto nove = std::make_shared<const OnPlayback>(std::move(callback));
    const std::lock_guard zamek(m_stav->zamekVolani);
    m_stav->onPlaybackState = std::move(nove);
}

double MacAudioSession::inputLevel(const QByteArray &samples, const AudioDevices::Format &format)
{
    if (!format.usable())
        return 0;
    // Only the first sample of each frame is read, since `p` steps a whole frame; int16 samples
    // are scaled by 32768 into the range -1 to 1.
    const int naSnimek = format.bytesPerFrame();
    const qsizetype snimku = samples.size() / naSnimek;
    if (snimku == 0)
        return 0;
    const char *p = samples.constData();
    double soucet = 0;
    for (qsizetype i = 0; i < snimku; ++i, p += naSnimek) {
        const double x = format.sampleFormat == Format::SampleType::int16 ? qFromLittleEndian<qint16>(p) / 32768.0
                                                                 : static_cast<double>(qFromLittleEndian<float>(p));
        soucet += x * x;
    }
    const double rms = std::sqrt(soucet / static_cast<double>(snimku));
    // rms is floored at 0.00001 (-100 dBFS) so that silence avoids log10(0). For example, rms 0.1
    // is -20 dBFS, giving (−20+55)/55 ≈ 0.64, and rms 1 gives 1.
    const double uroven = (20.0 * std::log10(std::max(rms, 0.00001)) + 55.0) / 55.0;
    return std::clamp(uroven, 0.0, 1.0);
}
