#include "NastrojePoznamek.h"

#include "ArgumentyNastroje.h"
#include "MacIntegrationSettings.h"
#include "LintrelSharedPlatform/common/PopisChyby.h"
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
    if (!text)
        return std::nullopt;
    return QString::fromStdString(*text);
}

} // namespace

NastrojePoznamek::NastrojePoznamek(const MacIntegrationSettings &prepinace, PoznamkyStore &poznamky)
    : m_prepinace(prepinace)
    , m_poznamky(poznamky)
{
}

const std::vector<ToolDescriptor> &NastrojePoznamek::popisy()
{
    // Sent byte for byte as written: compact JSON, keys in this order.
    static const std::vector<ToolDescriptor> s_seznam{
        {"mac.notes.search", "Najde poznámky Mivora synchronizované s iPhonem.", ToolRisk::guardedRead,
         R"({"type":"object","properties":{"query":{"type":"string"},"limit":{"type":"number"}}})", false},
        {"mac.notes.create", "Vytvoří pojmenovanou poznámku Mivora a synchronizuje ji s iPhonem.", ToolRisk::change,
         R"({"type":"object","properties":{"title":{"type":"string"},"body":{"type":"string"}},"required":["title","body"]})",
         false},
        {"mac.notes.update", "Upraví poznámku Mivora podle přesného názvu.", ToolRisk::change,
         R"({"type":"object","properties":{"title":{"type":"string"},"new_title":{"type":"string"},"body":{"type":"string"}},"required":["title"]})",
         false},
        {"mac.notes.delete", "Smaže poznámku Mivora podle přesného názvu.", ToolRisk::change,
         R"({"type":"object","properties":{"title":{"type":"string"}},"required":["title"]})", false},
    };
    return s_seznam;
}

std::vector<ToolDescriptor> NastrojePoznamek::nabidka() const
{
    if (!m_prepinace.notes())
        return {};
    return popisy();
}

bool NastrojePoznamek::obsluhuje(const std::string &nazev) const
{
    return obsahuje(popisy(), nazev);
}

QCoro::Task<SkupinaNastroju::Vysledek> NastrojePoznamek::proved(std::string nazev, json argumenty,
                                                                 std::string /*requestID*/)
{
    using namespace ArgumentyNastroje;

    if (nazev == "mac.notes.search") {
        const std::string dotaz = text(argumenty, "query").value_or("");
        const std::int64_t limit = cislo(argumenty, "limit").value_or(10);
        json poznamky = json::array();
        for (const MivoraNote &poznamka : m_poznamky.hledat(QString::fromStdString(dotaz), limit))
            poznamky.push_back(poznamkaProVysledek(poznamka));
        co_return Vysledek{true, json{{"notes", std::move(poznamky)}}};
    }

    // The store's operations are synchronous; what they throw carries its
    // own Czech text.
    const std::optional<std::string> titulek = text(argumenty, "title");
    std::optional<MivoraNote> hotova;
    std::string co;
    try {
        if (nazev == "mac.notes.create") {
            const std::optional<std::string> obsah = text(argumenty, "body");
            if (!titulek || !obsah)
                co_return chyba("Chybí název nebo obsah poznámky.");
            hotova = m_poznamky.vytvorit(QString::fromStdString(*titulek), QString::fromStdString(*obsah));
            co = "created";
        } else {
            if (!titulek)
                co_return chyba("Chybí přesný název poznámky.");
            if (nazev == "mac.notes.update") {
                hotova = m_poznamky.upravit(QString::fromStdString(*titulek), qText(text(argumenty, "new_title")),
                                            qText(text(argumenty, "body")));
                co = "updated";
            } else {
                hotova = m_poznamky.smazat(QString::fromStdString(*titulek));
                co = "deleted";
            }
        }
    } catch (const std::exception &e) {
        co_return chyba(e);
    }
    if (!hotova)
        co_return chyba("Poznámku se nepodařilo uložit.");
    json vysledek = json::object();
    vysledek[co] = true;
    vysledek["title"] = hotova->title;
    co_return Vysledek{true, std::move(vysledek)};
}
