// The demo mission's villagers and guard dog as the running level makes them: the villagers by
// the house notice the squad and cower from it, the alarmer among them raises the alarm; the dog
// beside the eastern guard stands on four legs of its own, notices the squad, chases a soldier,
// bites him and can be shot dead, and then lies dead where it fell.
#include "tests/mission/DemoLevelFixture.h"

#include "characters/body/AnimationController.h"
#include "characters/neutral/Animal.h"
#include "characters/neutral/Neutral.h"
#include "characters/objects/CarriedItem.h"
#include "mission/loading/MapPopulation.h"
#include "characters/player/Player.h"
#include "items/ItemServices.h"
#include "items/projectiles/Bullet.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/camera/Camera.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class CompanionMissionTest : public DemoLevelTest {
protected:
    template <typename Kind>
    static std::vector<Kind*> All(MissionState* mission)
    {
        std::vector<Kind*> found;
        for (Character* character : mission->level.characters)
            if (auto* one = dynamic_cast<Kind*>(character))
                found.push_back(one);
        return found;
    }

    // The member stands on the ground the distance in front of the character, facing it.
    static void PlaceBefore(MissionState* mission, Player* member, const Character* character, float distance)
    {
        Vector3 ahead(character->rotation.m[6], 0.0f, character->rotation.m[8]);
        ahead.Normalize();
        const Vector3 at = character->position + ahead * distance;
        const float ground = mission->GetGroundHeight(Vector3(at.x, at.y + 50.0f, at.z));
        member->SetPosition(at.x, ground + 4.0f, at.z);
        member->PlaceAt(at.x, ground + 4.0f, at.z);
        member->SetYaw(character->GetYaw() + 3.1415927f);
    }

    // Everybody of the squad but the first goes far north, out of the way.
    static void SendAwayTheOthers(MissionState* mission)
    {
        for (int i = 1; i < mission->roster.localSquad->GetMemberCount(); ++i) {
            Player* member = mission->roster.localSquad->GetMember(i);
            const float x = -200.0f + 10.0f * float(i), z = 280.0f;
            const float ground = mission->GetGroundHeight(Vector3(x, 500.0f, z));
            member->SetPosition(x, ground + 4.0f, z);
            member->PlaceAt(x, ground + 4.0f, z);
        }
    }

    // Where a bone of the character's body is in the world, and how high above the ground below.
    static Vector3 BonePosition(Character* character, const char* bone)
    {
        AnimatedModel* model = character->GetModel();
        const int index = model ? model->FindBone(bone) : -1;
        EXPECT_GE(index, 0) << bone;
        if (index < 0)
            return character->position;
        Vector3 local;
        model->GetBonePosition(index, local);
        return model->world.TransformPoint(local);
    }

    static float AboveGround(MissionState* mission, const Vector3& at)
    {
        return at.y - mission->GetGroundHeight(Vector3(at.x, at.y + 50.0f, at.z));
    }

    static float HeadAboveGround(MissionState* mission, Character* character)
    {
        Vector3 head;
        character->GetHeadPosition(&head);
        return AboveGround(mission, head);
    }

    static void WatchFrom(MissionState* mission, const Character* character)
    {
        mission->level.camera->position = character->position + Vector3(0.0f, 8.0f, 25.0f);
    }

    // The map's one dog with the squad's first soldier the distance before it; the others go far
    // away and the guard beside it stays out of this, so only the dog deals damage. Null when the
    // level lacks the squad, the dog or the guard.
    static Animal* DogFacing(MissionState* mission, float distance, Player*& soldier)
    {
        const std::vector<Animal*> dogs = All<Animal>(mission);
        Enemy* guard = NearestEnemy(mission, 260.0f, -60.0f);
        EXPECT_EQ(dogs.size(), 1u);
        if (!mission->roster.localSquad || dogs.size() != 1 || !guard)
            return nullptr;
        SendAwayTheOthers(mission);
        guard->roles |= Character::Inactive;
        soldier = mission->roster.localSquad->GetMember(0);
        PlaceBefore(mission, soldier, dogs[0], distance);
        return dogs[0];
    }

    static void Shoot(Player* member, Character* victim, float damage)
    {
        Vector3 from, chest;
        member->GetHeadPosition(&from);
        victim->GetHeadPosition(&chest);
        chest.y -= 1.0f;
        Vector3 towards = chest - from;
        const float range = towards.Length() + 10.0f;
        towards.Normalize();
        ItemsAddProjectile(new Bullet(from, towards, range, member, damage, damage, false));
    }
};

} // namespace

TEST_F(CompanionMissionTest, TheMapsVillagersAndDogAreMadeWithTheirBodiesVoicesAndItems)
{
    MissionState* mission = Load(5);
    const std::vector<Neutral*> villagers = All<Neutral>(mission);
    ASSERT_EQ(villagers.size(), 3u);
    int alarmers = 0;
    for (Neutral* villager : villagers) {
        EXPECT_EQ(villager->kind, Character::NeutralKind);
        EXPECT_EQ(villager->team, 0);
        EXPECT_LT(Distance2D(villager, 160.0f, 20.0f), 40.0f) << "by the house";
        EXPECT_NE(villager->FindItemByName("Binoculars"), nullptr);
        EXPECT_GT(villager->voices.Count(VoiceSets::Notice), 0);
        // The alarm texts and the alert voice are a soldier's: the villager by the road whose
        // object carries "ALARMER" is no alarm raiser.
        EXPECT_EQ(villager->voices.Count(VoiceSets::AlertSet), 0);
        alarmers += villager->roles & Character::Alarmer ? 1 : 0;
    }
    EXPECT_EQ(alarmers, 0);
    const std::vector<Animal*> dogs = All<Animal>(mission);
    ASSERT_EQ(dogs.size(), 1u);
    Animal* dog = dogs[0];
    EXPECT_EQ(dog->kind, Character::EnemyKind);
    EXPECT_EQ(dog->team, MapSideTeam);
    EXPECT_LT(Distance2D(dog, 260.0f, -60.0f), 20.0f) << "with the eastern guard";
    ASSERT_NE(dog->GetHeldItem(), nullptr);
    EXPECT_STREQ(dog->GetHeldItem()->name, "Dog Bite");
    EXPECT_GT(dog->voices.Count(VoiceSets::Notice), 0) << "its bark";
    EXPECT_GT(dog->voices.Count(VoiceSets::AlertSet), 0);
    ASSERT_NE(dog->GetModel(), nullptr);
}

TEST_F(CompanionMissionTest, TheVillagerByTheAlarmTextNoticesTheSquadAndCowersButRaisesNoAlarm)
{
    MissionState* mission = Load(11);
    ASSERT_NE(mission->roster.localSquad, nullptr);
    Neutral* alarmer = nullptr; // the one whose object carries "ALARMER", by the road at (150, 0)
    for (Neutral* villager : All<Neutral>(mission))
        if (Distance2D(villager, 150.0f, 0.0f) < 10.0f)
            alarmer = villager;
    ASSERT_NE(alarmer, nullptr);
    SendAwayTheOthers(mission);
    Player* soldier = mission->roster.localSquad->GetMember(0);
    PlaceBefore(mission, soldier, alarmer, 25.0f);
    const int eventsBefore = mission->GetEvents().GetCount();
    bool cowered = false;
    for (int frame = 0; frame < 150 && !cowered; ++frame) {
        Step(mission);
        cowered = alarmer->state == StateCower;
    }
    EXPECT_TRUE(alarmer->alerted);
    EXPECT_TRUE(cowered) << Soldier::StateName(alarmer->state);
    EXPECT_EQ(alarmer->target.target, soldier);
    EXPECT_EQ(alarmer->mayRaiseAlarm, 0);
    EXPECT_EQ(mission->GetEvents().GetCount(), eventsBefore) << "no alarm raised around it";
    EXPECT_EQ(alarmer->GetHeldItem(), nullptr) << "it holds nothing while it cowers";
    EXPECT_EQ(soldier->health, 100);
}

TEST_F(CompanionMissionTest, ACoweringVillagerPlaysTheCowerAndGetsDownOutOfSight)
{
    MissionState* mission = Load(11);
    ASSERT_NE(mission->roster.localSquad, nullptr);
    std::vector<Neutral*> villagers = All<Neutral>(mission);
    ASSERT_FALSE(villagers.empty());
    Neutral* villager = villagers[0];
    SendAwayTheOthers(mission);
    WatchFrom(mission, villager);
    for (int frame = 0; frame < 30; ++frame)
        Step(mission);
    const float standing = HeadAboveGround(mission, villager);
    Player* soldier = mission->roster.localSquad->GetMember(0);
    PlaceBefore(mission, soldier, villager, 25.0f);
    int cowering = 0;
    for (int frame = 0; frame < 240 && cowering < 30; ++frame) {
        Step(mission);
        cowering = villager->state == StateCower ? cowering + 1 : 0;
    }
    ASSERT_EQ(cowering, 30) << Soldier::StateName(villager->state);
    const AnimationController* animation = villager->GetAnimation();
    ASSERT_NE(animation, nullptr);
    const int playing = animation->GetChannelAnimation(0);
    EXPECT_EQ(animation->GetName(playing), "cower");
    EXPECT_NE(animation->GetVariationControl(0), nullptr) << "the cower has a body to play on";
    EXPECT_LT(HeadAboveGround(mission, villager), standing - 1.5f) << "down on its knees, head low";
}

TEST_F(CompanionMissionTest, TheDogNoticesChasesAndBitesASoldierAndIsShotDead)
{
    MissionState* mission = Load(13);
    Player* soldier = nullptr;
    Animal* dog = DogFacing(mission, 45.0f, soldier);
    ASSERT_NE(dog, nullptr);
    const float start = Distance2D(dog, soldier->position.x, soldier->position.z);

    bool charged = false, bitten = false, bitePlayed = false;
    float nearest = start;
    WatchFrom(mission, dog);
    const AnimationController* animation = dog->GetAnimation();
    ASSERT_NE(animation, nullptr);
    for (int frame = 0; frame < 30 * 20 && !bitten; ++frame) {
        Step(mission);
        charged = charged || dog->state == StateChargeAttack;
        nearest = std::min(nearest, Distance2D(dog, soldier->position.x, soldier->position.z));
        bitten = soldier->health < 100;
        // The bite shows: its jaws snap on the hands' channel over whatever the legs do.
        bitePlayed = bitePlayed ||
                     (animation->GetChannelAnimation(8) == Animal::kBiteAnimation && animation->GetVariationControl(8));
    }
    const float biteDistance = Distance2D(dog, soldier->position.x, soldier->position.z);
    EXPECT_TRUE(bitePlayed);
    EXPECT_EQ(animation->GetName(Animal::kBiteAnimation), "dog_bite");
    EXPECT_TRUE(dog->alerted);
    EXPECT_EQ(dog->target.target, soldier);
    EXPECT_TRUE(charged) << Soldier::StateName(dog->state);
    EXPECT_LT(nearest, 10.0f) << "it ran up to him from " << start;
    EXPECT_TRUE(bitten);
    EXPECT_LT(biteDistance, 10.0f) << "bitten from where it stands";
    // One bite a fire interval (0.8 s), not one a frame while he is in reach.
    const int afterBite = soldier->health;
    for (int frame = 0; frame < 20 && soldier->health > 0; ++frame)
        Step(mission);
    EXPECT_EQ(soldier->health, afterBite);

    for (int shot = 0; shot < 20 && dog->health > 0; ++shot) {
        Shoot(soldier, dog, 60.0f);
        for (int frame = 0; frame < 5; ++frame)
            Step(mission);
    }
    EXPECT_LE(dog->health, 0);
    for (int frame = 0; frame < 60; ++frame)
        Step(mission);
    EXPECT_EQ(dog->target.target, nullptr) << "the dead dog lets go";
}

TEST_F(CompanionMissionTest, TheDogStandsOnFourLegsOfItsOwnAtADogsSizeBesideItsGuard)
{
    MissionState* mission = Load(5);
    const std::vector<Animal*> dogs = All<Animal>(mission);
    ASSERT_EQ(dogs.size(), 1u);
    Animal* dog = dogs[0];
    Enemy* guard = NearestEnemy(mission, 260.0f, -60.0f);
    ASSERT_NE(guard, nullptr);
    WatchFrom(mission, dog);
    for (int frame = 0; frame < 30; ++frame)
        Step(mission);

    const float dogHead = HeadAboveGround(mission, dog), guardHead = HeadAboveGround(mission, guard);
    EXPECT_GT(dogHead, 1.5f);
    EXPECT_LT(dogHead, 0.6f * guardHead) << "a dog reaches a man's hip, the guard's head is at " << guardHead;
    // Four paws on the ground, and the head ahead of the hips rather than above them.
    for (const char* paw : {"Bip01 L Hand", "Bip01 R Hand", "Bip01 L Foot", "Bip01 R Foot"})
        EXPECT_LT(AboveGround(mission, BonePosition(dog, paw)), 0.8f) << paw;
    Vector3 head;
    dog->GetHeadPosition(&head);
    const Vector3 hips = dog->GetPelvisPosition();
    EXPECT_GT(Distance2D(head, hips.x, hips.z), 1.5f) << "a body held level between its legs";
    // None of the soldiers' animations went onto its body: every one it plays is its own.
    const AnimationController* animation = dog->GetAnimation();
    ASSERT_NE(animation, nullptr);
    for (int row : {0, 1, 23, Animal::kBiteAnimation, 65, 83}) {
        EXPECT_EQ(animation->GetName(row).rfind("dog_", 0), 0u) << "row " << row << ": " << animation->GetName(row);
        EXPECT_GT(animation->GetVariationCount(animation->GetAnimationSet(), row), 0) << "row " << row;
    }
}

TEST_F(CompanionMissionTest, AShotDogFallsOnItsSideAndItsBodyStaysThere)
{
    MissionState* mission = Load(13);
    Player* soldier = nullptr;
    Animal* dog = DogFacing(mission, 20.0f, soldier);
    ASSERT_NE(dog, nullptr);
    dog->roles |= Character::Stationary;
    WatchFrom(mission, dog);
    Step(mission);
    const float standing = HeadAboveGround(mission, dog);

    for (int shot = 0; shot < 20 && dog->health > 0; ++shot) {
        Shoot(soldier, dog, 60.0f);
        for (int frame = 0; frame < 5; ++frame)
            Step(mission);
    }
    ASSERT_LE(dog->health, 0);
    for (int frame = 0; frame < 90; ++frame)
        Step(mission);
    const Vector3 fallen = dog->position;
    EXPECT_LT(HeadAboveGround(mission, dog), 1.2f) << "standing its head was at " << standing;
    EXPECT_LT(AboveGround(mission, dog->GetPelvisPosition()), 1.2f);

    for (int frame = 0; frame < 300; ++frame)
        Step(mission);
    EXPECT_LT(HeadAboveGround(mission, dog), 1.2f) << "it stays down";
    EXPECT_LT(Distance2D(dog, fallen.x, fallen.z), 0.5f) << "where it fell";
    const std::vector<Animal*> after = All<Animal>(mission);
    ASSERT_EQ(after.size(), 1u) << "its body stays in the level";
    EXPECT_EQ(after[0], dog);
    EXPECT_TRUE(dog->GetModel()->visible);
}
