// The direct mail road on a real Dovecot: listing the 40 newest messages of
// an INBOX of 100,000 (one search, headers of the 200 newest), side by side
// with Python's imaplib sending the same commands to the same server; and
// reading one 5 MB message. Time and the peak memory each run added.
#include "MacMailProtocol.h"

#include "QtBenchmarkMain.h"
#include "TestCertificates.h"
#include "TestDovecot.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>
#include <optional>

namespace {

// Returns the process's peak resident set size so far. The value only grows, so a later reading
// minus an earlier one shows how far a run pushed the peak above every earlier run, and is zero if
// it stayed below.
long peakKiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Every client trusts the test certificate authority and is given a span of 60 seconds.
MacMailReach reach()
{
    return {TestCertificates::instance().ca, std::chrono::seconds(60)};
}

// Builds message number i with CRLF line ends; its sender and subject carry i, so no two of the
// mailbox's messages are alike.
QByteArray mala(int i)
{
    return "From: Odesilatel " + QByteArray::number(i) + " <o" + QByteArray::number(i)
           + "@example.org>\r\nTo: jana@example.org\r\nSubject: =?UTF-8?Q?Zpr=C3=A1va_" + QByteArray::number(i)
           + "?=\r\nDate: Mon, 3 Mar 2025 10:00:00 +0100\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
             "Kratky text zpravy.\r\n";
}

TestDovecot *velkaSchranka()
{
    // Filled and started once per process, on the first call. If the server does not start, the
    // pointer is reset, so this and every later call return null and the benchmark skips.
    static std::unique_ptr<TestDovecot> dovecot = [] {
        auto d = std::make_unique<TestDovecot>();
        for (int i = 1; i <= 100000; ++i)
            d->addMessage(mala(i));
        if (!d->start())
            d.reset();
        return d;
    }();
    return dovecot.get();
}

TestDovecot *jednaVelka()
{
    static std::unique_ptr<TestDovecot> dovecot = [] {
        auto d = std::make_unique<TestDovecot>();
        QByteArray telo;
        const QByteArray radek = QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy, řádek textu.\r\n").toUtf8();
        // Whole lines are appended until the body reaches 5 MiB, so it ends a little past
        // 5,242,880 bytes.
        while (telo.size() < 5 * 1024 * 1024)
            telo += radek;
        d->addMessage("From: a@example.org\r\nSubject: Velka\r\nContent-Type: text/plain; charset=utf-8\r\n"
                      "Content-Transfer-Encoding: 8bit\r\n\r\n"
                      + telo);
        if (!d->start())
            d.reset();
        return d;
    }();
    return dovecot.get();
}

// One full session: login, select, an UNSEEN search, headers of at most 200 UIDs, logout. Returns
// the number of headers fetched.
QCoro::Task<std::size_t> nejnovejsi(quint16 port)
{
    MacIMAPClient imap(QStringLiteral("localhost"), port, TestDovecot::user(), TestDovecot::password(), reach());
    co_await imap.login();
    (void)co_await imap.selectInbox();
    std::vector<qint64> uids = co_await imap.searchUIDs(QStringLiteral("UNSEEN"));
    // Keeps the first 200 UIDs in the order the search gave them; a shorter list stays as it is.
    uids.resize(std::min<std::size_t>(uids.size(), 200));
    const auto headers = co_await imap.fetchHeaders(uids);
    co_await imap.logout();
    co_return headers.size();
}

// Returns the body's length in QString characters, which are UTF-16 units. Each Czech letter takes
// two UTF-8 bytes but one unit, so the count falls below the byte size.
QCoro::Task<qsizetype> read(quint16 port)
{
    MacIMAPClient imap(QStringLiteral("localhost"), port, TestDovecot::user(), TestDovecot::password(), reach());
    co_await imap.login();
    (void)co_await imap.selectInbox();
    const QString text = co_await imap.fetchBody(1);
    co_await imap.logout();
    co_return text.size();
}

struct PythonRun {
    double ms = 0;
    double pridanoMiB = 0;
};

// The same conversation by Python's imaplib against the same server.
std::optional<PythonRun> pythonBeh(quint16 port, qint64 opakovani)
{
    // The script gets the port, the CA file, the credentials and the repetition count. It must
    // exit with code 0 within 600,000 ms, or nothing is returned.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(MIVORA_BENCH_DIR "/imap_newest.py"), QString::number(port),
                  TestCertificates::instance().caFile, TestDovecot::user(), TestDovecot::password(),
                  QString::number(opakovani)});
    if (!python.waitForFinished(600000) || python.exitCode() != 0)
        return std::nullopt;
    // Reads the JSON on standard output; a missing key reads as 0.
    const QJsonObject o = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    return PythonRun{o.value(QStringLiteral("seconds")).toDouble() * 1000.0,
                     (o.value(QStringLiteral("peak_kib")).toDouble() - o.value(QStringLiteral("base_kib")).toDouble())
                         / 1024.0};
}

void BM_NejnovejsichZe100000(benchmark::State &state)
{
    TestDovecot *dovecot = TestDovecot::available() ? velkaSchranka() : nullptr;
    if (!dovecot) {
        state.SkipWithError("dovecot-imapd is missing or did not start");
        return;
    }
    // Taken before the warm-up run, so the memory the warm-up adds counts too.
    const long pred = peakKiB();
    (void)QCoro::waitFor(nejnovejsi(dovecot->port())); // Dovecot builds its index
    // Python's client runs right before and right after ours, against the
    // same server, so neither side is favoured by a warmer server.
    const std::optional<PythonRun> predtim = pythonBeh(dovecot->port(), std::max<qint64>(3, state.max_iterations));
    std::size_t pocet = 0;
    for (auto _ : state)
        pocet = QCoro::waitFor(nejnovejsi(dovecot->port()));
    state.counters["headers"] = double(pocet);
    state.counters["peak_rss_added_MiB"] = double(peakKiB() - pred) / 1024.0;
    // With Iterations(10), both Python runs repeat 10 times; never fewer than 3.
    const std::optional<PythonRun> potom = pythonBeh(dovecot->port(), std::max<qint64>(3, state.iterations()));
    if (predtim && potom) {
        state.counters["python_ms"] = (predtim->ms + potom->ms) / 2.0;
        // Times are averaged; for memory, the larger of the two peaks is kept.
        state.counters["python_peak_rss_added_MiB"] = std::max(predtim->pridanoMiB, potom->pridanoMiB);
    } else {
        // A value of -1 marks that a Python run failed or gave no output.
        state.counters["python_ms"] = -1;
    }
}
BENCHMARK(BM_NejnovejsichZe100000)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Precteni5MB(benchmark::State &state)
{
    TestDovecot *dovecot = TestDovecot::available() ? jednaVelka() : nullptr;
    if (!dovecot) {
        state.SkipWithError("dovecot-imapd is missing or did not start");
        return;
    }
    const long pred = peakKiB();
    (void)QCoro::waitFor(read(dovecot->port()));
    qsizetype znaku = 0;
    for (auto _ : state)
        znaku = QCoro::waitFor(read(dovecot->port()));
    state.counters["chars"] = double(znaku);
    state.counters["peak_rss_added_MiB"] = double(peakKiB() - pred) / 1024.0;
}
BENCHMARK(BM_Precteni5MB)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    return runQtBenchmarks(argc, argv);
}
