// The registry of tool groups: the catalog follows the groups' places, not
// the order they were registered in, and a name goes to the first group in
// catalog order that answers it (a group routing names of its own is asked
// after the fixed groups before it).
#include "RejstrikNastroju.h"

#include <gtest/gtest.h>

using lintrel::ToolDescriptor;
using lintrel::ToolRisk;

namespace {

class Skupina : public SkupinaNastroju
{
public:
    Skupina(Misto misto, std::vector<std::string> jmena, bool nabizi = true, bool vsechno = false)
        : m_misto(misto)
        , m_jmena(std::move(jmena))
        , m_nabizi(nabizi)
        , m_vsechno(vsechno)
    {
    }
    Misto misto() const override { return m_misto; }
    std::vector<ToolDescriptor> nabidka() const override
    {
        std::vector<ToolDescriptor> seznam;
        if (m_nabizi) {
            for (const std::string &jmeno : m_jmena)
                seznam.push_back(ToolDescriptor{jmeno, "", ToolRisk::safeRead, "{}"});
        }
        return seznam;
    }
    bool obsluhuje(const std::string &nazev) const override
    {
        return m_vsechno || std::find(m_jmena.begin(), m_jmena.end(), nazev) != m_jmena.end();
    }
    [[nodiscard]] QCoro::Task<Vysledek> proved(std::string, nlohmann::json, std::string) override { co_return Vysledek{}; }

private:
    Misto m_misto;
    std::vector<std::string> m_jmena;
    bool m_nabizi;
    bool m_vsechno;
};

std::vector<std::string> jmena(const std::vector<ToolDescriptor> &katalog)
{
    std::vector<std::string> vysledek;
    for (const ToolDescriptor &d : katalog)
        vysledek.push_back(d.name);
    return vysledek;
}

} // namespace

TEST(RejstrikNastroju, CatalogFollowsThePlacesAndSkipsClosedGates)
{
    using M = SkupinaNastroju::Misto;
    RejstrikNastroju rejstrik;
    rejstrik.registruj(std::make_unique<Skupina>(M::posta, std::vector<std::string>{"mail"}));
    rejstrik.registruj(std::make_unique<Skupina>(M::soubory, std::vector<std::string>{"files", "terminal"}));
    rejstrik.registruj(std::make_unique<Skupina>(M::stav, std::vector<std::string>{"status"}));
    rejstrik.registruj(std::make_unique<Skupina>(M::poznamky, std::vector<std::string>{"notes"}, false));
    rejstrik.registruj(std::make_unique<Skupina>(M::soubory, std::vector<std::string>{"later-files"}));

    EXPECT_EQ(jmena(rejstrik.katalog()),
              (std::vector<std::string>{"status", "files", "terminal", "later-files", "mail"}));
}

TEST(RejstrikNastroju, FirstGroupInCatalogOrderAnswersAName)
{
    using M = SkupinaNastroju::Misto;
    RejstrikNastroju rejstrik;
    auto agenti = std::make_unique<Skupina>(M::agenti, std::vector<std::string>{"mac.codex.run"});
    auto vlastni = std::make_unique<Skupina>(M::vlastniAplikace, std::vector<std::string>{}, true, true);
    auto poznamky = std::make_unique<Skupina>(M::poznamky, std::vector<std::string>{"mac.notes.create"}, false);
    const SkupinaNastroju *vlastniP = vlastni.get();
    const SkupinaNastroju *poznamkyP = poznamky.get();
    rejstrik.registruj(std::move(agenti));
    rejstrik.registruj(std::move(vlastni));
    rejstrik.registruj(std::move(poznamky));

    // A closed gate does not stop routing: the membership check is the dispatcher's.
    EXPECT_EQ(rejstrik.najdi("mac.notes.create"), poznamkyP);
    // The custom apps sit before the agents, so a name they route wins there.
    EXPECT_EQ(rejstrik.najdi("mac.codex.run"), vlastniP);
    EXPECT_EQ(rejstrik.najdi("anything"), vlastniP);

    RejstrikNastroju bezVlastnich;
    auto samiAgenti = std::make_unique<Skupina>(M::agenti, std::vector<std::string>{"mac.codex.run"});
    const SkupinaNastroju *agentiP = samiAgenti.get();
    bezVlastnich.registruj(std::move(samiAgenti));
    EXPECT_EQ(bezVlastnich.najdi("mac.codex.run"), agentiP);
    EXPECT_EQ(bezVlastnich.najdi("mac.status"), nullptr);
}

// The dispatcher's membership check asks only the groups that answer a name;
// it must say what the whole catalog says, for offered, closed, unknown and
// names routed by a group that answers everything.
TEST(RejstrikNastroju, OffersExactlyWhatTheCatalogHolds)
{
    using M = SkupinaNastroju::Misto;
    RejstrikNastroju rejstrik;
    rejstrik.registruj(std::make_unique<Skupina>(M::stav, std::vector<std::string>{"status"}));
    rejstrik.registruj(std::make_unique<Skupina>(M::soubory, std::vector<std::string>{"files", "terminal"}));
    rejstrik.registruj(std::make_unique<Skupina>(M::poznamky, std::vector<std::string>{"notes"}, false));
    rejstrik.registruj(std::make_unique<Skupina>(M::vlastniAplikace, std::vector<std::string>{"mac.custom.a"}, true, true));
    rejstrik.registruj(std::make_unique<Skupina>(M::agenti, std::vector<std::string>{"mac.codex.run"}));

    const std::vector<std::string> catalog = jmena(rejstrik.katalog());
    for (const std::string nazev : {"status", "files", "terminal", "notes", "mac.custom.a", "mac.codex.run", "unknown", ""}) {
        const bool inCatalog = std::find(catalog.begin(), catalog.end(), nazev) != catalog.end();
        EXPECT_EQ(rejstrik.offers(nazev), inCatalog) << nazev;
    }
}
