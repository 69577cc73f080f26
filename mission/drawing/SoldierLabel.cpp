/*
 * Picks the name on a friendly soldier's label. In a network game, a soldier whose squad has a
 * player slot takes the application's player name for that slot, or the session's when the
 * application has none. That name goes through namesoverheads::Text with the slot and a
 * computer-control flag. Otherwise he takes the level's name entry for his position in the local
 * squad, or an empty name when he is not in it; FriendlyLabel completes either one.
 */
#include "mission/drawing/SoldierLabel.h"

#include "app/framework/Application.h"
#include "characters/body/Character.h"
#include "characters/player/CharacterLabel.h"
#include "characters/player/Player.h"
#include "mission/drawing/NamesOverHeads.h"
#include "mission/loading/MissionLevel.h"
#include "mission/rules/MissionRoster.h"
#include "mission/rules/MissionSquads.h"
#include "mission/session/MissionSession.h"

#include <algorithm>

std::string SoldierLabels::Of(Character& character) const
{
    // Another player's soldier bears his player's name; the squad of a single game its own names.
    const Squad* squad = roster.FindSquadOf(&character);
    if (session.IsNetworkGame() && squad && squad->playerSlot >= 0) {
        const char* known = application.GetPlayerName(squad->playerSlot);
        return FriendlyLabel(character, namesoverheads::Text(known ? known : session.PlayerName(squad->playerSlot),
                                                             squad->playerSlot,
                                                             character.GetController() == Player::kComputer));
    }
    std::string name;
    for (int i = 0; i < squads.GetSquadSize(roster.localSquad); ++i)
        if (squads.GetSquadMember(i, roster.localSquad) == &character)
            name = level.nameEntries[std::min(i, MissionLevel::NameEntryCount - 1)];
    return FriendlyLabel(character, name);
}
