#pragma once

#include <QSettings>
#include <QString>

#include <memory>

// Where the app's settings are opened: every QSettings of the app comes from
// here, so none reads Qt's fallback files. Those sit beside the settings
// folder ($XDG_CONFIG_HOME/Mivora.ini for the organisation, and the system's
// under /etc/xdg); a file planted there would be read as if it were the
// app's own, after every restart.
namespace SettingsFile {

// The given INI file, or the application's own settings when `file` is empty.
std::unique_ptr<QSettings> open(const QString &file = {});

} // namespace SettingsFile
