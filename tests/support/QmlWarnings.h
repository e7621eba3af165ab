#pragma once

#include <QStringList>
#include <QtGlobal>

namespace mivoratest {

/// Collects what QML warned of (bindings that failed, types missing) while
/// it lives; each warning is still printed. UI tests fail on any.
class QmlWarnings
{
public:
    QmlWarnings()
    {
        list().clear();
        previous() = qInstallMessageHandler(&capture);
    }
    ~QmlWarnings() { qInstallMessageHandler(previous()); }
    QmlWarnings(const QmlWarnings &) = delete;
    QmlWarnings &operator=(const QmlWarnings &) = delete;

    [[nodiscard]] static QStringList &list()
    {
        static QStringList s_list;
        return s_list;
    }

private:
    static QtMessageHandler &previous()
    {
        static QtMessageHandler s_previous = nullptr;
        return s_previous;
    }

    static void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type != QtDebugMsg && type != QtInfoMsg && message.contains(QStringLiteral(".qml:")))
            list() << message;
        if (previous())
            previous()(type, context, message);
    }
};

} // namespace mivoratest
