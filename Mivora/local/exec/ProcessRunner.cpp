#include "ProcessRunner.h"

#include "SberVystupu.h"

#include "LintrelSharedPlatform/async/BootDeadline.h"
#include "LintrelShared/protocol/LintrelError.h"

#include <QCoro/QCoroSignal>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include "LintrelSharedPlatform/async/OneShot.h"

#include <variant>

#include <csignal>
#include <memory>
#include <utility>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcProcessRunner, "mivora.processrunner")

namespace {

[[noreturn]] void selhaniStartu(const QString &binary, const QString &popis)
{
    throw lintrel::LintrelError::toolFailed(QFileInfo(binary).fileName().toStdString(),
                                            (QStringLiteral("Nepodařilo se spustit: ") + popis).toStdString());
}

} // namespace

ProcessRunner::Clock &ProcessRunner::Clock::real()
{
    class RealClock final : public Clock
    {
    public:
        void after(std::chrono::milliseconds prodleva, QObject *kontext, std::function<void()> akce) override
        {
            QTimer::singleShot(prodleva, Qt::PreciseTimer, kontext, std::move(akce));
        }
    };
    static RealClock s_hodiny;
    return s_hodiny;
}

ProcessRunner::ProcessRunner(QObject *parent)
    : ProcessRunner(Clock::real(), parent)
{
}

ProcessRunner::ProcessRunner(Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
}

ProcessRunner::~ProcessRunner()
{
    if (m_standardOutput >= 0)
        ::close(m_standardOutput);
}

void ProcessRunner::setStandardOutput(int descriptor)
{
    if (m_standardOutput >= 0)
        ::close(m_standardOutput);
    m_standardOutput = descriptor;
}

void ProcessRunner::signalGroup(qint64 pid, int signal)
{
    // The child leads its own process group (setsid in the child), so the
    // group id is its pid; fall back to the child alone should that fail.
    if (::kill(static_cast<pid_t>(-pid), signal) != 0)
        ::kill(static_cast<pid_t>(pid), signal);
}

void ProcessRunner::naplanujZabiti(qint64 pid, quint64 beh)
{
    // zrus may come from any thread; the timer lives on the runner's thread.
    QMetaObject::invokeMethod(this, [this, pid, beh] {
        m_clock.after(s_killDelay, this, [this, pid, beh] {
            QMutexLocker lock(&m_zamek);
            if (m_pid != pid || m_beh != beh)
                return; // ended meanwhile
            lock.unlock();
            qCDebug(lcProcessRunner) << "signal" << m_killSignal << "to process group" << pid;
            signalGroup(pid, m_killSignal);
        });
    });
}

QCoro::Task<VysledekProcesu> ProcessRunner::spustit(QString binary, QStringList args, std::optional<QString> cwd,
                                                    QProcessEnvironment env, double timeout, NaRadek naRadek,
                                                    ChildSetup childSetup)
{
    QPointer<ProcessRunner> self(this);
    auto proces = std::make_unique<QProcess>();
    proces->setProgram(binary);
    proces->setArguments(args);
    proces->setProcessEnvironment(env);
    if (cwd)
        proces->setWorkingDirectory(*cwd);
    proces->setStandardInputFile(QProcess::nullDevice());
    proces->setProcessChannelMode(QProcess::SeparateChannels);
    // The caller's own pipe replaces the one QProcess would read.
    const int ownOutput = std::exchange(m_standardOutput, -1);
    if (ownOutput >= 0)
        proces->setStandardOutputFile(QProcess::nullDevice());
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the closure's copy constructor
    proces->setChildProcessModifier([childSetup, ownOutput] {
        if (ownOutput >= 0 && ::dup2(ownOutput, STDOUT_FILENO) < 0)
            ::_exit(126);
        ::setsid();
        if (childSetup && !childSetup())
            ::_exit(126);
    });

    auto sber = std::make_shared<SberVystupu>(m_outputLimit, std::move(naRadek), m_keepLinedOutput);
    QProcess *p = proces.get();
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the closure's copy constructor
    connect(p, &QProcess::readyReadStandardOutput, p, [p, sber] { sber->prijmiVystup(p->readAllStandardOutput()); });
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the closure's copy constructor
    connect(p, &QProcess::readyReadStandardError, p, [p, sber] { sber->prijmiChyby(p->readAllStandardError()); });

    bool spusteno = false;
    bool selhalo = false;
    connect(p, &QProcess::started, p, [&spusteno] { spusteno = true; });
    connect(p, &QProcess::errorOccurred, p, [&selhalo](QProcess::ProcessError chyba) {
        if (chyba == QProcess::FailedToStart)
            selhalo = true;
    });

    {
        QMutexLocker lock(&m_zamek);
        m_pid = 0;
        m_zrusenoUzivatelem = false;
        m_startuje = true;
        m_ukoncitPoStartu = false;
        ++m_beh;
    }
    p->start(QIODevice::ReadOnly);
    // The child has its copy now (or none will run): the pipe ends when the
    // child's copies do.
    if (ownOutput >= 0)
        ::close(ownOutput);
    // Waiting through a plain connection: stateChanged carries QPrivateSignal,
    // which QCoro's generic signal awaiter binds as a null reference.
    while (!spusteno && !selhalo && p->state() != QProcess::NotRunning) {
        OneShot<std::monostate> zmena;
        const auto spojeni = connect(p, &QProcess::stateChanged, p, [zmena] { zmena.resolve({}); });
        co_await zmena.wait();
        disconnect(spojeni);
    }
    if (!spusteno || selhalo) {
        if (self) {
            QMutexLocker lock(&m_zamek);
            m_startuje = false;
        }
        const QString popis = p->errorString();
        qCDebug(lcProcessRunner) << "failed to start" << binary << popis;
        selhaniStartu(binary, popis);
    }
    const qint64 pid = p->processId();
    if (self) {
        // Output may be read, and a stop asked for, before the start is
        // known here; such a stop takes effect now.
        QMutexLocker lock(&m_zamek);
        m_pid = pid;
        m_startuje = false;
        const bool zrusit = m_zrusenoUzivatelem;
        const bool ukoncit = m_ukoncitPoStartu;
        const quint64 beh = m_beh;
        lock.unlock();
        if (zrusit || ukoncit)
            signalGroup(pid, SIGTERM);
        if (zrusit)
            naplanujZabiti(pid, beh);
    }

    // The time limit: SIGTERM to the group, SIGKILL a moment later if the
    // child still runs. The timer dies with the frame and the kill checks the
    // run it belongs to, so a child that ended in time never gets a signal.
    // Measured on the boot clock: a run that outlived its limit while the
    // machine slept ends at wake-up.
    BootDeadline limit;
    quint64 tentoBeh = 0;
    {
        QMutexLocker lock(&m_zamek);
        tentoBeh = m_beh;
    }
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the closure's copy constructor
    connect(&limit, &BootDeadline::expired, p, [p, sber, pid, tentoBeh, this] {
        if (p->state() == QProcess::NotRunning)
            return;
        sber->vyprselo = true;
        qCDebug(lcProcessRunner) << "time limit reached, SIGTERM to process group" << pid;
        signalGroup(pid, SIGTERM);
        naplanujZabiti(pid, tentoBeh);
    });
    limit.start(std::chrono::milliseconds(static_cast<qint64>(std::clamp(timeout * 1000.0, 0.0, 1e15))));

    if (p->state() != QProcess::NotRunning)
        co_await qCoro(p, &QProcess::finished);
    limit.stop();

    // QProcess has drained what the pipes held when the child ended and then
    // closed them; a grandchild that kept them open does not hold the run.
    sber->prijmiVystup(p->readAllStandardOutput());
    sber->prijmiChyby(p->readAllStandardError());
    sber->dokonciRadek();

    VysledekProcesu vysledek;
    if (self) {
        QMutexLocker lock(&m_zamek);
        m_pid = 0;
        vysledek.zruseno = m_zrusenoUzivatelem;
    }
    vysledek.navratovyKod = p->exitCode();
    vysledek.stdOut = sber->vystup();
    vysledek.stdErr = sber->chyby();
    vysledek.vyprselCas = sber->vyprselo;
    co_return vysledek;
}

bool ProcessRunner::zrus()
{
    QMutexLocker lock(&m_zamek);
    if (m_pid == 0) {
        if (!m_startuje)
            return false;
        // Starting: the signals go out as soon as the child's id is known.
        m_zrusenoUzivatelem = true;
        return true;
    }
    m_zrusenoUzivatelem = true;
    const qint64 pid = m_pid;
    const quint64 beh = m_beh;
    lock.unlock();
    qCDebug(lcProcessRunner) << "cancel: SIGTERM to process group" << pid;
    signalGroup(pid, SIGTERM);
    naplanujZabiti(pid, beh);
    return true;
}

qint64 ProcessRunner::processId()
{
    QMutexLocker lock(&m_zamek);
    return m_pid;
}

void ProcessRunner::ukoncit()
{
    QMutexLocker lock(&m_zamek);
    const qint64 pid = m_pid;
    if (pid == 0 && m_startuje)
        m_ukoncitPoStartu = true;
    lock.unlock();
    if (pid != 0)
        signalGroup(pid, SIGTERM);
}
