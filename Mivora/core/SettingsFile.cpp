#include "SettingsFile.h"

#include "ArchiveFile.h"
#include "Localize.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QMutex>
#include <QSettings>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <optional>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSettingsFile, "mivora.settings")

// The SettingsWrites objects by the file they watch. QSettings writes with
// its file's lock held, on any thread, so a writer only queues its news.
struct SettingsWritesRegistry {
    static SettingsWritesRegistry &instance()
    {
        static SettingsWritesRegistry registry;
        return registry;
    }

    void add(SettingsWrites *writes)
    {
        const QMutexLocker locker(&mutex);
        watchers.append(writes);
    }
    void remove(SettingsWrites *writes)
    {
        const QMutexLocker locker(&mutex);
        watchers.removeAll(writes);
    }
    // `reason` empty: the write succeeded. Whether that differs from the
    // last news of the file (QSettings retries a failed write at every sync).
    bool tell(const QString &path, const QString &reason)
    {
        const QMutexLocker locker(&mutex);
        QString &last = lastReasons[path];
        const bool changed = last != reason;
        last = reason;
        for (SettingsWrites *writes : std::as_const(watchers)) {
            if (writes->m_path != path)
                continue;
            // Queued even on the object's own thread: its text is looked up
            // in the settings, whose file is locked until this write ends.
            QMetaObject::invokeMethod(
                writes, [writes, reason] { writes->setLastWrite(reason); }, Qt::QueuedConnection);
        }
        return changed;
    }

    QString lastReason(const QString &path)
    {
        const QMutexLocker locker(&mutex);
        return lastReasons.value(path);
    }
    void written(const QString &path, const QSettings::SettingsMap &values)
    {
        const QMutexLocker locker(&mutex);
        lastWritten.insert(path, values);
    }
    bool isWritten(const QString &path, const QSettings::SettingsMap &values)
    {
        const QMutexLocker locker(&mutex);
        const auto it = lastWritten.constFind(path);
        return it != lastWritten.cend() && *it == values;
    }

    QMutex mutex;
    QList<SettingsWrites *> watchers;
    QHash<QString, QString> lastReasons;
    // What each file holds since its last write, to tell whether a change
    // reached it.
    QHash<QString, QSettings::SettingsMap> lastWritten;
};

namespace {

constexpr QFileDevice::Permissions s_ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions s_groupOrOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// The first and last lines of every file the app writes. Qt's INI reader
// takes them for comments; a file with the first and without the last was
// cut short. Files written before have neither.
const QByteArray s_firstLine = QByteArrayLiteral("; Mivora settings: whole when the last line is \"; end\"\n");
const QByteArray s_lastLine = QByteArrayLiteral("; end\n");

QString absolute(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

// A private folder, in memory where the session has one, in which Qt's own
// INI format turns settings into text and back: the text stays exactly what
// the app wrote before this format existed.
QString scratchPath()
{
    static const QTemporaryDir folder = [] {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        const QString base = !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : QDir::tempPath();
        return QTemporaryDir(base + QStringLiteral("/mivora-settings-XXXXXX"));
    }();
    // A new name every time: QSettings keeps what it parsed by file name and
    // would take a same-sized file of the same second for the one it knows.
    static std::atomic<quint64> counter{0};
    return folder.isValid() ? folder.filePath(QStringLiteral("%1.ini").arg(counter++)) : QString();
}

void removeScratch(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".lock"));
}

std::optional<QByteArray> qtIniText(const QSettings::SettingsMap &map)
{
    const QString path = scratchPath();
    if (path.isEmpty())
        return std::nullopt;
    bool written = false;
    {
        QSettings ini(path, QSettings::IniFormat);
        ini.setFallbacksEnabled(false);
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            ini.setValue(it.key(), it.value());
        ini.sync();
        written = ini.status() == QSettings::NoError;
    }
    std::optional<QByteArray> text;
    QFile file(path);
    if (written && !file.exists())
        text = QByteArray(); // nothing to write
    else if (written && file.open(QIODevice::ReadOnly))
        text = file.readAll();
    removeScratch(path);
    return text;
}

// Qt's reading of INI text: the values, or nothing when Qt reports a line
// it cannot parse. `judged` is false when the text could not even be put
// where Qt reads it; that says nothing about the text.
std::optional<QSettings::SettingsMap> parseQtIni(const QByteArray &text, bool *judged = nullptr)
{
    if (judged)
        *judged = false;
    const QString path = scratchPath();
    if (path.isEmpty())
        return std::nullopt;
    std::optional<QSettings::SettingsMap> map;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.flush()) {
        file.close();
        if (judged)
            *judged = true;
        QSettings ini(path, QSettings::IniFormat);
        ini.setFallbacksEnabled(false);
        QSettings::SettingsMap values;
        // QSettings reports a line it cannot parse only once its section is read.
        for (const QString &key : ini.allKeys())
            values.insert(key, ini.value(key));
        if (ini.status() == QSettings::NoError)
            map = std::move(values);
    }
    removeScratch(path);
    return map;
}

// Qt's own write does not notice bytes the disk refused, so the text is only
// taken when it reads back as every key, its last line whole.
std::optional<QByteArray> checkedQtIniText(const QSettings::SettingsMap &map)
{
    std::optional<QByteArray> text = qtIniText(map);
    if (!text || (!text->isEmpty() && !text->endsWith('\n')))
        return std::nullopt;
    const std::optional<QSettings::SettingsMap> back = parseQtIni(*text);
    if (!back || back->keys() != map.keys())
        return std::nullopt;
    return text;
}

// Why `content` is not whole settings text, before parsing it. QSettings
// reads invalid UTF-8, NUL bytes and a file cut short without complaint; the
// next write would then keep only what it understood.
std::optional<QString> whyNotWholeText(const QByteArray &content)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Decoding happens once the result becomes a text.
    const QString text = utf8.decode(content);
    if (utf8.hasError() || content.contains('\0'))
        return QStringLiteral("it is not UTF-8 text");
    if (!content.isEmpty() && !content.endsWith('\n'))
        return QStringLiteral("it ends in the middle of a line");
    if (content.startsWith(s_firstLine) && !content.endsWith('\n' + s_lastLine))
        return QStringLiteral("it ends before its last line");
    return std::nullopt;
}

// Why `content` cannot be used as settings, or nothing when it can (or when
// that cannot be told now).
std::optional<QString> whyUnusable(const QByteArray &content)
{
    if (std::optional<QString> why = whyNotWholeText(content))
        return why;
    bool judged = false;
    if (!parseQtIni(content, &judged) && judged)
        return QStringLiteral("it is not an INI file QSettings can parse");
    return std::nullopt;
}

bool readSettings(QIODevice &device, QSettings::SettingsMap &map)
{
    const QByteArray content = device.readAll();
    if (const std::optional<QString> why = whyNotWholeText(content)) {
        qCWarning(lcSettingsFile) << "settings file cannot be read:" << *why;
        return false;
    }
    std::optional<QSettings::SettingsMap> values = parseQtIni(content);
    if (!values) {
        qCWarning(lcSettingsFile) << "settings file cannot be read: it is not an INI file QSettings can parse";
        return false;
    }
    map = std::move(*values);
    return true;
}

bool writeSettings(QIODevice &device, const QSettings::SettingsMap &map)
{
    // QSettings hands a QSaveFile that replaces the file once this returns
    // true; it must not when any byte failed to reach the disk, which
    // QSaveFile itself does not notice for the bytes it still buffers.
    auto *file = qobject_cast<QFileDevice *>(&device);
    if (!file)
        return false;
    const QString path = absolute(file->fileName());
    const auto fail = [&path](const QString &reason) {
        if (SettingsWritesRegistry::instance().tell(path, reason))
            qCWarning(lcSettingsFile) << "settings file" << path << "was not written:" << reason;
        return false;
    };
    const std::optional<QByteArray> text = checkedQtIniText(map);
    if (!text)
        return fail(QStringLiteral("the settings could not be prepared for writing"));
    const QByteArray content = s_firstLine + *text + s_lastLine;
    if (::fchmod(file->handle(), 0600) != 0)
        return fail(qt_error_string(errno));
    errno = 0;
    if (device.write(content) != content.size() || !file->flush()) {
        const int code = errno;
        return fail(code != 0 ? qt_error_string(code) : file->errorString());
    }
    if (::fsync(file->handle()) != 0)
        return fail(qt_error_string(errno));
    SettingsWritesRegistry::instance().written(path, map);
    SettingsWritesRegistry::instance().tell(path, {});
    return true;
}

QSettings::Format settingsFormat()
{
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("ini"), readSettings, writeSettings, Qt::CaseSensitive);
    return format;
}

// Settings in a file of their own that goes away with them.
std::shared_ptr<QSettings> throwawaySettings()
{
    struct Throwaway {
        QTemporaryDir dir;
        std::unique_ptr<QSettings> settings;
    };
    auto throwaway = std::make_shared<Throwaway>();
    throwaway->settings =
        std::make_unique<QSettings>(throwaway->dir.filePath(QStringLiteral("settings.ini")), settingsFormat());
    throwaway->settings->setFallbacksEnabled(false);
    return std::shared_ptr<QSettings>(throwaway, throwaway->settings.get());
}

} // namespace

QString SettingsFile::defaultPath()
{
    return QSettings(settingsFormat(), QSettings::UserScope, QCoreApplication::organizationName(),
                     QCoreApplication::applicationName())
        .fileName();
}

SettingsFile::Opened SettingsFile::open(const QString &path)
{
    ArchiveFile file(path);
    QString problem;
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink()) {
        // The file itself, not what QSettings may have kept of it.
        std::optional<QString> why;
        if (info.isDir()) {
            why = QStringLiteral("it is a folder");
        } else if (const std::optional<QByteArray> content = file.read()) {
            why = whyUnusable(*content);
        } else {
            why = QStringLiteral("it cannot be opened for reading");
        }
        if (why) {
            qCWarning(lcSettingsFile) << "settings file" << path << "cannot be used:" << *why;
            if (file.setAside()) {
                qCWarning(lcSettingsFile) << "and cannot be moved aside; no settings are kept this run";
                const QString pattern = lokalizuj(QStringLiteral(
                    "Soubor nastavení %@ nejde přečíst ani odložit stranou. Mivora běží s výchozím nastavením a nic do něj neukládá."));
                return {throwawaySettings(), formatText(pattern, {path}), std::make_shared<SettingsWrites>(path)};
            }
            const QString pattern = lokalizuj(QStringLiteral(
                "Soubor nastavení %1$@ nešel přečíst. Mivora ho odložila jako %2$@ a začala s výchozím nastavením."));
            problem = formatText(pattern, {path, QFileInfo(file.setAsidePath()).fileName()});
        } else if ((info.permissions() & s_groupOrOthers) && !QFile::setPermissions(path, s_ownerOnly)) {
            qCWarning(lcSettingsFile) << "settings file" << path << "could not be made the owner's only";
        }
    }
    if (!QFileInfo::exists(path)) {
        if (const std::optional<QString> error = file.zapis(QByteArray())) {
            // The first write still creates it, the owner's only.
            qCWarning(lcSettingsFile) << "settings file" << path << "could not be created:" << *error;
        }
    }
    Opened opened{read(path), problem, std::make_shared<SettingsWrites>(path)};
    opened.writes->watch(opened.settings.get());
    return opened;
}

std::unique_ptr<QSettings> SettingsFile::read(const QString &path)
{
    auto settings = std::make_unique<QSettings>(path.isEmpty() ? defaultPath() : path, settingsFormat());
    settings->setFallbacksEnabled(false);
    return settings;
}

SettingsWrites::SettingsWrites(QString path, QObject *parent) : QObject(parent), m_path(absolute(path))
{
    SettingsWritesRegistry::instance().add(this);
}

SettingsWrites::~SettingsWrites()
{
    SettingsWritesRegistry::instance().remove(this);
}

void SettingsWrites::watch(QSettings *settings)
{
    if (m_settings)
        m_settings->removeEventFilter(this);
    m_settings = settings;
    settings->installEventFilter(this);
}

bool SettingsWrites::eventFilter(QObject *watched, QEvent *event)
{
    // QSettings writes its changes when it handles this event; the check
    // runs once it has.
    if (watched == m_settings && event->type() == QEvent::UpdateRequest)
        QMetaObject::invokeMethod(this, &SettingsWrites::checkFile, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void SettingsWrites::checkFile()
{
    if (!m_settings)
        return;
    QSettings::SettingsMap values;
    for (const QString &key : m_settings->allKeys())
        values.insert(key, m_settings->value(key));
    if (SettingsWritesRegistry::instance().isWritten(m_path, values)) {
        setLastWrite({});
    } else {
        const QString reason = SettingsWritesRegistry::instance().lastReason(m_path);
        setLastWrite(reason.isEmpty() ? QStringLiteral("the file could not be locked for writing") : reason);
    }
}

void SettingsWrites::setLastWrite(const QString &reason)
{
    QString text;
    if (!reason.isEmpty()) {
        const QString pattern = lokalizuj(QStringLiteral(
            "Nastavení se nepodařilo uložit do %1$@ (%2$@). Soubor zůstal beze změny, Mivora to zkusí znovu."));
        text = formatText(pattern, {m_path, reason});
    }
    if (text == m_problem)
        return;
    m_problem = std::move(text);
    Q_EMIT problemChanged();
}
