/*
 * Converts a protocol version between its "major.minor" text and the struct, and is the JSON
 * coding of a version. fromText splits the text at dots and passes each piece to parsePiece. It
 * throws a protocol mismatch naming the current version when the text does not give exactly two
 * numbers. toJson writes description(), so a version travels as a JSON string, and fromJson reads
 * that string back through fromText.
 */
#include "LintrelShared/protocol/ProtocolVersion.h"

#include "LintrelShared/protocol/LintrelError.h"

#include <charconv>
#include <optional>
#include <vector>

namespace lintrel {

namespace {

// Accepts a piece only if the whole piece is a decimal number that fits in 64 bits, with at most
// one sign. For example, "+7" gives 7 and "-7" gives -7, while "+-7", "-", "7x" and a value past
// the 64-bit range all give nullopt.
std::optional<std::int64_t> parsePiece(std::string_view piece)
{
    // std::from_chars accepts a leading "-" but not "+"; the "+" is taken off here.
    if (!piece.empty() && piece.front() == '+') {
        piece.remove_prefix(1);
        if (!piece.empty() && piece.front() == '-')
            return std::nullopt;
    }
    if (piece.empty() || piece == "-")
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value, 10);
    if (error != std::errc() || end != piece.data() + piece.size())
        return std::nullopt;
    return value;
}

} // namespace

std::string ProtocolVersion::description() const { return std::to_string(major) + "." + std::to_string(minor); }

ProtocolVersion ProtocolVersion::fromText(std::string_view text)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // The test uses `<=` so that the piece after the last dot is still looked at. Empty pieces are
    // dropped, so "1..4" and ".1.4." both give ["1","4"], while "1.4.0" gives three pieces and is
    // rejected.
    while (start <= text.size()) {
        const std::size_t dot = text.find('.', start);
        const std::size_t end = dot == std::string_view::npos ? text.size() : dot;
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    if (pieces.size() == 2) {
        const auto major = parsePiece(pieces[0]);
        const auto minor = parsePiece(pieces[1]);
        if (major && minor)
            return ProtocolVersion{*major, *minor};
    }
    // Every rejected text ends here, and the text is quoted exactly as received.
    throw LintrelError::protocolMismatch(aktualni.description(), std::string(text));
}

nlohmann::json toJson(const ProtocolVersion& version, const JsonWriter&) { return version.description(); }

ProtocolVersion fromJson(const JsonReader& in, std::type_identity<ProtocolVersion>)
{
    return ProtocolVersion::fromText(in.read<std::string>());
}

} // namespace lintrel
