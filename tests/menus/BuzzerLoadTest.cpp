// The screens that refuse a click or a key with the buzzer load it as they are entered: with a
// sound system that plays and a data set without "Sound/buzzer.wav", entering fails with the
// sound's error (the program ends on it as on any screen that cannot be entered) instead of the
// first refused click throwing where nothing catches it.
#include "app/program/ScreenTable.h"
#include "tests/menus/FrontEndFixture.h"

#include "app/framework/Buzzer.h"
#include "menus/campaign/CampaignScreen.h"
#include "menus/campaign/PlanningScreen.h"
#include "menus/campaign/RosterSelection.h"
#include "menus/flow/PlayerConfig.h"
#include "menus/front/HighScores.h"
#include "menus/host/HostGame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class BuzzerLoad : public FrontEndTest {
public:
    template <class S>
    GameState* ScreenOf()
    {
        return Screens().Get<S>();
    }
};

TEST_F(BuzzerLoad, AScreenThatBuzzesIsNotEnteredWithoutTheSound)
{
    struct Case {
        const char* name;
        GameState* (BuzzerLoad::*screen)();
    };
    const Case cases[] = {
        {"campaign screen", &BuzzerLoad::ScreenOf<CampaignScreen>},
        {"roster selection", &BuzzerLoad::ScreenOf<RosterSelection>},
        {"planning screen", &BuzzerLoad::ScreenOf<PlanningScreen>},
        {"fit-out", &BuzzerLoad::ScreenOf<PlayerConfig>},
        {"high-score entry", &BuzzerLoad::ScreenOf<EnterHighScoreState>},
        {"host game", &BuzzerLoad::ScreenOf<HostGame>},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(800, 600);
        // The demo data as linked, with Sound replaced by a folder without the buzzer.
        namespace fs = std::filesystem;
        fs::remove(folder / "Sound");
        fs::create_directory(folder / "Sound");
        for (const fs::directory_entry& inner : fs::directory_iterator(fs::path(BEXAL_DATA_DIR) / "Sound"))
            if (inner.path().filename() != "buzzer.wav")
                fs::create_symlink(inner.path(), folder / "Sound" / inner.path().filename());
        OpenSound(Rate);
        application->SetState(Screens().Get<MainMenu>());
        ASSERT_FALSE(application->EndsOnError()) << application->GetExitMessage();

        EXPECT_EQ(application->SetState((this->*c.screen)()), -1);
        EXPECT_TRUE(application->EndsOnError());
        EXPECT_STREQ(application->GetExitMessage(), "Error loading Sound/buzzer.wav");
        EXPECT_FALSE(Parts().buzzer.IsLoaded());
        TearDown();
    }
}

} // namespace
