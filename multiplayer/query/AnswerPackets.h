#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The answer to one text query as it leaves in datagrams: "\\key\\value" pairs gathered into
// packets below a size limit, each closed by "\\queryid\\<query>.<packet>".
namespace query {

// A packet is sent before it would reach this many characters.
constexpr std::size_t PacketLimit = 1350;

class AnswerPackets {
public:
    using Send = std::function<void(std::string_view datagram)>;
    using Dropped = std::function<void(std::string_view text)>;

    AnswerPackets(std::uint32_t queryNumber, Send send, Dropped dropped = {});

    // Appends text; a packet that would grow too long is sent first. A text too long for any
    // packet is cut before a key; a part that cannot be cut so is dropped and named to dropped.
    void Add(std::string_view text);
    // Sends the packet gathered, with its query and packet numbers; an empty one is not sent.
    void Flush();

    std::uint32_t PacketsSent() const { return packetNumber; }

private:
    void AddFitting(std::string_view text);

    std::string packet;
    std::uint32_t queryNumber;
    std::uint32_t packetNumber = 0;
    Send send;
    Dropped dropped;
};

// Where text may be cut: the last backslash before limit that starts a key (the even-numbered
// ones, counting from 0), other than the first character. npos when there is none.
std::size_t KeyCut(std::string_view text, std::size_t limit);

} // namespace query
