#include "tests/app/AppFixture.h"

#include "app/framework/Options.h"
#include "app/options/OptionsScreen.h"
#include "app/program/ProgramParts.h"
#include "app/program/ScreenTable.h"
#include "engine/core/q3DError.h"
#include "menus/common/ShowImageState.h"
#include "menus/flow/Briefing.h"
#include "menus/flow/Debrief.h"
#include "menus/flow/EscMenu.h"
#include "menus/front/HighScores.h"
#include "menus/front/MainMenu.h"
#include "menus/saves/Load.h"
#include "menus/saves/LoadGame.h"
#include "mission/MissionState.h"
#include "multiplayer/GameNetwork.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using ScreenTableTest = AppTest;

// The identifier a class names and the screen the table makes for it agree, for neighbours in
// the list and for classes that share a file or a base.
template <class T>
void ExpectMadeAsItsClass(ScreenTable& table)
{
    EXPECT_EQ(table.Made(T::Id), nullptr);
    GameState* made = table.Screen(T::Id);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<T*>(made), nullptr);
    EXPECT_EQ(table.Get<T>(), made);
    EXPECT_EQ(table.Made(T::Id), made);
}

} // namespace

TEST_F(ScreenTableTest, EachIdentifierMakesItsOwnClassOnceAndOnlyWhenAsked)
{
    ScreenTable& table = Screens();
    for (int id = 0; id < static_cast<int>(ScreenId::Count); ++id)
        EXPECT_EQ(table.Made(static_cast<ScreenId>(id)), nullptr) << id;

    ExpectMadeAsItsClass<MainMenu>(table);
    ExpectMadeAsItsClass<OptionsScreen>(table);
    ExpectMadeAsItsClass<HighScores>(table);
    ExpectMadeAsItsClass<EnterHighScoreState>(table);
    ExpectMadeAsItsClass<Load>(table);
    ExpectMadeAsItsClass<LoadGame>(table);
    ExpectMadeAsItsClass<Briefing>(table);
    ExpectMadeAsItsClass<Debrief>(table);
    ExpectMadeAsItsClass<EscMenu>(table);
    ExpectMadeAsItsClass<ShowImageState>(table);

    // Asking again hands the same screen; nothing else was made on the way.
    EXPECT_EQ(table.Screen(ScreenId::MainMenu), table.Made(ScreenId::MainMenu));
    EXPECT_EQ(table.Made(ScreenId::Save), nullptr);
    EXPECT_EQ(table.Made(ScreenId::PathEditor), nullptr);
    EXPECT_EQ(table.Made(ScreenId::Count), nullptr);
}

TEST_F(ScreenTableTest, GoingToAScreenMakesItTheApplicationsStateAndTablesDoNotShare)
{
    Application* application = Application::Instance();
    ScreenTable& table = Screens();
    ProgramParts& parts = Parts();
    ScreenTable other(*application, *Options::Instance(), *MissionState::Instance(), parts.campaign, parts.items,
                      parts.buzzer, parts.network);
    EXPECT_NE(table.Get<ShowImageState>(), other.Get<ShowImageState>());

    // A picture screen whose picture cannot load: the flow entered it and answers what the
    // Application answered, and the error ends the program with its text as any screen's would.
    ShowImageState* image = table.Get<ShowImageState>();
    std::snprintf(image->imagePath, sizeof image->imagePath, "%s", "Pictures/none.tga");
    EXPECT_EQ(table.GoTo(ScreenId::ShowImageState), -1);
    EXPECT_TRUE(application->EndsOnError());
    EXPECT_NE(std::string(application->GetExitMessage()).find("Can't load Pictures/none.tga"), std::string::npos)
        << application->GetExitMessage();
}

TEST_F(ScreenTableTest, AnIdentifierOutsideTheListIsRefusedWithAnError)
{
    ScreenTable& table = Screens();
    EXPECT_THROW(table.Screen(ScreenId::Count), q3DError);
    EXPECT_THROW(table.Screen(static_cast<ScreenId>(-1)), q3DError);
}

// The screens reach the client and server of the network the program holds: none before it is
// made, its own once it is, none once it ended, and the one made again after an error exit then.
// The table hands that way to every screen it makes.
TEST_F(ScreenTableTest, TheScreensReachTheNetworkTheProgramHolds)
{
    std::unique_ptr<GameNetwork> holder;
    ProgramNetwork network(holder);
    EXPECT_EQ(network.Client(), nullptr);
    EXPECT_EQ(network.Server(), nullptr);
    for (int made = 0; made < 2; ++made) {
        SCOPED_TRACE(made);
        holder = std::make_unique<GameNetwork>(Mission().SessionParts(), *Application::Instance(),
                                               *Options::Instance());
        EXPECT_EQ(network.Client(), &holder->Client());
        EXPECT_EQ(network.Server(), &holder->Server());
        holder.reset();
        EXPECT_EQ(network.Client(), nullptr);
        EXPECT_EQ(network.Server(), nullptr);
    }

    ProgramParts& parts = Parts();
    EXPECT_EQ(&Screens().Context().network, &parts.network);
}
