#pragma once

#include "mission/session/JoinScreen.h"
#include "mission/session/NetworkStart.h"

#include <cstdint>

class LevelLife;
class MissionMatch;
class MissionSession;
struct ServerSettings;

// The mission's part that starts and joins network games: the host's server and its own client,
// a client's connection to a host with the version check, the host's settings and data files,
// and the waits for the network each of them runs (the connecting or download screen drawn, the
// window's messages handled, Escape ending the wait). It is made with the session it starts, the
// match whose rules a host publishes and the level's life, which it unloads and leaves.
class MissionJoin : public NetworkStart {
public:
    MissionJoin(MissionSession& session, const MissionMatch& match, LevelLife& life);
    MissionJoin(const MissionJoin&) = delete;
    MissionJoin& operator=(const MissionJoin&) = delete;

    // From the command line ("-c", "-s") and the join and host screens. Each waits, handling the
    // network and the window's messages, until its connection stands or fails.
    void ConnectToServer() override;
    void StartServer() override;
    void FillServerSettingsFromOptions(ServerSettings* settings) override;
    // A client's download of the host's data files, with the wait for it; false when the wait
    // ended without them (the session has then ended and the main menu is shown).
    bool ShowDownloadScreen() override;
    bool WaitForDownload();
    // Once per frame, and inside the waits for a connection: the receive loops of the client and,
    // while hosting, of the server.
    void PumpNetwork();
    // A join's version check: asks the host for its game version until it answers, the wait is
    // cancelled or the link drops; false (the failure shown and logged) unless it plays this one.
    bool CheckServerVersion();
    // One turn of a wait for the network: its receive loops, then one window message. False once
    // the program is asked to quit, which ends the wait.
    bool WaitForNetworkTurn();
    // Each turn of the waits draws the screen for as long as the scope lives (null: none).
    JoinScreenScope ShowOnWaits(JoinScreen* screen) { return JoinScreenScope(waitScreen, screen); }

private:
    // The steps of a join after its connection stands: the host's settings, then its data files
    // (into an emptied download folder) and the check of its item definitions. False, the
    // failure shown and logged and the session ended, when one fails.
    bool ReceiveHostSettings();
    bool DownloadHostFiles();
    bool CheckReceivedItems();
    // Ends a join that failed: the text shown for the time given and logged, the connection and
    // the request flags dropped, the main menu shown.
    void FailJoin(const char* shown, const char* logged, std::uint32_t shownMs = 12000);
    // The connection and the request flags dropped, the main menu shown.
    void AbandonJoin();
    // A join's failure shown for the time given; a join the command line asked for ends the
    // program, and the text is what it ends with.
    void ShowFailure(const char* text, std::uint32_t shownMs = 12000);

    MissionSession& session;
    const MissionMatch& match;
    LevelLife& life;
    // The connecting or download screen while a wait for the host runs; each turn draws it.
    JoinScreen* waitScreen = nullptr;
};
