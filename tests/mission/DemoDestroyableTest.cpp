// The demo map's fuel tank and airstrike zone in the loaded demo level: shots wear the tank down,
// a blast's splash finishes it over the frames, and its wreck keeps its number.
#include "tests/mission/DemoLevelFixture.h"

#include "characters/objects/CarriedItem.h"
#include "items/ItemServices.h"
#include "items/events/ScheduledEvent.h"
#include "mission/props/destruction/AirstrikeProp.h"
#include "mission/props/destruction/DestroyableProp.h"
#include "mission/rules/Squad.h"
#include "world/World.h"
#include "world/map/MapDescription.h"
#include "world/map/MapObject.h"

#include <cstring>

namespace {

class DemoDestroyableTest : public DemoLevelTest {
protected:
    static MapObject* FindEntry(MissionState* mission, const char* name)
    {
        for (MapObject* object = mission->level.world->GetFirstObject(); object; object = object->next) {
            const LibraryObject* library = object->GetLibraryEntry();
            if (library && library->entry && std::strcmp(library->entry->objectName, name) == 0)
                return object;
        }
        return nullptr;
    }

    // The fuel tank's destroyable prop (null when the map lacks it), the tank itself out.
    static DestroyableProp* FindTank(MissionState* mission, MapObject*& tank)
    {
        tank = FindEntry(mission, "FuelTank");
        return FindDestroyable(tank);
    }
};

TEST_F(DemoDestroyableTest, ShotsDestroyTheFuelTankAndItsWreckKeepsTheNumber)
{
    MissionState* mission = Load(1);
    MapObject* tank = nullptr;
    DestroyableProp* prop = FindTank(mission, tank);
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->fullHealth, 150);
    EXPECT_EQ(prop->damage, 120);
    EXPECT_GE(prop->replacement, 0) << "the wreck entry is found";
    EXPECT_EQ(prop->effects.size(), 2u);
    const int number = prop->number;

    ItemServices& services = LevelItemServices();
    EXPECT_TRUE(services.IsDestroyable(tank));
    services.DamageDestroyable(tank, 100, tank->GetPosition(), 0xFFFF, false);
    EXPECT_EQ(prop->health, 50);
    EXPECT_FALSE(prop->destroyed);
    services.DamageDestroyable(tank, 60, tank->GetPosition(), 0xFFFF, false);
    EXPECT_TRUE(prop->destroyed);
    EXPECT_FALSE(services.IsDestroyable(tank));
    EXPECT_FLOAT_EQ(tank->GetPosition().y, -1000.0f);

    MapObject* wreck = FindEntry(mission, "FuelTankWreck");
    ASSERT_NE(wreck, nullptr);
    DestroyableProp* kept = FindDestroyableByNumber(number);
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->IsDestroyable());
    EXPECT_EQ(kept->object, wreck);
}

TEST_F(DemoDestroyableTest, ABlastsSplashFinishesTheTankOverTheFrames)
{
    MissionState* mission = Load(1);
    MapObject* tank = nullptr;
    DestroyableProp* prop = FindTank(mission, tank);
    ASSERT_NE(prop, nullptr);
    // Five units from the tank's middle, the blast meets its shell nearer: the shell's distance counts.
    const Vector3 centre = tank->GetPosition() + Vector3(5.0f, 0.0f, 0.0f);
    const float shell = prop->NearestModelPoint(centre).Distance(centre);
    ASSERT_LT(shell, 4.5f);
    mission->ApplyExplosion(centre, 400, 50.0f, nullptr, false, 0xFFFF, Vector3(), 0.0f);
    EXPECT_NEAR(prop->pendingDamage, (1.0f - shell / 50.0f) * 400.0f, 1.0f);
    EXPECT_EQ(prop->health, 150);
    for (int i = 0; i < 300 && !prop->destroyed; ++i)
        prop->UpdateNearCamera(tank, frame);
    EXPECT_TRUE(prop->destroyed);
}

// The tank's blast starts inside its own mesh: a soldier beside it loses what the same blast at
// that point, shielded by the world, costs him once the tank is gone.
TEST_F(DemoDestroyableTest, ASoldierBesideTheTankIsHurtAsByAnyBlastOfItsRadius)
{
    MissionState* mission = Load(1);
    MapObject* tank = nullptr;
    DestroyableProp* prop = FindTank(mission, tank);
    ASSERT_NE(prop, nullptr);
    Character* soldier = mission->roster.controlledCharacter;
    ASSERT_NE(soldier, nullptr);
    const Vector3 blast = prop->BlastPoint();
    const Vector3 beside = tank->GetPosition() + Vector3(8.0f, 0.0f, 0.0f);
    soldier->MoveTo(beside.x, mission->GetGroundHeight(beside + Vector3(0.0f, 20.0f, 0.0f)), beside.z);
    for (int i = 0; i < 5; ++i)
        Step(mission);
    soldier->health = 100;
    LevelItemServices().DamageDestroyable(tank, prop->fullHealth, tank->GetPosition(), 0xFFFF, false);
    ASSERT_TRUE(prop->destroyed);
    const int byTank = 100 - soldier->health;

    soldier->health = 100;
    mission->ApplyExplosion(blast, prop->damage, prop->radius, nullptr, true, 0xFFFF, Vector3(), 180.0f);
    const int byBlast = 100 - soldier->health;
    EXPECT_GT(byBlast, 0);
    EXPECT_EQ(byTank, byBlast);
}

// The tank's blast is its destroyer's: with area damage off it spares the friends of the soldier
// who shot it, as his own grenade would; with nobody behind it, it hurts them.
TEST_F(DemoDestroyableTest, TheTanksBlastIsItsDestroyers)
{
    for (const bool destroyerKnown : {true, false}) {
        SCOPED_TRACE(destroyerKnown ? "shot by the leader" : "destroyed by nobody");
        MissionState* mission = Load(1);
        MapObject* tank = nullptr;
        DestroyableProp* prop = FindTank(mission, tank);
        ASSERT_NE(prop, nullptr);
        Squad* squad = mission->roster.localSquad;
        ASSERT_TRUE(squad && squad->GetMemberCount() >= 2);
        Character* leader = squad->GetMember(0);
        Character* mate = squad->GetMember(1);
        const Vector3 beside = tank->GetPosition() + Vector3(8.0f, 0.0f, 0.0f);
        mate->MoveTo(beside.x, mission->GetGroundHeight(beside + Vector3(0.0f, 20.0f, 0.0f)), beside.z);
        for (int i = 0; i < 5; ++i)
            Step(mission);
        mate->health = 100;
        mission->roster.areaDamage = false;
        const std::uint16_t destroyer = destroyerKnown ? std::uint16_t(leader->GetID()) : 0xFFFF;
        LevelItemServices().DamageDestroyable(tank, prop->fullHealth, tank->GetPosition(), destroyer, false);
        ASSERT_TRUE(prop->destroyed);
        if (destroyerKnown)
            EXPECT_EQ(mate->health, 100);
        else
            EXPECT_LT(mate->health, 100);
    }
}

TEST_F(DemoDestroyableTest, TheZoneHasItsEventAndTheLeaderCarriesTheRadio)
{
    MissionState* mission = Load(1);
    ASSERT_EQ(AirstrikePropCount(), 1);
    AirstrikeProp* zone = AirstrikePropAt(0);
    EXPECT_STREQ(zone->name, "Valley");
    EXPECT_EQ(zone->radius, 60.0f);
    ASSERT_NE(zone->event, nullptr);
    EXPECT_FLOAT_EQ(zone->event->position.x, zone->object->GetPosition().x);

    Character* leader = mission->roster.controlledCharacter;
    ASSERT_NE(leader, nullptr);
    bool radio = false;
    for (CarriedItem* item : leader->GetInventory())
        radio = radio || std::strcmp(item->name, "Air Strike Radio") == 0;
    EXPECT_TRUE(radio);
    EXPECT_EQ(ScheduledEventList::Count(), 0);
}

} // namespace
