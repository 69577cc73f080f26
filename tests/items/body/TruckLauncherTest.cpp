// The mounted launcher of the demo data: manned, aimed within its limits, fired after each reload,
// left with the use key, and its saved block.
#include <cstring>
#include <memory>
#include <string>
#include <optional>
#include <vector>

#include "app/framework/Options.h"
#include "characters/level/RunningLevel.h"
#include "items/ItemDefinition.h"
#include "items/ItemFactory.h"
#include "items/ItemModelCache.h"
#include "items/NoLevelItems.h"
#include "items/launcher/TruckLauncherItem.h"
#include "items/projectiles/Rocket.h"
#include "tests/items/body/ItemFixture.h"
#include "engine/material/VertexLayout.h"
#include "engine/mesh/qMesh.h"
#include "renderer/Device.h"
#include "tests/support/ErrorText.h"
#include "tests/support/OpenCounts.h"

namespace {

// The only override is a controller of 0; the tests man the launcher with this character.
class HumanGunner : public Character {
public:
    int GetController() override { return 0; }
};

class TruckLauncherTest : public ItemTest {
protected:
    // Each projectile the launcher fires is moved into test.fired, which owns it, so tests can
    // count shots and inspect the rocket.
    struct FakeItems : ScreenItems {
        explicit FakeItems(TruckLauncherTest& test) : test(test) {}
        void AddProjectile(Bullet* b) override { test.fired.emplace_back(b); }
        float CameraFar() override { return 400.0f; }
        TruckLauncherTest& test;
    };

    void SetUp() override
    {
        ItemTest::SetUp();
        // The level is built over the fake items; items is declared before level, so it already
        // exists when the level takes its address.
        level.emplace(RunningLevel::Services{.items = &items, .options = Options::Instance()});
        ItemDefinition definition;
        ASSERT_TRUE(LoadItemDefinition("GameData/Items/Truck_Launcher.idf", definition));
        // The cast relies on this definition producing a TruckLauncherItem; the unique_ptr then
        // owns it.
        launcher.reset(static_cast<TruckLauncherItem*>(CreateItemFromDefinition(&definition, "Truck Launcher")));
        ASSERT_NE(launcher, nullptr);
        launcher->position = Vector3(10.0f, 2.0f, 20.0f);
        gunner.LoadAnimationInfo();
        gunner.position = Vector3(0.0f, 4.0f, 0.0f);
        gunner.gravity = gunner.collides = true;
        // The gunner holds and selects the pistol before manning, so manning can record it as
        // previousItemID and leaving can hand it back.
        ASSERT_TRUE(gunner.PickUpItem(&pistol, true));
        gunner.SelectItem(&pistol);
    }
    void TearDown() override
    {
        // The launcher is dropped only while it still has an owner, that is, when a test manned it
        // and never left.
        if (launcher && launcher->owner)
            gunner.DropItem(launcher.get(), launcher->position);
        gunner.DropItem(&pistol, gunner.position);
        launcher.reset();
        fired.clear();
        level.reset();
        ItemTest::TearDown();
    }
    void Man()
    {
        ASSERT_TRUE(gunner.PickUpItem(launcher.get(), true));
        gunner.SelectItem(launcher.get());
    }

    FakeItems items{*this};
    std::optional<RunningLevel> level;
    std::vector<std::unique_ptr<Bullet>> fired;
    std::unique_ptr<TruckLauncherItem> launcher;
    HumanGunner gunner;
    TestItem pistol{"Pistol", 1, CarriedItem::Weapon};
};

// Every prim's vertex and index bytes alike.
void ExpectSameMesh(qMesh* made, qMesh* plain)
{
    ASSERT_NE(made, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(made->GetPrimCount(), plain->GetPrimCount());
    // Vertex sizes and counts are asserted equal before memcmp, so both byte ranges have the same
    // length; index bytes are counted as 16-bit values.
    for (std::size_t i = 0; i < made->prims.size(); ++i) {
        SCOPED_TRACE(i);
        D3DPrim* a = made->prims[i];
        D3DPrim* b = plain->prims[i];
        VertexLayout layoutA{}, layoutB{};
        a->GetVertexFormat(&layoutA);
        b->GetVertexFormat(&layoutB);
        ASSERT_EQ(layoutA.vertexSize, layoutB.vertexSize);
        ASSERT_EQ(a->GetVertexCount(true), b->GetVertexCount(true));
        ASSERT_EQ(a->GetIndexCount(true), b->GetIndexCount(true));
        EXPECT_EQ(std::memcmp(a->GetVertices(false, true), b->GetVertices(false, true),
                              std::size_t(a->GetVertexCount(true)) * std::size_t(layoutA.vertexSize)), 0);
        a->Nop4(), b->Nop4();
        // The index comparison is skipped when a prim has no indices.
        if (a->GetIndexCount(true) > 0) {
            EXPECT_EQ(std::memcmp(a->GetIndices(false, true), b->GetIndices(false, true),
                                  std::size_t(a->GetIndexCount(true)) * sizeof(std::uint16_t)), 0);
        }
        a->Nop6(), b->Nop6();
    }
}

} // namespace

// The launcher's parts and its world and held models come from one parse of its model file, and
// the shared model is the one a load of the file alone gives.
TEST_F(TruckLauncherTest, TheModelFileIsParsedOnceForThePartsAndTheSharedModels)
{
    // The fixture's launcher is destroyed first, so the cache count can be zero and the creation
    // below must do the parse itself.
    launcher.reset();
    ASSERT_EQ(ItemModelCache::Count(), 0) << "no other item holds the launcher's model";
    ItemDefinition definition;
    ASSERT_TRUE(LoadItemDefinition("GameData/Items/Truck_Launcher.idf", definition));
    ASSERT_STREQ(definition.worldModel, TruckLauncherItem::kModelPath);
    // File opens are counted only while the launcher is created, so the single open asserted below
    // covers its parts and both shared models.
    const std::map<std::string, int> opens = OpenCountsDuring([&] {
        launcher.reset(static_cast<TruckLauncherItem*>(CreateItemFromDefinition(&definition, "Truck Launcher")));
    });
    ASSERT_NE(launcher, nullptr);
    const auto model = opens.find(TruckLauncherItem::kModelPath);
    ASSERT_NE(model, opens.end());
    EXPECT_EQ(model->second, 1);

    ItemModelRecord* plain = ItemModelCache::Acquire(device, "GameData/Items/Truck_Launcher/truck_weapon.q3d");
    ASSERT_EQ(plain->mesh, launcher->GetWorldModel()->GetMesh()) << "the cache holds the launcher's record";
    ASSERT_EQ(plain->mesh, launcher->GetHeldModel()->GetMesh());
    SharedMeshNode alone;
    alone.Load(device, TruckLauncherItem::kModelPath, nullptr, 0);
    std::unique_ptr<qMesh> loaded(alone.TakeMesh());
    ASSERT_NE(loaded, nullptr);
    // The lone load gets the same scale of 0.1, bounds and normals, so the cached mesh must match
    // it byte for byte.
    loaded->Scale(0.1f);
    loaded->ComputeBounds();
    loaded->ComputeNormals();
    ExpectSameMesh(plain->mesh, loaded.get());
    const BoundingBox madeBox = plain->mesh->GetBoundingBox();
    const BoundingBox plainBox = loaded->GetBoundingBox();
    // The boxes are compared as raw bytes, so even tiny float differences fail.
    EXPECT_EQ(std::memcmp(&madeBox, &plainBox, sizeof madeBox), 0);
    ItemModelCache::Release(plain);
}

TEST_F(TruckLauncherTest, ThreePartsAndTheWeaponKinds)
{
    ASSERT_NE(launcher->GetBody(), nullptr);
    EXPECT_EQ(launcher->GetTurret()->GetParent(), launcher->GetBody());
    EXPECT_EQ(launcher->GetBarrel()->GetParent(), launcher->GetTurret());
    EXPECT_TRUE(launcher->mounted);
    EXPECT_TRUE(launcher->IsAntiTank() && launcher->IsExplosive() && launcher->IsVehicleMounted());
    EXPECT_FALSE(launcher->MovesWhenDropped() || launcher->LiesDownWhenDropped() || launcher->ExpiresWhenDropped());
    // The reload timer starts at the full interval, so a newly made launcher can fire at once, as
    // the first BeginUse in the firing test does.
    EXPECT_FLOAT_EQ(launcher->reloadTimer, launcher->GetFireInterval());
    // The barrel sits where the model put it, above the turret, whatever its parent.
    launcher->GetBody()->Update(0.0f);
    // The body's update at zero time only spreads world transforms down the body, turret and
    // barrel chain before positions are read.
    EXPECT_GT(launcher->GetBarrel()->world.GetTranslation().y, launcher->GetTurret()->world.GetTranslation().y);
}

TEST_F(TruckLauncherTest, ManningAimsWithinTheLimitsAndLeavingPutsTheGunnerBack)
{
    const Vector3 before = gunner.position;
    Man();
    EXPECT_TRUE(launcher->IsManned());
    EXPECT_EQ(launcher->previousItemID, pistol.GetID());
    EXPECT_EQ(gunner.moveMode, TruckLauncherItem::kGunnerMoveMode);
    EXPECT_EQ(gunner.posture, Character::Crouching);
    // Gravity and collision are switched off while the gunner is manning; leaving turns both back
    // on.
    EXPECT_FALSE(gunner.gravity || gunner.collides);

    // Aim changes are held within the limits (a negative pitch raises the barrel).
    struct Case {
        float pitchChange, yawChange, pitch, yaw;
    } cases[] = {
        {-5.0f, 0.0f, TruckLauncherItem::kMinPitch, 0.0f},
        {5.0f, 0.0f, TruckLauncherItem::kMaxPitch, 0.0f},
        {0.0f, 5.0f, TruckLauncherItem::kMaxPitch, TruckLauncherItem::kMaxYaw},
        {0.0f, -5.0f, TruckLauncherItem::kMaxPitch, -TruckLauncherItem::kMaxYaw},
        {-0.1f, 0.2f, TruckLauncherItem::kMaxPitch - 0.1f, 0.2f - TruckLauncherItem::kMaxYaw},
    };
    // The cases run in order on the same launcher, so each starts from the aim the previous one
    // left: pitch goes 0 to kMinPitch to kMaxPitch, yaw goes to kMaxYaw and then to -kMaxYaw, and
    // the last case moves by -0.1 and 0.2 from there.
    for (const Case& c : cases) {
        TruckLauncherItem::StepAim(launcher->pitch, launcher->yaw, c.pitchChange, c.yawChange);
        EXPECT_NEAR(launcher->pitch, c.pitch, 1e-5f) << c.pitchChange << " " << c.yawChange;
        EXPECT_NEAR(launcher->yaw, c.yaw, 1e-5f) << c.pitchChange << " " << c.yawChange;
    }
    // Without a mouse the aim stays; the gunner's own look is left alone.
    gunner.pitch = 0.25f;
    launcher->UpdateTransform(0.01f);
    EXPECT_NEAR(launcher->pitch, TruckLauncherItem::kMaxPitch - 0.1f, 1e-5f);
    EXPECT_EQ(gunner.pitch, 0.25f);
    gunner.pitch = 0.0f;
    // The gunner stands behind and below the barrel's breech.
    const Vector3 barrel = launcher->GetBarrel()->world.GetTranslation();
    EXPECT_LT(gunner.position.y, barrel.y);
    // The expected distance is the length of (1.1, 3.5, 4.7), about 5.96, within 0.05.
    EXPECT_NEAR((gunner.position - barrel).Length(), Vector3(1.1f, 3.5f, 4.7f).Length(), 0.05f);

    Options* options = Options::Instance();
    // If no key is bound to the action the test uses as the use key, 'E' is bound for the test,
    // with BindKey returning 14 on success, and unbound again with -1 afterwards.
    int useKey = options->GetKeyForAction(14);
    const bool bound = useKey >= 0;
    if (!bound)
        useKey = options->BindKey('E', 14) == 14 ? 'E' : -1;
    ASSERT_GE(useKey, 0);
    // True means the launcher passes the key on; the use key returns false, so the launcher keeps
    // it and lets the gunner leave.
    EXPECT_TRUE(launcher->OnKeyDown(27)); // Escape is passed on
    EXPECT_FALSE(launcher->OnKeyDown(useKey));
    if (!bound)
        options->BindKey('E', -1);
    EXPECT_FALSE(launcher->IsManned());
    EXPECT_EQ(gunner.GetHeldItem(), &pistol);
    EXPECT_EQ(launcher->owner, nullptr);
    // The launcher becomes the first loose item of the fixture's level.
    EXPECT_EQ(levelFake.loose.front(), launcher.get());
    EXPECT_EQ(gunner.position, before);
    EXPECT_EQ(gunner.posture, Character::Standing);
    EXPECT_EQ(gunner.moveMode, 0);
    EXPECT_TRUE(gunner.gravity && gunner.collides);
    // Dropped where its body stands, not on the ground below.
    EXPECT_EQ(launcher->position, Vector3(10.0f, 2.0f, 20.0f));
    // Cleared so the fixture's list holds no pointer to the launcher that TearDown destroys.
    levelFake.loose.clear();
}

TEST_F(TruckLauncherTest, FiresOnlyWhenReloadedAndWithRoundsLeft)
{
    Man();
    const int rounds = launcher->cartridges;
    // At least two rounds are needed, because a second shot is fired after the reload.
    ASSERT_GT(rounds, 1);
    ASSERT_TRUE(launcher->BeginUse(false));
    ASSERT_EQ(fired.size(), 1u);
    auto* rocket = dynamic_cast<Rocket*>(fired[0].get());
    ASSERT_NE(rocket, nullptr);
    EXPECT_EQ(rocket->blastRadius, 30.0f);
    // The rocket's damage range comes from the launcher's damage and its second bullet value, both
    // cut to int.
    EXPECT_EQ(rocket->minDamage, int(launcher->GetDamage()));
    EXPECT_EQ(rocket->maxDamage, int(launcher->GetBulletValue2()));
    EXPECT_EQ(launcher->cartridges, rounds - 1);
    launcher->EndUse();

    // Just short of the interval the trigger does nothing and the reload shows.
    launcher->UpdateTransform(launcher->GetFireInterval() - 0.25f);
    EXPECT_EQ(launcher->GetReloadText(), "Reloading... 0.2");
    EXPECT_EQ(FrameMessagesOfDisplay(*launcher), std::vector<std::string>{"Reloading... 0.2"});
    EXPECT_FALSE(launcher->BeginUse(false));
    launcher->UpdateTransform(0.3f);
    EXPECT_TRUE(launcher->GetReloadText().empty());
    EXPECT_TRUE(FrameMessagesOfDisplay(*launcher).empty());
    EXPECT_TRUE(launcher->BeginUse(false));
    EXPECT_EQ(fired.size(), 2u);
    launcher->EndUse();

    // With the reload complete but no rounds left, the trigger fires nothing and fired keeps its
    // two rockets.
    launcher->cartridges = 0;
    launcher->UpdateTransform(launcher->GetFireInterval());
    EXPECT_FALSE(launcher->BeginUse(false));
    EXPECT_EQ(fired.size(), 2u);
}

TEST_F(TruckLauncherTest, BlockGoldenBytesRoundTripAndHostileBlocks)
{
    // Each field gets a distinct value so the expected tail below can place every one.
    launcher->gunnerPosition = Vector3(1.0f, 2.0f, 3.0f);
    launcher->gunnerPitch = 0.25f;
    launcher->gunnerYaw = -0.5f;
    launcher->gunnerMoveMode = 0;
    launcher->gunnerPosture = 2;
    launcher->bodyPosition = Vector3(10.0f, 2.0f, 20.0f);
    launcher->bodyRotation = Quaternion(0.0f, 0.6f, 0.0f, 0.8f);
    launcher->reloadTimer = 1.5f;
    launcher->pitch = 0.125f;
    launcher->yaw = -0.25f;
    std::vector<std::uint8_t> buffer(512);
    SaveStream out = SaveStream::OnMemory(buffer.data(), std::uint32_t(buffer.size()));
    launcher->Save(&out);
    // The launcher's own block follows the Item and WeaponItem blocks and ends the stream.
    const std::uint32_t start = Item::kBlockSize + WeaponItem::kBlockSize;
    ASSERT_EQ(out.position, start + TruckLauncherItem::kBlockSize);
    buffer.resize(out.position);
    Bytes tail;
    // Expected layout from the block start: version 1 at 0, gunner position 4 to 15, gunner pitch
    // 16, yaw 20, move mode 24, posture 28, body position 32 to 43, rotation 44 to 59, reload
    // timer 60, pitch 64, yaw 68.
    tail.i32(1).v3(1, 2, 3).f32(0.25f).f32(-0.5f).i32(0).i32(2).v3(10, 2, 20).f32(0).f32(0.6f).f32(0).f32(0.8f)
        .f32(1.5f).f32(0.125f).f32(-0.25f);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin() + start, buffer.end()), tail.data);

    std::vector<std::uint8_t> saved = buffer;
    ItemDefinition definition;
    ASSERT_TRUE(LoadItemDefinition("GameData/Items/Truck_Launcher.idf", definition));
    std::unique_ptr<TruckLauncherItem> copy(
        static_cast<TruckLauncherItem*>(CreateItemFromDefinition(&definition, "Truck Launcher")));
    SaveStream in = SaveStream::OnMemory(saved.data(), std::uint32_t(saved.size()));
    copy->Load(&in);
    EXPECT_EQ(copy->gunnerPosition, Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(copy->gunnerPosture, 2);
    EXPECT_EQ(copy->bodyRotation, Quaternion(0.0f, 0.6f, 0.0f, 0.8f));
    EXPECT_EQ(copy->reloadTimer, 1.5f);
    EXPECT_EQ(copy->pitch, 0.125f);
    EXPECT_EQ(copy->yaw, -0.25f);

    // Each damaged field is refused and the launcher keeps what it had.
    const std::vector<std::uint8_t> two = {2, 0, 0, 0}, nine = {9, 0, 0, 0}, nan = {0x00, 0x00, 0xC0, 0x7F},
                                    zero = {0, 0, 0, 0};
    // Each offset lands on one field in the layout above: 8 is the gunner position's y, and 56 is
    // the rotation's last component, so (0, 0.6, 0, 0.8) becomes (0, 0.6, 0, 0), of length 0.6.
    const struct {
        std::uint32_t offset;
        std::vector<std::uint8_t> bytes;
        const char* error;
    } damages[] = {
        {0, two, "Incorrection version number in TruckLauncherItem block"},
        {8, nan, "gunner position"},
        {24, nine, "gunner move mode"},
        {28, nine, "gunner posture"},
        {56, zero, "not a unit quaternion"},
        {60, nan, "reload timer"},
        {68, nan, "yaw"},
    };
    for (const auto& [offset, bytes, error] : damages) {
        // Each case damages a fresh copy of the good bytes, so only one field is wrong at a time.
        std::vector<std::uint8_t> hostile = buffer;
        std::copy(bytes.begin(), bytes.end(), hostile.begin() + start + offset);
        SaveStream damaged = SaveStream::OnMemory(hostile.data(), std::uint32_t(hostile.size()));
        EXPECT_NE(ErrorText([&] { copy->Load(&damaged); }).find(error), std::string::npos) << offset;
        // The values from the earlier good load must survive every refused load.
        EXPECT_EQ(copy->gunnerPosture, 2);
        EXPECT_EQ(copy->yaw, -0.25f);
    }
}
