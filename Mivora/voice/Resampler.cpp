/*
 * Uses libsamplerate for rate changes. `create` allocates a libsamplerate state only when the two
 * rates differ. `convert` decodes each frame to float, averages its channels, resamples when a
 * state exists, then encodes each sample into every target channel.
 */
#include "Resampler.h"

#include <QtEndian>

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Int16 is divided by 32768, so -32768 reads as -1.0 and 16384 as 0.5; float is taken as stored.
float nactiVzorek(const char *p, AudioDevices::Format::SampleType sampleFormat)
{
    if (sampleFormat == AudioDevices::Format::SampleType::int16)
        return static_cast<float>(qFromLittleEndian<qint16>(p)) / 32768.0F;
    return qFromLittleEndian<float>(p);
}

void zapisVzorek(char *p, float hodnota, AudioDevices::Format::SampleType sampleFormat)
{
    if (sampleFormat == AudioDevices::Format::SampleType::int16) {
        // Scales by 32768, clamps to the int16 range and rounds; e.g. 1.0 gives 32768, clamped to
        // 32767, and 0.25 gives 8192.
        const float omezena = std::clamp(hodnota * 32768.0F, -32768.0F, 32767.0F);
        qToLittleEndian<qint16>(static_cast<qint16>(std::lround(omezena)), p);
    } else {
        qToLittleEndian<float>(hodnota, p);
    }
}

} // namespace

std::unique_ptr<Resampler> Resampler::create(const Format &source, const Format &target)
{
    if (!source.usable() || !target.usable())
        return nullptr;
    std::unique_ptr<Resampler> prevodnik(new Resampler(source, target));
    if (source.sampleRate != target.sampleRate) {
        // m_pomer is the target rate over the source rate, e.g. 0.5 for 48 kHz to 24 kHz; a ratio
        // libsamplerate rejects gives none.
        if (src_is_valid_ratio(prevodnik->m_pomer) == 0)
            return nullptr;
        int chyba = 0;
        // The fastest band-limited filter: halving 48 kHz folds nothing back
        // into the speech band, and a 2048-frame buffer costs about a tenth
        // of a millisecond, well under 1 % of a core in real time.
        prevodnik->m_resampler = src_new(SRC_SINC_FASTEST, 1, &chyba);
        if (prevodnik->m_resampler == nullptr)
            return nullptr;
    }
    return prevodnik;
}

Resampler::Resampler(const Format &source, const Format &target)
    : m_source(source)
    , m_target(target)
    , m_pomer(static_cast<double>(target.sampleRate) / source.sampleRate)
{
}

Resampler::~Resampler()
{
    if (m_resampler != nullptr)
        src_delete(m_resampler);
}

void Resampler::reset()
{
    if (m_resampler != nullptr)
        src_reset(m_resampler);
}

QByteArray Resampler::convert(const char *data, qsizetype bajtu)
{
    const int naSnimekZdroje = m_source.bytesPerFrame();
    // Integer division drops a trailing partial frame; e.g. 7 bytes of stereo int16, at 4 bytes
    // per frame, give one frame.
    const qsizetype snimku = bajtu / naSnimekZdroje;
    if (snimku <= 0)
        return {};

    const int velikostVzorku = m_source.sampleFormat == Format::SampleType::int16 ? 2 : 4;
    m_mono.resize(static_cast<std::size_t>(snimku));
    for (qsizetype i = 0; i < snimku; ++i) {
        const char *snimek = data + i * naSnimekZdroje;
        float soucet = 0;
        // Averages the channels of each frame; e.g. stereo 0.5 and -0.1 become 0.2.
        for (int k = 0; k < m_source.channels; ++k)
            soucet += nactiVzorek(snimek + k * velikostVzorku, m_source.sampleFormat);
        m_mono[static_cast<std::size_t>(i)] = soucet / static_cast<float>(m_source.channels);
    }

    const float *vysledek = m_mono.data();
    long vyslednych = static_cast<long>(snimku);
    if (m_resampler != nullptr) {
        // Sized for the expected output count plus headroom; e.g. 960 frames at ratio 0.5 expect
        // 480.
        m_prevzorkovano.resize(static_cast<std::size_t>(std::ceil(static_cast<double>(snimku) * m_pomer)) + 64);
        SRC_DATA d{};
        d.data_in = m_mono.data();
        d.input_frames = static_cast<long>(snimku);
        d.src_ratio = m_pomer;
        d.end_of_input = 0;
        long vyrobeno = 0;
        // The resampler may take its input in pieces; feed it until all is used.
        while (d.input_frames > 0) {
            // Doubles the buffer whenever fewer than 64 free slots remain.
            if (static_cast<std::size_t>(vyrobeno) + 64 > m_prevzorkovano.size())
                m_prevzorkovano.resize(m_prevzorkovano.size() * 2);
            d.data_out = m_prevzorkovano.data() + vyrobeno;
            d.output_frames = static_cast<long>(m_prevzorkovano.size()) - vyrobeno;
            if (src_process(m_resampler, &d) != 0)
                return {};
            vyrobeno += d.output_frames_gen;
            d.data_in += d.input_frames_used;
            d.input_frames -= d.input_frames_used;
            // A call that neither uses input nor produces output ends the loop instead of
            // spinning.
            if (d.input_frames_used == 0 && d.output_frames_gen == 0)
                break;
        }
        vysledek = m_prevzorkovano.data();
        vyslednych = vyrobeno;
    }
    // Empty when nothing came out, e.g. while the resampler still holds back the samples of a
    // short buffer.
    if (vyslednych <= 0)
        return {};

    const int naSnimekCile = m_target.bytesPerFrame();
    const int velikostCile = m_target.sampleFormat == Format::SampleType::int16 ? 2 : 4;
    QByteArray vystup(static_cast<qsizetype>(vyslednych) * naSnimekCile, Qt::Uninitialized);
    char *p = vystup.data();
    // Repeats each mono sample for every target channel; e.g. stereo float output takes 8 bytes
    // per frame.
    for (long i = 0; i < vyslednych; ++i) {
        for (int k = 0; k < m_target.channels; ++k) {
            zapisVzorek(p, vysledek[i], m_target.sampleFormat);
            p += velikostCile;
        }
    }
    return vystup;
}
