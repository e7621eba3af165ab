#include "CompanionLog.h"

// Debug lines (one per tool call) only when asked for with QT_LOGGING_RULES:
// the phone's calls are the app's hottest road.
Q_LOGGING_CATEGORY(lcCompanion, "mivora.companion", QtInfoMsg)
