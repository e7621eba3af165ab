#pragma once

// Reading the JSON lines the coding agents print. Only the two adapters include
// this header, so simdjson stays out of every other build.

#include "AgentAdapter.h"

#include <simdjson.h>

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>
#include <string_view>

namespace JsonLine {

namespace dom = simdjson::dom;

/// A line's value under `klic` when it is a JSON string, otherwise nothing
/// (a number, a boolean, null, an object or a missing key alike).
inline std::optional<std::string_view> text(dom::object objectField, std::string_view klic)
{
    std::string_view hodnota;
    if (objectField.at_key(klic).get_string().get(hodnota) != simdjson::SUCCESS)
        return std::nullopt;
    return hodnota;
}

/// The value under `klic` when it is a JSON object.
inline std::optional<dom::object> objectField(dom::object objectField, std::string_view klic)
{
    dom::object hodnota;
    if (objectField.at_key(klic).get_object().get(hodnota) != simdjson::SUCCESS)
        return std::nullopt;
    return hodnota;
}

/// The value under `klic` when it is an array of objects only; an array
/// holding anything else counts as absent as a whole.
inline std::optional<dom::array> objectList(dom::object objectField, std::string_view klic)
{
    dom::array hodnota;
    if (objectField.at_key(klic).get_array().get(hodnota) != simdjson::SUCCESS)
        return std::nullopt;
    for (const dom::element prvek : hodnota) {
        if (!prvek.is_object())
            return std::nullopt;
    }
    return hodnota;
}

inline QString toQString(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline bool isEmptyMessage(const ZpravaAgenta &zprava)
{
    return !zprava.relace && !zprava.prubeh && !zprava.text && !zprava.zaver && !zprava.chyba;
}

/// Lines up to this many UTF-8 bytes reuse the reading thread's parser and
/// buffer; a longer line gets its own, freed when it has been read, so one
/// huge line does not pin its memory for the rest of the run.
inline constexpr std::size_t s_usualBytes = 1u << 20;

/// The UTF-8 text of a line in a buffer with the padding simdjson reads past
/// its end.
class Utf8Line
{
public:
    explicit Utf8Line(const QString &line);
    /// A line that is UTF-8 already (or should be: simdjson checks).
    explicit Utf8Line(QByteArrayView line);
    [[nodiscard]] const char *data() const { return m_data; }
    [[nodiscard]] std::size_t size() const { return m_size; }

private:
    char *buffer(std::size_t bytes);

    std::unique_ptr<char[]> m_vlastni;
    const char *m_data = nullptr;
    std::size_t m_size = 0;
};

/// The reading thread's parser for ordinary lines.
dom::parser &threadParser();

/// Parses `utf8` and hands its top-level object to `cti`. `invalidUtf8` is
/// set when the text is not UTF-8.
template<typename Cteni>
std::optional<ZpravaAgenta> readObject(const Utf8Line &utf8, Cteni &cti, bool &invalidUtf8)
{
    const auto read = [&](dom::parser &parser) -> std::optional<ZpravaAgenta> {
        dom::object objectField;
        const simdjson::error_code chyba = parser.parse(utf8.data(), utf8.size(), false).get_object().get(objectField);
        if (chyba != simdjson::SUCCESS) {
            invalidUtf8 = chyba == simdjson::UTF8_ERROR;
            return std::nullopt;
        }
        ZpravaAgenta zprava = cti(objectField);
        if (isEmptyMessage(zprava))
            return std::nullopt;
        return zprava;
    };
    if (utf8.size() <= s_usualBytes)
        return read(threadParser());
    dom::parser large;
    return read(large);
}

/// Parses `line` and hands its top-level object to `cti`; a line that is not
/// JSON, or whose value is not an object, yields nothing, and so does a reading
/// that sets no field.
template<typename Cteni>
std::optional<ZpravaAgenta> withObject(const QString &line, Cteni &&cti)
{
    if (line.isEmpty())
        return std::nullopt;
    bool invalidUtf8 = false;
    return readObject(Utf8Line(line), cti, invalidUtf8);
}

/// The same for a line as the agent printed it, read without a copy in
/// UTF-16. Bytes that are no UTF-8 are read as replacement characters, as
/// the line decoded to a QString would have them.
template<typename Cteni>
std::optional<ZpravaAgenta> withObject(QByteArrayView line, Cteni &&cti)
{
    if (line.isEmpty())
        return std::nullopt;
    bool invalidUtf8 = false;
    std::optional<ZpravaAgenta> zprava = readObject(Utf8Line(line), cti, invalidUtf8);
    if (invalidUtf8)
        return withObject(QString::fromUtf8(line), cti);
    return zprava;
}

} // namespace JsonLine
