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

Utf8Line::Utf8Line(const QString &radek)
{
    QStringEncoder kodovac(QStringEncoder::Utf8);
    const auto nejvyse = static_cast<std::size_t>(kodovac.requiredSpace(radek.size()));
    char *cil = nullptr;
    if (nejvyse <= s_usualBytes) {
        thread_local ThreadBuffer buffer;
        cil = buffer.data.get();
    } else {
        m_vlastni = std::make_unique_for_overwrite<char[]>(nejvyse + simdjson::SIMDJSON_PADDING);
        cil = m_vlastni.get();
    }
    const char *end = kodovac.appendToBuffer(cil, radek);
    m_size = static_cast<std::size_t>(end - cil);
    std::memset(cil + m_size, 0, simdjson::SIMDJSON_PADDING);
    m_data = cil;
}

dom::parser &threadParser()
{
    // Its buffers never grow past what a line of s_usualBytes needs.
    thread_local dom::parser parser(s_usualBytes);
    return parser;
}

} // namespace JsonLine
