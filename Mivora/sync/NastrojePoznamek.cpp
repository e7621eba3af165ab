/*
 * Exposes PoznamkyStore as four tools: search, create, edit and delete. A static table pairs each
 * tool name with a Czech description, a risk, a JSON schema and the member that handles it. A
 * handler reads its arguments through ToolArguments and calls the store synchronously. It then
 * wraps the result in an Outcome whose JSON goes back to the caller. Whether the tools are offered
 * follows the notes switch of MacIntegrationSettings, which is watched for changes.
 */
#include "NastrojePoznamek.h"

#include "ToolArguments.h"
#include "MacIntegrationSettings.h"
#include "LintrelShared/protocol/MacToolName.h"
#include "LintrelSharedPlatform/common/ErrorText.h"
#include "PoznamkyStore.h"

using namespace lintrel;
using nlohmann::json;

namespace {

json poznamkaProVysledek(const MivoraNote &poznamka)
{
    return json{
        {"id", poznamka.id.text()},
        {"title", poznamka.title},
        {"body", poznamka.body},
        {"updated_at", poznamka.updatedAt.wireText().value_or("")},
    };
}

std::optional<QString> qText(const std::optional<std::string> &text)
{
    // An absent argument stays absent, so `upravit` can tell "leave unchanged" from a value. An
    // empty string is passed on, and the store rejects it as missingData.
    if (!text)
        return std::nullopt;
    return QString::fromStdString(*text);
}

// The answer to a change the store made: what happened, and the note's title.
ToolGroup::Outcome hotovo(const std::optional<MivoraNote> &hotova, const char *co)
{
    if (!hotova)
        return ToolGroup::chyba("Poznámku se nepodařilo uložit.");
    // The result looks like {"created": true, "title": "Nákup"}; the title is the one stored,
    // which may be trimmed and shortened.
    json vysledek = json::object();
    vysledek[co] = true;
    vysledek["title"] = hotova->title;
    return {true, std::move(vysledek)};
}

} // namespace

NastrojePoznamek::NastrojePoznamek(const MacIntegrationSettings &switches, PoznamkyStore &poznamky)
    : m_switches(switches)
    , m_poznamky(poznamky)
{
}

const std::vector<NastrojePoznamek::Entry> &NastrojePoznamek::table()
{
    // The table is built once, on first use, and shared by every instance. Only search is a
    // guarded read; the other three are marked as changes.
    static const std::vector<Entry> s_table{
        {MacToolName::notesSearch, "Najde poznámky Mivora synchronizované s iPhonem.", ToolRisk::guardedRead,
         R"({"type":"object","properties":{"query":{"type":"string"},"limit":{"type":"number"}}})",
         &NastrojePoznamek::hledat, Phone::withheld},
        {MacToolName::notesCreate, "Vytvoří pojmenovanou poznámku Mivora a synchronizuje ji s iPhonem.",
         ToolRisk::change,
         R"({"type":"object","properties":{"title":{"type":"string"},"body":{"type":"string"}},"required":["title","body"]})",
         &NastrojePoznamek::vytvorit, Phone::withheld},
        {MacToolName::notesUpdate, "Upraví poznámku Mivora podle přesného názvu.", ToolRisk::change,
         R"({"type":"object","properties":{"title":{"type":"string"},"new_title":{"type":"string"},"body":{"type":"string"}},"required":["title"]})",
         &NastrojePoznamek::upravit, Phone::withheld},
        {MacToolName::notesDelete, "Smaže poznámku Mivora podle přesného názvu.", ToolRisk::change,
         R"({"type":"object","properties":{"title":{"type":"string"}},"required":["title"]})",
         &NastrojePoznamek::smazat, Phone::withheld},
    };
    return s_table;
}

bool NastrojePoznamek::offersNow(std::string_view /*name*/) const
{
    // The tool name is ignored: all four tools share one switch.
    return m_switches.notes();
}

void NastrojePoznamek::watchOffer(CatalogWatch &watch) const
{
    // Watching notesChanged lets the catalog recheck `offersNow` when the switch flips.
    watch.on(&m_switches, &MacIntegrationSettings::notesChanged);
}

// The store's operations are synchronous; what they throw carries its own
// Czech text.

QCoro::Task<ToolGroup::Outcome> NastrojePoznamek::hledat(json argumenty, std::string /*requestID*/) const
{
    using namespace ToolArguments;
    const std::string dotaz = text(argumenty, "query").value_or("");
    // A missing query matches every live note, and a missing limit means 10. The store clamps the
    // limit to 1 to 20, so 50 gives 20.
    const std::int64_t limit = cislo(argumenty, "limit").value_or(10);
    json poznamky = json::array();
    for (const MivoraNote &poznamka : m_poznamky.hledat(QString::fromStdString(dotaz), limit))
        poznamky.push_back(poznamkaProVysledek(poznamka));
    co_return Outcome{true, json{{"notes", std::move(poznamky)}}};
}

QCoro::Task<ToolGroup::Outcome> NastrojePoznamek::vytvorit(json argumenty, std::string /*requestID*/) const
{
    using ToolArguments::text;
    const std::optional<std::string> titulek = text(argumenty, "title");
    const std::optional<std::string> obsah = text(argumenty, "body");
    // The store is not called when either argument is absent.
    if (!titulek || !obsah)
        co_return chyba("Chybí název nebo obsah poznámky.");
    co_return hotovo(m_poznamky.vytvorit(QString::fromStdString(*titulek), QString::fromStdString(*obsah)),
                     "created");
}

QCoro::Task<ToolGroup::Outcome> NastrojePoznamek::upravit(json argumenty, std::string /*requestID*/) const
{
    using ToolArguments::text;
    const std::optional<std::string> titulek = text(argumenty, "title");
    if (!titulek)
        co_return chyba("Chybí přesný název poznámky.");
    // "title" finds the note; the store ignores case and diacritics. When neither "new_title" nor
    // "body" is given, the store still raises the revision and the update time.
    co_return hotovo(m_poznamky.upravit(QString::fromStdString(*titulek), qText(text(argumenty, "new_title")),
                                        qText(text(argumenty, "body"))),
                     "updated");
}

QCoro::Task<ToolGroup::Outcome> NastrojePoznamek::smazat(json argumenty, std::string /*requestID*/) const
{
    const std::optional<std::string> titulek = ToolArguments::text(argumenty, "title");
    if (!titulek)
        co_return chyba("Chybí přesný název poznámky.");
    // Deleting leaves a tombstone in the store; the reply names the note by the title it had.
    co_return hotovo(m_poznamky.smazat(QString::fromStdString(*titulek)), "deleted");
}
