#pragma once

class AI;

// The leader groups the path editor forms: a leader with the formation "Ranger File.for" and his
// followers. A character belongs to at most one group.

// What a click in leader-select mode did.
enum class LeaderChoice {
    LeftGroup,         // the follower himself was clicked: he left his group
    LeaderCannotLeave, // the follower himself was clicked, but he leads his group
    Joined,            // the clicked character leads the follower's new group
    LeaderInAGroup,    // the clicked character follows someone else: nothing changed
};

// The follower out of his group; a group left without followers is deleted, its leader freed.
void LeaveGroup(AI& follower);

// The follower clicked himself (leaves his group) or another character (who becomes his leader:
// a character without a group gets one, a leader keeps his; the follower leaves his old group).
LeaderChoice ChooseLeader(AI& follower, AI& clicked);
