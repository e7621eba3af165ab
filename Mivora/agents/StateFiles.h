#pragma once

#include <QByteArray>
#include <QList>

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

} // namespace StateFiles
