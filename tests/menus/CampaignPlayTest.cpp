// The demo campaign played through the real program from the main menu to the high-score entry:
// New Campaign, the briefing, a route planned on the planning map, the squad fitted out and a
// reserve swapped in, travel (the clock runs, the weather changes), the events met on the way and
// their battle maps, the objective and the landing zone, back on the campaign screen with the
// results, the campaign debriefing with its scores, the high-score entry, training and the next
// campaign. The missions themselves are won by a switch of the test, which marks them won; every
// screen is worked with the mouse and the keys.
#include "app/program/ScreenTable.h"
#include "tests/menus/CampaignProgram.h"

#include "campaign/CampaignState.h"
#include "campaign/model/CampaignScore.h"
#include "characters/player/Player.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/animation/GrannyFileEntry.h"
#include "engine/core/RandomMT.h"
#include "menus/campaign/CampaignAccess.h"
#include "menus/campaign/CampaignDebriefing.h"
#include "menus/campaign/CampaignScreen.h"
#include "menus/campaign/PlanningScreen.h"
#include "menus/campaign/RosterSelection.h"
#include "menus/campaign/RosterTraining.h"
#include "menus/common/ShowImageState.h"
#include "menus/common/ShowMovieState.h"
#include "menus/flow/Briefing.h"
#include "menus/flow/Debrief.h"
#include "menus/flow/EscMenu.h"
#include "menus/flow/PlayerConfig.h"
#include "menus/front/HighScores.h"
#include "menus/front/MainMenu.h"
#include "menus/saves/Load.h"
#include "mission/input/ChatLine.h"
#include "tests/support/FramePixels.h"
#include "mission/rules/Squad.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

namespace {

class CampaignPlayTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(program.Start("-win -w 800 -h 600 -nosound")) << programrun::ReadFile("q3D.log"); }
    void TearDown() override { EXPECT_EQ(program.ShutDown(), 0); }

    CampaignModel& Campaign() { return program.Campaign().GetModel(); }

    // The screen point of a map point of the planning map.
    static void MapPoint(const PlanningMapView& view, int x, int y, int* sx, int* sy)
    {
        const MapPoint2 at = view.MapToScreen(float(x), float(y));
        *sx = int(at.x + 0.5f);
        *sy = int(at.y + 0.5f);
    }

    // Clicks every open objective, then the last LZ that is not the origin, and confirms.
    void PlanRoute()
    {
        ASSERT_EQ(program.State(), program.Screens().Get<PlanningScreen>());
        const PlanningMapView& view = program.Screens().Get<PlanningScreen>()->GetView();
        const CampaignPlan& plan = Campaign().GetPlan();
        const MapPoint2 origin = plan.GetOriginPosition();
        int lastLZ = -1;
        for (std::size_t i = 0; i < plan.GetEvents().size(); ++i) {
            const ::MapPoint& event = plan.GetEvents()[i];
            if (event.type == ::MapPoint::Objective) {
                int sx = 0, sy = 0;
                MapPoint(view, event.x, event.y, &sx, &sy);
                program.Click(sx, sy);
            } else if (event.type == ::MapPoint::LZ && (float(event.x) != origin.x || float(event.y) != origin.y)) {
                lastLZ = int(i);
            }
        }
        ASSERT_GE(lastLZ, 0) << "the campaign has a landing zone to end on";
        // While the route is not finished the confirmation is refused with the rule broken.
        ASSERT_TRUE(program.ClickWidget(program.Screens().Get<PlanningScreen>()->GetConfirmButton()));
        EXPECT_EQ(program.State(), program.Screens().Get<PlanningScreen>());
        EXPECT_STREQ(program.application->GetCenterMessage(), "Final waypoint must be an LZ.");
        // Extra waypoints on the way, so that the route holds as many as the campaign asks.
        while (int(plan.GetRoute().size()) + 1 < plan.GetFile().requiredWaypoints) {
            const ::MapPoint& last = plan.GetRoute().back();
            int sx = 0, sy = 0;
            MapPoint(view, last.x + 40, last.y + 25, &sx, &sy);
            program.Click(sx, sy);
        }
        const ::MapPoint& lz = plan.GetEvents()[std::size_t(lastLZ)];
        int sx = 0, sy = 0;
        MapPoint(view, lz.x, lz.y, &sx, &sy);
        program.Click(sx, sy);
        ASSERT_TRUE(plan.CheckRoute()) << program.Screens().Get<PlanningScreen>()->RouteHint();
        ASSERT_TRUE(program.ClickWidget(program.Screens().Get<PlanningScreen>()->GetConfirmButton()));
        ASSERT_EQ(program.State(), program.Screens().Get<CampaignScreen>());
    }

    // The squad member's first equipment slot of the kind gets the first item of the grid.
    void FitOut(int place)
    {
        CampaignScreen* screen = program.Screens().Get<CampaignScreen>();
        ASSERT_TRUE(program.ClickWidget(screen->GetEquipButton(place)));
        PlayerConfig* config = program.Screens().Get<PlayerConfig>();
        ASSERT_EQ(program.State(), config);
        EXPECT_TRUE(config->IsCampaignMode());
        ASSERT_TRUE(program.ClickWidget(config->GetCategoryButton(2)));
        program.Turn();
        const ItemDefinition* item = config->GetGridItem(0, 0);
        ASSERT_NE(item, nullptr) << "the fit-out offers equipment";
        const Widget* cell = config->GetGridCell(0, 0);
        const Widget* slot = config->GetLoadoutCell(4);
        // Below the tabs, which stand over the grid's first row and take a press there.
        const int cellY = cell->y + cell->height - 5;
        program.Drag(cell->x + 5, cellY, slot->x + 5, slot->y + slot->height - 5);
        EXPECT_STREQ(config->GetSoldier().itemNames[5], item->name);
        // A piece of equipment does not go into the primary weapon's slot.
        const std::string primary = config->GetSoldier().itemNames[1];
        const Widget* first = config->GetLoadoutCell(0);
        program.Drag(cell->x + 5, cellY, first->x + 5, first->y + 5);
        EXPECT_EQ(config->GetSoldier().itemNames[1], primary);
        const std::string fitted = item->name;
        ASSERT_TRUE(program.ClickWidget(config->GetAcceptButton()));
        ASSERT_EQ(program.State(), screen);
        EXPECT_EQ(Campaign().Roster().GetSoldier(place).itemNames[5], fitted);
    }

    // A reserve soldier is recruited into the squad place through the roster screen.
    void SwapIn(int place)
    {
        CampaignScreen* screen = program.Screens().Get<CampaignScreen>();
        const std::string before = Campaign().Roster().GetSoldier(place).name;
        ASSERT_TRUE(program.ClickWidget(screen->GetSwapButton(place)));
        RosterSelection* roster = program.Screens().Get<RosterSelection>();
        ASSERT_EQ(program.State(), roster);
        // The first portrait that holds a reserve.
        int chosenSlot = -1;
        for (int slot = 0; slot < RosterSelection::PortraitSlots && chosenSlot < 0; ++slot) {
            SoldierRecord* soldier = roster->GetSlotSoldier(slot);
            if (soldier && soldier >= &Campaign().Roster().GetSoldier(CampaignModel::SquadSize) && soldier->IsAvailable())
                chosenSlot = slot;
        }
        ASSERT_GE(chosenSlot, 0) << "a reserve is offered";
        const std::string reserve = roster->GetSlotSoldier(chosenSlot)->name;
        program.Click(roster->SlotX(chosenSlot) + 10, roster->SlotY() + 10);
        ASSERT_NE(roster->GetSoldier(), nullptr);
        ASSERT_TRUE(program.ClickWidget(roster->GetAcceptButton()));
        ASSERT_EQ(program.State(), screen);
        EXPECT_EQ(Campaign().Roster().GetSoldier(place).name, reserve);
        EXPECT_NE(reserve, before);
    }

    // The mission running now is won by the test's switch, one squad mate falling first when
    // asked; Escape leaves it straight for the campaign (its screen, the planning map of a mission
    // to fly again, or the campaign's debriefing), never the mission's debriefing.
    void WinMission(bool loseAMate)
    {
        MissionState* mission = program.mission;
        ASSERT_TRUE(program.RunUntil([&] { return mission->IsLevelRunning(); }, 10 * Seconds));
        ++missionsByKind[mission->session.campaignMissionKind];
        if (loseAMate && mission->roster.localSquad)
            if (Player* mate = mission->roster.localSquad->GetMember(1)) {
                // Shot dead: the hit takes him well below zero, as a burst or a fire does.
                mate->TakeDamage(1000, mate->position, Vector3(0.0f, 0.0f, 1.0f), nullptr, -1, -1, true);
                ASSERT_LT(mate->health, 0);
                // The second member in the field is the second available record of the squad.
                for (int place = 0, seen = 0; place < CampaignModel::SquadSize; ++place)
                    if (Campaign().Roster().GetSoldier(place).IsAvailable() && seen++ == 1)
                        fallen = Campaign().Roster().GetSoldier(place).name;
            }
        mission->SetMissionResult(MissionResult::Won);
        ASSERT_TRUE(program.LeaveDecidedMission()) << "a won campaign mission goes back to the campaign";
        const std::string file = mission->MissionFile();
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".mis") == 0)
            winsWithLosses += Campaign().Roster().HasSquadLosses();
        // Once the mission is decided its rain falls by the machine's own frame time, drawing from
        // the shared generator: seeded again, the travel that follows replays alike on any machine.
        seedMT(std::uint32_t(++missionsWon));
    }

    // Travels fast along the route, fighting what it meets, until the campaign's debriefing.
    void Travel()
    {
        CampaignScreen* screen = program.Screens().Get<CampaignScreen>();
        const float clockBefore = Campaign().Travel().GetClock();
        bool rainSeen = Campaign().Travel().IsRaining(), drySeen = !Campaign().Travel().IsRaining();
        for (int leg = 0; leg < 40 && program.State() != program.Screens().Get<CampaignDebriefing>(); ++leg) {
            if (program.State() == program.Screens().Get<PlanningScreen>()) {
                PlanRoute();
                continue;
            }
            ASSERT_EQ(program.State(), screen) << "leg " << leg;
            // Away from a re-equip point Swap and Equip refuse, and say why.
            if (!refusalsSeen && !Campaign().Travel().CanReequip(Campaign().GetPlan()) && !Campaign().screen.promptShown) {
                refusalsSeen = true;
                ASSERT_TRUE(program.ClickWidget(screen->GetSwapButton(0)));
                EXPECT_EQ(program.State(), screen);
                EXPECT_STREQ(program.application->GetCenterMessage(),
                             "Can't swap squad members unless you are at the origin LZ or a resupply point");
                ASSERT_TRUE(program.ClickWidget(screen->GetEquipButton(0)));
                EXPECT_EQ(program.State(), screen);
                EXPECT_STREQ(program.application->GetCenterMessage(),
                             "Can't change equipment unless you are at the origin LZ or a resupply point");
            }
            if (Campaign().screen.travelMode != CampaignModel::Fast)
                ASSERT_TRUE(program.ClickWidget(screen->GetButton(CampaignScreen::FastSpeedButton)));
            const bool met = program.RunUntil(
                [&] {
                    rainSeen = rainSeen || Campaign().Travel().IsRaining();
                    drySeen = drySeen || !Campaign().Travel().IsRaining();
                    return Campaign().screen.promptShown || program.State() != screen;
                },
                120 * Seconds);
            ASSERT_TRUE(met) << "the squad meets something on its route";
            if (program.State() != screen)
                continue;
            if (Campaign().screen.promptKind == CampaignModel::RestPrompt) {
                ASSERT_TRUE(program.ClickWidget(screen->GetButton(CampaignScreen::RestYesButton)));
                continue;
            }
            // Any key begins the event.
            program.Key(SDL_SCANCODE_SPACE);
            if (program.State() == program.mission)
                WinMission(missionsByKind[CampaignModel::ObjectiveMission] == 0 && fallen.empty());
        }
        EXPECT_GT(Campaign().Travel().GetClock(), clockBefore);
        EXPECT_TRUE(rainSeen && drySeen) << "the weather changed on the way";
        EXPECT_TRUE(refusalsSeen) << "the squad travelled away from its re-equip points";
    }

    // Travels fast along the planned route until a mission's level runs.
    void TravelToAMission()
    {
        CampaignScreen* screen = program.Screens().Get<CampaignScreen>();
        for (int leg = 0; leg < 40 && program.State() != program.mission; ++leg) {
            ASSERT_EQ(program.State(), screen) << "leg " << leg;
            if (Campaign().screen.travelMode != CampaignModel::Fast) {
                ASSERT_TRUE(program.ClickWidget(screen->GetButton(CampaignScreen::FastSpeedButton)));
            }
            ASSERT_TRUE(program.RunUntil(
                [&] { return Campaign().screen.promptShown || program.State() != screen; }, 120 * Seconds));
            if (program.State() != screen)
                continue;
            if (Campaign().screen.promptKind == CampaignModel::RestPrompt) {
                ASSERT_TRUE(program.ClickWidget(screen->GetButton(CampaignScreen::RestYesButton)));
            } else {
                program.Key(SDL_SCANCODE_SPACE);
            }
        }
        ASSERT_EQ(program.State(), program.mission);
        ASSERT_TRUE(program.RunUntil([&] { return program.mission->IsLevelRunning(); }, 10 * Seconds));
    }

    CampaignProgram program;
    int missionsByKind[4] = {};
    int missionsWon = 0;
    int winsWithLosses = 0;
    std::string fallen;
    bool refusalsSeen = false;
};

TEST_F(CampaignPlayTest, TheDemoCampaignFromTheMainMenuToTheHighScoreEntry)
{
    ASSERT_TRUE(program.ReachMainMenu());
    ASSERT_TRUE(program.ClickWidget(program.Screens().Get<MainMenu>()->GetButton(MainMenu::NewCampaignButton)));
    ASSERT_EQ(program.State(), program.Screens().Get<ShowImageState>());
    program.Key(SDL_SCANCODE_RETURN);
    ASSERT_EQ(program.State(), program.Screens().Get<Briefing>());
    EXPECT_TRUE(program.Screens().Get<Briefing>()->IsCampaignBriefing());
    program.Key(SDL_SCANCODE_RETURN);
    ASSERT_EQ(program.State(), program.Screens().Get<PlanningScreen>());
    EXPECT_TRUE(Campaign().IsActive());
    const std::string firstCampaign = Campaign().GetPlan().GetCampaignName();

    PlanRoute();
    // Each member's Swap and Equip buttons sit under his photo, clear of the next member's photo.
    for (int k = 0; k + 1 < CampaignScreen::SquadRows; ++k) {
        const Widget* equip = program.Screens().Get<CampaignScreen>()->GetEquipButton(k);
        const Widget* swap = program.Screens().Get<CampaignScreen>()->GetSwapButton(k);
        ASSERT_TRUE(equip && swap);
        EXPECT_GE(swap->y, program.Screens().Get<CampaignScreen>()->PhotoTop(k) + CampaignScreen::PhotoSize);
        EXPECT_GE(equip->y, swap->y + swap->height);
        EXPECT_LE(equip->y + equip->height, program.Screens().Get<CampaignScreen>()->PhotoTop(k + 1)) << k;
    }
    FitOut(0);
    SwapIn(1);
    Travel();
    ASSERT_EQ(program.State(), program.Screens().Get<CampaignDebriefing>());
    EXPECT_GE(missionsByKind[CampaignModel::ObjectiveMission], 1);
    EXPECT_GE(missionsByKind[CampaignModel::LZMap], 1);
    EXPECT_GE(missionsByKind[CampaignModel::BattleMap], 1) << "a random event brought a battle";
    EXPECT_GE(winsWithLosses, 1) << "a mission file won after the fallen mate";
    // The fallen mate is gone from the squad: killed in action.
    ASSERT_FALSE(fallen.empty());
    bool found = false;
    for (int i = 0; i < CampaignModel::RosterSize; ++i)
        if (Campaign().Roster().GetSoldier(i).name == fallen) {
            found = true;
            EXPECT_EQ(Campaign().Roster().GetSoldier(i).status, SoldierRecord::KilledInAction);
            EXPECT_EQ(Campaign().Roster().GetSoldier(i).health, 0);
            // He fell in the frame that ended the mission: his kit stayed on the field all the
            // same, and the campaign screen lists none of it.
            EXPECT_STREQ(Campaign().Roster().GetSoldier(i).itemNames[0], "Knife");
            for (int slot = 1; slot < SoldierRecord::SlotCount; ++slot)
                EXPECT_EQ(CampaignScreen::ItemCaption(Campaign().Roster().GetSoldier(i), slot), "") << "slot " << slot;
        }
    EXPECT_TRUE(found);
    // His death is counted: a man lost, and one squad mate lost for each of the other three.
    EXPECT_GE(Campaign().Scoring().GetCounter(CampaignScore::MenLost), 1);
    EXPECT_GE(Campaign().Scoring().GetCounter(CampaignScore::AISquadmatesLost), 3);

    // The debriefing reveals its lines, a key shows the scores, the next one goes on.
    CampaignDebriefing* debriefing = program.Screens().Get<CampaignDebriefing>();
    program.Turn(2 * Seconds);
    EXPECT_GT(debriefing->GetStep(), 0);
    program.Key(SDL_SCANCODE_SPACE);
    EXPECT_EQ(debriefing->GetStep(), CampaignDebriefing::LastStep);
    const std::int64_t final = debriefing->FinalScore();
    program.Key(SDL_SCANCODE_SPACE);

    EnterHighScoreState* entry = program.Screens().Get<EnterHighScoreState>();
    ASSERT_EQ(program.State(), entry) << "a first score enters the empty table";
    EXPECT_EQ(entry->campaign, firstCampaign);
    EXPECT_EQ(entry->score, final);
    for (SDL_Scancode key : {SDL_SCANCODE_S, SDL_SCANCODE_G, SDL_SCANCODE_T})
        program.Key(key);
    program.Key(SDL_SCANCODE_RETURN);
    EXPECT_TRUE(program.Screens().Get<HighScores>()->IsHighScore(firstCampaign, std::int32_t(final)));

    // Training between campaigns, then the next campaign's briefing.
    ASSERT_EQ(program.State(), program.Screens().Get<RosterTraining>());
    ASSERT_TRUE(program.ClickWidget(program.Screens().Get<RosterTraining>()->GetAutotrainButton()));
    const RosterTraining::Place trained = program.Screens().Get<RosterTraining>()->GetPlace(0);
    ASSERT_NE(trained.soldier, nullptr);
    const float skillBefore = trained.soldier->skills[trained.skill];
    ASSERT_TRUE(program.ClickWidget(program.Screens().Get<RosterTraining>()->GetConfirmButton()));
    EXPECT_GT(trained.soldier->skills[trained.skill], skillBefore);
    ASSERT_EQ(program.State(), program.Screens().Get<Briefing>());
    // The next campaign refills the squad's health, but the dead stay dead: their status keeps
    // them out of the field.
    program.Key(SDL_SCANCODE_RETURN);
    ASSERT_EQ(program.State(), program.Screens().Get<PlanningScreen>());
    for (int i = 0; i < CampaignModel::RosterSize; ++i)
        if (Campaign().Roster().GetSoldier(i).name == fallen) {
            EXPECT_EQ(Campaign().Roster().GetSoldier(i).status, SoldierRecord::KilledInAction);
            EXPECT_FALSE(Campaign().Roster().GetSoldier(i).IsAvailable());
        }
}

// The squad goes into its mission as the roster has it: each soldier in his own model and with his
// own voice, not the mission's.
TEST_F(CampaignPlayTest, TheSquadFightsInItsSoldiersModelsAndVoices)
{
    ASSERT_TRUE(program.BeginCampaign()) << "stopped on another screen";
    const struct {
        const char* model;
        int voice;
    } looks[] = {{"us02", 3}, {"us01", 4}};
    for (int place = 0; place < 2; ++place) {
        SoldierRecord& soldier = Campaign().Roster().GetSoldier(place);
        ASSERT_TRUE(soldier.IsAvailable());
        soldier.modelIndex = Campaign().Roster().FindModelExact(looks[place].model);
        ASSERT_GE(soldier.modelIndex, 0) << looks[place].model << " is a soldier model of the campaign";
        soldier.voiceIndex = looks[place].voice;
    }
    PlanRoute();
    TravelToAMission();
    const Squad* squad = program.mission->roster.localSquad;
    ASSERT_NE(squad, nullptr);
    ASSERT_GE(squad->GetMemberCount(), 2);
    for (int member = 0; member < 2; ++member) {
        const Player* soldier = squad->GetMember(member);
        ASSERT_NE(soldier, nullptr);
        ASSERT_TRUE(soldier->GetModel() && soldier->GetModel()->GetFileEntry());
        const std::string path = soldier->GetModel()->GetFileEntry()->path;
        EXPECT_NE(path.find(std::string("/") + looks[member].model + "_LOD1.gr2"), std::string::npos)
            << program.mission->MissionFile() << ": " << path;
        // Voice sets count from 0, the roster's voices from 1.
        EXPECT_EQ(soldier->GetVoiceSet(), looks[member].voice - 1) << program.mission->MissionFile();
    }
}

// Load on the planning map and on the campaign screen opens the load screen over the campaign:
// its chat line shows when a chat key opens it, and Escape comes back to the screen it was opened
// from with the campaign as it stands (its roster, its clock), writing no quit save.
TEST_F(CampaignPlayTest, LoadOnTheCampaignsScreensCancelsBackToTheCampaignAsItStands)
{
    ASSERT_TRUE(program.BeginCampaign()) << "stopped on another screen";
    std::vector<std::string> names;
    for (int i = 0; i < CampaignModel::RosterSize; ++i)
        names.push_back(Campaign().Roster().GetSoldier(i).name);
    Load* load = program.Screens().Get<Load>();
    const ChatLine& chat = ChatLine::Instance();
    const auto openAndCancel = [&](GameState* screen, const Widget* loadButton) {
        ASSERT_TRUE(program.ClickWidget(loadButton));
        ASSERT_EQ(program.State(), load);
        const auto band = [&] {
            const std::vector<std::uint32_t> frame = ReadFrame(program.application->GetDevice());
            const int top = 600 - ChatLine::BottomOffset;
            return std::vector<std::uint32_t>(frame.begin() + top * 800, frame.begin() + (top + ChatLine::BackgroundHeight) * 800);
        };
        program.Turn();
        const std::vector<std::uint32_t> closed = band();
        program.Key(SDL_SCANCODE_L);
        ASSERT_TRUE(chat.IsOpen());
        EXPECT_STREQ(chat.GetText(), "/tell ");
        program.Turn();
        EXPECT_NE(band(), closed) << "the line typed into is drawn";
        program.Key(SDL_SCANCODE_ESCAPE);
        ASSERT_FALSE(chat.IsOpen());
        ASSERT_EQ(program.State(), load) << "the first Escape closes the line";
        const float clock = Campaign().Travel().GetClock();
        program.Key(SDL_SCANCODE_ESCAPE);
        EXPECT_EQ(program.State(), screen);
        EXPECT_TRUE(Campaign().IsActive());
        // The clock goes on from where it stood (a few frames at a stop), not from a new start.
        EXPECT_NEAR(Campaign().Travel().GetClock(), clock, 0.01f);
        for (int i = 0; i < CampaignModel::RosterSize; ++i)
            EXPECT_EQ(Campaign().Roster().GetSoldier(i).name, names[std::size_t(i)]) << "roster place " << i;
        EXPECT_FALSE(std::filesystem::exists(std::string("Saves/") + Campaign().GetPlan().GetCampaignName() + "-Quit.sav"));
    };
    PlanningScreen* planning = program.Screens().Get<PlanningScreen>();
    openAndCancel(planning, planning->GetLoadButton());
    PlanRoute();
    CampaignScreen* screen = program.Screens().Get<CampaignScreen>();
    program.Turn(Seconds);
    openAndCancel(screen, screen->GetButton(CampaignScreen::LoadGameButton));
}

// The campaign screen keeps the squad place chosen last (the fit-out of place 2 leaves place 2
// chosen), and a waypoint's prompt dropped with I leaves the squad walking on in its speed.
TEST_F(CampaignPlayTest, TheChosenPlaceStaysAndADroppedPromptLeavesTheSquadWalking)
{
    ASSERT_TRUE(program.BeginCampaign()) << "stopped on another screen";
    PlanRoute();
    CampaignScreen* screen = program.Screens().Get<CampaignScreen>();
    EXPECT_EQ(Campaign().screen.selectedPlace, 0);
    ASSERT_TRUE(program.ClickWidget(screen->GetEquipButton(2)));
    ASSERT_EQ(program.State(), program.Screens().Get<PlayerConfig>());
    ASSERT_TRUE(program.ClickWidget(program.Screens().Get<PlayerConfig>()->GetAcceptButton()));
    ASSERT_EQ(program.State(), screen);
    EXPECT_EQ(Campaign().screen.selectedPlace, 2);

    ASSERT_TRUE(program.ClickWidget(screen->GetButton(CampaignScreen::FastSpeedButton)));
    bool arrived = false;
    std::size_t routeLeft = 0;
    float x = 0.0f, y = 0.0f;
    for (int prompt = 0; prompt < 20 && !arrived; ++prompt) {
        ASSERT_TRUE(program.RunUntil([&] { return Campaign().screen.promptShown; }, 120 * Seconds));
        arrived = Campaign().screen.promptKind == CampaignModel::AtObjectivePrompt;
        routeLeft = Campaign().GetPlan().GetRoute().size();
        x = Campaign().Travel().GetSquadX();
        y = Campaign().Travel().GetSquadY();
        program.Key(SDL_SCANCODE_I);
        ASSERT_EQ(program.State(), screen);
        if (Campaign().screen.travelMode != CampaignModel::Fast && !arrived)
            ASSERT_TRUE(program.ClickWidget(screen->GetButton(CampaignScreen::FastSpeedButton)));
    }
    ASSERT_TRUE(arrived) << "the squad reached its first waypoint, the objective";
    EXPECT_EQ(Campaign().screen.travelMode, CampaignModel::Fast) << "the prompt dropped, the squad goes on";
    // On from the objective: away from it, or already at the next point of the route.
    ASSERT_TRUE(program.RunUntil(
        [&] {
            if (Campaign().screen.promptShown && Campaign().screen.promptKind == CampaignModel::RestPrompt)
                program.ClickWidget(screen->GetButton(CampaignScreen::RestNoButton));
            return Campaign().Travel().GetSquadX() != x || Campaign().Travel().GetSquadY() != y ||
                   Campaign().GetPlan().GetRoute().size() < routeLeft;
        },
        10 * Seconds))
        << "the squad walks on";
}

// A mission fought where the squad stands on its origin landing zone: Continue on the debriefing
// reloads the campaign and restarts its mission on the planning map.
TEST_F(CampaignPlayTest, ContinueOnTheOriginLandingZoneRestartsTheMissionOnThePlanningMap)
{
    ASSERT_TRUE(program.BeginCampaign()) << "stopped on another screen";
    PlanRoute();
    const CampaignPlan& plan = Campaign().GetPlan();
    ASSERT_TRUE(plan.IsAtLZ(int(Campaign().Travel().GetSquadX()), int(Campaign().Travel().GetSquadY())));
    ASSERT_TRUE(Campaign().Travel().CanReequip(plan));
    program.mission->SetMissionResult(MissionResult::Won);
    program.application->SetState(program.Screens().Get<Debrief>());
    ASSERT_EQ(program.State(), program.Screens().Get<Debrief>());
    program.Key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(program.State(), program.Screens().Get<PlanningScreen>());
    EXPECT_TRUE(Campaign().IsActive());
}

// Quitting a campaign mission through the escape menu's Exit: the campaign's quit save keeps each
// soldier's roster place with the health he left the mission with, a wounded one with his wound,
// and Continue on the main menu brings the roster back so.
TEST_F(CampaignPlayTest, ExitFromTheEscapeMenuKeepsTheSquadsHealthForTheContinuedCampaign)
{
    ASSERT_TRUE(program.BeginCampaign()) << "stopped on another screen";
    PlanRoute();
    TravelToAMission();
    MissionState* mission = program.mission;
    const Squad* squad = mission->roster.localSquad;
    ASSERT_NE(squad, nullptr);
    ASSERT_GE(squad->GetMemberCount(), 2);
    Player* wounded = squad->GetMember(1);
    wounded->TakeDamage(30, wounded->position, Vector3(0.0f, 0.0f, 1.0f), nullptr, -1, -1, true);
    program.Turn(3);
    ASSERT_GT(wounded->health, 0);
    ASSERT_LT(wounded->health, 100);
    std::vector<std::pair<int, int>> expected; // roster place, health
    for (int i = 0; i < squad->GetMemberCount(); ++i) {
        const Player* soldier = squad->GetMember(i);
        expected.emplace_back(squad->setup.members[soldier->GetSquadSlot()], int(soldier->health));
    }

    program.Key(SDL_SCANCODE_ESCAPE);
    EscMenu* menu = program.Screens().Get<EscMenu>();
    ASSERT_EQ(program.State(), menu);
    ASSERT_TRUE(program.ClickWidget(menu->GetButton(EscMenu::Exit)));
    MainMenu* mainMenu = program.Screens().Get<MainMenu>();
    ASSERT_EQ(program.State(), mainMenu);
    EXPECT_FALSE(mission->IsLevelLoaded());
    ASSERT_TRUE(program.ClickWidget(mainMenu->GetButton(MainMenu::ContinueCampaignButton)));
    // The campaign goes on in the mission it was quit in.
    ASSERT_EQ(program.State(), mission) << programrun::ReadFile("q3D.log");
    EXPECT_TRUE(Campaign().IsActive());
    for (const auto& [place, health] : expected)
        EXPECT_EQ(Campaign().Roster().GetSoldier(place).health, health) << "roster place " << place;
    EXPECT_LT(expected[1].second, 100);
}

// A campaign mission quit through the escape menu and taken up again by a fresh program (Continue
// on its main menu) still answers to the campaign when it ends: the squad that fell in it is
// counted killed, and the mission lost.
TEST_F(CampaignPlayTest, AMissionContinuedByAFreshProgramCountsForTheCampaignWhenItEnds)
{
    ASSERT_TRUE(program.BeginCampaign()) << "stopped on another screen";
    PlanRoute();
    TravelToAMission();
    program.Key(SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(program.State(), program.Screens().Get<EscMenu>());
    ASSERT_TRUE(program.ClickWidget(program.Screens().Get<EscMenu>()->GetButton(EscMenu::Exit)));
    ASSERT_EQ(program.State(), program.Screens().Get<MainMenu>());

    // The program ends and starts again: nothing of the campaign is left but its quit save.
    ASSERT_EQ(program.ShutDown(), 0);
    ASSERT_TRUE(program.Start("-win -w 800 -h 600 -nosound")) << programrun::ReadFile("q3D.log");
    ASSERT_TRUE(program.ReachMainMenu());
    ASSERT_TRUE(program.ClickWidget(program.Screens().Get<MainMenu>()->GetButton(MainMenu::ContinueCampaignButton)));
    MissionState* mission = program.mission;
    ASSERT_EQ(program.State(), mission) << programrun::ReadFile("q3D.log");
    ASSERT_TRUE(Campaign().IsActive());
    const Squad* squad = mission->roster.localSquad;
    ASSERT_NE(squad, nullptr);
    std::vector<int> places;
    for (int m = 0; m < squad->GetMemberCount(); ++m)
        places.push_back(squad->setup.members[squad->GetMember(m)->GetSquadSlot()]);
    const int kind = mission->CampaignMissionKind();
    const int destroyed = Campaign().Scoring().GetCounter(CampaignScore::TimesSquadDestroyed);

    for (int m = 0; m < squad->GetMemberCount(); ++m)
        if (Player* member = squad->GetMember(m))
            member->TakeDamage(1000, member->position, Vector3(0.0f, 0.0f, 1.0f), nullptr, -1, -1, true);
    ASSERT_TRUE(program.RunUntil([&] { return mission->GetMissionResult() == MissionResult::Lost; }, 10 * Seconds));
    for (const int place : places)
        EXPECT_EQ(Campaign().Roster().GetSoldier(place).status, SoldierRecord::KilledInAction) << "roster place " << place;
    EXPECT_EQ(Campaign().Scoring().GetCounter(CampaignScore::TimesSquadDestroyed), destroyed + 1);
    const int failed = kind == CampaignModel::BattleMap ? CampaignScore::BattleMapsFailed
                       : kind == CampaignModel::LZMap   ? CampaignScore::LZMapsFailed
                                                        : CampaignScore::MissionsFailed;
    EXPECT_EQ(Campaign().Scoring().GetCounter(failed), 1) << "mission kind " << kind;
}

// A lost campaign mission's Escape opens the in-game menu; its Exit goes back to the campaign.
// With the whole squad fallen the campaign's mission starts again from its planning map.
TEST_F(CampaignPlayTest, EscapeOnALostMissionOpensTheMenuWhoseExitContinuesTheCampaign)
{
    ASSERT_TRUE(program.BeginCampaign()) << "stopped on another screen";
    PlanRoute();
    TravelToAMission();
    MissionState* mission = program.mission;
    ASSERT_NE(mission->roster.localSquad, nullptr);
    for (int m = 0; m < mission->roster.localSquad->GetMemberCount(); ++m)
        if (Player* member = mission->roster.localSquad->GetMember(m))
            member->TakeDamage(1000, member->position, Vector3(0.0f, 0.0f, 1.0f), nullptr, -1, -1, true);
    ASSERT_TRUE(program.RunUntil([&] { return mission->GetMissionResult() == MissionResult::Lost; }, 10 * Seconds));
    program.Turn(3);
    program.Key(SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(program.RunUntil([&] { return program.State() != mission; }, 10 * Seconds));
    ASSERT_EQ(program.State(), program.Screens().Get<EscMenu>());
    ASSERT_TRUE(program.ClickWidget(program.Screens().Get<EscMenu>()->GetButton(EscMenu::Exit)));
    EXPECT_EQ(program.State(), program.Screens().Get<PlanningScreen>());
    EXPECT_TRUE(Campaign().IsActive());
    EXPECT_STREQ(program.application->GetCenterMessage(),
                 "Your squad flies back to base and attempts the mission again.");
}

} // namespace
