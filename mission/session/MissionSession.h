#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/framework/NetworkRole.h"

// The session the mission runs in: the mission file and its command-line map, the campaign's
// kind of mission, and the network game's fields. It keeps the one answer to "single player, host
// or client" (NetworkRole): a server that starts makes this machine the host, a client whose
// connection stands makes it a client, and the end of the session makes it play alone again.
class MissionSession : public NetworkRoleSource {
public:
    static constexpr int MissionFileSize = 256;
    static constexpr int ServerAddressSize = 16;
    // The game version this build plays: a host answers a join's question with it, and a join
    // plays only on a host of the same.
    static constexpr float GameVersion = 1.0f;
    // The longest a client waits for the host's data files before it gives up as timed out.
    static constexpr std::uint32_t DownloadWaitMs = 60000;
    // The longest a join waits for the host's settings once connected: a host sends them as it
    // accepts the connection, so one that has not after this long is not going to.
    static constexpr std::uint32_t SettingsWaitMs = 20000;
    // How long a joining client waits for the host to accept it, in ms of the networking clock.
    static constexpr std::uint32_t JoinWaitMs = 7000;
    // Where a client keeps the host's data files; emptied before a join downloads them, so that
    // nothing of another host's is read in this host's game.
    static constexpr const char* DownloadFolder = "MultiTXT";

    MissionSession();
    ~MissionSession() override;
    MissionSession(const MissionSession&) = delete;
    MissionSession& operator=(const MissionSession&) = delete;

    bool cheats = false;
    bool tutorial = false;
    char missionFile[MissionFileSize] = {};
    char commandLineMap[MissionFileSize] = {}; // "-map", copied by the new-game reset
    std::int32_t missionWord = 0; // carried through saves unchanged
    bool missionFlags[2] = {};  // cleared before the first screen
    bool sessionFlags[2] = {};  // cleared at start-up
    bool serverRequested = false;
    bool clientRequested = false;
    bool connect = false;
    bool server = false;
    char serverAddress[ServerAddressSize] = {};
    std::uint16_t maxPlayers = 0xFFFF;  // 0xFFFF: not given
    std::int32_t optionCopies[4] = {};  // options 0, 1, 31 and 7
    bool cancelFlag = false;
    bool downloadFinished = false;
    // Set by the client's handler when the host's settings arrive; cleared when a join begins.
    bool settingsReceived = false;
    bool missionRunning = false;
    bool clockRunning = false;
    std::uint32_t sessionStart = 0;
    int maximumPlayerCount = -1;
    bool showLoadingScreen = true;
    // Set by the campaign for the mission it runs: its kind (0 none) and reinforcement state.
    int campaignMissionKind = 0;
    int campaignReinforcementState = 0;
    NetworkRole Role() const override { return role; }
    // The game is networked (the multiplayer flag): this machine hosts or is a client.
    bool IsNetworkGame() const { return ::IsNetworkGame(role); }
    // Set by the session's start, join and end, and by a single mission's start.
    void SetRole(NetworkRole newRole) { role = newRole; }

    // The map cycle: the entry of the host screen's playlist now played and the players' ready
    // flags of the intermission (slots 0 to 31). The playlist is the host screen's, handed down
    // by the program (the menus sit above the mission); without it the host plays its map again.
    // The host's game version as it answered a join (0 until it does).
    float serverVersion = 0.0f;
    int playlistIndex = 0;
    bool ready[32] = {};
    // The map the host last ordered every player to: a host that reaches it through its own
    // briefing and fit-out does not order the players there again (a second order would send a
    // player who is already in it back through his own).
    std::string announcedMap;
    std::function<int()> playlistCount;
    std::function<std::string(int index)> playlistMap;
    // Names a loading level's map on the master server while the host is listed there.
    std::function<void(const std::string& mapPath)> listMapTitle;
    // The networking library's millisecond clock that times the intermission; empty: the
    // network's own (tests inject theirs).
    std::function<std::uint32_t()> clock;
    // How many times as fast a client's waits between maps (the host's files, its running game,
    // its auto-save) count the networking clock: 1 in play; the test harness's "-waitrate" raises
    // it so that a test sees a wait of minutes pass in seconds.
    std::uint32_t waitRate = 1;
    // A player of a network game watches at each start of a match until he presses fire to join;
    // the test harness's "-joinatonce" lets him ask for his squad at once instead.
    bool joinAtOnce = false;
    // A moment of the networking clock as those waits count it; its differences wrap as the
    // clock's do.
    std::uint32_t WaitTime(std::uint32_t networkTime) const { return networkTime * waitRate; }

    // The name of a player slot; empty hook: the name the slot holds, else "Player <slot>".
    std::function<std::string(int slot)> playerName;
    std::string PlayerName(int slot) const;

private:
    NetworkRole role = NetworkRole::SinglePlayer;
};
