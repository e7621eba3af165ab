#include "Base64.h"

#include <sodium.h>

namespace lintrel::Base64 {

// libsodium's codec runs in time independent of the bytes, which matters because the
// same code decodes keys and signatures.

std::string encode(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return {};
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.pop_back(); // the terminating NUL
    return out;
}

std::optional<Bytes> decode(std::string_view text)
{
    if (text.empty())
        return Bytes{};
    // libsodium takes bytes above 0x7F for letters; no base64 text has any. The check
    // looks at every byte, so it reveals nothing but their presence.
    unsigned char seen = 0;
    for (const char c : text)
        seen |= static_cast<unsigned char>(c);
    // Padded base64 always comes in whole groups of four.
    if ((seen & 0x80) != 0 || text.size() % 4 != 0)
        return std::nullopt;
    Bytes out(text.size() / 4 * 3);
    std::size_t written = 0;
    // No characters to ignore, and no end pointer: anything after the padding fails.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &written, nullptr,
                          sodium_base64_VARIANT_ORIGINAL)
        != 0)
        return std::nullopt;
    out.resize(written);
    return out;
}

} // namespace lintrel::Base64
