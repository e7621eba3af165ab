#include "Dockej.h"

#include <QElapsedTimer>
#include <QTimer>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

namespace {

[[nodiscard]] QCoro::Task<bool> cekani(std::function<bool()> podminka, std::chrono::milliseconds limit)
{
    QElapsedTimer hodiny;
    hodiny.start();
    while (!podminka()) {
        if (hodiny.elapsed() > limit.count())
            co_return false;
        QTimer krok;
        krok.setSingleShot(true);
        krok.start(std::chrono::milliseconds(2));
        co_await krok;
    }
    co_return true;
}

} // namespace

bool dockej(const std::function<bool()> &podminka, std::chrono::milliseconds limit)
{
    return QCoro::waitFor(cekani(podminka, limit));
}
