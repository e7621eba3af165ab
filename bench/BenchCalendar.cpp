// The calendar store over a generated vdir of 5,000 or 50,000 events (one
// in 25 of them repeating, daily or weekly, in Prague time) and 10,000
// to-dos: listing a month and (at 5,000) a year of events with a cold and a
// warm cache (and warm where the folder's watch is not trusted, as on a
// network file system), listing the open to-dos, and khal listing the same
// calendar folder for the same ranges with its own cache warm, in the same
// run. Time and the peak memory each run added.
#include "CalendarStore.h"
#include "QtBenchmarkMain.h"
#include "Vdir.h"

#include "Files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <random>

#include <sys/resource.h>

namespace {

long peakKiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long detiPeakKiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

// The zone block khal writes into each file.
const QByteArray s_zona = "BEGIN:VTIMEZONE\r\nTZID:Europe/Prague\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\n"
                          "TZOFFSETTO:+0200\r\nTZNAME:CEST\r\nDTSTART:19700329T020000\r\n"
                          "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\nBEGIN:STANDARD\r\n"
                          "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\nDTSTART:19701025T030000\r\n"
                          "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

struct GeneratedVdir {
    QTemporaryDir dir;
    Collection kalendar;
    Collection tasks;
};

// Single events spread over 2022–2026, series starting anywhere in them:
// the weekly ones endless, the daily ones 30 occurrences long. At 5,000
// events a year of 2025 holds about 6,500 occurrences, under the store's
// cap; at 50,000 a month holds about 5,300.
GeneratedVdir *data(int events = 5000)
{
    static std::map<int, std::unique_ptr<GeneratedVdir>> s_generated;
    std::unique_ptr<GeneratedVdir> &v = s_generated[events];
    if (!v) {
        auto d = std::make_unique<GeneratedVdir>();
        const QString root = d->dir.path() + "/kalendare";
        QDir().mkpath(root);
        (void)Vdir::createCollection(root, "kalendar", "Kalendář");
        (void)Vdir::createCollection(root, "ukoly", "Úkoly");
        const auto collections = Vdir::collections(root);
        d->kalendar = collections.at(0);
        d->tasks = collections.at(1);
        std::mt19937 nahoda(42);
        const QDate zacatek(2022, 1, 1);
        for (int i = 0; i < events; ++i) {
            const QDate den = zacatek.addDays(int(nahoda() % (5 * 365)));
            const int hodina = 7 + int(nahoda() % 12);
            const QByteArray datum = den.toString("yyyyMMdd").toLatin1();
            const QByteArray cas = datum + "T" + QByteArray::number(hodina).rightJustified(2, '0') + "0000";
            const QByteArray end = datum + "T" + QByteArray::number(hodina + 1).rightJustified(2, '0') + "0000";
            QByteArray e = "BEGIN:VEVENT\r\nUID:udalost-" + QByteArray::number(i) + "\r\nDTSTAMP:20250101T000000Z\r\n"
                           "DTSTART;TZID=Europe/Prague:" + cas + "\r\nDTEND;TZID=Europe/Prague:" + end + "\r\n"
                           "SUMMARY:Událost číslo " + QByteArray::number(i) + "\r\nLOCATION:Místnost "
                           + QByteArray::number(i % 40) + "\r\n";
            if (i < events / 50)
                e += "RRULE:FREQ=WEEKLY\r\n";
            else if (i < events / 25)
                e += "RRULE:FREQ=DAILY;COUNT=30\r\n";
            e += "END:VEVENT\r\n";
            (void)mivoratest::writeFile(d->kalendar.cesta + "/" + QByteArray::number(i).rightJustified(5, '0') + ".ics",
                  "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//Bench//EN\r\n" + s_zona + e + "END:VCALENDAR\r\n");
        }
        for (int i = 0; i < 10000; ++i) {
            QByteArray u = "BEGIN:VTODO\r\nUID:ukol-" + QByteArray::number(i) + "\r\nDTSTAMP:20250101T000000Z\r\n"
                           "SUMMARY:Úkol " + QByteArray::number(i) + "\r\n";
            if (i % 3 == 0)
                u += "DUE:" + zacatek.addDays(i % 1500).toString("yyyyMMdd").toLatin1() + "T160000Z\r\n";
            u += i % 5 == 0 ? "STATUS:COMPLETED\r\nCOMPLETED:20250101T100000Z\r\n" : "STATUS:NEEDS-ACTION\r\n";
            u += "END:VTODO\r\n";
            (void)mivoratest::writeFile(d->tasks.cesta + "/" + QByteArray::number(i).rightJustified(5, '0') + ".ics",
                  "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//Bench//EN\r\n" + u + "END:VCALENDAR\r\n");
        }
        v = std::move(d);
    }
    return v.get();
}

QDateTime prague(int r, int m, int d) { return QDateTime(QDate(r, m, d), QTime(0, 0), QTimeZone("Europe/Prague")); }

struct Period {
    QDateTime od;
    QDateTime do_;
    QString khalOd;
    QString khalDo;
};
const Period s_mesic{prague(2025, 3, 1), prague(2025, 4, 1), "2025-03-01", "2025-03-31"};
const Period s_rok{prague(2025, 1, 1), prague(2026, 1, 1), "2025-01-01", "2025-12-31"};

// Files changed within the last two seconds are read again at every
// listing, lest a second write in the same tick of the file times go unseen;
// a real calendar has been there for longer, as the generated one counts
// with the store's clock an hour ahead.
void settle(CalendarStore &store)
{
    store.setClockAhead(std::chrono::hours(1));
}

// One store kept warm across the warm benchmarks.
CalendarStore &teply()
{
    static CalendarStore sklad;
    static const bool settled = (settle(sklad), true);
    (void)settled;
    return sklad;
}

void studene(benchmark::State &state, const Period &obdobi)
{
    GeneratedVdir *d = data(int(state.range(0)));
    const long pred = peakKiB();
    std::size_t pocet = 0;
    for (auto _ : state) {
        CalendarStore sklad;
        settle(sklad);
        pocet = sklad.udalosti({d->kalendar}, obdobi.od, obdobi.do_).size();
    }
    state.counters["occurrences"] = double(pocet);
    state.counters["peak_rss_added_MiB"] = double(peakKiB() - pred) / 1024.0;
}

void tepleUdalosti(benchmark::State &state, const Period &obdobi)
{
    GeneratedVdir *d = data(int(state.range(0)));
    const long pred = peakKiB();
    // The first listing fills the cache; the timed ones find it warm.
    (void)teply().udalosti({d->kalendar}, obdobi.od, obdobi.do_);
    std::size_t pocet = 0;
    for (auto _ : state)
        pocet = teply().udalosti({d->kalendar}, obdobi.od, obdobi.do_).size();
    state.counters["occurrences"] = double(pocet);
    state.counters["files_walked"] = double(teply().lastWork().walked);
    state.counters["files_examined"] = double(teply().lastWork().examined);
    state.counters["peak_rss_added_MiB"] = double(peakKiB() - pred) / 1024.0;
}

// A warm month where the folder's watch is not trusted, as on NFS, SMB or
// sshfs: every listing looks up each file's state.
void BM_MonthWithoutTrustedWatch(benchmark::State &state)
{
    GeneratedVdir *d = data(int(state.range(0)));
    CalendarStore store;
    settle(store);
    store.setWatchesTrusted(false);
    (void)store.udalosti({d->kalendar}, s_mesic.od, s_mesic.do_);
    std::size_t count = 0;
    for (auto _ : state)
        count = store.udalosti({d->kalendar}, s_mesic.od, s_mesic.do_).size();
    state.counters["occurrences"] = double(count);
    state.counters["files_examined"] = double(store.lastWork().examined);
    state.counters["files_parsed"] = double(store.lastWork().parsed);
}
BENCHMARK(BM_MonthWithoutTrustedWatch)->Unit(benchmark::kMillisecond)->Arg(5000);

void BM_MesicStudeny(benchmark::State &state) { studene(state, s_mesic); }
void BM_RokStudeny(benchmark::State &state) { studene(state, s_rok); }
void BM_Mesic(benchmark::State &state) { tepleUdalosti(state, s_mesic); }
void BM_Rok(benchmark::State &state) { tepleUdalosti(state, s_rok); }
BENCHMARK(BM_MesicStudeny)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(5000)->Arg(50000);
BENCHMARK(BM_RokStudeny)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(5000);
BENCHMARK(BM_Mesic)->Unit(benchmark::kMillisecond)->Arg(5000)->Arg(50000);
BENCHMARK(BM_Rok)->Unit(benchmark::kMillisecond)->Arg(5000);

void BM_NehotoveUkoly(benchmark::State &state)
{
    GeneratedVdir *d = data();
    const long pred = peakKiB();
    (void)teply().tasks({d->tasks}, false);
    std::size_t pocet = 0;
    for (auto _ : state)
        pocet = teply().tasks({d->tasks}, false).size();
    state.counters["todos"] = double(pocet);
    state.counters["peak_rss_added_MiB"] = double(peakKiB() - pred) / 1024.0;
}
BENCHMARK(BM_NehotoveUkoly)->Unit(benchmark::kMillisecond);

// khal over the same folder, with a private configuration and cache.
class Khal
{
public:
    Khal(const QString &program, const Collection &kalendar) : m_program(program)
    {
        QDir().mkpath(m_dir.path() + "/config/khal");
        QDir().mkpath(m_dir.path() + "/data");
        (void)mivoratest::writeFile(m_dir.path() + "/config/khal/config",
              QStringLiteral("[calendars]\n[[bench]]\npath = %1\ntype = calendar\n\n[locale]\ntimeformat = %H:%M\n"
                             "dateformat = %Y-%m-%d\nlongdateformat = %Y-%m-%d\ndatetimeformat = %Y-%m-%d %H:%M\n"
                             "longdatetimeformat = %Y-%m-%d %H:%M\ndefault_timezone = Europe/Prague\n"
                             "local_timezone = Europe/Prague\n")
                  .arg(kalendar.cesta)
                  .toUtf8());
    }

    // The number of listed lines, or nothing when khal failed.
    std::optional<int> list(const Period &obdobi)
    {
        QProcess proces;
        QProcessEnvironment prostredi = QProcessEnvironment::systemEnvironment();
        prostredi.insert("XDG_CONFIG_HOME", m_dir.path() + "/config");
        prostredi.insert("XDG_DATA_HOME", m_dir.path() + "/data");
        prostredi.insert("TZ", "Europe/Prague");
        prostredi.insert("LC_ALL", "cs_CZ.UTF-8");
        proces.setProcessEnvironment(prostredi);
        proces.start(m_program, {"list", "--format", "{start} {title}", "--day-format", "", obdobi.khalOd, obdobi.khalDo});
        if (!proces.waitForFinished(600000) || proces.exitCode() != 0)
            return std::nullopt;
        return int(proces.readAllStandardOutput().count('\n'));
    }

private:
    QTemporaryDir m_dir;
    QString m_program;
};

void khalList(benchmark::State &state, const Period &obdobi)
{
    const QString program = QStandardPaths::findExecutable("khal");
    if (program.isEmpty()) {
        state.SkipWithError("khal is not installed");
        return;
    }
    static std::map<int, std::unique_ptr<Khal>> s_khalRuns;
    std::unique_ptr<Khal> &khal = s_khalRuns[int(state.range(0))];
    if (!khal)
        khal = std::make_unique<Khal>(program, data(int(state.range(0)))->kalendar);
    // khal fills its cache on the first run; only warm runs are timed.
    if (!khal->list(obdobi)) {
        state.SkipWithError("khal list failed");
        return;
    }
    std::optional<int> rows;
    for (auto _ : state)
        rows = khal->list(obdobi);
    state.counters["lines"] = double(rows.value_or(-1));
    state.counters["khal_peak_rss_MiB"] = double(detiPeakKiB()) / 1024.0;
}

void BM_KhalMesic(benchmark::State &state) { khalList(state, s_mesic); }
void BM_KhalRok(benchmark::State &state) { khalList(state, s_rok); }
BENCHMARK(BM_KhalMesic)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(5000)->Arg(50000);
BENCHMARK(BM_KhalRok)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(5000);

} // namespace

int main(int argc, char **argv)
{
    // The events are Prague events, read as a user in Prague reads them.
    qputenv("TZ", "Europe/Prague");
    ::tzset();
    return runQtBenchmarks(argc, argv);
}
