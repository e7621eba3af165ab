// A tool group written as one table: the descriptors, the routing of a call
// to its entry's handler, the phone flag and the gate all come from the
// entries.
#include "RunTask.h"
#include "ToolTableGroup.h"

#include <gtest/gtest.h>

#include <stdexcept>

using lintrel::ToolDescriptor;
using lintrel::ToolRisk;
using nlohmann::json;

namespace {

class Ukazka : public ToolTableGroup<Ukazka>
{
public:
    static const std::vector<Entry> &table()
    {
        static const std::vector<Entry> s_table{
            {"demo.echo", "Vrátí argumenty.", ToolRisk::safeRead, R"({"type":"object"})", &Ukazka::echo},
            {"demo.fail", "Selže.", ToolRisk::change, "{}", &Ukazka::fail, Phone::withheld},
            {.name = "demo.later",
             .summary = "Odpoví hned, pracuje dál.",
             .risk = ToolRisk::change,
             .parametersJSON = "{}",
             .streamsProgress = true,
             .replyingHandler = &Ukazka::later},
        };
        return s_table;
    }

    bool offersNow(std::string_view name) const override { return name != "demo.fail" || failOffered; }
    void watchOffer(CatalogWatch & /*watch*/) const override {}

    bool failOffered = false;

private:
    QCoro::Task<Outcome> echo(json argumenty, std::string requestID) const
    {
        co_return Outcome{true, json{{"args", std::move(argumenty)}, {"request", std::move(requestID)}}};
    }
    QCoro::Task<Outcome> fail(json /*argumenty*/, std::string /*requestID*/) const
    {
        throw std::runtime_error("internal detail");
        co_return Outcome{};
    }
    QCoro::Task<> later(json argumenty, std::string /*requestID*/, Reply odpoved) const
    {
        QCoro::Task<> odpoved1 = odpoved(true, json{{"accepted", std::move(argumenty)}});
        co_await std::move(odpoved1);
    }
};

[[nodiscard]] QCoro::Task<> hotovo()
{
    co_return;
}

std::vector<std::string> jmena(const std::vector<ToolDescriptor> &seznam)
{
    std::vector<std::string> vysledek;
    for (const ToolDescriptor &d : seznam)
        vysledek.push_back(d.name);
    return vysledek;
}

} // namespace

TEST(ToolTableGroup, TheEntriesGiveDescriptorsRoutingPhoneFlagAndGate)
{
    EXPECT_EQ(Ukazka::descriptors(),
              (std::vector<ToolDescriptor>{
                  {"demo.echo", "Vrátí argumenty.", ToolRisk::safeRead, R"({"type":"object"})", false},
                  {"demo.fail", "Selže.", ToolRisk::change, "{}", false},
                  {"demo.later", "Odpoví hned, pracuje dál.", ToolRisk::change, "{}", true},
              }));
    Ukazka skupina;
    EXPECT_TRUE(skupina.handles("demo.later"));
    EXPECT_FALSE(skupina.handles("demo"));
    EXPECT_TRUE(skupina.offeredToPhone("demo.echo"));
    EXPECT_FALSE(skupina.offeredToPhone("demo.fail"));
    EXPECT_FALSE(skupina.offeredToPhone("unknown"));

    EXPECT_EQ(jmena(skupina.offer()), (std::vector<std::string>{"demo.echo", "demo.later"}));
    skupina.failOffered = true;
    EXPECT_EQ(jmena(skupina.offer()), (std::vector<std::string>{"demo.echo", "demo.fail", "demo.later"}));
}

TEST(ToolTableGroup, ACallRunsItsEntrysHandler)
{
    struct Case {
        const char *nazev;
        json argumenty;
        bool ok;
        json object;
    };
    const Case cases[] = {
        {"demo.echo", json{{"a", 1}}, true, json{{"args", {{"a", 1}}}, {"request", "r1"}}},
        // Arguments that are not an object arrive as an empty one.
        {"demo.echo", json::array({1}), true, json{{"args", json::object()}, {"request", "r1"}}},
        // An exception of no error type of ours gives the fixed text, never its own.
        {"demo.fail", json::object(), false, json{{"error", ToolGroup::s_unexpected}}},
        // A tool that replies itself is not run as an ordinary call.
        {"demo.later", json::object(), false, json{{"error", "Nástroj demo.later zatím neumím provést."}}},
        {"demo.none", json::object(), false, json{{"error", "Nástroj demo.none zatím neumím provést."}}},
    };
    Ukazka skupina;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nazev);
        const ToolGroup::Outcome v = mivoratest::run(skupina.run(c.nazev, c.argumenty, "r1"));
        EXPECT_EQ(v.ok, c.ok);
        EXPECT_EQ(v.object, c.object);
    }
}

TEST(ToolTableGroup, AReplyingEntryAnswersThroughTheReplyAndOthersAfterTheirResult)
{
    Ukazka skupina;
    std::vector<std::pair<bool, json>> odpovedi;
    auto zapis = [&odpovedi](bool ok, json vysledek) -> QCoro::Task<> {
        odpovedi.emplace_back(ok, std::move(vysledek));
        return hotovo();
    };
    mivoratest::run(skupina.runWithReply("demo.later", json{{"x", 1}}, "r1", zapis));
    mivoratest::run(skupina.runWithReply("demo.echo", json{{"y", 2}}, "r2", zapis));
    ASSERT_EQ(odpovedi.size(), 2U);
    EXPECT_EQ(odpovedi[0], std::make_pair(true, json{{"accepted", {{"x", 1}}}}));
    EXPECT_EQ(odpovedi[1], std::make_pair(true, json{{"args", {{"y", 2}}}, {"request", "r2"}}));
}
