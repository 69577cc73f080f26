// The player's squad in the running demo mission: built from the mission's set-up at the start
// point, removed again, the explosions that hurt it, its frames and the end of the mission.
#include "characters/ai/AILevelView.h"
#include "characters/level/RunningLevel.h"
#include "tests/mission/MissionFixture.h"

#include "characters/body/AnimationController.h"
#include "tests/support/FramePixels.h"

#include "app/framework/Options.h"
#include "campaign/CampaignState.h"
#include "media/SoundSystem.h"
#include "characters/objects/CarriedItem.h"
#include "characters/ai/Formation.h"
#include "characters/player/Player.h"
#include "characters/player/SquadCommandView.h"
#include "characters/player/SquadRecords.h"
#include "engine/camera/Camera.h"
#include "engine/particle/qParticle.h"
#include "items/Item.h"
#include "items/ItemServices.h"
#include "items/WeaponItem.h"
#include "items/projectiles/Bullet.h"
#include "platform/os/VirtualKeys.h"
#include "world/map/MapDescription.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class SquadTest : public DemoMissionTest {
protected:
    void TearDown() override
    {
        MissionState::Instance()->roster.spawnRandom = nullptr;
        DemoMissionTest::TearDown();
    }

    static std::vector<std::string> ItemNames(const Character* character)
    {
        std::vector<std::string> names;
        for (const CarriedItem* item : character->GetInventory())
            names.emplace_back(item->name);
        return names;
    }

    // The characters of the mission's squads (the map's own population stands apart).
    static std::size_t SquadCharacters(const MissionState* mission)
    {
        return std::size_t(std::count_if(mission->level.characters.begin(), mission->level.characters.end(),
                                         [mission](const Character* c) { return mission->roster.FindSquadOf(c) != nullptr; }));
    }

    static bool Holds(const Character* character, const char* name)
    {
        for (const std::string& held : ItemNames(character))
            if (held == name)
                return true;
        return false;
    }
};

TEST_F(SquadTest, TheDemoSquadStandsAtTheStartWithItsItemsAndLeavesWithTheLevel)
{
    MissionState* mission = StartMission();
    ASSERT_TRUE(mission->HasLoadedLevel()) << Log();
    ASSERT_NE(mission->roster.localSquad, nullptr);
    Squad& squad = *mission->roster.localSquad;
    ASSERT_EQ(squad.GetMemberCount(), 2);
    ASSERT_EQ(mission->roster.squads.size(), 1u);
    Player& leader = *squad.GetMember(0);
    Player& second = *squad.GetMember(1);
    EXPECT_EQ(SquadCharacters(mission), 2u);
    const int mapFormations = Formation::GetInstances().GetCount() - 1;
    EXPECT_EQ(leader.controller, Player::kLocalHuman);
    EXPECT_EQ(second.controller, Player::kComputer);
    EXPECT_EQ(leader.team, 2);
    EXPECT_EQ(second.team, 2);
    EXPECT_EQ(leader.GetSquad(), &squad);
    EXPECT_EQ(mission->roster.controlledCharacter, static_cast<Character*>(&leader));

    // Each member carries its mission items and a knife; the leader leads the wedge.
    for (const char* name : {"Knife", "M4", "Binoculars", "Frag Grenade", "Remote Charge", "Air Strike Radio"})
        EXPECT_TRUE(Holds(&leader, name)) << name;
    for (const char* name : {"Knife", "Sniper Rifle", "Pistol", "First Aid Kit"})
        EXPECT_TRUE(Holds(&second, name)) << name;
    // Each starts with a weapon in hand: one the computer leads looks for targets only then.
    for (Player* member : {&leader, &second})
        EXPECT_TRUE(member->GetHeldItem() && member->GetHeldItem()->IsWeapon()) << member->GetID();
    ASSERT_NE(leader.formationLink, nullptr);
    EXPECT_STREQ(leader.formationLink->formation->definitionName, "Wedge.for");
    EXPECT_EQ(second.GetFormationLeader(), &leader);

    // Both stand on the ground near the start, apart.
    const Vector3 start = mission->level.map->startPosition;
    for (const Player* member : {&leader, &second}) {
        EXPECT_LT(std::abs(member->position.x - start.x) + std::abs(member->position.z - start.z), 30.0f);
        const float ground = mission->GetGroundHeight(member->position + Vector3(0.0f, 6.0f, 0.0f));
        EXPECT_NEAR(member->position.y, ground + 4.0f, 0.5f);
    }
    EXPECT_GT(leader.position.DistanceSquared(second.position), 1.0f);

    // The hooks the mission owns answer from the squad.
    EXPECT_EQ(RunningLevel::Command().CurrentSquadRoster(), static_cast<SquadRoster*>(&squad));
    EXPECT_EQ(RunningLevel::Records().VoiceSet(1), 1);
    EXPECT_EQ(RunningLevel::Records().PlayerName(1), "Cpl. Mara Quill");
    EXPECT_EQ(ItemsLocalSquadIndex(&second), 1);
    EXPECT_NE(RunningLevel::Items(), nullptr);
    ASSERT_NE(RunningLevel::AI().CurrentSquad(), nullptr);
    EXPECT_EQ(RunningLevel::AI().CurrentSquad()->size(), 2u);
    // Control passes to the second member: the camera follows it.
    RunningLevel::Command().TakeControl(&second);
    EXPECT_EQ(mission->level.camera->GetParent(), &second.GetAttachNode());

    // A set-up of member bytes 255, 3, 255, 255 makes a one-member squad; an unknown item is
    // skipped with a log line.
    SquadSetup setup;
    setup.members[1] = 3;
    std::strcpy(setup.itemNames[1][0], "Knife");
    std::strcpy(setup.itemNames[1][1], "Moonbeam Rifle");
    Squad* other = mission->squads.AddSquad(setup, start + Vector3(20.0f, 0.0f, 0.0f), Matrix3(), true);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetMemberCount(), 1);
    EXPECT_EQ(mission->roster.localSquad, &squad);
    EXPECT_EQ(ItemNames(other->GetMember(0)), std::vector<std::string>{"Knife"});
    EXPECT_NE(Log().find("Unknown item \"Moonbeam Rifle\" in the squad set-up skipped"), std::string::npos);
    EXPECT_EQ(SquadCharacters(mission), 3u);
    EXPECT_EQ(mission->squads.GetSquadSize(other), 1);
    float distance = 0.0f;
    EXPECT_EQ(mission->squads.FindNearestSquadMember(other->GetMember(0)->position, &distance), other->GetMember(0));
    EXPECT_EQ(distance, 0.0f);

    // The local squad's removal takes its members and puts the camera back over the start.
    mission->squads.RemovePlayerSquads(-1);
    EXPECT_TRUE(mission->roster.squads.empty());
    EXPECT_EQ(SquadCharacters(mission), 0u);
    EXPECT_EQ(mission->roster.localSquad, nullptr);
    EXPECT_EQ(mission->roster.controlledCharacter, nullptr);
    EXPECT_EQ(mission->level.camera->GetParent(), mission->level.root.get());
    EXPECT_NEAR(mission->level.camera->position.y, start.y + 6.0f, 0.01f);
    EXPECT_EQ(Formation::GetInstances().GetCount(), mapFormations);
}

// The formation chosen in one level does not carry into the next: its squad starts in the wedge,
// and the formation chooser opens on it.
TEST_F(SquadTest, ANewLevelsSquadStartsInTheWedgeWhateverTheLastOneChose)
{
    MissionState* mission = StartMission();
    ASSERT_TRUE(mission->HasLoadedLevel()) << Log();
    const auto indexOf = [mission](const char* name) {
        for (int i = 0; i < mission->hud.formationIconCount; ++i)
            if (std::strcmp(mission->hud.formationIcons[i].name, name) == 0)
                return i;
        return -1;
    };
    const int wedge = indexOf("Wedge"), line = indexOf("Line");
    ASSERT_GE(wedge, 0);
    ASSERT_GE(line, 0);
    ASSERT_NE(wedge, line);
    EXPECT_EQ(mission->hud.currentFormation, wedge);
    mission->hud.currentFormation = line;
    mission->UnloadLevel();

    mission = StartMission();
    ASSERT_TRUE(mission->HasLoadedLevel()) << Log();
    EXPECT_EQ(mission->hud.currentFormation, wedge);
    mission->PerformAction(28, true);
    EXPECT_EQ(mission->controls.formationDisplayIndex, wedge);
}

TEST_F(SquadTest, TheLocalSquadWithoutAPlayerSlotLeavesAloneAndNoneLeavesWithoutOne)
{
    MissionState* mission = StartMission();
    ASSERT_TRUE(mission->HasLoadedLevel()) << Log();
    Squad* local = mission->roster.localSquad;
    ASSERT_NE(local, nullptr);
    ASSERT_EQ(local->playerSlot, -1);
    SquadSetup setup;
    setup.members[0] = 0;
    std::strcpy(setup.itemNames[0][0], "Knife");
    const Vector3 start = mission->level.map->startPosition;
    Squad* other = mission->squads.AddSquad(setup, start + Vector3(20.0f, 0.0f, 0.0f), Matrix3(), true);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->playerSlot, -1);
    ASSERT_EQ(mission->roster.squads.size(), 2u);

    // The local squad goes, the other squad without a slot stays; the player watches.
    mission->squads.RemoveLocalSquad();
    ASSERT_EQ(mission->roster.squads.size(), 1u);
    EXPECT_EQ(mission->roster.squads[0].get(), other);
    EXPECT_EQ(mission->roster.localSquad, nullptr);
    EXPECT_EQ(mission->roster.controlledCharacter, nullptr);
    EXPECT_TRUE(mission->roster.spectating);
    EXPECT_EQ(mission->level.camera->GetParent(), mission->level.root.get());
    EXPECT_NEAR(mission->level.camera->position.y, start.y + 6.0f, 0.01f);

    // Once more, without a local squad: nothing else goes.
    mission->roster.joinRequested = true;
    mission->squads.RemoveLocalSquad();
    EXPECT_EQ(mission->roster.squads.size(), 1u);
    EXPECT_FALSE(mission->roster.joinRequested);
}

TEST_F(SquadTest, TheMissionsItemNamesGoByTheRegistryAndAnUnknownOneIsLeftOut)
{
    MissionState* mission = StartMission();
    ASSERT_TRUE(mission->HasLoadedLevel()) << Log();
    auto& items = mission->level.definition.soldierItems;
    std::snprintf(items[0][1], sizeof items[0][1], "%s", "Ray Gun");
    items[0][2][0] = '\0';
    mission->ApplyMissionSquad();
    const auto& names = mission->roster.localSetup.itemNames;
    struct Case { int member, slot; const char* expected; };
    for (const Case& c : {Case{0, 0, "Knife"}, Case{0, 1, "M4"}, Case{0, 2, ""}, Case{0, 3, ""},
                          Case{0, 4, "Remote Charge"}, Case{1, 1, "Sniper Rifle"}, Case{1, 5, "AP Mine"}})
        EXPECT_STREQ(names[c.member][c.slot], c.expected) << c.member << "." << c.slot;
}

TEST_F(SquadTest, ExplosionDamageFallsOffToZeroAtTheRadius)
{
    struct Case { int damage; float radius; float distance; int expected; };
    for (const Case& c : {Case{100, 10.0f, 5.0f, 50}, Case{100, 10.0f, 0.0f, 100}, Case{100, 10.0f, 10.0f, 0},
                          Case{100, 10.0f, 15.0f, 0}, Case{100, 10.0f, -2.0f, 100}, Case{100, 0.0f, 0.0f, 0},
                          Case{80, 8.0f, 6.0f, 20}, Case{-50, 10.0f, 5.0f, 0}})
        EXPECT_EQ(MissionState::ExplosionDamage(c.damage, c.radius, c.distance), c.expected)
            << c.damage << " " << c.radius << " " << c.distance;

    const Vector3 centre(0.0f, 0.0f, 0.0f), east(1.0f, 0.0f, 0.0f), none;
    EXPECT_TRUE(MissionState::IsInBlastRange(Vector3(10.0f, 0.0f, 0.0f), centre, 10.0f, none, 0.0f));
    EXPECT_FALSE(MissionState::IsInBlastRange(Vector3(10.1f, 0.0f, 0.0f), centre, 10.0f, none, 0.0f));
    EXPECT_TRUE(MissionState::IsInBlastRange(Vector3(5.0f, 0.0f, 1.0f), centre, 10.0f, east, 0.5f));
    EXPECT_FALSE(MissionState::IsInBlastRange(Vector3(0.0f, 0.0f, 5.0f), centre, 10.0f, east, 0.5f));
    // Without a direction the cone is a sphere.
    EXPECT_TRUE(MissionState::IsInBlastRange(Vector3(0.0f, 0.0f, 5.0f), centre, 10.0f, none, 0.5f));
}

TEST_F(SquadTest, AnExplosionHurtsTheMembersInsideItsRadiusOnly)
{
    MissionState* mission = StartMission();
    ASSERT_NE(mission->roster.localSquad, nullptr) << Log();
    Player& leader = *mission->roster.localSquad->GetMember(0);
    Player& second = *mission->roster.localSquad->GetMember(1);
    Application::Instance()->Update(); // the bodies take their places
    // The blast 2 units beyond the leader, away from the second member: radius 4 holds only the leader.
    Vector3 aim, secondAim;
    leader.GetAimPoint(0, &aim);
    second.GetAimPoint(0, &secondAim);
    Vector3 away = aim - secondAim;
    ASSERT_GT(away.Length(), 2.5f);
    away.Normalize();
    const Vector3 centre = aim + Vector3(0.0f, 1.0f, 0.0f) + away * 2.0f;

    mission->ApplyExplosion(centre, 0, 4.0f, nullptr, false, 0xFFFF, Vector3(), 0.0f);
    mission->ApplyExplosion(centre, 100, 0.0f, nullptr, false, 0xFFFF, Vector3(), 0.0f);
    EXPECT_EQ(leader.health, 100);
    EXPECT_NE(leader.currentAction, 21);
    EXPECT_EQ(leader.stunTime, 0.0f);
    // Halfway out a blast of 1 rounds to no damage, yet it knocks him down and shocks him.
    mission->ApplyExplosion(centre, 1, 4.0f, nullptr, false, 0xFFFF, Vector3(), 0.0f);
    EXPECT_EQ(leader.health, 100);
    EXPECT_EQ(leader.currentAction, 21);
    EXPECT_GE(leader.stunTime, 5.0f);
    EXPECT_NE(second.currentAction, 21);
    mission->ApplyExplosion(centre, 40, 4.0f, nullptr, false, 0xFFFF, Vector3(), 0.0f);
    EXPECT_LT(leader.health, 100);
    EXPECT_GE(leader.stunTime, 5.0f);
    EXPECT_EQ(second.health, 100);

    // The concussion quiets the world to a third and silences the music until it wears off.
    const float master = float(Options::Instance()->GetOption(Options::MasterVolume)) * 0.01f;
    Application::Instance()->Update();
    EXPECT_NEAR(sound->GetMasterVolume(), master / 3.0f, 1e-4f);
    EXPECT_EQ(Application::Instance()->GetMusicVolume(), 0.0f);
    leader.stunTime = 0.0f;
    Application::Instance()->Update();
    EXPECT_NEAR(sound->GetMasterVolume(), master, 1e-4f);
    EXPECT_GT(Application::Instance()->GetMusicVolume(), 0.0f);
}

TEST_F(SquadTest, TheSpawnSpreadGivesUpAfterFiftyTriesAndFitsThePointToTheGround)
{
    MissionState* mission = StartMission();
    ASSERT_NE(mission->roster.localSquad, nullptr) << Log();
    Player& leader = *mission->roster.localSquad->GetMember(0);
    Player& second = *mission->roster.localSquad->GetMember(1);
    second.SetPosition(leader.position.x, leader.position.y, leader.position.z);
    int draws = 0;
    mission->roster.spawnRandom = [&draws] {
        ++draws;
        return 0.0f; // never moves: the crowd never clears
    };
    mission->squads.SpreadSpawn(&second);
    EXPECT_EQ(draws, 100);
    const float ground = mission->GetGroundHeight(second.position);
    EXPECT_GE(second.position.y, ground + 3.99f);

    // Over a hole off the map nothing is found up to the top: no ground.
    EXPECT_EQ(mission->GetGroundHeight(Vector3(1.0e6f, -10.0f, 1.0e6f)), 3.4e38f);
    EXPECT_LT(mission->GetGroundHeight(mission->level.map->startPosition + Vector3(0.0f, 6.0f, 0.0f)), 1.0e4f);
}

// A spawn put inside another soldier or on his head moves clear of him across the ground; one
// far above or below (another floor) stays.
TEST_F(SquadTest, TheSpawnSpreadMovesClearOfASoldierItStandsInOrOn)
{
    MissionState* mission = StartMission();
    ASSERT_NE(mission->roster.localSquad, nullptr) << Log();
    Player& leader = *mission->roster.localSquad->GetMember(0);
    Player& second = *mission->roster.localSquad->GetMember(1);
    const struct {
        float up;
        bool moves;
    } cases[] = {{0.0f, true}, {4.0f, true}, {-4.0f, true}, {40.0f, false}};
    for (const auto& c : cases) {
        // Every other soldier of the level stands far off.
        for (Character* other : mission->level.characters)
            if (other != &leader && other != &second)
                other->position = leader.position + Vector3(500.0f, 0.0f, 500.0f);
        const Vector3 put = leader.position + Vector3(0.0f, c.up, 0.0f);
        second.position = put;
        mission->roster.spawnRandom = [] { return 1.0f; };
        mission->squads.SpreadSpawn(&second);
        const float across = std::hypot(second.position.x - leader.position.x, second.position.z - leader.position.z);
        if (c.moves)
            EXPECT_GE(across, 3.0f) << c.up;
        else
            EXPECT_LT(across, 0.01f) << c.up;
    }
}

TEST_F(SquadTest, TheRunningMissionDrawsItsSquadAndShowsTheEndTitleWhenWon)
{
    Application* application = Application::Instance();
    application->SetQuitOnLeave(true);
    MissionState* mission = StartMission();
    ASSERT_NE(mission->roster.localSquad, nullptr) << Log();
    for (int i = 0; i < 4; ++i) {
        application->Update();
        application->Draw();
    }
    // The squad is always drawn; an enemy or a villager only within the view distance (and the
    // view).
    const float far = mission->level.camera->GetFar();
    int squad = 0, nearEnemies = 0;
    for (Character* character : mission->level.characters) {
        if (character->kind == Character::SquadKind)
            ++squad;
        else if (character->position.DistanceSquared(mission->level.camera->position) <= far * far)
            ++nearEnemies;
    }
    EXPECT_EQ(squad, mission->roster.localSquad->GetMemberCount());
    EXPECT_GE(mission->hud.drawnCharacters, squad);
    EXPECT_LE(mission->hud.drawnCharacters, squad + nearEnemies);
    EXPECT_FALSE(mission->match.IsPaused());

    // A shot resolved at once leaves the projectile list on the next frame; an effect joins the
    // running list under the scene root.
    ItemsAddProjectile(new Bullet(mission->level.camera->world.GetTranslation(), Vector3(0.0f, -1.0f, 0.0f), 50.0f,
                                  nullptr, 10.0f, 10.0f, false));
    ASSERT_EQ(mission->level.projectiles.size(), 1u);
    auto* effect = new qParticle();
    ItemsAddParticleEffect(effect);
    EXPECT_TRUE(mission->level.particleEffects.Contains(effect));
    EXPECT_EQ(effect->GetParent(), mission->level.root.get());
    application->Update();
    application->Draw();
    EXPECT_TRUE(mission->level.projectiles.empty());

    // The frame without a title, then won: the camera circles above the leader and the title
    // covers the top of the picture.
    const std::vector<std::uint32_t> before = ReadFrame(device);
    mission->SetMissionResult(MissionResult::Won);
    application->Update();
    application->Draw();
    EXPECT_TRUE(mission->match.IsPaused());
    EXPECT_EQ(mission->level.camera->GetParent(), &mission->level.outcomePivot);
    EXPECT_STREQ(mission->EndTitle(), "MISSION COMPLETE");
    const std::vector<std::uint32_t> after = ReadFrame(device);
    ASSERT_EQ(after.size(), 800u * 600u);
    int changed = 0;
    for (int y = 80; y < 110; ++y)
        for (int x = 250; x < 550; ++x)
            changed += before[std::size_t(y * 800 + x)] != after[std::size_t(y * 800 + x)];
    EXPECT_GT(changed, 100);

    // Escape leaves the level: the squad, its formation and its items are gone.
    application->KeyDown(platform::os::VK_ESCAPE);
    EXPECT_FALSE(mission->IsLevelPresent());
    EXPECT_TRUE(mission->roster.squads.empty());
    EXPECT_TRUE(mission->level.characters.empty());
    EXPECT_EQ(mission->level.particleEffects.Count(), 0);
    EXPECT_EQ(Formation::GetInstances().GetCount(), 0);
    EXPECT_FALSE(application->EndsOnError());
}

TEST_F(SquadTest, PickingUpTakesMissingMagazinesKeepsToEightItemsAndSwapsTheSlotWeapon)
{
    MissionState* mission = StartMission();
    ASSERT_NE(mission->roster.localSquad, nullptr) << Log();
    Player& leader = *mission->roster.localSquad->GetMember(0);
    auto* rifle = dynamic_cast<WeaponItem*>(leader.FindItemByName("M4"));
    ASSERT_NE(rifle, nullptr);

    // A second M4: refused while the carried one lacks nothing, then gives what it lacks.
    std::unique_ptr<Item> spare(mission->CreateItem("M4"));
    auto* spareRifle = dynamic_cast<WeaponItem*>(spare.get());
    ASSERT_NE(spareRifle, nullptr);
    rifle->SetMagazines(rifle->GetMaxMagazines());
    EXPECT_FALSE(mission->squads.PickUpFlag(spare.get(), &leader, false));
    rifle->SetMagazines(rifle->GetMaxMagazines() - 1);
    spareRifle->SetMagazines(3);
    EXPECT_TRUE(mission->squads.PickUpFlag(spare.get(), &leader, false));
    EXPECT_EQ(rifle->GetMagazines(), rifle->GetMaxMagazines());
    EXPECT_EQ(spareRifle->GetMagazines(), 2);
    EXPECT_EQ(spare->owner, nullptr);

    // Plain items up to eight carried; the ninth is refused.
    std::vector<std::unique_ptr<Item>> refused;
    while (leader.GetInventory().size() < 8) {
        Item* extra = mission->CreateItem("Binoculars");
        ASSERT_NE(extra, nullptr);
        ASSERT_TRUE(mission->squads.PickUpFlag(extra, &leader, false));
    }
    refused.emplace_back(mission->CreateItem("Binoculars"));
    EXPECT_FALSE(mission->squads.PickUpFlag(refused.back().get(), &leader, false));
    EXPECT_EQ(leader.GetInventory().size(), 8u);

    // A rifle of another kind takes the M4's slot; the M4 is dropped into the world.
    Player& second = *mission->roster.localSquad->GetMember(1);
    CarriedItem* sniper = second.GetPrimaryWeapon();
    ASSERT_NE(sniper, nullptr);
    second.DropItem(sniper, second.position);
    ASSERT_EQ(sniper->owner, nullptr);
    EXPECT_TRUE(mission->squads.PickUpFlag(sniper, &leader, false));
    EXPECT_EQ(leader.GetPrimaryWeapon(), sniper);
    EXPECT_EQ(rifle->owner, nullptr);
    EXPECT_NE(std::find(mission->level.looseItems.begin(), mission->level.looseItems.end(), rifle), mission->level.looseItems.end());
}

// A client of a game it does not host only asks when it tests: the rule answers as it would and
// nothing changes until the host's word comes back. Without the test flag, or on any other machine,
// the pick-up happens at once.
TEST_F(SquadTest, AClientThatOnlyAsksGetsThePickUpRulesAnswerAndNothingChanges)
{
    MissionState* mission = StartMission();
    ASSERT_NE(mission->roster.localSquad, nullptr) << Log();
    Player& leader = *mission->roster.localSquad->GetMember(0);
    Player& second = *mission->roster.localSquad->GetMember(1);
    auto* rifle = dynamic_cast<WeaponItem*>(leader.FindItemByName("M4"));
    ASSERT_NE(rifle, nullptr);
    CarriedItem* sniper = second.GetPrimaryWeapon();
    ASSERT_NE(sniper, nullptr);
    second.DropItem(sniper, second.position);
    // What lies about belongs to the level, which deletes a spent spare in a network game.
    const auto lying = [&](const char* name) {
        Item* item = mission->CreateItem(name);
        if (item)
            mission->level.looseItems.push_back(item);
        return item;
    };
    Item* glasses = lying("Binoculars");
    ASSERT_NE(glasses, nullptr);

    struct Case {
        const char* what;
        NetworkRole role;
        bool testOnly;
        bool changes;
    };
    const Case cases[] = {
        {"client asking", NetworkRole::Client, true, false},
        {"host testing", NetworkRole::Host, true, true},
        {"client applying the host's word", NetworkRole::Client, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* spareRifle = dynamic_cast<WeaponItem*>(lying("M4"));
        ASSERT_NE(spareRifle, nullptr);
        rifle->SetMagazines(rifle->GetMaxMagazines() - 1);
        spareRifle->SetMagazines(3);
        if (glasses->owner)
            leader.DropItem(glasses, leader.position);
        if (sniper->owner == &leader)
            leader.DropItem(sniper, second.position);
        if (rifle->owner != &leader)
            ASSERT_TRUE(leader.PickUpItem(rifle, false));
        const std::size_t carried = leader.GetInventory().size();
        mission->session.SetRole(c.role);

        // The spare magazines of a second M4, a plain item, a rifle for the first slot: allowed.
        EXPECT_TRUE(mission->squads.PickUpFlag(spareRifle, &leader, c.testOnly));
        EXPECT_EQ(rifle->GetMagazines(), c.changes ? rifle->GetMaxMagazines() : rifle->GetMaxMagazines() - 1);
        // A network game's spent spare leaves the level.
        const bool spareLies = std::find(mission->level.looseItems.begin(), mission->level.looseItems.end(),
                                         spareRifle) != mission->level.looseItems.end();
        EXPECT_EQ(spareLies, !c.changes);
        if (spareLies)
            EXPECT_EQ(spareRifle->GetMagazines(), 3);
        EXPECT_TRUE(mission->squads.PickUpFlag(glasses, &leader, c.testOnly));
        EXPECT_EQ(glasses->owner, c.changes ? &leader : nullptr);
        EXPECT_TRUE(mission->squads.PickUpFlag(sniper, &leader, c.testOnly));
        EXPECT_EQ(leader.GetPrimaryWeapon(), c.changes ? sniper : static_cast<CarriedItem*>(rifle));
        EXPECT_EQ(rifle->owner, c.changes ? nullptr : &leader);
        EXPECT_EQ(leader.GetInventory().size(), c.changes ? carried + 1 : carried);
        // A full weapon is refused whoever asks.
        if (rifle->owner == &leader) {
            rifle->SetMagazines(rifle->GetMaxMagazines());
            Item* full = lying("M4");
            EXPECT_FALSE(mission->squads.PickUpFlag(full, &leader, c.testOnly));
        }
        mission->session.SetRole(NetworkRole::SinglePlayer);
    }
}

TEST_F(SquadTest, ARespawnedSquadStandsAliveAtTheStartWithTheCameraOnItsSoldier)
{
    MissionState* mission = StartMission();
    ASSERT_NE(mission->roster.localSquad, nullptr) << Log();
    Player& leader = *mission->roster.localSquad->GetMember(0);
    Player& second = *mission->roster.localSquad->GetMember(1);
    // The player had taken the second soldier, and the leader's hands played on when he fell.
    ASSERT_TRUE(leader.SwitchToSquadMember(1, mission->roster.localSquad, true));
    ASSERT_EQ(mission->roster.controlledCharacter, &second);
    AnimationController& hands = *leader.GetAnimation();
    hands.Request(8, 0);
    hands.Update(0.01f);
    ASSERT_NE(hands.GetChannelAnimation(8), -1);
    leader.health = 0;
    second.health = 0;
    leader.SetPosition(400.0f, 50.0f, 400.0f);
    // Both fell facing elsewhere, the second out of the formation.
    leader.SetYaw(2.0f);
    second.SetYaw(-1.0f);
    second.LeaveFormation();
    ASSERT_EQ(second.formationLink, nullptr);
    mission->SetMissionResult(MissionResult::Lost);
    EXPECT_TRUE(mission->squads.IsSquadDefeated(mission->roster.localSquad));
    mission->squads.RespawnSquad(mission->roster.localSquad);
    // Back in the formation, both facing as the level starts; the formation starts at the leader.
    ASSERT_NE(second.formationLink, nullptr);
    ASSERT_NE(leader.formationLink, nullptr);
    EXPECT_EQ(second.formationLink->formation, leader.formationLink->formation);
    const Matrix3 facing = Matrix3().FromEulerAngles(0.0f, mission->level.map->startRotation.y, 0.0f);
    for (const Player* member : {&leader, &second})
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(member->rotation.m[i], facing.m[i], 1e-4f) << i;
    const Formation* formation = leader.formationLink->formation;
    EXPECT_LT((formation->anchor - leader.position).Length(), 1e-3f);
    EXPECT_EQ(formation->movedSquared, 0.0f);
    EXPECT_EQ(leader.health, 100);
    EXPECT_EQ(second.health, 100);
    EXPECT_FALSE(mission->squads.IsSquadDefeated(mission->roster.localSquad));
    EXPECT_EQ(mission->GetMissionResult(), MissionResult::Running);
    EXPECT_EQ(mission->level.camera->GetParent(), &leader.GetAttachNode());
    // Control is back with the leader, handed over: the second soldier is the computer's again.
    EXPECT_EQ(mission->roster.controlledCharacter, &leader);
    EXPECT_EQ(second.GetController(), Player::kComputer);
    EXPECT_NE(leader.GetController(), Player::kComputer);
    EXPECT_EQ(hands.GetChannelAnimation(8), -1);
    const Vector3 start = mission->level.map->startPosition;
    EXPECT_LT(std::abs(leader.position.x - start.x) + std::abs(leader.position.z - start.z), 30.0f);

    // One who burned to death comes back put out.
    second.SetOnFire(10.0f, GameObject::NoID);
    second.health = 0;
    mission->squads.RespawnSquad(mission->roster.localSquad);
    EXPECT_EQ(second.health, 100);
    EXPECT_FALSE(second.IsBurning());
    EXPECT_FLOAT_EQ(second.burnTime, 0.0f);

    // An ally who joined on the way stays behind, free to join the nearest squad again.
    second.roles |= Character::Ally;
    mission->squads.RespawnSquad(mission->roster.localSquad);
    EXPECT_EQ(second.GetSquad(), nullptr);
    EXPECT_EQ(second.joinNearestSquad, 1);
    EXPECT_FALSE(mission->roster.localSquad->Contains(&second));
    // Back in the squad, which deletes him with itself.
    second.roles &= ~Character::Ally;
    second.JoinSquad(&leader);
    EXPECT_TRUE(mission->roster.localSquad->Contains(&second));
}

// A soldier taken over is seen in the mission's chosen view, first person or third, as the one
// left was.
TEST_F(SquadTest, HandingControlOverKeepsTheMissionsChosenView)
{
    MissionState* mission = StartMission();
    ASSERT_NE(mission->roster.localSquad, nullptr) << Log();
    Player& leader = *mission->roster.localSquad->GetMember(0);
    Player& second = *mission->roster.localSquad->GetMember(1);
    for (const int chosen : {0, 1}) {
        SCOPED_TRACE(chosen);
        mission->level.viewValue = chosen;
        mission->RestoreChosenViewMode();
        mission->ApplyViewModeRequest();
        ASSERT_EQ(mission->roster.controlledCharacter, &leader);
        ASSERT_EQ(leader.viewMode, chosen);
        ASSERT_TRUE(leader.SwitchToSquadMember(1, mission->roster.localSquad, true));
        mission->ApplyViewModeRequest();
        ASSERT_EQ(mission->roster.controlledCharacter, &second);
        EXPECT_EQ(second.viewMode, chosen);
        ASSERT_TRUE(second.SwitchToSquadMember(0, mission->roster.localSquad, true));
        mission->ApplyViewModeRequest();
        EXPECT_EQ(leader.viewMode, chosen);
    }
}

// A player slot owns one squad, whatever member places the squads already there fill; a squad that
// arrives over the network takes the host's identifiers and is led by its owner's movement.
TEST_F(SquadTest, EachPlayerSlotGetsOneSquadAndANetworkSquadTakesTheHostsIdentifiers)
{
    MissionState* mission = StartMission();
    ASSERT_NE(mission->roster.localSquad, nullptr) << Log();
    SquadSetup setup;
    setup.members[0] = 0;
    std::strcpy(setup.itemNames[0][0], "Knife");
    setup.team = 3;
    const std::uint16_t ids[] = {4321};
    Squad* first = mission->squads.AddRemoteSquad(false, setup, 0, ids, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->playerSlot, 0);
    EXPECT_EQ(first->GetMember(0)->GetID(), 4321);
    EXPECT_EQ(GameObject::GetByID(4321), first->GetMember(0));
    EXPECT_EQ(first->GetMember(0)->controller, Player::kRemoteHuman);
    EXPECT_EQ(first->GetMember(0)->team, 3);
    EXPECT_EQ(mission->squads.AddRemoteSquad(false, setup, 0, nullptr, 0), nullptr);
    Squad* second = mission->squads.AddRemoteSquad(false, setup, 1, nullptr, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(mission->roster.localSquad->GetMemberCount(), 2);
    EXPECT_EQ(mission->roster.controlledCharacter, mission->roster.localSquad->GetMember(0));
}

TEST_F(SquadTest, ScoreCountersIgnoreSlotMinusOneAndTeamZero)
{
    MissionState* mission = MissionState::Instance();
    std::memset(mission->roster.scoreTable, 0, sizeof mission->roster.scoreTable);
    mission->roster.AddKill(3, 2);
    mission->roster.AddKill(3, 0);
    mission->roster.AddScore(3, 2);
    mission->roster.AddDeath(3);
    mission->roster.AddKill(-1, 2);
    mission->roster.AddDeath(-1);
    EXPECT_EQ(mission->roster.GetScore(3), 3);
    EXPECT_EQ(mission->roster.GetKills(3), 2);
    EXPECT_EQ(mission->roster.GetDeaths(3), 1);
    EXPECT_EQ(mission->roster.GetTeamScore(2), 2);
    mission->roster.PenalizeScore(3);
    mission->roster.DecrementScore(3);
    EXPECT_EQ(mission->roster.GetScore(3), -1);
    mission->roster.ResetPlayerScore(3);
    EXPECT_EQ(mission->roster.GetScore(3), 0);
    EXPECT_EQ(mission->roster.GetKills(3), 0);
    EXPECT_EQ(mission->roster.GetDeaths(3), 0);
    EXPECT_EQ(mission->roster.GetTeamScore(2), 2);
    std::memset(mission->roster.scoreTable, 0, sizeof mission->roster.scoreTable);
}

} // namespace

// A turn key's press and its release go to the other machines in the next movement report.
TEST_F(SquadTest, ATurnKeyIsSentAtOnceOnPressAndRelease)
{
    MissionState* mission = StartMission();
    ASSERT_NE(mission->roster.localSquad, nullptr) << Log();
    Player& soldier = *mission->roster.localSquad->GetMember(0);
    ASSERT_EQ(mission->roster.controlledCharacter, &soldier);
    for (int action : {4, 5})
        for (bool pressed : {true, false}) {
            soldier.sendNow = 0;
            mission->PerformAction(action, pressed);
            EXPECT_EQ(soldier.sendNow, 1) << action << " " << pressed;
        }
}
