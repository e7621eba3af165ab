#pragma once

#include <QString>

#include <exception>

/// The text shown for an unexpected error (one that is not ours) outside a
/// tool call.
inline constexpr const char *s_unexpectedError = "Nastala neočekávaná chyba.";

/// The text shown to the user for an error: the user text of our own error
/// types (lintrel::UserFacingError), otherwise `zaNeznamou`. An unexpected
/// exception's own text may name internals, so it goes to the log
/// ("lintrel.errors") instead. Error texts in this code never carry keys,
/// tokens or payload bytes.
QString describeError(const std::exception &chyba, const char *zaNeznamou = s_unexpectedError);
