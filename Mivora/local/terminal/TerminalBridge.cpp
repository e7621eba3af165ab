#include "TerminalBridge.h"

#include "Cesty.h"
#include "ProcessRunner.h"
#include "ShellEnvironment.h"
#include "Slozky.h"
#include "SouboryBridge.h"
#include "TextHelpers.h"
#include "Uzavreni.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <sys/stat.h>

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
void zkontrolujCestu(const QString &kandidat, const QString &pracovni, const Slozky &slozky)
{
    if (kandidat.isEmpty())
        return;
    if (kandidat.startsWith(QLatin1Char('/')) || kandidat.startsWith(QLatin1Char('~'))) {
        SouboryBridge::vyresitCestu(kandidat, std::nullopt, slozky);
        return;
    }
    const QString spojena = pracovni + QLatin1Char('/') + kandidat;
    // Relative paths with a separator or a parent step, and any bare name
    // that exists in the working folder (it may be a link leading out).
    if (kandidat.contains(QLatin1Char('/')) || kandidat.contains(QLatin1String("..")) || existuje(spojena))
        SouboryBridge::vyresitCestu(spojena, std::nullopt, slozky);
}

} // namespace

TerminalBridge::Chyba::Chyba(Druh druh, QString text)
    : m_druh(druh)
    , m_text(std::move(text))
{
    m_utf8 = popis().toUtf8();
}

QString TerminalBridge::Chyba::popis() const
{
    switch (m_druh) {
    case Druh::zakazanyProgram:
        return QStringLiteral("Program ") + m_text + QStringLiteral(" spustit neumím. Povolené jsou jen ty, které nic nemění.");
    case Druh::vyzadujePotvrzeni:
        return m_text + QStringLiteral(" vyžaduje tvoje potvrzení. Schvalování zatím neumím — udělej to na Macu sám.");
    case Druh::mimoPovolene:
        return QStringLiteral("Pracovní složka ") + m_text + QStringLiteral(" není mezi povolenými.");
    case Druh::podezreleArgumenty:
        return QStringLiteral("Ten příkaz nespustím: ") + m_text;
    }
    return m_text;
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

bool TerminalBridge::maLandlock(Rezim rezim)
{
    return rezim == Rezim::Automaticky && Uzavreni::abiLandlocku() > 0;
}

QString TerminalBridge::orizni(const QString &text, int pocet)
{
    return firstGraphemes(text, pocet);
}

QString TerminalBridge::zkontrolovat(const QString &jmeno, const QStringList &argumenty,
                                     const std::optional<QString> &slozka, const Slozky &slozky, bool landlock)
{
    using D = Chyba::Druh;
    if (!povoleneProgramy().contains(jmeno) || (!landlock && interprety().contains(jmeno)))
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

    for (const QString &argument : argumenty) {
        if (argument == QLatin1String("-exec") || argument == QLatin1String("-execdir")
            || argument == QLatin1String("-delete"))
            throw Chyba(D::podezreleArgumenty,
                        QStringLiteral("obsahuje ") + argument + QStringLiteral(", což umí spustit cokoli dalšího"));
        if (argument.startsWith(QLatin1String("--upload-pack")) || argument.startsWith(QLatin1String("--receive-pack")))
            throw Chyba(D::podezreleArgumenty, QStringLiteral("obsahuje ") + argument);
        if (landlock)
            continue;
        // Unconfined, these would run a command or write a file.
        if (jmeno == QLatin1String("rg") && (argument == QLatin1String("--pre") || argument.startsWith(QLatin1String("--pre="))))
            throw Chyba(D::podezreleArgumenty,
                        QStringLiteral("obsahuje ") + argument + QStringLiteral(", což umí spustit cokoli dalšího"));
        if (jmeno == QLatin1String("find")
            && (argument.startsWith(QLatin1String("-fprint")) || argument == QLatin1String("-fls")
                || argument.startsWith(QLatin1String("-ok"))))
            throw Chyba(D::podezreleArgumenty, QStringLiteral("obsahuje ") + argument);
    }

    const auto pracovni = slozky.najitSlozku(slozka);
    if (!pracovni)
        throw Chyba(D::mimoPovolene, slozka.value_or(QStringLiteral("(neurčena)")));
    const QString kam = Cesty::rozresitOdkazy(*pracovni);

    for (const QString &argument : argumenty) {
        if (argument.startsWith(QLatin1Char('-'))) {
            const qsizetype rovnitko = argument.indexOf(QLatin1Char('='));
            if (rovnitko > 0)
                zkontrolujCestu(argument.mid(rovnitko + 1), kam, slozky);
            continue;
        }
        zkontrolujCestu(argument, kam, slozky);
    }
    return kam;
}

QCoro::Task<TerminalBridge::Vysledek> TerminalBridge::spustit(QString program, QStringList argumenty,
                                                              std::optional<QString> slozka, const Slozky *slozky,
                                                              ProcessRunner *runner)
{
    co_return co_await spustit(program, argumenty, slozka, slozky, runner, Prostredi());
}

QCoro::Task<TerminalBridge::Vysledek> TerminalBridge::spustit(QString program, QStringList argumenty,
                                                              std::optional<QString> slozka, const Slozky *slozky,
                                                              ProcessRunner *runner, Prostredi prostredi)
{
    const QString jmeno = program.section(QLatin1Char('/'), -1);
    bool landlock = maLandlock(prostredi.rezim);
    const QString pracovni = zkontrolovat(jmeno, argumenty, slozka, *slozky, landlock);
    QStringList povolene;
    for (const QString &cesta : slozky->povolene())
        povolene.append(Cesty::rozresitOdkazy(cesta));

    ShellEnvironment *shell = prostredi.shell ? prostredi.shell : &ShellEnvironment::sdilene();
    QStringList jmena;
    jmena.append(jmeno);
    const auto nalezeny = co_await shell->findExecutable(jmena);
    if (!nalezeny)
        throw Chyba(Chyba::Druh::zakazanyProgram, jmeno);
    QProcessEnvironment env = co_await shell->childEnvironment();

    ProcessRunner::UpravaPotomka uprava;
    if (landlock) {
        QString proc;
        const auto uzavreni = Uzavreni::pripravit(povolene, nalezeny->cesta, &proc);
        if (uzavreni) {
            uprava = uzavreni->upravaPotomka();
        } else {
            qCWarning(lcTerminalBridge) << "confinement unavailable, falling back:" << proc;
            zkontrolovat(jmeno, argumenty, slozka, *slozky, false);
        }
    }
    QStringList konecne;
    if (jmeno == QLatin1String("git")) {
        // No hooks, no file-system monitor, no prompts, no optional lock files.
        konecne << QStringLiteral("-c") << QStringLiteral("core.hooksPath=/dev/null") << QStringLiteral("-c")
                << QStringLiteral("core.fsmonitor=false");
        env.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
        env.insert(QStringLiteral("GIT_OPTIONAL_LOCKS"), QStringLiteral("0"));
    }
    konecne += argumenty;
    qCDebug(lcTerminalBridge) << "running" << nalezeny->cesta << "in" << pracovni << (uprava ? "confined" : "unconfined");
    const VysledekProcesu vysledek =
        co_await runner->spustit(nalezeny->cesta, konecne, pracovni, env, prostredi.limit, {}, uprava);
    Vysledek odpoved;
    odpoved.vystup = orizni(vysledek.stdOut, 6000);
    odpoved.chyby = orizni(vysledek.stdErr, 2000);
    odpoved.navratovyKod = vysledek.navratovyKod;
    co_return odpoved;
}
