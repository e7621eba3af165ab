#pragma once

// The raw side of the road benchmarks: the same bytes echoed once through the
// test relay's echo socket, and the counters that compare a road with it.
#include "LintrelSharedPlatform/relay/RelaySocket.h"

#include <QUrl>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class RawEcho
{
public:
    using Clock = std::chrono::steady_clock;

    explicit RawEcho(quint16 port)
    {
        QCoro::waitFor(m_socket->openUrl(QUrl(QStringLiteral("ws://127.0.0.1:%1/echo").arg(port)),
                                        std::chrono::milliseconds(5000)));
    }

    // The time of one echo, or nothing when no frame came back. One wait per
    // round trip, as on the road's side, so the harness costs the same.
    std::optional<Clock::duration> roundTrip(const QByteArray &frame)
    {
        const auto start = Clock::now();
        m_socket->sendText(frame);
        auto back = QCoro::waitFor(m_socket->prijmi());
        if (!back)
            return std::nullopt;
        return Clock::now() - start;
    }

    // Per-iteration averages of both sides in µs, and their ratio.
    static void report(benchmark::State &state, const char *roadName, Clock::duration road, Clock::duration echo)
    {
        const double n = double(state.iterations());
        const auto us = [n](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count() / n; };
        state.counters[roadName] = us(road);
        state.counters["raw_echo_us"] = us(echo);
        state.counters["ratio"] = us(echo) > 0 ? us(road) / us(echo) : 0;
        state.counters["added_us"] = us(road) - us(echo);
    }

private:
    std::shared_ptr<RelaySocket> m_socket = std::make_shared<RelaySocket>();
};
