#include "WindowFolderPicker.h"

#include "LintrelSharedPlatform/async/OneShot.h"

#include <QDir>

namespace {

using Reply = OneShot<std::optional<QStringList>>;

// Made outside the coroutine: the closure holds the shot by value.
std::function<void(std::optional<QStringList>)> odpovidac(Reply odpoved)
{
    return [odpoved](std::optional<QStringList> slozky) { odpoved.resolve(std::move(slozky)); };
}

} // namespace

WindowFolderPicker::~WindowFolderPicker()
{
    zruseno();
}

QCoro::Task<std::optional<QStringList>> WindowFolderPicker::pick(QString tlacitko, QString zprava,
                                                                 std::optional<QString> pocatecniSlozka)
{
    zruseno();
    const Reply odpoved;
    m_odpovez = odpovidac(odpoved);
    Q_EMIT otevrit(tlacitko, zprava, pocatecniSlozka ? QUrl::fromLocalFile(*pocatecniSlozka) : home());
    std::optional<QStringList> vysledek = co_await odpoved.wait();
    co_return vysledek;
}

QUrl WindowFolderPicker::home()
{
    return QUrl::fromLocalFile(QDir::homePath());
}

void WindowFolderPicker::vybrano(const QUrl &slozka)
{
    if (auto odpovez = std::exchange(m_odpovez, nullptr)) {
        if (slozka.isLocalFile())
            odpovez(QStringList{slozka.toLocalFile()});
        else
            odpovez(std::nullopt);
    }
}

void WindowFolderPicker::zruseno()
{
    if (auto odpovez = std::exchange(m_odpovez, nullptr))
        odpovez(std::nullopt);
}
