#include "LintrelShared/base/DeviceID.h"

#include <cstdint>
#include <vector>

namespace lintrel {

namespace {

struct CodePoint {
    char32_t value;
    std::size_t offset; // byte offset where it starts
};

// Decodes UTF-8; each byte of an invalid sequence counts as one code point of its own.
std::vector<CodePoint> decodeUtf8(const std::string& text)
{
    std::vector<CodePoint> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        char32_t value = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            value = value << 6 | (next & 0x3F);
        }
        if (!valid) {
            out.push_back({lead, i});
            ++i;
            continue;
        }
        out.push_back({value, i});
        i += length;
    }
    return out;
}

bool inRange(char32_t c, char32_t low, char32_t high) { return c >= low && c <= high; }

// Code points that never start a user-perceived character of their own: combining
// marks, variation selectors, emoji modifiers and tags, and the zero-width joiners.
bool extendsPrevious(char32_t c)
{
    return inRange(c, 0x0300, 0x036F) || inRange(c, 0x0483, 0x0489) || inRange(c, 0x0591, 0x05BD)
        || inRange(c, 0x0610, 0x061A) || inRange(c, 0x064B, 0x065F) || inRange(c, 0x0900, 0x0903)
        || inRange(c, 0x093A, 0x094F) || inRange(c, 0x1AB0, 0x1AFF) || inRange(c, 0x1DC0, 0x1DFF)
        || inRange(c, 0x200C, 0x200D) || inRange(c, 0x20D0, 0x20FF) || inRange(c, 0xFE00, 0xFE0F)
        || inRange(c, 0xFE20, 0xFE2F) || inRange(c, 0x1F3FB, 0x1F3FF) || inRange(c, 0xE0020, 0xE007F)
        || inRange(c, 0xE0100, 0xE01EF);
}

bool isRegionalIndicator(char32_t c) { return inRange(c, 0x1F1E6, 0x1F1FF); }

// Byte offsets where user-perceived characters start. This follows the main rules of
// Unicode extended grapheme clusters (CR LF, combining marks, ZWJ emoji sequences,
// flag pairs), which covers every text a device name or id carries in practice.
std::vector<std::size_t> clusterStarts(const std::string& text)
{
    const auto points = decodeUtf8(text);
    std::vector<std::size_t> starts;
    bool afterJoiner = false;
    bool openFlag = false;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const char32_t c = points[i].value;
        bool joins = i > 0 && (extendsPrevious(c) || afterJoiner);
        if (i > 0 && c == U'\n' && points[i - 1].value == U'\r')
            joins = true;
        if (isRegionalIndicator(c)) {
            joins = joins || openFlag;
            openFlag = !openFlag;
        } else {
            openFlag = false;
        }
        if (!joins)
            starts.push_back(points[i].offset);
        afterJoiner = c == 0x200D;
    }
    return starts;
}

} // namespace

std::string DeviceID::zkracene() const
{
    const auto starts = clusterStarts(rawValue);
    if (starts.size() <= 12)
        return rawValue;
    const std::string head = rawValue.substr(0, starts[6]);
    const std::string tail = rawValue.substr(starts[starts.size() - 4]);
    return head + "\u2026" + tail;
}

nlohmann::json toJson(const DeviceID& id, const JsonWriter&) { return id.rawValue; }

DeviceID fromJson(const JsonReader& in, std::type_identity<DeviceID>) { return {in.read<std::string>()}; }

} // namespace lintrel
