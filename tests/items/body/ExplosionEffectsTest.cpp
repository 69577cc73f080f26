// The effects of an explosive going off: its own effect, the flak and the smoke start together; an
// effect file that cannot be read starts none of them and is shown to the player for 3 s; a mine's
// own effect rises by the effect's height offset. A mine's weight and the timed charge's overlay.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "characters/level/RunningLevel.h"
#include "engine/particle/qParticle.h"
#include "items/ItemFactory.h"
#include "items/NoLevelItems.h"
#include "items/explosives/ChargeItems.h"
#include "items/explosives/MineItems.h"
#include "tools/demodata/writers/ParticleWriter.h"
#include "tests/engine/mesh/RecordingDevice.h"
#include "tests/items/body/ItemFixture.h"

namespace {

class ExplosionEffectsTest : public ItemTest {
protected:
    struct EffectItems : ScreenItems {
        void AddParticleEffect(qParticle* effect) override { started.emplace_back(effect); }
        std::vector<std::unique_ptr<qParticle>> started;
    };

    void SetUp() override
    {
        ItemTest::SetUp();
        level.emplace(RunningLevel::Services{.items = &items, .options = Options::Instance()});
    }
    void TearDown() override
    {
        level.reset();
        items.started.clear();
        ItemTest::TearDown();
    }

    // An explosive of the keyword whose definition names the effect (a mine's trigger radius follows).
    std::unique_ptr<Item> MakeExplosive(const std::string& effect, const std::string& keyword = "RemotelyDetonatedExplosive")
    {
        const std::string text = "Test Explosive\nText\n-\n1\n0\n0\n2\n0\n" + keyword +
                                 "\nUnarmed\n@\n@\n@\nN/A\n"
                                 "1\nGameData/Items/APMine/boom02.wav\n300\n500\n12\n0\n"
                                 "GameData/Items/APMine/place.wav\n" +
                                 effect + "\n6\n";
        std::filesystem::create_directories("Defs");
        WriteFile("Defs/explosive.idf", std::vector<std::uint8_t>(text.begin(), text.end()));
        EXPECT_TRUE(LoadItemDefinition("Defs/explosive.idf", definition));
        return std::unique_ptr<Item>(CreateItemFromDefinition(&definition, "Test Explosive"));
    }

    ItemDefinition definition;
    EffectItems items;
    std::optional<RunningLevel> level;
};

TEST_F(ExplosionEffectsTest, AnEffectThatFailsStartsNoneAndIsShownForThreeSeconds)
{
    struct Case {
        const char* effect;
        std::size_t started;
        bool told;
    };
    const Case cases[] = {
        {"GameData/fx/GroundExp/GroundExp.par", 3, false},
        {"GameData/fx/NoSuchBlast.par", 0, true},
    };
    Application* application = Application::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        application->ClearMessages();
        items.started.clear();
        std::unique_ptr<Item> item = MakeExplosive(c.effect);
        auto* charge = dynamic_cast<RemoteExplosiveItem*>(item.get());
        ASSERT_NE(charge, nullptr);
        charge->position = Vector3(10.0f, 0.0f, 10.0f);
        EXPECT_TRUE(charge->Detonate(false));
        EXPECT_TRUE(charge->HasGoneOff()); // the blast stands either way
        EXPECT_EQ(items.started.size(), c.started);
        bool told = false;
        for (const Application::Notice& notice : application->GetNotices())
            if (notice.text.find("NoSuchBlast.par") != std::string::npos) {
                told = true;
                EXPECT_EQ(notice.time, 3000);
            }
        EXPECT_EQ(told, c.told);
    }
    application->ClearMessages();
}

// A mine's own effect rises above where it lay by the height offset its file gives, and the flak
// and the smoke start where it lay; the remote charge sets its own effect at a point of its own.
TEST_F(ExplosionEffectsTest, TheMinesOwnEffectRisesByTheEffectsHeightOffset)
{
    ParticleFileSettings raised;
    raised.unusedValues[0] = 2.5f;
    std::filesystem::create_directories("Defs");
    WriteFile("Defs/raised.par", WriteParticleFile(raised));
    const struct {
        const char* keyword;
        float rise;
    } cases[] = {{"APMine", 2.5f}, {"RemotelyDetonatedExplosive", 0.0f}}; // the charge has no model to lift it
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        items.started.clear();
        std::unique_ptr<Item> item = MakeExplosive("Defs/raised.par", c.keyword);
        auto* explosive = dynamic_cast<ExplosiveItem*>(item.get());
        ASSERT_NE(explosive, nullptr);
        explosive->position = Vector3(10.0f, 1.0f, 10.0f);
        EXPECT_TRUE(explosive->Detonate(false));
        ASSERT_EQ(items.started.size(), 3u);
        EXPECT_FLOAT_EQ(items.started[0]->position.y, 1.0f + c.rise);
        for (std::size_t i : {1u, 2u})
            EXPECT_FLOAT_EQ(items.started[i]->position.y, 1.0f) << i;
    }
}

} // namespace

// A mine weighs what its definition says, as every other item does.
TEST_F(ExplosionEffectsTest, AMineWeighsWhatItsDefinitionSays)
{
    std::unique_ptr<Item> mine = MakeExplosive("-", "APMine");
    ASSERT_NE(dynamic_cast<ExplosiveItem*>(mine.get()), nullptr);
    ASSERT_NE(definition.baseWeight, 24.5f);
    EXPECT_FLOAT_EQ(mine->weight, definition.baseWeight);
}

// The timed charge's overlay stands in the middle of the screen at the picture's own size.
TEST_F(ExplosionEffectsTest, TheTimedChargesOverlayIsCentredAtItsOwnSize)
{
    std::unique_ptr<Item> charge = MakeExplosive("-", "TimedExplosive");
    ASSERT_NE(charge, nullptr);
    RecordingDevice recording(device);
    ASSERT_EQ(device->BeginFrame(true, true), 0);
    charge->DrawHUD(&recording);
    ASSERT_EQ(device->EndFrame(true, true), 0);
    ASSERT_FALSE(recording.userDraws.empty());
    const RecordingDevice::UserDraw& overlay = recording.userDraws[0];
    float left = overlay.Float(0, 0), right = left, top = overlay.Float(0, 4), bottom = top;
    for (int i = 1; i < overlay.vertexCount; ++i) {
        left = std::min(left, overlay.Float(i, 0)), right = std::max(right, overlay.Float(i, 0));
        top = std::min(top, overlay.Float(i, 4)), bottom = std::max(bottom, overlay.Float(i, 4));
    }
    // The device's x and y run from -1 to 1 across the screen; the demo's picture is 64 pixels square.
    const float pixelX = 2.0f / float(device->GetTargetWidth()), pixelY = 2.0f / float(device->GetTargetHeight());
    EXPECT_NEAR(right - left, 64.0f * pixelX, 0.5f * pixelX);
    EXPECT_NEAR(bottom - top, 64.0f * pixelY, 0.5f * pixelY);
    EXPECT_NEAR(left + right, 0.0f, 2.0f * pixelX);
    EXPECT_NEAR(top + bottom, 0.0f, 2.0f * pixelY);
}
