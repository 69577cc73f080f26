#include "multiplayer/senders/PeriodicSends.h"

#include "characters/player/Player.h"
#include "engine/core/EngineLog.h"
#include "mission/rules/MissionRoster.h"
#include "mission/session/SessionLife.h"
#include "mission/session/SessionMatch.h"
#include "mission/rules/Squad.h"
#include "multiplayer/NetworkClient.h"
#include "multiplayer/handlers/Shell.h"
#include "protocol/Record.h"
#include "protocol/SquadRecords.h"
#include "platform/net/NetClock.h"

#include <cstdio>
#include <cstring>

void PeriodicSends::Run(NetworkClient& client, SessionMatch& match, const SessionLife& life, MissionRoster& roster,
                        bool hosting)
{
    if (!client.Interface().IsConnected() || !life.IsLevelRunning() || !life.IsCurrentScreen() || match.IsPaused())
        return;
    // A game the host loaded brings this player's squad back from his place in it, or lets him
    // enter once it starts: a new squad asked for meanwhile would take a slot the game still holds.
    if (match.Start().waitingToStart)
        return;
    RequestOwnSquad(client, roster, hosting, match.SessionNow());
}

// A player that has entered the running level without a squad, and has not chosen to watch, asks
// the host for one: its own set-up, or a lone soldier with a knife in the model the options name.
// The answer can be lost with a level (dropped while the next one loaded, or gone with an older
// running game loaded after it), and the host may be between maps: while none comes, the player
// asks again, and the host answers a player whose squad it has with that squad.
void PeriodicSends::RequestOwnSquad(NetworkClient& client, MissionRoster& roster, bool hosting, std::uint32_t now)
{
    if (roster.localSquad || roster.spectating)
        return;
    const bool again = roster.joinRequested;
    if (again && platform::net::TimeDifference(now, squadAskedAt) < std::int32_t(SquadAskAgainMs))
        return;
    SquadSetup setup = roster.localSetup;
    if (setup.MemberTotal() == 0) {
        setup.members[0] = 0;
        std::snprintf(setup.itemNames[0][0], SquadSetup::ItemNameSize, "%s", "Knife");
    }
    if (!setup.text[0])
        std::snprintf(setup.text, SquadSetup::TextSize, "%s", shell.GetOwnModelName());
    protocol::SquadRequestRecord record;
    static_assert(sizeof setup == std::tuple_size_v<decltype(record.request)>);
    std::memcpy(record.request.data(), &setup, sizeof setup);
    const protocol::MessageRow* row = protocol::FindMessage(protocol::SquadRequest);
    const std::vector<std::uint8_t> bytes = protocol::EncodeToSend(record, hosting);
    if (row && client.Send(bytes.data(), bytes.size(), row->send.priority, row->send.reliability)) {
        roster.joinRequested = true;
        squadAskedAt = now;
        LogToEngine(again ? "<Network/Client> No squad from the server yet: asking once more"
                          : "<Network/Client> Asked the server for a squad");
    }
}
