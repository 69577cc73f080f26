// How often the demo campaign's landings are hot: the enemy watches each campaign's pick-up LZ, so
// that a player who walks an ordinary route meets a hot landing zone, while the rest of the map
// keeps the density that the objective alone gives it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "campaign/model/CampaignModel.h"
#include "tests/campaign/CampaignTestSupport.h"

namespace {

constexpr int kLandings = 400;

// The share of hot landings of a squad standing at (x, y), drawn on the model's own generator.
double HotShare(CampaignModel& model, int x, int y)
{
    model.Travel().SetSquadPosition(float(x), float(y));
    int hot = 0;
    for (int i = 0; i < kLandings; ++i)
        hot += model.Travel().IsLZHot(model.GetPlan()) ? 1 : 0;
    return double(hot) / kLandings;
}

} // namespace

TEST(DemoLandingZone, ThePickUpLZIsHotMoreOftenThanNotInEveryCampaignAndOverlay)
{
    const InDemoData folder;
    CampaignModel model(SeededRandom(57));
    CampaignPlan& plan = model.GetPlan();
    plan.SetCampaign("Campaign1", false, model.GetRandom());
    for (int campaign = 0; campaign < 3; ++campaign) {
        SCOPED_TRACE(plan.GetCampaignName());
        const MapPoint2 origin = plan.GetOriginPosition();
        int landingZones = 0;
        for (const MapPoint& event : plan.GetEvents()) {
            if (event.type != MapPoint::LZ || (event.x == int(origin.x) && event.y == int(origin.y)))
                continue;
            ++landingZones;
            // Both intelligence overlays: the campaign draws one of them when it loads.
            for (int overlay = 1; overlay <= 2; ++overlay) {
                SCOPED_TRACE(overlay);
                const std::string folderName = std::string("Maps/") + plan.GetCampaignName() + "/Map";
                plan.GetMap().Load(folderName.c_str(), overlay, model.GetRandom());
                ASSERT_TRUE(plan.GetMap().IsLoaded());
                EXPECT_GE(plan.GetMap().GetEnemyDensity(event.x, event.y), 0.55f);
                // Three campaigns with one pick-up each: nearly every run meets a hot landing.
                EXPECT_GT(HotShare(model, event.x, event.y), 0.45);
                // The squad's own landing ground stays quiet.
                EXPECT_LT(HotShare(model, int(origin.x), int(origin.y)), 0.25);
            }
        }
        EXPECT_EQ(landingZones, 1);
        if (campaign < 2) {
            ASSERT_TRUE(plan.AdvanceToNextCampaign(false, model.GetRandom()));
        }
    }
}
