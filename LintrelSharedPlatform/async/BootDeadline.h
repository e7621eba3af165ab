#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

/// A single-shot time limit measured on BootClock, so time asleep counts.
/// An event-loop timer wakes it; it then compares boot time with its
/// deadline and either fires or waits for the rest. A timer does not wake
/// during suspend, so `recheckAll` runs on wake-up and fires every deadline
/// that passed meanwhile. Lives and fires on its own thread.
class BootDeadline : public QObject
{
    Q_OBJECT
public:
    explicit BootDeadline(QObject *parent = nullptr);
    ~BootDeadline() override;

    /// (Re)starts with `limit` from now.
    void start(std::chrono::milliseconds limit);
    void stop();
    [[nodiscard]] bool isActive() const { return m_active; }

    /// Compares every running deadline with the boot clock now (each on its
    /// own thread); call when the machine wakes up.
    static void recheckAll();

Q_SIGNALS:
    void expired();

private:
    void check();

    QTimer m_timer;
    std::chrono::milliseconds m_deadline{0};
    bool m_active = false;
};
