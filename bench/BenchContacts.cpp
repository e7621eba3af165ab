// Finding one person among 5,000 contacts kept one card per file in two
// address books: with every file parsed anew (a fresh service) and with the
// parsed files cached (the same service asked again). Peak memory from
// getrusage is reported next to the times.
#include "MacContactsService.h"

#include "RunTask.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

// Card count, split between the two books by parity, so each book holds 2,500 files.
constexpr int s_karet = 5000;

// Created once on the first call to nastaveni() and deleted only at the end of main, so the
// generated cards and settings outlive every benchmark that reuses them.
QTemporaryDir *s_koren = nullptr;
QTemporaryDir *s_nastaveni = nullptr;

// Peak resident size of this process so far; it never falls, so a difference shows only growth
// above the earlier peak.
long peakKiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Card i. Only card 4321 gets the name Zdeňka Unikátní; every other family name carries its
// number, e.g. i=10 gives Petr Svobodová10. The NOTE line is folded with CRLF and a space, so
// reading a card must unfold it.
QByteArray karta(int i)
{
    static const char *const jmena[] = {"Jiří", "Jana", "Petr", "Eva", "Tomáš", "Lucie", "Martin", "Kateřina"};
    static const char *const familyName[] = {"Novák", "Svobodová", "Dvořák", "Černá", "Procházka", "Kučerová"};
    const QByteArray n = QByteArray::number(i);
    const QByteArray jmeno = i == 4321 ? QByteArray("Zdeňka") : QByteArray(jmena[i % 8]);
    const QByteArray rodina = i == 4321 ? QByteArray("Unikátní") : QByteArray(familyName[(i / 8) % 6]) + n;
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:bench-" + n + "\r\nFN:" + jmeno + " " + rodina + "\r\nN:" + rodina + ";"
        + jmeno + ";;;\r\nORG:Firma " + QByteArray::number(i % 97) + " s.r.o.\r\nEMAIL;TYPE=INTERNET:kontakt" + n
        + "@example.cz\r\nEMAIL;TYPE=WORK:prace" + n + "@firma" + QByteArray::number(i % 97)
        + ".example\r\nTEL;TYPE=CELL:+420 601 " + n + "\r\nNOTE:Poznámka ke kontaktu číslo " + n
        + ", dost dlouhá na to\r\n , aby se musela zalomit.\r\nEND:VCARD\r\n";
}

std::shared_ptr<QSettings> nastaveni()
{
    if (!s_koren) {
        s_koren = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/mivora-bench-contacts-XXXXXX"));
        for (int i = 0; i < s_karet; ++i) {
            // Odd cards go to prace and even ones to osobni, so card 4321 lands in prace as
            // kontakt-04321.vcf, padded to five digits.
            const QString kniha = s_koren->filePath(i % 2 ? QStringLiteral("prace") : QStringLiteral("osobni"));
            QDir().mkpath(kniha);
            QFile f(kniha + QStringLiteral("/kontakt-%1.vcf").arg(i, 5, 10, QLatin1Char('0')));
            if (f.open(QIODevice::WriteOnly))
                f.write(karta(i));
        }
        s_nastaveni = new QTemporaryDir;
    }
    // Each call returns a fresh QSettings over the same ini file and writes the root and access
    // flag again, so every service sees the same folders.
    auto settings = std::make_shared<QSettings>(s_nastaveni->filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    settings->setValue(QStringLiteral("contacts.root"), s_koren->path());
    settings->setValue(QStringLiteral("contacts.accessGranted"), true);
    return settings;
}

// Asks for at most five hits for "zdenka unik"; anything but exactly one match marks the benchmark
// as failed.
void najdi(benchmark::State &state, MacContactsService &kontakty)
{
    const nlohmann::json nalezene = mivoratest::run(kontakty.find(QStringLiteral("zdenka unik"), 5));
    if (nalezene.size() != 1)
        state.SkipWithError("the contact was not found");
}

// A new service in each iteration starts with nothing cached, so every one of the 5,000 files is
// parsed again.
void BM_KontaktyStudene(benchmark::State &state)
{
    const auto settings = nastaveni();
    const long pred = peakKiB();
    for (auto _ : state) {
        MacContactsService kontakty(settings);
        najdi(state, kontakty);
    }
    state.counters["cards"] = s_karet;
    state.counters["peak_MiB"] = double(peakKiB()) / 1024;
    state.counters["peak_growth_MiB"] = double(peakKiB() - pred) / 1024;
}

// The untimed first search fills the service's cache; the timed ones reuse it.
void BM_KontaktyTeple(benchmark::State &state)
{
    const auto settings = nastaveni();
    MacContactsService kontakty(settings);
    najdi(state, kontakty);
    for (auto _ : state)
        najdi(state, kontakty);
    state.counters["cards"] = s_karet;
    state.counters["peak_MiB"] = double(peakKiB()) / 1024;
}

} // namespace

BENCHMARK(BM_KontaktyStudene)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_KontaktyTeple)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Before any contact is read: the process's own start-up peak.
    const long start = peakKiB();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The start figure separates the process's own start-up peak from what reading the contacts
    // added.
    std::printf("peak RSS at start %.1f MiB, at end %.1f MiB\n", double(start) / 1024, double(peakKiB()) / 1024);
    delete s_koren;
    delete s_nastaveni;
    return 0;
}
