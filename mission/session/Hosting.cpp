// The host's side of starting a network game: its server, its own client connected to it, the
// settings it publishes, and the turns of the waits every join and start runs.
#include "mission/session/MissionJoin.h"

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "characters/level/NetworkSession.h"
#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "mission/session/JoinScreen.h"
#include "mission/session/LevelLife.h"
#include "mission/session/MissionMatch.h"
#include "mission/session/MissionSession.h"
#include "mission/session/MissionNetwork.h"
#include "platform/net/NetClock.h"
#include "platform/os/Clock.h"
#include "platform/os/Messages.h"
#include "platform/os/Window.h"

#include <optional>

namespace {

// How often a host's own client tries its server again, in ms of the networking clock.
constexpr std::int32_t LocalRetryMs = 200;
constexpr const char* LocalServerAddress = "127.0.0.1";

MissionNetwork& RequireNetwork(MissionNetwork* network)
{
    if (!network)
        throw q3DError("The game's network was not handed to the mission before a network game began");
    return *network;
}

} // namespace

MissionJoin::MissionJoin(MissionSession& session, const MissionMatch& match, LevelLife& life)
    : session(session), match(match), life(life)
{
}

bool MissionJoin::WaitForNetworkTurn()
{
    PumpNetwork();
    if (waitScreen)
        waitScreen->Draw();
    platform::os::Message message;
    // A moment's wait for a window message instead of spinning: the network's thread receives
    // meanwhile, and the next turn takes what it brought.
    if (!platform::os::WaitMessageFor(message, 1))
        return true;
    if (message.message == platform::os::WM_QUIT) {
        Application::Instance()->Quit(nullptr);
        return false;
    }
    platform::os::DispatchMessage(message);
    return !Application::Instance()->GetQuitFlag();
}

void MissionJoin::StartServer()
{
    MissionNetwork& net = RequireNetwork(life.GetNetwork());
    Application* application = Application::Instance();
    application->OpenMultiplayerLog();
    const bool starting = !net.IsServerActive() && (session.serverRequested || session.server);
    // The host waits for its own server and its own client as a joining client waits for its
    // host: on the connecting screen, with the step it stands at.
    const auto connectsOwnClient = [&] {
        return session.clientRequested && !net.IsClientConnected() && net.IsServerActive();
    };
    std::optional<JoinScreen> screen;
    if (starting || connectsOwnClient())
        screen.emplace(application->GetDevice(), application->GetFont(Application::Arial),
                       JoinScreen::ConnectingBackdrop,
                       [] { return platform::os::Milliseconds(); });
    const JoinScreenScope drawn(waitScreen, screen ? &*screen : waitScreen);
    if (starting) {
        for (int slot = 0; slot < Application::PlayerSlotCount; ++slot)
        application->ClearPlayerSlot(slot);
        life.ResetSession();
        screen->SetStatus(1, "Starting server.");
        LogToEngine("Starting server.");
        screen->Draw();
        if (!net.StartServer(session.maxPlayers)) {
            net.Disconnect();
            net.StopServer();
            return;
        }
        session.SetRole(NetworkRole::Host);
        // The host's own client is asked for when the game starts; until then a player who joins
        // must not take its slot.
        net.KeepOwnSlot(true);
    } else if (net.IsServerActive()) {
        // A server already running takes the player limit asked for now.
        net.SetAllowedPlayers(session.maxPlayers);
    }
    if (connectsOwnClient()) {
        session.cancelFlag = true;
        screen->SetStatus(2, "Connecting local client to server on UDP port.  Hit ESC to cancel.");
        LogToEngine("Connecting local client to server on UDP port.");
        screen->Draw();
        net.Connect(LocalServerAddress);
        std::uint32_t lastTry = net.Time();
        while (!net.IsClientConnected() && net.IsServerActive() && session.cancelFlag) {
            if (!WaitForNetworkTurn())
                break;
            if (!net.IsClientConnected() && platform::net::TimeDifference(net.Time(), lastTry) >= LocalRetryMs) {
                net.Disconnect();
                net.Connect(LocalServerAddress);
                lastTry = net.Time();
            }
        }
        session.cancelFlag = false;
    }
    // A server that plays no client of its own yet has started once it runs.
    if (net.IsServerActive() && (net.IsClientConnected() || !session.clientRequested)) {
        application->OpenMultiplayerLog();
        return;
    }
    application->ShowMessage(12000, "Unable to connect.");
    LogToEngine("Unable to connect.");
    net.Disconnect();
    session.clientRequested = false;
    session.serverRequested = false;
}

void MissionJoin::FillServerSettingsFromOptions(ServerSettings* settings)
{
    GameRulesSource* gameRules = match.RulesSource();
    if (!settings || !gameRules)
        return;
    const Options* options = Options::Instance();
    GameRules chosen;
    chosen.difficulty = options->GetOption(Options::Difficulty);
    chosen.damageRealism = options->GetOption(Options::DamageRealism);
    chosen.namesOverHeads = options->GetOption(Options::ShowNamesOverHeads) != 0;
    chosen.enemyDirectionArrows = options->GetOption(Options::ShowFiringEnemyDirection) != 0;
    gameRules->WriteOptionRules(chosen, settings);
}

void MissionJoin::PumpNetwork()
{
    if (MissionNetwork* network = life.GetNetwork())
        network->ReceivePackets();
    if (NetworkSession* records = life.GetNetworkSession())
        records->SendPendingRecords();
}
