// A client whose host never sends the map's files gives up and goes back to the menus: a level that
// had switched a full-screen display to its own mode leaves the menus their 800 x 600, not drawn
// small inside the level's larger back buffer.
#include "app/program/ScreenTable.h"
#include "tests/menus/FrontEndFixture.h"
#include "tests/mission/QuietNetwork.h"

#include "menus/front/MainMenu.h"
#include "mission/MissionState.h"
#include "renderer/Device.h"

namespace {

// Connected and silent; its clock runs a second a turn, so the wait for the files ends by time.
class SilentHost : public QuietNetwork {
public:
    bool Connect(const char*) override { return true; }
    void Disconnect() override { connected = false; }
    bool IsClientConnected() override { return connected; }
    std::uint32_t Time() override { return clock += 1000; }
    bool RequestFiles() override { return true; }

    bool connected = true;
    std::uint32_t clock = 5000;
};

class FailedDownload : public FrontEndTest {};

TEST_F(FailedDownload, TheMenusComeBackAt800By600)
{
    Start(800, 600);
    application->SetWindowed(false);
    MissionState* mission = MissionState::Instance();
    MainMenu* menu = Screens().Get<MainMenu>();
    mission->links.hooks.returnToMainMenu = [this, menu] { application->SetState(menu); };
    MissionNetwork* real = mission->GetNetwork();
    SilentHost silent;
    mission->SetNetwork(&silent);
    mission->session.SetRole(NetworkRole::Client);
    // The level's own mode, as the level loading switched to it before asking for the files.
    ASSERT_GE(device->ChangeResolution(1024, 768, 32, -1), 0) << device->GetLastError();
    application->SetScreenWidth(1024);
    application->SetScreenHeight(768);

    EXPECT_FALSE(mission->joining.ShowDownloadScreen());
    mission->SetNetwork(real);
    mission->links.hooks.returnToMainMenu = nullptr;
    EXPECT_FALSE(silent.connected);
    EXPECT_EQ(application->GetState(), menu);
    EXPECT_EQ(device->GetTargetWidth(), 800);
    EXPECT_EQ(device->GetTargetHeight(), 600);
    ModeInfo mode{};
    device->GetCurrentMode(&mode);
    EXPECT_EQ(mode.bitsPerPixel, 16);
    // The menu draws on the display it now has.
    Turn();
    EXPECT_EQ(application->GetState(), menu);
}

} // namespace
