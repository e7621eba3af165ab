#include "SettingsFile.h"

namespace SettingsFile {

std::unique_ptr<QSettings> open(const QString &file)
{
    auto settings = file.isEmpty() ? std::make_unique<QSettings>()
                                   : std::make_unique<QSettings>(file, QSettings::IniFormat);
    settings->setFallbacksEnabled(false);
    return settings;
}

} // namespace SettingsFile
