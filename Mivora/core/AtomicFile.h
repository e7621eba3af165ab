#pragma once

#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

#include <optional>

/// Writes whole files so that a reader finds the old content or the new one,
/// never a mix, and so that a write the disk refused is reported before the
/// old file is replaced. QSaveFile cannot be trusted with the latter: in Qt
/// 6.4 its commit() succeeds when flushing its buffer fails (a full disk),
/// leaving an empty or cut file in place of the old one.
namespace AtomicFile {

/// Who may read the written file.
enum class Mode {
    /// The owner only (0600), whatever the replaced file allowed.
    OwnerOnly,
    /// A replaced file's permissions; a new file is the owner's only.
    KeepExisting,
};

/// Why a write failed: the step, and the system's error number.
struct Error {
    QFileDevice::FileError kind = QFileDevice::UnspecifiedError;
    int code = 0;

    /// The system's own words for `code` ("No space left on device").
    [[nodiscard]] QString reason() const;
};

/// Writes `content` to a temporary file next to `path`, syncs it to disk and
/// renames it over `path` (the target of a symbolic link when `path` is one),
/// then syncs the folder. The folder must exist. Where the file system allows
/// it the temporary file has no name until the moment of the rename, so a
/// writer killed half-way leaves nothing behind. On failure (a failed sync
/// included) the temporary file is removed; the old file is untouched unless
/// only the folder's sync failed.
[[nodiscard]] std::optional<Error> write(const QString &path, QByteArrayView content, Mode mode = Mode::OwnerOnly);

/// Removes the temporary files that writes of `path` left when their process
/// died: ours by name, this user's, older than a few seconds and held by no
/// live writer. Call it once at start, before the first write. Returns how
/// many were removed.
int removeStaleTemporaries(const QString &path);

} // namespace AtomicFile
