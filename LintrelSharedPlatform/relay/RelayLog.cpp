/*
 * Defines the relay logging category; only warnings and above show by default.
 */
#include "LintrelSharedPlatform/relay/RelayLog.h"

Q_LOGGING_CATEGORY(lcRelay, "mivora.relay", QtWarningMsg)
