/*
 * Makes the game's screens by id and keeps each one once it is made. Screen builds a screen on
 * first request through Make, which passes every screen the same context, and then stores it in a
 * slot indexed by its id. The order in which screens are first made is recorded, so the destructor
 * can free them in reverse. Made looks up a screen without building it, and GoTo builds the screen
 * if needed and hands it to the Application as its current state.
 */
#include "app/program/ScreenTable.h"

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "app/framework/Widget.h"
#include "app/options/OptionsScreen.h"
#include "engine/core/q3DError.h"
#include "menus/campaign/CampaignDebriefing.h"
#include "menus/campaign/CampaignScreen.h"
#include "menus/campaign/PlanningScreen.h"
#include "menus/campaign/RosterSelection.h"
#include "menus/campaign/RosterTraining.h"
#include "menus/common/ShowImageState.h"
#include "menus/common/ShowMovieState.h"
#include "menus/flow/Briefing.h"
#include "menus/flow/BriefingArt.h"
#include "menus/flow/Debrief.h"
#include "menus/flow/DebriefArt.h"
#include "menus/flow/EscMenu.h"
#include "menus/flow/PlayerConfig.h"
#include "menus/front/Bio.h"
#include "menus/front/HighScores.h"
#include "menus/front/MainMenu.h"
#include "menus/front/Tutorials.h"
#include "menus/front/UserMissions.h"
#include "menus/host/HostGame.h"
#include "menus/host/SelectWeapons.h"
#include "menus/multiplayer/EnterPassword.h"
#include "menus/multiplayer/Multiplayer.h"
#include "menus/multiplayer/ServerList.h"
#include "menus/multiplayer/WaitingForHost.h"
#include "menus/pathedit/PathEditor.h"
#include "menus/saves/Load.h"
#include "menus/saves/LoadGame.h"
#include "menus/saves/Save.h"
#include "mission/MissionState.h"

namespace {

// Every screen type is built from the one context and returned as its GameState base, so Make's
// cases differ only in the type named.
template <class T>
std::unique_ptr<GameState> MakeScreen(const ScreenContext& context)
{
    return std::make_unique<T>(context);
}

} // namespace

// Only references are kept. The mission record is filled from the one in-game state and its match
// and joining members, so all of them, like the other arguments, must outlive the table.
ScreenTable::ScreenTable(Application& application, Options& options, MissionState& mission, CampaignHolder& campaign,
                         ItemRegistry& items, Buzzer& buzzer, ScreenNetwork& network)
    : application(application), options(options),
      mission{mission, mission, mission.match, mission, mission, mission, mission, mission.joining, mission.match, mission},
      campaign(campaign), items(items), buzzer(buzzer), network(network)
{
}

ScreenTable::~ScreenTable()
{
    // The last made goes first: a screen may still reach one made before it as it goes.
    for (auto id = madeOrder.rbegin(); id != madeOrder.rend(); ++id)
        screens[static_cast<int>(*id)].reset();
}

// Builds a new screen on every call without storing it; Screen does the storing. The context is
// taken once and shared by whichever case matches.
std::unique_ptr<GameState> ScreenTable::Make(ScreenId id)
{
    const ScreenContext context = Context();
    switch (id) {
    case ScreenId::MainMenu: return MakeScreen<MainMenu>(context);
    case ScreenId::OptionsScreen: return MakeScreen<OptionsScreen>(context);
    case ScreenId::UserMissions: return MakeScreen<UserMissions>(context);
    case ScreenId::Tutorials: return MakeScreen<Tutorials>(context);
    case ScreenId::HighScores: return MakeScreen<HighScores>(context);
    case ScreenId::EnterHighScoreState: return MakeScreen<EnterHighScoreState>(context);
    case ScreenId::Bio: return MakeScreen<Bio>(context);
    case ScreenId::LoadGame: return MakeScreen<LoadGame>(context);
    case ScreenId::Load: return MakeScreen<Load>(context);
    case ScreenId::Save: return MakeScreen<Save>(context);
    case ScreenId::Multiplayer: return MakeScreen<Multiplayer>(context);
    case ScreenId::ServerList: return MakeScreen<ServerList>(context);
    case ScreenId::EnterPassword: return MakeScreen<EnterPassword>(context);
    case ScreenId::WaitingForHost: return MakeScreen<WaitingForHost>(context);
    case ScreenId::HostGame: return MakeScreen<HostGame>(context);
    case ScreenId::SelectWeapons: return MakeScreen<SelectWeapons>(context);
    case ScreenId::Briefing: return MakeScreen<Briefing>(context);
    case ScreenId::BriefingArt: return MakeScreen<BriefingArt>(context);
    case ScreenId::Debrief: return MakeScreen<Debrief>(context);
    case ScreenId::DebriefArt: return MakeScreen<DebriefArt>(context);
    case ScreenId::EscMenu: return MakeScreen<EscMenu>(context);
    case ScreenId::PlayerConfig: return MakeScreen<PlayerConfig>(context);
    case ScreenId::ShowImageState: return MakeScreen<ShowImageState>(context);
    case ScreenId::ShowMovieState: return MakeScreen<ShowMovieState>(context);
    case ScreenId::PathEditor: return MakeScreen<PathEditor>(context);
    case ScreenId::CampaignScreen: return MakeScreen<CampaignScreen>(context);
    case ScreenId::PlanningScreen: return MakeScreen<PlanningScreen>(context);
    case ScreenId::RosterSelection: return MakeScreen<RosterSelection>(context);
    case ScreenId::RosterTraining: return MakeScreen<RosterTraining>(context);
    case ScreenId::CampaignDebriefing: return MakeScreen<CampaignDebriefing>(context);
    case ScreenId::Count: break;
    }
    // Count and any id without a case give null.
    return nullptr;
}

// For example, asking for MainMenu and then OptionsScreen leaves madeOrder as MainMenu,
// OptionsScreen, so the destructor frees OptionsScreen first. Later requests for either return the
// stored object.
GameState* ScreenTable::Screen(ScreenId id)
{
    const int index = static_cast<int>(id);
    // An id outside the table, such as an integer cast to ScreenId, throws instead of indexing
    // past the array.
    if (index < 0 || index >= static_cast<int>(screens.size()))
        throw q3DError("No screen %d", index);
    if (!screens[index]) {
        screens[index] = Make(id);
        madeOrder.push_back(id);
    }
    return screens[index].get();
}

// Unlike Screen, this never makes a screen and never adds to madeOrder. It answers null both for
// an id out of range and for a screen not yet made.
GameState* ScreenTable::Made(ScreenId id) const
{
    const int index = static_cast<int>(id);
    if (index < 0 || index >= static_cast<int>(screens.size()))
        return nullptr;
    return screens[index].get();
}

// The screen is made on first use, so its constructor runs before the Application sees it. The
// result is whatever SetState answers.
int ScreenTable::GoTo(ScreenId id)
{
    return application.SetState(Screen(id));
}
