// The campaign's screens as a player sees and hears them, on the demo campaign through the real
// window procedure: what the briefing says aloud, what the campaign screen's events sound like,
// what the portraits and the squad panel show, and a campaign's own missions among the user
// missions. Pixels are read back from the back buffer, sound from the loopback output.
#include "app/program/ScreenTable.h"
#include "tests/menus/FrontEndFixture.h"
#include "tests/menus/DemoDataPicture.h"

#include "app/framework/Options.h"
#include "app/framework/OptionsTables.h"
#include "app/framework/ScrollBar.h"
#include "app/framework/TextLabel.h"
#include "engine/font/BitmapFont.h"
#include "menus/campaign/CampaignAccess.h"
#include "menus/campaign/CampaignScreen.h"
#include "menus/campaign/PlanningScreen.h"
#include "menus/campaign/RosterSelection.h"
#include "menus/common/ModelPreview.h"
#include "menus/common/ShowImageState.h"
#include "menus/flow/Briefing.h"
#include "menus/flow/PlayerConfig.h"
#include "menus/flow/ScrollText.h"
#include "menus/front/Bio.h"
#include "menus/front/HighScores.h"
#include "menus/front/MainMenu.h"
#include "menus/front/UserMissions.h"
#include "mission/input/ChatLine.h"
#include "mission/MissionState.h"
#include "renderer/Device.h"
#include "tests/platform/audio/WaveFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class CampaignMenus : public FrontEndTest {
protected:
    // New Campaign from the main menu, past its explanation, to the campaign's briefing; the
    // music stopped so that only what the screens play is heard.
    void StartCampaign(int width, int height)
    {
        Start(width, height);
        OpenSound(Rate);
        MainMenu* menu = Screens().Get<MainMenu>();
        application->SetState(menu);
        Turn();
        PushKey(SDL_SCANCODE_RETURN);
        for (int i = 0; i < 3 && application->GetState() != Screens().Get<Briefing>(); ++i)
            PushKey(SDL_SCANCODE_RETURN);
        ASSERT_EQ(application->GetState(), Screens().Get<Briefing>());
        application->StopMusic();
    }

    // The campaign screen over the running campaign, quiet.
    CampaignScreen* OpenCampaignScreen()
    {
        CampaignScreen* screen = Screens().Get<CampaignScreen>();
        application->SetState(screen);
        EXPECT_EQ(application->GetState(), screen);
        application->StopMusic();
        Turn();
        return screen;
    }

    double Loudness(int ms = 150) { return wavefixtures::ChannelRms(Mix(ms), 0); }

    // Whether some pixel of the rectangle has the colour.
    bool AnyPixel(int left, int top, int width, int height, std::uint32_t colour)
    {
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x)
                if (BackBufferPixel(x, y) == colour)
                    return true;
        return false;
    }

    // A vertical bar's thumb stands at the top of its track: the thumb's place differs from the
    // bare track, and the track's middle is bare.
    void ExpectThumbAtTop(int barX, int barY, int length)
    {
        const int x = barX + 9;
        const std::uint32_t track = BackBufferPixel(x, barY + length - 30);
        EXPECT_NE(BackBufferPixel(x, barY + 16 + 4), track) << "no thumb at the top of the track";
        EXPECT_EQ(BackBufferPixel(x, barY + length / 2 - 8 + 4), track) << "a thumb in the middle of the track";
    }
};

TEST_F(CampaignMenus, TheBriefingSpeaksTheCampaignAndItsShortTextScrollsFromTheTop)
{
    StartCampaign(1024, 768);
    Briefing* briefing = Screens().Get<Briefing>();
    ASSERT_TRUE(briefing->IsCampaignBriefing());
    EXPECT_EQ(briefing->GetVoiceOver(), "Sound/Briefings/Campaign1.ogg");
    Turn();
    EXPECT_GT(Loudness(400), 300.0) << "the spoken briefing is heard";

    // The demo briefing is two lines: the bar's thumb stands at the top, not in the middle.
    const int x0 = (1024 - 800) / 2, y0 = (768 - 600) / 2;
    ScrollText* text = briefing->GetScrollText();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Bar().GetPosition(), 0);
    ExpectThumbAtTop(x0 + 580, y0 + 112, 410);

    // Leaving the screen silences it.
    PushKey(SDL_SCANCODE_RETURN);
    EXPECT_NE(application->GetState(), briefing);
    EXPECT_TRUE(briefing->GetVoiceOver().empty());
    application->StopMusic();
    Mix(50);
    EXPECT_LT(Loudness(), 1.0);
}

// The planning map's briefing text stands on its dark block, in the box's full height.
TEST_F(CampaignMenus, ThePlanningTextStandsOnItsDarkBlock)
{
    StartCampaign(800, 600);
    PushKey(SDL_SCANCODE_RETURN);
    ASSERT_EQ(application->GetState(), Screens().Get<PlanningScreen>());
    Turn();
    // The demo's block (0x283020), below the short briefing's lines and at the box's foot.
    constexpr int boxX = 464 + 60, boxY = 230;
    for (const int y : {boxY + 150, boxY + 298})
        EXPECT_EQ(BackBufferPixel(boxX + 100, y), 0x283020u) << "row " << y;
    EXPECT_NE(BackBufferPixel(boxX + 100, boxY + 302), 0x283020u) << "the block ends with the box";
}

TEST_F(CampaignMenus, EventsAndWaypointsAreHeardWhenTheyHappen)
{
    StartCampaign(800, 600);
    CampaignModel& campaign = Campaign().GetModel();
    CampaignScreen* screen = OpenCampaignScreen();
    // A table that draws a resupply at its first minute, every time.
    campaign.Events().GetTable().Parse("1\n2\n0\n0\n0\n0\n0\nNone\nSound/Events/Resupply.wav\n5\n1\n1\n1\n1\n1\n",
                                     campaign.GetRandom());
    Mix(50);
    EXPECT_LT(Loudness(), 1.0) << "nothing sounds while the squad stands";
    PushClick(screen->GetButton(CampaignScreen::RestButton));
    // Without a picture the resupply comes without a prompt, but it is heard.
    EXPECT_FALSE(campaign.screen.promptShown);
    EXPECT_GT(Loudness(), 1000.0) << "the event's sound plays";

    // A table that never draws; the squad walks to the objective, whose sound plays on arrival.
    campaign.Events().GetTable().Parse("100000\n100001\n1\n1\n1\n1\n1\n", campaign.GetRandom());
    campaign.screen.promptShown = false;
    campaign.screen.promptKind = CampaignModel::NoPrompt;
    Turn();
    Mix(400);
    const int objective = [&] {
        const auto& events = campaign.GetPlan().GetEvents();
        for (std::size_t i = 0; i < events.size(); ++i)
            if (events[i].type == MapPoint::Objective)
                return int(i);
        return -1;
    }();
    ASSERT_GE(objective, 0);
    MapPoint point = campaign.GetPlan().GetEvents()[std::size_t(objective)];
    point.type = MapPoint::RoutePoint;
    campaign.GetPlan().GetRoute() = {point};
    // A short walk, over before the evening.
    campaign.Travel().SetSquadPosition(float(point.x - 4), float(point.y));
    PushClick(screen->GetButton(CampaignScreen::FastSpeedButton));
    int frames = 0;
    while (!campaign.screen.promptShown && frames++ < 300) {
        Turn();
        if (!campaign.screen.promptShown) {
            EXPECT_LT(Loudness(20), 1.0) << "heard before arriving, frame " << frames;
        }
    }
    ASSERT_TRUE(campaign.screen.promptShown) << "the squad reached the objective";
    EXPECT_EQ(campaign.screen.promptKind, CampaignModel::AtObjectivePrompt);
    EXPECT_GT(Loudness(), 1000.0) << "the objective's sound plays";
}

// A change of the going shows its picture, and holds on after the prompt.
TEST_F(CampaignMenus, HardGoingIsShownWithItsPictureAndSlowsTheSquadAfterwards)
{
    StartCampaign(800, 600);
    CampaignModel& campaign = Campaign().GetModel();
    CampaignScreen* screen = OpenCampaignScreen();
    // The demo campaign's own picture for it; a table that draws it at its first minute.
    const std::string picture = "GameData/Menus/Campaign/EventHardGoing.tga";
    campaign.Events().GetTable().Parse("1\n2\n0\n0\n0\n0\n0\n" + picture + "\nNone\n1\n1\n1\n1\n1\n1\n",
                                     campaign.GetRandom());
    PushClick(screen->GetButton(CampaignScreen::RestButton));
    ASSERT_TRUE(campaign.screen.promptShown) << "the hard going came up";
    EXPECT_EQ(campaign.Events().GetPendingEventType(), 1);
    // The picture in the middle of the screen (the screen's first-visit hint, shown over the
    // middle too, put away): a card of its brown with its words in light letters.
    application->ClearCenterMessage();
    Turn();
    const Picture card = ReadTga(picture);
    ASSERT_GE(card.width, 300);
    ASSERT_GE(card.height, 200);
    const int left = 400 - card.width / 2, top = 300 - card.height / 2;
    EXPECT_EQ(BackBufferPixel(left + 10, top + 10), 0x806040u);
    int letters = 0;
    for (int y = top; y < top + card.height; ++y)
        for (int x = left; x < left + card.width; ++x)
            letters += LightPixel(0xFF000000u | BackBufferPixel(x, y));
    EXPECT_GT(letters, 200) << "the card's words";
    // The mark of the chosen speed under its button is hidden with the button under the prompt;
    // the same frame without the prompt shows it.
    const int mode = campaign.screen.travelMode;
    campaign.screen.travelMode = CampaignModel::Slow;
    const Widget* slow = screen->GetButton(CampaignScreen::SlowSpeedButton);
    const auto markShown = [&] {
        application->Draw();
        return AnyPixel(slow->x, slow->y + slow->height + 1, slow->width, 1, 0xFFD040u);
    };
    EXPECT_FALSE(markShown());
    campaign.screen.promptShown = false;
    EXPECT_TRUE(markShown());
    campaign.screen.promptShown = true;
    campaign.screen.travelMode = mode;
    // Any key goes on; the slow going stays in force.
    PushKey(SDL_SCANCODE_SPACE);
    EXPECT_FALSE(campaign.screen.promptShown);
    EXPECT_EQ(application->GetState(), screen);
    EXPECT_EQ(campaign.Events().GetPendingEventType(), 1);

    // An easy going without a picture comes with no prompt: it holds on all the same.
    campaign.Events().GetTable().Parse("1\n2\n0\n0\n0\n0\n0\nNone\nNone\n2\n1\n1\n1\n1\n1\n", campaign.GetRandom());
    PushClick(screen->GetButton(CampaignScreen::RestButton));
    for (int i = 0; i < 30 && campaign.Events().GetPendingEventType() != 2; ++i)
        Turn();
    EXPECT_EQ(campaign.Events().GetPendingEventType(), 2);
    EXPECT_FALSE(campaign.screen.promptShown);
    EXPECT_EQ(application->GetState(), screen);
}

// Back on the campaign screen after a mission failed at its objective, the campaign mission
// restarts on the planning map; when no reserve stands behind the survivors, the game-over picture
// and taps come first.
TEST_F(CampaignMenus, AnObjectiveFailedWithNoReserveShowsTheGameOverBeforeTheRetry)
{
    StartCampaign(800, 600);
    CampaignModel& campaign = Campaign().GetModel();
    ShowImageState* image = Screens().Get<ShowImageState>();
    PlanningScreen* planning = Screens().Get<PlanningScreen>();
    for (bool reserves : {true, false}) {
        SCOPED_TRACE(reserves);
        for (int i = CampaignModel::SquadSize; i < CampaignModel::RosterSize; ++i)
            if (!reserves)
                campaign.Roster().GetSoldier(i).status = SoldierRecord::KilledInAction;
        ASSERT_EQ(campaign.Roster().HasAvailableReserves(), reserves);
        ASSERT_TRUE(campaign.Roster().HasAvailableSquad());
        campaign.screen.failedAtObjective = true;
        application->SetState(Screens().Get<CampaignScreen>());
        EXPECT_FALSE(campaign.screen.failedAtObjective);
        if (reserves) {
            EXPECT_EQ(application->GetState(), planning);
        } else {
            ASSERT_EQ(application->GetState(), image);
            EXPECT_STREQ(image->imagePath, "GameData/Menus/GameOver/backdrop.tga");
            EXPECT_STREQ(image->soundPath, "Sound/Music/taps.ogg");
            EXPECT_EQ(image->nextState, planning);
            PushKey(SDL_SCANCODE_RETURN);
            EXPECT_EQ(application->GetState(), planning);
        }
        EXPECT_STREQ(application->GetCenterMessage(), "Your squad flies back to base and attempts the mission again.");
        application->StopMusic();
    }
}

TEST_F(CampaignMenus, PortraitsShowSoldiersAndTheSquadPanelLeavesNamesToThePhotosTooltip)
{
    StartCampaign(1024, 768);
    CampaignModel& campaign = Campaign().GetModel();
    // The soldier files give the soldiers a soldier's body.
    for (int i = 0; i < CampaignModel::SquadSize; ++i) {
        const char* model = campaign.Roster().GetModelName(campaign.Roster().GetSoldier(i).modelIndex);
        ASSERT_NE(model, nullptr);
        EXPECT_STREQ(model, "us01") << "soldier " << i;
    }
    // The squad panel drawn with a short name, then with a long one: no name is written beside
    // the photo (its tooltip tells who the soldier is), so nothing changes.
    SoldierRecord& second = campaign.Roster().GetSoldier(1);
    std::snprintf(second.rank, sizeof second.rank, "%s", "Private");
    std::snprintf(second.name, sizeof second.name, "%s", "Al Ng");
    CampaignScreen* screen = OpenCampaignScreen();
    int itemX = 0, itemY = 0, itemWidth = 0, itemHeight = 0;
    screen->ItemRect(1, 1, &itemX, &itemY, &itemWidth, &itemHeight);
    const int textRight = itemX + screen->PanelTextWidth();
    const int top = itemY - 26, layoutRight = screen->X0() + 800;
    auto band = [&](int left, int right) {
        std::vector<std::uint32_t> pixels;
        for (int y = top; y < top + 22; ++y)
            for (int x = left; x < right; ++x)
                pixels.push_back(BackBufferPixel(x, y));
        return pixels;
    };
    const auto shortLines = band(itemX, textRight);
    const auto shortRight = band(textRight, layoutRight);
    std::snprintf(second.rank, sizeof second.rank, "%s", "Private First Class");
    std::snprintf(second.name, sizeof second.name, "%s", "Maximilian Oberhauser-Lindqvist");
    Turn();
    EXPECT_EQ(band(itemX, textRight), shortLines);
    EXPECT_EQ(band(textRight, layoutRight), shortRight);

    // The roster's portraits: a face without writing on it; the chosen soldier's short biography
    // scrolls from the top.
    PushClick(screen->GetSwapButton(0));
    RosterSelection* roster = Screens().Get<RosterSelection>();
    ASSERT_EQ(application->GetState(), roster);
    Turn();
    for (int slot = 0; slot < RosterSelection::PortraitSlots; ++slot) {
        SCOPED_TRACE(slot);
        ASSERT_NE(roster->GetSlotSoldier(slot), nullptr);
        EXPECT_FALSE(AnyPixel(roster->SlotX(slot) + 2, roster->SlotY() + 56, 72, 18, Paper)) << "writing on the portrait";
    }
    ASSERT_NE(roster->GetSoldier(), nullptr);
    ExpectThumbAtTop(roster->X0() + 473 + 297, roster->Y0() + 301, 220);

    // The chosen soldier's model stands on the paper in the lower left, its feet at (235, 465)
    // of the layout.
    ASSERT_TRUE(roster->GetPreview().IsBuilt());
    EXPECT_EQ(roster->GetPreview().GetModelName(), "us01");
    int model = 0;
    for (int y = roster->Y0() + 360; y < roster->Y0() + 470; ++y)
        for (int x = roster->X0() + 215; x < roster->X0() + 255; ++x)
            model += BackBufferPixel(x, y) != Paper;
    EXPECT_GT(model, 300) << "no model on the paper";
    EXPECT_EQ(BackBufferPixel(roster->X0() + 150, roster->Y0() + 420), Paper) << "the screen's art is kept around it";
}

TEST_F(CampaignMenus, TheBiographyShowsItsSkillsAndTextReadablyOnItsPaper)
{
    StartCampaign(800, 600);
    CampaignScreen* screen = OpenCampaignScreen();
    // A click on the first member's photo opens the member's biography.
    int itemX = 0, itemY = 0, itemWidth = 0, itemHeight = 0;
    screen->ItemRect(0, 1, &itemX, &itemY, &itemWidth, &itemHeight);
    PushClickAt(itemX - 40, itemY);
    Bio* bio = Screens().Get<Bio>();
    ASSERT_EQ(application->GetState(), bio);
    Turn();
    const int x0 = bio->X0(), y0 = bio->Y0();
    // Dark writing stands on the light backdrop: the skill column, the biography and the facts.
    auto dark = [&](int left, int top, int width, int height) {
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x) {
                const std::uint32_t p = BackBufferPixel(x, y);
                if ((p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF) < 200)
                    return true;
            }
        return false;
    };
    for (int skill = 0; skill < SoldierRecord::SkillCount; ++skill)
        EXPECT_TRUE(dark(x0 + 168, y0 + 102 + 23 * skill, 40, 20)) << "skill " << skill;
    EXPECT_TRUE(dark(x0 + 340, y0 + 32, 270, 26)) << "the biography";
    EXPECT_TRUE(dark(x0 + 218, y0 + 256, 200, 36)) << "the facts";
}

TEST_F(CampaignMenus, TheFitOutShowsTheSoldiersModelInItsBox)
{
    StartCampaign(1024, 768);
    CampaignScreen* screen = OpenCampaignScreen();
    PushClick(screen->GetEquipButton(0));
    PlayerConfig* config = Screens().Get<PlayerConfig>();
    ASSERT_EQ(application->GetState(), config);
    ASSERT_TRUE(config->IsCampaignMode());
    Turn();
    ASSERT_TRUE(config->GetPreview().IsBuilt());
    EXPECT_EQ(config->GetPreview().GetModelName(), "us01");
    // The box shows the backdrop's art where the model is not, and the model stands in its middle.
    const int left = config->X0() + PlayerConfig::PreviewX, top = config->Y0() + PlayerConfig::PreviewY;
    D3DBitmap* art = config->GetBackdrop();
    ASSERT_NE(art, nullptr);
    const int right = PlayerConfig::PreviewX + PlayerConfig::PreviewWidth - 4;
    const int bottom = PlayerConfig::PreviewY + PlayerConfig::PreviewHeight - 4;
    EXPECT_EQ(BackBufferPixel(left + 3, top + 3), Pixel(art, PlayerConfig::PreviewX + 3, PlayerConfig::PreviewY + 3));
    EXPECT_EQ(BackBufferPixel(config->X0() + right, config->Y0() + bottom), Pixel(art, right, bottom));
    EXPECT_NE(BackBufferPixel(left + 3, top + 3), ModelPreview::ClearColour & 0xFFFFFF);
    int model = 0;
    for (int y = 0; y < PlayerConfig::PreviewHeight; y += 2)
        for (int x = 100; x < 150; x += 2)
            model += BackBufferPixel(left + x, top + y) != Pixel(art, PlayerConfig::PreviewX + x, PlayerConfig::PreviewY + y);
    EXPECT_GT(model, 125) << "no model in the box";
    // The camera, view and viewport are given back: the rest of the screen draws as before.
    int vx = -1, vy = -1, vw = 0, vh = 0;
    device->GetViewport(&vx, &vy, &vw, &vh);
    EXPECT_EQ(vw, 1024);
    EXPECT_EQ(vh, 768);
}

// In a window smaller than the menus' page the fit-out's box runs past the window's edges: the
// part that fits is drawn, with no viewport the device refuses, and the rest of the screen too.
TEST_F(CampaignMenus, TheFitOutInASmallWindowDrawsThePartOfTheBoxThatFits)
{
    StartCampaign(400, 300);
    OpenCampaignScreen();
    // The equip button of the first soldier lies off the small window: as it does.
    PlayerConfig* config = Screens().Get<PlayerConfig>();
    config->SetSoldier(Campaign().GetModel().Roster().GetSoldier(0));
    application->SetState(config);
    ASSERT_EQ(application->GetState(), config);
    for (int frame = 0; frame < 3; ++frame)
        Turn();
    ASSERT_TRUE(config->GetPreview().IsBuilt());
    EXPECT_EQ(Log().find("Error setting viewport"), std::string::npos) << Log();
    // The box stands from x 334 and from y -123: its shown part shows the backdrop's art and the
    // model, left of it the rest of the screen.
    const int left = config->X0() + PlayerConfig::PreviewX, top = config->Y0() + PlayerConfig::PreviewY;
    ASSERT_LT(top, 0);
    ASSERT_GT(left + PlayerConfig::PreviewWidth, 400);
    D3DBitmap* art = config->GetBackdrop();
    ASSERT_NE(art, nullptr);
    EXPECT_EQ(BackBufferPixel(left + 2, 2), Pixel(art, PlayerConfig::PreviewX + 2, 2 - config->Y0()));
    const int bottom = top + PlayerConfig::PreviewHeight - 3;
    EXPECT_EQ(BackBufferPixel(399, bottom), Pixel(art, 399 - config->X0(), bottom - config->Y0()));
    EXPECT_EQ(BackBufferPixel(left - 20, 100), Pixel(art, PlayerConfig::PreviewX - 20, 100 - config->Y0()));
    int vx = -1, vy = -1, vw = 0, vh = 0;
    device->GetViewport(&vx, &vy, &vw, &vh);
    EXPECT_EQ(vw, 400);
    EXPECT_EQ(vh, 300);
}

// A box cut by the target's edges shows what the same part of the whole box shows: the model is
// neither squeezed nor moved by the cut.
TEST_F(CampaignMenus, ABoxCutByTheTargetShowsThePartOfTheWholeBoxPicture)
{
    Start(800, 600);
    ModelPreview preview;
    ASSERT_TRUE(preview.Build(device, "us01", Vector3(0.0f, 3.5f, -9.0f)));
    const int width = 250, height = 370;
    ASSERT_EQ(device->BeginFrame(true, false), 0);
    preview.Draw(device, 300, 100, width, height, 3.1415927f / 4.0f);
    // Cut on the right and at the top: shown from x 650 to 800 and from y 0 to 270.
    preview.Draw(device, 650, -100, width, height, 3.1415927f / 4.0f);
    device->EndFrame(true, false);
    EXPECT_EQ(Log().find("Error setting viewport"), std::string::npos) << Log();
    const std::uint32_t grey = ModelPreview::ClearColour & 0xFFFFFF;
    int model = 0, differ = 0, compared = 0;
    for (int y = 0; y < 270; ++y)
        for (int x = 650; x < 800; ++x) {
            const std::uint32_t cut = BackBufferPixel(x, y), whole = BackBufferPixel(x - 350, y + 200);
            model += whole != grey;
            differ += (cut == grey) != (whole == grey);
            ++compared;
        }
    EXPECT_GT(model, 500) << "the compared part holds the model";
    EXPECT_LT(differ * 50, model) << differ << " of " << compared << " pixels differ";
    preview.Release();
}

// The chat keys bound in the options reach the chat line from the campaign screen and the fit-out,
// except a key a prompt over the campaign screen takes; a line being typed keeps the fit-out's
// Return.
TEST_F(CampaignMenus, BoundChatKeysOpenTheChatLineUnlessTheScreenTakesTheKey)
{
    StartCampaign(800, 600);
    Options::Instance()->BindKey('T', FindAction("Send Personal Message"));
    CampaignModel& campaign = Campaign().GetModel();
    CampaignScreen* screen = OpenCampaignScreen();
    ChatLine& chat = ChatLine::Instance();
    chat.Clear();

    campaign.screen.promptShown = true;
    campaign.screen.promptKind = CampaignModel::RestPrompt;
    screen->KeyDown('T');
    Turn();
    EXPECT_FALSE(chat.IsOpen()) << "the prompt took the key";
    // Any key but I goes on from a prompt, the rest question's too: the squad neither sleeps nor
    // loses heart over it.
    EXPECT_FALSE(campaign.screen.promptShown);
    EXPECT_NE(campaign.screen.travelMode, CampaignModel::Sleeping);
    screen->KeyDown('T');
    Turn();
    EXPECT_TRUE(chat.IsOpen());
    EXPECT_STREQ(chat.GetText(), "/tell ");
    chat.Clear();

    PushClick(screen->GetEquipButton(0));
    PlayerConfig* config = Screens().Get<PlayerConfig>();
    ASSERT_EQ(application->GetState(), config);
    config->KeyDown('T');
    Turn();
    EXPECT_TRUE(chat.IsOpen());
    EXPECT_STREQ(chat.GetText(), "/tell ");
    config->KeyDown(13);
    Turn();
    EXPECT_EQ(application->GetState(), config) << "the typed line kept Return";
    chat.Clear();
    config->KeyDown(13);
    Turn();
    EXPECT_NE(application->GetState(), config) << "Return accepts the fit-out";
}

// A chat key that is also a screen's own key does both: Backspace bound to a chat action moves the
// campaign's briefing on as Enter does and opens the chat line on the planning map.
TEST_F(CampaignMenus, AChatKeyThatIsAlsoTheBriefingsBackspaceMovesOnAndOpensTheChatLine)
{
    StartCampaign(800, 600);
    ASSERT_EQ(application->GetState(), Screens().Get<Briefing>());
    PartsOptions().BindKey(8, FindAction("Send Personal Message"));
    ChatLine& chat = ChatLine::Instance();
    chat.Clear();
    PushKey(SDL_SCANCODE_BACKSPACE);
    EXPECT_EQ(application->GetState(), Screens().Get<PlanningScreen>());
    EXPECT_TRUE(chat.IsOpen());
    EXPECT_STREQ(chat.GetText(), "/tell ");
    chat.Clear();
}

TEST_F(CampaignMenus, ACampaignsObjectiveIsPlayedFromTheUserMissions)
{
    ChooseUserMission(800, 600, "Maps/Campaign1/Objective.mis");
    UserMissions* missions = Screens().Get<UserMissions>();
    const auto& entries = missions->GetEntries();
    int found = 0;
    for (const auto& entry : entries)
        if (entry.path == "Maps/Campaign1/Objective.mis") {
            ++found;
            EXPECT_EQ(entry.title, "The Farm");
            EXPECT_FALSE(entry.campaign);
        }
    EXPECT_EQ(found, 1);
    // Campaigns not reached yet keep their missions hidden too.
    for (const auto& entry : entries)
        EXPECT_EQ(entry.path.find("Campaign2"), std::string::npos) << entry.path;
    ASSERT_EQ(application->GetState(), Screens().Get<Briefing>());
    EXPECT_FALSE(Screens().Get<Briefing>()->IsCampaignBriefing());
    EXPECT_STREQ(MissionState::Instance()->level.definition.title, "The Farm");
    PushKey(SDL_SCANCODE_RETURN);
    EXPECT_EQ(application->GetState(), MissionState::Instance());
    EXPECT_TRUE(MissionState::Instance()->IsLevelLoaded());
    // The level gives its sounds back while the fixture's sound system still exists.
    application->SetState(nullptr);
    MissionState::Instance()->UnloadLevel();
}

} // namespace

// A saved game loaded in a full-screen mission can bring the campaign's screens up in the level's
// own mode: the planning map and the campaign screen go back to the menus' 800 x 600.
TEST_F(CampaignMenus, TheCampaignsScreensComeUpAt800By600FromALevelsMode)
{
    const struct {
        const char* name;
        GameState* (*screen)(ScreenTable& screens);
    } cases[] = {
        {"planning map", [](ScreenTable& screens) { return static_cast<GameState*>(screens.Get<PlanningScreen>()); }},
        {"campaign screen", [](ScreenTable& screens) { return static_cast<GameState*>(screens.Get<CampaignScreen>()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartCampaign(800, 600);
        PushKey(SDL_SCANCODE_RETURN);
        ASSERT_EQ(application->GetState(), Screens().Get<PlanningScreen>());
        application->SetState(Screens().Get<HighScores>());
        application->SetWindowed(false);
        ASSERT_GE(device->ChangeResolution(1024, 768, 32, -1), 0) << device->GetLastError();
        application->SetState(c.screen(Screens()));
        ASSERT_EQ(application->GetState(), c.screen(Screens()));
        EXPECT_EQ(device->GetTargetWidth(), 800);
        EXPECT_EQ(device->GetTargetHeight(), 600);
        TearDown();
    }
}

namespace {

// Labels drawn smaller than their font answer only where their text stands: each is the scaled
// size of its text, and one stands below the other without sharing a pixel row.
void ExpectScaledAndApart(const std::vector<TextLabel*>& labels, float scale)
{
    ASSERT_GE(labels.size(), 2u);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(labels[i], nullptr);
        BitmapFont* font = labels[i]->font;
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(labels[i]->height, int(float(font->GetLineHeight()) * scale));
        EXPECT_EQ(labels[i]->width, int(float(font->GetTextWidth(labels[i]->GetText())) * scale));
        if (i > 0) {
            EXPECT_GE(labels[i]->y, labels[i - 1]->y + labels[i - 1]->height);
        }
    }
}

TEST_F(CampaignMenus, AClickLowOnAFitOutModelNameChoosesThatModel)
{
    Start(800, 600);
    PlayerConfig* config = Screens().Get<PlayerConfig>();
    application->SetState(config);
    ASSERT_EQ(application->GetState(), config);
    ASSERT_FALSE(config->IsCampaignMode());
    Turn();
    std::vector<TextLabel*> labels;
    for (int i = 0; i < 3; ++i)
        labels.push_back(config->GetModelLabel(i));
    ExpectScaledAndApart(labels, 12.0f / 17.0f);
    const int first = config->GetModelBar() ? config->GetModelBar()->GetPosition() : 0;
    // The lowest row of the second name, just above the third: the second model, not the third.
    PushClickAt(labels[1]->x + 2, labels[2]->y - 1);
    EXPECT_EQ(config->GetChosenModel(), first + 1);
    EXPECT_EQ(application->FindWidgetAt(labels[1]->x + 2, labels[2]->y - 1, 0), labels[1]);
}

TEST_F(CampaignMenus, TheRosterAnswersEveryButtonWhereItsPartsAreDrawn)
{
    StartCampaign(800, 600);
    RosterSelection* roster = Screens().Get<RosterSelection>();
    roster->SetMode(0);
    application->SetState(roster);
    ASSERT_EQ(application->GetState(), roster);
    Turn();
    // The right button picks a portrait as the left one does.
    SoldierRecord* second = roster->GetSlotSoldier(1);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(second->health > 0 && second->IsAvailable());
    ASSERT_NE(roster->GetSoldier(), second);
    PushClickAt(roster->SlotX(1) + 10, roster->SlotY() + 10, 1, true, SDL_BUTTON_RIGHT);
    EXPECT_EQ(roster->GetSoldier(), second);
    // A portrait that will not load: its reason stands as a notice on every frame it is missing.
    SoldierRecord* third = roster->GetSlotSoldier(2);
    ASSERT_NE(third, nullptr);
    std::snprintf(third->iconPath, sizeof third->iconPath, "%s", "GameData/Portraits/Nobody.tga");
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        roster->Draw();
        ASSERT_FALSE(application->GetNotices().empty());
        const Application::Notice& notice = application->GetNotices().back();
        EXPECT_NE(notice.text.find("Nobody.tga"), std::string::npos) << notice.text;
        EXPECT_EQ(notice.time, -1);
        Turn();
    }
    std::vector<TextLabel*> labels;
    for (int skill = 0; skill < SoldierRecord::SkillCount; ++skill)
        labels.push_back(roster->GetSkillLabel(skill));
    ExpectScaledAndApart(labels, 12.0f / 17.0f);
    // The rows stand a scaled line apart, each counted from the first.
    const int line = labels[0]->font->GetLineHeight();
    EXPECT_EQ(labels[9]->y, labels[0]->y + int(float(9 * line) * 12.0f / 17.0f));
}

} // namespace
