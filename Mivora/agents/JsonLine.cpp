#include "JsonLine.h"

#include <QStringEncoder>

#include <cstring>

namespace JsonLine {

namespace {

// Each reading thread keeps one buffer for ordinary lines. UTF-8 needs at most
// three bytes per UTF-16 unit, so the buffer holds any line that fits.
struct ThreadBuffer {
    std::unique_ptr<char[]> data = std::make_unique_for_overwrite<char[]>(s_usualBytes + simdjson::SIMDJSON_PADDING);
};

} // namespace

char *Utf8Line::buffer(std::size_t bytes)
{
    if (bytes <= s_usualBytes) {
        thread_local ThreadBuffer buffer;
        return buffer.data.get();
    }
    m_vlastni = std::make_unique_for_overwrite<char[]>(bytes + simdjson::SIMDJSON_PADDING);
    return m_vlastni.get();
}

Utf8Line::Utf8Line(const QString &line)
{
    QStringEncoder kodovac(QStringEncoder::Utf8);
    char *cil = buffer(static_cast<std::size_t>(kodovac.requiredSpace(line.size())));
    const char *end = kodovac.appendToBuffer(cil, line);
    m_size = static_cast<std::size_t>(end - cil);
    std::memset(cil + m_size, 0, simdjson::SIMDJSON_PADDING);
    m_data = cil;
}

Utf8Line::Utf8Line(QByteArrayView line) : m_size(static_cast<std::size_t>(line.size()))
{
    char *target = buffer(m_size);
    std::memcpy(target, line.data(), m_size);
    std::memset(target + m_size, 0, simdjson::SIMDJSON_PADDING);
    m_data = target;
}

dom::parser &threadParser()
{
    // Its buffers never grow past what a line of s_usualBytes needs.
    thread_local dom::parser parser(s_usualBytes);
    return parser;
}

} // namespace JsonLine
