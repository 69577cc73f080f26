#include "multiplayer/handlers/MapHandlers.h"

#include "engine/core/EngineLog.h"
#include "mission/session/MatchStart.h"
#include "mission/session/MissionSession.h"
#include "mission/session/SessionMatch.h"
#include "mission/save/SaveGameReader.h"
#include "multiplayer/NetworkServer.h"
#include "multiplayer/ServerSettings.h"
#include "protocol/Dispatcher.h"
#include "protocol/SessionRecords.h"
#include "platform/net/NetClock.h"

#include <cstdio>
#include <cstring>

namespace handlers {

void MapChanges::Take(const std::string& map, std::uint32_t time)
{
    if (!applied || platform::net::TimeDifference(time, lastTime) > 0) {
        applied = true;
        lastTime = time;
        lastMap = map;
    }
    pending = lastMap;
}

bool MapChanges::DropRestartOf(const char* currentMap)
{
    // A mission file goes through its debriefing rather than the automatic save.
    if (pending.empty() || !currentMap || !SameMapPath(pending.c_str(), currentMap) || NamesMissionFile(pending.c_str()))
        return false;
    pending.clear();
    return true;
}

void TakeServerMap(const ServerSettings& settings, SessionMatch& match, const SessionLife& life)
{
    if (NetworkServer::IsActive())
        return;
    const std::string map(settings.mapPath, strnlen(settings.mapPath, sizeof settings.mapPath));
    if (map.empty())
        return;
    if (!IsSafeRelativePath(map.c_str())) {
        LogToEngine("<Network/Client> Refused the host's map \"%s\": not a path inside the game's folder", map.c_str());
        return;
    }
    if (life.IsLevelLoaded())
        return;
    MissionSession& session = match.Session();
    std::snprintf(session.missionFile, sizeof session.missionFile, "%s", map.c_str());
}

void RegisterClientMaps(protocol::Dispatcher& dispatcher, MapChanges& changes)
{
    dispatcher.OnRecord<protocol::ChangeMapRecord>(protocol::ChangeMap, [&changes](protocol::Message& message,
                                                                                    const auto& record) {
        // The host changed its own map when it sent the order.
        if (NetworkServer::IsActive())
            return;
        if (!record.map.value[0] || !IsSafeRelativePath(record.map.value))
            return message.Refuse("its map is not a path inside the game's folder");
        LogToEngine("<Network/Client> The server changes the map to %s", record.map.value);
        changes.Take(record.map.value, message.time);
    });
}

void ApplyPendingMapChange(MapChanges& changes, SessionMatch& match, const SessionLife& life)
{
    if (changes.pending.empty())
        return;
    // A level that is loading (its download waits turn this loop) is not unloaded under the
    // loader's feet: the change waits until the level runs.
    if (life.IsLevelPresent() && !life.IsLevelRunning())
        return;
    const std::string map = std::move(changes.pending);
    changes.pending.clear();
    // Nobody enters the new map before the host's countdown for it comes (130).
    match.SetStartCountdown(MatchStart::EndAfter(match.SessionNow(), ChangeMapCountdownMs));
    match.ClientChangeMap(map.c_str());
}

} // namespace handlers
