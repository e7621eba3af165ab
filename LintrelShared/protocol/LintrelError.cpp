/*
 * Implements LintrelError. Each static factory wraps one case struct in the Case variant, and the
 * constructor renders the Czech user text once from that value, so what() and errorDescription()
 * only return stored text. toJson and fromJson convert the error to and from a tagged-union JSON
 * object: the tag comes from the caseNames table, and the keys inside depend on the case. A case
 * holding one unnamed value uses the key "_0". Both directions rely on caseNames listing the tags
 * in the variant's declared order.
 */
#include "LintrelShared/protocol/LintrelError.h"

#include "LintrelShared/base/Overloaded.h"

#include <cmath>
#include <limits>

namespace lintrel {

namespace {

// Wire tags, indexed by Case::index(). Entry i must name the i-th alternative of Case. toJson
// looks tags up here, and fromJson's switch numbers follow the same positions, so moving an entry
// silently mislabels cases in both directions.
constexpr std::string_view caseNames[] = {
    "protocolMismatch", "notPaired", "badSignature", "expired", "replay",
    "macOffline", "macBusy", "toolUnavailable", "notAllowed", "approvalRequired",
    "rejected", "timedOut", "cancelled", "outsideAllowedFolders", "toolFailed",
};
// Only the count is checked. A swapped pair of names would still compile.
static_assert(std::size(caseNames) == std::variant_size_v<LintrelError::Case>);

// Whole seconds of an age, truncated toward zero. Only an age read from JSON can be
// out of range; it is clamped rather than failing, since the text must always exist.
std::int64_t wholeSeconds(double age)
{
    // NaN would make the cast undefined, so it becomes 0. For example, a NaN age gives the text
    // "po 0 vteřinách".
    if (std::isnan(age))
        return 0;
    // The bounds are the int64 limits written as doubles. Anything at or beyond them clamps, so
    // the cast below only ever sees values that fit. For example, 12.9 gives 12 and -3.7 gives -3.
    if (age >= 9223372036854775807.0)
        return std::numeric_limits<std::int64_t>::max();
    if (age <= -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(age);
}

// Builds the user text by visiting the active case. Values are spliced in unchanged, with no
// quoting or trimming, so an empty reason still leaves its trailing separator (for example
// "Zařízení není spárované. ").
std::string describe(const LintrelError::Case& value)
{
    using E = LintrelError;
    return std::visit(
        Overloaded{
            [](const E::ProtocolMismatch& c) {
                return "Telefon a Mac mluví jinou verzí protokolu (" + c.mine + " proti " + c.theirs
                    + "). Aktualizuj tu starší aplikaci.";
            },
            [](const E::NotPaired& c) { return "Zařízení není spárované. " + c.duvod; },
            [](const E::BadSignature&) { return std::string("Podpis zprávy nesedí. Spojení jsem zahodil."); },
            [](const E::Expired& c) {
                // For example, an age of 75.6 gives "Zpráva dorazila pozdě, po 75 vteřinách.
                // Neprovedl jsem ji."
                return "Zpráva dorazila pozdě, po " + std::to_string(wholeSeconds(c.age))
                    + " vteřinách. Neprovedl jsem ji.";
            },
            [](const E::Replay&) {
                return std::string("Tuhle zprávu jsem už jednou zpracoval. Podruhé ji neprovádím.");
            },
            [](const E::MacOffline&) { return std::string("Mac není dostupný."); },
            [](const E::MacBusy& c) { return "Mac právě pracuje: " + c.cim + "."; },
            [](const E::ToolUnavailable& c) { return "Nástroj " + c.tool + " není na Macu k dispozici: " + c.reason; },
            [](const E::NotAllowed& c) { return "Nástroj " + c.tool + " není povolený: " + c.reason; },
            [](const E::ApprovalRequired& c) { return "Tohle potřebuje potvrzení: " + c.co; },
            [](const E::Rejected& c) { return c.reason ? "Zamítnuto: " + *c.reason : std::string("Zamítnuto."); },
            [](const E::TimedOut& c) {
                return "Operace překročila limit " + std::to_string(c.seconds) + " vteřin a byla zastavena.";
            },
            [](const E::Cancelled&) { return std::string("Zrušeno."); },
            [](const E::OutsideAllowedFolders& c) {
                return "Cesta " + c.path + " leží mimo povolené složky. Nesahám na ni.";
            },
            [](const E::ToolFailed& c) { return c.tool + " skončil chybou: " + c.message; },
        },
        value);
}

} // namespace

// m_value is declared before m_description, so it is already initialised when describe reads it.
// Swapping the member order would render the text from an unconstructed variant. The text is fixed
// at construction, and equality compares only m_value.
LintrelError::LintrelError(Case value) : m_value(std::move(value)), m_description(describe(m_value)) {}

LintrelError LintrelError::protocolMismatch(std::string mine, std::string theirs)
{
    return LintrelError(ProtocolMismatch{std::move(mine), std::move(theirs)});
}
LintrelError LintrelError::notPaired(std::string duvod) { return LintrelError(NotPaired{std::move(duvod)}); }
LintrelError LintrelError::badSignature() { return LintrelError(BadSignature{}); }
LintrelError LintrelError::expired(double age) { return LintrelError(Expired{age}); }
LintrelError LintrelError::replay() { return LintrelError(Replay{}); }
LintrelError LintrelError::macOffline() { return LintrelError(MacOffline{}); }
LintrelError LintrelError::macBusy(std::string cim) { return LintrelError(MacBusy{std::move(cim)}); }
LintrelError LintrelError::toolUnavailable(std::string tool, std::string reason)
{
    return LintrelError(ToolUnavailable{std::move(tool), std::move(reason)});
}
LintrelError LintrelError::notAllowed(std::string tool, std::string reason)
{
    return LintrelError(NotAllowed{std::move(tool), std::move(reason)});
}
LintrelError LintrelError::approvalRequired(std::string co) { return LintrelError(ApprovalRequired{std::move(co)}); }
LintrelError LintrelError::rejected(std::optional<std::string> reason) { return LintrelError(Rejected{std::move(reason)}); }
LintrelError LintrelError::timedOut(std::int64_t seconds) { return LintrelError(TimedOut{seconds}); }
LintrelError LintrelError::cancelled() { return LintrelError(Cancelled{}); }
LintrelError LintrelError::outsideAllowedFolders(std::string path)
{
    return LintrelError(OutsideAllowedFolders{std::move(path)});
}
LintrelError LintrelError::toolFailed(std::string tool, std::string message)
{
    return LintrelError(ToolFailed{std::move(tool), std::move(message)});
}

// Exactly three cases count: busy, timed out and offline. Every other case returns false.
bool LintrelError::jePrechodna() const
{
    return std::holds_alternative<MacBusy>(m_value) || std::holds_alternative<TimedOut>(m_value)
        || std::holds_alternative<MacOffline>(m_value);
}

nlohmann::json toJson(const LintrelError& error, const JsonWriter& out)
{
    using E = LintrelError;
    // The tag is found by the variant index, so a new case needs both a caseNames entry and a
    // branch below.
    const std::string_view name = caseNames[error.value().index()];
    // Cases without fields (badSignature, replay, macOffline, cancelled) fall to the generic
    // lambda and get an empty object. A new case with fields would also land there silently unless
    // it gets its own branch.
    const nlohmann::json values = std::visit(
        Overloaded{
            [&](const E::ProtocolMismatch& c) { return out.object().put("mine", c.mine).put("theirs", c.theirs).take(); },
            [&](const E::NotPaired& c) { return out.object().put("_0", c.duvod).take(); },
            [&](const E::Expired& c) { return out.object().put("age", c.age).take(); },
            [&](const E::MacBusy& c) { return out.object().put("_0", c.cim).take(); },
            [&](const E::ToolUnavailable& c) { return out.object().put("tool", c.tool).put("reason", c.reason).take(); },
            [&](const E::NotAllowed& c) { return out.object().put("tool", c.tool).put("reason", c.reason).take(); },
            [&](const E::ApprovalRequired& c) { return out.object().put("_0", c.co).take(); },
            [&](const E::Rejected& c) { return out.object().put("reason", c.reason).take(); },
            [&](const E::TimedOut& c) { return out.object().put("seconds", c.seconds).take(); },
            [&](const E::OutsideAllowedFolders& c) { return out.object().put("path", c.path).take(); },
            [&](const E::ToolFailed& c) { return out.object().put("tool", c.tool).put("message", c.message).take(); },
            [](const auto&) { return nlohmann::json::object(); },
        },
        error.value());
    // Wraps the field object under the tag, which gives the shape {"tag":{...}}.
    return JsonWriter::taggedCase(name, values);
}

LintrelError fromJson(const JsonReader& in, std::type_identity<LintrelError>)
{
    using E = LintrelError;
    // Returns the index of the matched tag in caseNames together with a reader over its inner
    // object.
    const auto c = in.taggedCase(caseNames);
    // The cases below read the fields of that inner object through this reader.
    const JsonReader& v = c.value;
    switch (c.index) {
    case 0:
        return E::protocolMismatch(v.field<std::string>("mine"), v.field<std::string>("theirs"));
    case 1:
        return E::notPaired(v.field<std::string>("_0"));
    case 2:
        return E::badSignature();
    case 3:
        // The age is read back as a double and kept unrounded. Only the text truncates it.
        return E::expired(v.field<double>("age"));
    case 4:
        return E::replay();
    case 5:
        return E::macOffline();
    case 6:
        return E::macBusy(v.field<std::string>("_0"));
    case 7:
        return E::toolUnavailable(v.field<std::string>("tool"), v.field<std::string>("reason"));
    case 8:
        return E::notAllowed(v.field<std::string>("tool"), v.field<std::string>("reason"));
    case 9:
        return E::approvalRequired(v.field<std::string>("_0"));
    case 10:
        return E::rejected(v.field<std::optional<std::string>>("reason"));
    case 11:
        return E::timedOut(v.field<std::int64_t>("seconds"));
    case 12:
        return E::cancelled();
    case 13:
        return E::outsideAllowedFolders(v.field<std::string>("path"));
    // Index 14, toolFailed, the last tag. Any index past 13 builds this case.
    default:
        return E::toolFailed(v.field<std::string>("tool"), v.field<std::string>("message"));
    }
}

} // namespace lintrel
