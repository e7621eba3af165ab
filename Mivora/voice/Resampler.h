#pragma once

#include "AudioDevices.h"

#include <QByteArray>

#include <memory>
#include <vector>

struct SRC_STATE_tag;

/// Converts interleaved PCM from one format to another through a single
/// channel: the source channels are averaged, the rate is changed with a
/// band-limited resampler and the result is copied to every target channel.
/// Samples are little-endian. The resampler keeps its state from one call to
/// the next, so consecutive buffers join without clicks; it holds back a few
/// samples (well under a millisecond) that come out with the next buffer.
/// One object serves one stream and is not thread-safe.
class Resampler
{
public:
    using Format = AudioDevices::Format;

    /// None when either format is unusable or the resampler cannot be made.
    [[nodiscard]] static std::unique_ptr<Resampler> create(const Format &source, const Format &target);
    ~Resampler();
    Resampler(const Resampler &) = delete;
    Resampler &operator=(const Resampler &) = delete;

    [[nodiscard]] const Format &source() const { return m_source; }
    [[nodiscard]] const Format &target() const { return m_target; }

    /// Converts the whole frames of `data`; a trailing partial frame is
    /// ignored. Empty when nothing came out (or the resampler failed).
    [[nodiscard]] QByteArray convert(const char *data, qsizetype bajtu);
    /// Forgets the samples held back from earlier buffers.
    void reset();

private:
    Resampler(const Format &source, const Format &target);

    Format m_source;
    Format m_target;
    double m_pomer = 1;
    SRC_STATE_tag *m_resampler = nullptr;
    std::vector<float> m_mono;
    std::vector<float> m_prevzorkovano;
};
