/*
 * Marks this machine's player slot loaded in the match and sends a finished-loading record to the
 * host. It carries the character index and the slot's previous slot, if any, so the host can hand
 * that slot's squads over.
 */
#include "mission/session/PlayerLoaded.h"

#include "characters/level/NetworkSession.h"
#include "mission/session/MatchStart.h"
#include "mission/session/MissionNetwork.h"
#include "protocol/SessionRecords.h"

void TellPlayerLoaded(MissionNetwork& network, MatchStart& match, std::uint8_t memberIndex, int previousSlot)
{
    const std::uint16_t slot = network.OwnSlot();
    // With no slot on the host (0xFFFF) or any slot past the match's table, nothing is marked or
    // sent.
    if (slot >= MatchStart::Slots)
        return;
    match.loaded[slot] = true;
    // A previous slot outside the table is sent as -1, so the host reads it as no previous slot.
    const bool known = previousSlot >= 0 && previousSlot < MatchStart::Slots;
    network.Session().Send(protocol::FinishedLoadingRecord{.flag = memberIndex,
                                                           .previousSlot = std::int16_t(known ? previousSlot : -1),
                                                           .slot = slot},
                           protocol::Direction::Server());
}
