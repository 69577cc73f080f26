#pragma once

class Application;
class Buzzer;
class CampaignHolder;
class GameState;
class ItemRegistry;
class MissionState;
class Options;

// Every screen of the program, by the name the flow knows it by. The program's table makes each
// on first use and owns it; a screen reaches another only through the flow.
enum class ScreenId {
    MainMenu,
    OptionsScreen,
    UserMissions,
    Tutorials,
    HighScores,
    EnterHighScoreState,
    Bio,
    LoadGame,
    Load,
    Save,
    Multiplayer,
    ServerList,
    EnterPassword,
    WaitingForHost,
    HostGame,
    SelectWeapons,
    Briefing,
    BriefingArt,
    Debrief,
    DebriefArt,
    EscMenu,
    PlayerConfig,
    ShowImageState,
    ShowMovieState,
    PathEditor,
    CampaignScreen,
    PlanningScreen,
    RosterSelection,
    RosterTraining,
    CampaignDebriefing,
    Count
};

// How a screen goes to another: the program implements it over its table of screens.
class ScreenFlow {
public:
    // The screen of that identifier, made when it is first asked for.
    virtual GameState* Screen(ScreenId id) = 0;
    // Leaves the current screen for that one; answers what the Application's SetState answers.
    virtual int GoTo(ScreenId id) = 0;

    // The screen as its own class; every screen class names its identifier as `Id`.
    template <class T>
    T* Get()
    {
        return static_cast<T*>(Screen(T::Id));
    }

protected:
    ~ScreenFlow() = default;
};

// What a screen is handed when it is made: the application it runs in, the options record, the
// flow to the other screens, the in-game state the screens over a level return to, the campaign
// (made when first asked for), the program's item definitions and the sound of a refusal. The
// program owns them all and they outlive its screens.
struct ScreenContext {
    Application& application;
    Options& options;
    ScreenFlow& flow;
    MissionState& mission;
    CampaignHolder& campaign;
    ItemRegistry& items;
    Buzzer& buzzer;
};
