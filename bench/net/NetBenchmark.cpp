// Round-trip latency and reliable messages per second between a server and a client on loopback:
// the network layer (service threads, framing, its queue) against bare ENet hosts serviced by the
// benchmark's own thread, the way a program that drives ENet itself would do it; the delay of a
// high-priority record sent behind a bulk record of low priority; and the time of a bulk record
// over a link with a 20 ms round trip.

#include "bench/support/BenchmarkCommandLine.h"
#include "bench/support/FrameCpu.h"
#include "bench/support/ShortRun.h"
#include "platform/net/Client.h"
#include "platform/net/Server.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace platform::net;

constexpr std::size_t kRecordSize = 32;
constexpr int kBatch = 1000;

struct LayerPair {
    explicit LayerPair(const PeerConfig& config = {}) : server(config), client(config)
    {
        if (!server.Start(2, 0) || !client.Connect("127.0.0.1", server.GetLocalPort(), 0))
            throw std::runtime_error("no loopback connection");
        int settled = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (settled < 2 && std::chrono::steady_clock::now() < deadline) {
            for (Packet* p = server.Receive(); p; p = server.Receive()) {
                settled += p->data[0] == 24;
                server.DeallocatePacket(p);
            }
            for (Packet* p = client.Receive(); p; p = client.Receive()) {
                settled += p->data[0] == 24;
                client.DeallocatePacket(p);
            }
        }
        if (settled < 2)
            throw std::runtime_error("no handshake");
    }
    ~LayerPair()
    {
        client.Disconnect(0);
        server.Disconnect(0);
    }
    Server server;
    Client client;
};

template <class Interface>
int Drain(Interface& from)
{
    int count = 0;
    while (Packet* packet = from.Receive()) {
        count += packet->data[0] == 100;
        from.DeallocatePacket(packet);
    }
    return count;
}

struct EnetPair {
    EnetPair()
    {
        enet_initialize();
        ENetAddress address{};
        address.host = htonl(INADDR_LOOPBACK);
        server = enet_host_create(&address, 2, 2, 0, 0);
        client = enet_host_create(nullptr, 1, 2, 0, 0);
        if (!server || !client)
            throw std::runtime_error("no ENet host");
        address.port = server->address.port;
        toServer = enet_host_connect(client, &address, 2, 0);
        ENetEvent event;
        for (int spins = 0; (!toClient || toServer->state != ENET_PEER_STATE_CONNECTED) && spins < 5000000; ++spins) {
            if (enet_host_service(server, &event, 0) > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
                toClient = event.peer;
            enet_host_service(client, &event, 0);
        }
        if (!toClient)
            throw std::runtime_error("no ENet connection");
    }
    ~EnetPair()
    {
        enet_host_destroy(client);
        enet_host_destroy(server);
    }
    static int Drain(ENetHost* host)
    {
        int count = 0;
        ENetEvent event;
        while (enet_host_service(host, &event, 0) > 0)
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                count += event.packet->data[0] == 100;
                enet_packet_destroy(event.packet);
            }
        return count;
    }
    ENetHost* server = nullptr;
    ENetHost* client = nullptr;
    ENetPeer* toServer = nullptr;
    ENetPeer* toClient = nullptr;
};

void BM_RoundTripLayer(benchmark::State& state)
{
    LayerPair pair;
    std::uint8_t record[kRecordSize] = {100};
    FrameCpu cpu; // the layer's service threads count in the process's CPU
    cpu.Start();
    for (auto _ : state) {
        pair.client.Send(record, kRecordSize, PacketPriority::High, PacketReliability::ReliableOrdered);
        while (Drain(pair.server) == 0) {
        }
        pair.server.SendToPlayer(record, kRecordSize, 0, PacketPriority::High, PacketReliability::ReliableOrdered);
        while (Drain(pair.client) == 0) {
        }
    }
    cpu.Stop();
    cpu.Report(state);
}

void BM_RoundTripEnet(benchmark::State& state)
{
    EnetPair pair;
    std::uint8_t record[kRecordSize] = {100};
    FrameCpu cpu;
    cpu.Start();
    for (auto _ : state) {
        enet_peer_send(pair.toServer, 0, enet_packet_create(record, kRecordSize, ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(pair.client);
        while (EnetPair::Drain(pair.server) == 0) {
        }
        enet_peer_send(pair.toClient, 0, enet_packet_create(record, kRecordSize, ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(pair.server);
        while (EnetPair::Drain(pair.client) == 0) {
        }
    }
    cpu.Stop();
    cpu.Report(state);
}

void BM_RateLayer(benchmark::State& state)
{
    LayerPair pair;
    std::uint8_t record[kRecordSize] = {100};
    FrameCpu cpu;
    cpu.Start();
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            pair.client.Send(record, kRecordSize, PacketPriority::High, PacketReliability::ReliableOrdered);
        for (int received = 0; received < kBatch;) {
            received += Drain(pair.server);
            Drain(pair.client); // as the ENet side below: the sender's own pump
        }
    }
    cpu.Stop();
    cpu.Report(state);
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_RateEnet(benchmark::State& state)
{
    EnetPair pair;
    std::uint8_t record[kRecordSize] = {100};
    FrameCpu cpu;
    cpu.Start();
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            enet_peer_send(pair.toServer, 0, enet_packet_create(record, kRecordSize, ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(pair.client);
        for (int received = 0; received < kBatch;) {
            received += EnetPair::Drain(pair.server);
            EnetPair::Drain(pair.client); // its acknowledgements open the sender's window
        }
    }
    cpu.Stop();
    cpu.Report(state);
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// A high-priority record sent just after a 4 MB reliable record of low priority (the quick-save
// download): the time until it arrives (the benchmark's time) and until the bulk record arrives
// (bulk_ms), against the same record sent alone (BM_HighPriorityAlone).
constexpr std::size_t kBulkBytes = 4u << 20;

double Milliseconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

template <class Interface>
bool Take(Interface& from, std::uint8_t id)
{
    bool seen = false;
    while (Packet* packet = from.Receive()) {
        seen = seen || packet->data[0] == id;
        from.DeallocatePacket(packet);
    }
    return seen;
}

void BM_HighPriorityUnderBulk(benchmark::State& state)
{
    LayerPair pair;
    std::vector<std::uint8_t> bulk(kBulkBytes, 7);
    bulk[0] = 98;
    const std::uint8_t record[kRecordSize] = {130};
    double bulkMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pair.client.Send(bulk.data(), bulk.size(), PacketPriority::Low, PacketReliability::ReliableOrdered, 0);
        pair.client.Send(record, kRecordSize, PacketPriority::High, PacketReliability::ReliableOrdered, 1);
        bool small = false, whole = false;
        std::chrono::steady_clock::duration smallAt{}, wholeAt{};
        while (!small || !whole) {
            while (Packet* packet = pair.server.Receive()) {
                const auto at = std::chrono::steady_clock::now() - start;
                if (packet->data[0] == 130 && !small) {
                    small = true;
                    smallAt = at;
                }
                if (packet->data[0] == 98 && !whole) {
                    whole = true;
                    wholeAt = at;
                }
                pair.server.DeallocatePacket(packet);
            }
            Take(pair.client, 0);
        }
        state.SetIterationTime(Milliseconds(smallAt) / 1000);
        bulkMs += Milliseconds(wholeAt);
    }
    state.counters["bulk_ms"] = bulkMs / static_cast<double>(state.iterations());
}

// The 4 MB record of low priority alone over a link of 10 ms each way (a 20 ms round trip, held
// by the layer's test link): the transfer is bounded by the window a round trip, not by the CPU.
// The time until it arrives whole.
void BM_BulkOverSlowLink(benchmark::State& state)
{
    PeerConfig config;
    config.link.delayMs = 10;
    LayerPair pair(config);
    std::vector<std::uint8_t> bulk(kBulkBytes, 7);
    bulk[0] = 98;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pair.client.Send(bulk.data(), bulk.size(), PacketPriority::Low, PacketReliability::ReliableOrdered, 0);
        while (!Take(pair.server, 98))
            Take(pair.client, 0);
        state.SetIterationTime(Milliseconds(std::chrono::steady_clock::now() - start) / 1000);
    }
}

void BM_HighPriorityAlone(benchmark::State& state)
{
    LayerPair pair;
    const std::uint8_t record[kRecordSize] = {130};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pair.client.Send(record, kRecordSize, PacketPriority::High, PacketReliability::ReliableOrdered, 1);
        while (!Take(pair.server, 130))
            Take(pair.client, 0);
        state.SetIterationTime(Milliseconds(std::chrono::steady_clock::now() - start) / 1000);
    }
}

// Each side runs in turns with the other (random interleaving), after a warm-up, several times; the
// ratios compare the fastest runs and the median runs, which a busy machine disturbs the least. A
// short run (bench/support/ShortRun.h) runs each once: the bulk over the slow link alone took
// some 23 s of the smoke run at five repetitions of three iterations.
const int kRepetitions = ShortBenchmarkRun() ? 1 : 5;
const int kBulkIterations = ShortBenchmarkRun() ? 1 : 3;
constexpr double kWarmUpSeconds = 0.1;
BENCHMARK(BM_RoundTripLayer)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinWarmUpTime(kWarmUpSeconds)->Repetitions(kRepetitions);
BENCHMARK(BM_RoundTripEnet)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinWarmUpTime(kWarmUpSeconds)->Repetitions(kRepetitions);
BENCHMARK(BM_RateLayer)->UseRealTime()->Unit(benchmark::kMillisecond)->MinWarmUpTime(kWarmUpSeconds)->Repetitions(kRepetitions);
BENCHMARK(BM_RateEnet)->UseRealTime()->Unit(benchmark::kMillisecond)->MinWarmUpTime(kWarmUpSeconds)->Repetitions(kRepetitions);
BENCHMARK(BM_HighPriorityUnderBulk)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(kRepetitions);
BENCHMARK(BM_HighPriorityAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_BulkOverSlowLink)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kBulkIterations)->Repetitions(kRepetitions);

// The real time and the process's CPU per iteration of every repetition, by benchmark.
class RepetitionReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                times[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
                const auto cpu = run.counters.find("process_cpu_ms");
                if (cpu != run.counters.end())
                    processCpu[run.run_name.function_name].push_back(cpu->second.value);
            }
        ConsoleReporter::ReportRuns(runs);
    }
    // The fastest and the median real time of a benchmark, or of its process CPU; 0 when it did not run.
    double Fastest(const std::string& name, bool cpu = false) const
    {
        const std::vector<double> sorted = Sorted(cpu ? processCpu : times, name);
        return sorted.empty() ? 0 : sorted.front();
    }
    double Median(const std::string& name, bool cpu = false) const
    {
        const std::vector<double> sorted = Sorted(cpu ? processCpu : times, name);
        return sorted.empty() ? 0 : sorted[sorted.size() / 2];
    }

private:
    using Series = std::map<std::string, std::vector<double>>;
    static std::vector<double> Sorted(const Series& series, const std::string& name)
    {
        const auto found = series.find(name);
        std::vector<double> sorted = found == series.end() ? std::vector<double>{} : found->second;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }
    Series times;
    Series processCpu;
};

} // namespace

int main(int argc, char** argv)
{
    // Repetitions run in turns unless the command line says otherwise.
    BenchmarkCommandLine commandLine(argc, argv, {"--benchmark_enable_random_interleaving=true"});
    // From the first thread a process starts on, the C library's allocator takes its atomic paths
    // for good, and every ENet packet and command is allocated. The game's process always has
    // threads (sound, renderer workers, the network's service thread); without this one, the ENet
    // repetitions that the shuffle happened to run before the first layer repetition would be
    // measured in a cheaper state than any other.
    std::thread([] {}).join();
    RepetitionReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto print = [&reporter](const char* what, const char* mine, const char* baseline, bool perItem, const char* goal,
                                   bool cpu) {
        const double a[2] = {reporter.Fastest(mine, cpu), reporter.Median(mine, cpu)};
        const double b[2] = {reporter.Fastest(baseline, cpu), reporter.Median(baseline, cpu)};
        if (a[0] <= 0 || b[0] <= 0)
            return;
        // Times per iteration: a rate ratio is the baseline's time over ours, a latency ratio ours over it.
        std::printf("%s: fastest %.3f, median %.3f (%s)\n", what, perItem ? b[0] / a[0] : a[0] / b[0],
                    perItem ? b[1] / a[1] : a[1] / b[1], goal);
    };
    print("layer round trip / ENet round trip", "BM_RoundTripLayer", "BM_RoundTripEnet", false, "goal at most 1.2", false);
    print("layer message rate / ENet message rate", "BM_RateLayer", "BM_RateEnet", true, "goal at least 0.8", false);
    // On a busy machine the real times mostly tell how the scheduler shared the cores out; the CPU the
    // whole process spent, service threads included, tells what each side costs.
    print("process CPU per round trip, layer / ENet", "BM_RoundTripLayer", "BM_RoundTripEnet", false, "lower is better",
          true);
    print("process CPU per message, ENet / layer", "BM_RateLayer", "BM_RateEnet", true, "higher is better", true);
    print("high-priority record behind a 4 MB low-priority one / alone", "BM_HighPriorityUnderBulk", "BM_HighPriorityAlone",
          false, "lower is better", false);
    benchmark::Shutdown();
    return 0;
}
