#pragma once

namespace lintrel {

/// The two JSON codings of the protocol model; they differ only in dates.
enum class DateCoding {
    /// Relay frames, sealed payloads, pairing HTTP bodies, the stored peer record:
    /// RFC 3339 text in UTC with whole seconds and "Z".
    wire,
    /// The notes and summaries archive files: a number of seconds since
    /// 2001-01-01T00:00:00Z with its fraction.
    archive,
};

} // namespace lintrel
