/*
 * Captures from the default sound input and plays to the default output through Qt Multimedia,
 * with every audio object living on one dedicated high-priority thread. `spust` picks a format for
 * each device, opens both streams on that thread and cuts captured bytes into fixed-size blocks
 * for the receiver. `play` queues byte blocks that a timer writes into the sink as room frees up,
 * and a block's callback fires once the sink has consumed the block's last byte. `zastav` closes
 * both streams and runs the callbacks of every block still queued. Calls from other threads reach
 * the audio thread through a context object, and setup and teardown block until they finish there.
 */
#include "QtAudioDevices.h"

#include "MacAudioSession.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QIODevice>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

#include <deque>
#include <optional>

namespace {

Q_LOGGING_CATEGORY(lcZvuk, "mivora.voice.audio")

using Format = AudioDevices::Format;

/// How often queued speech is topped up and checked for completion.
constexpr int s_krokPrehravaniMs = 20;

// Accepts only 16-bit integer and float samples; any other sample type, an invalid format or one
// that `usable()` rejects gives none.
std::optional<Format> naFormat(const QAudioFormat &f)
{
    if (!f.isValid())
        return std::nullopt;
    Format format;
    format.sampleRate = f.sampleRate();
    format.channels = f.channelCount();
    switch (f.sampleFormat()) {
    case QAudioFormat::Int16:
        format.sampleFormat = Format::SampleType::int16;
        break;
    case QAudioFormat::Float:
        format.sampleFormat = Format::SampleType::float32;
        break;
    default:
        return std::nullopt;
    }
    return format.usable() ? std::optional(format) : std::nullopt;
}

/// The wire format when the sound server takes it (it then resamples
/// itself), else the device's own rate and channels in a sample type we read.
std::optional<QAudioFormat> zvolFormat(const QAudioDevice &zarizeni)
{
    if (zarizeni.isNull())
        return std::nullopt;
    // The first choice is mono int16 at MacAudioSession::wireRate.
    QAudioFormat wire;
    wire.setSampleRate(MacAudioSession::wireRate);
    wire.setChannelCount(1);
    wire.setSampleFormat(QAudioFormat::Int16);
    if (zarizeni.isFormatSupported(wire))
        return wire;
    QAudioFormat vlastni = zarizeni.preferredFormat();
    if (naFormat(vlastni))
        return vlastni;
    // Keeps the device's own rate and channels and tries float before int16, because the preferred
    // format's sample type may be one naFormat rejects.
    for (const auto typ : {QAudioFormat::Float, QAudioFormat::Int16}) {
        vlastni.setSampleFormat(typ);
        if (zarizeni.isFormatSupported(vlastni) && naFormat(vlastni))
            return vlastni;
    }
    return std::nullopt;
}

// One queued block of speech: `zapsano` counts its bytes written to the sink so far, `end` stays
// -1 until its last byte is written, and `played` runs once the sink has consumed up to `end`.
struct Playback
{
    QByteArray data;
    qsizetype zapsano = 0;
    /// Bytes written to the output up to this block's end, once all of it is written.
    qint64 end = -1;
    std::function<void()> played;
};

/// Everything that lives on the audio thread.
struct AudioThread
{
    QAudioSource *zdroj = nullptr;
    QIODevice *zdrojIo = nullptr;
    Format formatVstupu;
    qsizetype bajtuNaBlok = 0;
    // Captured bytes short of a whole block, kept between reads.
    QByteArray nahromadeno;
    AudioDevices::BlockReceiver prijem;

    QAudioSink *vystup = nullptr;
    QIODevice *vystupIo = nullptr;
    QAudioFormat formatVystupu;
    QTimer *casovac = nullptr;
    std::deque<Playback> fronta;
    // Running count of bytes written to the sink since it opened, on the same scale as `end` and
    // as the sink's processed bytes.
    qint64 zapsanoCelkem = 0;
    /// Everything written up to here has been heard (the output ran dry).
    qint64 dohranoPriNecinnosti = 0;
};

class QtAudioDevices final : public AudioDevices
{
public:
    QtAudioDevices() = default;
    // Streams are closed on the audio thread first; the context object is then deleted through the
    // thread's finished signal rather than directly from this thread.
    ~QtAudioDevices() override
    {
        if (!m_vlakno.isRunning())
            return;
        zastav();
        if (m_kontext != nullptr) {
            QObject::connect(&m_vlakno, &QThread::finished, m_kontext, &QObject::deleteLater);
            m_kontext = nullptr;
        }
        m_vlakno.quit();
        m_vlakno.wait();
    }
    QtAudioDevices(const QtAudioDevices &) = delete;
    QtAudioDevices &operator=(const QtAudioDevices &) = delete;

    QCoro::Task<bool> requestMicrophone() override
    {
        // The sound server (or the sandbox in front of it) decides only when
        // a recording stream is opened, and `spust` opens one anyway: a
        // refusal is reported there rather than by opening the microphone
        // twice for every conversation.
        co_return true;
    }

    std::optional<Format> inputFormat() override
    {
        const std::optional<QAudioFormat> format = zvolFormat(QMediaDevices::defaultAudioInput());
        return format ? naFormat(*format) : std::nullopt;
    }

    std::optional<Format> outputFormat() override
    {
        const std::optional<QAudioFormat> format = zvolFormat(QMediaDevices::defaultAudioOutput());
        return format ? naFormat(*format) : std::nullopt;
    }

    // Both formats are chosen before the hop, so a missing device throws here; the lambda's
    // by-reference captures stay valid because naVlakne waits for it.
    void spust(int framesPerBlock, BlockReceiver prijem) override
    {
        const QAudioDevice vstup = QMediaDevices::defaultAudioInput();
        const QAudioDevice vystup = QMediaDevices::defaultAudioOutput();
        const std::optional<QAudioFormat> formatVstupu = zvolFormat(vstup);
        const std::optional<QAudioFormat> formatVystupu = zvolFormat(vystup);
        if (!formatVstupu || !formatVystupu)
            throw MacAudioError(MacAudioError::Case::microphoneUnavailable);
        bool otevreno = false;
        bool odmitnuto = false;
        naVlakne([&] {
            // Closing first lets a second `spust` reopen both streams from scratch.
            close();
            otevreno = otevri(vstup, *formatVstupu, vystup, *formatVystupu, framesPerBlock, std::move(prijem));
            // A microphone that exists but whose stream the server would not open was refused.
            odmitnuto = !otevreno && m_stav.zdroj != nullptr && m_stav.zdroj->error() == QAudio::OpenError;
            // A failed open can leave one stream half made, and closing frees it.
            if (!otevreno)
                close();
        });
        if (!otevreno)
            throw MacAudioError(odmitnuto ? MacAudioError::Case::microphoneDenied
                                          : MacAudioError::Case::microphoneUnavailable);
    }

    void zastav() override
    {
        if (!m_vlakno.isRunning())
            return;
        // The queue is taken out on the audio thread, but its callbacks run on the calling thread
        // after the blocking hop has returned.
        std::deque<Playback> zahozene;
        naVlakne([&] {
            zahozene.swap(m_stav.fronta);
            close();
        });
        for (const Playback &p : zahozene)
            if (p.played)
                p.played();
    }

    void play(QByteArray samples, std::function<void()> played) override
    {
        // With no audio thread there is nothing to play into, so the completion runs at once on
        // the caller's thread.
        if (!m_vlakno.isRunning()) {
            played();
            return;
        }
        QMetaObject::invokeMethod(m_kontext, [this, samples = std::move(samples), played = std::move(played)]() mutable {
            // The output may have closed between queuing and running; the block is then dropped
            // and completed.
            if (m_stav.vystupIo == nullptr) {
                played();
                return;
            }
            m_stav.fronta.push_back(Playback{std::move(samples), 0, -1, std::move(played)});
            dopln();
            if (!m_stav.casovac->isActive())
                m_stav.casovac->start();
        });
    }

private:
    /// Runs `prace` on the audio thread and waits for it.
    template<typename F>
    void naVlakne(F &&prace)
    {
        // The thread starts lazily on first use, with a plain QObject moved onto it as the target
        // of queued calls and the parent of the source, sink and timer.
        if (!m_vlakno.isRunning()) {
            m_vlakno.setObjectName(QStringLiteral("MivoraZvuk"));
            m_kontext = new QObject;
            m_kontext->moveToThread(&m_vlakno);
            m_vlakno.start(QThread::HighPriority);
        }
        // A blocking queued call into one's own thread would deadlock, so on the audio thread the
        // work runs directly.
        if (QThread::currentThread() == &m_vlakno)
            prace();
        else
            QMetaObject::invokeMethod(m_kontext, std::forward<F>(prace), Qt::BlockingQueuedConnection);
    }

    bool otevri(const QAudioDevice &vstup, const QAudioFormat &formatVstupu, const QAudioDevice &vystup,
                const QAudioFormat &formatVystupu, int framesPerBlock, BlockReceiver prijem)
    {
        AudioThread &s = m_stav;
        s.formatVstupu = *naFormat(formatVstupu);
        // Block size in bytes; e.g. 320 frames at 2 bytes per frame give 640.
        s.bajtuNaBlok = static_cast<qsizetype>(framesPerBlock) * s.formatVstupu.bytesPerFrame();
        s.prijem = std::move(prijem);
        s.zdroj = new QAudioSource(vstup, formatVstupu, m_kontext);
        // The capture buffer holds two blocks.
        s.zdroj->setBufferSize(s.bajtuNaBlok * 2);
        s.zdrojIo = s.zdroj->start();
        // On failure the source stays in m_stav so `spust` can read its error.
        if (s.zdrojIo == nullptr || s.zdroj->error() != QAudio::NoError) {
            qCWarning(lcZvuk) << "microphone" << vstup.description() << "did not open:" << s.zdroj->error();
            return false;
        }
        QObject::connect(s.zdrojIo, &QIODevice::readyRead, m_kontext, [this] { prectiZachycene(); });

        s.formatVystupu = formatVystupu;
        s.vystup = new QAudioSink(vystup, formatVystupu, m_kontext);
        s.vystupIo = s.vystup->start();
        if (s.vystupIo == nullptr || s.vystup->error() != QAudio::NoError) {
            qCWarning(lcZvuk) << "output" << vystup.description() << "did not open:" << s.vystup->error();
            return false;
        }
        // When the sink runs dry, everything written has been heard, so the idle mark catches up
        // with the total and waiting callbacks fire even if processedUSecs lags behind.
        QObject::connect(s.vystup, &QAudioSink::stateChanged, m_kontext, [this](QAudio::State stav) {
            if (stav == QAudio::IdleState) {
                m_stav.dohranoPriNecinnosti = m_stav.zapsanoCelkem;
                dokonciDohrane();
            }
        });
        s.casovac = new QTimer(m_kontext);
        s.casovac->setInterval(s_krokPrehravaniMs);
        // Each tick feeds more speech, completes what was heard, and stops the timer once the
        // queue is empty.
        QObject::connect(s.casovac, &QTimer::timeout, m_kontext, [this] {
            dopln();
            dokonciDohrane();
            if (m_stav.fronta.empty())
                m_stav.casovac->stop();
        });
        return true;
    }

    // Stops and deletes both streams and the timer, then resets every field to its default while
    // keeping the playback queue.
    void close()
    {
        AudioThread &s = m_stav;
        if (s.zdroj != nullptr) {
            s.zdroj->stop();
            delete s.zdroj;
        }
        if (s.vystup != nullptr) {
            // Resetting before stopping discards output still buffered in the sink.
            s.vystup->reset();
            s.vystup->stop();
            delete s.vystup;
        }
        delete s.casovac;
        std::deque<Playback> fronta;
        fronta.swap(s.fronta);
        s = AudioThread{};
        s.fronta.swap(fronta);
    }

    void prectiZachycene()
    {
        AudioThread &s = m_stav;
        if (s.zdrojIo == nullptr)
            return;
        // Whole blocks go out in order and the rest waits; e.g. with 640-byte blocks and 1500
        // bytes pending, two blocks go out and 220 bytes stay.
        s.nahromadeno.append(s.zdrojIo->readAll());
        qsizetype pouzito = 0;
        while (s.nahromadeno.size() - pouzito >= s.bajtuNaBlok) {
            if (s.prijem)
                s.prijem(s.nahromadeno.mid(pouzito, s.bajtuNaBlok), s.formatVstupu);
            pouzito += s.bajtuNaBlok;
        }
        s.nahromadeno.remove(0, pouzito);
    }

    /// Writes as much queued speech as the output has room for.
    void dopln()
    {
        AudioThread &s = m_stav;
        if (s.vystupIo == nullptr)
            return;
        for (Playback &p : s.fronta) {
            // Blocks with `end` set are fully written already.
            if (p.end >= 0)
                continue;
            const qsizetype volno = s.vystup->bytesFree();
            if (volno <= 0)
                return;
            const qsizetype remaining = p.data.size() - p.zapsano;
            const qint64 zapsano = s.vystupIo->write(p.data.constData() + p.zapsano, std::min(volno, remaining));
            if (zapsano <= 0)
                return;
            p.zapsano += zapsano;
            s.zapsanoCelkem += zapsano;
            // A block that did not fit stops the loop, so later blocks never overtake it.
            if (p.zapsano < p.data.size())
                return;
            // `end` records the running total at this block's last byte; e.g. blocks of 1000 and
            // 500 bytes get ends 1000 and 1500.
            p.end = s.zapsanoCelkem;
            p.data.clear();
        }
    }

    void dokonciDohrane()
    {
        AudioThread &s = m_stav;
        if (s.vystup == nullptr)
            return;
        // Bytes the sink has consumed, from its processed duration, or the total at the last idle
        // state if that is larger.
        const qint64 played = std::max<qint64>(s.formatVystupu.bytesForDuration(s.vystup->processedUSecs()),
                                                s.dohranoPriNecinnosti);
        // Only finished blocks at the front complete, so callbacks fire in queue order; with ends
        // 1000 and 1500 and 1200 bytes played, only the first fires.
        while (!s.fronta.empty() && s.fronta.front().end >= 0 && s.fronta.front().end <= played) {
            // The callback is moved out and its block popped before it runs, because a callback
            // may itself change the queue.
            const std::function<void()> hotovo = std::move(s.fronta.front().played);
            s.fronta.pop_front();
            if (hotovo)
                hotovo();
        }
    }

    QThread m_vlakno;
    // Lives on the audio thread; it parents the source, sink and timer, and every queued call
    // targets it.
    QObject *m_kontext = nullptr;
    AudioThread m_stav;
};

} // namespace

std::unique_ptr<AudioDevices> createQtAudioDevices()
{
    return std::make_unique<QtAudioDevices>();
}
