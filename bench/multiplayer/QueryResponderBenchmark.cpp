// The query responder answering 10 000 queries: a browser's full status query with a challenge
// (basic, info, rules, eight players, the validation proof), the answers filled by the same
// callbacks throughout. Measured three ways in one run:
//   - Responder: the responder's own handling (looking the keys up, calling the answers,
//     gathering the packets, numbering them), each datagram handed to a counting sink;
//   - SnprintfBaseline: the plain way to build the same answer bytes, snprintf into a std::string,
//     with the same proof computed;
//   - Loopback: the whole path over UDP on 127.0.0.1, the query sent, answered by the responder's
//     frame and received, in batches of 32.
// Each reports the time per query.
#include "bench/support/BenchmarkCommandLine.h"

#include "multiplayer/query/GameSpyResponder.h"
#include "multiplayer/query/Validation.h"
#include "platform/net/NetTypes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr int kQueries = 10000;
const char* const kQuery = "\\status\\\\secure\\Zq8rT1pK";
const char* const kChallenge = "Zq8rT1pK";
const char* const kKey = "Qb7xLm";

int WritePlayers(char* buffer, std::size_t size)
{
    int length = 0;
    for (int n = 0; n < 8 && std::size_t(length) < size; ++n)
        length += std::snprintf(buffer + length, size - std::size_t(length),
                                "\\player_%d\\Soldier %d\\score_%d\\%d\\deaths_%d\\%d\\ping_%d\\%d", n, n, n, n * 3, n,
                                n % 4, n, 20 + n);
    return length;
}

GameSpyResponder::Setup MakeSetup()
{
    GameSpyResponder::Setup setup;
    setup.gameName = "bexal";
    setup.secretKey = kKey;
    setup.queryAddress = "127.0.0.1";
    setup.basic = [](char* buffer, std::size_t size) {
        std::snprintf(buffer, size, "\\gamename\\bexal\\gamever\\1.0\\location\\0");
    };
    setup.info = [](char* buffer, std::size_t size) {
        std::snprintf(buffer, size,
                      "\\hostname\\%s\\hostport\\%d\\mapname\\%s\\gametype\\%s\\numplayers\\%d\\maxplayers\\%d"
                      "\\gamemode\\openplaying",
                      "Bench Server", 60001, "Maps/Demo/Demo.mis", "Deathmatch", 8, 16);
    };
    setup.rules = [](char* buffer, std::size_t size) {
        std::snprintf(buffer, size, "\\password\\%d\\timelimit\\%d\\fraglimit\\%d\\teams\\%d\\lives\\%d", 0, 20, 50, 2,
                      255);
    };
    setup.players = [](char* buffer, std::size_t size) { WritePlayers(buffer, size); };
    return setup;
}

void ReportPerQuery(benchmark::State& state)
{
    state.counters["per_query"] =
        benchmark::Counter(double(state.iterations()) * kQueries, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Responder(benchmark::State& state)
{
    GameSpyResponder responder(MakeSetup());
    std::size_t bytes = 0;
    const GameSpyResponder::Send sink = [&bytes](std::string_view datagram) { bytes += datagram.size(); };
    const std::string_view query = kQuery;
    for (auto _ : state) {
        for (int n = 0; n < kQueries; ++n)
            responder.HandleQuery(query, {}, sink);
        benchmark::DoNotOptimize(bytes);
    }
    ReportPerQuery(state);
    state.counters["answer_bytes"] = double(bytes) / double(state.iterations() * kQueries);
}
BENCHMARK(BM_Responder)->Unit(benchmark::kMillisecond);

// The same answer bytes built by hand: one snprintf per answer part into a std::string.
void BM_SnprintfBaseline(benchmark::State& state)
{
    const GameSpyResponder::Setup setup = MakeSetup();
    std::size_t bytes = 0;
    unsigned query = 0;
    char part[GameSpyResponder::AnswerSize];
    for (auto _ : state) {
        for (int n = 0; n < kQueries; ++n) {
            std::string answer;
            answer.reserve(1400);
            std::snprintf(part, sizeof part, "\\gamename\\bexal\\gamever\\1.0\\location\\0");
            answer += part;
            setup.info(part, sizeof part);
            answer += part;
            setup.rules(part, sizeof part);
            answer += part;
            WritePlayers(part, sizeof part);
            answer += part;
            std::snprintf(part, sizeof part, "\\validate\\%s\\final\\\\queryid\\%u.1",
                          query::ValidationText(kChallenge, kKey).c_str(), ++query);
            answer += part;
            bytes += answer.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    ReportPerQuery(state);
    state.counters["answer_bytes"] = double(bytes) / double(state.iterations() * kQueries);
}
BENCHMARK(BM_SnprintfBaseline)->Unit(benchmark::kMillisecond);

void BM_Loopback(benchmark::State& state)
{
    // The responder limits the answer bytes to one address a second, and every query here comes
    // from 127.0.0.1: its clock runs a second a reading, so the budget is checked on every query,
    // as in play, but never holds one back.
    GameSpyResponder::Setup setup = MakeSetup();
    std::uint32_t clock = 0;
    setup.ticks = [&clock] { return clock += 1000; };
    GameSpyResponder responder(std::move(setup));
    platform::net::UdpSocket browser;
    if (!responder.IsOpen() || !browser.Open("127.0.0.1", 0)) {
        state.SkipWithError("no loopback sockets");
        return;
    }
    platform::net::UdpEndpoint to;
    platform::net::ParseAddress("127.0.0.1", to.address);
    to.port = responder.GetQueryPort();
    const std::size_t queryLength = std::strlen(kQuery);
    constexpr int kBatch = 32;
    char buffer[2048];
    for (auto _ : state) {
        int answered = 0;
        while (answered < kQueries) {
            const int batch = std::min(kBatch, kQueries - answered);
            for (int n = 0; n < batch; ++n)
                browser.SendTo(kQuery, queryLength, to);
            int received = 0;
            // Every datagram of a batch is answered within a few frames on loopback; a batch that
            // does not come back at all is an error, not a wait.
            for (int frame = 0; frame < 1000 && received < batch; ++frame) {
                responder.Process();
                platform::net::UdpSocket::Datagram datagram;
                while (browser.Receive(buffer, sizeof buffer, datagram, frame == 0 ? 0 : 1))
                    ++received;
            }
            if (received < batch) {
                state.SkipWithError("answers were lost on loopback");
                return;
            }
            answered += batch;
        }
    }
    ReportPerQuery(state);
}
BENCHMARK(BM_Loopback)->Unit(benchmark::kMillisecond);

} // namespace

BEXAL_BENCHMARK_MAIN();
