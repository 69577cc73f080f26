// The demo radio on the demo map: its definition reads, its count runs out, a strike flies its
// pattern and only its first bomb deals the damage.
#include <memory>
#include <vector>

#include "app/framework/Options.h"
#include "engine/core/RandomMT.h"
#include "items/ItemModelCache.h"
#include "items/events/AirStrike.h"
#include "items/events/AirStrikeItem.h"
#include "items/events/ScheduledEvent.h"
#include "tests/items/body/DemoMapItemFixture.h"

namespace {

class AirStrikeRadioTest : public DemoMapItemTest {
protected:
    struct Blast {
        Vector3 centre;
        int damage;
        float radius;
    };
    struct StrikeItems : FakeItems {
        using FakeItems::FakeItems;
        void ApplyExplosion(const Vector3& centre, int damage, float radius, Character*, bool, std::uint16_t,
                            const Vector3&, float) override
        {
            blasts.push_back({centre, damage, radius});
        }
        std::vector<Blast> blasts;

        bool IsCampaignActive() override { return campaign; }
        int CampaignAirstrikesRemaining() override { return campaignLeft; }
        void UseCampaignAirstrike() override { --campaignLeft; }
        void SetCampaignAirstrikeAllowance(int allowance) override { allowances.push_back(allowance); }
        bool campaign = false;
        int campaignLeft = 0;
        std::vector<int> allowances;
    };
    StrikeItems strikeItems{*this};
    std::optional<RunningLevel> strikeLevel;

    void SetUp() override
    {
        DemoMapItemTest::SetUp();
        strikeLevel.emplace(RunningLevel::Services{.items = &strikeItems, .options = Options::Instance()});
        ScheduledEventList::DeleteAll();
    }
    // The demo radio, made and picked up by the caller; null when its definition makes no radio.
    AirStrikeItem* GiveRadio(Character& caller)
    {
        auto* radio = dynamic_cast<AirStrikeItem*>(
            CreateItemFromDefinition(definitions.Find("Air Strike Radio"), "Air Strike Radio"));
        if (radio)
            caller.PickUpItem(radio, true);
        return radio;
    }
    void TearDown() override
    {
        ScheduledEventList::DeleteAll();
        strikeLevel.reset();
        DemoMapItemTest::TearDown();
    }
};

TEST_F(AirStrikeRadioTest, TheDemoRadioReadsItsDefinitionAndRefusesTheThirdStrike)
{
    Character& caller = Place(world->GetCornerPosition(32, 32));
    auto* radio = dynamic_cast<AirStrikeItem*>(
        CreateItemFromDefinition(definitions.Find("Air Strike Radio"), "Air Strike Radio"));
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->strikesLeft, 2);
    EXPECT_EQ(radio->lines.bombCount, 5);
    EXPECT_EQ(radio->lines.pattern, 0);
    EXPECT_EQ(radio->lines.explosionSounds.size(), 2u);
    caller.PickUpItem(radio, true);
    caller.SelectItem(radio);

    seedMT(1);
    for (int strike = 0; strike < 2; ++strike) {
        EXPECT_TRUE(radio->CallStrike()) << strike;
        EXPECT_EQ(ScheduledEventList::Count(), 1);
        ScheduledEventList::DeleteAll();
    }
    EXPECT_FALSE(radio->CallStrike());
    EXPECT_EQ(ScheduledEventList::Count(), 0);
    EXPECT_EQ(radio->strikesLeft, 0);
}

// In a campaign its allowance, handed over by the radio's definition, decides and is used up; the
// radio's own count then stays as it is. Each case's radio joins those of the cases before: after a
// strike the hand goes back to the previous radio, which refuses while the strike runs and must not
// hand it back again without end.
TEST_F(AirStrikeRadioTest, ACampaignsAllowanceCountsTheStrikesInPlaceOfTheRadios)
{
    struct Case {
        const char* name;
        bool campaign;
        int campaignLeft;
        int called;          // of three calls
        int campaignLeftAfter;
        int ownLeftAfter;    // the definition gives 2
    };
    const Case cases[] = {
        {"outside a campaign", false, 5, 2, 5, 0},
        {"a campaign with one left", true, 1, 1, 0, 2},
        {"a campaign with none left", true, 0, 0, 0, 2},
        {"a campaign with plenty", true, 9, 3, 6, 2},
    };
    Character& caller = Place(world->GetCornerPosition(32, 32));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        strikeItems.campaign = c.campaign;
        strikeItems.campaignLeft = c.campaignLeft;
        strikeItems.allowances.clear();
        auto* radio = dynamic_cast<AirStrikeItem*>(
            CreateItemFromDefinition(definitions.Find("Air Strike Radio"), "Air Strike Radio"));
        ASSERT_NE(radio, nullptr);
        EXPECT_EQ(strikeItems.allowances, std::vector<int>{3});
        caller.PickUpItem(radio, true);
        caller.SelectItem(radio);
        int called = 0;
        for (int i = 0; i < 3; ++i) {
            called += radio->CallStrike() ? 1 : 0;
            ScheduledEventList::DeleteAll();
        }
        EXPECT_EQ(called, c.called);
        EXPECT_EQ(strikeItems.campaignLeft, c.campaignLeftAfter);
        EXPECT_EQ(radio->strikesLeft, c.ownLeftAfter);
    }
}

TEST_F(AirStrikeRadioTest, TheStrikeFliesAcrossTheMapAndOnlyTheFirstBombHurts)
{
    Character& caller = Place(world->GetCornerPosition(32, 32));
    AirStrikeItem* radio = GiveRadio(caller);
    ASSERT_NE(radio, nullptr);
    const Vector3 target = caller.position + Vector3(0.0f, 0.0f, 50.0f);
    const AirStrikeOrder order = radio->BuildOrder(target, caller.position, Vector3(0.0f, 0.0f, 1.0f),
                                                   float(world->width) * world->cellSize, 0);
    EXPECT_GT(order.flightEnd.z - order.flightStart.z, float(world->width) * world->cellSize * 2.0f);
    EXPECT_FLOAT_EQ(order.flightStart.y, std::max(target.y, caller.position.y) + 120.0f);

    AirStrike::Create(order);
    int frames = 0;
    while (ScheduledEventList::Count() > 0 && frames < 2000) {
        ScheduledEventList::UpdateAll(1.0f / 60.0f);
        ++frames;
    }
    EXPECT_EQ(ScheduledEventList::Count(), 0);
    ASSERT_EQ(strikeItems.blasts.size(), 1u);
    EXPECT_EQ(strikeItems.blasts[0].damage, 400);
    EXPECT_FLOAT_EQ(strikeItems.blasts[0].radius, 60.0f);
    EXPECT_FLOAT_EQ(strikeItems.blasts[0].centre.z, target.z);
    // 4 s of approach and 8 s of flight, then the last bomb's sound (none without a device).
    EXPECT_NEAR(float(frames) / 60.0f, 12.0f, 0.1f);
}

} // namespace

// The bomber and the target marker stand at the order's scales of their files' own sizes; the
// bomber grows towards the middle of its flight, where it reaches its full scale.
TEST_F(AirStrikeRadioTest, TheBomberAndTheMarkerStandAtTheOrdersScales)
{
    Character& caller = Place(world->GetCornerPosition(32, 32));
    AirStrikeItem* radio = GiveRadio(caller);
    ASSERT_NE(radio, nullptr);
    AirStrikeOrder order = radio->BuildOrder(caller.position + Vector3(0.0f, 0.0f, 50.0f), caller.position,
                                             Vector3(0.0f, 0.0f, 1.0f), float(world->width) * world->cellSize, 0);
    order.modelScale = 0.25f;
    order.markerScale = 0.05f;
    AirStrike* strike = AirStrike::Create(order);
    ASSERT_NE(strike, nullptr);
    const auto shown = [](const SharedMeshNode& node) { return node.scale.x * ItemModelCache::kItemScale; };
    EXPECT_NEAR(shown(strike->GetMarker()), 0.05f, 1e-5f);
    EXPECT_FLOAT_EQ(strike->GetMarker().position.y, order.target.y + 3.0f);
    strike->Update(order.delay + order.duration * 0.5f);
    EXPECT_NEAR(strike->Progress(), 0.5f, 1e-4f);
    EXPECT_NEAR(shown(strike->GetBomber()), 0.25f, 1e-5f);
}
