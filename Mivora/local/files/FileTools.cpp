/*
 * Exposes the file and terminal tools through a table that binds each tool name, description, risk
 * and argument schema to a member coroutine. Each coroutine first awaits ready(), which waits for
 * the optional readiness hook and then checks a flag shared with the destructor, so nothing of a
 * destroyed group is touched after the wait. It then reads its arguments through ToolArguments,
 * calls the matching function in m_mosty (the real bridges or replacements) and builds the JSON
 * result. offersNow and watchOffer decide which tools are offered, and report changes to that,
 * from the allowed folders and the optional switches.
 */
#include "FileTools.h"

#include "ToolArguments.h"
#include "MacIntegrationSettings.h"
#include "LintrelShared/protocol/LintrelError.h"
#include "LintrelShared/protocol/MacToolName.h"
#include "LintrelSharedPlatform/common/ErrorText.h"
#include "ProcessRunner.h"
#include "Slozky.h"
#include "SouboryBridge.h"
#include "CredentialStoreIndex.h"

#include <QDir>
#include <QLoggingCategory>

#include <memory>

using nlohmann::json;

Q_LOGGING_CATEGORY(lcNastrojeSouboru, "mivora.nastrojesouboru")

namespace {

// Converts the helper's std::string list into a QStringList and gives nullopt when the helper
// finds none, so the caller can pick a default.
std::optional<QStringList> textList(const json &argumenty, const char *klic)
{
    std::optional<std::vector<std::string>> hodnota = ToolArguments::textList(argumenty, klic);
    if (!hodnota)
        return std::nullopt;
    QStringList seznam;
    seznam.reserve(static_cast<qsizetype>(hodnota->size()));
    for (const std::string &prvek : *hodnota)
        seznam.append(QString::fromStdString(prvek));
    return seznam;
}

// Argument schemas sent with the table: search takes an optional pattern and folder, read requires
// path, write requires path and content, and the terminal tool requires program and takes args as
// an array of strings.
const char *const s_hledaniSouboru =
    R"({"type":"object","properties":{"pattern":{"type":"string","description":"Část názvu souboru."},"folder":{"type":"string","description":"Název povolené složky. Plocha a Desktop znamenají totéž."}}})";

const char *const s_cteniSouboru =
    R"({"type":"object","properties":{"path":{"type":"string","description":"Relativní cesta uvnitř povolené složky, například poznamka.txt."},"folder":{"type":"string","description":"Název povolené složky. Plocha a Desktop znamenají totéž. Když je povolená jediná, lze vynechat."}},"required":["path"]})";

const char *const s_zapisSouboru =
    R"({"type":"object","properties":{"path":{"type":"string","description":"Relativní cesta nového souboru uvnitř povolené složky, například poznamka.txt."},"folder":{"type":"string","description":"Název povolené složky. Plocha a Desktop znamenají totéž. Když je povolená jediná, lze vynechat."},"content":{"type":"string"}},"required":["path","content"]})";

const char *const s_prikaz =
    R"({"type":"object","properties":{"program":{"type":"string","description":"Například git, ls, rg."},"args":{"type":"array","items":{"type":"string"},"description":"Argumenty jako samostatné položky, ne jeden řádek."},"folder":{"type":"string"}},"required":["program"]})";

} // namespace

// The file operations are the bridge's static functions. The terminal one is a lambda that keeps
// its own copy of terminal and passes the folders and the runner by address.
FileTools::Bridges FileTools::Bridges::real(TerminalBridge::Environment terminal)
{
    Bridges mosty;
    mosty.hledat = &SouboryBridge::hledat;
    mosty.precist = &SouboryBridge::precist;
    mosty.vytvorit = &SouboryBridge::vytvorit;
    mosty.spustit = [terminal](QString program, QStringList argumenty, std::optional<QString> slozka,
                               const Slozky &slozky, ProcessRunner &runner) {
        return TerminalBridge::spustit(std::move(program), std::move(argumenty), std::move(slozka), &slozky, &runner,
                                       terminal);
    };
    return mosty;
}

FileTools::FileTools(const Slozky &slozky, Bridges mosty)
    : m_slozky(slozky)
    , m_mosty(std::move(mosty))
{
    // The stores' index is built off the main thread before the first
    // tool call needs it.
    CredentialStoreIndex::shared().start(QDir::homePath());
}

// Starts the index in the same way as the other constructor, because either one may be the only
// constructor used.
FileTools::FileTools(const Slozky &slozky, const MacIntegrationSettings &switches, Bridges mosty)
    : m_slozky(slozky)
    , m_switches(&switches)
    , m_mosty(std::move(mosty))
{
    CredentialStoreIndex::shared().start(QDir::homePath());
}

// Clears the flag shared with every suspended call, so each call returns cancelled after its wait
// instead of using this group.
FileTools::~FileTools()
{
    *m_alive = false;
}

const std::vector<FileTools::Entry> &FileTools::table()
{
    using lintrel::MacToolName::filesRead;
    using lintrel::MacToolName::filesSearch;
    using lintrel::MacToolName::filesWrite;
    using lintrel::MacToolName::terminalRun;
    using lintrel::ToolRisk;
    // Built once, on the first call. Only the write entry is ToolRisk::change; the other three are
    // guardedRead.
    static const std::vector<Entry> s_table{
        {filesSearch, "Najde soubory v povolené složce na Macu podle části názvu.", ToolRisk::guardedRead,
         s_hledaniSouboru, &FileTools::hledat},
        {filesRead, "Přečte textový soubor z povolené složky na Macu.", ToolRisk::guardedRead, s_cteniSouboru,
         &FileTools::precist},
        {filesWrite, "Vytvoří nový soubor v povolené složce. Existující soubor nepřepíše.", ToolRisk::change,
         s_zapisSouboru, &FileTools::vytvorit},
        {terminalRun, "Spustí v povolené složce příkaz, který nic nemění — třeba git status, ls nebo grep.",
         ToolRisk::guardedRead, s_prikaz, &FileTools::spustit},
    };
    return s_table;
}

bool FileTools::offersNow(std::string_view name) const
{
    // Without an allowed folder none of these tools could do anything.
    if (m_slozky.povolene().isEmpty())
        return false;
    // Without switches, every tool is offered whenever a folder is allowed.
    if (!m_switches)
        return true;
    // terminalRun follows the terminal switch; the three file tools follow the files switch.
    return name == lintrel::MacToolName::terminalRun ? m_switches->terminal() : m_switches->files();
}

void FileTools::watchOffer(CatalogWatch &watch) const
{
    // Registers every source offersNow reads: the allowed folders always, and both switches when
    // there are any.
    watch.on(&m_slozky, &Slozky::povoleneChanged);
    if (m_switches) {
        watch.on(m_switches, &MacIntegrationSettings::filesChanged);
        watch.on(m_switches, &MacIntegrationSettings::terminalChanged);
    }
}

QCoro::Task<FileTools::Outcome> FileTools::run(std::string nazev, json argumenty) const
{
    // Passes an empty request ID; none of the four tool functions reads it.
    QCoro::Task<Outcome> beh = runEntry(std::move(nazev), std::move(argumenty), std::string());
    Outcome vysledek = co_await std::move(beh);
    co_return vysledek;
}

FileTools::Outcome FileTools::failed(const std::string &nazev, const std::exception &e) const
{
    // Refusals carry their complete Czech sentence; anything unexpected a
    // fixed one. Paths and arguments are not logged: they may be private.
    qCDebug(lcNastrojeSouboru) << "tool" << QString::fromStdString(nazev) << "failed";
    return chyba(e);
}

QCoro::Task<bool> FileTools::ready() const
{
    // The flag is copied into the coroutine frame before the await. If the group is destroyed
    // meanwhile, m_alive goes with it, but the copy still holds false. Example: the app quits
    // while m_ready waits; the destructor sets the flag false, the wait ends, and this returns
    // false.
    const std::shared_ptr<bool> alive = m_alive;
    if (m_ready) {
        QCoro::Task<> waiting = m_ready();
        co_await std::move(waiting);
    }
    // True at once when no readiness is set, unless the group is already gone.
    co_return *alive;
}

QCoro::Task<FileTools::Outcome> FileTools::hledat(json argumenty, std::string /*requestID*/) const
{
    QCoro::Task<bool> waiting = ready();
    const bool here = co_await std::move(waiting);
    if (!here)
        co_return chyba(lintrel::LintrelError::cancelled()); // the app quit under the call
    // A missing pattern or folder stays nullopt and is left to the bridge, which is told to list
    // at most s_searchLimit paths.
    const QStringList soubory = m_mosty.hledat(ToolArguments::textQt(argumenty, "pattern"),
                                               ToolArguments::textQt(argumenty, "folder"), m_slozky, s_searchLimit);
    json seznam = json::array();
    for (const QString &cesta : soubory)
        seznam.push_back(cesta.toStdString());
    // count is the number of paths returned, so with the real bridge at most 50.
    const auto pocet = seznam.size();
    co_return Outcome{true, json{{"count", pocet}, {"files", std::move(seznam)}}};
}

QCoro::Task<FileTools::Outcome> FileTools::precist(json argumenty, std::string /*requestID*/) const
{
    QCoro::Task<bool> waiting = ready();
    const bool here = co_await std::move(waiting);
    if (!here)
        co_return chyba(lintrel::LintrelError::cancelled()); // the app quit under the call
    // Only a missing path is refused here; an empty or blank one goes on to the bridge, which
    // decides.
    const std::optional<QString> cesta = ToolArguments::textQt(argumenty, "path");
    if (!cesta)
        co_return chyba(QStringLiteral("Chybí cesta."));
    // Refusals from the bridge are thrown, not returned, so only a successful read reaches this
    // Outcome.
    std::string obsah = m_mosty.precist(*cesta, ToolArguments::textQt(argumenty, "folder"), m_slozky);
    co_return Outcome{true, json{{"content", std::move(obsah)}}};
}

QCoro::Task<FileTools::Outcome> FileTools::vytvorit(json argumenty, std::string /*requestID*/) const
{
    QCoro::Task<bool> waiting = ready();
    const bool here = co_await std::move(waiting);
    if (!here)
        co_return chyba(lintrel::LintrelError::cancelled()); // the app quit under the call
    const std::optional<QString> cesta = ToolArguments::textQt(argumenty, "path");
    const std::optional<QString> obsah = ToolArguments::textQt(argumenty, "content");
    // Both keys are required, but an empty content string counts as present and is passed on.
    if (!cesta || !obsah)
        co_return chyba(QStringLiteral("Chybí cesta nebo obsah."));
    const QString jmeno = m_mosty.vytvorit(*cesta, *obsah, ToolArguments::textQt(argumenty, "folder"), m_slozky);
    // written holds whatever name the bridge returns for the created file.
    co_return Outcome{true, json{{"written", jmeno.toStdString()}}};
}

QCoro::Task<FileTools::Outcome> FileTools::spustit(json argumenty, std::string /*requestID*/) const
{
    QCoro::Task<bool> waiting = ready();
    const bool here = co_await std::move(waiting);
    if (!here)
        co_return chyba(lintrel::LintrelError::cancelled()); // the app quit under the call
    std::optional<QString> program = ToolArguments::textQt(argumenty, "program");
    // Blanks are not empty: they go on and the bridge refuses them.
    if (!program || program->isEmpty())
        co_return chyba(QStringLiteral("Chybí program."));
    // Missing or unreadable args become an empty list, so the program then runs without arguments.
    QStringList args = textList(argumenty, "args").value_or(QStringList());
    std::optional<QString> slozka = ToolArguments::textQt(argumenty, "folder");

    // A runner of this call only; nothing else can cancel a terminal command.
    ProcessRunner runner;
    const TerminalBridge::Vysledek beh =
        co_await m_mosty.spustit(std::move(*program), std::move(args), std::move(slozka), m_slozky, runner);
    json objekt{{"exit_code", beh.navratovyKod}, {"output", beh.vystup.toStdString()},
                {"stderr", beh.chyby.toStdString()}};
    // The ok flag follows the exit code alone. Output and stderr are returned either way, so a
    // failing command still reports what it printed.
    co_return Outcome{beh.navratovyKod == 0, std::move(objekt)};
}
