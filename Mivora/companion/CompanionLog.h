#pragma once

#include <QLoggingCategory>

/// The root object's log: link states, pairing steps and tool names, never
/// payload contents, keys or codes.
Q_DECLARE_LOGGING_CATEGORY(lcCompanion)
