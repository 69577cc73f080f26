/*
 * Owns one IPv4 datagram socket descriptor and can only be moved, not copied. A handle of -1 means
 * closed, and every path that gives the descriptor up resets it to -1, so the destructor's Close
 * never closes a descriptor twice. Open binds a non-blocking socket, and failures leave a reason
 * in lastError. SendTo and Receive do nothing while the socket is closed. Receive may first poll
 * up to the timeout, then reads without waiting and reports when a datagram was cut short.
 */
#include "platform/net/UdpSocket.h"

#include "platform/net/NetTypes.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace platform::net {

UdpSocket::~UdpSocket()
{
    Close();
}

// The source is left at -1, so its destructor closes nothing.
UdpSocket::UdpSocket(UdpSocket&& other) noexcept : handle(std::exchange(other.handle, -1)), lastError(std::move(other.lastError))
{
}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept
{
    // Without this check, moving into itself would close the descriptor it is about to keep.
    if (this != &other) {
        Close();
        handle = std::exchange(other.handle, -1);
        lastError = std::move(other.lastError);
    }
    return *this;
}

bool UdpSocket::Open(const std::string& address, std::uint16_t port)
{
    Close();
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    // An empty address keeps INADDR_ANY; ParseAddress writes straight into s_addr.
    if (!address.empty() && !ParseAddress(address, local.sin_addr.s_addr)) {
        lastError = "\"" + address + "\" is not an IPv4 address";
        return false;
    }
    // Non-blocking, so a Receive with no timeout returns at once when nothing waits.
    handle = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (handle < 0) {
        lastError = std::string("no UDP socket: ") + std::strerror(errno);
        return false;
    }
    if (bind(handle, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        lastError = "UDP port " + std::to_string(port) + " cannot be bound: " + std::strerror(errno);
        // Closing here keeps IsOpen false after a failed bind.
        Close();
        return false;
    }
    lastError.clear();
    return true;
}

void UdpSocket::Close()
{
    if (handle >= 0)
        close(handle);
    handle = -1;
}

std::uint16_t UdpSocket::GetPort() const
{
    sockaddr_in local{};
    socklen_t size = sizeof local;
    if (handle < 0 || getsockname(handle, reinterpret_cast<sockaddr*>(&local), &size) != 0)
        return 0;
    return ntohs(local.sin_port);
}

bool UdpSocket::SendTo(const void* data, std::size_t length, const UdpEndpoint& to)
{
    if (handle < 0)
        return false;
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(to.port);
    // The address is stored already in network order; only the port needs converting.
    remote.sin_addr.s_addr = to.address;
    const ssize_t sent =
        sendto(handle, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&remote), sizeof remote);
    // A partial send counts as a failure too.
    if (sent < 0 || std::size_t(sent) != length) {
        lastError = std::string("UDP send failed: ") + (sent < 0 ? std::strerror(errno) : "cut short");
        return false;
    }
    return true;
}

bool UdpSocket::Receive(void* buffer, std::size_t capacity, Datagram& datagram, std::uint32_t timeoutMs)
{
    if (handle < 0)
        return false;
    if (timeoutMs > 0) {
        pollfd waiting{handle, POLLIN, 0};
        // A timeout (0) or a poll error (-1) both return false without setting lastError.
        if (poll(&waiting, 1, int(timeoutMs)) <= 0)
            return false;
    }
    sockaddr_in remote{};
    socklen_t size = sizeof remote;
    // MSG_TRUNC has the call name the datagram's own length even when it did not fit.
    const ssize_t full =
        recvfrom(handle, buffer, capacity, MSG_TRUNC | MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&remote), &size);
    if (full < 0) {
        // EAGAIN only means no datagram was waiting, so it is not recorded as an error.
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            lastError = std::string("UDP receive failed: ") + std::strerror(errno);
        return false;
    }
    datagram.fullLength = std::size_t(full);
    // A 2000-byte datagram read into 1500 bytes gives fullLength 2000 and length 1500; the rest is
    // lost.
    datagram.length = std::min(datagram.fullLength, capacity);
    datagram.from.address = remote.sin_addr.s_addr;
    datagram.from.port = ntohs(remote.sin_port);
    return true;
}

} // namespace platform::net
