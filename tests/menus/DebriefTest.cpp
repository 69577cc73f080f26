// The debriefing after a mission without art, through the real program: where it stands on the
// window and where its Continue answers.
#include "app/program/ScreenTable.h"
#include "tests/menus/FrontEndFixture.h"

#include "app/framework/ImageButton.h"
#include "menus/flow/Briefing.h"
#include "menus/flow/Debrief.h"
#include "menus/front/MainMenu.h"
#include "mission/MissionState.h"

#include <cstdint>
#include <cstdio>

namespace {

class DebriefScreen : public FrontEndTest {
protected:
    // A colour as a back buffer of the depth holds it: 16 bits keep 5, 6 and 5 of red, green and
    // blue, read back with the low bits clear.
    static std::uint32_t Reduced(std::uint32_t colour, int bits)
    {
        return bits == 16 ? colour & 0xF8FCF8u : colour;
    }

    // The colour of one back-buffer pixel at either depth, without alpha.
    std::uint32_t BackBufferColour(int x, int y)
    {
        D3DBitmap* bitmap = device->GetBackBuffer();
        if (bitmap->GetBitsPerPixel() != 16)
            return BackBufferPixel(x, y);
        const auto* bytes = static_cast<const std::uint8_t*>(bitmap->Lock(false));
        EXPECT_NE(bytes, nullptr) << bitmap->GetLastError();
        if (!bytes)
            return 0;
        const std::uint8_t* p = bytes + y * bitmap->GetPitch() + x * 2;
        const std::uint32_t value = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
        bitmap->Unlock();
        const std::uint32_t red = (value >> 11) & 0x1F, green = (value >> 5) & 0x3F, blue = value & 0x1F;
        return red << 19 | green << 10 | blue << 3;
    }

    // The demo mission chosen and briefed through the program, then ended with the result.
    Debrief* EndDemoMission(int width, int height, int result)
    {
        ChooseUserMission(width, height, "Maps/Demo/mission.mis");
        EXPECT_EQ(application->GetState(), Screens().Get<Briefing>());
        MissionState::Instance()->SetMissionResult(result);
        application->SetState(Screens().Get<Debrief>());
        Turn();
        return Screens().Get<Debrief>();
    }
};

TEST_F(DebriefScreen, StandsCentredAndContinueAnswersWhereItIsDrawn)
{
    const struct {
        int width, height, x0, y0;
        int result;
    } cases[] = {
        {800, 600, 0, 0, MissionResult::Won},
        {1024, 768, 112, 84, MissionResult::Won},
        {1024, 768, 112, 84, MissionResult::Lost},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " result " << c.result);
        Debrief* debrief = EndDemoMission(c.width, c.height, c.result);
        ASSERT_EQ(application->GetState(), debrief);
        // The olive frame's far corner and the paper panel right of the text, at the origin.
        EXPECT_EQ(BackBufferPixel(c.x0 + 797, c.y0 + 597), Olive);
        EXPECT_EQ(BackBufferPixel(c.x0 + 670, c.y0 + 100), Paper);
        if (c.x0 > 0) {
            EXPECT_EQ(BackBufferPixel(c.x0 - 1, c.y0 - 1), 0u);
        }
        // A won mission from the list speaks its debriefing, which the data holds.
        EXPECT_EQ(debrief->GetVoiceOver(), c.result == MissionResult::Won ? "Sound/Briefing/missions.ogg" : "");
        const ImageButton* continueButton = debrief->GetContinueButton();
        ASSERT_NE(continueButton, nullptr);
        EXPECT_EQ(continueButton->x, c.x0 + 362);
        EXPECT_EQ(continueButton->y, c.y0 + 561);
        // A click on the layout's Continue, where the player sees it, leads to the main menu.
        PushClickAt(c.x0 + 362 + 5, c.y0 + 561 + 5);
        EXPECT_EQ(application->GetState(), Screens().Get<MainMenu>());
        TearDown();
    }
}

// A level may leave a full-screen display in its own mode: the debriefing puts it back to the
// 800 x 600 at 16 bits it is laid out for, and stands at the corner. A window keeps its size.
TEST_F(DebriefScreen, AFullScreenDisplayGoesBackTo800By600)
{
    const struct {
        bool windowed;
        int width, height, bits, x0, y0;
    } cases[] = {
        {false, 800, 600, 16, 0, 0},
        {true, 1024, 768, 32, 112, 84},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windowed ? "windowed" : "full screen");
        ChooseUserMission(1024, 768, "Maps/Demo/mission.mis");
        ASSERT_EQ(application->GetState(), Screens().Get<Briefing>());
        application->SetWindowed(c.windowed);
        // The level's own mode.
        ASSERT_GE(device->ChangeResolution(1024, 768, 32, -1), 0) << device->GetLastError();
        MissionState::Instance()->SetMissionResult(MissionResult::Won);
        application->SetState(Screens().Get<Debrief>());
        Turn();
        ASSERT_EQ(application->GetState(), Screens().Get<Debrief>());
        EXPECT_EQ(device->GetTargetWidth(), c.width);
        EXPECT_EQ(device->GetTargetHeight(), c.height);
        ModeInfo mode{};
        device->GetCurrentMode(&mode);
        EXPECT_EQ(mode.bitsPerPixel, c.bits);
        // Drawn into the new back buffer, and the fonts and cursor made again for it.
        EXPECT_EQ(BackBufferColour(c.x0 + 797, c.y0 + 597), Reduced(Olive, c.bits));
        EXPECT_NE(application->GetFont(Application::CourierMedium), nullptr);
        EXPECT_NE(application->GetCursorSprite(), nullptr);
        const ImageButton* continueButton = Screens().Get<Debrief>()->GetContinueButton();
        ASSERT_NE(continueButton, nullptr);
        EXPECT_EQ(continueButton->x, c.x0 + 362);
        EXPECT_EQ(continueButton->y, c.y0 + 561);
        PushKey(SDL_SCANCODE_RETURN);
        EXPECT_EQ(application->GetState(), Screens().Get<MainMenu>());
        TearDown();
    }
}

// A network game's map cycle that changes to a mission passes through the debriefing to that
// mission's briefing: the debriefing makes the cycle's mission (else the one the mission names to
// follow it) the one to brief, once, and keeps the session.
TEST_F(DebriefScreen, ANetworkChangeToAMissionBriefsTheCyclesMission)
{
    Start(1024, 768);
    MissionState* mission = MissionState::Instance();
    Debrief* debrief = Screens().Get<Debrief>();
    Briefing* briefing = Screens().Get<Briefing>();
    debrief->SetBriefing(briefing);
    mission->session.SetRole(NetworkRole::Client);
    mission->SetMissionFile("Maps/Dusk/mission.mis");
    debrief->multiplayerLink = true;
    debrief->nextMapPath = "Maps/Demo/mission.mis";
    application->SetState(debrief);
    EXPECT_EQ(application->GetState(), briefing);
    EXPECT_STREQ(mission->MissionFile(), "Maps/Demo/mission.mis");
    EXPECT_TRUE(mission->IsNetworkGame());
    EXPECT_FALSE(debrief->multiplayerLink);
    EXPECT_TRUE(debrief->nextMapPath.empty());
    Turn();

    // Without a map from the cycle the mission to brief is the one the mission names to follow.
    mission->SetMissionFile("Maps/Dusk/mission.mis");
    std::snprintf(mission->level.definition.followUpMap, sizeof mission->level.definition.followUpMap, "%s",
                  "Maps/Demo/mission.mis");
    debrief->multiplayerLink = true;
    application->SetState(debrief);
    EXPECT_EQ(application->GetState(), briefing);
    EXPECT_STREQ(mission->MissionFile(), "Maps/Demo/mission.mis");
    mission->session.SetRole(NetworkRole::SinglePlayer);
}

} // namespace
