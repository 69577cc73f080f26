#pragma once

#include "mission/commands/DeveloperSwitches.h"
#include "mission/commands/TypedWordDetector.h"
#include "mission/commands/Vote.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class ChatAudience;
class ChatLink;
class CommandNetwork;
class GameMode;
class GameModeHost;
class LevelPicks;
class MissionControls;
class MissionHud;
class MissionLevel;
class MissionMatch;
class MissionRoster;
class MissionSession;
class NetworkGameSaves;
class NetworkSession;
class SessionLife;
struct DeveloperSwitches;

// The developer switches the cheat words toggle; the level, the drawing and the AI read them.
struct CheatSwitches {
    bool godMode = false;
    bool spawnPoints = false;
    bool unlimitedAmmunition = false;
    bool flying = false;
    bool invisible = false;
    bool waypointConnections = false;
    bool developerFlag = false; // every AI's senses off
    bool coverNodes = false;
    bool aiMessages = false;
    int timeOfDay = 0;
};

// The parts of the running mission that the commands read and change. The level's life ends the
// mission, gives its network and says whether the mission is the current screen; the host saves
// and makes items; the picks find the character under the crosshair.
struct CommandedMission {
    MissionLevel& level;
    MissionRoster& roster;
    MissionSession& session;
    MissionHud& hud;
    MissionControls& controls;
    MissionMatch& match;
    SessionLife& life;
    ChatAudience& chat;
    NetworkGameSaves& networkSaves;
    const std::unique_ptr<GameMode>& gameMode;
    GameModeHost& host;
    LevelPicks& picks;
};

// What the lines typed after "/" on the chat line do: the host's administration, a player's
// team, name and votes, private lines and ignored players, the help and location displays, the
// AI-statistics console and the cheat words. It keeps the votes of the network game too.
class MissionCommands {
public:
    enum Cheat {
        Plumbquart, Vorpa, Bristle, Gatepost, Flib, Quon, Zop, Mezzo, Gantry, Treblejig, Ulmar, Qj, Wq, Hobnails,
        Crumpletoe, Waxwing, Sporklette, Drizzlebank, Kelpy, Mungle, Vump, Vix, Fennelcask, Gobbets, CheatCount
    };
    static const char* const CheatWords[CheatCount];
    static constexpr int PlayerSlots = 32;
    static constexpr int LongestName = 24;

    MissionCommands();

    // The line after its "/"; true when it was taken as a command.
    bool Execute(CommandedMission& mission, const char* text);
    // The running level's side of the cheat switches, each frame, while the session allows cheats.
    void ApplyCheats(const MissionSession& session, MissionLevel& level, const MissionRoster& roster);

    // The player ID of an argument: one blank and one or two digits, nothing after. -1 when the
    // form is wrong (three digits included).
    static int ParseId(const char* argument);
    // A name argument right after the command word: a blank (index 1) or one or two digits and a
    // blank (the index), then the name. Null when the text is not this form.
    static const char* ParseNameIndex(const char* argument, int& index);
    // The slot of the index-th player (below 2: the first) of exactly that name; -1 for none.
    static int FindPlayerSlotByName(const char* name, int index);
    // A slot 0 to 31 that a player holds.
    static bool IsActivePlayer(int slot);
    // The name a player typed after "/name": one leading blank and trailing blanks off, runs of
    // blanks made one.
    static std::string CleanName(const char* typed);

    VoteBox votes;
    TypedWordDetector cheatWords{CheatCount};
    CheatSwitches cheats;
    // The developer's switches the cheat words set and the AI and the enemies read.
    DeveloperSwitches developer;
    std::string tellTarget; // the last name used with "/tell"
    // The chat line's side of "/tell"; null until the chat line is connected.
    ChatLink* chat = nullptr;

private:
    // `network` the host's administration, `players` the way records go; both null without a network.
    bool Host(CommandedMission& mission, const char* text, CommandNetwork* network, NetworkSession* players);
    bool Player(CommandedMission& mission, const char* text, NetworkSession* players);
    bool Either(CommandedMission& mission, const char* text);
    bool Anywhere(CommandedMission& mission, const char* text);
    bool Statistics(CommandedMission& mission, const char* text);
    bool Cheats(CommandedMission& mission, const char* text);
    void RunCheat(CommandedMission& mission, int cheat, const char* argument);
};
