// The briefing and debriefing art screens: the crawl, the fading title, and their way through the
// real program from the user missions to the briefing and from a mission's end to the debriefing.
#include "app/program/ScreenTable.h"
#include "tests/menus/FixedWidthText.h"
#include "tests/menus/FrontEndFixture.h"

#include "app/framework/ImageButton.h"
#include "app/framework/ScrollBar.h"
#include "app/program/GameWiring.h"
#include "menus/flow/ArtCrawl.h"
#include "menus/flow/ArtScreen.h"
#include "menus/flow/Briefing.h"
#include "menus/flow/BriefingArt.h"
#include "menus/flow/Debrief.h"
#include "menus/flow/DebriefArt.h"
#include "menus/flow/ScrollText.h"
#include "menus/front/MainMenu.h"
#include "menus/front/UserMissions.h"
#include "menus/common/ShowMovieState.h"
#include "mission/MissionState.h"
#include "mission/files/MissionDefinition.h"
#include "mission/input/ChatLine.h"
#include "tools/demodata/writers/MissionWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

TEST(ArtCrawlTest, TheTextBreaksIntoCrawlLines)
{
    struct Case {
        const char* name;
        const char* text;
        std::size_t lines;
    } cases[] = {
        {"empty", "", 0},
        {"one line without a break", "Cross the river", 1},
        {"two lines", "Cross the river\nHold the bridge", 2},
        {"CR LF as one break", "Cross\r\nHold", 2},
        // 569 pixels hold 56 characters of 10 pixels.
        {"too wide, cut at a blank", "aaaaaaaaaa aaaaaaaaaa aaaaaaaaaa aaaaaaaaaa aaaaaaaaaa aaaaaaaaaa", 2},
    };
    for (const Case& c : cases) {
        ArtCrawl crawl;
        crawl.Set(c.text, 569, Measure);
        EXPECT_EQ(crawl.GetLines().size(), c.lines) << c.name;
        EXPECT_EQ(crawl.GetFirstVisible(), 0) << c.name;
        EXPECT_FLOAT_EQ(crawl.GetOffset(), -50.0f) << c.name;
    }
}

// A crawl line ends once it is wider than 569 pixels: a line of exactly 569 stays whole.
TEST(ArtCrawlTest, ALineEndsOnceItIsWiderThan569Pixels)
{
    const struct {
        int tenCharacters; // the width of the ten-character line
        std::size_t lines;
    } cases[] = {{569, 1}, {570, 2}};
    for (const auto& c : cases) {
        ArtCrawl crawl;
        crawl.Set("aaaa aaaaa", ArtScreen::CrawlWidth,
                  [&](std::string_view line) { return int(line.size()) * c.tenCharacters / 10; });
        EXPECT_EQ(crawl.GetLines().size(), c.lines) << c.tenCharacters;
    }
}

TEST(ArtCrawlTest, TheCrawlRisesAndDropsALineEveryTwentyPixels)
{
    struct Case {
        float seconds;
        int steps;
        int firstVisible;
        float offset;
    } cases[] = {
        {1.0f, 10, 0, -5.0f},   // 45 pixels
        {1.0f, 20, 1, 20.0f},   // 90 pixels: a line drops only once the offset passes 20
        {1.0f, 30, 4, 5.0f},    // 135 pixels
        {2.0f, 0, 0, -50.0f},
        {-1.0f, 5, 0, -50.0f}, // time never runs backwards
    };
    for (const Case& c : cases) {
        ArtCrawl crawl;
        crawl.Set("a\nb\nc", 569, Measure);
        for (int i = 0; i < c.steps; ++i)
            crawl.Advance(c.seconds);
        EXPECT_EQ(crawl.GetFirstVisible(), c.firstVisible) << c.seconds << " x " << c.steps;
        EXPECT_NEAR(crawl.GetOffset(), c.offset, 1e-3f) << c.seconds << " x " << c.steps;
    }
    ArtCrawl crawl;
    crawl.Set("a\nb", 569, Measure);
    crawl.Advance(30.0f);
    crawl.Restart();
    EXPECT_EQ(crawl.GetFirstVisible(), 0);
    EXPECT_FLOAT_EQ(crawl.GetOffset(), -50.0f);
}

TEST(ArtCrawlTest, TheTitleBreaksAfterItsFirstColon)
{
    const struct {
        const char* title;
        const char* shown;
    } cases[] = {
        {"2: Dusk Patrol", "2:\nDusk Patrol"},
        {"No colon here", "No colon here"},
        {"Ends with:", "Ends with:"},
        {"1:Two: parts", "1:\nwo: parts"},
        {"", ""},
        {"3: Caf\xe9", "3:\nCafX"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BriefingArt::TitleLines(c.title), c.shown) << c.title;
}

class ArtScreens : public FrontEndTest {
protected:
    // The user missions with the demo mission that names art chosen, through the program.
    void ChooseDuskMission()
    {
        ChooseUserMission(1024, 768, "Maps/Dusk/mission.mis");
        ASSERT_EQ(Screens().Get<UserMissions>()->GetSelectedTitle(), "2: Dusk Patrol");
    }

    // The frames of the seconds at the fixture's 30 frames a second.
    void Run(float seconds)
    {
        for (int frame = 0; frame < int(seconds * 30.0f + 0.5f); ++frame)
            Turn();
    }
};

TEST_F(ArtScreens, TheBriefingArtLeadsOnToTheBriefingOrBack)
{
    struct Case {
        const char* name;
        bool ok; // OK, else Back
        GameState* (*next)(ScreenTable& screens);
    } cases[] = {
        {"OK", true, [](ScreenTable& screens) { return static_cast<GameState*>(screens.Get<Briefing>()); }},
        {"Back", false, [](ScreenTable& screens) { return static_cast<GameState*>(screens.Get<MainMenu>()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChooseDuskMission();
        BriefingArt* art = Screens().Get<BriefingArt>();
        ASSERT_EQ(application->GetState(), art);
        EXPECT_TRUE(application->IsInMenu());
        EXPECT_NE(art->GetPicture(), nullptr);
        EXPECT_EQ(art->GetCrawl().GetLines(),
                  std::vector<std::string>{"Two soldiers walk the valley from the hill to the house by the road."});
        EXPECT_TRUE(art->IsTitleShown());
        // The buttons show only under the cursor: the strip's own label is what the player sees.
        const int okX = art->GetOkButton()->x + 10, okY = art->GetOkButton()->y + 16;
        // Pushed motion events reach the screens but not the pointer position SDL keeps.
        SDL_WarpMouseInWindow(window->GetSdlWindow(), 0, 0);
        Turn();
        const std::uint32_t plain = Pixel(device->GetBackBuffer(), okX, okY);
        SDL_WarpMouseInWindow(window->GetSdlWindow(), okX, okY);
        Turn();
        EXPECT_NE(Pixel(device->GetBackBuffer(), okX, okY), plain);

        PushClick(c.ok ? art->GetOkButton() : art->GetBackButton());
        EXPECT_EQ(application->GetState(), c.next(Screens()));
        if (c.ok) {
            // The briefing's scroll bar ends with its text area (y 522 of the layout), the olive
            // page below it.
            Turn();
            EXPECT_EQ(Pixel(device->GetBackBuffer(), 112 + 589, 84 + 540), 0x2B3A22u);
        }
        TearDown();
    }
}

// A mission with an intro movie and briefing art shows the movie, then the art, then the briefing,
// once each.
TEST_F(ArtScreens, AMissionWithAMovieAndArtShowsEachOnceBeforeTheBriefing)
{
    Start(800, 600);
    MissionDefinition definition;
    ASSERT_TRUE(definition.Load("Maps/Dusk/mission.mis"));
    ASSERT_NE(definition.artImage[0], '\0');
    std::snprintf(definition.briefingMovie, sizeof definition.briefingMovie, "%s", "Movies/ending.avi");
    std::vector<std::uint8_t> bytes(MissionDefinition::HeaderSize);
    definition.WriteHeader(bytes.data());
    for (const MissionObjective& objective : definition.objectives) {
        std::uint8_t record[MissionObjective::RecordSize];
        objective.WriteRecord(record);
        bytes.insert(bytes.end(), std::begin(record), std::end(record));
    }
    {
        std::ofstream out("MovieAndArt.mis", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    application->SetState(Screens().Get<UserMissions>());
    Mission().SetMissionFile("MovieAndArt.mis");
    application->SetState(Screens().Get<Briefing>());
    ASSERT_EQ(application->GetState(), Screens().Get<ShowMovieState>());
    PushKey(SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(application->GetState(), Screens().Get<BriefingArt>());
    Turn();
    PushClick(Screens().Get<BriefingArt>()->GetOkButton());
    EXPECT_EQ(application->GetState(), Screens().Get<Briefing>()) << "the movie is not shown again";
    Turn();
    EXPECT_EQ(application->GetState(), Screens().Get<Briefing>());
}

TEST_F(ArtScreens, TheTitleFadesOutAfterFiveSecondsAndStaysGone)
{
    ChooseDuskMission();
    BriefingArt* art = Screens().Get<BriefingArt>();
    ASSERT_EQ(application->GetState(), art);
    Run(4.5f);
    EXPECT_TRUE(art->IsTitleShown());
    EXPECT_GT(art->GetFadeTimer(), 0.0f);
    Run(1.0f);
    EXPECT_FALSE(art->IsTitleShown());
    EXPECT_EQ(art->GetFadeTimer(), 0.0f);
    const int firstVisible = art->GetCrawl().GetFirstVisible();
    const float offset = art->GetCrawl().GetOffset();
    Run(10.0f);
    EXPECT_FALSE(art->IsTitleShown());
    // Meanwhile the crawl went on rising: 45 pixels in ten seconds.
    EXPECT_NEAR(float(art->GetCrawl().GetFirstVisible() - firstVisible) * 20.0f + art->GetCrawl().GetOffset() - offset,
                45.0f, 0.5f);
    // Repeat brings the text back to the start.
    PushClick(art->GetRepeatButton());
    EXPECT_EQ(art->GetCrawl().GetFirstVisible(), 0);
    EXPECT_LT(art->GetCrawl().GetOffset(), -49.0f);
}

TEST_F(ArtScreens, TheDebriefingShowsItsArtOnceThenTheStatistics)
{
    struct Case {
        const char* name;
        int result;
        int text; // the mission text the crawl shows
    } cases[] = {
        {"won", MissionResult::Won, 1},
        {"lost", MissionResult::Lost, 3},
        {"surrendered", MissionResult::Surrendered, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChooseDuskMission();
        ASSERT_EQ(application->GetState(), Screens().Get<BriefingArt>());
        MissionState* mission = &Mission();
        mission->SetMissionResult(c.result);
        application->SetState(Screens().Get<Debrief>());
        DebriefArt* art = Screens().Get<DebriefArt>();
        ASSERT_EQ(application->GetState(), art);
        const auto& texts = mission->level.definition.briefingTexts;
        std::string crawled;
        for (const std::string& line : art->GetCrawl().GetLines())
            crawled += (crawled.empty() ? "" : " ") + line;
        EXPECT_EQ(crawled, texts[c.text]);
        Turn();
        PushClick(art->GetOkButton());
        EXPECT_EQ(application->GetState(), Screens().Get<Debrief>());
        EXPECT_NE(Screens().Get<Debrief>()->GetContinueButton(), nullptr);
        TearDown();
    }
}

// The players of a network game chat on every screen around a mission: the line being typed is
// drawn over the briefing's and the debriefing's art as over the briefing and the debriefing, in
// its band above the screen's bottom, as the program wires them.
TEST_F(ArtScreens, TheChatLineIsDrawnOnTheArtAsOnTheScreensAroundIt)
{
    ChooseDuskMission();
    InstallGameHooks(Parts(), Mission());
    ChatLine& chat = ChatLine::Instance();
    // The line's background belongs to this test's device: freed before the device goes, as the
    // program frees it at exit.
    struct FreeBackground {
        ~FreeBackground() { ChatLine::ReleaseTexture(); }
    } freeBackground;
    MissionState* mission = &Mission();
    // The band's left end, where the typed text starts, left of the centred 800 x 600 layout.
    auto band = [&] {
        std::vector<std::uint32_t> pixels;
        const int top = device->GetTargetHeight() - ChatLine::BottomOffset;
        for (int y = top; y < top + ChatLine::BackgroundHeight; ++y)
            for (int x = 0; x < 100; ++x)
                pixels.push_back(BackBufferPixel(x, y));
        return pixels;
    };
    Debrief* debrief = Screens().Get<Debrief>();
    Briefing* briefing = Screens().Get<Briefing>();
    // Each screen with what brings it up from the one before: the debriefing shows its art first.
    const struct {
        const char* name;
        GameState* screen;
        GameState* set;
        bool won;
    } cases[] = {
        {"briefing art", Screens().Get<BriefingArt>(), nullptr, false},
        {"briefing", briefing, briefing, false},
        {"debriefing art", Screens().Get<DebriefArt>(), debrief, true},
        {"debriefing", debrief, debrief, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.won)
            mission->SetMissionResult(MissionResult::Won);
        if (c.set)
            application->SetState(c.set);
        ASSERT_EQ(application->GetState(), c.screen);
        chat.Clear();
        Turn();
        const std::vector<std::uint32_t> closed = band();
        chat.SetText("WWWW");
        Turn();
        EXPECT_NE(band(), closed) << "no chat line drawn";
        chat.Clear();
    }
}

} // namespace

namespace {

// The fonts hold only ASCII. A mission whose texts hold another byte ends the program as its
// briefing opens, whichever of the four texts it is in; the debriefing's art ends it on the text it
// would crawl.
TEST_F(ArtScreens, AMissionTextByteAbove127EndsTheProgram)
{
    Start(800, 600);
    MissionFileContents contents;
    contents.title = "1: Bad Bytes";
    contents.mapPath = "Maps/Demo/area.mpb";
    contents.briefingTexts[0] = "Cross the river.";
    contents.briefingTexts[1] = "Well done.";
    contents.briefingTexts[2] = "Caf\xe9 au lait.";
    contents.briefingTexts[3] = "Try again.";
    const std::vector<std::uint8_t> bytes = WriteMissionFile(contents);
    std::ofstream("bad.mis", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    MissionState* mission = &Mission();
    mission->SetMissionFile("bad.mis");
    application->SetState(Screens().Get<MainMenu>());
    application->SetState(Screens().Get<Briefing>());
    EXPECT_TRUE(application->GetQuitFlag());
    EXPECT_STREQ(application->GetExitMessage(), "2 Text invalid at character 3");
    TearDown();

    ChooseDuskMission();
    mission = &Mission();
    mission->SetMissionResult(MissionResult::Lost);
    char* lost = mission->level.definition.briefingTexts[3];
    ASSERT_GT(std::strlen(lost), 5u);
    lost[5] = '\xe9';
    application->SetState(Screens().Get<Debrief>());
    EXPECT_TRUE(application->GetQuitFlag());
    EXPECT_STREQ(application->GetExitMessage(), "Debriefing text invalid at character 5!");
}

// A briefing longer than its area: the bar reaches the first line that does not fit below the one
// shown first, and once the end shows, one past the last line.
TEST_F(ArtScreens, TheBriefingsBarReachesAsFarAsTheTextShows)
{
    Start(800, 600);
    MissionFileContents contents;
    contents.title = "1: Long";
    contents.mapPath = "Maps/Demo/area.mpb";
    constexpr int lineCount = 80;
    for (int i = 0; i < lineCount; ++i)
        contents.briefingTexts[0] += "Line " + std::to_string(i) + "\n";
    contents.briefingTexts[0].pop_back();
    const std::vector<std::uint8_t> bytes = WriteMissionFile(contents);
    std::ofstream("long.mis", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    Mission().SetMissionFile("long.mis");
    application->SetState(Screens().Get<MainMenu>());
    Briefing* briefing = Screens().Get<Briefing>();
    application->SetState(briefing);
    ASSERT_EQ(application->GetState(), briefing);
    Turn();
    ScrollText* text = briefing->GetScrollText();
    ASSERT_NE(text, nullptr);
    const int rows = text->VisibleRows(application->GetFont(Application::CourierMedium), 0.8f);
    ASSERT_LT(rows, lineCount);
    EXPECT_EQ(text->Bar().GetCount(), rows);
    // The player scrolls on: the bar's reach grows with the position, then ends past the text.
    text->Bar().SetPosition(rows - 1);
    Turn();
    EXPECT_EQ(text->Bar().GetCount(), rows - 1 + rows);
    for (int turns = 0; turns < lineCount && text->Bar().GetCount() <= lineCount; ++turns) {
        text->Bar().SetPosition(text->Bar().GetCount() - 1);
        Turn();
    }
    EXPECT_EQ(text->Bar().GetCount(), lineCount + 1);
}

} // namespace
