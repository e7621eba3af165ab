#pragma once

#include "LintrelShared/coding/JsonReader.h"
#include "LintrelShared/coding/JsonWriter.h"
#include "LintrelShared/base/UserFacingError.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <variant>

namespace lintrel {

/// The protocol and tool error shared with the phone. It can be thrown, compared, sent
/// as JSON (a tagged union) and shown: what() and errorDescription() give its fixed
/// Czech user text.
class LintrelError : public std::exception, public UserFacingError {
public:
    struct ProtocolMismatch {
        std::string mine;
        std::string theirs;
        bool operator==(const ProtocolMismatch&) const = default;
    };
    struct NotPaired {
        std::string duvod; ///< "_0" on the wire
        bool operator==(const NotPaired&) const = default;
    };
    struct BadSignature {
        bool operator==(const BadSignature&) const = default;
    };
    struct Expired {
        double age; ///< seconds
        bool operator==(const Expired&) const = default;
    };
    struct Replay {
        bool operator==(const Replay&) const = default;
    };
    struct MacOffline {
        bool operator==(const MacOffline&) const = default;
    };
    struct MacBusy {
        std::string cim; ///< "_0" on the wire: what the Mac is doing
        bool operator==(const MacBusy&) const = default;
    };
    struct ToolUnavailable {
        std::string tool;
        std::string reason;
        bool operator==(const ToolUnavailable&) const = default;
    };
    struct NotAllowed {
        std::string tool;
        std::string reason;
        bool operator==(const NotAllowed&) const = default;
    };
    struct ApprovalRequired {
        std::string co; ///< "_0" on the wire: what needs approval
        bool operator==(const ApprovalRequired&) const = default;
    };
    struct Rejected {
        std::optional<std::string> reason;
        bool operator==(const Rejected&) const = default;
    };
    struct TimedOut {
        std::int64_t seconds;
        bool operator==(const TimedOut&) const = default;
    };
    struct Cancelled {
        bool operator==(const Cancelled&) const = default;
    };
    struct OutsideAllowedFolders {
        std::string path;
        bool operator==(const OutsideAllowedFolders&) const = default;
    };
    struct ToolFailed {
        std::string tool;
        std::string message;
        bool operator==(const ToolFailed&) const = default;
    };
    /// The cases in declared order.
    using Case = std::variant<ProtocolMismatch, NotPaired, BadSignature, Expired, Replay, MacOffline, MacBusy,
                              ToolUnavailable, NotAllowed, ApprovalRequired, Rejected, TimedOut, Cancelled,
                              OutsideAllowedFolders, ToolFailed>;

    explicit LintrelError(Case value);

    static LintrelError protocolMismatch(std::string mine, std::string theirs);
    static LintrelError notPaired(std::string duvod);
    static LintrelError badSignature();
    static LintrelError expired(double age);
    static LintrelError replay();
    static LintrelError macOffline();
    static LintrelError macBusy(std::string cim);
    static LintrelError toolUnavailable(std::string tool, std::string reason);
    static LintrelError notAllowed(std::string tool, std::string reason);
    static LintrelError approvalRequired(std::string co);
    static LintrelError rejected(std::optional<std::string> reason = std::nullopt);
    static LintrelError timedOut(std::int64_t seconds);
    static LintrelError cancelled();
    static LintrelError outsideAllowedFolders(std::string path);
    static LintrelError toolFailed(std::string tool, std::string message);

    const Case& value() const { return m_value; }
    /// The Czech user text of the case, with its values inserted as they are.
    const std::string& errorDescription() const { return m_description; }
    const char* what() const noexcept override { return m_description.c_str(); }
    /// True for the passing troubles: macBusy, timedOut and macOffline.
    bool jePrechodna() const;

    bool operator==(const LintrelError& other) const { return m_value == other.m_value; }

private:
    Case m_value;
    std::string m_description;
};

nlohmann::json toJson(const LintrelError& error, const JsonWriter& out);
LintrelError fromJson(const JsonReader& in, std::type_identity<LintrelError>);

} // namespace lintrel
