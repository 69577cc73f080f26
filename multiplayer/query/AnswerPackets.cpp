/*
 * Splits one answer's text into datagrams. Add cuts oversize text at key boundaries, AddFitting
 * gathers the parts into the current packet, and Flush stamps the packet with the query and packet
 * numbers and hands it to send.
 */
#include "multiplayer/query/AnswerPackets.h"

#include <cstdio>
#include <utility>

namespace query {

AnswerPackets::AnswerPackets(std::uint32_t queryNumber, Send send, Dropped dropped)
    : queryNumber(queryNumber), send(std::move(send)), dropped(std::move(dropped))
{
}

std::size_t KeyCut(std::string_view text, std::size_t limit)
{
    std::size_t cut = std::string_view::npos;
    std::size_t backslashes = 0;
    for (std::size_t at = 0; at < text.size() && at < limit; ++at) {
        if (text[at] != '\\')
            continue;
        // A cut at the very start would leave the text as it was, to be cut there again.
        if (backslashes % 2 == 0 && at > 0)
            cut = at;
        ++backslashes;
    }
    return cut;
}

void AnswerPackets::Add(std::string_view text)
{
    while (text.size() > PacketLimit) {
        const std::size_t cut = KeyCut(text, PacketLimit);
        if (cut == std::string_view::npos) {
            if (dropped)
                dropped(text);
            // The whole rest of the text is dropped, not only the part that would not cut.
            return;
        }
        AddFitting(text.substr(0, cut));
        text.remove_prefix(cut);
    }
    AddFitting(text);
}

void AnswerPackets::AddFitting(std::string_view text)
{
    if (packet.size() + text.size() < PacketLimit) {
        packet += text;
        return;
    }
    Flush();
    packet.assign(text);
}

void AnswerPackets::Flush()
{
    if (packet.empty())
        return;
    ++packetNumber;
    char number[48];
    std::snprintf(number, sizeof number, "\\queryid\\%u.%u", unsigned(queryNumber), unsigned(packetNumber));
    packet += number;
    if (send)
        send(packet);
    packet.clear();
}

} // namespace query
