#include "bench/soak/CountingRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>
#include <random>
#include <stdexcept>
#include <vector>

struct CountingRelay::Link {
    int front = -1; // the client's side: bound to a port of its own
    int back = -1;  // the host's side: connected to the host's port
    sockaddr_in client{};
    bool clientKnown = false;
    std::atomic<std::uint64_t> toClient{0}, toHost{0};
    // A datagram held back to be sent after the next one of its way: 0 to the host, 1 to the client.
    std::vector<std::uint8_t> held[2];
    bool holding[2] = {false, false};

    ~Link()
    {
        if (front >= 0)
            close(front);
        if (back >= 0)
            close(back);
    }
};

namespace {

sockaddr_in Loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int OpenSocket()
{
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        throw std::runtime_error("no UDP socket for the relay");
    const sockaddr_in any = Loopback(0);
    if (bind(socket, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        close(socket);
        throw std::runtime_error("the relay's socket could not be bound");
    }
    return socket;
}

} // namespace

CountingRelay::CountingRelay(int clients, std::uint16_t hostPort, RelayFaults faults) : faults(faults)
{
    const sockaddr_in host = Loopback(hostPort);
    for (int i = 0; i < clients; ++i) {
        auto link = std::make_unique<Link>();
        link->front = OpenSocket();
        link->back = OpenSocket();
        if (connect(link->back, reinterpret_cast<const sockaddr*>(&host), sizeof host) != 0)
            throw std::runtime_error("the relay could not reach the host's port");
        links.push_back(std::move(link));
    }
    thread = std::thread([this] { Run(); });
}

CountingRelay::~CountingRelay()
{
    stopping = true;
    if (thread.joinable())
        thread.join();
}

std::uint16_t CountingRelay::Port(int client) const
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(links.at(std::size_t(client))->front, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

std::uint64_t CountingRelay::ToClient(int client) const { return links.at(std::size_t(client))->toClient.load(); }
std::uint64_t CountingRelay::ToHost(int client) const { return links.at(std::size_t(client))->toHost.load(); }

void CountingRelay::Run()
{
    std::vector<pollfd> watched;
    for (const auto& link : links) {
        watched.push_back({link->front, POLLIN, 0});
        watched.push_back({link->back, POLLIN, 0});
    }
    // One fixed seed: a run's faults differ only by the timing of the datagrams.
    std::mt19937 random(1);
    const auto chance = [&random](double probability) {
        return probability > 0.0 && std::uniform_real_distribution<double>(0.0, 1.0)(random) < probability;
    };
    const auto pass = [](Link& link, int way, const std::uint8_t* data, std::size_t size) {
        if (way == 0)
            send(link.back, data, size, 0);
        else
            sendto(link.front, data, size, 0, reinterpret_cast<const sockaddr*>(&link.client), sizeof link.client);
    };
    // Passes a datagram on with the faults asked for, then the one held back before it.
    const auto forward = [&](Link& link, int way, const std::uint8_t* data, std::size_t size) {
        if (chance(faults.loss))
            return;
        if (!link.holding[way] && chance(faults.reorder)) {
            link.held[way].assign(data, data + size);
            link.holding[way] = true;
            return;
        }
        pass(link, way, data, size);
        if (chance(faults.duplicate))
            pass(link, way, data, size);
        if (link.holding[way]) {
            pass(link, way, link.held[way].data(), link.held[way].size());
            link.holding[way] = false;
        }
    };
    std::uint8_t datagram[65536];
    while (!stopping) {
        // The limit only lets the relay see that it is to stop, and sends what a quiet way held.
        if (poll(watched.data(), watched.size(), 100) <= 0) {
            for (const auto& link : links)
                for (int way = 0; way < 2; ++way)
                    if (link->holding[way] && (way == 0 || link->clientKnown)) {
                        pass(*link, way, link->held[way].data(), link->held[way].size());
                        link->holding[way] = false;
                    }
            continue;
        }
        for (std::size_t i = 0; i < watched.size(); ++i) {
            if (!(watched[i].revents & POLLIN))
                continue;
            Link& link = *links[i / 2];
            if (i % 2 == 0) {
                sockaddr_in from{};
                socklen_t length = sizeof from;
                const ssize_t size = recvfrom(link.front, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&from), &length);
                if (size < 0)
                    continue;
                link.client = from;
                link.clientKnown = true;
                link.toHost += std::uint64_t(size);
                forward(link, 0, datagram, std::size_t(size));
            } else {
                const ssize_t size = recv(link.back, datagram, sizeof datagram, 0);
                if (size < 0 || !link.clientKnown)
                    continue;
                link.toClient += std::uint64_t(size);
                forward(link, 1, datagram, std::size_t(size));
            }
        }
        timespec used{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
        cpuMicroseconds = std::int64_t(used.tv_sec) * 1000000 + used.tv_nsec / 1000;
    }
}
