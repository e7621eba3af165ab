// Our base64 is hand written for speed. libsodium's strict decoder (original
// alphabet, padding required, nothing ignored, nothing after the padding) is the
// oracle: on every input the two must take the same decision and give the same
// bytes, and libsodium's encoder must write the same text. The one deliberate
// difference: libsodium reads bytes above 0x7F as letters; they are refused.
#include "LintrelShared/coding/Base64.h"

#include <sodium.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>

using namespace lintrel;

namespace {

std::optional<Bytes> oracle(const std::string& text)
{
    if (text.empty())
        return Bytes{};
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; }))
        return std::nullopt;
    // libsodium asks for the end pointer to allow text after the padding; without
    // it a decoder that stops early fails instead. Whole groups only, as ours.
    if (text.size() % 4 != 0)
        return std::nullopt;
    Bytes out(text.size() / 4 * 3);
    std::size_t written = 0;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &written, nullptr,
                          sodium_base64_VARIANT_ORIGINAL)
        != 0)
        return std::nullopt;
    out.resize(written);
    return out;
}

std::string sodiumEncode(const Bytes& bytes)
{
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    text.pop_back(); // the terminating NUL
    return text;
}

::testing::AssertionResult decodesAsOracle(const std::string& text)
{
    const auto ours = Base64::decode(text);
    const auto theirs = oracle(text);
    if (ours == theirs)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "text " << ::testing::PrintToString(text) << ": ours "
                                         << (ours ? "accepts" : "refuses") << ", libsodium "
                                         << (theirs ? "accepts" : "refuses");
}

const std::string s_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

TEST(Base64, EncodesAsLibsodiumAndDecodesBackAtEveryLength)
{
    std::mt19937 random(20261215);
    // Lengths around the 192-byte and 256-letter chunks of the loops, and beyond.
    for (std::size_t length = 0; length < 1100; ++length) {
        Bytes bytes(length);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(random());
        const std::string text = Base64::encode(bytes);
        ASSERT_EQ(text, sodiumEncode(bytes)) << length;
        ASSERT_EQ(text.size(), Base64::encodedSize(length));
        ASSERT_EQ(Base64::decode(text), bytes) << length;
    }
    // encodeInto writes exactly its length into a larger buffer.
    const Bytes bytes = {'f', 'o', 'o', 'b'};
    std::string buffer(12, '#');
    Base64::encodeInto(bytes, buffer.data() + 2);
    EXPECT_EQ(buffer, "##Zm9vYg==##");
}

// Every last group of two letters and padding, every byte in each place of a
// group of three letters and padding, and of a full group after another one.
TEST(Base64, DecidesEveryShortGroupAsLibsodium)
{
    for (int x = 0; x < 256; ++x) {
        for (int y = 0; y < 256; ++y) {
            const std::string pair = {char(x), char(y)};
            ASSERT_TRUE(decodesAsOracle(pair + "=="));
            ASSERT_TRUE(decodesAsOracle("QUJD" + pair + "=="));
            ASSERT_TRUE(decodesAsOracle(pair + "Q="));
            ASSERT_TRUE(decodesAsOracle("Q" + pair + "="));
            ASSERT_TRUE(decodesAsOracle("QUJD" + pair + "Zm"));
            ASSERT_TRUE(decodesAsOracle(pair + "Zm" + "QUJD"));
        }
    }
    // Groups drawn from the letters at the edges of each range, the padding and
    // neighbours of the alphabet.
    using namespace std::string_literals;
    const std::string set = "AZaz09+/=-_.,*@[`{ \n\0\x7f\x80\xff"s;
    for (char a : set)
        for (char b : set)
            for (char c : set)
                for (char d : set)
                    ASSERT_TRUE(decodesAsOracle({a, b, c, d}));
    for (const char* text : {"", "=", "==", "===", "====", "A", "AA", "AAA", "AA==AA==", "Zm9v\n", " Zm9v"})
        EXPECT_TRUE(decodesAsOracle(text)) << text;
}

// Long valid texts spoiled in one place, near the chunk edges and at random, with
// a letter, the padding or any byte.
TEST(Base64, DecidesSpoiledLongTextsAsLibsodium)
{
    std::mt19937 random(20261216);
    for (int round = 0; round < 300; ++round) {
        Bytes bytes(random() % 1200);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(random());
        const std::string text = Base64::encode(bytes);
        if (text.empty())
            continue;
        std::vector<std::size_t> places = {0, 1, 2, 3, text.size() - 1, text.size() - 2, text.size() - 3};
        for (std::size_t edge : {252u, 255u, 256u, 257u, 511u, 512u})
            if (edge < text.size())
                places.push_back(edge);
        for (int i = 0; i < 8; ++i)
            places.push_back(random() % text.size());
        for (const std::size_t at : places) {
            for (int value = 0; value < 256; value += round % 2 == 0 ? 1 : 7) {
                std::string spoiled = text;
                spoiled[at] = char(value);
                ASSERT_TRUE(decodesAsOracle(spoiled)) << "at " << at;
            }
            std::string spoiled = text;
            spoiled[at] = s_alphabet[random() % s_alphabet.size()];
            ASSERT_TRUE(decodesAsOracle(spoiled));
        }
        // Cut short, or with more after the padding.
        ASSERT_TRUE(decodesAsOracle(text.substr(0, text.size() - 1 - random() % std::min<std::size_t>(3, text.size()))));
        ASSERT_TRUE(decodesAsOracle(text + "Zg=="));
        ASSERT_TRUE(decodesAsOracle(text + "="));
    }
}

TEST(Base64, RefusesEveryByteAboveAscii)
{
    for (int high = 0x80; high <= 0xFF; ++high) {
        for (std::size_t at = 0; at < 12; ++at) {
            std::string text = "Zm9vYmFyYmF6";
            text[at] = char(high);
            EXPECT_EQ(Base64::decode(text), std::nullopt) << high << " at " << at;
        }
    }
}

} // namespace
