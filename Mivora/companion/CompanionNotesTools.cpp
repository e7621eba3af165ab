// The notes tools: search, create, edit and delete notes kept in step with
// the phone. The store hands every change made here to the phone itself.
#include "Companion.h"

#include "ArgumentyNastroje.h"
#include "PoznamkyStore.h"
#include "PopisChyby.h"

using namespace lintrel;
using nlohmann::json;

namespace {

// A missing wire form of the update time becomes an empty "updated_at" string rather than a
// missing key.
json poznamkaProVysledek(const MivoraNote &poznamka)
{
    return json{
        {"id", poznamka.id.text()},
        {"title", poznamka.title},
        {"body", poznamka.body},
        {"updated_at", poznamka.updatedAt.wireText().value_or("")},
    };
}

// The failure object carries only "error"; the reply's ok flag tells success from failure.
json chyba(const std::string &text)
{
    return json{{"error", text}};
}

// Keeps "not given" (nullopt) apart from an empty text, so the store can leave out fields that
// were not sent.
std::optional<QString> qText(const std::optional<std::string> &text)
{
    if (!text)
        return std::nullopt;
    return QString::fromStdString(*text);
}

} // namespace

// Dispatches on the tool name: search is handled first, then create and update. Any other name
// falls through to delete.
QCoro::Task<> Companion::provedPoznamky(std::string nazev, json argumenty, Odpoved odpoved)
{
    using namespace ArgumentyNastroje;

    if (nazev == "mac.notes.search") {
        // A missing query searches with an empty text, and a missing limit means 10 notes.
        const std::string dotaz = text(argumenty, "query").value_or("");
        const std::int64_t limit = cislo(argumenty, "limit").value_or(10);
        json poznamky = json::array();
        for (const MivoraNote &poznamka : m_poznamky->hledat(QString::fromStdString(dotaz), limit))
            poznamky.push_back(poznamkaProVysledek(poznamka));
        json vysledek = json::object();
        vysledek["notes"] = std::move(poznamky);
        co_await odpoved(true, std::move(vysledek));
        co_return;
    }

    // Read once, because create, update and delete all need the title.
    const std::optional<std::string> titulek = text(argumenty, "title");
    std::optional<MivoraNote> hotova;
    std::string co;
    std::string selhani;
    // Exceptions from the store become the error text in the reply instead of escaping the
    // coroutine.
    try {
        if (nazev == "mac.notes.create") {
            const std::optional<std::string> obsah = text(argumenty, "body");
            if (!titulek || !obsah) {
                json odpovedChyby = chyba("Chybí název nebo obsah poznámky.");
                co_await odpoved(false, std::move(odpovedChyby));
                co_return;
            }
            hotova = m_poznamky->vytvorit(QString::fromStdString(*titulek), QString::fromStdString(*obsah));
            co = "created";
        } else {
            if (!titulek) {
                json odpovedChyby = chyba("Chybí přesný název poznámky.");
                co_await odpoved(false, std::move(odpovedChyby));
                co_return;
            }
            if (nazev == "mac.notes.update") {
                // "new_title" and "body" are each optional; a field that is not sent is passed as
                // nullopt.
                hotova = m_poznamky->upravit(QString::fromStdString(*titulek), qText(text(argumenty, "new_title")),
                                             qText(text(argumenty, "body")));
                co = "updated";
            } else {
                hotova = m_poznamky->smazat(QString::fromStdString(*titulek));
                co = "deleted";
            }
        }
    } catch (const std::exception &e) {
        selhani = popisChyby(e).toStdString();
    }
    // No note came back, either because the store threw (selhani holds its description) or because
    // it returned none.
    if (!hotova) {
        json odpovedChyby = chyba(selhani);
        co_await odpoved(false, std::move(odpovedChyby));
        co_return;
    }
    json vysledek = json::object();
    // The key names the action taken. For example, a delete of the note "Shopping" replies
    // {"deleted": true, "title": "Shopping"}.
    vysledek[co] = true;
    vysledek["title"] = hotova->title;
    co_await odpoved(true, std::move(vysledek));
}
