// The way back of the dead in a network game: the host's respawn of the characters whose time has
// come, and the dead local player's request for its squad's respawn, held until the respawn wait
// is over and then asked of the host.
#include "mission/rules/MissionSquads.h"
#include "mission/rules/SquadsHost.h"

#include "app/framework/Application.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/RunningLevel.h"
#include "characters/player/Player.h"
#include "mission/loading/MissionLevel.h"
#include "mission/modes/GameMode.h"
#include "mission/rules/MissionRoster.h"
#include "mission/session/MissionResult.h"
#include "mission/session/MissionSession.h"
#include "platform/net/NetClock.h"

#include <algorithm>

namespace {

constexpr int MessageTime = 3000;

// The respawn clock: the mode's when a mode runs, else the network's.
std::uint32_t RespawnClock(const GameMode* mode) { return mode ? mode->Now() : platform::net::GetTime(); }

} // namespace

void MissionSquads::RespawnDueCharacters()
{
    GameMode* mode = host.Mode();
    if (!mode || !IsHost(session.Role()) || host.GetMissionResult() != MissionResult::Running || !mode->CanRespawn() || !host.CanSave())
        return;
    const std::uint32_t now = mode->Now();
    for (Character* character : std::vector<Character*>(level.characters)) {
        if (!character || character->health > 0 || character->GetLives() == 0 || character->GetRespawnTime() == 0)
            continue;
        // A squad soldier in a vehicle comes back when the vehicle lets him go.
        if (character->kind == Character::SquadKind && character->IsRiding())
            continue;
        if (std::int32_t(now - std::uint32_t(character->GetRespawnTime())) < 0)
            continue; // not yet
        RespawnCharacter(character, true, true);
    }
}

bool MissionSquads::IsRespawnWaitOver(const Squad* squad) const
{
    const std::uint32_t now = RespawnClock(host.Mode());
    for (int i = 0; squad && i < squad->GetMemberCount(); ++i) {
        const int due = squad->GetMember(i)->GetRespawnTime();
        if (due != 0 && std::int32_t(now - std::uint32_t(due)) < 0)
            return false;
    }
    return true;
}

void MissionSquads::RememberRespawnRequest()
{
    if (!roster.localSquad)
        return;
    const std::uint16_t id = std::uint16_t(roster.localSquad->GetID());
    if (std::find(roster.respawnRequests.begin(), roster.respawnRequests.end(), id) == roster.respawnRequests.end())
        roster.respawnRequests.push_back(id);
}

void MissionSquads::RequestRespawn()
{
    RememberRespawnRequest();
    if (roster.localSquad && IsRespawnWaitOver(roster.localSquad))
        ProcessRespawnRequests();
}

void MissionSquads::AnswerRespawnFire(const std::function<bool()>& reenter)
{
    if (!roster.localSquad)
        return;
    if (!IsRespawnWaitOver(roster.localSquad))
        RememberRespawnRequest();
    else if (!IsSquadReadyToRespawn(roster.localSquad) || !reenter())
        AnswerRespawn(*roster.localSquad);
}

void MissionSquads::AnswerRespawn(Squad& squad)
{
    Application* application = Application::Instance();
    if (IsSquadReadyToRespawn(&squad)) {
        application->ShowMessageText(MessageTime, "Respawning");
        RunningLevel::Network().Send(protocol::SquadRespawnRecord{.squad = std::uint16_t(squad.GetID())},
                                     protocol::Direction::Server());
    } else if (squad.GetMemberCount() < 2 || squad.GetMember(squad.GetMemberCount() - 1)->health <= 0) {
        application->ShowMessageText(MessageTime, "Unable to respawn.");
    } else {
        application->ShowMessageText(
            MessageTime, "You cannot respawn until all members of your squad have died.  Change to another squadmember.");
    }
}

void MissionSquads::ProcessRespawnRequests()
{
    if (roster.respawnRequests.empty())
        return;
    std::vector<std::uint16_t> waiting;
    bool asked = false;
    for (const std::uint16_t id : roster.respawnRequests) {
        const auto found = std::find_if(roster.squads.begin(), roster.squads.end(),
                                        [id](const std::unique_ptr<Squad>& s) { return s->GetID() == id; });
        if (found == roster.squads.end())
            continue; // gone with its player
        Squad* squad = found->get();
        if (!IsSquadDefeated(squad) || squad != roster.localSquad || !IsRespawnWaitOver(squad) || asked) {
            waiting.push_back(id);
            continue;
        }
        asked = true;
        AnswerRespawn(*squad);
    }
    // Once the local squad's request was answered, the queue is done with.
    roster.respawnRequests = asked ? std::vector<std::uint16_t>() : std::move(waiting);
}
