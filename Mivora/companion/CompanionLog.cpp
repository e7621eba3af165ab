#include "CompanionLog.h"

Q_LOGGING_CATEGORY(lcCompanion, "mivora.companion")
