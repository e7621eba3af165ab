// The registry of tool groups: the catalog follows the order the groups were
// registered in, a name is answered with its descriptor and its group in one
// lookup, and the catalog is built once per change of what the groups watch.
#include "ToolRegistry.h"

#include <QObject>

#include <gtest/gtest.h>

using lintrel::ToolDescriptor;
using lintrel::ToolRisk;

namespace {

// A group whose gate the test opens and closes; it reports its changes
// through `zmena` (a name change is a signal every QObject has).
class Group : public ToolGroup
{
public:
    Group(std::vector<std::string> jmena, bool nabizi = true, bool vsechno = false)
        : m_jmena(std::move(jmena))
        , nabizi(nabizi)
        , m_vsechno(vsechno)
    {
    }
    std::vector<ToolDescriptor> offer() const override
    {
        std::vector<ToolDescriptor> seznam;
        if (nabizi) {
            for (const std::string &jmeno : m_jmena)
                seznam.push_back(ToolDescriptor{jmeno, "o " + jmeno, ToolRisk::safeRead, "{}"});
        }
        return seznam;
    }
    void watchOffer(CatalogWatch &watch) const override { watch.on(&zmena, &QObject::objectNameChanged); }
    bool offeredToPhone(const std::string &nazev) const override { return nazev != "hidden"; }
    bool handles(const std::string &nazev) const override
    {
        return m_vsechno || std::find(m_jmena.begin(), m_jmena.end(), nazev) != m_jmena.end();
    }
    [[nodiscard]] QCoro::Task<Outcome> run(std::string, nlohmann::json, std::string) override { co_return Outcome{}; }

    /// Opens or closes the gate and reports the change.
    void nastav(bool isOpen)
    {
        nabizi = isOpen;
        zmena.setObjectName(isOpen ? QStringLiteral("open") : QStringLiteral("closed"));
    }

    QObject zmena;

private:
    std::vector<std::string> m_jmena;
    bool nabizi;
    bool m_vsechno;
};

std::vector<std::string> jmena(const std::vector<ToolDescriptor> &catalog)
{
    std::vector<std::string> vysledek;
    for (const ToolDescriptor &d : catalog)
        vysledek.push_back(d.name);
    return vysledek;
}

} // namespace

TEST(ToolRegistry, CatalogFollowsTheRegistrationOrderAndSkipsClosedGates)
{
    ToolRegistry rejstrik;
    rejstrik.add(std::make_unique<Group>(std::vector<std::string>{"status"}));
    rejstrik.add(std::make_unique<Group>(std::vector<std::string>{"notes"}, false));
    rejstrik.add(std::make_unique<Group>(std::vector<std::string>{"files", "terminal"}));
    rejstrik.add(std::make_unique<Group>(std::vector<std::string>{"mail", "hidden"}));

    EXPECT_EQ(jmena(rejstrik.catalog()), (std::vector<std::string>{"status", "files", "terminal", "mail", "hidden"}));
    EXPECT_EQ(jmena(rejstrik.phoneCatalog()), (std::vector<std::string>{"status", "files", "terminal", "mail"}));
}

TEST(ToolRegistry, OneLookupGivesTheDescriptorTheGroupAndThePhoneFlag)
{
    ToolRegistry rejstrik;
    auto soubory = std::make_unique<Group>(std::vector<std::string>{"files", "hidden"});
    auto poznamky = std::make_unique<Group>(std::vector<std::string>{"mac.notes.create"}, false);
    // A group that routes every name, registered before one that offers the
    // same name: the first in catalog order answers it.
    auto vlastni = std::make_unique<Group>(std::vector<std::string>{"mac.codex.run"}, true, true);
    auto agenti = std::make_unique<Group>(std::vector<std::string>{"mac.codex.run"});
    const ToolGroup *souboryP = soubory.get();
    const ToolGroup *vlastniP = vlastni.get();
    rejstrik.add(std::move(soubory));
    rejstrik.add(std::move(poznamky));
    rejstrik.add(std::move(vlastni));
    rejstrik.add(std::move(agenti));

    const auto files = rejstrik.find("files");
    ASSERT_TRUE(files);
    EXPECT_EQ(files->descriptor->name, "files");
    EXPECT_EQ(files->descriptor->summary, "o files");
    EXPECT_EQ(files->group, souboryP);
    EXPECT_TRUE(files->offeredToPhone);

    const auto hidden = rejstrik.find("hidden");
    ASSERT_TRUE(hidden);
    EXPECT_FALSE(hidden->offeredToPhone);

    const auto codex = rejstrik.find("mac.codex.run");
    ASSERT_TRUE(codex);
    EXPECT_EQ(codex->group, vlastniP);

    // Behind a closed gate, unknown, or only routed: not offered, so not found.
    for (const char *nazev : {"mac.notes.create", "unknown", "", "anything"})
        EXPECT_FALSE(rejstrik.find(nazev)) << nazev;
}

// The dispatcher's membership check must say what the whole catalog says,
// for offered, closed, unknown and names routed by a group that answers
// everything.
TEST(ToolRegistry, OffersExactlyWhatTheCatalogHolds)
{
    ToolRegistry rejstrik;
    rejstrik.add(std::make_unique<Group>(std::vector<std::string>{"status"}));
    rejstrik.add(std::make_unique<Group>(std::vector<std::string>{"notes"}, false));
    rejstrik.add(std::make_unique<Group>(std::vector<std::string>{"mac.custom.a"}, true, true));
    rejstrik.add(std::make_unique<Group>(std::vector<std::string>{"mac.codex.run"}));
    rejstrik.add(std::make_unique<Group>(std::vector<std::string>{"files", "terminal"}));

    const std::vector<std::string> catalog = jmena(rejstrik.catalog());
    for (const std::string nazev : {"status", "files", "terminal", "notes", "mac.custom.a", "mac.codex.run", "unknown", ""}) {
        const bool inCatalog = std::find(catalog.begin(), catalog.end(), nazev) != catalog.end();
        EXPECT_EQ(rejstrik.offers(nazev), inCatalog) << nazev;
    }
}

TEST(ToolRegistry, BuildsTheCatalogOncePerWatchedChange)
{
    ToolRegistry rejstrik;
    auto stav = std::make_unique<Group>(std::vector<std::string>{"status"});
    auto soubory = std::make_unique<Group>(std::vector<std::string>{"files"}, false);
    Group &souboryR = *soubory;
    rejstrik.add(std::move(stav));
    rejstrik.add(std::move(soubory));

    // Every kind of question, asked again and again, reuses one build.
    const std::size_t pred = rejstrik.builds();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(jmena(rejstrik.catalog()), std::vector<std::string>{"status"});
        EXPECT_EQ(rejstrik.phoneCatalog().size(), 1U);
        EXPECT_FALSE(rejstrik.offers("files"));
    }
    EXPECT_EQ(rejstrik.builds(), pred + 1);

    // A watched change shows at the next question, with one more build.
    souboryR.nastav(true);
    EXPECT_TRUE(rejstrik.find("files"));
    EXPECT_EQ(jmena(rejstrik.catalog()), (std::vector<std::string>{"status", "files"}));
    EXPECT_EQ(rejstrik.builds(), pred + 2);

    souboryR.nastav(false);
    EXPECT_FALSE(rejstrik.offers("files"));
    EXPECT_EQ(rejstrik.builds(), pred + 3);
}
