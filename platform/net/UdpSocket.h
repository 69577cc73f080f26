#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::net {

// An IPv4 address in network byte order and a port in host order.
struct UdpEndpoint {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
};

// A plain non-blocking UDP socket for traffic outside the peers' protocol (text queries and
// heartbeats), closed by its owner's end.
class UdpSocket {
public:
    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(UdpSocket&& other) noexcept;
    UdpSocket& operator=(UdpSocket&& other) noexcept;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Binds to address:port ("" for every address; port 0 takes a free one). False, with the
    // reason in GetLastError, when the address is not "a.b.c.d" or the port cannot be had.
    bool Open(const std::string& address, std::uint16_t port);
    void Close();
    bool IsOpen() const { return handle >= 0; }
    // The port bound; 0 while closed.
    std::uint16_t GetPort() const;

    bool SendTo(const void* data, std::size_t length, const UdpEndpoint& to);

    struct Datagram {
        std::size_t length = 0;     // bytes stored, at most the capacity
        std::size_t fullLength = 0; // the datagram's own length; more than length when it was cut
        UdpEndpoint from;
    };
    // Takes one waiting datagram, waiting at most timeoutMs for it. False when none came.
    bool Receive(void* buffer, std::size_t capacity, Datagram& datagram, std::uint32_t timeoutMs = 0);

    const std::string& GetLastError() const { return lastError; }

private:
    int handle = -1;
    std::string lastError;
};

} // namespace platform::net
