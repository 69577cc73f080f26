// The guard dog of the demo mission met by the real program's player, headless: a soldier who
// stands still by the guard post is bitten at the bite's own rate and damage and lives through
// several bites, each time marked with where the bite came from, and a soldier who turns on the
// dog he sees running at him shoots it down before it kills him.
#include "tests/mission/DemoProgramFixture.h"

#include "characters/neutral/Animal.h"
#include "characters/player/Player.h"
#include "mission/rules/Squad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The bite: 10 to 20 of damage, times the dog's skill and a half (1.2), less the soldier's own
// toughness; one every 1.5 s.
constexpr int kMostBite = 24;
constexpr float kBiteInterval = 1.5f;
const Vector3 kPost(230.0f, 0.0f, -50.0f);

class DemoGuardDogPlayTest : public DemoProgramFixture {
protected:
    void TearDown() override
    {
        play.beforeFrame = nullptr;
        DemoProgramFixture::TearDown();
    }

    void SetUp() override
    {
        DemoProgramFixture::SetUp();
        if (HasFatalFailure())
            return;
        mission = play.mission;
        for (Character* character : mission->level.characters)
            if (auto* animal = dynamic_cast<Animal*>(character))
                dog = animal;
        ASSERT_NE(dog, nullptr);
        // The guard beside the dog would fight too: only the dog is met here.
        for (Character* character : mission->level.characters)
            if (character->kind == Character::EnemyKind && character != dog)
                character->roles |= Character::Inactive;
        play.Turn(45);
        // The mate holds her fire, however the dog's charge calls on her to return it: the
        // soldier meets the dog himself.
        play.PushKey(SDL_SCANCODE_J, true);
        play.Turn();
        play.PushKey(SDL_SCANCODE_J, false);
        play.Turn();
        Player* mate = mission->roster.localSquad->GetMember(1);
        ASSERT_EQ(mate->fireMode, HoldFire);
        play.beforeFrame = [mate] { mate->fireMode = HoldFire; };
    }

    float DogDistance() const
    {
        return std::hypot(play.Leader()->position.x - dog->position.x, play.Leader()->position.z - dog->position.z);
    }

    MissionState* mission = nullptr;
    Animal* dog = nullptr;
};

TEST_F(DemoGuardDogPlayTest, ASoldierStandingByThePostIsBittenAtTheBitesRateAndDamageAndSeesWhereFrom)
{
    Player* leader = play.Leader();
    ASSERT_TRUE(play.WalkTo(kPost.x, kPost.z, true, 900, 4.0f));
    struct Bite {
        float seconds;
        int damage;
        Vector3 from; // in the world, towards where the bite came from
        Vector3 dogAt;
        int markedSide; // the HUD's mark of the side the last hit came from
        int dogSide;    // the side of the view the dog is on
    };
    // The side of the view a point lies on: 0 ahead, 1 right, 2 behind, 3 left.
    const auto sideOf = [this](const Vector3& to) {
        const Matrix4& camera = mission->level.camera->world;
        const float fx = camera.m[8], fz = camera.m[10];
        const float ahead = to.x * fx + to.z * fz, right = to.x * fz - to.z * fx;
        if (std::fabs(ahead) >= std::fabs(right))
            return ahead >= 0.0f ? 0 : 2;
        return right >= 0.0f ? 1 : 3;
    };
    std::vector<Bite> bites;
    int health = leader->health;
    for (int i = 0; i < 900 && leader->health > 0 && bites.size() < 4; ++i) {
        play.Turn();
        if (leader->health < health) {
            Vector3 from = leader->world.TransformDirection(leader->lastHitDirection);
            play.Turn(); // the HUD marks the side as it draws
            bites.push_back({play.Seconds(), health - leader->health, from, dog->position - leader->position,
                             mission->hud.incomingFireSide, sideOf(dog->position - leader->position)});
        }
        health = leader->health;
    }
    ASSERT_GE(bites.size(), 3u) << "the dog never came to bite (its health " << dog->health << ")";
    for (std::size_t i = 0; i < bites.size(); ++i) {
        EXPECT_LE(bites[i].damage, kMostBite) << "bite " << i;
        EXPECT_GT(bites[i].damage, 0) << "bite " << i;
        if (i > 0)
            EXPECT_GE(bites[i].seconds - bites[i - 1].seconds, kBiteInterval - 0.05f) << "bite " << i;
        // The hit's direction points at the dog.
        Vector3 from(bites[i].from.x, 0.0f, bites[i].from.z), dogAt(bites[i].dogAt.x, 0.0f, bites[i].dogAt.z);
        from.Normalize();
        dogAt.Normalize();
        EXPECT_GT(from.Dot(dogAt), 0.7f) << "bite " << i;
        EXPECT_EQ(bites[i].markedSide, bites[i].dogSide) << "bite " << i;
    }
    // Four bites leave a full-health soldier standing.
    EXPECT_GT(leader->health, 0);
}

TEST_F(DemoGuardDogPlayTest, ASoldierWhoTurnsOnTheDogRunningAtHimShootsItDown)
{
    Player* leader = play.Leader();
    // Walked towards the post until the dog comes running.
    play.PushKey(SDL_SCANCODE_W, true);
    for (int i = 0; i < 1200 && !(dog->alerted && DogDistance() < 60.0f); ++i)
        play.FrameTowards(kPost, false);
    play.PushKey(SDL_SCANCODE_W, false);
    ASSERT_TRUE(dog->alerted) << "the dog never noticed the soldier";
    // The rifle turned on the dog, a round a click, three clicks a second.
    for (int i = 0; i < 600 && dog->health > 0 && leader->health > 0; ++i) {
        if (i > 10 && i % 10 < 2)
            play.PushButton(SDL_BUTTON_LEFT, i % 10 == 0);
        play.FrameTowards(dog->position + Vector3(0.0f, 1.5f, 0.0f), true);
    }
    play.PushButton(SDL_BUTTON_LEFT, false);
    play.Turn();
    EXPECT_LE(dog->health, 0) << "the dog still stands " << DogDistance() << " units off";
    EXPECT_GT(leader->health, 40);
}

} // namespace

namespace {

TEST_F(DemoGuardDogPlayTest, WhenTheDogKillsTheLeaderTheChangeActivePlayerKeyHandsControlToTheLivingMate)
{
    Player* leader = play.Leader();
    Player* mate = mission->roster.localSquad->GetMember(1);
    // The mate holds her place at the start, out of the dog's way.
    play.PushKey(SDL_SCANCODE_H, true);
    play.Turn();
    play.PushKey(SDL_SCANCODE_H, false);
    play.Turn();
    ASSERT_EQ(mate->order, OrderHoldPosition);
    ASSERT_TRUE(play.WalkTo(kPost.x, kPost.z, true, 900, 4.0f));
    for (int i = 0; i < 1800 && leader->health > 0; ++i)
        play.Turn();
    ASSERT_LE(leader->health, 0) << "the dog did not kill the leader";
    play.Turn(30);
    // The mission goes on while a member lives; the camera stays with the fallen leader until
    // the player hands control on.
    EXPECT_EQ(mission->GetMissionResult(), MissionResult::Running);
    EXPECT_EQ(play.Leader(), leader);
    play.PushKey(SDL_SCANCODE_TAB, true);
    play.Turn();
    play.PushKey(SDL_SCANCODE_TAB, false);
    play.Turn(2);
    ASSERT_EQ(play.Leader(), mate);
    EXPECT_EQ(mate->GetController(), Player::kLocalHuman);
    EXPECT_EQ(leader->GetController(), Player::kComputer);
    EXPECT_EQ(mission->level.camera->GetParent(), &mate->GetAttachNode());
    // The keys now move her.
    const Vector3 before = mate->position;
    play.PushKey(SDL_SCANCODE_W, true);
    play.Turn(30);
    play.PushKey(SDL_SCANCODE_W, false);
    play.Turn();
    EXPECT_GT(std::hypot(mate->position.x - before.x, mate->position.z - before.z), 3.0f);
}

} // namespace
