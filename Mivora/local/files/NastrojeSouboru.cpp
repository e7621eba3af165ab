#include "NastrojeSouboru.h"

#include "PopisChyby.h"
#include "ProcessRunner.h"
#include "Slozky.h"
#include "SouboryBridge.h"

#include <QLoggingCategory>

#include <memory>

using nlohmann::json;

Q_LOGGING_CATEGORY(lcNastrojeSouboru, "mivora.nastrojesouboru")

namespace {

// A missing key, null or a value of another JSON type counts as absent; the
// text goes on exactly as sent.
std::optional<QString> text(const json &argumenty, const char *klic)
{
    const auto polozka = argumenty.find(klic);
    if (polozka == argumenty.end() || !polozka->is_string())
        return std::nullopt;
    return QString::fromStdString(polozka->get_ref<const std::string &>());
}

// A JSON array of strings only; one element of another type makes the whole
// list absent.
std::optional<QStringList> seznamTextu(const json &argumenty, const char *klic)
{
    const auto polozka = argumenty.find(klic);
    if (polozka == argumenty.end() || !polozka->is_array())
        return std::nullopt;
    QStringList seznam;
    for (const json &prvek : *polozka) {
        if (!prvek.is_string())
            return std::nullopt;
        seznam.append(QString::fromStdString(prvek.get_ref<const std::string &>()));
    }
    return seznam;
}

NastrojeSouboru::Vysledek chyba(const QString &popis)
{
    return {false, json{{"error", popis.toStdString()}}};
}

} // namespace

NastrojeSouboru::Mosty NastrojeSouboru::Mosty::skutecne(TerminalBridge::Prostredi terminal)
{
    Mosty mosty;
    mosty.hledat = &SouboryBridge::hledat;
    mosty.precist = &SouboryBridge::precist;
    mosty.vytvorit = &SouboryBridge::vytvorit;
    mosty.spustit = [terminal](QString program, QStringList argumenty, std::optional<QString> slozka,
                               const Slozky &slozky, ProcessRunner &runner) {
        return TerminalBridge::spustit(std::move(program), std::move(argumenty), std::move(slozka), slozky, runner,
                                       terminal);
    };
    return mosty;
}

NastrojeSouboru::NastrojeSouboru(const Slozky &slozky, Mosty mosty)
    : m_slozky(slozky)
    , m_mosty(std::move(mosty))
{
}

bool NastrojeSouboru::obsluhuje(const std::string &nazev)
{
    return nazev == "mac.files.search" || nazev == "mac.files.read" || nazev == "mac.files.write"
        || nazev == "mac.terminal.run";
}

QCoro::Task<NastrojeSouboru::Vysledek> NastrojeSouboru::proved(std::string nazev, json argumenty) const
{
    if (!argumenty.is_object())
        argumenty = json::object();
    try {
        if (nazev == "mac.files.search")
            co_return hledat(argumenty);
        if (nazev == "mac.files.read")
            co_return precist(argumenty);
        if (nazev == "mac.files.write")
            co_return vytvorit(argumenty);
        if (nazev == "mac.terminal.run") {
            Vysledek vysledek = co_await spustit(std::move(argumenty));
            co_return vysledek;
        }
    } catch (const std::exception &e) {
        // Refusals carry their complete Czech sentence; anything else its own
        // description. Paths and arguments are not logged: they may be private.
        qCDebug(lcNastrojeSouboru) << "tool" << QString::fromStdString(nazev) << "failed";
        co_return chyba(popisChyby(e));
    }
    co_return chyba(QString::fromStdString("Nástroj " + nazev + " zatím neumím provést."));
}

NastrojeSouboru::Vysledek NastrojeSouboru::hledat(const json &argumenty) const
{
    const QStringList soubory = m_mosty.hledat(text(argumenty, "pattern"), text(argumenty, "folder"), m_slozky,
                                               s_limitHledani);
    json seznam = json::array();
    for (const QString &cesta : soubory)
        seznam.push_back(cesta.toStdString());
    const auto pocet = seznam.size();
    return {true, json{{"count", pocet}, {"files", std::move(seznam)}}};
}

NastrojeSouboru::Vysledek NastrojeSouboru::precist(const json &argumenty) const
{
    const std::optional<QString> cesta = text(argumenty, "path");
    if (!cesta)
        return chyba(QStringLiteral("Chybí cesta."));
    const QString obsah = m_mosty.precist(*cesta, text(argumenty, "folder"), m_slozky);
    return {true, json{{"content", obsah.toStdString()}}};
}

NastrojeSouboru::Vysledek NastrojeSouboru::vytvorit(const json &argumenty) const
{
    const std::optional<QString> cesta = text(argumenty, "path");
    const std::optional<QString> obsah = text(argumenty, "content");
    if (!cesta || !obsah)
        return chyba(QStringLiteral("Chybí cesta nebo obsah."));
    const QString jmeno = m_mosty.vytvorit(*cesta, *obsah, text(argumenty, "folder"), m_slozky);
    return {true, json{{"written", jmeno.toStdString()}}};
}

QCoro::Task<NastrojeSouboru::Vysledek> NastrojeSouboru::spustit(json argumenty) const
{
    std::optional<QString> program = text(argumenty, "program");
    // Blanks are not empty: they go on and the bridge refuses them.
    if (!program || program->isEmpty())
        co_return chyba(QStringLiteral("Chybí program."));
    QStringList args = seznamTextu(argumenty, "args").value_or(QStringList());
    std::optional<QString> slozka = text(argumenty, "folder");

    // A runner of this call only; nothing else can cancel a terminal command.
    ProcessRunner runner;
    const TerminalBridge::Vysledek beh =
        co_await m_mosty.spustit(std::move(*program), std::move(args), std::move(slozka), m_slozky, runner);
    json objekt{{"exit_code", beh.navratovyKod}, {"output", beh.vystup.toStdString()},
                {"stderr", beh.chyby.toStdString()}};
    co_return Vysledek{beh.navratovyKod == 0, std::move(objekt)};
}
