#include "TerminalBridge.h"

#include "Paths.h"
#include "ProcessRunner.h"
#include "ProgramFolders.h"
#include "ShellEnvironment.h"
#include "Slozky.h"
#include "SouboryBridge.h"
#include "BubblewrapSandbox.h"
#include "LintrelSharedPlatform/async/InBackground.h"
#include "FolderCheck.h"
#include "LintrelSharedPlatform/common/TextHelpers.h"
#include "Confinement.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cmath>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcTerminalBridge, "mivora.terminalbridge")

namespace {

// Programs that run arbitrary code; without confinement they are refused.
const QSet<QString> &interprety()
{
    static const QSet<QString> s_mnozina = {
        QStringLiteral("node"), QStringLiteral("python3"), QStringLiteral("swift"),
        QStringLiteral("npm"),  QStringLiteral("xcodebuild"), QStringLiteral("git"),
    };
    return s_mnozina;
}

bool existuje(const QString &cesta)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(cesta).constData(), &info) == 0;
}

// Checks one argument (or an option's value) that may name a path.
void zkontrolujCestu(const QString &kandidat, const QString &workDir, const Slozky &slozky)
{
    if (kandidat.isEmpty())
        return;
    if (kandidat.startsWith(QLatin1Char('/')) || kandidat.startsWith(QLatin1Char('~'))) {
        SouboryBridge::vyresitCestu(kandidat, std::nullopt, slozky);
        return;
    }
    const QString spojena = workDir + QLatin1Char('/') + kandidat;
    // Relative paths with a separator or a parent step, and any bare name
    // that exists in the working folder (it may be a link leading out).
    if (kandidat.contains(QLatin1Char('/')) || kandidat.contains(QLatin1String("..")) || existuje(spojena))
        SouboryBridge::vyresitCestu(spojena, std::nullopt, slozky);
}

// The allowed folders a command run in `kam` can reach inside bubblewrap:
// the one it runs in, those inside it, and those its arguments name. Only
// these are bound into the sandbox, so only these need examining: a large
// allowed folder the command never names costs it nothing.
QStringList reachableFolders(const QStringList &allowed, const QString &kam, const QStringList &argumenty,
                             const Slozky &slozky)
{
    QStringList named;
    named.append(kam);
    for (const QString &argument : argumenty) {
        QString kandidat = argument;
        if (argument.startsWith(QLatin1Char('-'))) {
            const qsizetype rovnitko = argument.indexOf(QLatin1Char('='));
            if (rovnitko <= 0)
                continue;
            kandidat = argument.mid(rovnitko + 1);
        }
        if (kandidat.isEmpty())
            continue;
        const bool odKorene = kandidat.startsWith(QLatin1Char('/')) || kandidat.startsWith(QLatin1Char('~'));
        try {
            named.append(SouboryBridge::vyresitCestu(odKorene ? kandidat : kam + QLatin1Char('/') + kandidat,
                                                     std::nullopt, slozky));
        } catch (const SouboryBridge::Chyba &) {
            // Not a path within the allowed folders (a pattern, say): it names none of them.
        }
    }
    QStringList reachable;
    for (const QString &folder : allowed) {
        for (const QString &path : std::as_const(named)) {
            if (Paths::liesIn(path, folder) || Paths::liesIn(folder, path)) {
                reachable.append(folder);
                break;
            }
        }
    }
    return reachable;
}

// A single-dash option ("-rn", "-n1", "-f/x"), as opposed to "--long" or "-".
bool jeKratkaVolba(const QString &argument)
{
    return argument.size() > 1 && argument.startsWith(QLatin1Char('-')) && !argument.startsWith(QLatin1String("--"));
}

bool jenPismena(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar z) { return z.isLetter() && z.unicode() < 128; });
}

bool jenCislice(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar z) { return z.isDigit() && z.unicode() < 128; });
}

// Whether the argument makes the program follow symbolic links while it walks
// folders: a link inside an allowed folder would lead the walk out of it.
bool nasledujeOdkazy(const QString &jmeno, const QString &argument, const QStringList &argumenty)
{
    auto kratka = [&argument](QChar pismeno) { return jeKratkaVolba(argument) && argument.mid(1).contains(pismeno); };
    if (jmeno == QLatin1String("grep"))
        return argument == QLatin1String("--dereference-recursive") || kratka(QLatin1Char('R'));
    if (jmeno == QLatin1String("rg"))
        return argument == QLatin1String("--follow") || kratka(QLatin1Char('L'));
    if (jmeno == QLatin1String("du"))
        return argument == QLatin1String("--dereference") || kratka(QLatin1Char('L'));
    if (jmeno == QLatin1String("find"))
        return argument == QLatin1String("-L") || argument == QLatin1String("-follow");
    if (jmeno == QLatin1String("ls") && (argument == QLatin1String("--dereference") || kratka(QLatin1Char('L')))) {
        return std::any_of(argumenty.begin(), argumenty.end(), [](const QString &a) {
            return a == QLatin1String("--recursive") || (jeKratkaVolba(a) && a.mid(1).contains(QLatin1Char('R')));
        });
    }
    return false;
}

// Whether the command may walk folders below its arguments.
bool muzeProchazet(const QString &jmeno, const QStringList &argumenty)
{
    if (jmeno == QLatin1String("rg") || jmeno == QLatin1String("find") || jmeno == QLatin1String("du"))
        return true;
    for (const QString &a : argumenty) {
        if (jmeno == QLatin1String("grep")
            && (a == QLatin1String("--recursive") || a.startsWith(QLatin1String("--directories"))
                || a == QLatin1String("-d") || (jeKratkaVolba(a) && (a.contains(QLatin1Char('r')) || a.contains(QLatin1Char('R'))))))
            return true;
        if (jmeno == QLatin1String("ls") && (a == QLatin1String("--recursive") || (jeKratkaVolba(a) && a.contains(QLatin1Char('R')))))
            return true;
    }
    return false;
}

// Processes of this user, for a process-count rlimit (it counts them all).
int procesyUzivatele()
{
    int pocet = 0;
    const uid_t ja = ::getuid();
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        struct stat info {};
        if (jenCislice(it.fileName()) && ::stat(QFile::encodeName(it.filePath()).constData(), &info) == 0
            && info.st_uid == ja)
            ++pocet;
    }
    return pocet;
}

struct Limits {
    rlim_t pamet = RLIM_INFINITY;
    rlim_t cpu = RLIM_INFINITY;
    rlim_t procesu = RLIM_INFINITY; // RLIM_INFINITY: not set
};

// In the child between fork and exec.
bool nastavitLimity(const Limits &limity)
{
    const rlimit pamet{limity.pamet, limity.pamet};
    const rlimit cpu{limity.cpu, limity.cpu + 5};
    const rlimit jadro{0, 0};
    if (::setrlimit(RLIMIT_DATA, &pamet) != 0 || ::setrlimit(RLIMIT_CPU, &cpu) != 0 || ::setrlimit(RLIMIT_CORE, &jadro) != 0)
        return false;
    if (limity.procesu != RLIM_INFINITY) {
        const rlimit procesu{limity.procesu, limity.procesu};
        if (::setrlimit(RLIMIT_NPROC, &procesu) != 0)
            return false;
    }
    return true;
}

struct Preparation {
    QString unchecked; // the folder that could not be examined whole
    QString program;
    QStringList argumenty;
    ProcessRunner::ChildSetup uprava;
    std::shared_ptr<Cgroup> skupina;
    QList<FolderCheck::Mask> masks; // credential stores in the allowed folders
    bool landlock = false;
};

Preparation prepare(bool sandbox, const QString &bwrap, const QStringList &povolene, const QString &program,
                    const QStringList &argumenty, const QString &workDir, const TerminalBridge::Environment &prostredi,
                    const QString &home)
{
    Preparation priprava;
    QList<Confinement::Permit> povoleni;
    FolderCheck &proverka = FolderCheck::shared();
    for (const QString &slozka : povolene) {
        const auto vysledek = proverka.check(slozka, prostredi.entryLimit);
        if (!vysledek.complete) {
            priprava.unchecked = QFileInfo(slozka).fileName();
            return priprava;
        }
        for (const auto &mask : vysledek.masks) {
            if (FolderCheck::isForbidden(mask.cesta))
                priprava.masks.append(mask);
        }
        povoleni.append({slozka, false, vysledek.masks});
    }
    // A program outside the system folders needs its own folder and, for a
    // bin folder, the sibling lib (an interpreter's runtime), both checked.
    QStringList slozkyProgramu;
    for (const QString &cesta : {program, QFileInfo(program).canonicalFilePath()}) {
        if (cesta.isEmpty())
            continue;
        const QString adresar = QFileInfo(cesta).absolutePath();
        slozkyProgramu << adresar;
        if (QFileInfo(adresar).fileName() == QLatin1String("bin"))
            slozkyProgramu << QFileInfo(adresar).absolutePath() + QStringLiteral("/lib");
    }
    slozkyProgramu.removeDuplicates();
    // A version manager's shim runs what the manager keeps above it, left
    // out (the shim then fails) where it is too large to examine, and never
    // the home, a folder above it or a configuration or data home.
    QStringList managerRoots;
    for (const QString &slozka : std::as_const(slozkyProgramu)) {
        const QString root = ProgramFolders::shimRoot(slozka, home);
        if (!root.isEmpty() && !Paths::liesIn(Paths::canonical(home), Paths::canonical(root))
            && !FolderCheck::isForbidden(root))
            managerRoots << root;
    }
    managerRoots.removeDuplicates();
    for (const QString &slozka : std::as_const(slozkyProgramu) + managerRoots) {
        if (Paths::isSystem(slozka) || !QFileInfo(slozka).isDir())
            continue;
        const auto vysledek = proverka.check(slozka, prostredi.entryLimit);
        if (!vysledek.complete && managerRoots.contains(slozka))
            continue;
        if (!vysledek.complete) {
            priprava.unchecked = QFileInfo(slozka).fileName();
            return priprava;
        }
        if (!FolderCheck::isForbidden(slozka))
            povoleni.append({slozka, true, vysledek.masks});
    }

    auto skupina = Cgroup::vytvorit(prostredi.processLimit, prostredi.memoryLimit);
    priprava.skupina = skupina;
    Limits limity;
    limity.pamet = static_cast<rlim_t>(prostredi.memoryLimit);
    limity.cpu = static_cast<rlim_t>(std::ceil(prostredi.limit)) + 1;
    // The rlimit counts every process of the user and does not bind root, so
    // it is only a fallback for a user without a pids cgroup.
    if (::getuid() != 0 && !(skupina && skupina->limitsProcesses()))
        limity.procesu = static_cast<rlim_t>(procesyUzivatele() + prostredi.processLimit);

    if (sandbox) {
        auto filtr = BubblewrapSandbox::seccompFile(Confinement::Profile::Command);
        if (!filtr) {
            qCWarning(lcTerminalBridge) << "seccomp filter not handed over";
            filtr = std::make_shared<BubblewrapSandbox::SeccompFile>();
        }
        BubblewrapSandbox::Job zadani;
        zadani.bwrap = bwrap;
        zadani.program = program;
        zadani.argumenty = argumenty;
        zadani.workDir = workDir;
        zadani.slozky = povoleni;
        zadani.fdSeccomp = filtr->fd;
        priprava.program = bwrap;
        priprava.argumenty = BubblewrapSandbox::argumenty(zadani);
        const auto sit = Confinement::prepareNetwork();
        priprava.landlock = sit.has_value();
        priprava.uprava = [skupina, filtr, sit, limity]() -> bool {
            if (skupina && !skupina->attachChild())
                return false;
            if (!nastavitLimity(limity))
                return false;
            if (filtr->fd >= 0 && ::fcntl(filtr->fd, F_SETFD, 0) != 0)
                return false; // bubblewrap must inherit it
            return !sit || sit->confineChild();
        };
        return priprava;
    }

    QString proc;
    const auto uzavreni = Confinement::prepare(povoleni, &proc);
    if (!uzavreni)
        qCDebug(lcTerminalBridge) << "no Landlock for the fallback:" << proc;
    priprava.landlock = uzavreni.has_value();
    priprava.program = program;
    priprava.argumenty = argumenty;
    priprava.uprava = [skupina, uzavreni, limity]() -> bool {
        if (skupina && !skupina->attachChild())
            return false;
        if (!nastavitLimity(limity))
            return false;
        if (uzavreni && !uzavreni->confineChild())
            return false;
        return Confinement::filterChild();
    };
    return priprava;
}

QString describe(TerminalBridge::Chyba::Case errorCase, const QString &text)
{
    switch (errorCase) {
    case TerminalBridge::Chyba::Case::zakazanyProgram:
        return QStringLiteral("Program ") + text
               + QStringLiteral(" spustit neumím. Povolené jsou jen ty, které nic nemění.");
    case TerminalBridge::Chyba::Case::vyzadujePotvrzeni:
        return text + QStringLiteral(" vyžaduje tvoje potvrzení. Schvalování zatím neumím — udělej to na Macu sám.");
    case TerminalBridge::Chyba::Case::mimoPovolene:
        return QStringLiteral("Pracovní složka ") + text + QStringLiteral(" není mezi povolenými.");
    case TerminalBridge::Chyba::Case::podezreleArgumenty:
        return QStringLiteral("Ten příkaz nespustím: ") + text;
    case TerminalBridge::Chyba::Case::unchecked:
        return QStringLiteral("Složku ") + text + QStringLiteral(" nejde celou prověřit, proto v ní příkaz nespustím.");
    }
    return text;
}

} // namespace

TerminalBridge::Chyba::Chyba(Case errorCase, QString text)
    : ErrorOf(errorCase, describe(errorCase, text).toStdString())
    , m_text(std::move(text))
{}

QString TerminalBridge::Chyba::popis() const
{
    return describe(errorCase(), m_text);
}

const QSet<QString> &TerminalBridge::povoleneProgramy()
{
    static const QSet<QString> s_mnozina = {
        "ls", "cat", "head", "tail", "wc", "file", "stat", "grep", "rg",
        "find", "du", "df", "swift", "node", "python3", "xcodebuild", "npm", "git",
    };
    return s_mnozina;
}

const QSet<QString> &TerminalBridge::gitJenProCteni()
{
    static const QSet<QString> s_mnozina = {"status", "log", "diff", "show", "branch", "remote", "config",
                                            "describe", "blame", "shortlog", "ls-files", "rev-parse"};
    return s_mnozina;
}

const QSet<QString> &TerminalBridge::vyzadujePotvrzeniPrikazy()
{
    static const QSet<QString> s_mnozina = {"install", "uninstall", "publish", "update", "upgrade", "add",
                                            "remove", "push", "pull", "fetch", "clone", "commit",
                                            "merge", "rebase", "reset", "checkout", "clean", "rm",
                                            "mv", "init", "tag", "stash"};
    return s_mnozina;
}

bool TerminalBridge::maSandbox(const Environment &prostredi)
{
    if (prostredi.mode != Mode::Automatic)
        return false;
    const QString bwrap = prostredi.bubblewrap.isEmpty() ? BubblewrapSandbox::find() : prostredi.bubblewrap;
    return !bwrap.isEmpty() && BubblewrapSandbox::works(bwrap);
}

QString TerminalBridge::orizni(const QString &text, int pocet)
{
    return firstGraphemes(text, pocet);
}

QString TerminalBridge::check(const QString &jmeno, const QStringList &argumenty,
                                     const std::optional<QString> &slozka, const Slozky &slozky, bool sandbox,
                                     const QHash<QString, QString> &extraPrograms)
{
    using D = Chyba::Case;
    const bool dalsi = extraPrograms.contains(jmeno);
    if (!(povoleneProgramy().contains(jmeno) || dalsi) || (!sandbox && (interprety().contains(jmeno) || dalsi)))
        throw Chyba(D::zakazanyProgram, jmeno);

    for (const QString &argument : argumenty) {
        if (argument.startsWith(QLatin1Char('-')))
            continue;
        const QString slovo = argument.toLower();
        if (vyzadujePotvrzeniPrikazy().contains(slovo))
            throw Chyba(D::vyzadujePotvrzeni, jmeno + QLatin1Char(' ') + slovo);
        if (jmeno == QLatin1String("git") && !gitJenProCteni().contains(slovo))
            throw Chyba(D::vyzadujePotvrzeni, QStringLiteral("git ") + slovo);
        break; // only the first word that is not an option
    }

    const QString cokoli = QStringLiteral(", což umí spustit cokoli dalšího");
    for (const QString &argument : argumenty) {
        if (argument == QLatin1String("-exec") || argument == QLatin1String("-execdir")
            || argument == QLatin1String("-delete"))
            throw Chyba(D::podezreleArgumenty, QStringLiteral("obsahuje ") + argument + cokoli);
        if (argument.startsWith(QLatin1String("--upload-pack")) || argument.startsWith(QLatin1String("--receive-pack")))
            throw Chyba(D::podezreleArgumenty, QStringLiteral("obsahuje ") + argument);
        // The program would see the argument cut at the NUL, not what was checked.
        if (argument.contains(QChar(0)))
            throw Chyba(D::podezreleArgumenty, QStringLiteral("obsahuje znak NUL"));
        if (sandbox)
            continue;
        // Unconfined, these would run a command or write a file.
        if (jmeno == QLatin1String("rg") && (argument == QLatin1String("--pre") || argument.startsWith(QLatin1String("--pre="))))
            throw Chyba(D::podezreleArgumenty, QStringLiteral("obsahuje ") + argument + cokoli);
        if (jmeno == QLatin1String("find")
            && (argument.startsWith(QLatin1String("-fprint")) || argument == QLatin1String("-fls")
                || argument.startsWith(QLatin1String("-ok"))))
            throw Chyba(D::podezreleArgumenty, QStringLiteral("obsahuje ") + argument);
        // A value glued to a short option ("-f/etc/x") escapes the path
        // checks below; digits ("-n1") and letter clusters ("-rn") are fine.
        if (jmeno != QLatin1String("find") && jeKratkaVolba(argument) && argument.size() > 2) {
            const QStringView hodnota = QStringView(argument).mid(2);
            if (!jenCislice(hodnota) && !jenPismena(hodnota))
                throw Chyba(D::podezreleArgumenty,
                            QStringLiteral("obsahuje ") + argument + QStringLiteral(", hodnotu volby napiš zvlášť"));
        }
        if (nasledujeOdkazy(jmeno, argument, argumenty))
            throw Chyba(D::podezreleArgumenty, QStringLiteral("obsahuje ") + argument
                                                   + QStringLiteral(", což při procházení následuje odkazy mimo složku"));
    }

    const auto workDir = slozky.najitSlozku(slozka);
    if (!workDir)
        throw Chyba(D::mimoPovolene, slozka.value_or(QStringLiteral("(neurčena)")));
    const QString kam = Paths::resolveLinks(*workDir);

    for (const QString &argument : argumenty) {
        if (argument.startsWith(QLatin1Char('-'))) {
            const qsizetype rovnitko = argument.indexOf(QLatin1Char('='));
            if (rovnitko > 0)
                zkontrolujCestu(argument.mid(rovnitko + 1), kam, slozky);
            // A letter cluster may end in a value naming a file ("-flink").
            else if (!sandbox && jeKratkaVolba(argument) && jmeno != QLatin1String("find"))
                for (qsizetype i = 2; i < argument.size(); ++i)
                    zkontrolujCestu(argument.mid(i), kam, slozky);
            continue;
        }
        zkontrolujCestu(argument, kam, slozky);
    }
    return kam;
}

namespace {

// A command's whole environment, in both modes: an allow-list of the user's
// (the search path, language, time zone) and the app's own settings for a
// plain output, never the rest: the user's shell holds tokens and API keys,
// and the session bus and agent sockets are named there. Inside bubblewrap
// the home and scratch folder is the private /tmp.
QProcessEnvironment commandEnvironment(const QProcessEnvironment &userEnvironment, bool sandbox)
{
    static const QStringList s_fromUser = {QStringLiteral("PATH"), QStringLiteral("LANG"), QStringLiteral("TZ"),
                                           QStringLiteral("HOME"), QStringLiteral("TMPDIR")};
    static const QStringList s_appOwn = {QStringLiteral("TERM"), QStringLiteral("NO_COLOR"),
                                          QStringLiteral("FORCE_COLOR"), QStringLiteral("CI")};
    QProcessEnvironment env;
    for (const QString &key : userEnvironment.keys()) {
        if (s_fromUser.contains(key) || s_appOwn.contains(key) || key.startsWith(QLatin1String("LC_")))
            env.insert(key, userEnvironment.value(key));
    }
    if (sandbox) {
        env.insert(QStringLiteral("HOME"), QStringLiteral("/tmp"));
        env.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
    }
    return env;
}

// Whether an argument names a path of its own (not only the working folder).
bool pojmenujeCestu(const QStringList &argumenty)
{
    return std::any_of(argumenty.begin(), argumenty.end(), [](const QString &a) {
        return !a.startsWith(QLatin1Char('-')) && (a.contains(QLatin1Char('/')) || a.startsWith(QLatin1Char('~')));
    });
}

} // namespace

QCoro::Task<TerminalBridge::Vysledek> TerminalBridge::spustit(QString program, QStringList argumenty,
                                                              std::optional<QString> slozka, const Slozky *slozky,
                                                              ProcessRunner *runner)
{
    auto beh = spustit(program, argumenty, slozka, slozky, runner, Environment());
    co_return co_await std::move(beh);
}

QCoro::Task<TerminalBridge::Vysledek> TerminalBridge::spustit(QString program, QStringList argumenty,
                                                              std::optional<QString> slozka, const Slozky *slozky,
                                                              ProcessRunner *runner, Environment prostredi)
{
    const QString jmeno = program.section(QLatin1Char('/'), -1);
    const QString bwrap = prostredi.bubblewrap.isEmpty() ? BubblewrapSandbox::find() : prostredi.bubblewrap;
    // Tasks are made before they are awaited: GCC 12 destroys temporaries of
    // a co_await expression twice.
    auto zkouska = inBackground([prostredi] { return maSandbox(prostredi); });
    const bool sandbox = co_await std::move(zkouska);
    const QString workDir = check(jmeno, argumenty, slozka, *slozky, sandbox, prostredi.extraPrograms);
    QStringList povolene;
    for (const QString &cesta : slozky->povolene())
        povolene.append(Paths::resolveLinks(cesta));
    // Unconfined, a command reaches every allowed folder, so all are examined.
    if (sandbox)
        povolene = reachableFolders(povolene, workDir, argumenty, *slozky);

    QString cesta = prostredi.extraPrograms.value(jmeno);
    if (cesta.isEmpty()) {
        ShellEnvironment *shell = prostredi.shell ? prostredi.shell : &ShellEnvironment::shared();
        QStringList jmena;
        jmena.append(jmeno);
        const auto nalezeny = co_await shell->findExecutable(jmena);
        if (!nalezeny)
            throw Chyba(Chyba::Case::zakazanyProgram, jmeno);
        cesta = nalezeny->cesta;
    }
    ShellEnvironment *shell = prostredi.shell ? prostredi.shell : &ShellEnvironment::shared();
    const QProcessEnvironment userEnvironment = co_await shell->childEnvironment();
    QProcessEnvironment env = commandEnvironment(userEnvironment, sandbox);

    QStringList konecne;
    if (jmeno == QLatin1String("git")) {
        // No hooks, no file-system monitor, no prompts, no optional lock files.
        konecne << QStringLiteral("-c") << QStringLiteral("core.hooksPath=/dev/null") << QStringLiteral("-c")
                << QStringLiteral("core.fsmonitor=false");
        env.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
        env.insert(QStringLiteral("GIT_OPTIONAL_LOCKS"), QStringLiteral("0"));
    }
    konecne += argumenty;

    const QString home = shell->home();
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the closure's copy constructor
    auto pripravy = inBackground([sandbox, bwrap, povolene, cesta, konecne, workDir, prostredi, home] {
        return prepare(sandbox, bwrap, povolene, cesta, konecne, workDir, prostredi, home);
    });
    Preparation priprava = co_await std::move(pripravy);
    if (!priprava.unchecked.isEmpty()) {
        Cgroup::cleanUp(std::move(priprava.skupina));
        throw Chyba(Chyba::Case::unchecked, priprava.unchecked);
    }
    // With neither bubblewrap nor Landlock nothing hides the credential
    // stores from a command that walks folders.
    if (!sandbox && !priprava.landlock && muzeProchazet(jmeno, argumenty)) {
        const bool vsude = pojmenujeCestu(argumenty);
        for (const auto &mask : std::as_const(priprava.masks)) {
            if (!vsude && !Paths::liesIn(mask.cesta, workDir))
                continue;
            if (const auto fragment = SouboryBridge::deniedFragment(mask.cesta)) {
                Cgroup::cleanUp(std::move(priprava.skupina));
                throw SouboryBridge::Chyba::zakazanaCesta(*fragment);
            }
        }
    }

    qCDebug(lcTerminalBridge) << "running" << cesta << "in" << workDir << (sandbox ? "in bubblewrap" : "in the fallback");
    auto skupina = priprava.skupina;
    VysledekProcesu vysledek;
    try {
        auto beh = runner->spustit(priprava.program, priprava.argumenty, workDir, env, prostredi.limit, {},
                                  priprava.uprava);
        vysledek = co_await std::move(beh);
    } catch (...) {
        Cgroup::cleanUp(std::move(skupina));
        throw;
    }
    // Whatever the command left behind ends with it.
    Cgroup::cleanUp(std::move(skupina));
    Vysledek odpoved;
    odpoved.vystup = orizni(vysledek.stdOut, 6000);
    odpoved.chyby = orizni(vysledek.stdErr, 2000);
    odpoved.navratovyKod = vysledek.navratovyKod;
    co_return odpoved;
}
