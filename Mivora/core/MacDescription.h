#pragma once

#include "LintrelShared/protocol/MacAvailability.h"

#include <QString>

/// The app's own one-line text of a link state, in the user's language (the
/// menu and the windows show it instead of the shared module's text). The
/// device name appears only while asleep and offline. `now` is read for the
/// minutes of sleep.
QString popisNaMacu(const lintrel::MacAvailability &stav, const QString &zarizeni,
                    lintrel::Date now = lintrel::Date::now());
