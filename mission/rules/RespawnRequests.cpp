// The dead local player's way back in a network game: the request for its squad's respawn, held
// until the respawn wait is over and then asked of the host.
#include "mission/MissionState.h"

#include "app/framework/Application.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/RunningLevel.h"
#include "characters/player/Player.h"
#include "mission/modes/GameMode.h"
#include "platform/net/NetClock.h"

#include <algorithm>

namespace {

constexpr int MessageTime = 3000;

// The respawn clock: the mode's when a mode runs, else the network's.
std::uint32_t RespawnClock(const GameMode* mode) { return mode ? mode->Now() : platform::net::GetTime(); }

} // namespace

bool MissionSquads::IsRespawnWaitOver(const Squad* squad) const
{
    const std::uint32_t now = RespawnClock(mission.gameMode.get());
    for (int i = 0; squad && i < squad->GetMemberCount(); ++i) {
        const int due = squad->GetMember(i)->GetRespawnTime();
        if (due != 0 && std::int32_t(now - std::uint32_t(due)) < 0)
            return false;
    }
    return true;
}

void MissionSquads::RequestRespawn()
{
    Squad* squad = mission.roster.localSquad;
    if (!squad)
        return;
    const std::uint16_t id = std::uint16_t(squad->GetID());
    if (std::find(mission.roster.respawnRequests.begin(), mission.roster.respawnRequests.end(), id) == mission.roster.respawnRequests.end())
        mission.roster.respawnRequests.push_back(id);
    if (IsRespawnWaitOver(squad))
        ProcessRespawnRequests();
}

void MissionSquads::ProcessRespawnRequests()
{
    if (mission.roster.respawnRequests.empty())
        return;
    std::vector<std::uint16_t> waiting;
    bool asked = false;
    for (const std::uint16_t id : mission.roster.respawnRequests) {
        const auto found = std::find_if(mission.roster.squads.begin(), mission.roster.squads.end(),
                                        [id](const std::unique_ptr<Squad>& s) { return s->GetID() == id; });
        if (found == mission.roster.squads.end())
            continue; // gone with its player
        Squad* squad = found->get();
        if (!IsSquadDefeated(squad) || squad != mission.roster.localSquad || !IsRespawnWaitOver(squad) || asked) {
            waiting.push_back(id);
            continue;
        }
        asked = true;
        Application* application = Application::Instance();
        if (IsSquadReadyToRespawn(squad)) {
            application->ShowMessageText(MessageTime, "Respawning");
            RunningLevel::Network().Send(protocol::SquadRespawnRecord{.squad = id}, protocol::Direction::Server());
        } else if (squad->GetMemberCount() < 2 || squad->GetMember(squad->GetMemberCount() - 1)->health <= 0) {
            application->ShowMessageText(MessageTime, "Unable to respawn.");
        } else {
            application->ShowMessageText(
                MessageTime,
                "You cannot respawn until all members of your squad have died.  Change to another squadmember.");
        }
    }
    // Once the local squad's request was answered, the queue is done with.
    mission.roster.respawnRequests = asked ? std::vector<std::uint16_t>() : std::move(waiting);
}
