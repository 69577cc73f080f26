// The demo level with a multiplayer start point beside a soldier: in a network game a mine or a
// remote charge selected within the server's mine spawn radius of it is not laid and the soldier
// takes his previous item back; farther off, or outside a network game, it is laid at once.
#include "tests/mission/DemoLevelFixture.h"
#include "tests/characters/SessionFake.h"

#include "characters/objects/CarriedItem.h"
#include "characters/player/Player.h"
#include "items/explosives/ChargeItems.h"
#include "items/explosives/MineItems.h"
#include "mission/rules/Squad.h"
#include "world/World.h"
#include "world/map/MapDescription.h"
#include "world/map/MapObject.h"

#include <memory>

namespace {

class ExplosivesStartPointTest : public DemoLevelTest {
protected:
    // A start point where the marker's position is the soldier's raised by 4 and moved along x.
    static MapObject* AddStartPoint(MissionState* mission, const Vector3& soldier, float along)
    {
        World* world = mission->level.world;
        // An entry of no props of its own carries the marker.
        int plain = -1;
        for (int i = 0; plain < 0 && i < world->GetLibraryObjectCount(); ++i) {
            const LibraryObject* library = world->GetLibraryObject(i);
            bool none = library && library->entry;
            for (int k = 0; none && k < LibraryEntry::kPropTexts; ++k)
                none = library->entry->propText[k][0] == '\0';
            if (none)
                plain = i;
        }
        EXPECT_GE(plain, 0);
        const Vector3 at(soldier.x + along, soldier.y + 4.0f, soldier.z);
        MapObject* marker = world->AddObject(plain, at, Matrix3(), 1.0f);
        EXPECT_NE(marker, nullptr);
        if (marker) {
            marker->AddProp("multistart team1");
            marker->SetPosition(at.x, at.y, at.z);
        }
        return marker;
    }
};

TEST_F(ExplosivesStartPointTest, NothingIsLaidWithinTheMineSpawnRadiusOfAStartPointInANetworkGame)
{
    struct Case {
        const char* name;
        bool hosting, connected;
        std::int16_t radius;
        float along; // the start point's distance from the soldier's raised position
        bool mine;   // else the remote charge
        bool laid;
    };
    const Case cases[] = {
        {"hosting, a mine beside the start point", true, false, 50, 10.0f, true, false},
        {"hosting, a charge beside the start point", true, false, 50, 10.0f, false, false},
        {"a connected client, a mine", false, true, 50, 10.0f, true, false},
        {"hosting, a mine at the radius", true, false, 50, 50.0f, true, false},
        {"hosting, a mine beyond the radius", true, false, 50, 51.0f, true, true},
        {"hosting, a charge beyond the radius", true, false, 50, 80.0f, false, true},
        {"outside a network game, a mine on the start point", false, false, 50, 0.0f, true, true},
        {"outside a network game, a charge on the start point", false, false, 50, 0.0f, false, true},
    };

    MissionState* mission = Load(1);
    ASSERT_NE(mission->roster.localSquad, nullptr);
    Player* sapper = mission->roster.localSquad->GetMember(1);
    ASSERT_NE(sapper, nullptr);
    CarriedItem* rifle = sapper->GetPrimaryWeapon();
    ASSERT_NE(rifle, nullptr);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionFake session;
        session.hosting = c.hosting;
        session.connected = c.connected;
        session.settings.mineSpawnRadius = c.radius;
        MapObject* marker = AddStartPoint(mission, sapper->position, c.along);
        ASSERT_NE(marker, nullptr);

        CarriedItem* made = mission->CreateItem(c.mine ? "AP Mine" : "Remote Charge");
        ASSERT_NE(made, nullptr);
        auto* explosive = dynamic_cast<ExplosiveItem*>(made);
        ASSERT_NE(explosive, nullptr);
        EXPECT_EQ(c.mine, dynamic_cast<APMineItem*>(made) != nullptr);
        ASSERT_TRUE(sapper->PickUpItem(made, true));
        sapper->SelectItem(rifle);
        sapper->SelectItem(made);

        if (c.laid) {
            EXPECT_EQ(made->owner, nullptr);
            EXPECT_EQ(explosive->previousOwnerID, sapper->GetID());
        } else {
            EXPECT_EQ(made->owner, sapper);
            EXPECT_EQ(sapper->GetHeldItem(), rifle);
            // Not laid: it goes with the level like any carried item, dropped where he stands.
            sapper->DropItem(made, sapper->position);
        }
        EXPECT_EQ(sapper->GetHeldItem(), rifle);
        mission->level.world->RemoveObject(marker);
    }
}

} // namespace
