#pragma once

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace mivoratest {

/// Claude Code's lock on a file of its own (the folder `lock`), held by a
/// holder that renews it as Claude Code does, until release(), the end, or
/// `heldFor` when given.
class RenewedLock
{
public:
    explicit RenewedLock(QByteArray lock, std::chrono::milliseconds heldFor = std::chrono::milliseconds::max())
        : m_lock(std::move(lock))
    {
        m_made = ::mkdir(m_lock.constData(), 0700) == 0;
        const auto until = heldFor == std::chrono::milliseconds::max() ? std::chrono::steady_clock::time_point::max()
                                                                       : std::chrono::steady_clock::now() + heldFor;
        m_thread = std::thread([this, until] {
            while (!m_done.load() && std::chrono::steady_clock::now() < until) {
                ::utimensat(AT_FDCWD, m_lock.constData(), nullptr, 0);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            ::rmdir(m_lock.constData());
        });
    }
    ~RenewedLock() { release(); }
    RenewedLock(const RenewedLock &) = delete;
    RenewedLock &operator=(const RenewedLock &) = delete;

    /// Whether the lock was free to take.
    [[nodiscard]] bool made() const { return m_made; }

    void release()
    {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    QByteArray m_lock;
    bool m_made = false;
    std::atomic_bool m_done = false;
    std::thread m_thread;
};

} // namespace mivoratest
