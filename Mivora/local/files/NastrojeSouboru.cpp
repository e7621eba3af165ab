/*
 * Serves four file and terminal tools by explicit name dispatch. proved turns non-object arguments
 * into an empty object, picks the handler by comparing the tool name, and turns any std::exception
 * into an error outcome, logging only the tool name. The three file handlers are synchronous and
 * call m_mosty directly; only the terminal handler awaits. nabidka filters the fixed descriptor
 * list by the allowed folders and the optional switches, while obsluhuje answers for every listed
 * name, whether or not that tool is offered now.
 */
#include "NastrojeSouboru.h"

#include "ArgumentyNastroje.h"
#include "MacIntegrationSettings.h"
#include "LintrelSharedPlatform/common/PopisChyby.h"
#include "ProcessRunner.h"
#include "Slozky.h"
#include "SouboryBridge.h"

#include <QLoggingCategory>

#include <memory>

using nlohmann::json;

Q_LOGGING_CATEGORY(lcNastrojeSouboru, "mivora.nastrojesouboru")

namespace {

// Turns the helper's std::string list into a QStringList; nullopt when the helper yields none,
// leaving the default to the caller.
std::optional<QStringList> seznamTextu(const json &argumenty, const char *klic)
{
    std::optional<std::vector<std::string>> hodnota = ArgumentyNastroje::seznamTextu(argumenty, klic);
    if (!hodnota)
        return std::nullopt;
    QStringList seznam;
    seznam.reserve(static_cast<qsizetype>(hodnota->size()));
    for (const std::string &prvek : *hodnota)
        seznam.append(QString::fromStdString(prvek));
    return seznam;
}

// Argument schemas: search takes an optional pattern and folder, read requires path, write
// requires path and content, and the terminal tool requires program and takes args as an array of
// strings.
const char *const s_hledaniSouboru =
    R"({"type":"object","properties":{"pattern":{"type":"string","description":"Část názvu souboru."},"folder":{"type":"string","description":"Název povolené složky. Plocha a Desktop znamenají totéž."}}})";

const char *const s_cteniSouboru =
    R"({"type":"object","properties":{"path":{"type":"string","description":"Relativní cesta uvnitř povolené složky, například poznamka.txt."},"folder":{"type":"string","description":"Název povolené složky. Plocha a Desktop znamenají totéž. Když je povolená jediná, lze vynechat."}},"required":["path"]})";

const char *const s_zapisSouboru =
    R"({"type":"object","properties":{"path":{"type":"string","description":"Relativní cesta nového souboru uvnitř povolené složky, například poznamka.txt."},"folder":{"type":"string","description":"Název povolené složky. Plocha a Desktop znamenají totéž. Když je povolená jediná, lze vynechat."},"content":{"type":"string"}},"required":["path","content"]})";

const char *const s_prikaz =
    R"({"type":"object","properties":{"program":{"type":"string","description":"Například git, ls, rg."},"args":{"type":"array","items":{"type":"string"},"description":"Argumenty jako samostatné položky, ne jeden řádek."},"folder":{"type":"string"}},"required":["program"]})";

} // namespace

// The lambda keeps its own copy of terminal and hands the folders and the runner to the terminal
// bridge by address.
NastrojeSouboru::Mosty NastrojeSouboru::Mosty::skutecne(TerminalBridge::Prostredi terminal)
{
    Mosty mosty;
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

NastrojeSouboru::NastrojeSouboru(const Slozky &slozky, Mosty mosty)
    : m_slozky(slozky)
    , m_mosty(std::move(mosty))
{
}

// With switches, nabidka consults files() and terminal() on every call, so a change takes effect
// at the next offer.
NastrojeSouboru::NastrojeSouboru(const Slozky &slozky, const MacIntegrationSettings &prepinace, Mosty mosty)
    : m_slozky(slozky)
    , m_prepinace(&prepinace)
    , m_mosty(std::move(mosty))
{
}

const std::vector<lintrel::ToolDescriptor> &NastrojeSouboru::popisy()
{
    using lintrel::ToolRisk;
    // Sent byte for byte as written: compact JSON, keys in this order.
    static const std::vector<lintrel::ToolDescriptor> s_seznam{
        {"mac.files.search", "Najde soubory v povolené složce na Macu podle části názvu.", ToolRisk::guardedRead,
         s_hledaniSouboru, false},
        {"mac.files.read", "Přečte textový soubor z povolené složky na Macu.", ToolRisk::guardedRead, s_cteniSouboru,
         false},
        {"mac.files.write", "Vytvoří nový soubor v povolené složce. Existující soubor nepřepíše.", ToolRisk::change,
         s_zapisSouboru, false},
        {"mac.terminal.run", "Spustí v povolené složce příkaz, který nic nemění — třeba git status, ls nebo grep.",
         ToolRisk::guardedRead, s_prikaz, false},
    };
    return s_seznam;
}

std::vector<lintrel::ToolDescriptor> NastrojeSouboru::nabidka() const
{
    // Without an allowed folder none of these tools could do anything.
    if (m_slozky.povolene().isEmpty())
        return {};
    // Without switches both halves count as switched on.
    const bool soubory = !m_prepinace || m_prepinace->files();
    const bool terminal = !m_prepinace || m_prepinace->terminal();
    std::vector<lintrel::ToolDescriptor> nabidka;
    for (const lintrel::ToolDescriptor &popis : popisy()) {
        // Only mac.terminal.run follows the terminal switch. Example: files off and terminal on
        // gives a one-entry offer with just that tool.
        const bool jePrikaz = popis.name == "mac.terminal.run";
        if (jePrikaz ? terminal : soubory)
            nabidka.push_back(popis);
    }
    return nabidka;
}

bool NastrojeSouboru::obsluhuje(const std::string &nazev) const
{
    // Checks the full list, not nabidka, so a tool that is switched off still counts as handled.
    return obsahuje(popisy(), nazev);
}

QCoro::Task<NastrojeSouboru::Vysledek> NastrojeSouboru::proved(std::string nazev, json argumenty,
                                                               std::string /*requestID*/)
{
    // Binding a const reference selects the const overload instead of recursing into this one;
    // requestID is dropped here.
    const NastrojeSouboru &ja = *this;
    Vysledek vysledek = co_await ja.proved(std::move(nazev), std::move(argumenty));
    co_return vysledek;
}

QCoro::Task<NastrojeSouboru::Vysledek> NastrojeSouboru::proved(std::string nazev, json argumenty) const
{
    // Null, an array or a string all become {}, so each argument lookup finds no key instead of
    // meeting a wrong type.
    if (!argumenty.is_object())
        argumenty = json::object();
    // The try block covers the synchronous handlers and the awaited terminal call. Bridge refusals
    // thrown from either end in the catch below.
    try {
        if (nazev == "mac.files.search")
            co_return hledat(argumenty);
        if (nazev == "mac.files.read")
            co_return precist(argumenty);
        if (nazev == "mac.files.write")
            co_return vytvorit(argumenty);
        if (nazev == "mac.terminal.run") {
            // Awaited inside the try block, so an exception that the terminal task rethrows is
            // also caught below.
            Vysledek vysledek = co_await spustit(std::move(argumenty));
            co_return vysledek;
        }
    } catch (const std::exception &e) {
        // Refusals carry their complete Czech sentence; anything unexpected a
        // fixed one. Paths and arguments are not logged: they may be private.
        qCDebug(lcNastrojeSouboru) << "tool" << QString::fromStdString(nazev) << "failed";
        // The outcome's text comes from the exception itself; the log line carries no path or
        // argument.
        co_return chyba(e);
    }
    // Reached only for a name that matches none of the four; the sentence includes that name.
    co_return chyba(QString::fromStdString("Nástroj " + nazev + " zatím neumím provést."));
}

NastrojeSouboru::Vysledek NastrojeSouboru::hledat(const json &argumenty) const
{
    // Missing pattern or folder stays nullopt for the bridge to judge; s_limitHledani caps how
    // many paths come back.
    const QStringList soubory = m_mosty.hledat(ArgumentyNastroje::textQt(argumenty, "pattern"),
                                               ArgumentyNastroje::textQt(argumenty, "folder"), m_slozky, s_limitHledani);
    json seznam = json::array();
    for (const QString &cesta : soubory)
        seznam.push_back(cesta.toStdString());
    // count equals the number of paths actually listed.
    const auto pocet = seznam.size();
    return {true, json{{"count", pocet}, {"files", std::move(seznam)}}};
}

NastrojeSouboru::Vysledek NastrojeSouboru::precist(const json &argumenty) const
{
    const std::optional<QString> cesta = ArgumentyNastroje::textQt(argumenty, "path");
    // Only a missing path is refused here; an empty or blank one is left to the bridge.
    if (!cesta)
        return chyba(QStringLiteral("Chybí cesta."));
    std::string obsah = m_mosty.precist(*cesta, ArgumentyNastroje::textQt(argumenty, "folder"), m_slozky);
    return {true, json{{"content", std::move(obsah)}}};
}

NastrojeSouboru::Vysledek NastrojeSouboru::vytvorit(const json &argumenty) const
{
    const std::optional<QString> cesta = ArgumentyNastroje::textQt(argumenty, "path");
    const std::optional<QString> obsah = ArgumentyNastroje::textQt(argumenty, "content");
    // Both keys must be present, but an empty content string passes on to the bridge.
    if (!cesta || !obsah)
        return chyba(QStringLiteral("Chybí cesta nebo obsah."));
    const QString jmeno = m_mosty.vytvorit(*cesta, *obsah, ArgumentyNastroje::textQt(argumenty, "folder"), m_slozky);
    return {true, json{{"written", jmeno.toStdString()}}};
}

QCoro::Task<NastrojeSouboru::Vysledek> NastrojeSouboru::spustit(json argumenty) const
{
    // Only a missing or empty program is refused here.
    std::optional<QString> program = ArgumentyNastroje::textQt(argumenty, "program");
    // Blanks are not empty: they go on and the bridge refuses them.
    if (!program || program->isEmpty())
        co_return chyba(QStringLiteral("Chybí program."));
    // Missing or unreadable args give an empty list, and the program runs without arguments.
    QStringList args = seznamTextu(argumenty, "args").value_or(QStringList());
    std::optional<QString> slozka = ArgumentyNastroje::textQt(argumenty, "folder");

    // A runner of this call only; nothing else can cancel a terminal command.
    ProcessRunner runner;
    const TerminalBridge::Vysledek beh =
        co_await m_mosty.spustit(std::move(*program), std::move(args), std::move(slozka), m_slozky, runner);
    json objekt{{"exit_code", beh.navratovyKod}, {"output", beh.vystup.toStdString()},
                {"stderr", beh.chyby.toStdString()}};
    // Success means exit code 0; output and stderr are included whatever the code.
    co_return Vysledek{beh.navratovyKod == 0, std::move(objekt)};
}
