/*
 * Fakes the portal's Inhibit call. Each accepted call appends an InhibitRecord and registers a
 * FakePortalRequest at the request path, and that object's Close marks the record released. With
 * refuse set, calls fail with AccessDenied instead.
 */
#include "FakePortalInhibit.h"

#include <QDBusError>
#include <QDBusMessage>

namespace {

class FakePortalRequest : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")

public:
    // Holds the vector and an index rather than a pointer to the element, so later push_backs that
    // move the elements leave it valid.
    FakePortalRequest(std::vector<InhibitRecord> &records, size_t index) : m_records(records), m_index(index) {}

public Q_SLOTS:
    void Close() { m_records.at(m_index).released = true; }

private:
    std::vector<InhibitRecord> &m_records;
    size_t m_index;
};

} // namespace

bool FakePortalInhibit::publish(QDBusConnection bus)
{
    return bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this, QDBusConnection::ExportAllSlots)
        && bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

QDBusObjectPath FakePortalInhibit::Inhibit(const QString &window, uint flags, const QVariantMap &options)
{
    Q_UNUSED(window);
    // After sendErrorReply, QtDBus ignores the value returned.
    if (refuse) {
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("inhibiting refused"));
        return {};
    }
    // The real portal names the request after the caller and its token.
    QString sender = message().service();
    // Example: sender :1.42 with handle_token t1 gives .../request/1_42/t1; without a handle_token
    // the last segment is empty.
    sender.remove(QLatin1Char(':')).replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                             .arg(sender, options.value(QStringLiteral("handle_token")).toString());
    // The path doubles as the record's handle, and released starts false.
    m_records.push_back({{}, options.value(QStringLiteral("reason")).toString(), flags, path, false});
    auto request = std::make_unique<FakePortalRequest>(m_records, m_records.size() - 1);
    connection().registerObject(path, request.get(), QDBusConnection::ExportAllSlots);
    // Kept in m_requests so the registered object lives as long as this one.
    m_requests.push_back(std::move(request));
    return QDBusObjectPath(path);
}

#include "FakePortalInhibit.moc"
