#pragma once

#include <QLoggingCategory>

// The logging category of the relay pairing calls, the relay link and the
// secure link. Frames are logged redacted: ids and kinds, never keys,
// signatures, tokens, nonces or payload bytes.
Q_DECLARE_LOGGING_CATEGORY(lcRelay)
