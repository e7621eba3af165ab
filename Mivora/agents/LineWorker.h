#pragma once

#include <QByteArrayView>
#include <QCoro/QCoroTask>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/// Reads the standard output of one agent run on a thread of its own, from
/// a pipe of its own, and hands each line to the handler there, in order.
/// The main thread does nothing per line nor per byte: reading a line
/// (splitting it off, parsing it, cleaning what it says) takes as long as
/// the line is, and an agent decides how long that is.
///
/// The thread reads only as fast as it handles what it read, so nothing
/// waits in memory beyond one read and the unfinished line: the pipe fills,
/// and the agent waits.
class LineWorker
{
public:
    using Batch = std::function<void()>;
    /// One line's bytes as the agent printed them, without the newline.
    using Line = std::function<void(QByteArrayView)>;

    /// Bytes read at once.
    static constexpr qsizetype s_readSize = 256 * 1024;
    /// What the pipe holds, where the system allows it (1 MiB is the
    /// usual most without privileges).
    static constexpr int s_pipeSize = 1024 * 1024;

    /// `beforeBatch` runs on the thread before the lines of each read,
    /// `line` for each line that is not empty, `afterBatch` (when set) once
    /// they are all handled, and after the last line; a line keeps its
    /// first `lineLimit` bytes, the rest is read and dropped. Throws
    /// std::system_error when no pipe or thread can be had.
    LineWorker(qsizetype lineLimit, Batch beforeBatch, Line line, Batch afterBatch = {});
    /// Drops what was not yet read and waits for the line in hand.
    ~LineWorker();
    LineWorker(const LineWorker &) = delete;
    LineWorker &operator=(const LineWorker &) = delete;

    /// The write end of the pipe, for the child's standard output; the
    /// caller owns it. Only the first call gives it.
    [[nodiscard]] int takeWriteEnd();
    /// Once the child has ended: reads what the pipe holds now (a process
    /// the child left behind does not keep it open longer), hands on the
    /// last line also without its newline, and is done once every line is
    /// handled. Resumes on the caller's thread.
    [[nodiscard]] QCoro::Task<> finish();

private:
    void run();
    /// One read of at most `most` bytes: how many, 0 when none wait, -1 at
    /// the pipe's end.
    qsizetype readOnce(std::vector<char> &chunk, qsizetype most);
    /// Marks the output finished and resumes what waits for it.
    void finishWaiters();
    void take(const char *data, qsizetype size);
    void keep(const char *data, qsizetype size);
    void hand(QByteArrayView line);
    void wake();

    qsizetype m_lineLimit;
    Batch m_beforeBatch;
    Line m_line;
    Batch m_afterBatch;
    int m_read = -1;
    int m_write = -1;
    int m_wake = -1;          // an eventfd: finish, or stop
    std::string m_unfinished; // the thread's: the line after the last newline
    std::mutex m_lock;
    std::vector<std::function<void()>> m_whenFinished; // what finish waits for
    bool m_finishing = false;
    bool m_finished = false;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};
