// A client's join of a host: the connection, the version check, the host's settings and data
// files, each a wait that keeps the connecting screen drawn and the window's messages handled,
// and that Escape (which clears the cancel flag) ends.
#include "mission/session/MissionJoin.h"

#include "app/framework/Application.h"
#include "app/framework/FileHelpers.h"
#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "engine/font/BitmapFont.h"
#include "mission/session/JoinScreen.h"
#include "mission/session/LevelLife.h"
#include "mission/session/MissionSession.h"
#include "mission/session/MissionNetwork.h"
#include "mission/session/ReceivedItems.h"
#include "platform/net/NetClock.h"
#include "platform/os/Clock.h"

#include <cstdio>
#include <string>
#include <vector>

void MissionJoin::FailJoin(const char* shown, const char* logged, std::uint32_t shownMs)
{
    LogToEngine("%s", logged);
    AbandonJoin();
    ShowFailure(shown, shownMs);
}

void MissionJoin::AbandonJoin()
{
    life.EndSession();
    session.clientRequested = false;
    session.serverRequested = false;
    life.ReturnToMainMenu();
}

void MissionJoin::ShowFailure(const char* text, std::uint32_t shownMs)
{
    Application* application = Application::Instance();
    application->ShowMessage(int(shownMs), "%s", text);
    if (session.connect)
        application->SetExitMessage("%s", text);
}

void MissionJoin::ConnectToServer()
{
    if (!life.GetNetwork())
        throw q3DError("The game's network was not handed to the mission before a network game began");
    MissionNetwork& net = *life.GetNetwork();
    Application* application = Application::Instance();
    application->OpenMultiplayerLog();
    life.ResetSession();
    for (int slot = 0; slot < Application::PlayerSlotCount; ++slot)
        application->ClearPlayerSlot(slot);
    if (!(session.clientRequested || session.connect) && !(session.serverRequested || session.server))
        return;
    if (net.IsClientConnected() || net.IsServerActive())
        return;

    JoinScreen screen(application->GetDevice(), application->GetFont(Application::Arial),
                      JoinScreen::ConnectingBackdrop, [] { return platform::os::Milliseconds(); });
    const JoinScreenScope drawn(waitScreen, &screen);
    screen.SetStatus(0, "Loading backdrop.");
    screen.Draw();

    // The screen's line stands as it is written; the log names the address.
    constexpr const char* status = "Connecting to IP on UDP port.  Hit ESC to cancel.";
    screen.SetStatus(1, status);
    LogToEngine("Connecting to %s on UDP port.", session.serverAddress);
    session.settingsReceived = false;
    // A connection that cannot even begin ends as one that nobody answers.
    if (!net.Connect(session.serverAddress)) {
        FailJoin("Server busy, unresponsive, or ignoring connection attempts (possibly different version).",
                 "Server busy or unresponsive, or ignoring connection attempts (possibly different version).");
        return;
    }
    session.cancelFlag = true;
    const std::uint32_t start = net.Time();
    bool timedOut = false;
    bool quitting = false;
    // A server that refuses (a wrong password, a full server, a ban) ends the attempt at once.
    bool refused = false;
    while (session.cancelFlag && !net.IsClientConnected() && !timedOut && !refused && !quitting) {
        quitting = !WaitForNetworkTurn();
        timedOut = platform::net::TimeDifference(net.Time(), start) >= std::int32_t(MissionSession::JoinWaitMs);
        // The refusal's notice is already up: its answer was handled in this turn.
        refused = !net.IsClientAttemptOpen() && !net.IsClientConnected();
    }
    const bool cancelled = !session.cancelFlag;
    session.cancelFlag = false;
    if (net.IsClientConnected() && !quitting) {
        session.SetRole(NetworkRole::Client);
        screen.SetStatus(2, status);
        if (!CheckServerVersion()) {
            net.Disconnect();
            session.SetRole(NetworkRole::SinglePlayer);
            session.clientRequested = session.serverRequested = false;
            return;
        }
        if (!ReceiveHostSettings() || !DownloadHostFiles() || !CheckReceivedItems())
            return;
        application->OpenMultiplayerLog();
        session.cancelFlag = false;
        return;
    }
    net.Disconnect();
    if (quitting) {
        // The program is closing: no failure to report.
        LogToEngine("The connection attempt ended: the program is closing.");
        return;
    }
    if (refused && !cancelled)
        return;
    // Given up or unanswered, the join is over: the request goes and the main menu comes back.
    if (cancelled)
        FailJoin("Connection attempt cancelled by user.", "Connection attempt cancelled by user.");
    else
        FailJoin("Server busy, unresponsive, or ignoring connection attempts (possibly different version).",
                 "Server busy or unresponsive, or ignoring connection attempts (possibly different version).");
}

bool MissionJoin::ReceiveHostSettings()
{
    MissionNetwork& net = *life.GetNetwork();
    if (waitScreen)
        waitScreen->SetStatus(3, "Requesting server settings.  Hit ESC to cancel.");
    session.cancelFlag = true;
    const std::uint32_t start = net.Time();
    bool turned = true;
    while (turned && session.cancelFlag && net.IsClientConnected() && !session.settingsReceived &&
           platform::net::TimeDifference(net.Time(), start) < std::int32_t(MissionSession::SettingsWaitMs))
        turned = WaitForNetworkTurn();
    const bool cancelled = !session.cancelFlag;
    session.cancelFlag = false;
    if (session.settingsReceived && net.IsClientConnected())
        return true;
    if (!turned && !cancelled && net.IsClientConnected()) {
        LogToEngine("The wait for the host's settings ended: the program is closing.");
        net.Disconnect();
        session.SetRole(NetworkRole::SinglePlayer);
        return false;
    }
    // Cancelled, disconnected or unanswered alike: the settings did not come.
    FailJoin("Timed out while downloading server settings.",
             "Timed out while downloading server settings.\nPossible causes:\n1. You were disconnected from this server "
             "(kicked, banned, server full, or connection closed).\n2. A firewall on the host or on your system is "
             "blocking the transmission of data\n3. The server was too slow to respond.",
             22000);
    return false;
}

bool MissionJoin::DownloadHostFiles()
{
    MissionNetwork& net = *life.GetNetwork();
    life.ApplyServerSettings();
    if (waitScreen)
        waitScreen->SetStatus(4, "Requesting customizable configuation files.  Hit ESC to cancel.");
    // Another host's files must not stand in for this one's that it does not send.
    if (!DeleteDirectory(MissionSession::DownloadFolder, true, "*"))
        LogToEngine("Could not empty %s before the download", MissionSession::DownloadFolder);
    session.downloadFinished = false;
    bool turned = true;
    bool cancelled = false;
    if (net.RequestFiles()) {
        session.cancelFlag = true;
        const std::uint32_t start = net.Time();
        while (turned && session.cancelFlag && net.IsClientConnected() && !session.downloadFinished &&
               platform::net::TimeDifference(net.Time(), start) < std::int32_t(MissionSession::DownloadWaitMs))
            turned = WaitForNetworkTurn();
        cancelled = !session.cancelFlag;
        session.cancelFlag = false;
    }
    if (session.downloadFinished && net.IsClientConnected())
        return true;
    if (!turned && !cancelled && net.IsClientConnected()) {
        LogToEngine("The wait for the host's files ended: the program is closing.");
        net.Disconnect();
        session.SetRole(NetworkRole::SinglePlayer);
        return false;
    }
    FailJoin("Fatal error: Failed to get configuation files.", "Fatal error: Failed to get configuation files.");
    return false;
}

bool MissionJoin::CheckReceivedItems()
{
    const std::vector<std::string> missing = MissingItemDefinitions(MissionSession::DownloadFolder, HasLocalDataFile);
    if (missing.empty())
        return true;
    // Every missing one is logged and shown, so that the player learns at once all he lacks.
    std::vector<std::string> texts;
    for (const std::string& name : missing) {
        texts.push_back("Missing weapon definition " + name + ".");
        LogToEngine("%s", texts.back().c_str());
    }
    AbandonJoin();
    for (const std::string& text : texts)
        ShowFailure(text.c_str());
    return false;
}
