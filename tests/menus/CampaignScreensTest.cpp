// The campaign's screens on the real application with the demo data: the debriefing's reveal,
// the training screen's places and the fit-out's refusals.
#include "app/program/ScreenTable.h"
#include "tests/menus/FrontEndFixture.h"

#include "app/framework/ScrollBar.h"
#include "campaign/medals/MedalTable.h"
#include "campaign/roster/SoldierRecord.h"
#include "engine/core/q3DError.h"
#include "engine/font/BitmapFont.h"
#include "menus/campaign/CampaignAccess.h"
#include "menus/campaign/CampaignDebriefing.h"
#include "menus/campaign/MedalIcons.h"
#include "menus/campaign/PictureCache.h"
#include "menus/campaign/SoundCache.h"
#include "menus/campaign/RosterSelection.h"
#include "menus/campaign/RosterTraining.h"
#include "menus/flow/Briefing.h"
#include "menus/common/ShowMovieState.h"
#include "menus/flow/PlayerConfig.h"
#include "menus/front/MainMenu.h"
#include "menus/front/HighScores.h"
#include "mission/MissionState.h"
#include "mission/rules/SquadSetup.h"
#include "renderer/Device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class CampaignScreens : public FrontEndTest {
protected:
    void SetUp() override
    {
        Start(800, 600);
        Campaign().GetModel().ClearRoster();
    }
};

TEST_F(CampaignScreens, TheDebriefingRevealsACounterABeatThenJumpsToTheBonuses)
{
    CampaignModel& campaign = Campaign().GetModel();
    campaign.Scoring().AddStat(CampaignScore::MissionsCompleted, 1.0f);
    campaign.Scoring().AddStat(CampaignScore::EnemiesKilled, 3.0f);
    ASSERT_EQ(campaign.Scoring().CountNonZeroCounters(), 2);
    CampaignDebriefing* debriefing = Screens().Get<CampaignDebriefing>();
    application->SetState(debriefing);
    ASSERT_EQ(application->GetState(), debriefing);
    EXPECT_EQ(debriefing->GetStep(), 0);

    // A frame longer than a quarter second counts as a millisecond.
    debriefing->StepReveal(0.3f);
    EXPECT_NEAR(debriefing->GetTimer(), 0.499f, 1e-5f);
    debriefing->StepReveal(0.25f);
    EXPECT_EQ(debriefing->GetStep(), 0);
    debriefing->StepReveal(0.25f);
    EXPECT_EQ(debriefing->GetStep(), 1);
    debriefing->StepReveal(0.25f);
    debriefing->StepReveal(0.25f);
    EXPECT_EQ(debriefing->GetStep(), CampaignDebriefing::BonusStep) << "both counters shown, on to the bonuses";
    // A key shows the scores at once; the screen stays for the next key.
    PushKey(SDL_SCANCODE_SPACE);
    EXPECT_EQ(debriefing->GetStep(), CampaignDebriefing::LastStep);
    EXPECT_EQ(application->GetState(), debriefing);
    Turn();
}

// The campaign's score is multiplied by the difficulty the player chose in the options: 1001
// points stay 1001 on Easy, become 1202 on Medium and 1502 on Hard, raised to whole points.
TEST_F(CampaignScreens, TheDebriefingScoresAtTheDifficultyChosenInTheOptions)
{
    const struct {
        int difficulty;
        std::int64_t final;
    } cases[] = {{0, 1001}, {1, 1202}, {2, 1502}};
    for (const auto& c : cases) {
        CampaignModel& campaign = CurrentCampaign(Screens().Context());
        campaign.Scoring().Restart(0);
        campaign.Scoring().ClearBonusFlags();
        campaign.Scoring().ClearSquadKilledFlag();
        campaign.Scoring().AddStat(CampaignScore::MissionsCompleted, 2.0f);
        campaign.Scoring().AddStat(CampaignScore::EnemiesKilled, 1.0f);
        campaign.Scoring().AddStat(CampaignScore::HealthLost, 99.0f);
        ASSERT_EQ(campaign.Scoring().ComputeScore() + campaign.Scoring().SumScoreBonuses(), 1001);
        PartsOptions().SetOption(Options::Difficulty, c.difficulty);
        CampaignDebriefing* debriefing = Screens().Get<CampaignDebriefing>();
        application->SetState(debriefing);
        ASSERT_EQ(application->GetState(), debriefing);
        EXPECT_EQ(debriefing->FinalScore(), c.final) << "difficulty " << c.difficulty;
        EXPECT_EQ(campaign.Scoring().GetDifficulty(), c.difficulty);
        application->SetState(Screens().Get<MainMenu>());
    }
    PartsOptions().SetOption(Options::Difficulty, 1);
}

// A new game's squad members start from the campaign's default loadout; in a network game, hosted
// or joined, its primary and secondary weapons are taken out and the rest stays.
TEST_F(CampaignScreens, ANetworkGamesSquadStartsFromTheDefaultLoadoutWithoutWeapons)
{
    Campaign().LoadCampaignData();
    MissionState* mission = &Mission();
    const struct {
        NetworkRole role;
        const char* names[6];
    } cases[] = {
        {NetworkRole::SinglePlayer, {"Knife", "M4", "Pistol", "Frag Grenade", "First Aid Kit", "Binoculars"}},
        // The knife is a secondary weapon of these definitions: it goes too (a soldier made
        // without one is given one).
        {NetworkRole::Host, {"", "", "", "Frag Grenade", "First Aid Kit", "Binoculars"}},
        {NetworkRole::Client, {"", "", "", "Frag Grenade", "First Aid Kit", "Binoculars"}},
    };
    for (const auto& c : cases) {
        mission->session.SetRole(c.role);
        mission->ResetPlayers();
        for (int member = 0; member < SquadSetup::MemberCount; ++member)
            for (int slot = 0; slot < SquadSetup::ItemsPerMember; ++slot)
                EXPECT_STREQ(mission->roster.localSetup.itemNames[member][slot], c.names[slot])
                    << "role " << int(c.role) << ", member " << member << ", slot " << slot;
    }
    mission->session.SetRole(NetworkRole::SinglePlayer);
}

// The final score is the closed campaign's: leaving the debriefing and coming back keeps it, and
// once continuing has restarted the campaign the screen and the high-score entry still agree on it.
TEST_F(CampaignScreens, TheDebriefingsFinalScoreStaysTheClosedCampaigns)
{
    CampaignModel& campaign = CurrentCampaign(Screens().Context());
    campaign.Scoring().AddStat(CampaignScore::MissionsCompleted, 1.0f);
    campaign.Scoring().AddStat(CampaignScore::EnemiesKilled, 3.0f);
    const auto reckon = [&] {
        return campaign.Scoring().ApplyDifficultyMultiplier(campaign.Scoring().SumScoreBonuses() +
                                                            campaign.Scoring().ComputeScore());
    };
    const std::int64_t closed = reckon();
    CampaignDebriefing* debriefing = Screens().Get<CampaignDebriefing>();
    application->SetState(debriefing);
    ASSERT_EQ(application->GetState(), debriefing);
    EXPECT_EQ(debriefing->FinalScore(), closed);

    application->SetState(Screens().Get<RosterTraining>());
    application->SetState(debriefing);
    EXPECT_EQ(debriefing->FinalScore(), closed) << "back on the screen";

    PushKey(SDL_SCANCODE_SPACE);
    ASSERT_EQ(debriefing->GetStep(), CampaignDebriefing::LastStep);
    PushKey(SDL_SCANCODE_SPACE);
    ASSERT_NE(application->GetState(), debriefing);
    ASSERT_NE(reckon(), closed) << "the campaign restarted: its tallies are new";
    EXPECT_EQ(debriefing->FinalScore(), closed);
    EXPECT_EQ(Screens().Get<EnterHighScoreState>()->score, closed);
}

// The name entry after the last campaign hands over to the ending movie, which ends on the main
// menu: the high-score table is the main menu's screen, not a step of the campaign's end, and it
// holds the name entered.
TEST_F(CampaignScreens, AfterTheLastCampaignTheNameEntryGoesOnToTheEndingMovieAndTheMainMenu)
{
    CampaignModel& campaign = CurrentCampaign(Screens().Context());
    campaign.GetPlan().SetCampaign("Campaign3", false, campaign.GetRandom());
    campaign.Scoring().AddStat(CampaignScore::MissionsCompleted, 1.0f);
    campaign.Scoring().AddStat(CampaignScore::EnemiesKilled, 3.0f);
    CampaignDebriefing* debriefing = Screens().Get<CampaignDebriefing>();
    application->SetState(debriefing);
    ASSERT_EQ(application->GetState(), debriefing);
    PushKey(SDL_SCANCODE_SPACE);
    const std::int64_t final = debriefing->FinalScore();
    PushKey(SDL_SCANCODE_SPACE);
    EnterHighScoreState* entry = Screens().Get<EnterHighScoreState>();
    ASSERT_EQ(application->GetState(), entry) << "a score of " << final << " enters the default table";
    EXPECT_EQ(entry->campaign, "Campaign3");
    for (SDL_Scancode key : {SDL_SCANCODE_E, SDL_SCANCODE_N, SDL_SCANCODE_D})
        PushKey(key);
    PushKey(SDL_SCANCODE_RETURN);
    ShowMovieState* movie = Screens().Get<ShowMovieState>();
    ASSERT_EQ(application->GetState(), movie);
    EXPECT_STREQ(movie->moviePath, "Movies/ending.avi");
    PushKey(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(application->GetState(), Screens().Get<MainMenu>());
    const HighScores::Table* table = Screens().Get<HighScores>()->FindTable("Campaign3");
    ASSERT_NE(table, nullptr);
    bool entered = false;
    for (const HighScores::Entry& row : *table)
        entered = entered || (row.name == "end" && row.score == std::int32_t(final));
    EXPECT_TRUE(entered);
}

TEST_F(CampaignScreens, TrainingPlacesMarkTheirSoldiersAndConfirmingTrainsThem)
{
    CampaignModel& campaign = Campaign().GetModel();
    for (int i = 0; i < 3; ++i) {
        SoldierRecord& soldier = campaign.Roster().GetSoldier(i);
        soldier.Clear();
        soldier.status = SoldierRecord::Ready;
        soldier.morale = 8.0f;
    }
    campaign.Roster().GetSoldier(1).skills[SoldierRecord::Medicine] = 0.9f;
    RosterTraining* training = Screens().Get<RosterTraining>();
    training->ClearPlaces();
    application->SetState(training);
    ASSERT_EQ(application->GetState(), training);
    Turn();
    // An empty place asks the roster for a soldier, which comes back into the place.
    PushClick(training->GetPlaceCell(0));
    RosterSelection* roster = Screens().Get<RosterSelection>();
    ASSERT_EQ(application->GetState(), roster);
    EXPECT_EQ(roster->GetSoldier(), nullptr);
    EXPECT_EQ(roster->GetDismissButton(), nullptr) << "no dismissal from the training screen";
    PushClickAt(roster->SlotX(1) + 10, roster->SlotY() + 10);
    ASSERT_EQ(roster->GetSoldier(), &campaign.Roster().GetSoldier(1));
    PushClick(roster->GetAcceptButton());
    ASSERT_EQ(application->GetState(), training);
    ASSERT_EQ(training->GetPlace(0).soldier, &campaign.Roster().GetSoldier(1));
    EXPECT_EQ(campaign.Roster().GetSoldier(1).status, SoldierRecord::InTraining);
    Turn();
    EXPECT_TRUE(training->GetArrow(0, true)->visible);
    EXPECT_FALSE(training->GetArrow(1, true)->visible);
    // The skill's name stands between its arrows, covered by neither.
    const Widget* left = training->GetArrow(0, false);
    const Widget* right = training->GetArrow(0, true);
    EXPECT_GE(training->SkillTextX(0), left->x + left->width);
    BitmapFont* font = application->GetFont(Application::CourierMedium);
    const std::string shortest = std::string(GetSkillInfo(training->GetPlace(0).skill).name) + " (0->0)";
    EXPECT_GE(right->x, training->SkillTextX(0) + int(float(font->GetTextWidth(shortest.c_str())) * 0.5f));

    // The right arrow steps the skill on, from the last to the first.
    const int skill = training->GetPlace(0).skill;
    PushClick(training->GetArrow(0, true));
    EXPECT_EQ(training->GetPlace(0).skill, (skill + 1) % SoldierRecord::SkillCount);
    PushClick(training->GetArrow(0, false));
    EXPECT_EQ(training->GetPlace(0).skill, skill);

    const float before = campaign.Roster().GetSoldier(1).skills[skill];
    PushClick(training->GetConfirmButton());
    EXPECT_EQ(application->GetState(), Screens().Get<Briefing>());
    EXPECT_GT(campaign.Roster().GetSoldier(1).skills[skill], before);
    EXPECT_FLOAT_EQ(campaign.Roster().GetSoldier(1).morale, 6.0f) << "a trainee loses a quarter of its morale";
    EXPECT_EQ(campaign.Roster().GetSoldier(1).status, SoldierRecord::Ready);
    EXPECT_FLOAT_EQ(campaign.Roster().GetSoldier(0).morale, 10.0f) << "the others go on leave";
}

// A soldier with more medals than his row shows: the row stands at 90 + 130 k with its scroll bar
// 64 below; scrolled on, the campaign medal is hidden and as many of the others are skipped.
TEST_F(CampaignScreens, ScrollingTheDebriefingsMedalsHidesTheCampaignMedalAndSkipsAsMany)
{
    CampaignModel& campaign = Campaign().GetModel();
    campaign.Scoring().Restart(0);
    campaign.Scoring().AddStat(CampaignScore::EnemiesKilled, 1000.0f);
    campaign.Scoring().CountMeleeKill(0);
    campaign.Scoring().CountExplosiveKill(0);
    SoldierRecord& soldier = campaign.Roster().GetSoldier(0);
    soldier.status = SoldierRecord::Injured;
    int best = -1;
    for (int medal = SoldierRecord::Gold; medal >= SoldierRecord::Bronze && best < 0; --medal)
        if (campaign.IsMedalEarned(medal, 0))
            best = medal;
    ASSERT_GE(best, 0);
    std::vector<std::string> others;
    for (int medal = SoldierRecord::WoundMedal; medal <= SoldierRecord::MedalOfMud; ++medal)
        if (campaign.IsMedalEarned(medal, 0))
            others.push_back(MedalTable::DescribeForDebriefing(medal, std::min(soldier.medals[medal] + 1, 3)));
    ASSERT_GE(others.size(), 5u);

    CampaignDebriefing* debriefing = Screens().Get<CampaignDebriefing>();
    application->SetState(debriefing);
    ASSERT_EQ(application->GetState(), debriefing);
    ScrollBar* bar = debriefing->GetMedalBar(0);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetCount(), int(others.size()) + 1);
    EXPECT_EQ(bar->x, debriefing->X0() + 114);
    EXPECT_EQ(bar->y, debriefing->Y0() + 154);
    for (int place = 0; place < CampaignDebriefing::SquadSlots; ++place)
        EXPECT_EQ(debriefing->GetMedalTip(place, 0)->y, debriefing->Y0() + 102 + 130 * place);

    const auto shown = [&] {
        Turn();
        std::vector<std::string> tips;
        for (int i = 0; i < CampaignDebriefing::MedalTips; ++i)
            tips.push_back(debriefing->GetMedalTip(0, i)->tooltip);
        return tips;
    };
    EXPECT_EQ(shown(), (std::vector<std::string>{MedalTable::DescribeForDebriefing(best, soldier.medals[best] + 1),
                                                 others[0], others[1], others[2]}));
    bar->SetPosition(1);
    EXPECT_EQ(shown(), (std::vector<std::string>{others[1], others[2], others[3], others[4]}));
}

// A medal's caption is drawn black on the panel, and the font it shares with the screen keeps the
// colour the screen gave it: the lines drawn after the first medal stay readable.
TEST_F(CampaignScreens, TheDebriefingsMedalsKeepTheFontsColour)
{
    BitmapFont* font = application->GetFont(Application::CourierMedium);
    ASSERT_NE(font, nullptr);
    MedalIcons icons(*application);
    for (int times : {1, 3}) {
        SCOPED_TRACE(times);
        font->red = 0.0f;
        font->green = 0.25f;
        font->blue = 0.5f;
        ASSERT_GT(icons.Draw(100, 100, SoldierRecord::Gold, times, false), 0);
        ASSERT_STRNE(MedalTable::GetCaption(SoldierRecord::Gold, times), "");
        EXPECT_EQ(font->red, 0.0f);
        EXPECT_EQ(font->green, 0.25f);
        EXPECT_EQ(font->blue, 0.5f);
    }
    icons.Release();
}

} // namespace

// The campaign screen loads the random events' icons and the waypoints' sounds as it comes up:
// one that is missing is an error naming it, not a blank prompt or a silence later.
TEST_F(CampaignScreens, AMissingEventIconOrWaypointSoundIsAnErrorNamingIt)
{
    PictureCache pictures(*application);
    SoundCache sounds(*application);
    EXPECT_NE(pictures.Require("GameData/Menus/Campaign/EventAtLZ.tga"), nullptr);
    for (const char* none : {"", "None", "Sound/buzzer.wav"})
        EXPECT_NO_THROW(sounds.Require(none)) << none;
    const struct {
        const char* path;
        bool picture;
        const char* message;
    } missing[] = {
        {"GameData/Menus/Campaign/NoSuchEvent.tga", true, "NoSuchEvent.tga"},
        {"Sound/NoSuchCue.wav", false, "Can't load Sound/NoSuchCue.wav: the file is missing"},
    };
    for (const auto& c : missing) {
        try {
            if (c.picture)
                pictures.Require(c.path);
            else
                sounds.Require(c.path);
            ADD_FAILURE() << c.path << " loaded";
        } catch (const q3DError& error) {
            EXPECT_NE(std::string(error.GetText()).find(c.message), std::string::npos) << error.GetText();
        }
    }
}

// The campaign's planning map broken after it was chosen (a terrain raster one byte short): the
// reload that losing the whole squad runs tells it for ten seconds, lets the plan go and brings
// the main menu, rather than ending the program.
TEST_F(CampaignScreens, APlanningMapThatFailsToReloadIsToldAndTheMainMenuReturns)
{
    const ScreenContext& context = Screens().Context();
    ChooseCampaign(context, "Campaign1");
    CampaignModel& campaign = CurrentCampaign(context);
    ASSERT_TRUE(campaign.GetPlan().GetMap().IsLoaded());
    ASSERT_FALSE(campaign.Roster().HasAvailableSquad());

    // The test's own copy of the map folder, every file linked but the speed raster.
    namespace fs = std::filesystem;
    const fs::path data = fs::read_symlink(folder / "Maps");
    fs::remove(folder / "Maps");
    const auto copyLinked = [](const fs::path& from, const fs::path& to) {
        fs::create_directory(to);
        for (const fs::directory_entry& entry : fs::directory_iterator(from))
            fs::create_symlink(entry.path(), to / entry.path().filename());
    };
    copyLinked(data, folder / "Maps");
    fs::remove(folder / "Maps/Campaign1");
    copyLinked(data / "Campaign1", folder / "Maps/Campaign1");
    fs::remove(folder / "Maps/Campaign1/Map");
    copyLinked(data / "Campaign1/Map", folder / "Maps/Campaign1/Map");
    const fs::path raster = folder / "Maps/Campaign1/Map/TerrainSpeed.raw";
    const std::uintmax_t size = fs::file_size(raster);
    fs::remove(raster);
    {
        std::ofstream shorter(raster, std::ios::binary);
        shorter << std::string(std::size_t(size - 1), '\x80');
    }

    application->ClearMessages();
    bool switched = false;
    ASSERT_NO_THROW(switched = HandleSquadLost(context));
    EXPECT_TRUE(switched);
    EXPECT_EQ(application->GetState(), Screens().Get<MainMenu>());
    EXPECT_FALSE(campaign.GetPlan().GetMap().IsLoaded());
    ASSERT_FALSE(application->GetNotices().empty());
    const Application::Notice& notice = application->GetNotices().back();
    EXPECT_EQ(notice.text, "TerrainSpeed.raw is not long enough.  Image dimensions probably do not match map.tga");
    EXPECT_EQ(notice.time, 10000);
}
