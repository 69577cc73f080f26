/*
 * Forms and breaks the path editor's leader groups. ChooseLeader decides from who was clicked
 * whether the follower leaves, stays or joins, and LeaveGroup takes him out of his formation. A
 * formation left with no members is destroyed, and its leader's link is cleared.
 */
#include "menus/pathedit/LeaderGroups.h"

#include "characters/ai/AI.h"
#include "characters/ai/Formation.h"

namespace {

constexpr const char* groupFormation = "Ranger File.for";

} // namespace

void LeaveGroup(AI& follower)
{
    // Read before LeaveFormation, so the old group can still be checked and destroyed afterwards.
    Formation* group = follower.formationLink ? follower.formationLink->formation : nullptr;
    follower.LeaveFormation();
    // Stops when there was no group or when followers remain in it.
    if (!group || group->members.GetCount() > 0)
        return;
    Character* leader = group->leaderLink ? group->leaderLink->character : nullptr;
    Formation::Destroy(group);
    // The instance freed the leader's link with itself.
    if (auto* leaderAI = dynamic_cast<AI*>(leader))
        leaderAI->formationLink = nullptr;
}

LeaderChoice ChooseLeader(AI& follower, AI& clicked)
{
    if (&clicked == &follower) {
        if (follower.LeadsFormation())
            return LeaderChoice::LeaderCannotLeave;
        LeaveGroup(follower);
        return LeaderChoice::LeftGroup;
    }
    // A character who follows someone else can't lead; nothing changes.
    if (clicked.formationLink && !clicked.LeadsFormation())
        return LeaderChoice::LeaderInAGroup;
    // Already his leader: nothing to do.
    if (follower.GetFormationLeader() == &clicked)
        return LeaderChoice::Joined;
    // A character without a group gets a new one with the ranger file formation and leads it.
    if (!clicked.formationLink)
        clicked.SetFormation(groupFormation);
    LeaveGroup(follower);
    follower.JoinFormationOf(&clicked);
    return LeaderChoice::Joined;
}
