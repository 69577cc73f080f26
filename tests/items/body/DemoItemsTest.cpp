// The demo data set's items on the demo map: every definition reads, the factory makes the
// classes this build has, and a soldier fires the demo rifle at another.
#include <algorithm>
#include <memory>
#include <vector>

#include "engine/animation/AnimatedModel.h"
#include "engine/particle/qParticle.h"
#include "engine/serial/SaveStream.h"
#include "items/AutoRifleItem.h"
#include "items/MuzzleFlash.h"
#include "tests/items/body/DemoMapItemFixture.h"

namespace {

// A rifle of the definition, picked up and held by the soldier, who then stands with it for the
// frames asked for; null when the definition makes no automatic rifle.
AutoRifleItem* SelectNewRifle(Character& shooter, const ItemDefinition* definition, int settleFrames = 0)
{
    std::unique_ptr<Item> made(CreateItemFromDefinition(definition, "M4"));
    auto* rifle = dynamic_cast<AutoRifleItem*>(made.get());
    if (!rifle)
        return nullptr;
    made.release();
    shooter.PickUpItem(rifle, true);
    shooter.SelectItem(rifle);
    for (int i = 0; i < settleFrames; ++i)
        shooter.Update(0.02f);
    return rifle;
}

} // namespace

TEST_F(DemoMapItemTest, EveryDemoDefinitionReadsAndTheRiflesAreMade)
{
    ASSERT_EQ(definitions.Count(), 21u);
    for (const char* name : {"Knife", "Pistol", "M4", "M4-M203", "M249", "Sniper Rifle", "RPG", "Frag Grenade",
                             "Smoke Grenade", "Tear Gas", "Binoculars", "First Aid Kit", "Intel Documents", "AP Mine",
                             "Remote Charge", "Timed Charge", "Mine Field", "Air Strike Radio", "Truck Launcher", "Dog Bite", "Flag"})
        EXPECT_NE(definitions.Find(name), nullptr) << name;
    for (const char* name : {"M4", "M249"}) {
        std::unique_ptr<Item> item(CreateItemFromDefinition(definitions.Find(name), name));
        ASSERT_NE(item, nullptr) << name;
        auto* rifle = dynamic_cast<AutoRifleItem*>(item.get());
        ASSERT_NE(rifle, nullptr);
        EXPECT_TRUE(rifle->hasMuzzle) << name;
        EXPECT_NE(rifle->heldLOD1, nullptr) << name;
        EXPECT_NE(rifle->GetWorldModel(), nullptr) << name;
        EXPECT_NE(rifle->smokeEffect, nullptr) << name;
        EXPECT_GT(rifle->magazineCapacity, 0);
    }
}

TEST_F(DemoMapItemTest, TheFactoryMakesEveryDemoItem)
{
    for (std::size_t i = 0; i < definitions.Count(); ++i) {
        const ItemDefinition& definition = definitions.At(i);
        std::unique_ptr<Item> item(CreateItemFromDefinition(&definition, definition.name));
        ASSERT_NE(item, nullptr) << definition.name;
        EXPECT_STREQ(item->name, definition.name);
        EXPECT_STREQ(item->keyword, definition.keyword);
        EXPECT_EQ(item->IsWeapon(), item->category == CarriedItem::Weapon) << definition.name;
    }
}

TEST_F(DemoMapItemTest, TheRifleLaunchesItsGrenades)
{
    Character& soldier = Place(world->GetCornerPosition(32, 32));
    auto* rifle = dynamic_cast<MachinegunGrenItem*>(CreateItemFromDefinition(definitions.Find("M4-M203"), "M4-M203"));
    ASSERT_NE(rifle, nullptr);
    soldier.PickUpItem(rifle, true);
    soldier.SelectItem(rifle);
    EXPECT_EQ(rifle->grenades, 5);
    ASSERT_TRUE(rifle->UseSecondary(false));
    ASSERT_EQ(projectiles.size(), 1u);
    EXPECT_EQ(projectiles[0]->GetType(), Bullet::GrenadeType);
    EXPECT_EQ(rifle->grenades, 4);
    EXPECT_TRUE(rifle->holdAction);
    EXPECT_FALSE(rifle->UseSecondary(false)); // the launcher is busy until the owner's action ends
    std::vector<std::uint8_t> buffer(256);
    SaveStream out = SaveStream::OnMemory(buffer.data(), 256);
    rifle->Save(&out);
    buffer.resize(out.position);
    const std::vector<std::uint8_t> tail(buffer.end() - 8, buffer.end());
    EXPECT_EQ(tail, (std::vector<std::uint8_t>{1, 0, 0, 0, 4, 0, 0, 0}));
    for (int i = 0; i < 200 && rifle->holdAction; ++i) {
        soldier.Update(0.02f);
        rifle->UpdateTransform(0.02f);
    }
    EXPECT_FALSE(rifle->holdAction);

    // A launch replayed from another machine goes whatever the copy's launcher is doing, and a
    // copy whose count ran out keeps none below nothing.
    rifle->grenades = 1;
    for (int launch = 0; launch < 2; ++launch) {
        EXPECT_TRUE(rifle->UseSecondary(true)) << "launch " << launch;
        EXPECT_TRUE(rifle->holdAction);
    }
    EXPECT_EQ(projectiles.size(), 3u);
    EXPECT_EQ(rifle->grenades, 0);
}

// Seen from behind, shots leave half a unit above the hand as the body hangs; in the first-person
// and command views a unit above it as the soldier stands, without the body's drop below him.
TEST_F(DemoMapItemTest, TheFirePointStandsAboveTheHandByTheView)
{
    Character& shooter = Place(world->GetCornerPosition(32, 32));
    AutoRifleItem* rifle = SelectNewRifle(shooter, definitions.Find("M4"), 10);
    ASSERT_NE(rifle, nullptr);
    AnimatedModel* body = shooter.GetModel();
    Vector3 local;
    body->GetBonePosition(body->FindBone("Bip01 R Hand"), local);
    const Vector3 hand = body->world.TransformPoint(local);
    const float drop = shooter.GetBodyNode()->position.y;
    ASSERT_LT(drop, -1.0f) << "the body hangs below the soldier";
    const struct {
        int viewMode;
        float above;
    } cases[] = {{0, 1.0f - drop}, {1, 0.5f}, {2, 1.0f - drop}};
    for (const auto& c : cases) {
        shooter.viewMode = c.viewMode;
        ShotRay ray;
        rifle->GetFirePoint(ray, nullptr);
        EXPECT_NEAR(ray.origin.y - hand.y, c.above, 1e-3f) << "view mode " << c.viewMode;
        EXPECT_NEAR(ray.origin.x, hand.x, 1e-3f);
        EXPECT_NEAR(ray.origin.z, hand.z, 1e-3f);
    }
}

TEST_F(DemoMapItemTest, SoldierFiresTheDemoRifleAtAnother)
{
    Character& shooter = Place(world->GetCornerPosition(32, 32));
    AutoRifleItem* rifle = SelectNewRifle(shooter, definitions.Find("M4"));
    ASSERT_NE(rifle, nullptr);
    EXPECT_EQ(rifle->boneIndex, shooter.GetModel()->FindBone("Bip01 R Hand"));
    for (int i = 0; i < 10; ++i)
        shooter.Update(0.02f);

    // The target stands 15 units down the line the rifle fires along.
    ShotRay aim;
    rifle->GetFirePoint(aim, nullptr);
    Vector3 flat(aim.direction.x, 0.0f, aim.direction.z);
    flat.Normalize();
    Character& target = Place(shooter.position + flat * 15.0f);
    for (int i = 0; i < 10; ++i)
        target.Update(0.02f);

    // A steady soldier of full skill does not deviate.
    rifle->aiAccuracyFactor = 1.0f;
    rifle->timeSinceShot = 1.0f;
    ASSERT_TRUE(rifle->BeginUse(false));
    for (int frame = 0; frame < 60; ++frame)
        rifle->UpdateTransform(1.0f / 60.0f);
    EXPECT_EQ(rifle->cartridges, 27);
    EXPECT_LT(target.health, 100);
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), 0), sounds.end()) << "a body hit";
    // Drawn in the soldier's hands, the last shot's flash shows once at the muzzle.
    ASSERT_TRUE(rifle->flashVisible);
    ASSERT_NE(rifle->muzzleFlash, nullptr);
    device->BeginFrame(true, true);
    rifle->Draw(device);
    rifle->DrawHUD(device);
    device->EndFrame(true, true);
    EXPECT_EQ(rifle->muzzleFlash->drawCount, 1);
    EXPECT_FALSE(rifle->flashVisible);
    // Every third bullet is a tracer that flies to its hit.
    ASSERT_FALSE(projectiles.empty());
    for (auto& p : projectiles)
        for (int i = 0; i < 100 && p->IsActive(); ++i)
            p->UpdateTransform(0.05f);
    for (auto& p : projectiles)
        EXPECT_FALSE(p->IsActive());
}

// The muzzle smoke follows the frames' seconds, and putting the rifle away (which ends its smoke
// by advancing it 10000 s) leaves nothing banked: the next burst smokes as the first did. Both
// went wrong together: the smoke was advanced by whole seconds (nothing, frame after frame), and
// a soldier who had switched weapons fired a frozen block of 100000 particles.
TEST_F(DemoMapItemTest, TheRifleSmokesAtEachBurstAndNotMoreAfterBeingPutAway)
{
    Character& shooter = Place(world->GetCornerPosition(32, 32));
    AutoRifleItem* rifle = SelectNewRifle(shooter, definitions.Find("M4"), 10);
    ASSERT_NE(rifle, nullptr);
    ASSERT_NE(rifle->smokeEffect, nullptr);
    auto burst = [&] {
        rifle->timeSinceShot = 1.0f;
        EXPECT_TRUE(rifle->BeginUse(false));
        int most = 0;
        for (int frame = 0; frame < 30; ++frame) {
            rifle->UpdateTransform(1.0f / 60.0f);
            device->BeginFrame(true, true);
            rifle->Draw(device);
            device->EndFrame(true, true);
            most = std::max(most, rifle->smokeEffect->GetLiveCount());
        }
        rifle->EndUse();
        return most;
    };
    const int first = burst();
    EXPECT_NEAR(rifle->frameTime, 1.0f / 60.0f, 1e-6f);
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 100);
    // Later the puffs have faded.
    for (int frame = 0; frame < 600; ++frame) {
        rifle->UpdateTransform(1.0f / 60.0f);
        rifle->Draw(device);
    }
    EXPECT_EQ(rifle->smokeEffect->GetLiveCount(), 0);

    rifle->Deselect();
    rifle->Select();
    const int again = burst();
    EXPECT_GT(again, 0);
    EXPECT_LT(again, 100);
}
