#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

/// What the code acting on an agent's state files (the run's private state,
/// its taking-in, and the put-back of records that earlier versions left)
/// shares: folder descriptors opened without following links, a folder's
/// names, whole writes, and a bound on how deep JSON text nests. Nothing
/// here follows a link a run may have planted.
namespace StateFiles {

/// The folder `name` in `at`, or -1 (also where `name` is a link).
int openFolder(int at, const char *name);

/// The entries of the folder `fd`, from its start whatever read `fd`
/// before, in the order the file system gives; with their types (a
/// dirent's d_type) when `types` is given.
QList<QByteArray> namesIn(int fd, QList<unsigned char> *types = nullptr);
/// The same, sorted.
QList<QByteArray> sortedNamesIn(int fd);

/// Writes all of `data` to `fd`; false on an error.
bool writeAll(int fd, const char *data, qint64 size);
bool writeAll(int fd, const QByteArray &data);

/// Whether JSON text nests deeper than `depth` outside its strings: a scan
/// instead of the parser's callback, which makes a parse of a large file a
/// hundred times slower.
bool nestsDeeperThan(const QByteArray &bytes, int depth);

/// `bytes` as a JSON object, or none when they are no object or nest
/// deeper than `depth`.
std::optional<nlohmann::json> parseObject(const QByteArray &bytes, int depth = 512);

/// Copies `size` bytes of `in` to `out` (both at their start) the cheapest
/// way the file systems allow: a clone of the blocks, a copy inside the
/// kernel, and only then through a buffer. False on an error.
bool copyWhole(int in, int out, qint64 size);

/// Writes `length` bytes of `in` from `offset` at the position of `out`
/// (which may be opened to append), a piece at a time. False on an error.
bool appendRange(int in, qint64 offset, qint64 length, int out);

/// Whether `length` bytes of `a` from `offsetA` equal those of `b` from
/// `offsetB`, read a piece at a time.
bool sameRange(int a, qint64 offsetA, int b, qint64 offsetB, qint64 length);

/// A SHA-256 of the `length` bytes of `fd` before `end`; empty when they
/// cannot be read.
QByteArray hashBefore(int fd, qint64 end, qint64 length);

/// The lock Claude Code takes around each change of a file of its own: a
/// folder named after the file with ".lock", made with mkdir, taken over
/// once its time is 10 s old (its holder renews it meanwhile). Held while
/// this lives.
class ConfigLock
{
public:
    /// Waits up to `waitMs` for the lock of `file`; isHeld() says whether it came.
    explicit ConfigLock(const QString &file, int waitMs = 15000);
    ~ConfigLock();
    ConfigLock(const ConfigLock &) = delete;
    ConfigLock &operator=(const ConfigLock &) = delete;
    [[nodiscard]] bool isHeld() const { return m_held; }

private:
    QByteArray m_path;
    bool m_held = false;
};

} // namespace StateFiles
