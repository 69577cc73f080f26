// Dropped items in a hosted game lie only as long as the server's delete delay: the level's frame
// deletes a loose item once its delete time has passed, and keeps items without one, items still
// waiting, items somebody holds and the capture flags.
#include "tests/mission/MissionFixture.h"
#include "tests/mission/MatchRules.h"
#include "tests/mission/MarkerMap.h"

#include "characters/objects/CarriedItem.h"
#include "items/Item.h"
#include "mission/MissionState.h"
#include "platform/net/NetClock.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

class LooseItemExpiryTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        UseDemoData();
        mission = Mission();
        mission->links.findItemDefinition = ItemLookUp();
        rules.rules.gameType = 0; // deathmatch
        rules.rules.teamCount = 2;
        mission->match.SetGameRules(&rules);
        mission->session.SetRole(NetworkRole::Host);
        markermap::WriteMarkerMap("Test/looseexpiry.mpb",
                                  {{"multistart team1", 0.0f, 100.0f}, {"multistart team2", 0.0f, -100.0f}});
        std::snprintf(mission->session.missionFile, sizeof mission->session.missionFile, "%s", "Test/looseexpiry.mpb");
        mission->BeginLevel();
        ASSERT_TRUE(mission->IsLevelLoaded()) << Log();
        App()->SetState(mission);
    }

    void TearDown() override
    {
        if (mission->IsLevelPresent())
            mission->UnloadLevel();
        mission->session.SetRole(NetworkRole::SinglePlayer);
        mission->match.SetGameRules(nullptr);
        mission->links.findItemDefinition = nullptr;
        MissionFixture::TearDown();
    }

    // A knife lying in the world with the given delete time.
    CarriedItem* LayKnife(std::uint32_t deleteTime, int category = 0)
    {
        Item* knife = mission->CreateItem("Knife");
        EXPECT_NE(knife, nullptr);
        if (!knife)
            return nullptr;
        knife->deleteTime = deleteTime;
        if (category != 0)
            knife->category = category;
        mission->level.looseItems.insert(mission->level.looseItems.begin(), knife);
        return knife;
    }

    bool Lies(const CarriedItem* item) const
    {
        const std::vector<CarriedItem*>& loose = mission->level.looseItems;
        return std::find(loose.begin(), loose.end(), item) != loose.end();
    }

    FixedRules rules;
    MissionState* mission = nullptr;
};

TEST_F(LooseItemExpiryTest, AnItemWhoseDeleteTimeHasPassedLeavesTheWorldAndTheOthersStay)
{
    const std::uint32_t now = platform::net::GetTime();
    ASSERT_GT(now, 1u);
    CarriedItem* expired = LayKnife(now - 1);
    CarriedItem* waiting = LayKnife(now + 600000);
    CarriedItem* kept = LayKnife(0); // never deleted
    CarriedItem* flag = LayKnife(now - 1, CarriedItem::Flag); // the game mode holds on to its flags

    mission->Update();

    EXPECT_FALSE(Lies(expired));
    EXPECT_TRUE(Lies(waiting));
    EXPECT_TRUE(Lies(kept));
    EXPECT_TRUE(Lies(flag));
}

} // namespace
