#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <optional>
#include <sys/types.h>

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

/// How long a wait for a lock may last: until a moment at most, and no
/// longer once `stop` is set (the app quits).
struct Wait {
    std::chrono::steady_clock::time_point until;
    const std::atomic_bool *stop = nullptr;

    /// For `time` from now.
    static Wait upTo(std::chrono::milliseconds time, const std::atomic_bool *stop = nullptr);
    /// One try, no wait.
    static Wait none();
    [[nodiscard]] bool stopped() const { return stop && stop->load(); }
};

/// The lock Claude Code takes around each change of a file of its own: a
/// folder named after the file with ".lock", made with mkdir, taken over
/// once its holder stopped renewing it for 10 s. Held while this lives.
///
/// Every wait ends by its deadline, whatever lies where the lock goes: a
/// file or a link there is no lock any holder releases, nor is a stale
/// folder that cannot be removed, and neither is waited for; a folder whose
/// date lies ahead is taken over once it went unrenewed for 10 s by this
/// process's own clock.
class ConfigLock
{
public:
    static constexpr std::chrono::milliseconds s_wait{15000};

    enum class Outcome {
        Held,
        Busy,       // its holder kept it till the deadline
        NotALock,   // a file, a link or the like stands where the lock goes
        Stuck,      // stale, and cannot be removed
        CannotMake, // mkdir failed for another cause than the lock
        Stopped,    // the wait was stopped
    };

    ConfigLock(const QString &file, const Wait &wait);
    explicit ConfigLock(const QString &file) : ConfigLock(file, Wait::upTo(s_wait)) {}
    ConfigLock(const QString &file, int waitMs) : ConfigLock(file, Wait::upTo(std::chrono::milliseconds(waitMs))) {}
    ~ConfigLock();
    ConfigLock(const ConfigLock &) = delete;
    ConfigLock &operator=(const ConfigLock &) = delete;
    [[nodiscard]] bool isHeld() const { return m_outcome == Outcome::Held; }
    [[nodiscard]] Outcome outcome() const { return m_outcome; }
    /// Whether a later try may get it: its holder may release it, or room
    /// may come.
    [[nodiscard]] bool mayComeLater() const;
    /// Why it did not come, in Czech, naming the lock; empty when held.
    [[nodiscard]] QString reason() const;

private:
    QByteArray m_path;
    Outcome m_outcome = Outcome::Busy;
    int m_error = 0;       // errno of a failed removal or mkdir
    mode_t m_found = 0;    // what stands there instead of a lock
    qint64 m_waitedMs = 0; // how long a busy lock was waited for
};

/// A system error in Czech words, for the user.
QString systemErrorText(int error);

} // namespace StateFiles
