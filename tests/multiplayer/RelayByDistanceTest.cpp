// Who gets a moving character's record: players with a squad member within the radius, and
// spectators (players without squads) wherever they are.
#include "multiplayer/handlers/MovementHandlers.h"

#include <gtest/gtest.h>

using handlers::ChooseRelay;
using handlers::RelayChoice;

TEST(RelayByDistanceTest, ASquadWithinTheRadiusOrNoSquadAtAllGetsTheRecord)
{
    const Vector3 moving(100.0f, 0.0f, 100.0f);
    struct Case {
        const char* what;
        bool owns;
        std::vector<Vector3> members;
        RelayChoice expected;
    };
    // With a radius of 200, the member at (150,0,100) is 50 away and counts as near. The member at
    // (300,0,100) is exactly 200 away and is skipped, so the radius is exclusive. A player without
    // a squad is a spectator even with no members listed, while a squad with an empty member list
    // is skipped.
    const Case cases[] = {
        {"a spectator far away", false, {}, RelayChoice::Spectator},
        {"a squad member near", true, {Vector3(150.0f, 0.0f, 100.0f)}, RelayChoice::Near},
        {"every member out of range", true, {Vector3(400.0f, 0.0f, 100.0f), Vector3(100.0f, 0.0f, -300.0f)},
         RelayChoice::Skip},
        {"one of two members near", true, {Vector3(900.0f, 0.0f, 0.0f), Vector3(100.0f, 10.0f, 120.0f)},
         RelayChoice::Near},
        {"a member exactly on the radius", true, {Vector3(300.0f, 0.0f, 100.0f)}, RelayChoice::Skip},
        {"squads whose members are all gone", true, {}, RelayChoice::Skip},
    };
    // The case text is streamed into each failure message, so a failing row names itself.
    for (const Case& c : cases)
        EXPECT_EQ(ChooseRelay(c.owns, c.members, moving, 200.0f), c.expected) << c.what;
}
