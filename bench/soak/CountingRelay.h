#pragma once

// Loopback UDP relays between the clients and the host that count the bytes each way: a client
// connects to its relay's port as if it were the host's, and the relay passes every datagram on.
// The program has no traffic counters of its own; these see exactly what goes over the wire.
// Asked for, the relays also lose, duplicate and reorder datagrams both ways, as a bad link does.
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

// Chances per datagram, each way; all zero passes every datagram on once and in order.
struct RelayFaults {
    double loss = 0.0;
    double duplicate = 0.0;
    double reorder = 0.0; // held back and sent after the next one of its way (or soon, alone)
};

class CountingRelay {
public:
    // One relay per client towards the host's port; throws when a socket cannot be had.
    CountingRelay(int clients, std::uint16_t hostPort, RelayFaults faults = {});
    ~CountingRelay();
    CountingRelay(const CountingRelay&) = delete;
    CountingRelay& operator=(const CountingRelay&) = delete;

    // The port client i connects to.
    std::uint16_t Port(int client) const;
    // Bytes of UDP payload the host sent to client i, and client i to the host, so far.
    std::uint64_t ToClient(int client) const;
    std::uint64_t ToHost(int client) const;
    // The relay thread's own CPU seconds, to be taken off the process's.
    double CpuSeconds() const { return cpuMicroseconds.load() * 1e-6; }

private:
    struct Link;
    void Run();

    std::vector<std::unique_ptr<Link>> links;
    RelayFaults faults;
    std::atomic<bool> stopping{false};
    std::atomic<std::int64_t> cpuMicroseconds{0};
    std::thread thread;
};
