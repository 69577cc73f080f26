// A host relaying the movement of 8 clients on loopback, at 30 frames a second of game time: each
// frame every client sends one moving-player record (35 bytes, unreliable sequenced on channel 2,
// the rate of a player who keeps moving), and the host's receive loop dispatches the 8 records and
// relays each to the 7 others (the relay by distance: players without squads get everything). The
// host's CPU per frame (goal under 1 ms) and the payload bytes each client receives per second of
// game time are reported.
#include "bench/support/BenchmarkCommandLine.h"
#include "bench/support/FrameCpu.h"

#include "app/framework/Singletons.h"
#include "mission/MissionState.h"
#include "multiplayer/GameNetwork.h"
#include "protocol/MovementRecords.h"
#include "protocol/Record.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

using namespace platform::net;

constexpr int kClients = 8;
constexpr double kFramesPerSecond = 30.0;

struct Session {
    Session()
    {
        host.UsePort(0);
        if (!host.StartServer(kClients + 1) || !host.Connect("127.0.0.1"))
            throw std::runtime_error("no host");
        // The clients join one after another, as players do: all from one address at once would
        // be more than the server lets wait ungreeted from one address, and on a slow machine the
        // oldest would be dropped before its greeting went through.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (auto& client : clients) {
            client = std::make_unique<Client>();
            if (!client->Connect("127.0.0.1", host.Server().GetPort(), 0))
                throw std::runtime_error("no client");
            while (!client->IsConnected()) {
                if (std::chrono::steady_clock::now() > deadline)
                    throw std::runtime_error("the clients did not connect");
                host.ReceivePackets();
                Drain();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        while (host.Server().GetConnectedPlayers() < kClients + 1) {
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("the clients did not connect");
            host.ReceivePackets();
            Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The host's own events of the joins are taken before the measure.
        for (int i = 0; i < 100; ++i) {
            host.ReceivePackets();
            Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~Session()
    {
        for (auto& client : clients)
            if (client)
                client->Disconnect(0);
        DestroySingletons();
    }

    // Takes what reached the clients; the payload bytes of the movement records.
    std::size_t Drain()
    {
        std::size_t bytes = 0;
        for (auto& client : clients)
            while (Packet* packet = client ? client->Receive() : nullptr) {
                if (packet->length == 35)
                    bytes += packet->length;
                client->DeallocatePacket(packet);
            }
        return bytes;
    }

    GameNetwork host{MissionState::Instance()->SessionParts(), *Application::Instance(), *Options::Instance()};
    std::array<std::unique_ptr<Client>, kClients> clients;
};

void BM_HostRelaysEightMovingClients(benchmark::State& state)
{
    Session session;
    protocol::PlayerMovingRecord record;
    record.movement = {0.5f, 0.0f};
    FrameCpu cpu;
    std::size_t received = 0;
    std::uint32_t frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++frame;
        for (int i = 0; i < kClients; ++i) {
            record.time = frame;
            record.character = std::uint16_t(100 + i);
            record.position = Vector3(float(i) * 10.0f, 0.0f, float(frame));
            // The host identifier: the host renames and relays it as it does its own client's.
            const std::vector<std::uint8_t> bytes = protocol::Encode(record, protocol::PlayerMovingHost, frame);
            session.clients[std::size_t(i)]->Send(bytes.data(), bytes.size(), PacketPriority::High,
                                                  PacketReliability::UnreliableSequenced, 2);
        }
        // The frame's records reach the host's queue before its loop runs.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        state.ResumeTiming();
        cpu.Start();
        session.host.ServerReceivePackets();
        cpu.Stop();
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        received += session.Drain();
        state.ResumeTiming();
    }
    cpu.Report(state);
    const double seconds = double(state.iterations()) / kFramesPerSecond;
    state.counters["bytes_per_s_per_client"] = double(received) / kClients / seconds;
    // Each client hears the 7 others once a frame.
    state.counters["expected_bytes_per_s_per_client"] = 35.0 * (kClients - 1) * kFramesPerSecond;
}
BENCHMARK(BM_HostRelaysEightMovingClients)->Iterations(300)->Unit(benchmark::kMillisecond);

} // namespace

BEXAL_BENCHMARK_MAIN();
