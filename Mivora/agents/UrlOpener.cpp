#include "UrlOpener.h"

#include "LintrelShared/protocol/LintrelError.h"
#include "ProcessRunner.h"

#include <QDesktopServices>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcOtvirac, "mivora.agents.otvirac")

namespace {

// xdg-mime is a shell script reading a handful of small files; on a busy
// machine it takes a second or two.
constexpr double s_limitDotazu = 15.0;

class DesktopOpener final : public UrlOpener
{
public:
    QCoro::Task<bool> openUrl(QUrl adresa) override
    {
        // A folder always has the file manager.
        if (adresa.isLocalFile())
            co_return QDesktopServices::openUrl(adresa);
        // Qt (like any opener started in the background) reports success as
        // soon as xdg-open starts, whether or not an application takes the
        // scheme: on a desktop without Codex or Claude the button would do
        // nothing at all. Ask the registry first.
        if (!co_await hasHandler(adresa.scheme()))
            co_return false;
        // On some desktops xdg-open waits for the application: it runs on its own.
        QStringList argumenty;
        argumenty << adresa.toString(QUrl::FullyEncoded);
        co_return QProcess::startDetached(QStringLiteral("xdg-open"), argumenty);
    }
};

} // namespace

UrlOpener &UrlOpener::systemOpener()
{
    static DesktopOpener s_otvirac;
    return s_otvirac;
}

QCoro::Task<bool> UrlOpener::hasHandler(QString scheme)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (scheme.isEmpty() || program.isEmpty()) {
        qCWarning(lcOtvirac) << "cannot ask for a handler of" << scheme << "(is xdg-utils installed?)";
        co_return false;
    }
    QStringList argumenty;
    argumenty << QStringLiteral("query") << QStringLiteral("default") << QStringLiteral("x-scheme-handler/") + scheme;
    ProcessRunner beh;
    VysledekProcesu vysledek;
    try {
        vysledek = co_await beh.spustit(program, std::move(argumenty), std::nullopt,
                                        QProcessEnvironment::systemEnvironment(), s_limitDotazu);
    } catch (const lintrel::LintrelError &) {
        qCWarning(lcOtvirac) << "xdg-mime did not start";
        co_return false;
    }
    // A stale entry for an application that is gone gives no name.
    const bool ma = !vysledek.vyprselCas && vysledek.navratovyKod == 0 && !vysledek.stdOut.trimmed().isEmpty();
    if (!ma)
        qCInfo(lcOtvirac) << "no application handles" << scheme;
    co_return ma;
}
