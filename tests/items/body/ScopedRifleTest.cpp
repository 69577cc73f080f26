/*
 * Tests a scoped rifle that is built from a definition text written to disk, then picked up and
 * selected by a soldier in a running level whose item services are faked. FakeItems sends the
 * rifle's camera lookups, projectiles and night-vision switch into the fixture's camera, counters
 * and flag, so each case can check them directly. Every case first calls Arm to choose the scope,
 * night-vision and picture fields. It then exercises the scope and zoom, the drawn scope mask, who
 * may keep the scope up, single shots and the saved block, tracer spacing, and how a shot cuts
 * short the animations.
 */
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/framework/Options.h"
#include "characters/body/AnimationController.h"
#include "characters/level/RunningLevel.h"
#include "engine/camera/Camera.h"
#include "items/ItemFactory.h"
#include "items/ItemServices.h"
#include "items/NoLevelItems.h"
#include "items/ScopedRifleItem.h"
#include "items/projectiles/Bullet.h"
#include "renderer/Device.h"
#include "tests/items/body/ItemFixture.h"
#include "tests/support/ErrorText.h"
#include "tools/demodata/writers/TgaWriter.h"
#include "world/World.h"

namespace {

class ScopedRifleTest : public ItemTest {
protected:
    // The level's item services as the cases see them.
    struct FakeItems : NoLevelItems {
        explicit FakeItems(ScopedRifleTest& test) : test(test) {}
        Camera* MissionCamera() override { return test.camera.get(); }
        // The fake deletes each bullet it is handed, so nothing the rifle fires outlives the call.
        void AddProjectile(Bullet* b) override
        {
            ++test.shots;
            test.tracers += b->IsActive(); // only a tracer is still flying once made
            delete b;
        }
        bool NightVision() override { return test.night; }
        void SetNightVision(bool on) override { test.night = on; }
        ScopedRifleTest& test;
    };
    FakeItems items{*this};
    std::optional<RunningLevel> level;

    // The camera's field of view of 1 and near plane of 0.5 are the baseline that lowering the
    // scope must restore. The level is built after the camera because MissionCamera hands that
    // camera to the rifle.
    void SetUp() override
    {
        ItemTest::SetUp();
        camera = std::make_unique<Camera>(device);
        camera->SetFov(1.0f);
        camera->SetNear(0.5f);
        level.emplace(RunningLevel::Services{.items = &items, .options = Options::Instance()});
        soldier = std::make_unique<Character>();
        soldier->LoadAnimationInfo();
        localPlayer = soldier.get();
    }
    // The inventory is deleted while the soldier still exists, which frees the rifle Arm handed
    // him. The level goes before the camera it points at.
    void TearDown() override
    {
        soldier->DeleteInventory();
        soldier.reset();
        level.reset();
        camera.reset();
        ItemTest::TearDown();
    }

    // The three arguments are spliced into fixed lines of an otherwise constant definition. The
    // picture defaults to "-", like the other unused fields.
    ScopedRifleItem* Arm(const char* scope, const char* nightVision, const char* picture = "-")
    {
        const std::string text = std::string("Sniper\nA rifle\n-\n4\n0.1\n2\n0\n0\nSingleShot\nRifle\n@\n@\n@\nN/A\n") +
                                 "1\n1\n5\n1\n0.002\n6\n400\n800\n600\n1.2\n1\n" + scope +
                                 "\n6\nBip01 R Hand\nnone\n60\n90\n700\n-\n-\n-\n" + picture +
                                 "\n-\n-\n-\n40\n8\n" + nightVision + "\n";
        // The Defs directory must exist before WriteFile can put the definition into it.
        std::filesystem::create_directories("Defs");
        WriteFile("Defs/sniper.idf", std::vector<std::uint8_t>(text.begin(), text.end()));
        EXPECT_TRUE(LoadItemDefinition("Defs/sniper.idf", definition));
        // The cast is null if the factory builds some other item type for this definition.
        auto* rifle = dynamic_cast<ScopedRifleItem*>(CreateItemFromDefinition(&definition, "Sniper"));
        EXPECT_NE(rifle, nullptr);
        soldier->PickUpItem(rifle, true);
        soldier->SelectItem(rifle);
        return rifle;
    }

    ItemDefinition definition;
    std::unique_ptr<Camera> camera;
    std::unique_ptr<Character> soldier;
    // Because this is a reference to the level fake's player, assigning it changes who the level
    // treats as the local player.
    Character*& localPlayer = levelFake.player;
    bool night = false;
    int shots = 0;
    int tracers = 0;
};

} // namespace

// The zoom is clamped to the range 8 to 40. Eight steps in stop at 8, eight steps out reach 40,
// and a ninth step out leaves it at 40.
TEST_F(ScopedRifleTest, ScopeZoomsInEightStepsAndEscapeLowersIt)
{
    ScopedRifleItem* rifle = Arm("1", "1");
    ASSERT_TRUE(rifle->HasScope());
    EXPECT_FLOAT_EQ(rifle->zoom, 32.0f);
    EXPECT_TRUE(rifle->OnSelectStep(0, 0, 0)); // not scoped: the step selects items
    rifle->ScopeUp();
    ASSERT_TRUE(rifle->scopeActive);
    EXPECT_EQ(LodSwitch, 0); // full-detail props while zoomed
    EXPECT_TRUE(night);
    EXPECT_TRUE(rifle->actionLock);
    EXPECT_FLOAT_EQ(camera->GetNear(), 2.0f);
    for (int i = 0; i < 8; ++i)
        rifle->OnSelectStep(0, 0, 0);
    EXPECT_FLOAT_EQ(rifle->zoom, 8.0f);
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(rifle->OnSelectStep(1, 0, 0));
    EXPECT_FLOAT_EQ(rifle->zoom, 40.0f);
    rifle->OnSelectStep(1, 0, 0);
    EXPECT_FLOAT_EQ(rifle->zoom, 40.0f);
    EXPECT_NEAR(camera->GetFov(), std::atan2(0.4f, 1.0f), 1e-5f);

    // Key 27 is Escape. It must undo everything ScopeUp changed, including the field of view and
    // near plane set in SetUp.
    EXPECT_FALSE(rifle->OnKeyDown(27));
    EXPECT_FALSE(rifle->scopeActive);
    EXPECT_EQ(LodSwitch, 1);
    EXPECT_FALSE(night);
    EXPECT_FALSE(rifle->actionLock);
    EXPECT_FLOAT_EQ(camera->GetNear(), 0.5f);
    EXPECT_FLOAT_EQ(camera->GetFov(), 1.0f);
}

TEST_F(ScopedRifleTest, WhileScopedOnlyTheRoundViewThroughTheScopeShows)
{
    // A scope picture clear but for its cross hairs: the black beside the circle is the mask's.
    TgaImage picture(64, 64, 0x00000000u);
    // Only row 32 and column 32 are opaque black, so every black pixel away from the cross hairs
    // must come from the round mask around the picture.
    for (int i = 0; i < 64; ++i)
        picture.At(32, i) = picture.At(i, 32) = 0xFF000000u;
    std::filesystem::create_directories("Pics");
    // The image is written with 32 bits so its alpha survives into the file.
    WriteFile("Pics/scope.tga", WriteTga(picture, 32));
    ScopedRifleItem* rifle = Arm("1", "0", "Pics/scope.tga");
    // The level, all white, then the HUD; the pixels of the real back buffer (160 x 120).
    auto frame = [&] {
        device->SetClearColor(0xFFFFFFFFu);
        EXPECT_EQ(device->BeginFrame(true, true), 0);
        rifle->DrawHUD(device);
        EXPECT_EQ(device->EndFrame(true, true), 0);
    };
    auto pixel = [&](int x, int y) {
        D3DBitmap* back = device->GetBackBuffer();
        const auto* bytes = static_cast<const std::uint8_t*>(back->Lock(false));
        EXPECT_NE(bytes, nullptr);
        std::uint32_t value = 0;
        if (bytes) {
            // A pitch of 0 falls back to the 160-pixel width at 4 bytes per pixel.
            const std::size_t pitch = back->GetPitch() ? back->GetPitch() : std::size_t(160) * 4;
            std::memcpy(&value, bytes + std::size_t(y) * pitch + std::size_t(x) * 4, 4);
            back->Unlock();
        }
        // The alpha byte is dropped, so only the colour is compared against black or white.
        return value & 0x00FFFFFFu;
    };
    struct Spot {
        int x, y;
        bool black;
        const char* where;
    } const spots[] = {
        {2, 2, true, "top-left corner"},        {157, 117, true, "bottom-right corner"},
        {15, 60, true, "left of the circle"},   {145, 60, true, "right of the circle"},
        {70, 50, false, "inside the circle"},
        {110, 40, false, "near the rim, inside"}, {70, 8, false, "the circle's top"},
    };
    rifle->ScopeUp();
    ASSERT_TRUE(rifle->scopeActive);
    frame();
    for (const Spot& spot : spots)
        EXPECT_EQ(pixel(spot.x, spot.y), spot.black ? 0u : 0xFFFFFFu) << spot.where;
    // With the scope down nothing of it is drawn.
    rifle->ScopeDown();
    frame();
    EXPECT_EQ(pixel(2, 2), 0xFFFFFFu);
    EXPECT_EQ(pixel(15, 60), 0xFFFFFFu);
}

// Scope-up only takes effect while the soldier is the local player. Once he is not, the next
// UpdateTransform lowers the scope.
TEST_F(ScopedRifleTest, OnlyTheLocalPlayerKeepsTheScopeUp)
{
    ScopedRifleItem* rifle = Arm("1", "0");
    localPlayer = nullptr; // no local player: scope-up does nothing
    rifle->ScopeUp();
    EXPECT_FALSE(rifle->scopeActive);
    localPlayer = soldier.get();
    rifle->ScopeUp();
    ASSERT_TRUE(rifle->scopeActive);
    localPlayer = nullptr; // the soldier is no longer the local player's: down it comes
    rifle->UpdateTransform(0.02f);
    EXPECT_FALSE(rifle->scopeActive);

    // A rifle built straight from the definition has a scope because Arm wrote "1" into the scope
    // field.
    ScopedRifleItem plain(definition);
    EXPECT_TRUE(plain.HasScope());
}

TEST_F(ScopedRifleTest, OneShotPerTriggerPullAndTheBlock)
{
    ScopedRifleItem* rifle = Arm("0", "0");
    EXPECT_FALSE(rifle->HasScope());
    ASSERT_TRUE(rifle->BeginUse(false));
    EXPECT_EQ(shots, 1);
    // After the first shot 4 cartridges remain, and the second shot leaves the 3 the loaded copy
    // shows.
    EXPECT_EQ(rifle->cartridges, 4);
    EXPECT_FALSE(rifle->BeginUse(false)); // still in use this frame
    // Two updates end the use that BeginUse started, which allows a second trigger pull.
    rifle->UpdateTransform(0.02f);
    rifle->UpdateTransform(0.02f);
    EXPECT_FALSE(rifle->IsInUse());
    EXPECT_TRUE(rifle->BeginUse(false));
    EXPECT_EQ(shots, 2);

    std::vector<std::uint8_t> buffer(256);
    SaveStream out = SaveStream::OnMemory(buffer.data(), 256);
    rifle->Save(&out);
    // The save holds exactly the item, weapon and scoped-rifle blocks, one after the other.
    ASSERT_EQ(out.position, Item::kBlockSize + WeaponItem::kBlockSize + ScopedRifleItem::kBlockSize);
    buffer.resize(out.position);
    Bytes tail;
    // The last 6 bytes are a byte of 1, the 4-byte timeSinceShot and another byte of 1. That final
    // byte is what the loaded copy reads back as firedThisFrame.
    tail.u8(1).f32(rifle->timeSinceShot).u8(1);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.end() - 6, buffer.end()), tail.data);
    ScopedRifleItem copy(definition);
    SaveStream in = SaveStream::OnMemory(buffer.data(), std::uint32_t(buffer.size()));
    copy.Load(&in);
    EXPECT_TRUE(copy.firedThisFrame);
    EXPECT_EQ(copy.cartridges, 3);
    // Changing the first of those six bytes to 9 makes Load refuse the ScopedRifleItem block.
    buffer[buffer.size() - 6] = 9;
    SaveStream bad = SaveStream::OnMemory(buffer.data(), std::uint32_t(buffer.size()));
    EXPECT_EQ(ErrorText([&] { copy.Load(&bad); }), "Incorrection version number in ScopedRifleItem block");

    // At distance 200, passing 1 gives 0.5 and passing 0 gives 0.375. At 401, just past the 400 in
    // the definition text, the result is 0.
    EXPECT_NEAR(rifle->GetSuitability(1, 200.0f), 0.5f, 1e-5f);
    EXPECT_NEAR(rifle->GetSuitability(0, 200.0f), 0.375f, 1e-5f);
    EXPECT_FLOAT_EQ(rifle->GetSuitability(1, 401.0f), 0.0f);
}

TEST_F(ScopedRifleTest, EveryThirdBulletIsATracerUnlessTracersAreRealistic)
{
    ScopedRifleItem* rifle = Arm("0", "0");
    soldier->position = Vector3(100, 80, 20);
    Options* options = Options::Instance();
    // Options is a single shared instance, so the tracer setting is saved here and restored at the
    // end for the other tests.
    const std::int32_t saved = options->GetOption(ScopedRifleItem::kRealisticTracersOption);
    for (const bool realistic : {false, true}) {
        SCOPED_TRACE(realistic ? "realistic" : "every third");
        options->SetOption(ScopedRifleItem::kRealisticTracersOption, realistic ? 1 : 0);
        // Resetting the counter starts each pass at the same point in the cycle, so six shots give
        // exactly two tracers when tracers are not realistic.
        rifle->tracerCounter = 0;
        shots = tracers = 0;
        for (int i = 0; i < 6; ++i)
            rifle->FireBullets(ShotRay{soldier->position, Vector3(0, 0, 1)});
        EXPECT_EQ(shots, 6);
        EXPECT_EQ(tracers, realistic ? 0 : 2);
    }
    options->SetOption(ScopedRifleItem::kRealisticTracersOption, saved);
}

TEST_F(ScopedRifleTest, AShotCutsShortTheArmsAndBoltAnimations)
{
    ScopedRifleItem* rifle = Arm("0", "0");
    AnimationController* animation = soldier->GetAnimation();
    ASSERT_NE(animation, nullptr);
    ASSERT_GT(animation->GetChannelCount(), 7);
    // Channels 1 through 7 are all started, and the update lets them begin playing before the
    // shot.
    for (int channel = 1; channel <= 7; ++channel)
        animation->Request(channel, 1);
    animation->Update(0.01f);
    for (int channel = 1; channel <= 7; ++channel)
        ASSERT_NE(animation->GetChannelAnimation(channel), -1) << "channel " << channel << " plays before the shot";
    ASSERT_TRUE(rifle->BeginUse(false));
    // The shot stops channels 2 through 7 but not channel 1.
    for (int channel = 2; channel <= 7; ++channel)
        EXPECT_EQ(animation->GetChannelAnimation(channel), -1) << "channel " << channel << " is stopped by the shot";
    EXPECT_NE(animation->GetChannelAnimation(1), -1) << "a channel the shot leaves alone plays on";
}
