#include "LineWorker.h"

#include "LintrelSharedPlatform/async/OneShot.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <variant>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// An unfinished line's buffer past this is freed once its line is handled,
// so one huge line does not pin its memory for the rest of the run.
constexpr std::size_t s_keptBuffer = 1u << 20;

[[noreturn]] void failed(const char *what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

void closeIfOpen(int &descriptor)
{
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
}

} // namespace

LineWorker::LineWorker(qsizetype lineLimit, Batch beforeBatch, Line line, Batch afterBatch)
    : m_lineLimit(std::max<qsizetype>(lineLimit, 0))
    , m_beforeBatch(std::move(beforeBatch))
    , m_line(std::move(line))
    , m_afterBatch(std::move(afterBatch))
{
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0)
        failed("pipe2");
    m_read = ends[0];
    m_write = ends[1];
    // A larger pipe lets the agent write on while a read is handled, with
    // fewer wake-ups on both sides; where the system allows no more, the
    // default serves.
    [[maybe_unused]] const int size = ::fcntl(m_read, F_SETPIPE_SZ, s_pipeSize);
    // Only this end: the agent's writes block when the pipe is full.
    const int flags = ::fcntl(m_read, F_GETFL);
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (flags < 0 || ::fcntl(m_read, F_SETFL, flags | O_NONBLOCK) != 0 || m_wake < 0) {
        const int error = errno;
        closeIfOpen(m_read);
        closeIfOpen(m_write);
        closeIfOpen(m_wake);
        errno = error;
        failed("eventfd");
    }
    try {
        m_thread = std::thread([this] { run(); });
    } catch (...) {
        closeIfOpen(m_read);
        closeIfOpen(m_write);
        closeIfOpen(m_wake);
        throw;
    }
}

LineWorker::~LineWorker()
{
    m_stop = true;
    wake();
    m_thread.join();
    closeIfOpen(m_read);
    closeIfOpen(m_write);
    closeIfOpen(m_wake);
}

int LineWorker::takeWriteEnd()
{
    return std::exchange(m_write, -1);
}

void LineWorker::wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
}

QCoro::Task<> LineWorker::finish()
{
    OneShot<std::monostate> done;
    {
        std::lock_guard lock(m_lock);
        if (m_finished) {
            done.resolve({});
        } else {
            m_whenFinished.push_back([done] { done.resolve({}); });
            m_finishing = true;
        }
    }
    wake();
    co_await done.wait();
}

void LineWorker::run()
{
    std::vector<char> chunk(static_cast<std::size_t>(s_readSize));
    bool open = true; // the pipe has not ended
    bool finished = false;
    while (!m_stop.load(std::memory_order_relaxed)) {
        pollfd watched[2] = {{open && !finished ? m_read : -1, POLLIN, 0}, {m_wake, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break; // nothing can be waited on: the run's output ends here
        }
        if (m_stop.load(std::memory_order_relaxed))
            return;
        if ((watched[1].revents & POLLIN) != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(m_wake, &count, sizeof count);
        }
        if (watched[0].revents != 0)
            open = readOnce(chunk, s_readSize) >= 0;
        bool finishing = false;
        {
            std::lock_guard lock(m_lock);
            finishing = m_finishing && !finished;
        }
        if (!finishing)
            continue;
        // The child has ended: what it wrote is in the pipe. Only that much
        // is read; whatever it left behind may write on.
        int waiting = 0;
        if (open && ::ioctl(m_read, FIONREAD, &waiting) != 0)
            waiting = 0;
        while (open && waiting > 0 && !m_stop.load(std::memory_order_relaxed)) {
            const qsizetype got = readOnce(chunk, std::min<qsizetype>(waiting, s_readSize));
            open = got >= 0;
            if (got == 0)
                break;
            waiting -= static_cast<int>(got);
        }
        if (!m_unfinished.empty() && !m_stop.load(std::memory_order_relaxed)) {
            hand(m_unfinished);
            std::string().swap(m_unfinished);
            if (m_afterBatch)
                m_afterBatch();
        }
        finished = true;
        finishWaiters();
    }
    finishWaiters();
}

void LineWorker::finishWaiters()
{
    std::vector<std::function<void()>> waking;
    {
        std::lock_guard lock(m_lock);
        m_finished = true;
        waking.swap(m_whenFinished);
    }
    for (const auto &done : waking)
        done();
}

qsizetype LineWorker::readOnce(std::vector<char> &chunk, qsizetype most)
{
    const ssize_t got = ::read(m_read, chunk.data(), static_cast<std::size_t>(most));
    if (got < 0)
        return errno == EAGAIN || errno == EINTR ? 0 : -1;
    if (got == 0)
        return -1;
    // The bytes were all written before this: whatever the agent changed
    // before printing them is seen here.
    if (m_beforeBatch)
        m_beforeBatch();
    take(chunk.data(), static_cast<qsizetype>(got));
    if (m_afterBatch)
        m_afterBatch();
    return got;
}

void LineWorker::take(const char *data, qsizetype size)
{
    while (size > 0 && !m_stop.load(std::memory_order_relaxed)) {
        const auto *newline = static_cast<const char *>(std::memchr(data, '\n', static_cast<std::size_t>(size)));
        if (newline == nullptr) {
            keep(data, size);
            return;
        }
        const qsizetype length = newline - data;
        if (m_unfinished.empty()) {
            hand(QByteArrayView(data, std::min(length, m_lineLimit)));
        } else {
            keep(data, length);
            hand(m_unfinished);
            if (m_unfinished.capacity() > s_keptBuffer)
                std::string().swap(m_unfinished);
            else
                m_unfinished.clear();
        }
        data = newline + 1;
        size -= length + 1;
    }
}

void LineWorker::keep(const char *data, qsizetype size)
{
    const qsizetype room = m_lineLimit - static_cast<qsizetype>(m_unfinished.size());
    if (room > 0)
        m_unfinished.append(data, static_cast<std::size_t>(std::min(room, size)));
}

void LineWorker::hand(QByteArrayView line)
{
    if (!line.isEmpty())
        m_line(line);
}
