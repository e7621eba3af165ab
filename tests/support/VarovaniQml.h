#pragma once

#include <QStringList>
#include <QtGlobal>

namespace mivoratest {

/// Collects what QML warned of (bindings that failed, types missing) while
/// it lives; each warning is still printed. UI tests fail on any.
class VarovaniQml
{
public:
    VarovaniQml()
    {
        seznam().clear();
        puvodni() = qInstallMessageHandler(&zachyt);
    }
    ~VarovaniQml() { qInstallMessageHandler(puvodni()); }
    VarovaniQml(const VarovaniQml &) = delete;
    VarovaniQml &operator=(const VarovaniQml &) = delete;

    [[nodiscard]] static QStringList &seznam()
    {
        static QStringList s_seznam;
        return s_seznam;
    }

private:
    static QtMessageHandler &puvodni()
    {
        static QtMessageHandler s_puvodni = nullptr;
        return s_puvodni;
    }

    static void zachyt(QtMsgType typ, const QMessageLogContext &kontext, const QString &zprava)
    {
        if (typ != QtDebugMsg && typ != QtInfoMsg && zprava.contains(QStringLiteral(".qml:")))
            seznam() << zprava;
        if (puvodni())
            puvodni()(typ, kontext, zprava);
    }
};

} // namespace mivoratest
