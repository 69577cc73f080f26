/*
 * Sends the host's score table to every other player, but only when it differs from the copy last
 * sent, with the message type byte in front of it.
 */
#include "multiplayer/senders/ScoreTableSends.h"

#include "mission/session/SessionLife.h"
#include "multiplayer/NetworkServer.h"
#include "protocol/MessageTable.h"

#include <cstring>
#include <vector>

void ScoreTableSends::Run(NetworkServer& server, std::uint16_t ownSlot, const SessionLife& life,
                          const MissionRoster& roster)
{
    const protocol::MessageRow* row = protocol::FindMessage(protocol::ScoreTable);
    const std::uint8_t* scores = roster.scoreTable;
    // Nothing goes out while the message row is missing or no level runs, and a table that matches
    // the last one sent byte for byte is not sent again.
    if (!row || !life.IsLevelRunning() || std::memcmp(sent.data(), scores, sent.size()) == 0)
        return;
    std::memcpy(sent.data(), scores, sent.size());
    // The record is one byte longer than the table: the message type first, then the whole table.
    std::vector<std::uint8_t> record(1 + sent.size());
    record[0] = protocol::ScoreTable;
    std::memcpy(record.data() + 1, sent.data(), sent.size());
    server.SendToAllExcept(record.data(), record.size(), ownSlot, row->sendToClients.priority,
                           row->sendToClients.reliability);
}
