/*
 * Tests binoculars, first aid kits and mission items against a fixture that swaps the level's item
 * services for a fake that records what the items do. The fake hands out the fixture's camera. Its
 * ray cast reports the mate, if there is one, at a chosen distance, and it collects shown messages
 * and level items marked taken. SetUp builds the camera and running level, then gives the player a
 * pistol, so tests can check that the held item falls back to it. Selecting a kit uses it at once,
 * so TakeOutKit's result already shows the outcome.
 */
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/framework/Options.h"
#include "characters/level/RunningLevel.h"
#include "engine/camera/Camera.h"
#include "items/ItemFactory.h"
#include "items/ItemServices.h"
#include "items/NoLevelItems.h"
#include "items/PlainItems.h"
#include "tests/items/body/ItemFixture.h"
#include "tests/support/ErrorText.h"

namespace {

class PlainItemsTest : public ItemTest {
protected:
    // The level's item services as the cases see them.
    struct FakeItems : NoLevelItems {
        explicit FakeItems(PlainItemsTest& test) : test(test) {}
        Camera* MissionCamera() override { return test.camera.get(); }
        float Skill(Character*, int) override { return 1.0f; }
        // Ignores the ray itself: any existing mate is the hit, at mateDistance, and with no mate
        // nothing is hit, which makes a kit treat its owner.
        Character* RayCastObjects(HitResult& hit, Character*, int) override
        {
            if (!test.mate)
                return nullptr;
            hit.distance = test.mateDistance;
            return test.mate.get();
        }
        void MarkLevelItemTaken(int id) override { test.taken.push_back(id); }
        void ShowMessage(int, const char* text) override { told.emplace_back(text); }
        PlainItemsTest& test;
        std::vector<std::string> told; // the messages the items showed the player
    };
    FakeItems items{*this};
    std::optional<RunningLevel> level;

    void SetUp() override
    {
        ItemTest::SetUp();
        camera = std::make_unique<Camera>(device);
        camera->SetFov(1.0f);
        camera->SetNear(0.5f);
        level.emplace(RunningLevel::Services{.items = &items, .options = Options::Instance()});
        TakePlayer(std::make_unique<Character>());
    }
    // The squad soldier the local player steers, with a pistol in hand.
    void TakePlayer(std::unique_ptr<Character> made)
    {
        player = std::move(made);
        // The level fake follows whichever player is current, so replacing the player must go
        // through here.
        levelFake.player = player.get();
        player->LoadAnimationInfo();
        player->kind = Character::SquadKind;
        sidearm = new TestItem("Pistol");
        player->PickUpItem(sidearm, true);
        player->SelectItem(sidearm);
    }
    void TearDown() override
    {
        // The inventory goes first, while the player, level and camera its items may reach still
        // exist.
        player->DeleteInventory();
        player.reset();
        mate.reset();
        level.reset();
        camera.reset();
        ItemTest::TearDown();
    }

    Item* Make(const char* name, const char* keyword, const std::string& classLines)
    {
        // The keyword after the fixed header lines picks the item class; classLines follow as that
        // class's own lines.
        const std::string text = std::string(name) + "\nText\n-\n1\n0\n0\n2\n0\n" + keyword + "\nUnarmed\n@\n@\n@\nN/A\n" +
                                 classLines;
        std::filesystem::create_directories("Defs");
        // Each call rewrites the one file and reloads the shared definition, so the last Make owns
        // it.
        WriteFile("Defs/item.idf", std::vector<std::uint8_t>(text.begin(), text.end()));
        EXPECT_TRUE(LoadItemDefinition("Defs/item.idf", definition));
        return CreateItemFromDefinition(&definition, name);
    }

    // A kit of 40 points taken out by the player, a mate of that health that far in his sight;
    // null when the definition makes no kit.
    FirstAidItem* TakeOutKit(float distance, int health)
    {
        mate = std::make_unique<Character>();
        mate->LoadAnimationInfo();
        mate->health = health;
        mateDistance = distance;
        auto* kit = dynamic_cast<FirstAidItem*>(Make("First Aid Kit", "FirstAid", "40\n\n"));
        if (!kit)
            return nullptr;
        player->PickUpItem(kit, true);
        player->SelectItem(kit);
        return kit;
    }

    ItemDefinition definition;
    std::unique_ptr<Camera> camera;
    std::unique_ptr<Character> player;
    std::unique_ptr<Character> mate;
    float mateDistance = 10.0f;
    TestItem* sidearm = nullptr;
    std::vector<int> taken;
};

} // namespace

TEST_F(PlainItemsTest, BinocularsZoomInEightStepsAndRestoreTheCamera)
{
    auto* glasses = dynamic_cast<BinocularsItem*>(Make("Binoculars", "Binoculars", "-\n60\n10\n"));
    ASSERT_NE(glasses, nullptr);
    EXPECT_FLOAT_EQ(glasses->zoom, 50.0f);
    EXPECT_TRUE(glasses->actionLock);
    player->PickUpItem(glasses, true);
    player->SelectItem(glasses);
    // Selecting the binoculars changes the camera from the near 0.5 and field of view 1.0 set in
    // SetUp, which Escape later restores.
    EXPECT_FLOAT_EQ(camera->GetNear(), 2.0f);
    EXPECT_NEAR(camera->GetFov(), std::atan2(0.5f, 1.0f), 1e-5f);
    for (int step = 0; step < 8; ++step)
        EXPECT_FALSE(glasses->OnSelectStep(0, 0, 0));
    // Eight steps down bring the zoom from 50 to 10; a ninth leaves it at 10, and nine steps up
    // reach 60.
    EXPECT_FLOAT_EQ(glasses->zoom, 10.0f);
    glasses->OnSelectStep(0, 0, 0);
    EXPECT_FLOAT_EQ(glasses->zoom, 10.0f);
    for (int step = 0; step < 9; ++step)
        glasses->OnSelectStep(1, 0, 0);
    EXPECT_FLOAT_EQ(glasses->zoom, 60.0f);

    // Escape puts them away: the pistol is back in hand, the camera as it was.
    EXPECT_FALSE(glasses->OnKeyDown(27));
    EXPECT_EQ(player->GetHeldItem(), sidearm);
    EXPECT_FLOAT_EQ(camera->GetNear(), 0.5f);
    EXPECT_FLOAT_EQ(camera->GetFov(), 1.0f);
}

TEST_F(PlainItemsTest, FirstAidHealsTheMateInReachOnce)
{
    // At distance 30 a mate at 50 goes to 90, while 30.1 is out of reach; 99 plus 40 stops at 100;
    // a mate at full health or at 0 is left alone.
    struct Case {
        float distance;
        int health;
        bool spent;
        int healed;
    } cases[] = {{30.0f, 50, true, 90}, {30.1f, 50, false, 50}, {10.0f, 100, false, 100}, {10.0f, 99, true, 100},
                 {10.0f, 0, false, 0}};
    for (const Case& c : cases) {
        FirstAidItem* kit = TakeOutKit(c.distance, c.health);
        ASSERT_NE(kit, nullptr);
        EXPECT_FLOAT_EQ(kit->healAmount, 40.0f);
        EXPECT_EQ(kit->spent, c.spent) << c.distance << " " << c.health;
        EXPECT_EQ(mate->health, c.healed) << c.distance << " " << c.health;
        EXPECT_EQ(player->GetHeldItem(), sidearm);
        EXPECT_EQ(player->OwnsItem(kit), !c.spent); // a spent kit is dropped
        if (c.spent) {
            // A dropped kit belongs to the test, so once it answers no ray hits it is deleted
            // here.
            HitResult ray;
            EXPECT_FALSE(kit->IntersectRay(ray));
            delete kit;
        }
    }
    // Nothing in sight: the owner treats himself.
    mate.reset();
    // With no mate hit, the kit heals the player: 30 plus 40 gives 70.
    player->health = 30;
    auto* kit = dynamic_cast<FirstAidItem*>(Make("First Aid Kit", "FirstAid", "40\n\n"));
    player->PickUpItem(kit, true);
    player->SelectItem(kit);
    EXPECT_EQ(player->health, 70);
    delete kit;
}

// The kit tells the human who takes it out why it was not used, through the level's messages.
TEST_F(PlainItemsTest, FirstAidTellsTheHumanWhyItWasNotUsedThroughTheLevelsMessages)
{
    // Controller 0 marks the human player, the only one the kit explains itself to.
    struct Human : Character {
        int GetController() override { return 0; }
    };
    // The old inventory, pistol included, is cleared before TakePlayer hands the new player a
    // fresh pistol.
    player->DeleteInventory();
    TakePlayer(std::make_unique<Human>());
    const struct {
        float distance;
        int health;
        std::vector<std::string> told;
    } cases[] = {
        {30.1f, 50, {"He is too far away to use the First Aid Kit on."}},
        {10.0f, 100, {"No First Aid needed, Sir."}},
        {10.0f, 50, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        items.told.clear();
        FirstAidItem* kit = TakeOutKit(c.distance, c.health);
        ASSERT_NE(kit, nullptr);
        EXPECT_EQ(items.told, c.told);
        // Unspent kits stay in the inventory and are freed by TearDown's DeleteInventory.
        if (kit->spent)
            delete kit;
    }
}

TEST_F(PlainItemsTest, MissionItemIsNeverHeldAndItsBlockNamesItsRecord)
{
    auto* intel = dynamic_cast<MissionItem*>(Make("Intel", "MissionItem", ""));
    ASSERT_NE(intel, nullptr);
    player->PickUpItem(intel, true);
    player->SelectItem(intel);
    // Selecting the mission item leaves the pistol in hand.
    EXPECT_EQ(player->GetHeldItem(), sidearm);
    intel->objectiveID = 7;
    std::vector<std::uint8_t> buffer(128);
    SaveStream out = SaveStream::OnMemory(buffer.data(), 128);
    intel->Save(&out);
    // The item's block follows the base block: one version byte, 1, then the objective ID as a
    // 32-bit value, 5 bytes in all.
    ASSERT_EQ(out.position, Item::kBlockSize + 5);
    buffer.resize(out.position);
    Bytes tail;
    tail.u8(1).i32(7);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.end() - 5, buffer.end()), tail.data);
    MissionItem copy(definition);
    SaveStream in = SaveStream::OnMemory(buffer.data(), std::uint32_t(buffer.size()));
    copy.Load(&in);
    EXPECT_EQ(copy.objectiveID, 7);
    // Loading the item reports its objective to the level as taken, through MarkLevelItemTaken.
    EXPECT_EQ(taken, std::vector<int>{7});
    // Zeroing the version byte makes the next Load fail with the error text checked below.
    buffer[Item::kBlockSize] = 0;
    SaveStream bad = SaveStream::OnMemory(buffer.data(), std::uint32_t(buffer.size()));
    EXPECT_EQ(ErrorText([&] { copy.Load(&bad); }), "Incorrection version number in MissionItem block");
}
