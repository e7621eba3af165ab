#include "SettingsFile.h"

#include "ArchiveFile.h"
#include "SettingsText.h"
#include "Localize.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QMutex>
#include <QRegularExpression>
#include <QSettings>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSettingsFile, "mivora.settings")

namespace {

// Causes that are no error number of the system.
constexpr int s_notLocked = -1;      // QSettings could not lock the file, and nothing else was found in the way
constexpr int s_notWholeText = -2;   // the file's content is not whole settings text
constexpr int s_notReplaced = -3;    // the new file did not replace the old one, and nothing was found in the way
constexpr int s_protected = -4;      // the file or its folder is immutable or append-only (chattr +i, +a)
constexpr int s_otherOwner = -5;     // the file belongs to another user and is not writable
constexpr int s_folderReadOnly = -6; // the folder does not let this user create files
constexpr int s_noFolder = -7;       // the folder the file (or the link at its place) leads into is missing

} // namespace

// What is known of each settings file, shared by the QSettings reader and
// writer (any thread, with the file's lock held) and the SettingsWrites
// objects that tell it (their own thread, told through queued calls).
struct SettingsWritesRegistry {
    struct FileState {
        // What the file holds as last read or written.
        QSettings::SettingsMap held;
        // The file could not be read (its cause); it is not written over
        // while that lasts.
        std::optional<int> readTrouble;
        // The last write failed (its cause), with these values.
        std::optional<int> writeTrouble;
        std::optional<QSettings::SettingsMap> refused;
        // The next write of the refused values is tried.
        bool retryDue = false;
        // Written whole into the new file that is to replace the old one
        // (this device and inode); written only once it has.
        struct Pending {
            QSettings::SettingsMap values;
            dev_t device = 0;
            ino_t inode = 0;
        };
        std::optional<Pending> pending;
    };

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

    FileState state(const QString &path)
    {
        const QMutexLocker locker(&mutex);
        return files.value(path);
    }

    // Whether these values are to be written now: never over a file that
    // could not be read, and values once refused only when a retry is due.
    bool mayWrite(const QString &path, const QSettings::SettingsMap &values)
    {
        const QMutexLocker locker(&mutex);
        FileState &file = files[path];
        if (file.readTrouble)
            return false;
        if (file.refused && *file.refused == values && !file.retryDue)
            return false;
        file.retryDue = false;
        return true;
    }
    void allowRetry(const QString &path)
    {
        const QMutexLocker locker(&mutex);
        files[path].retryDue = true;
    }

    // The values went whole into the file that replaces the old one once
    // QSettings commits it; `settle` learns whether it did.
    void handedOver(const QString &path, const QSettings::SettingsMap &values, dev_t device, ino_t inode)
    {
        const QMutexLocker locker(&mutex);
        files[path].pending = FileState::Pending{values, device, inode};
    }
    // Whether the last write handed over replaced the file: the file at the
    // path is the new one. If not, the write was refused like any other.
    void settle(const QString &path, int (*whyNotReplaced)(const QString &))
    {
        std::optional<FileState::Pending> pending;
        {
            const QMutexLocker locker(&mutex);
            pending = std::exchange(files[path].pending, std::nullopt);
        }
        if (!pending)
            return;
        struct stat info {};
        if (::stat(QFile::encodeName(path).constData(), &info) == 0 && info.st_dev == pending->device
            && info.st_ino == pending->inode) {
            written(path, pending->values);
        } else {
            writeFailed(path, pending->values, whyNotReplaced(path));
        }
    }

    void written(const QString &path, const QSettings::SettingsMap &values)
    {
        update(path, [&values](FileState &file) {
            file.held = values;
            file.writeTrouble.reset();
            file.refused.reset();
            return true;
        });
    }
    void writeFailed(const QString &path, const QSettings::SettingsMap &values, int cause)
    {
        const bool told = update(path, [&](FileState &file) {
            const bool changed = file.writeTrouble != cause;
            file.writeTrouble = cause;
            file.refused = values;
            return changed;
        });
        if (told)
            qCWarning(lcSettingsFile) << "settings file" << path << "was not written, cause" << cause
                                      << (cause > 0 ? qt_error_string(cause) : QString());
    }
    // The values QSettings holds, after it wrote or tried to: any that
    // differ from the file's were not written, by the writer or before it
    // (`whyNot` tells why).
    void checked(const QString &path, const QSettings::SettingsMap &values, int (*whyNot)(const QString &))
    {
        {
            // Looking for the cause touches the disk: only when it is needed.
            QMutexLocker locker(&mutex);
            const FileState &file = files[path];
            if (file.held != values && !file.writeTrouble && !file.readTrouble) {
                locker.unlock();
                const int cause = whyNot(path);
                update(path, [&values, cause](FileState &changed) {
                    if (changed.held == values || changed.writeTrouble || changed.readTrouble)
                        return false;
                    changed.writeTrouble = cause;
                    return true;
                });
                return;
            }
        }
        update(path, [&values](FileState &file) {
            if (file.held == values) {
                const bool changed = file.writeTrouble.has_value();
                file.writeTrouble.reset();
                file.refused.reset();
                return changed;
            }
            return false;
        });
    }
    void read(const QString &path, const QSettings::SettingsMap &values)
    {
        update(path, [&values](FileState &file) {
            file.held = values;
            const bool changed = file.readTrouble.has_value();
            file.readTrouble.reset();
            return changed;
        });
    }
    // A file opened anew: what was known of an earlier one there is past.
    void forget(const QString &path)
    {
        update(path, [](FileState &file) {
            file = FileState{};
            return true;
        });
    }
    void readFailed(const QString &path, int cause)
    {
        const bool told = update(path, [cause](FileState &file) {
            const bool changed = file.readTrouble != cause;
            file.readTrouble = cause;
            return changed;
        });
        if (told)
            qCWarning(lcSettingsFile) << "settings file" << path << "cannot be read now; it is not written over";
    }

    // Changes the state of `path`; its watchers are told when `change` says
    // it changed what they show. Queued even on a watcher's own thread: the
    // file is locked until the write ends.
    template<typename Change>
    bool update(const QString &path, Change change)
    {
        const QMutexLocker locker(&mutex);
        if (!change(files[path]))
            return false;
        for (SettingsWrites *writes : std::as_const(watchers)) {
            if (writes->m_path == path)
                QMetaObject::invokeMethod(writes, &SettingsWrites::update, Qt::QueuedConnection);
        }
        return true;
    }

    QMutex mutex;
    QList<SettingsWrites *> watchers;
    QHash<QString, FileState> files;
};

namespace {

constexpr QFileDevice::Permissions s_ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions s_groupOrOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// The first and last lines of every file the app writes. The INI reader
// takes them for comments; a file with the first and without the last was
// cut short. Files written before have neither.
const QByteArray s_firstLine = QByteArrayLiteral("; Mivora settings: whole when the last line is \"; end\"\n");
const QByteArray s_lastLine = QByteArrayLiteral("; end\n");

QString absolute(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

// Why `content` is not whole settings text, before parsing it. Qt's INI
// reading takes invalid UTF-8, NUL bytes and a file cut short without
// complaint; the next write would then keep only what it understood.
std::optional<QString> whyNotWholeText(const QByteArray &content)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Decoding happens once the result becomes a text.
    const QString text = utf8.decode(content);
    if (utf8.hasError() || content.contains('\0'))
        return QStringLiteral("it is not UTF-8 text");
    if (!content.isEmpty() && !content.endsWith('\n'))
        return QStringLiteral("it ends in the middle of a line");
    // Whole lines after the last one were added by hand: the writer ends
    // every file with it, so only a file without it was cut.
    if (content.startsWith(s_firstLine) && !content.endsWith('\n' + s_lastLine)
        && !content.contains('\n' + s_lastLine))
        return QStringLiteral("it ends before its last line");
    return std::nullopt;
}

// The values of `content`, or why it cannot be used as settings.
std::optional<QSettings::SettingsMap> parse(const QByteArray &content, QString *why = nullptr)
{
    std::optional<QString> trouble = whyNotWholeText(content);
    std::optional<QSettings::SettingsMap> values;
    if (!trouble) {
        values = SettingsText::parse(content);
        if (!values)
            trouble = QStringLiteral("it is not an INI file QSettings can parse");
    }
    if (trouble && why)
        *why = *trouble;
    return values;
}

// The whole file, or the system's error number.
struct ReadResult {
    QByteArray content;
    int error = 0;
};
ReadResult readWhole(const QString &path)
{
    ReadResult result;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.error = errno;
        return result;
    }
    char buffer[16384];
    while (true) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            result.error = errno;
            break;
        }
        if (count == 0)
            break;
        result.content.append(buffer, count);
    }
    ::close(fd);
    return result;
}

int whyNotReplaced(const QString &path);

// QSettings forgets every value it read of a file before it reads it again:
// when the file cannot be read now, it is given the values last read or
// written instead, so the app keeps them (and its own changes on top).
bool keepHeld(const QString &path, QSettings::SettingsMap &map)
{
    // The values last handed to the file, whatever became of them: those
    // are the ones the app had.
    const SettingsWritesRegistry::FileState state = SettingsWritesRegistry::instance().state(path);
    map = state.pending ? state.pending->values : state.refused ? *state.refused : state.held;
    return !map.isEmpty();
}

bool readSettings(QIODevice &device, QSettings::SettingsMap &map)
{
    auto *file = qobject_cast<QFileDevice *>(&device);
    const QString path = file ? absolute(file->fileName()) : QString();
    // The last write ended before QSettings took the file's lock for this.
    SettingsWritesRegistry::instance().settle(path, whyNotReplaced);
    const QByteArray content = device.readAll();
    if (file && file->error() != QFileDevice::NoError) {
        // What the system answered is no judgement of the file.
        SettingsWritesRegistry::instance().readFailed(path, EIO);
        return keepHeld(path, map);
    }
    QString why;
    std::optional<QSettings::SettingsMap> values = parse(content, &why);
    if (!values) {
        // Changed under the running app (a line Qt cannot parse, a write cut
        // short): kept as it is for now and not written over, set aside at
        // the next start.
        qCWarning(lcSettingsFile) << "settings file cannot be read:" << why;
        SettingsWritesRegistry::instance().readFailed(path, s_notWholeText);
        return keepHeld(path, map);
    }
    SettingsWritesRegistry::instance().read(path, *values);
    map = std::move(*values);
    return true;
}

bool writeSettings(QIODevice &device, const QSettings::SettingsMap &map)
{
    // QSettings hands a QSaveFile, next to the file, that replaces the file
    // once this returns true and its data is synced; it must not when any
    // byte failed to reach the file, which QSaveFile itself does not notice
    // for the bytes it still buffers.
    auto *file = qobject_cast<QFileDevice *>(&device);
    if (!file)
        return false;
    const QString path = absolute(file->fileName());
    SettingsWritesRegistry &registry = SettingsWritesRegistry::instance();
    // The last write ended before QSettings took the file's lock for this.
    registry.settle(path, whyNotReplaced);
    if (!registry.mayWrite(path, map))
        return false;
    const QByteArray content = s_firstLine + SettingsText::write(map) + s_lastLine;
    if (::fchmod(file->handle(), 0600) != 0) {
        registry.writeFailed(path, map, errno);
        return false;
    }
    errno = 0;
    if (device.write(content) != content.size() || !file->flush()) {
        registry.writeFailed(path, map, errno != 0 ? errno : EIO);
        return false;
    }
    // QSaveFile syncs the data too when it commits, but keeps the cause of a
    // failure to itself; synced here, the sync at commit has nothing left
    // to fail on, and a failure here has its cause.
    struct stat info {};
    if (::fsync(file->handle()) != 0 || ::fstat(file->handle(), &info) != 0) {
        registry.writeFailed(path, map, errno);
        return false;
    }
    // Still the commit may fail (a file mounted over the settings cannot be
    // replaced): written only once this file is the one at the path.
    registry.handedOver(path, map, info.st_dev, info.st_ino);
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

// The settings the app holds for its default file.
std::weak_ptr<QSettings> &appSettings()
{
    static std::weak_ptr<QSettings> settings;
    return settings;
}

// Whether `path` is immutable or append-only (chattr +i, +a): then neither
// written nor replaced, whoever asks.
bool isProtected(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    int flags = 0;
    const bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL));
    ::close(fd);
    return set;
}

// What stands in the way of a write of the settings to `path`, looked for
// in the order QSettings meets it: the file's place, the file, its folder,
// the room on the disk; `otherwise` when nothing is found.
int whyNoWrite(const QString &path, int otherwise)
{
    const QByteArray name = QFile::encodeName(path);
    QString target = path;
    struct stat link {};
    if (::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode))
        target = QFileInfo(path).symLinkTarget(); // QSaveFile writes where the link leads
    const QByteArray targetName = QFile::encodeName(target);
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    struct stat info {};
    const bool exists = ::stat(targetName.constData(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode))
        return EISDIR;
    struct statx place {};
    if (exists && ::statx(AT_FDCWD, targetName.constData(), 0, STATX_BASIC_STATS, &place) == 0
        && (place.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (place.stx_attributes & STATX_ATTR_MOUNT_ROOT))
        return EBUSY;
    if (exists && isProtected(target))
        return s_protected;
    if (exists && ::access(targetName.constData(), W_OK) != 0) {
        if (errno == EACCES && info.st_uid != ::geteuid())
            return s_otherOwner;
        return errno;
    }
    struct stat folderInfo {};
    if (::stat(folder.constData(), &folderInfo) != 0)
        return errno == ENOENT || errno == ENOTDIR ? s_noFolder : errno;
    if (isProtected(QFile::decodeName(folder)))
        return s_protected;
    if (::access(folder.constData(), W_OK) != 0)
        return errno == EACCES ? s_folderReadOnly : errno;
    // A sticky folder (as /tmp) lets only a file's owner replace it.
    if (exists && (folderInfo.st_mode & S_ISVTX) && info.st_uid != ::geteuid() && folderInfo.st_uid != ::geteuid()
        && ::geteuid() != 0)
        return s_otherOwner;
    struct statvfs room {};
    if (::statvfs(folder.constData(), &room) == 0
        && ((room.f_blocks != 0 && (::geteuid() == 0 ? room.f_bfree : room.f_bavail) == 0)
            || (room.f_files != 0 && room.f_favail == 0)))
        return ENOSPC;
    // The lock file and the new file: a few bytes of a file of its own, as
    // QSettings writes them, tell a full quota or a size limit.
    const int probe = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (probe < 0)
        return errno == EOPNOTSUPP || errno == EISDIR ? otherwise : errno;
    const char bytes[64] = {};
    int cause = otherwise;
    if (::write(probe, bytes, sizeof bytes) != ssize_t(sizeof bytes) || ::fsync(probe) != 0)
        cause = errno != 0 ? errno : EIO;
    ::close(probe);
    return cause;
}

int whyNotLocked(const QString &path)
{
    return whyNoWrite(path, s_notLocked);
}

int whyNotReplaced(const QString &path)
{
    return whyNoWrite(path, s_notReplaced);
}

// The cause of a failed read or write, in the user's language; an error
// the tables do not know by its number.
QString describeCause(int cause)
{
    switch (cause) {
    case s_notLocked:
        return lokalizuj(QStringLiteral("soubor nejde zamknout pro zápis"));
    case s_notWholeText:
        return lokalizuj(QStringLiteral("soubor mezitím změnil jiný program a není celý"));
    case s_notReplaced:
        return lokalizuj(QStringLiteral("nový soubor nešlo dát na místo starého"));
    case s_protected:
        return lokalizuj(QStringLiteral("soubor nebo jeho složka je chráněná proti změnám (chattr +i nebo +a)"));
    case s_otherOwner:
        return lokalizuj(QStringLiteral("soubor patří jinému uživateli"));
    case s_folderReadOnly:
        return lokalizuj(QStringLiteral("do složky souboru nejde zapisovat"));
    case s_noFolder:
        return lokalizuj(QStringLiteral("složka souboru neexistuje"));
    case EISDIR:
        return lokalizuj(QStringLiteral("na místě souboru je složka"));
    case EBUSY:
        return lokalizuj(QStringLiteral("přes soubor je připojený jiný soubor (mount)"));
    case EMFILE:
    case ENFILE:
        return lokalizuj(QStringLiteral("je otevřeno příliš mnoho souborů"));
    case ENOMEM:
        return lokalizuj(QStringLiteral("nedostatek paměti"));
    case ENOENT:
    case ENOTDIR:
        return lokalizuj(QStringLiteral("soubor nebo jeho složka neexistuje"));
    case ELOOP:
        return lokalizuj(QStringLiteral("odkazy na soubor vedou v kruhu"));
    case ENOSPC:
        return lokalizuj(QStringLiteral("na disku není místo"));
    case EDQUOT:
        return lokalizuj(QStringLiteral("je vyčerpaná kvóta disku"));
    case EFBIG:
        return lokalizuj(QStringLiteral("soubor je příliš velký"));
    case EACCES:
    case EPERM:
        return lokalizuj(QStringLiteral("chybí oprávnění"));
    case EROFS:
        return lokalizuj(QStringLiteral("disk je jen pro čtení"));
    case EIO:
        return lokalizuj(QStringLiteral("chyba čtení nebo zápisu na disku"));
    default:
        return lokalizuj(QStringLiteral("systémová chyba %d"), QVariantList{cause});
    }
}

} // namespace

QString SettingsFile::defaultPath()
{
    return QSettings(settingsFormat(), QSettings::UserScope, QCoreApplication::organizationName(),
                     QCoreApplication::applicationName())
        .fileName();
}

int SettingsFile::removeStaleScratch()
{
    // Earlier versions turned the settings into text through files in a
    // folder of their own; a killed app left it behind.
    static const QRegularExpression scratchFile(QStringLiteral("^\\d+\\.ini(\\.lock)?$"));
    QStringList bases{QDir::tempPath()};
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        bases.prepend(runtime);
    int removed = 0;
    for (const QString &base : std::as_const(bases)) {
        const QFileInfoList folders = QDir(base).entryInfoList({QStringLiteral("mivora-settings-??????")},
                                                               QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QFileInfo &folder : folders) {
            if (folder.isSymLink() || folder.ownerId() != ::getuid())
                continue;
            QDir dir(folder.absoluteFilePath());
            for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
                if (scratchFile.match(name).hasMatch())
                    dir.remove(name);
            }
            // Anything else in it is not ours: the folder stays.
            if (QDir(base).rmdir(folder.fileName()))
                ++removed;
        }
    }
    return removed;
}

SettingsFile::Opened SettingsFile::open(const QString &path)
{
    if (const int removed = removeStaleScratch())
        qCInfo(lcSettingsFile) << "removed" << removed << "scratch folders of earlier versions";
    ArchiveFile file(path);
    QString problem;
    SettingsWritesRegistry::instance().forget(absolute(path));
    const QFileInfo info(path);
    // A link that leads nowhere yet (a dotfiles repository not checked out)
    // is left as it is, as QSettings leaves it: writes go where it leads,
    // and are refused until there is a folder there.
    const bool dangling = info.isSymLink() && !info.exists();
    if (dangling)
        qCInfo(lcSettingsFile) << "settings file" << path << "is a link to" << info.symLinkTarget()
                               << "which does not exist yet";
    if ((info.exists() || info.isSymLink()) && !dangling) {
        // The file itself, not what QSettings may have kept of it.
        std::optional<QString> why;
        if (info.isDir()) {
            why = QStringLiteral("it is a folder");
        } else {
            const ReadResult read = readWhole(path);
            if (read.error == ENOENT || read.error == ELOOP || read.error == EISDIR) {
                why = QStringLiteral("it cannot be opened for reading");
            } else if (read.error != 0) {
                // No room, no permission, the disk: nothing wrong with the
                // file, which is neither moved nor written over.
                qCWarning(lcSettingsFile) << "settings file" << path << "cannot be read now:" << qt_error_string(read.error);
                SettingsWritesRegistry::instance().readFailed(absolute(path), read.error);
            } else {
                QString reason;
                if (!parse(read.content, &reason))
                    why = reason;
            }
        }
        if (why) {
            qCWarning(lcSettingsFile) << "settings file" << path << "cannot be used:" << *why;
            if (file.setAside()) {
                qCWarning(lcSettingsFile) << "and cannot be moved aside; no settings are kept this run";
                const QString pattern = lokalizuj(QStringLiteral(
                    "Soubor nastavení %@ nejde přečíst ani odložit stranou. Mivora běží s výchozím nastavením a nic do něj neukládá."));
                Opened opened{throwawaySettings(), formatText(pattern, {path}), std::make_shared<SettingsWrites>(path)};
                if (absolute(path) == absolute(defaultPath()))
                    appSettings() = opened.settings;
                return opened;
            }
            const QString pattern = lokalizuj(QStringLiteral(
                "Soubor nastavení %1$@ nešel přečíst. Mivora ho odložila jako %2$@ a začala s výchozím nastavením."));
            problem = formatText(pattern, {path, QFileInfo(file.setAsidePath()).fileName()});
        } else if ((info.permissions() & s_groupOrOthers) && !QFile::setPermissions(path, s_ownerOnly)) {
            qCWarning(lcSettingsFile) << "settings file" << path << "could not be made the owner's only";
        }
    }
    if (!QFileInfo::exists(path) && !dangling) {
        if (const std::optional<QString> error = file.zapis(QByteArray())) {
            // The first write still creates it, the owner's only.
            qCWarning(lcSettingsFile) << "settings file" << path << "could not be created:" << *error;
        }
    }
    Opened opened{read(path), problem, std::make_shared<SettingsWrites>(path)};
    opened.writes->watch(opened.settings.get());
    if (absolute(path) == absolute(defaultPath()))
        appSettings() = opened.settings;
    return opened;
}

std::unique_ptr<QSettings> SettingsFile::read(const QString &path)
{
    auto settings = std::make_unique<QSettings>(path.isEmpty() ? defaultPath() : path, settingsFormat());
    settings->setFallbacksEnabled(false);
    return settings;
}

const QSettings &SettingsFile::shared()
{
    if (const std::shared_ptr<QSettings> app = appSettings().lock())
        return *app;
    // Before the app opened its settings, or without an app: the file as it
    // stands now. No app object holds unwritten values of it to retry.
    static std::unique_ptr<QSettings> reader;
    reader = read();
    return *reader;
}

SettingsWrites::SettingsWrites(QString path, QObject *parent) : QObject(parent), m_path(absolute(path))
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &SettingsWrites::retry);
    if (QCoreApplication *app = QCoreApplication::instance()) {
        // The values the disk refused get one more try before the app ends.
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            if (m_settings && SettingsWritesRegistry::instance().state(m_path).writeTrouble) {
                SettingsWritesRegistry::instance().allowRetry(m_path);
                m_settings->sync();
            }
        });
    }
    SettingsWritesRegistry::instance().add(this);
    update();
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
    SettingsWritesRegistry &registry = SettingsWritesRegistry::instance();
    registry.settle(m_path, whyNotReplaced);
    registry.checked(m_path, values, whyNotLocked);
    update();
}

void SettingsWrites::retry()
{
    m_nextDelay = std::min(m_nextDelay * 2, lastRetry);
    SettingsWritesRegistry &registry = SettingsWritesRegistry::instance();
    if (registry.state(m_path).readTrouble) {
        const ReadResult read = readWhole(m_path);
        if (read.error != 0 && read.error != ENOENT) {
            update();
            return;
        }
        if (const std::optional<QSettings::SettingsMap> values = parse(read.content)) {
            registry.read(m_path, *values);
            // QSettings reads the file again once its time differs from the
            // one it saw; the content stays as it is.
            ::utimensat(AT_FDCWD, QFile::encodeName(m_path).constData(), nullptr, 0);
        }
    }
    registry.allowRetry(m_path);
    if (m_settings) {
        m_settings->sync();
        checkFile();
    } else {
        update();
    }
}

void SettingsWrites::update()
{
    const SettingsWritesRegistry::FileState state = SettingsWritesRegistry::instance().state(m_path);
    QString text;
    if (state.readTrouble) {
        const QString pattern = lokalizuj(QStringLiteral(
            "Soubor nastavení %1$@ teď nejde přečíst (%2$@). Mivora ho nepřepíše a načte ho, jakmile to půjde."));
        text = formatText(pattern, {m_path, describeCause(*state.readTrouble)});
    } else if (state.writeTrouble) {
        const QString pattern = lokalizuj(QStringLiteral(
            "Nastavení se nepodařilo uložit do %1$@ (%2$@). Soubor zůstal beze změny, Mivora to zkusí znovu."));
        text = formatText(pattern, {m_path, describeCause(*state.writeTrouble)});
    }
    if (state.readTrouble || state.writeTrouble) {
        if (!m_retry.isActive())
            m_retry.start(m_nextDelay);
    } else {
        m_retry.stop();
        m_nextDelay = firstRetry;
    }
    if (text == m_problem)
        return;
    m_problem = std::move(text);
    Q_EMIT problemChanged();
}
