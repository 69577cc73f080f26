#pragma once

class Application;
class Buzzer;
class CampaignHolder;
class GameState;
class GameSaves;
class ItemRegistry;
class LevelSetup;
class MapEntry;
class MissionOutcome;
class NetworkStart;
class Options;
class PathEditing;
class RunningMission;
class ScreenNetwork;
class SessionLife;
class SessionMatch;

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

// What the screens reach of the mission, by concern. The program hands them in; the mission and
// its parts implement them.
struct MissionAccess {
    // The in-game screen: the screens over a level draw it under them and return to it.
    GameState& screen;
    // The session's requests, the mission file, the pause, the local squad's slots, the running
    // level as the path editor walks it.
    RunningMission& running;
    // The match: the session's fields, the pause, the clock and the map cycle.
    SessionMatch& match;
    // The level's life: the level loaded and begun, the result, the network.
    SessionLife& life;
    // The resets of a new game, the mission read and the start's choices.
    LevelSetup& setup;
    GameSaves& saves;
    // The objectives' outcome and the squad's counters for the debriefing.
    MissionOutcome& outcome;
    // The host's server and a client's connection.
    NetworkStart& network;
    // A network game sent to a map.
    MapEntry& maps;
    PathEditing& paths;
};

// What a screen is handed when it is made: the application it runs in, the options record, the
// flow to the other screens, the mission the screens over a level return to, the campaign (made
// when first asked for), the program's item definitions, the sound of a refusal and the game's
// network client and server. The program owns them all and they outlive its screens.
struct ScreenContext {
    Application& application;
    Options& options;
    ScreenFlow& flow;
    MissionAccess mission;
    CampaignHolder& campaign;
    ItemRegistry& items;
    Buzzer& buzzer;
    ScreenNetwork& network;
};
