/*
 * Bridges an awaited folder request to a dialog shown by QML. pick stores a one-time responder,
 * emits otevrit and suspends until chosen or zruseno calls that responder. Only one request is
 * open at a time: starting another, or destroying the picker, answers the older one with no
 * folder. The static helpers turn preferred or typed paths into file URLs for the dialog.
 */
#include "WindowFolderPicker.h"

#include "LintrelSharedPlatform/async/OneShot.h"

#include <QDir>
#include <QFileInfo>

namespace {

using Reply = OneShot<std::optional<QStringList>>;

// Made outside the coroutine: the closure holds the shot by value.
std::function<void(std::optional<QStringList>)> odpovidac(Reply odpoved)
{
    // The responder resolves the reply that pick is waiting on.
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
    // Answers any still-open request with nullopt first, so its waiting coroutine resumes before
    // m_respond is replaced.
    zruseno();
    const Reply odpoved;
    m_respond = odpovidac(odpoved);
    Q_EMIT otevrit(tlacitko, zprava, pocatecniSlozka ? QUrl::fromLocalFile(*pocatecniSlozka) : home());
    std::optional<QStringList> vysledek = co_await odpoved.wait();
    co_return vysledek;
}

QUrl WindowFolderPicker::home()
{
    return QUrl::fromLocalFile(QDir::homePath());
}

QUrl WindowFolderPicker::startFolder(const QString &preferred)
{
    const QFileInfo folder(preferred);
    if (preferred.isEmpty() || !folder.isAbsolute() || !folder.isDir())
        return home();
    return QUrl::fromLocalFile(folder.absoluteFilePath());
}

QUrl WindowFolderPicker::typedFolder(const QString &typed, const QUrl &base)
{
    QString path = typed.trimmed();
    if (path.isEmpty())
        return {};
    if (path == u"~")
        path = QDir::homePath();
    else if (path.startsWith(u"~/"))
        path = QDir::homePath() + path.mid(1);
    else if (QDir::isRelativePath(path))
        path = QDir(base.toLocalFile()).filePath(path);
    // cleanPath folds ".." and duplicate slashes, so "/tmp/a/../b" is checked as "/tmp/b".
    const QFileInfo folder(QDir::cleanPath(path));
    if (!folder.isDir())
        return {};
    return QUrl::fromLocalFile(folder.absoluteFilePath());
}

void WindowFolderPicker::chosen(const QUrl &slozka)
{
    // std::exchange empties m_respond before the call, so a second answer to the same request is
    // ignored. A URL that is not a local file counts as a cancel.
    if (auto respond = std::exchange(m_respond, nullptr)) {
        if (slozka.isLocalFile())
            respond(QStringList{slozka.toLocalFile()});
        else
            respond(std::nullopt);
    }
}

void WindowFolderPicker::zruseno()
{
    if (auto respond = std::exchange(m_respond, nullptr))
        respond(std::nullopt);
}
