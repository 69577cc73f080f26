#pragma once

#include "app/framework/NetworkRole.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CampaignLink;
class Character;
struct ItemDefinition;
class Options;
class SceneNode;
class Squad;
class World;

// What the screens above the mission and the program's start-up set of the running mission: the
// session's requests and server address, the mission file, the pause, the local squad's set-up
// and the copies of the options a client's session overrides. They go through these operations
// instead of writing the mission's parts; the mission implements them.
class RunningMission {
public:
    // --- The session ---
    // The game is networked: this machine hosts or is a client.
    virtual bool IsNetworkGame() const = 0;
    virtual NetworkRole Role() const = 0;
    // A single mission chosen from a list plays alone.
    virtual void PlayAlone() = 0;
    // The server-requested and client-requested flags, set by the host and join screens.
    virtual void RequestServer(bool requested) = 0;
    virtual void RequestClient(bool requested) = 0;
    // The address the client connects to; a longer text is cut to the field's size.
    virtual const char* ServerAddress() const = 0;
    virtual void SetServerAddress(const char* address) = 0;
    // Escape during a connection wait: clears the cancel flag, which ends the wait; whether it
    // was set (then the key is used up).
    virtual bool CancelWait() = 0;
    // The player limit given with "-s" (0xFFFF: none given).
    virtual std::uint16_t CommandLinePlayerLimit() const = 0;
    // The program was started as a server with "-s".
    virtual bool StartedAsServer() const = 0;
    // What the command line asked of the session: connect ("-c"), serve ("-s"), the cheats, the
    // squad, the address to connect to and the player limit (0xFFFF: none).
    struct CommandLine {
        bool connect = false;
        bool server = false;
        bool cheats = false;
        std::uint8_t squad = 0;
        const char* address = "";
        std::uint16_t playerLimit = 0xFFFF;
    };
    virtual void TakeCommandLine(const CommandLine& commandLine) = 0;
    // Keeps the four option values that a client's session takes from the host (difficulty,
    // damage realism, names over heads, firing-enemy direction), given back when it ends.
    virtual void KeepOptionValues(const Options& options) = 0;

    // --- The mission file ---
    virtual const char* MissionFile() const = 0;
    // A longer path is cut to the field's size; "" empties it.
    virtual void SetMissionFile(const char* path) = 0;
    // The map given with "-map" ("" for none).
    virtual const char* CommandLineMap() const = 0;
    // The map the program was started with ("-map", "" for none) becomes the mission file and
    // the command-line map.
    virtual void TakeStartingMap(const char* path) = 0;
    // Clears the two mission flags, before the first screen and the path editor's level.
    virtual void ClearMissionFlags() = 0;
    // Forgets the mission definition read last, before another map is chosen.
    virtual void ForgetMissionDefinition() = 0;

    // --- The local squad's set-up ---
    // The local player takes member slot 0, as in a new game (with clearSetupByte also the byte
    // after the health bytes is cleared).
    virtual void TakeFirstMemberSlot(bool clearSetupByte) = 0;
    // The item name in a slot of the local player's (member 0's) set-up; a longer name is cut.
    virtual void SetLocalItemName(int slot, const char* name) = 0;

    // --- The pause of a game played alone ---
    virtual bool IsPaused() const = 0;
    virtual void SetPaused(bool paused) = 0;

    // --- The running level, as the path editor walks and steps it ---
    // The character the local player controls and his squad (null: none).
    virtual Character* ControlledCharacter() const = 0;
    virtual const Squad* LocalSquad() const = 0;
    // The level's characters, the root of its scene, its world (null: no level) and whether a
    // camera looks at it.
    virtual const std::vector<Character*>& LevelCharacters() const = 0;
    virtual SceneNode* SceneRoot() const = 0;
    virtual World* LevelWorld() const = 0;
    virtual bool HasLevelCamera() const = 0;
    // One update of the mission stepped by these seconds instead of the frame's time.
    virtual void UpdateBy(float seconds) = 0;
    // The waypoint graph drawn over the level, on or off.
    virtual void TogglePathGraph() = 0;

    // --- What the program installs: the screens above the mission and its other services ---
    struct Screens {
        // The way back to the main menu (without it the program quits on leaving).
        std::function<void()> mainMenu;
        std::function<void()> escapeMenu;
        // Whether the escape menu is the current screen: the game under it is darkened.
        std::function<bool()> escapeMenuCurrent;
        // The campaign screen a saved game of a running campaign comes back to, by its kind.
        std::function<void(int kind)> campaignScreen;
        std::function<void(bool networkGame, const std::string& nextMap)> debriefing;
        // The host's playlist that the map cycle plays: its count and the map of an entry.
        std::function<int()> playlistCount;
        std::function<std::string(int index)> playlistMap;
        // Names a loading level's map on the master server while the host is listed there.
        std::function<void(const std::string& mapPath)> listMapTitle;
    };
    virtual void InstallScreens(Screens screens) = 0;
    // Whether the path editor is the current screen (it sees every random character).
    virtual void InstallPathEditorQuery(std::function<bool()> isCurrent) = 0;
    // The campaign's item registry (its look-up and its freeing), and the maker of the campaign a
    // saved game may carry.
    virtual void InstallCampaignServices(std::function<const ItemDefinition*(const char* name)> findItem,
                                         std::function<CampaignLink*()> makeCampaign,
                                         std::function<void()> freeItems) = 0;
    // The registry's definitions that a level's vehicles go by: found or made by the vehicle's
    // name while the level loads, and the made ones deleted when it goes.
    virtual void InstallLevelDefinitions(std::function<const ItemDefinition*(const char* vehicleName)> vehicleDefinition,
                                         std::function<void()> removeLevelDefinitions) = 0;

protected:
    RunningMission() = default;
    ~RunningMission() = default;
};
