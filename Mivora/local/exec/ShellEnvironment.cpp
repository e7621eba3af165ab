/*
 * Builds the search path and login environment that child programs get. loginPATH runs the user's
 * login shell in a confined probe with a command that prints a marked, NUL-separated environment
 * and then PATH. It merges that path with the app's own PATH and a list of tool folders, then asks
 * the package managers found there for their global bin folders in one more confined run. The
 * path, printed environment and any problem are cached together under m_zamek. findExecutable,
 * childEnvironment and loginEnvironment each await loginPATH first.
 */
#include "ShellEnvironment.h"

#include "ProcessRunner.h"

#include "LintrelShared/protocol/LintrelError.h"

#include <QDir>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QUuid>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcShellEnvironment, "mivora.shellenvironment")

namespace {

// Strips only spaces and tabs, not newlines or other whitespace: "  /usr/bin\t" becomes
// "/usr/bin".
QString trimSpacesTabs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Removes only exactly empty strings: "a\n\nb\n" gives ["a", "b"], but a line of spaces stays.
QStringList neprazdneRadky(const QString &text)
{
    QStringList rows = text.split(QLatin1Char('\n'));
    rows.removeAll(QString());
    return rows;
}

// pridatBin marks a manager whose answer is a prefix, so "/bin" is appended to it. The others
// print their bin folder itself.
struct Probe {
    const char *program;
    QStringList argumenty;
    bool pridatBin;
};

// The package managers asked for their global folders, in this order.
const QList<Probe> &sondySpravcu()
{
    static const QList<Probe> s_sondy = {
        {"npm", {QStringLiteral("config"), QStringLiteral("get"), QStringLiteral("prefix")}, true},
        {"pnpm", {QStringLiteral("bin"), QStringLiteral("-g")}, false},
        {"yarn", {QStringLiteral("global"), QStringLiteral("bin")}, false},
        {"bun", {QStringLiteral("pm"), QStringLiteral("bin"), QStringLiteral("-g")}, false},
    };
    return s_sondy;
}

// What the login shell runs: its environment, NUL-separated after `mark`
// between two NULs, then its search path on the last line of all (whatever
// its start-up files printed before stays before both).
QString loginCommand(const QString &mark)
{
    // printf writes NUL, mark, NUL. env -0 ends each VAR=value with NUL, echo closes that block
    // with a newline, and PATH comes last on its own line. command -p skips shell functions and
    // finds each utility on the system default path, so the user's PATH cannot change these
    // commands.
    return QStringLiteral("command -p printf '\\000%s\\000' '%1'; command -p env -0; command -p echo; "
                          "command -p echo \"$PATH\"")
        .arg(mark);
}

// Accepts only [A-Za-z_][A-Za-z0-9_]* names, so an entry such as "BASH_FUNC_f%%=..." is skipped.
bool isVariableName(QStringView name)
{
    if (name.isEmpty() || name.front().isDigit())
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
               || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
    });
}

// Every step gets the same time limit, s_probeLimit.
ConfinedProbe::Step step(const QString &program, const QStringList &arguments)
{
    return {program, arguments, ShellEnvironment::s_probeLimit};
}

} // namespace

ShellEnvironment::ShellEnvironment(Sources zdroje)
    : m_zdroje(std::move(zdroje))
{
}

ShellEnvironment &ShellEnvironment::shared()
{
    // A function-local static, so it is built once, on the first call, from the app's environment
    // at that moment.
    static ShellEnvironment s_instance(Sources{QProcessEnvironment::systemEnvironment(), QDir::homePath(), std::nullopt});
    return s_instance;
}

void ShellEnvironment::setProbeRoad(ConfinedProbe::Road road, const QString &bubblewrap)
{
    m_probeRoad = road;
    m_bubblewrap = bubblewrap;
}

QStringList ShellEnvironment::rozdel(const QString &cesta)
{
    // Empty entries are dropped: "::/bin:" gives ["/bin"].
    return cesta.split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

// Example: "banner\0M\0A=1\0B=x\ny\0\n/usr/bin\n" splits after the opening into ["A=1", "B=x\ny",
// "\n/usr/bin\n"]. The last entry is removed, leaving A and B, and the newline inside B survives.
// Without the opening the result is empty. Entries starting with '=' are skipped, because equals
// must be above 0.
QProcessEnvironment ShellEnvironment::printedEnvironment(const QString &output, const QString &mark)
{
    QProcessEnvironment printed;
    const QString opening = QChar(0) + mark + QChar(0);
    const qsizetype at = output.indexOf(opening);
    if (at < 0)
        return printed;
    QStringList entries = output.mid(at + opening.size()).split(QChar(0));
    // What follows the last NUL is the search path's line, not a variable.
    entries.removeLast();
    for (const QString &entry : std::as_const(entries)) {
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        if (equals > 0 && isVariableName(QStringView(entry).left(equals)))
            printed.insert(entry.left(equals), entry.mid(equals + 1));
    }
    return printed;
}

QStringList ShellEnvironment::knownToolDirectories() const
{
    // A list set in Sources replaces the whole default list.
    if (m_zdroje.knownFolders)
        return *m_zdroje.knownFolders;
    const QString home = m_zdroje.home;
    // The Linux homes of the same kinds of tools: Homebrew on Linux, the
    // system folders, the per-user installers, snaps and pnpm's data home.
    return {
        QStringLiteral("/home/linuxbrew/.linuxbrew/bin"),
        QStringLiteral("/usr/local/bin"),
        QStringLiteral("/usr/bin"),
        QStringLiteral("/bin"),
        QStringLiteral("/usr/sbin"),
        QStringLiteral("/sbin"),
        home + QStringLiteral("/.local/bin"),
        home + QStringLiteral("/.bun/bin"),
        home + QStringLiteral("/.deno/bin"),
        home + QStringLiteral("/.volta/bin"),
        home + QStringLiteral("/.npm-global/bin"),
        home + QStringLiteral("/.yarn/bin"),
        home + QStringLiteral("/.cargo/bin"),
        home + QStringLiteral("/.claude/local"),
        home + QStringLiteral("/.codex/bin"),
        QStringLiteral("/snap/bin"),
        home + QStringLiteral("/.local/share/pnpm"),
        QStringLiteral("/home/linuxbrew/.linuxbrew/opt/node/bin"),
    };
}

// The first occurrence keeps its place, so earlier folders keep their precedence on the path.
QStringList ShellEnvironment::unique(const QStringList &polozky)
{
    QStringList vysledek;
    for (const QString &polozka : polozky) {
        const QString orezana = trimSpacesTabs(polozka);
        if (!orezana.isEmpty() && !vysledek.contains(orezana))
            vysledek.append(orezana);
    }
    return vysledek;
}

// stat follows links, so a link to a regular file counts. S_ISREG rejects folders that have the
// execute bit.
bool ShellEnvironment::isExecutable(const QString &cesta)
{
    const QByteArray native = QFile::encodeName(cesta);
    struct stat info {};
    return ::stat(native.constData(), &info) == 0 && S_ISREG(info.st_mode) && ::access(native.constData(), X_OK) == 0;
}

// Folders are tried in path order and the first hit wins, as a shell's lookup does.
std::optional<QString> ShellEnvironment::executableInPath(const QString &jmeno, const QString &cesta)
{
    for (const QString &adresar : rozdel(cesta)) {
        const QString kandidat = QDir(adresar).filePath(jmeno);
        if (isExecutable(kandidat))
            return kandidat;
    }
    return std::nullopt;
}

ConfinedProbe::Request ShellEnvironment::probe(const QString &program, const QStringList &argumenty,
                                               const QProcessEnvironment &env, const QString &slozky) const
{
    ConfinedProbe::Request request;
    request.program = program;
    request.arguments = argumenty;
    request.environment = env;
    request.timeout = s_probeLimit;
    request.home = m_zdroje.home;
    request.readable = rozdel(slozky);
    request.road = m_probeRoad;
    request.bubblewrap = m_bubblewrap;
    return request;
}

// The managers see only PATH in their environment. The answers are matched to the asked managers
// by index.
QCoro::Task<QStringList> ShellEnvironment::packageManagerBins(QString zakladniCesta)
{
    QProcessEnvironment jenCesta;
    jenCesta.insert(QStringLiteral("PATH"), zakladniCesta);
    // Every manager found is asked in one confined run: one sandbox to
    // start instead of one per manager.
    QList<const Probe *> asked;
    QList<ConfinedProbe::Step> steps;
    for (const Probe &sonda : sondySpravcu()) {
        const auto program = executableInPath(QString::fromLatin1(sonda.program), zakladniCesta);
        if (!program)
            continue;
        asked.append(&sonda);
        steps.append(step(*program, sonda.argumenty));
    }
    QStringList slozky;
    if (steps.isEmpty())
        co_return slozky;
    std::optional<QList<std::optional<VysledekProcesu>>> answers;
    try {
        // The runner is local to the try block but outlives the co_await inside it.
        ProcessRunner runner;
        QCoro::Task<std::optional<QList<std::optional<VysledekProcesu>>>> probed =
            ConfinedProbe::runSteps(&runner, probe(QString(), QStringList(), jenCesta, zakladniCesta), steps);
        answers = co_await std::move(probed);
    } catch (const lintrel::LintrelError &) {
        co_return slozky; // the shell could not be started: no manager adds anything
    }
    if (!answers)
        co_return slozky; // nothing confines a probe here: none runs
    // Bounded by both sizes, so a shorter answer list leaves the remaining managers out.
    for (qsizetype i = 0; i < asked.size() && i < answers->size(); ++i) {
        const std::optional<VysledekProcesu> &answer = answers->at(i);
        if (!answer)
            continue; // could not be started: this manager adds nothing
        const QStringList rows = neprazdneRadky(answer->stdOut);
        // Only the last non-empty line counts, and only if it is an absolute path. Example: npm
        // printing "/home/u/.npm-global" adds "/home/u/.npm-global/bin".
        const QString posledni = rows.isEmpty() ? QString() : trimSpacesTabs(rows.last());
        if (posledni.startsWith(QLatin1Char('/')))
            slozky.append(asked.at(i)->pridatBin ? posledni + QStringLiteral("/bin") : posledni);
    }
    co_return slozky;
}

QCoro::Task<QString> ShellEnvironment::loginPATH()
{
    // One computation at a time: the login shell and the package managers
    // run once, however many callers come while they run (at the app's
    // start, the agents' status, the state their variables name and the
    // first tool call all ask at once). When a computation never ends (its
    // task destroyed midway), a waiting caller computes itself.
    QCoro::Task<std::optional<SharedComputation::Turn>> waiting = m_computation.turn();
    std::optional<SharedComputation::Turn> turn = co_await std::move(waiting);
    // No turn means another caller's computation filled the cache, which is read under the lock.
    if (!turn) {
        QString ulozena;
        {
            QMutexLocker lock(&m_zamek);
            ulozena = *m_cache;
        }
        co_return ulozena;
    }
    QStringList polozky;
    QProcessEnvironment printed;
    QString problem;
    const QString shell = m_zdroje.appEnvironment.value(QStringLiteral("SHELL"));
    const QString ownPath = m_zdroje.appEnvironment.value(QStringLiteral("PATH"));
    const QStringList knownFolders = knownToolDirectories();
    // With SHELL unset or empty, no login shell runs. The path is then made of the app's PATH and
    // the tool folders alone.
    if (!shell.isEmpty()) {
        try {
            // (No braced lists in coroutine bodies: GCC 12 miscompiles them.)
            QStringList argumenty;
            // A new mark on every run, so text printed by start-up files is unlikely to match the
            // opening by chance.
            const QString mark = QUuid::createUuid().toString(QUuid::Id128);
            // -i and -l make the shell read its interactive and login start-up files before
            // running the command given with -c.
            argumenty << QStringLiteral("-ilc") << loginCommand(mark);
            ProcessRunner runner;
            // The program and the folders it may need to read: the app's
            // search path and the tool folders.
            const QString slozky = (rozdel(ownPath) + knownFolders).join(QLatin1Char(':'));
            QCoro::Task<std::optional<VysledekProcesu>> probed =
                ConfinedProbe::run(&runner, probe(shell, argumenty, m_zdroje.appEnvironment, slozky));
            const std::optional<VysledekProcesu> vysledek = co_await std::move(probed);
            if (!vysledek)
                qCWarning(lcShellEnvironment) << "no confinement for the login shell here: it does not run";
            const QStringList rows = vysledek ? neprazdneRadky(vysledek->stdOut) : QStringList();
            // echo "$PATH" prints last, so the last non-empty line carries the login path.
            if (!rows.isEmpty())
                polozky += rozdel(rows.last());
            if (vysledek)
                printed = printedEnvironment(vysledek->stdOut, mark);
            // What its start-up files add is then unknown: said where the
            // programs found are shown.
            if (vysledek && vysledek->vyprselCas)
                problem = QStringLiteral("přihlašovací shell %1 neodpověděl do %2 s").arg(shell).arg(s_probeLimit);
            else if (vysledek && !vysledek->stdOut.contains(QChar(0) + mark + QChar(0)))
                problem = QStringLiteral("přihlašovací shell %1 skončil s kódem %2 dřív, než vypsal své proměnné")
                              .arg(shell)
                              .arg(vysledek->navratovyKod);
            if (!problem.isEmpty())
                qCWarning(lcShellEnvironment) << "the login shell could not be read:" << problem;
        } catch (const lintrel::LintrelError &) {
            qCDebug(lcShellEnvironment) << "login shell could not be started:" << shell;
            problem = QStringLiteral("přihlašovací shell %1 nejde spustit").arg(shell);
        }
    }
    // Order sets precedence: the login path, then the app's PATH, then the tool folders. Example:
    // login "/opt/a:/usr/bin" and own "/usr/bin:/bin" give "/opt/a:/usr/bin:/bin" followed by the
    // tool folders.
    polozky += rozdel(ownPath);
    polozky += knownFolders;
    const QString zakladni = unique(polozky).join(QLatin1Char(':'));
    // The managers are looked up on the merged path, and their folders go last.
    const QStringList slozkySpravcu = co_await packageManagerBins(zakladni);
    const QString vysledek = unique(rozdel(zakladni) + slozkySpravcu).join(QLatin1Char(':'));
    {
        // All three results are stored under one lock, so a reader sees them from the same
        // computation.
        QMutexLocker lock(&m_zamek);
        m_cache = vysledek;
        m_loginEnvironment = printed;
        m_loginProblem = problem;
    }
    // Ending the turn after the cache is written lets waiting callers read the finished value.
    turn->end();
    co_return vysledek;
}

QString ShellEnvironment::loginShellProblem()
{
    QMutexLocker lock(&m_zamek);
    return m_loginProblem;
}

QCoro::Task<std::optional<ShellEnvironment::FoundProgram>> ShellEnvironment::findExecutable(QStringList jmena)
{
    // Names are tried in the given order. An earlier name found anywhere on the path wins over a
    // later name found in an earlier folder.
    const QStringList adresare = rozdel(co_await loginPATH());
    for (const QString &jmeno : jmena) {
        for (const QString &adresar : adresare) {
            const QString kandidat = QDir(adresar).filePath(jmeno);
            if (isExecutable(kandidat))
                co_return FoundProgram{kandidat, adresar};
        }
    }
    co_return std::nullopt;
}

QCoro::Task<QProcessEnvironment> ShellEnvironment::childEnvironment()
{
    // Starts from the app's own environment and replaces only PATH and the four variables below.
    QProcessEnvironment env = m_zdroje.appEnvironment;
    env.insert(QStringLiteral("PATH"), co_await loginPATH());
    // NO_COLOR, FORCE_COLOR, CI and TERM=dumb are common conventions that ask tools not to print
    // color codes or use terminal features.
    env.insert(QStringLiteral("NO_COLOR"), QStringLiteral("1"));
    env.insert(QStringLiteral("FORCE_COLOR"), QStringLiteral("0"));
    env.insert(QStringLiteral("CI"), QStringLiteral("1"));
    env.insert(QStringLiteral("TERM"), QStringLiteral("dumb"));
    co_return env;
}

QCoro::Task<QProcessEnvironment> ShellEnvironment::loginEnvironment()
{
    // Awaited only for its side effect of filling m_loginEnvironment. The environment is empty
    // when no login shell ran or its mark was missing.
    QCoro::Task<QString> computing = loginPATH();
    co_await std::move(computing);
    QProcessEnvironment printed;
    {
        QMutexLocker lock(&m_zamek);
        printed = m_loginEnvironment;
    }
    co_return printed;
}
