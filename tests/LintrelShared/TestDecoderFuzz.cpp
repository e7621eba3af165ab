// Random, truncated and mutated input for the frame and payload decoders: every input
// either decodes or fails with an error; nothing crashes (run under ASan+UBSan too).
// What decodes must encode again and read back to the same value.
#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelShared/protocol/MacPayload.h"
#include "LintrelShared/relay/RelayMessage.h"

#include <gtest/gtest.h>

#include <random>

using namespace lintrel;

namespace {

// A fixed identifier shared by every seed payload. The text is a valid UUID, so dereferencing the
// optional result is fine here.
const Uuid someId = *Uuid::fromText("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
// A whole number of seconds. The wire coding keeps only whole seconds, so this date comes back
// unchanged from a round trip.
const Date noon = Date::fromUnix(1740830400);

std::vector<std::string> seedFrames()
{
    // A data envelope with a 12-byte nonce, 40 bytes of ciphertext and a 16-byte tag. It seeds the
    // Forward frame below.
    const Envelope envelope = Envelope::make(ProtocolVersion::aktualni, PairID{"P"}, DeviceID{"A"}, DeviceID{"B"},
                                             "M", "R", EnvelopeKind::data, noon, 60, 42, Bytes(12, 3), Bytes(40, 9),
                                             Bytes(16, 4));
    // One frame of each of the six kinds listed. Every field is filled, so mutations can reach the
    // decoder of each alternative.
    const RelayMessage frames[] = {
        {RelayMessage::Challenge{Bytes(32, 1), ProtocolVersion::aktualni}},
        {RelayMessage::Authenticate{PairID{"P"}, DeviceID{"D"}, SigningPublicKey::fromRaw(Bytes(32, 2)), Bytes(64, 5)}},
        {RelayMessage::Authenticated{true}},
        {RelayMessage::PeerOnline{false}},
        {RelayMessage::Forward{envelope}},
        {RelayMessage::Failure{RelayFailure::tooLarge, "moc"}},
    };
    std::vector<std::string> out;
    for (const auto& frame : frames)
        out.push_back(encodeJson(frame, DateCoding::wire));
    return out;
}

std::vector<std::string> seedPayloads()
{
    const MacStatus status{ProtocolVersion::aktualni, "1", "Mac",
                           {ToolDescriptor{"mac.status", "S", ToolRisk::safeRead, "{}", false}},
                           AgentStatus{true, "1", "/bin", "p"}, AgentStatus::notInstalled, true, {"A", "B"},
                           RunningTask{"r", someId, "t", noon, "x"}, false, noon};
    const MacPayload payloads[] = {
        {MacPayload::Status{status}},
        {MacPayload::ToolCall{"mac.files.read", R"({"path":"a"})"}},
        {MacPayload::ToolResult{true, "{}"}},
        {MacPayload::WorkItemUpdate{WorkItem{someId, someId, "T", "R", "S", WorkItemStatus::fromText("x"), "n", "e",
                                             WorkItemSource::mac, noon, noon, 7, AgentContinuation{"codex", "s", "f"}}}},
        {MacPayload::NoteUpdate{MivoraNote{someId, "T", "B", noon, noon, 1, noon}}},
        {MacPayload::SummaryUpdate{MivoraSummary{someId, "T", "B", noon, noon, noon, {"a"}, 2}}},
        {MacPayload::Preferences{CompanionPreferences{"cs", "v", std::vector<CompanionPlace>{{"a", "b"}}}}},
        {MacPayload::CustomApps{{CompanionCustomApp{"i", "n", "e", "t"}}}},
        {MacPayload::Approval{ApprovalRequest{"i", "t", "T", "S", "D", noon, "h"}}},
        {MacPayload::ApprovalDecision{"i", true, "r"}},
        {MacPayload::Cancel{}},
    };
    std::vector<std::string> out;
    for (const auto& payload : payloads)
        out.push_back(encodeJson(payload, DateCoding::wire));
    return out;
}

// Decodes; on success checks that the value survives another round trip.
template <class T>
bool tryDecode(const std::string& input)
{
    // Default-built so it can be assigned inside the try. Any exception means the input was
    // refused, and only that path returns false.
    T value;
    try {
        value = decodeJson<T>(input, DateCoding::wire);
    } catch (const std::exception&) {
        return false; // CodingError, LintrelError or KryptoChyba: all fine
    }
    const std::string again = encodeJson(value, DateCoding::wire);
    // A value that decoded must encode and decode back to an equal value. Only the held
    // alternative is compared; the failing input is printed.
    EXPECT_EQ(decodeJson<T>(again, DateCoding::wire).value, value.value) << input;
    return true;
}

// Replaces one JSON value somewhere in the document by a value of another kind.
void mutateValue(nlohmann::json& json, std::mt19937& random)
{
    // Replacements cover every JSON kind. They include the largest uint64, and strings in base64,
    // version and wire-timestamp shape, so some replacements pass a type check and reach deeper
    // validation.
    static const nlohmann::json replacements[] = {
        nullptr, true, -1, 0, 1.5, 18446744073709551615ull, "", "x", "AA==", "1.4", "2025-03-01T12:00:00Z",
        nlohmann::json::array(), nlohmann::json::object(), nlohmann::json::parse(R"({"_0":{}})"),
    };
    nlohmann::json* node = &json;
    // A random walk down from the root. At each level the walk goes on with probability 3/4 into a
    // random member, and it stops at a scalar or an empty container.
    while ((node->is_object() || node->is_array()) && !node->empty() && random() % 4 != 0) {
        auto it = node->begin();
        std::advance(it, random() % node->size());
        node = &*it;
    }
    // For a non-empty object, half the time the first member is deleted instead, which exercises
    // missing-key handling. Otherwise the node is overwritten.
    if (node->is_object() && random() % 2 == 0 && !node->empty())
        node->erase(node->begin());
    else
        *node = replacements[random() % std::size(replacements)];
}

template <class T>
void fuzz(const std::vector<std::string>& seeds, std::uint32_t seed)
{
    // A fixed seed makes every run, and so every failing input, reproducible.
    std::mt19937 random(seed);
    int decoded = 0;
    for (const auto& text : seeds) {
        // Every truncation.
        for (std::size_t length = 0; length < text.size(); ++length)
            decoded += tryDecode<T>(text.substr(0, length));
        // Byte-level mutations.
        for (int round = 0; round < 300; ++round) {
            std::string mutated = text;
            // One to four edits per round, each one an overwrite, a deletion of 1 to 8 bytes, or
            // an insertion.
            const int edits = 1 + static_cast<int>(random() % 4);
            for (int e = 0; e < edits; ++e) {
                const std::size_t at = random() % mutated.size();
                switch (random() % 3) {
                case 0:
                    mutated[at] = static_cast<char>(random() % 256);
                    break;
                case 1:
                    mutated.erase(at, 1 + random() % 8);
                    break;
                default:
                    // Inserts a character from this literal. They are mostly characters that JSON
                    // syntax gives meaning to, so the text stays close to parseable.
                    mutated.insert(at, 1, "{}[]\",:0-e.\\"[random() % 13]);
                    break;
                }
                // The next edit indexes modulo the size, so the string must never be left empty.
                if (mutated.empty())
                    mutated = "{";
            }
            decoded += tryDecode<T>(mutated);
        }
        // Structure-aware mutations that get past the parser into the decoders.
        for (int round = 0; round < 300; ++round) {
            // Re-parsed from the untouched seed every round, so structural mutations never build
            // on one another.
            nlohmann::json json = nlohmann::json::parse(text);
            mutateValue(json, random);
            decoded += tryDecode<T>(dumpJson(json));
        }
    }
    // Pure noise.
    for (int round = 0; round < 500; ++round) {
        // Between 0 and 63 random bytes. The empty string is among the possible inputs.
        std::string noise(random() % 64, '\0');
        for (char& c : noise)
            c = static_cast<char>(random() % 256);
        decoded += tryDecode<T>(noise);
    }
    EXPECT_GT(decoded, 0); // the mutations also keep some inputs valid
}

} // namespace

TEST(DecoderFuzz, RelayFramesNeverCrash) { fuzz<RelayMessage>(seedFrames(), 1234); }

TEST(DecoderFuzz, MacPayloadsNeverCrash) { fuzz<MacPayload>(seedPayloads(), 5678); }

TEST(DecoderFuzz, HostileNestingIsRefusedEarly)
{
    // 100000 levels of nesting must be refused with a CodingError instead of exhausting the stack.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_THROW(decodeJson<MacPayload>(deep, DateCoding::wire), CodingError);
    // A 5000-deep unclosed object under a real payload key. It must also be refused as too deep.
    const std::string deepObject = R"({"toolCall":)" + std::string(5000, '{');
    EXPECT_THROW(decodeJson<MacPayload>(deepObject, DateCoding::wire), CodingError);
    // One byte over the network size limit.
    const std::string huge(JsonLimits::network().maxBytes + 1, ' ');
    EXPECT_THROW(decodeJson<RelayMessage>(huge, DateCoding::wire), CodingError);
}
