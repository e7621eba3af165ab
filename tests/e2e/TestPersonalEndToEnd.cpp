// Calendars, reminders and contacts on the phone's whole road: nothing is
// reachable before the user allows each folder in the window; then the
// simulated phone lists, creates, changes and deletes events (one
// occurrence of a repeating one among them), creates and completes a
// reminder and finds a contact.
#include "CompanionTestEnv.h"
#include "RelayFixtures.h"
#include "RunTask.h"
#include "SimulatedPhone.h"
#include "TestRelay.h"

#include "LintrelShared/coding/JsonCoding.h"
#include "MacCalendarService.h"
#include "MacContactsService.h"
#include "MacRemindersService.h"
#include "LintrelSharedPlatform/identity/PametoveUloziste.h"
#include "PragueTime.h"
#include "ProcessorTime.h"
#include "HostileCalendars.h"
#include "Files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ctime>
#include <iostream>

using namespace lintrel;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

constexpr auto s_limit = 20000ms;
// Answered "quickly": far sooner than the regressions below took (no answer
// at all, half a minute, minutes), and many times what a few milliseconds
// of work take on a loaded machine.
constexpr qint64 s_quicklyMs = 10'000;

const bool s_zona = mivoratest::usePragueZone();

const QByteArray s_tydenni =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//EN\r\n"
    "BEGIN:VEVENT\r\nUID:jogurt\r\nDTSTAMP:20250101T000000Z\r\n"
    "DTSTART;TZID=Europe/Prague:20250303T180000\r\nDTEND;TZID=Europe/Prague:20250303T190000\r\n"
    "RRULE:FREQ=WEEKLY\r\nSUMMARY:Jóga\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

// A Companion paired with the simulated phone through a test relay, over a
// calendar folder holding one weekly event. Each test adds its own files,
// then starts the Companion and opens the phone's session with start().
class PersonalEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_zona);
        ASSERT_TRUE(m_data.isValid());
        mivoratest::writeFileOrFail(m_calendars + QStringLiteral("/osobni/displayname"), "Osobní");
        mivoratest::writeFileOrFail(m_calendars + QStringLiteral("/osobni/joga.ics"), s_tydenni);
        ASSERT_TRUE(m_relay.listen());
    }

    void start()
    {
        m_companion = std::make_unique<Companion>(RelayFixtures::pairedMac(m_relay, m_phone), m_env.environment());
        m_companion->setRelayAdresa(m_relay.address().toString());
        QCoro::waitFor(m_companion->spust());
        m_phone.connectSession();
        ASSERT_TRUE(mivoratest::run(m_phone.waitReady(s_limit)));
    }

    [[nodiscard]] std::pair<bool, json> call(const std::string &name, const json &arguments)
    {
        return callTool(m_phone, name, arguments, s_limit);
    }

    QTemporaryDir m_data;
    const QString m_calendars = m_data.filePath(QStringLiteral("kalendare"));
    CompanionTestEnv m_env;
    TestRelay m_relay;
    SimulatedPhone m_phone{m_env.environment().spojeni};
    std::unique_ptr<Companion> m_companion;
};

TEST_F(PersonalEndToEnd, ThePhoneReachesOnlyWhatTheWindowAllowed)
{
    const QString pripominky = m_data.filePath(QStringLiteral("pripominky"));
    const QString kontakty = m_data.filePath(QStringLiteral("kontakty"));
    mivoratest::writeFileOrFail(pripominky + QStringLiteral("/nakup/displayname"), "Nákup");
    mivoratest::writeFileOrFail(kontakty + QStringLiteral("/lide/jana.vcf"),
          "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:jana\r\nFN:Jana Nováková\r\nN:Nováková;Jana;;;\r\n"
          "EMAIL:jana@example.org\r\nTEL:+420 777 123 456\r\nEND:VCARD\r\n");
    ASSERT_NO_FATAL_FAILURE(start());
    const auto zavolej = [this](const std::string &nazev, const json &argumenty) { return call(nazev, argumenty); };

    // Before the window's grant: the calendar is not even offered, the
    // others answer with where to allow them.
    auto [ok, odpoved] = zavolej("mac.calendar.list", json{{"from", "2025-03-01"}, {"to", "2025-03-31"}});
    EXPECT_FALSE(ok);
    EXPECT_EQ(odpoved["error"], "Nástroj mac.calendar.list tenhle Mac nemá.");
    std::tie(ok, odpoved) = zavolej("mac.reminders.list", json::object());
    EXPECT_FALSE(ok);
    EXPECT_EQ(odpoved["error"], PersonalServiceError::textFor(PersonalServiceError::Case::remindersAccess).toStdString());
    std::tie(ok, odpoved) = zavolej("mac.contacts.find", json{{"query", "jana"}});
    EXPECT_EQ(odpoved["error"], PersonalServiceError::textFor(PersonalServiceError::Case::contactsAccess).toStdString());

    ASSERT_FALSE(m_companion->calendar().grantAccess(m_calendars).has_value());
    ASSERT_FALSE(m_companion->reminders().grantAccess(pripominky).has_value());
    ASSERT_FALSE(m_companion->contacts().grantAccess(kontakty).has_value());

    // Every Monday of March 2025: each occurrence has an id of its own.
    std::tie(ok, odpoved) = zavolej("mac.calendar.list", json{{"from", "2025-03-01"}, {"to", "2025-03-31"}});
    ASSERT_TRUE(ok) << odpoved.dump();
    const json udalosti = odpoved["events"];
    ASSERT_EQ(udalosti.size(), 5U) << udalosti.dump();
    EXPECT_EQ(udalosti[0]["local_start"], "2025-03-03T18:00:00+01:00");
    EXPECT_EQ(udalosti[4]["local_start"], "2025-03-31T18:00:00+02:00"); // summer time, same wall clock
    EXPECT_NE(udalosti[1]["id"], udalosti[2]["id"]);

    // Move the second occurrence, delete the third; the others stay.
    std::tie(ok, odpoved) = zavolej("mac.calendar.update", json{{"id", udalosti[1]["id"]},
                                                                {"start", "2025-03-11T19:00:00+01:00"},
                                                                {"end", "2025-03-11T20:00:00+01:00"},
                                                                {"title", "Jóga venku"}});
    ASSERT_TRUE(ok) << odpoved.dump();
    std::tie(ok, odpoved) = zavolej("mac.calendar.delete", json{{"id", udalosti[2]["id"]}});
    ASSERT_TRUE(ok) << odpoved.dump();
    EXPECT_EQ(odpoved, (json{{"deleted", true}, {"title", "Jóga"}}));
    std::tie(ok, odpoved) = zavolej("mac.calendar.create", json{{"title", "Zubař"},
                                                                {"start", "2025-03-20T08:00:00Z"},
                                                                {"end", "2025-03-20T08:30:00Z"}});
    ASSERT_TRUE(ok) << odpoved.dump();
    EXPECT_EQ(odpoved["calendar"], "Osobní");

    std::tie(ok, odpoved) = zavolej("mac.calendar.list", json{{"from", "2025-03-01"}, {"to", "2025-03-31"}});
    std::vector<std::string> seznam;
    for (const json &u : odpoved["events"])
        seznam.push_back(u["local_start"].get<std::string>() + " " + u["title"].get<std::string>());
    EXPECT_EQ(seznam, (std::vector<std::string>{"2025-03-03T18:00:00+01:00 Jóga", "2025-03-11T19:00:00+01:00 Jóga venku",
                                                "2025-03-20T09:00:00+01:00 Zubař", "2025-03-24T18:00:00+01:00 Jóga",
                                                "2025-03-31T18:00:00+02:00 Jóga"}));

    std::tie(ok, odpoved) = zavolej("mac.reminders.create", json{{"title", "Mléko"}, {"list", "nakup"},
                                                                 {"due", "2025-03-05T17:00:00Z"}});
    ASSERT_TRUE(ok) << odpoved.dump();
    const json idPripominky = odpoved["id"];
    std::tie(ok, odpoved) = zavolej("mac.reminders.complete", json{{"id", idPripominky}});
    EXPECT_EQ(odpoved, (json{{"completed", true}, {"id", idPripominky}, {"title", "Mléko"}}));
    std::tie(ok, odpoved) = zavolej("mac.reminders.list", json::object());
    EXPECT_TRUE(odpoved["reminders"].empty()) << odpoved.dump();

    std::tie(ok, odpoved) = zavolej("mac.contacts.find", json{{"query", "nova"}});
    ASSERT_TRUE(ok) << odpoved.dump();
    EXPECT_EQ(odpoved["contacts"],
              (json::array({json{{"id", "jana"}, {"name", "Jana Nováková"}, {"emails", {"jana@example.org"}},
                                 {"phones", {"+420 777 123 456"}}}})));
}

// A planted calendar file (a zone changing every second, a 9 MiB line) once
// hung the app: neither the listing nor "mac.status" behind it got an
// answer. Now both answer quickly, the listing naming what it skipped.
TEST_F(PersonalEndToEnd, StatusAnswersWhileHostileCalendarFilesAreRead)
{
    mivoratest::writeFileOrFail(m_calendars + QStringLiteral("/osobni/pozvanka.ics"), mivoratest::secondlyZone());
    mivoratest::writeFileOrFail(m_calendars + QStringLiteral("/osobni/radek.ics"), mivoratest::hugeLine());
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_FALSE(m_companion->calendar().grantAccess(m_calendars).has_value());

    QElapsedTimer clock;
    clock.start();
    const std::string vypis =
        m_phone.sendToolCall("mac.calendar.list", json{{"from", "2025-03-01"}, {"to", "2025-03-31"}}.dump());
    const std::string stav = m_phone.sendToolCall("mac.status", "{}");
    std::optional<json> udalosti;
    std::optional<qint64> stavZa;
    while (!udalosti || !stavZa) {
        const auto zprava = mivoratest::run(m_phone.next(s_limit));
        ASSERT_TRUE(zprava.has_value()) << "no answer";
        const auto *v = std::get_if<MacPayload::ToolResult>(&zprava->payload.value);
        if (!v)
            continue;
        if (zprava->requestID == stav) {
            EXPECT_TRUE(v->ok);
            stavZa = clock.elapsed();
        } else if (zprava->requestID == vypis) {
            EXPECT_TRUE(v->ok);
            udalosti = parseJson(v->json);
        }
    }
    std::cout << "mac.status answered " << *stavZa << " ms after a listing over hostile files was asked for\n";
    EXPECT_LT(*stavZa, s_quicklyMs);
    EXPECT_EQ((*udalosti)["events"].size(), 5U) << udalosti->dump();
    EXPECT_EQ((*udalosti)["skipped"].size(), 2U) << udalosti->dump();
}

// A small item whose rule can never match once held the calendar thread
// for minutes: every calendar call timed out, "mac.status" behind it waited
// about 29 s, and every later listing paid again. Now the listing answers
// within one file's budget naming the file, "mac.status" sent behind it is
// answered right after, and the next listing skips the file at once.
TEST_F(PersonalEndToEnd, ImpossibleRuleIsSkippedAndStatusAnswersBetweenListings)
{
    mivoratest::writeFileOrFail(m_calendars + QStringLiteral("/osobni/nikdy.ics"), mivoratest::impossibleRule());
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_FALSE(m_companion->calendar().grantAccess(m_calendars).has_value());
    const std::string month = json{{"from", "2025-03-01"}, {"to", "2025-03-31"}}.dump();
    const json skipped{"Kalendářní soubor „nikdy.ics“ v kalendáři „Osobní“ je příliš složitý, přeskočil jsem ho."};

    QElapsedTimer clock;
    clock.start();
    const std::string listing = m_phone.sendToolCall("mac.calendar.list", month);
    const std::string status = m_phone.sendToolCall("mac.status", "{}");
    std::optional<qint64> listingAfter;
    std::optional<qint64> statusAfter;
    while (!listingAfter || !statusAfter) {
        const auto message = mivoratest::run(m_phone.next(s_limit));
        ASSERT_TRUE(message.has_value()) << "no answer";
        const auto *v = std::get_if<MacPayload::ToolResult>(&message->payload.value);
        if (!v)
            continue;
        if (message->requestID == status) {
            EXPECT_TRUE(v->ok);
            statusAfter = clock.elapsed();
        } else if (message->requestID == listing) {
            ASSERT_TRUE(v->ok) << v->json;
            const json answer = parseJson(v->json);
            EXPECT_EQ(answer["events"].size(), 5U) << answer.dump();
            EXPECT_EQ(answer["skipped"], skipped) << answer.dump();
            listingAfter = clock.elapsed();
        }
    }
    std::cout << "listing answered in " << *listingAfter << " ms, mac.status " << *statusAfter
              << " ms after it was asked\n";
    EXPECT_LT(*listingAfter, s_quicklyMs);
    EXPECT_LT(*statusAfter, s_quicklyMs);

    // Not paid again: the next listing's work in this process's processor
    // time (the app's calendar thread is one of its threads), which a loaded
    // machine hardly changes, unlike the wall time of the same work.
    clock.restart();
    const auto spent = mivoratest::processProcessorTime();
    const auto [ok, answer] = call("mac.calendar.list", json::parse(month));
    const auto again =
        std::chrono::duration_cast<std::chrono::milliseconds>(mivoratest::processProcessorTime() - spent);
    ASSERT_TRUE(ok) << answer.dump();
    EXPECT_EQ(answer["skipped"], skipped) << answer.dump();
    std::cout << "the next listing answered in " << clock.elapsed() << " ms, " << again.count()
              << " ms of processor time\n";
    EXPECT_LT(again, 2000ms);
}

} // namespace
