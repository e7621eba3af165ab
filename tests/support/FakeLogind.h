#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

#include <vector>

/// A fake systemd-logind manager: hands out inhibitor descriptors (one end of
/// a pipe each, so the test can see when the holder closes its end) and can
/// emit PrepareForSleep.
class FakeLogind : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    struct Inhibitor {
        QString what, who, why, mode;
        int watchFd = -1;
    };

    explicit FakeLogind(QObject *parent = nullptr) : QObject(parent) {}
    ~FakeLogind() override;

    /// Registers the object and the name org.freedesktop.login1 on `bus`.
    bool publish(QDBusConnection bus);

    bool refuse = false;
    const std::vector<Inhibitor> &inhibitors() const { return m_inhibitors; }
    /// Inhibitors of that kind whose descriptor the holder still keeps open.
    int heldCount(const QString &what) const;
    /// Whether the holder keeps the inhibitor's descriptor open. Qt may
    /// release its last copy only when the event loop runs again.
    bool isHeld(size_t index) const;

public Q_SLOTS:
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why,
                                    const QString &mode);

Q_SIGNALS:
    void PrepareForSleep(bool start);
    void inhibitRequested();

private:
    std::vector<Inhibitor> m_inhibitors;
};
