// The notes tools as a group of their own, over a store in a temporary
// folder: what is offered with the notes switch on and off, the arguments
// refused with their texts, the search limit, and a note's whole life with
// every change handed on for the phone.
#include "NastrojePoznamek.h"

#include "MacIntegrationSettings.h"
#include "PoznamkyStore.h"

#include "RunTask.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using nlohmann::json;

namespace {

// The four names in the order offer lists them; the first test compares this order exactly.
const std::vector<std::string> s_nazvy{"mac.notes.search", "mac.notes.create", "mac.notes.update", "mac.notes.delete"};

class NastrojePoznamekTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Runs one tool call through the group to completion and returns its outcome.
    [[nodiscard]] ToolGroup::Outcome call(const std::string &name, const json &arguments = json::object())
    {
        return mivoratest::run(m_tools.run(name, arguments, "req"));
    }

    // Members are built in declaration order. The folder exists before the settings path is taken,
    // and the switches and store exist before m_tools, which is given both.
    QTemporaryDir m_dir;
    // The settings file sits in the temporary folder, so each test starts from a new file.
    QSettings m_settings{m_dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    MacIntegrationSettings m_switches{m_settings};
    PoznamkyStore m_store{m_dir.filePath(QStringLiteral("notes"))};
    NastrojePoznamek m_tools{m_switches, m_store};
};

TEST_F(NastrojePoznamekTest, TheFourToolsAreOfferedOnlyWhileTheSwitchIsOn)
{
    std::vector<std::string> offered;
    for (const lintrel::ToolDescriptor &d : m_tools.offer())
        offered.push_back(d.name);
    // With a new settings file the notes switch starts on, so all four tools are offered.
    EXPECT_EQ(offered, s_nazvy);

    m_switches.setNotes(false);
    EXPECT_TRUE(m_tools.offer().empty());
    // The group still owns its names, so a late call is answered by it.
    for (const std::string &name : s_nazvy)
        EXPECT_TRUE(m_tools.handles(name)) << name;
    // Only exact names count, so a prefix, a trailing space, upper case, another group's tool and
    // the empty name are all refused.
    for (const std::string name : {"mac.notes", "mac.notes.search ", "MAC.NOTES.SEARCH", "mac.calendar.list", ""})
        EXPECT_FALSE(m_tools.handles(name)) << name;
}

TEST_F(NastrojePoznamekTest, MissingOrMistypedArgumentsAreRefusedWithTheirText)
{
    // One real note exists, so updating or deleting "Nic" fails as unknown. Its revision is kept
    // to prove that no refused call touched it.
    m_store.vytvorit(QStringLiteral("Nákup"), QStringLiteral("mléko"));
    const std::uint64_t revize = m_store.notes().front().revision;
    struct Case {
        const char *what;
        const char *tool;
        json arguments;
        const char *error;
    };
    // A missing or non-string title or body, and arguments that are not an object, give the
    // "missing" text. A title made only of spaces gets the store's own text instead.
    const Case cases[] = {
        {"create without body", "mac.notes.create", json{{"title", "Nákup 2"}}, "Chybí název nebo obsah poznámky."},
        {"create with a number title", "mac.notes.create", json{{"title", 5}, {"body", "x"}},
         "Chybí název nebo obsah poznámky."},
        {"create with a blank title", "mac.notes.create", json{{"title", "  "}, {"body", "x"}},
         "Poznámka musí mít název i obsah."},
        {"arguments that are no object", "mac.notes.create", json::array({"Nákup", "x"}),
         "Chybí název nebo obsah poznámky."},
        {"update without title", "mac.notes.update", json{{"body", "x"}}, "Chybí přesný název poznámky."},
        {"update of an unknown note", "mac.notes.update", json{{"title", "Nic"}, {"body", "x"}},
         "Poznámku s tímto názvem jsem nenašel."},
        {"delete with a null title", "mac.notes.delete", json{{"title", nullptr}}, "Chybí přesný název poznámky."},
        {"delete of an unknown note", "mac.notes.delete", json{{"title", "Nic"}}, "Poznámku s tímto názvem jsem nenašel."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = call(c.tool, c.arguments);
        EXPECT_FALSE(result.ok);
        // A refused call has ok false and an object holding only "error".
        EXPECT_EQ(result.object, (json{{"error", c.error}}));
    }
    // Nothing was created or changed by a refused call.
    ASSERT_EQ(m_store.vsechny().size(), 1u);
    EXPECT_EQ(m_store.vsechny().front().title, "Nákup");
    EXPECT_EQ(m_store.vsechny().front().revision, revize);
}

TEST_F(NastrojePoznamekTest, SearchReadsTheLimitOnlyAsAnIntegralNumber)
{
    // 25 notes, so the upper limit of 20 can be seen.
    for (int i = 0; i < 25; ++i)
        m_store.vytvorit(QStringLiteral("Poznámka %1").arg(i), QStringLiteral("obsah"));
    // No limit, 2.5 or "3" gives the default of 10. 3 and 3.0 give 3. 0 and -4 are raised to 1,
    // and 50 is cut to 20. A numeric query of 7 is ignored, giving 10. "12" matches only "Poznámka
    // 12" among 0 to 24.
    const std::pair<json, std::size_t> cases[] = {
        {json::object(), 10},         {json{{"limit", 2.5}}, 10}, {json{{"limit", "3"}}, 10},
        {json{{"limit", 3}}, 3},      {json{{"limit", 3.0}}, 3},  {json{{"limit", 0}}, 1},
        {json{{"limit", -4}}, 1},     {json{{"limit", 50}}, 20},  {json{{"query", 7}}, 10},
        {json{{"query", "12"}}, 1},
    };
    for (const auto &[arguments, count] : cases) {
        const auto result = call("mac.notes.search", arguments);
        EXPECT_TRUE(result.ok) << arguments.dump();
        EXPECT_EQ(result.object.at("notes").size(), count) << arguments.dump();
    }
}

TEST_F(NastrojePoznamekTest, ANoteIsCreatedEditedFoundAndDeletedWithEveryChangeHandedOn)
{
    std::vector<lintrel::MivoraNote> changes;
    // Collects each change the store hands on: here the create, the two updates and the delete.
    m_store.setPriZmene([&changes](const lintrel::MivoraNote &n) { changes.push_back(n); });

    auto result = call("mac.notes.create", json{{"title", "Nákup"}, {"body", "mléko"}});
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.object, (json{{"created", true}, {"title", "Nákup"}}));
    // The exact title is matched without case and diacritics.
    result = call("mac.notes.update", json{{"title", "NAKUP"}, {"new_title", "Nákup 2"}});
    EXPECT_EQ(result.object, (json{{"updated", true}, {"title", "Nákup 2"}}));
    result = call("mac.notes.update", json{{"title", "nákup 2"}, {"body", "mléko, chléb"}});
    EXPECT_EQ(result.object, (json{{"updated", true}, {"title", "Nákup 2"}}));

    result = call("mac.notes.search", json{{"query", "chléb"}});
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(result.object.at("notes").size(), 1u);
    const json &found = result.object.at("notes").at(0);
    EXPECT_EQ(found.at("title"), "Nákup 2");
    EXPECT_EQ(found.at("body"), "mléko, chléb");
    ASSERT_FALSE(changes.empty());
    // The found note carries the same id as the change handed on at create.
    EXPECT_EQ(found.at("id"), changes.front().id.text());
    const std::string updated = found.at("updated_at");
    // Twenty characters ending in 'Z' fits a UTC time in the form YYYY-MM-DDTHH:MM:SSZ.
    EXPECT_EQ(updated.size(), 20u);
    EXPECT_EQ(updated.back(), 'Z');

    result = call("mac.notes.delete", json{{"title", "Nákup 2"}});
    EXPECT_EQ(result.object, (json{{"deleted", true}, {"title", "Nákup 2"}}));
    // After the delete, a search with no arguments finds nothing, so the deleted note is not
    // listed.
    EXPECT_EQ(call("mac.notes.search").object, (json{{"notes", json::array()}}));

    // One change per call that changed something, each a revision higher.
    ASSERT_EQ(changes.size(), 4u);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        EXPECT_EQ(changes[i].id, changes.front().id);
        EXPECT_EQ(changes[i].revision, i + 1);
    }
    EXPECT_TRUE(changes.back().jeSmazana());
}

} // namespace
