#pragma once

#include <QDateTime>
#include <QString>

/// "před 5 minutami", "5 minutes ago", "vor 5 Minuten", "il y a 5 minutes",
/// "hace 5 minutos": how long ago `kdy` was at `ted`, in one of the app's
/// languages (cs, en, de, fr, es; any other counts as Czech). A time in the
/// future or under a minute ago reads as "just now".
QString relativeTime(const QDateTime &kdy, const QDateTime &ted, const QString &jazyk);
