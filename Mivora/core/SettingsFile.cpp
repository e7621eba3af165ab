#include "SettingsFile.h"

#include "ArchiveFile.h"
#include "Localize.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <optional>

Q_LOGGING_CATEGORY(lcSettingsFile, "mivora.settings")

namespace {

constexpr QFileDevice::Permissions s_ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions s_groupOrOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// Why the existing file cannot be used as settings, or nothing when it can.
// QSettings itself reports a line it cannot parse only once a key is looked
// up, and reads invalid UTF-8 and NUL bytes without complaint; the next write
// would then keep only what it understood.
std::optional<QString> whyUnusable(ArchivSoubor &file)
{
    if (QFileInfo(file.cesta()).isDir())
        return QStringLiteral("it is a folder");
    const std::optional<QByteArray> content = file.read();
    if (!content)
        return QStringLiteral("it cannot be opened for reading");
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(*content);
    if (utf8.hasError() || content->contains('\0'))
        return QStringLiteral("it is not UTF-8 text");
    QSettings probe(file.cesta(), QSettings::IniFormat);
    (void)probe.allKeys();
    if (probe.status() != QSettings::NoError)
        return QStringLiteral("it is not an INI file QSettings can parse");
    return std::nullopt;
}

// Settings in a file of their own that goes away with them.
std::shared_ptr<QSettings> throwawaySettings()
{
    struct Throwaway {
        QTemporaryDir dir;
        std::unique_ptr<QSettings> settings;
    };
    auto throwaway = std::make_shared<Throwaway>();
    throwaway->settings = std::make_unique<QSettings>(throwaway->dir.filePath(QStringLiteral("settings.ini")),
                                                      QSettings::IniFormat);
    throwaway->settings->setFallbacksEnabled(false);
    return std::shared_ptr<QSettings>(throwaway, throwaway->settings.get());
}

} // namespace

QString SettingsFile::defaultPath()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                     QCoreApplication::applicationName())
        .fileName();
}

SettingsFile::Opened SettingsFile::open(const QString &path)
{
    ArchivSoubor file(path);
    QString problem;
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink()) {
        if (const std::optional<QString> why = whyUnusable(file)) {
            qCWarning(lcSettingsFile) << "settings file" << path << "cannot be used:" << *why;
            if (file.setAside()) {
                qCWarning(lcSettingsFile) << "and cannot be moved aside; no settings are kept this run";
                const QString pattern = lokalizuj(QStringLiteral(
                    "Soubor nastavení %@ nejde přečíst ani odložit stranou. Mivora běží s výchozím nastavením a nic do něj neukládá."));
                return {throwawaySettings(), naformatuj(pattern, {path})};
            }
            const QString pattern = lokalizuj(QStringLiteral(
                "Soubor nastavení %1$@ nešel přečíst. Mivora ho odložila jako %2$@ a začala s výchozím nastavením."));
            problem = naformatuj(pattern, {path, QFileInfo(file.setAsidePath()).fileName()});
        } else if ((info.permissions() & s_groupOrOthers) && !QFile::setPermissions(path, s_ownerOnly)) {
            qCWarning(lcSettingsFile) << "settings file" << path << "could not be made the owner's only";
        }
    }
    if (!QFileInfo::exists(path)) {
        if (const std::optional<QString> error = file.zapis(QByteArray())) {
            // QSettings still tries to write it; only its mode is not ensured.
            qCWarning(lcSettingsFile) << "settings file" << path << "could not be created:" << *error;
        }
    }
    return {read(path), problem};
}

std::unique_ptr<QSettings> SettingsFile::read(const QString &path)
{
    auto settings = std::make_unique<QSettings>(path.isEmpty() ? defaultPath() : path, QSettings::IniFormat);
    settings->setFallbacksEnabled(false);
    return settings;
}
