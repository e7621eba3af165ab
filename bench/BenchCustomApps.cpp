// The custom apps' road: a refresh of ten apps of which one never answers
// (its idle time-out bounds the whole refresh), a tool list of 1,000 tools
// with names that need sanitising and cutting, and what one tool call costs
// beyond the server's own work.
#include "MacCustomAppsService.h"

#include "FakeMcpServer.h"
#include "QtBenchmarkMain.h"
#include "TestCertificates.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QElapsedTimer>
#include <QSettings>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <numeric>

using nlohmann::json;

namespace {

// Trusts the test CA so the fake servers' TLS certificates are accepted; the idle limit is what
// ends a wait on a server that never answers.
KeyedRequest::Settings sit(std::chrono::milliseconds idleLimit)
{
    KeyedRequest::Settings n;
    n.extraCAs = QSslCertificate::fromData(TestCertificates::instance().ca, QSsl::Pem);
    n.idleLimit = idleLimit;
    return n;
}

// JSON array of apps with ids app0, app1, …, one per address, in the form stored under
// custom.apps.metadata.
QByteArray metadata(const std::vector<QString> &adresy)
{
    json seznam = json::array();
    for (std::size_t i = 0; i < adresy.size(); ++i)
        seznam.push_back({{"id", "app" + std::to_string(i)}, {"name", "Aplikace"}, {"endpoint", adresy[i].toStdString()},
                          {"source", "iphone"}});
    return QByteArray::fromStdString(seznam.dump());
}

// Each name holds spaces, a comma and diacritics and is long, and each description has padding
// spaces, so every tool passes through sanitising and cutting; each schema requires q.
json tisicNastroju()
{
    json seznam = json::array();
    for (int i = 0; i < 1000; ++i) {
        seznam.push_back({{"name", "nástroj-" + std::to_string(i) + " pro velmi dlouhé jméno, které se musí zkrátit"},
                          {"description", "  Popis nástroje číslo " + std::to_string(i) + ".  "},
                          {"inputSchema",
                           {{"type", "object"},
                            {"properties", {{"q", {{"type", "string"}}}, {"limit", {{"type", "number"}}}}},
                            {"required", {"q"}}}}});
    }
    return seznam;
}

// dir is declared before settings, so it is built first and its path exists when the ini file is
// opened.
struct World {
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat};
};

// Ten apps, the fifth silent; idle time-out 1 s instead of 20 s.
void BM_ObnovaDesetiAplikaciJednaMlci(benchmark::State &state)
{
    // Arg 0 has all ten servers answer; Arg 1 makes the fifth (index 4) silent. The gap between
    // the two shows how far the 1,000 ms idle limit stretches a refresh.
    const bool sMlcici = state.range(0) != 0;
    std::vector<std::unique_ptr<FakeMcpServer>> servery;
    std::vector<QString> adresy;
    for (int i = 0; i < 10; ++i) {
        auto server = std::make_unique<FakeMcpServer>();
        server->setTools(json::parse(R"([{"name":"a"},{"name":"b"},{"name":"c"}])"));
        if (sMlcici && i == 4)
            server->setHandler([](const FakeMcpServer::Request &) {
                FakeMcpServer::Response ticho;
                ticho.silent = true;
                return std::optional(ticho);
            });
        adresy.push_back(server->address());
        servery.push_back(std::move(server));
    }
    World svet;
    svet.settings.setValue(QStringLiteral("custom.apps.metadata"), metadata(adresy));
    MacCustomAppsService sluzba(svet.settings, sit(std::chrono::milliseconds(1000)));
    for (auto _ : state)
        QCoro::waitFor(sluzba.refreshTools());
    state.counters["tools"] = double(sluzba.tools().size());
}
// Real time, since the refresh mostly waits on sockets and timers rather than using the CPU.
BENCHMARK(BM_ObnovaDesetiAplikaciJednaMlci)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_SeznamTisiceNastroju(benchmark::State &state)
{
    FakeMcpServer server;
    server.setTools(tisicNastroju());
    World svet;
    svet.settings.setValue(QStringLiteral("custom.apps.metadata"), metadata({server.address()}));
    MacCustomAppsService sluzba(svet.settings, sit(std::chrono::seconds(20)));
    for (auto _ : state)
        QCoro::waitFor(sluzba.refreshTools());
    state.counters["tools"] = double(sluzba.tools().size());
}
BENCHMARK(BM_SeznamTisiceNastroju)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// The names and descriptors alone, without the network.
void BM_PopisyTisiceNastroju(benchmark::State &state)
{
    const json seznam = tisicNastroju();
    const StoredApp app{QStringLiteral("mac-1a2b3c4d-0000-4000-8000-000000000000"), QStringLiteral("Aplikace"),
                        QStringLiteral("https://a.cz"), true, QStringLiteral("mac")};
    for (auto _ : state) {
        // Fresh routes and tools in each iteration, so nothing piles up from the runs before.
        MacCustomAppsService::Routes routes;
        std::vector<lintrel::ToolDescriptor> tools;
        MacCustomAppsService::makeDescriptors(seznam, app, routes, tools);
        benchmark::DoNotOptimize(tools.data());
    }
}
BENCHMARK(BM_PopisyTisiceNastroju)->Unit(benchmark::kMillisecond);

// Takes the name by value and the result holder as a shared_ptr, so the coroutine owns everything
// it still uses after it resumes.
QCoro::Task<> zavolej(MacCustomAppsService *sluzba, std::string nazev, std::shared_ptr<json> kam)
{
    QCoro::Task<json> volani = sluzba->callTool(std::move(nazev), json{{"q", "ahoj"}});
    json vysledek = co_await std::move(volani);
    *kam = std::move(vysledek);
}

// One call after another on the kept connection's app; the server's own
// time per answer is measured inside it and reported beside the total.
void BM_VolaniNastroje(benchmark::State &state)
{
    FakeMcpServer server;
    server.setTools(json::parse(R"([{"name":"echo"}])"));
    server.setCallHandler([](const json &params) {
        return json{{"content", {{{"type", "text"}, {"text", params["arguments"].dump()}}}}};
    });
    World svet;
    svet.settings.setValue(QStringLiteral("custom.apps.metadata"), metadata({server.address()}));
    MacCustomAppsService sluzba(svet.settings, sit(std::chrono::seconds(20)));
    QCoro::waitFor(sluzba.refreshTools());
    const std::string nazev = sluzba.tools().front().name;
    // The handling times recorded before the loop, such as the one from the warm-up refresh, are
    // left out of the server's average.
    const std::size_t pred = server.handlingTimes().size();
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        auto kam = std::make_shared<json>();
        QCoro::waitFor(zavolej(&sluzba, nazev, kam));
        benchmark::DoNotOptimize(kam->size());
    }
    // Wall time per iteration in µs: 200 calls over 40 ms give 200 µs. Subtracting the server's
    // mean time leaves the client's overhead.
    const double celkemUs = double(clock.nsecsElapsed()) / 1000.0 / double(state.iterations());
    const auto &casy = server.handlingTimes();
    // The max with 1 keeps the division defined when the server recorded no call in the loop.
    const double serverUs =
        std::accumulate(casy.begin() + qsizetype(pred), casy.end(), 0.0) / double(std::max<std::size_t>(1, casy.size() - pred));
    state.counters["server_us"] = serverUs;
    state.counters["overhead_us"] = celkemUs - serverUs;
}
BENCHMARK(BM_VolaniNastroje)->Unit(benchmark::kMicrosecond)->Iterations(200)->UseRealTime();

// Resumes only when the reply has finished, so waitFor blocks for the whole exchange.
QCoro::Task<> finish(QNetworkReply *reply)
{
    co_await reply;
}

// The floor of a tool call: the same POST on one kept-alive connection,
// straight through Qt, with no client of ours around it.
void BM_KeptAlivePost(benchmark::State &state)
{
    FakeMcpServer server;
    server.setTools(json::parse(R"([{"name":"echo"}])"));
    server.setCallHandler([](const json &params) {
        return json{{"content", {{{"type", "text"}, {"text", params["arguments"].dump()}}}}};
    });
    // One manager reused across iterations, so the same connection can stay alive between posts.
    QNetworkAccessManager sit;
    QNetworkRequest pozadavek{QUrl(server.address())};
    pozadavek.setRawHeader("Content-Type", "application/json");
    pozadavek.setRawHeader("Accept", "application/json, text/event-stream");
    QSslConfiguration tls = pozadavek.sslConfiguration();
    tls.addCaCertificates(QSslCertificate::fromData(TestCertificates::instance().ca, QSsl::Pem));
    pozadavek.setSslConfiguration(tls);
    // Built once before the loop, so the timed part holds only the request and its answer.
    const QByteArray telo = QByteArray::fromStdString(
        json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"}, {"params", {{"name", "echo"}, {"arguments", {{"q", "ahoj"}}}}}}
            .dump());
    for (auto _ : state) {
        // The unique_ptr deletes each reply after it is read, so replies do not pile up over the
        // 200 iterations.
        std::unique_ptr<QNetworkReply> odpoved(sit.post(pozadavek, telo));
        QCoro::waitFor(finish(odpoved.get()));
        benchmark::DoNotOptimize(odpoved->readAll().size());
    }
}
BENCHMARK(BM_KeptAlivePost)->Unit(benchmark::kMicrosecond)->Iterations(200)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return runQtBenchmarks(argc, argv);
}
