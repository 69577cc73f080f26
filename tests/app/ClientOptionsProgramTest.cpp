// A client's options screen holds to the rules its host sent: with a host that forbids the names
// over heads and the firing enemy's direction, a joined player who opens the options from the
// in-game menu and clicks either on is refused with the server's message, and the option stays off.
// The host is a copy of the real program in a child process; the client is the copy here.
#include "tests/multiplayer/program/ProgramCopies.h"

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "app/framework/OptionsFile.h"
#include "app/framework/OptionsTables.h"
#include "app/framework/TextLabel.h"
#include "app/options/OptionsScreen.h"
#include "app/program/Program.h"
#include "menus/flow/EscMenu.h"
#include "mission/MissionState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// "Bexal.cfg" in the folder: the defaults with both permissions off.
void WriteOptionsWithoutNamesOrArrows(const std::filesystem::path& folder)
{
    OptionsRecord record;
    std::copy(std::begin(DefaultOptions), std::end(DefaultOptions), record.options);
    record.options[Options::ShowFiringEnemyDirection] = 0;
    record.options[Options::ShowNamesOverHeads] = 0;
    std::snprintf(record.modelName, sizeof record.modelName, "us01");
    std::FILE* file = std::fopen((folder / "Bexal.cfg").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(WriteOptionsRecord(file, record));
    std::fclose(file);
}

class ClientOptionsProgramTest : public ::testing::Test, protected programrun::ProgramCopies {
protected:
    void TearDown() override { EndCopyHere(); }
};

TEST_F(ClientOptionsProgramTest, AClientCannotSwitchOnWhatTheHostForbids)
{
    programrun::RunFolder hostFolder(true), clientFolder(true);
    ASSERT_NO_FATAL_FAILURE(WriteOptionsWithoutNamesOrArrows(hostFolder.path));
    ASSERT_NO_FATAL_FAILURE(WriteOptionsWithoutNamesOrArrows(clientFolder.path));
    std::unique_ptr<programrun::ProgramRun> host;
    const std::string port = StartHostCopy(hostFolder, "Maps/Demo/Demo.mis", host);
    ASSERT_FALSE(port.empty());
    ASSERT_NO_FATAL_FAILURE(StartHere(clientFolder, "-w 800 -h 600 -c 127.0.0.1 -port " + port + " -name Client -skipmenu -straightin"));
    MissionState* mission = Program().mission;
    ASSERT_TRUE(programrun::TurnMainLoopUntil([&] { return mission->roster.controlledCharacter != nullptr; }))
        << programrun::ReadFile("q3D.log") << "\nhost:\n" << host->Log();

    // Escape, then the in-game menu's Options, as a player opens them (the screen is laid out on
    // 800 x 600).
    programrun::PressKeyHere(SDL_SCANCODE_ESCAPE);
    auto* escMenu = Screens().Get<EscMenu>();
    ASSERT_EQ(programrun::CurrentScreen(), escMenu);
    ASSERT_TRUE(programrun::ClickWidgetHere(escMenu->GetButton(EscMenu::OptionsButton)));
    auto* screen = Screens().Get<OptionsScreen>();
    ASSERT_EQ(programrun::CurrentScreen(), screen);

    Application* application = Application::Instance();
    Options* options = Options::Instance();
    const struct {
        int option;
        int pageButton;
    } tries[] = {{Options::ShowFiringEnemyDirection, OptionsScreen::GameplayButton},
                 {Options::ShowNamesOverHeads, OptionsScreen::MultiplayerButton}};
    for (const auto& attempt : tries) {
        SCOPED_TRACE(attempt.option);
        ASSERT_TRUE(programrun::ClickWidgetHere(screen->GetButton(attempt.pageButton)));
        application->ClearMessages();
        ASSERT_TRUE(programrun::ClickWidgetHere(screen->GetOptionTextLabel(attempt.option)));
        EXPECT_EQ(options->GetOption(attempt.option), 0);
        ASSERT_FALSE(application->GetNotices().empty());
        EXPECT_EQ(application->GetNotices().back().text, std::string("The server will not let you set this to true."));
    }
    // Any other option of the page still changes.
    const int chatLines = options->GetOption(Options::ChatLines);
    ASSERT_TRUE(programrun::ClickWidgetHere(screen->GetOptionTextLabel(Options::ChatLines)));
    EXPECT_NE(options->GetOption(Options::ChatLines), chatLines);
}

} // namespace
