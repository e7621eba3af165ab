#include "Base64.h"

#include <sodium.h>

namespace lintrel::Base64 {

std::string encode(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return {};
    const std::size_t encodedLength = sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    std::string out(encodedLength, '\0'); // includes the terminating NUL libsodium writes
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(encodedLength - 1);
    return out;
}

std::optional<Bytes> decode(std::string_view text)
{
    if (text.empty())
        return Bytes{};
    // Padded base64 always comes in whole groups of four; checking it here also keeps
    // the output bound below exact.
    if (text.size() % 4 != 0)
        return std::nullopt;
    Bytes out(text.size() / 4 * 3);
    std::size_t written = 0;
    // No "ignore" set: any whitespace is an error. A null end pointer makes libsodium
    // refuse input that is not consumed completely.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &written, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    out.resize(written);
    return out;
}

} // namespace lintrel::Base64
