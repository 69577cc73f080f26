#include "app/program/Program.h"

#include "app/framework/Application.h"
#include "app/framework/GameState.h"
#include "app/framework/Options.h"
#include "app/framework/Singletons.h"
#include "app/options/OptionsScreen.h"
#include "app/program/FramePacing.h"
#include "app/program/GameWiring.h"
#include "app/program/InputStartup.h"
#include "app/program/ProgramArguments.h"
#include "app/program/ProgramParts.h"
#include "app/program/ScreenTable.h"
#include "engine/binding/RendererBinding.h"
#include "engine/core/EngineLog.h"
#include "engine/core/FormatText.h"
#include "engine/core/LocalRandom.h"
#include "engine/core/RandomMT.h"
#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFile.h"
#include "media/InputSystem.h"
#include "media/SoundSystem.h"
#include "menus/campaign/CampaignAccess.h"
#include "menus/common/ShowMovieState.h"
#include "menus/flow/Briefing.h"
#include "menus/flow/Debrief.h"
#include "menus/flow/EscMenu.h"
#include "menus/flow/PlayerConfig.h"
#include "menus/front/MainMenu.h"
#include "menus/host/HostGame.h"
#include "menus/host/MasterListing.h"
#include "menus/multiplayer/ServerList.h"
#include "menus/multiplayer/WaitingForHost.h"
#include "menus/pathedit/PathEditor.h"
#include "menus/saves/LoadGame.h"
#include "mission/MissionState.h"
#include "mission/input/ChatLine.h"
#include "mission/views/MissionView.h"
#include "multiplayer/GameNetwork.h"
#include "multiplayer/NetworkServer.h"
#include "multiplayer/ProfanityFilter.h"
#include "multiplayer/RemoteProcedures.h"
#include "multiplayer/ServerGameRules.h"
#include "multiplayer/ServerSettings.h"
#include "platform/net/MasterClient.h"
#include "platform/net/NetClock.h"
#include "platform/os/Cursor.h"
#include "platform/os/MessageBox.h"
#include "platform/os/Messages.h"
#include "platform/os/Path.h"
#include "platform/os/Window.h"
#include "renderer/Device.h"
#include "world/World.h"
#include "world/props/PropClasses.h"

#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

using platform::os::Window;

namespace {

constexpr int ExitOk = 0;
constexpr int ExitError = 1;

constexpr const char* graphicsRuntimeAddress = "https://www.mesa3d.org/";
constexpr const char* soundErrorText = "Error: SoundSystem Error - check sound.log";
constexpr const char* serverFailedText = "Failed to start the server from the command line.";
constexpr std::uint32_t SilentConnectionTimeoutMs = 30000;

// Copies as much of the text as the field holds.
template <std::size_t N>
void CopyText(char (&field)[N], const char* text)
{
    std::size_t length = text ? std::strlen(text) : 0;
    if (length > N - 1)
        length = N - 1;
    std::memmove(field, text ? text : "", length);
    field[length] = '\0';
}

// The program's own parts, listed with its long-lived objects: they go before the in-game state,
// the options and the Application made before them. Parts an error exit left are used again.
void MakeParts(ProgramState& program)
{
    if (program.parts)
        return;
    program.mission = MissionState::Instance();
    program.parts = std::make_unique<ProgramParts>(*Application::Instance(), *Options::Instance(), *program.mission,
                                                   program.network);
    // The mission was listed first, so it goes right after the parts.
    AddSingleton([] {
        Program().parts.reset();
        Program().mission = nullptr;
    });
}

// The game's network, made before the command line is read: the switches set its password and
// ports. The layer's own reports go to the engine log.
void MakeNetwork(ProgramState& program, ScreenTable& screens, Application& application, const Options& options)
{
    platform::net::PeerConfig config;
    config.log = [](const std::string& text) { LogToEngine("Network: %s", text.c_str()); };
    // A player is lost only after this long without a word: a machine slow for seconds (a level
    // loading on a busy machine, a change of display mode) keeps its players, where ENet alone
    // gives up after five seconds.
    config.timeoutMs = SilentConnectionTimeoutMs;
    program.network = std::make_unique<GameNetwork>(program.mission->SessionParts(), application, options, config);
    // The first server start publishes every item definition's name as allowed.
    ItemRegistry& items = program.parts->items;
    program.network->SetItemNames([&items] {
        std::vector<std::string> names;
        try {
            items.Load();
        } catch (const q3DError& error) {
            LogToEngine("Network server: no item names published: %s", error.GetText());
            return names;
        }
        for (int i = 0; i < items.Count(); ++i)
            if (const ItemDefinition* definition = items.At(i))
                names.emplace_back(definition->name, strnlen(definition->name, sizeof definition->name));
        return names;
    });
    program.gameRules = std::make_unique<ServerGameRules>(program.network->Transport());

    // The query responder answers while the host screen's listing switch is on, and sends its
    // heartbeats to the master server the address file names.
    QueryListing listing;
    listing.listed = [&screens] { return screens.Get<HostGame>()->IsListingRequested(); };
    listing.masterAddress = [] {
        std::string error;
        return masterlisting::ReadAddress(error);
    };
    listing.gameName = masterlisting::GameName;
    program.network->SetQueryListing(std::move(listing));
}

// Ends the network last: the mission, if it still lives, forgets it first.
void EndNetwork(ProgramState& program)
{
    if (!program.network)
        return;
    if (MissionState* mission = program.mission) {
        if (mission->GetNetwork() == program.network.get())
            mission->SetNetwork(nullptr);
        if (mission->GetNetworkSession() == &program.network->Session())
            mission->SetNetworkSession(nullptr);
        mission->match.SetGameRules(nullptr);
    }
    program.gameRules.reset();
    program.network.reset();
}

// The error exit of the start-up: the text goes to the log and becomes the exit message.
int ErrorExit(const char* text)
{
    ProgramState& program = Program();
    char message[ProgramState::ExitMessageSize];
    CopyText(message, text);
    if (program.device)
        program.device->Log("%s", text ? text : "");
    // Before the clean-up: a screen made here is made while the device it reaches still exists.
    if (program.parts) {
        program.parts->screens.Get<HostGame>()->SetMasterClient(nullptr);
        program.parts->screens.Get<ServerList>()->SetMasterClient(nullptr);
        program.parts->screens.Get<MainMenu>()->leaveMasterServer = nullptr;
    }
    Cleanup();
    program.masterClient.reset();
    EndNetwork(program);
    CopyText(program.exitMessage, message);
    return ExitError;
}

// Opens the configured 3D sound provider, or else the first "Fast 2D" one. False when neither opens.
bool OpenSoundProvider(SoundSystem& sound, Options& options, Device& device)
{
    if (sound.Open3DProvider(options.GetOption(Options::SoundProvider), 64) != -1)
        return true;
    for (int provider = 0; provider < sound.GetProviderCount(); ++provider) {
        const char* name = nullptr;
        if (sound.Get3DProviderAttribute(provider, "Name", &name) != 0 || !name || !std::strstr(name, "Fast 2D"))
            continue;
        if (sound.Open3DProvider(provider, 64) == -1)
            return false;
        options.SetOption(Options::SoundProvider, provider);
        device.Log("Warning: Could not set sound provider in CFG file, falling back to Fast 2D provider");
        return true;
    }
    return false;
}

// A host started from the command line that asked to be listed: the host screen lists the hosts
// it starts, but one that plays its map at once never shows it. The master server gets the rules
// of the settings the server published.
void ListCommandLineHost(ProgramState& program, ScreenTable& table)
{
    HostGame* host = table.Get<HostGame>();
    platform::net::MasterClient* master = program.masterClient.get();
    if (!host->IsListingRequested() || !master)
        return;
    host->SetListedOnMasterServer(true);
    ServerSettings settings;
    NetworkServer::GetServerSettings(&settings);
    const NetworkServer& server = program.network->Server();
    const std::string map = platform::os::SplitPath(program.mapName[0] ? program.mapName : settings.mapPath).fname;
    for (const platform::net::MasterRule& rule :
         masterlisting::SettingsRules(settings, map, server.GetConnectedPlayers(), server.GetAllowedPlayers())) {
        if (rule.isText)
            master->SetRule(rule.name, rule.text);
        else
            master->SetRule(rule.name, rule.value);
    }
    program.device->Log("Master server: this host asked to be listed as \"%s\"", settings.serverName);
}

// The first screen. False when the command line asked for a connection or a server that failed:
// the program then ends without running the main loop.
bool ChooseFirstScreen(const ProgramArguments& arguments, ProgramState& program, ScreenTable& table)
{
    Application* application = Application::Instance();
    MissionState* mission = program.mission;
    if (arguments.pathEdit) {
        mission->SetMissionFile(program.mapName);
        // The editor sees every random character of the map, to give each a path.
        PathEditor* editor = table.Get<PathEditor>();
        mission->InstallPathEditorQuery([application, editor] { return application->GetState() == editor; });
        table.GoTo(ScreenId::PathEditor);
        mission->BeginLevel();
        return true;
    }
    RunningMission::Screens screens;
    screens.mainMenu = [&table] { table.GoTo(ScreenId::MainMenu); };
    EscMenu* escMenu = table.Get<EscMenu>();
    screens.escapeMenu = [application, escMenu] { application->SetState(escMenu); };
    screens.escapeMenuCurrent = [application, escMenu] { return application->GetState() == escMenu; };
    screens.campaignScreen = [&table](int kind) { OpenCampaignScreen(table.Context(), kind); };
    screens.debriefing = [&table](bool networkGame, const std::string& nextMap) {
        table.Get<Debrief>()->multiplayerLink = networkGame;
        table.Get<Debrief>()->nextMapPath = nextMap;
        table.GoTo(ScreenId::Debrief);
    };
    // The host's map cycle plays the host screen's playlist.
    screens.playlistCount = [&table] {
        table.Get<HostGame>()->ReadConfigOnce();
        return table.Get<HostGame>()->GetPlaylistCount();
    };
    screens.playlistMap = [&table](int index) {
        char path[PlaylistEntry::PathSize] = {};
        table.Get<HostGame>()->GetMapFile(index, path, sizeof path);
        return std::string(path);
    };
    screens.listMapTitle = [&table](const std::string& mapPath) { table.Get<HostGame>()->ListMapTitle(mapPath); };
    mission->InstallScreens(std::move(screens));
    escMenu->SetOptionsScreen(table.Get<OptionsScreen>());
    // A network game's player fits out again from the escape menu, over the game running on.
    PlayerConfig* fitOut = table.Get<PlayerConfig>();
    escMenu->SetEquipScreen(fitOut);
    fitOut->SetEscapeMenu(escMenu);
    fitOut->SetMissionUnder(true);
    table.Get<Briefing>()->SetMissionUnder(true);
    table.Get<Debrief>()->SetBriefing(table.Get<Briefing>());
    table.Get<MainMenu>()->optionsScreen = [&table] { return static_cast<GameState*>(table.Get<OptionsScreen>()); };
    mission->ClearMissionFlags();
    mission->TakeStartingMap(program.mapName);

    if (arguments.connect && !arguments.startServer) {
        mission->joining.ConnectToServer();
        if (!program.network->IsClientConnected()) {
            program.device->Log("Connection to %s failed from the command line.", mission->ServerAddress());
            return false;
        }
        // A test harness's client goes into the host's map as soon as it is named; a player's
        // passes through the briefing, the fit-out and, between maps, the debriefing.
        const bool straightIn = arguments.skipMenu && arguments.straightIn;
        table.Get<WaitingForHost>()->enterAtOnce = straightIn;
        table.Get<Debrief>()->enterMapAtOnce = straightIn;
        table.GoTo(ScreenId::WaitingForHost);
    } else if (arguments.startServer) {
        table.Get<Briefing>()->commandLineServer = true;
        // A test harness's host plays the command line's map at once, its own client with it; a
        // player's host asks for its client when he starts the game on the host screen.
        const bool hostsStraightIn = arguments.skipMenu && arguments.straightIn && program.mapName[0];
        mission->RequestClient(hostsStraightIn);
        mission->joining.StartServer();
        if (!program.network->IsServerActive()) {
            program.device->Log("%s", serverFailedText);
            application->SetExitMessage("%s", serverFailedText);
            return false;
        }
        ListCommandLineHost(program, table);
        if (hostsStraightIn) {
            PlayerConfig::TakeDefaultLoadout(table.Context());
            mission->match.ServerSendChangeMap(program.mapName);
            if (mission->match.EnterMap(program.mapName)) {
                application->SetState(mission);
                return true;
            }
        }
        table.GoTo(ScreenId::HostGame);
    } else if (arguments.skipMenu) {
        if (strcasecmp(platform::os::SplitPath(mission->MissionFile()).ext.c_str(), ".mis") == 0) {
            table.Get<Briefing>()->startAtOnce = arguments.straightIn;
            table.GoTo(ScreenId::Briefing);
        }
        else {
            mission->BeginLevel();
            if (mission->IsLevelLoaded())
                application->SetState(mission);
        }
    } else if (program.campaignName[0]) {
        table.Get<MainMenu>()->commandLineCampaign = program.campaignName;
        table.Get<MainMenu>()->KeyDown(13);
    } else {
        ShowMovieState* movie = table.Get<ShowMovieState>();
        CopyText(movie->moviePath, "Movies/opening.avi");
        movie->nextState = table.Get<MainMenu>();
        if (arguments.loadSave)
            movie->nextState = table.Get<LoadGame>();
        else if (arguments.showOptions)
            movie->nextState = table.Get<OptionsScreen>();
        application->SetState(movie);
    }
    return true;
}

} // namespace

void RunMainLoop(ProgramState& program)
{
    using namespace platform::os;
    Application* application = Application::Instance();
    FramePacing pacing;
    while (!application->GetQuitFlag()) {
        Message message;
        bool taken = true;
        // Messages are taken as they come, also while the next frame is not due yet.
        if (program.inactive)
            WaitMessage(message);
        else if (const int waitMs = pacing.MillisecondsLeft(); waitMs > 0)
            taken = WaitMessageFor(message, waitMs);
        else
            taken = TakeMessage(message);
        try {
            if (taken) {
                if (message.message == WM_QUIT)
                    break;
                DispatchMessage(message);
            } else if (program.running == 1 && pacing.MillisecondsLeft() == 0) {
                const GameState* screen = application->GetState();
                pacing.FrameBegins(!program.window || !program.window->CanBeSeen() || (screen && screen->IsMenu()));
                application->Update();
                application->Draw();
            }
        } catch (const q3DError& error) {
            // An engine error during play ends the program as an error exit with its text.
            if (program.device)
                program.device->Log("%s", error.GetText());
            application->Quit(error.GetText());
        }
    }
}

// The shut-down after the main loop (or straight after a failed first screen).
int ShutDownProgram(int status)
{
    ProgramState& program = Program();
    Application* application = Application::Instance();
    // A screen that failed (or quit with a message) ends the program as an error exit.
    if (application->EndsOnError())
        status = ExitError;
    CopyText(program.exitMessage, application->GetExitMessage());
    program.exitMessageTitle = application->GetExitMessageTitle();
    // The view is taken while the level still runs, before the screens leave.
    if (MissionState* mission = program.mission; mission && !program.viewFile.empty() && mission->IsLevelLoaded())
        WriteMissionView({mission->roster, mission->gameMode}, program.viewFile.c_str());
    application->Leave();
    DestroySingletons();
    program.running = 0;
    Cleanup();
    program.masterClient.reset();
    // The mission went with the singletons; it holds the network no more.
    program.network.reset();
    return status;
}

void Cleanup()
{
    ProgramState& program = Program();
    ChatLine::ReleaseTexture();
    program.inputSystem.reset();
    program.soundSystem.reset();
    if (program.device)
        program.device->SetMaterial(nullptr);
    UnloadRendererLibrary(&program.device);
    program.ownWindow.reset();
    program.window = nullptr;
}

void ShowExitMessage()
{
    const char* text = Program().exitMessage;
    if (!*text)
        return;
    if (std::strstr(text, "OUTOFVIDEOMEMORY"))
        platform::os::ShowMessageBox(nullptr,
                                     "Error setting video mode.  You must re-run the game and lower the Resolution, "
                                     "Bit Depth or Anti-Aliasing settings on the Options screen in order to run the game.",
                                     "Not enough video ram", platform::os::MB_OK);
    else
        platform::os::ShowMessageBox(nullptr, text, Program().exitMessageTitle.c_str(), platform::os::MB_OK);
}

int WinMain(const char* commandLine)
{
    const int status = StartProgram(commandLine);
    if (status != ProgramStarted)
        return status;
    RunMainLoop(Program());
    return ShutDownProgram(ExitOk);
}

int StartProgram(const char* commandLine)
{
    ProgramState& program = Program();

    // Every floating-point exception stays masked (the default here, made sure of).
    std::feclearexcept(FE_ALL_EXCEPT);
    fedisableexcept(FE_ALL_EXCEPT);
    // The shared generator starts from the network's clock; step 14 seeds it again.
    seedMT(platform::net::GetTime());

    try {
        LoadRendererLibrary(kRendererLibraryName, &program.device);
    } catch (const q3DError& error) {
        UnloadRendererLibrary(&program.device);
        char text[q3DError::kTextSize + 256];
        FormatText(text, "Can't load Lumora.DLL, make sure the graphics runtime is installed.  You can find it at %s \nError: %s",
                   graphicsRuntimeAddress, error.GetText());
        platform::os::ShowMessageBox(nullptr, text, "Error", platform::os::MB_OK);
        return ExitError;
    }
    Device* device = program.device;

    std::atexit(ShowExitMessage);

    ProgramArguments arguments;
    ProfanityFilter::Disable();
    MakeParts(program);
    ScreenTable& screens = program.parts->screens;
    Application* application = Application::Instance();
    Options* options = Options::Instance();
    MakeNetwork(program, screens, *application, *options);
    ParseProgramArguments(commandLine, arguments);
    for (const std::string& problem : arguments.problems)
        device->Log("%s", problem.c_str());

    InstallGameHooks(*program.parts, *program.mission);
    if (arguments.screenWidth != -1)
        application->SetScreenWidth(arguments.screenWidth);
    if (arguments.screenHeight != -1)
        application->SetScreenHeight(arguments.screenHeight);
    if (arguments.screenWidth != -1 || arguments.screenHeight != -1)
        application->SetCommandLineScreenSize(arguments.width, arguments.height);
    if (arguments.quitOnLeave)
        application->SetQuitOnLeave(true);
    if (arguments.listedOnMasterServer)
        screens.Get<HostGame>()->SetListedOnMasterServer(*arguments.listedOnMasterServer);
    if (arguments.profanityFilter)
        ProfanityFilter::Enable();
    if (arguments.passwordGiven) {
        program.network->Client().SetPassword(arguments.password.c_str());
        program.network->Server().SetPassword(arguments.password.c_str());
    }
    if (arguments.port)
        program.network->UsePort(*arguments.port);
    program.network->LogDroppedRecords(arguments.logDroppedRecords);
    program.mission->session.waitRate = arguments.waitRate;
    program.mission->session.joinAtOnce = arguments.joinAtOnce;
    program.viewFile = arguments.viewFile;
    CopyText(program.campaignName, arguments.campaignName);
    CopyText(program.mapName, arguments.mapName);

    int deviceEntry = device->ChooseDefaultDevice();

    program.windowed = arguments.windowed;
    if (program.windowed) {
        std::string error;
        program.ownWindow = Window::Create("Bexal", arguments.width, arguments.height,
                                           platform::os::WindowMode::Windowed, &error);
        if (!program.ownWindow)
            return ErrorExit(error.c_str());
        program.window = program.ownWindow.get();
        program.window->SetProcedure(WndProc);
        if (device->CreateWindowed(program.window, deviceEntry) < 0)
            return ErrorExit(device->GetLastError());
        program.window->Show();
    } else {
        // The menus run at 800 x 600 x 16; a level switches to the configured mode.
        if (device->CreateFullScreen(800, 600, 16, deviceEntry) < 0)
            return ErrorExit(device->GetLastError());
        program.window = device->GetWindow();
        if (!program.window)
            return ErrorExit("The renderer made no window");
        program.window->SetProcedure(WndProc);
    }

    while (platform::os::ShowCursor(false) >= 0) {
    }
    if (!program.windowed)
        program.window->ClipCursor(0, 0, device->GetTargetWidth(), device->GetTargetHeight());

    application->SetDevice(device);

    // The splash, shown once through the loading display.
    device->CreateRenderTargetBitmap(&LoadingBackdrop);
    if (!LoadingBackdrop)
        return ErrorExit(device->GetLastError());
    D3DBitmap* backBuffer = device->GetBackBuffer();
    if (LoadingBackdrop->Load("GameData/Menus/Splash.tga", backBuffer ? backBuffer->GetFormat() : 0, 0) < 0) {
        const char* reason = LoadingBackdrop->GetLastError();
        std::string text = reason ? reason : "";
        LoadingBackdrop->Destroy();
        LoadingBackdrop = nullptr;
        return ErrorExit(text.c_str());
    }
    program.mission->SetLoadingProgress(0, "");
    LoadingBackdrop->Destroy();
    LoadingBackdrop = nullptr;

    const unsigned seed = unsigned(device->GetTime());
    SeedLocalRandom(seed);
    seedMT(seed);
    PackFileSetArchiveExtension(".qa");

    program.soundSystem = std::make_unique<SoundSystem>();
    SoundSystem& sound = *program.soundSystem;
    sound.Create(!arguments.noSound, 14, 2, 22050, ".\\GameData\\Audio");
    sound.Enumerate3DProviders();

    program.masterClient = std::make_unique<platform::net::MasterClient>();
    screens.Get<HostGame>()->SetMasterClient(program.masterClient.get());
    screens.Get<ServerList>()->SetMasterClient(program.masterClient.get());
    screens.Get<MainMenu>()->leaveMasterServer = [master = program.masterClient.get()] { master->Disconnect(); };
    screens.Get<ServerList>()->useGamePort = [network = program.network.get()](std::uint16_t port) {
        network->Client().SetPorts(port, 0);
    };
    device->Log("Network: client and server interfaces and the master-server client over %s",
                platform::net::TransportName().c_str());

    int joystick = -1, joystickButtons = 0;
    if (!arguments.noDirectInput) {
        InputStartup input = StartInputSystem(program.window);
        for (const std::string& problem : input.problems)
            device->Log("%s", problem.c_str());
        program.inputSystem = std::move(input.input);
        joystick = input.joystick;
        joystickButtons = input.joystickButtons;
    }

    application->SetSoundSystem(&sound);
    application->SetInputSystem(program.inputSystem.get(), joystick, joystickButtons);
    application->SetWindowed(program.windowed);

    options->LoadConfig();
    if (application->GetQuitFlag())
        return ErrorExit(device->GetLastError());

    // A disabled sound system opens no provider; the game then runs silent.
    if (sound.IsEnabled() && !OpenSoundProvider(sound, *options, *device))
        return ErrorExit(soundErrorText);
    sound.SetSpeakerType(options->GetOption(Options::SpeakerConfiguration));

    try {
        // The host screen's "Allow Duplicate Names" (off unless its host.cfg turns it on).
        RegisterRemoteProcedures(program.network->Client(), program.network->Server(), program.network->Slots(),
                                 program.network->Shell(), *program.mission,
                                 [&screens] { return screens.Get<HostGame>()->GetConfig().allowDuplicateNames; });
        World::SetSwayProxFactory(SwayProxPropFactory);
        MissionState* mission = program.mission;
        mission->LoadResources();
        RunningMission::CommandLine commandLine;
        commandLine.connect = arguments.connect;
        commandLine.server = arguments.startServer;
        commandLine.cheats = arguments.cheats;
        commandLine.squad = arguments.squad;
        commandLine.address = arguments.startServer && arguments.connect ? "127.0.0.1" : arguments.connectAddress;
        commandLine.playerLimit = arguments.startServer ? std::uint16_t(arguments.serverPlayerLimit) : 0xFFFF;
        mission->TakeCommandLine(commandLine);
        mission->KeepOptionValues(*options);
        // The rules are what writes the host's option choices into its settings.
        mission->match.SetGameRules(program.gameRules.get());
        mission->joining.FillServerSettingsFromOptions(&arguments.settings);
        mission->ResetPlayers();
        mission->SetNetwork(program.network.get());
        mission->SetNetworkSession(&program.network->Session());
        program.network->Server().SetServerSettings(&arguments.settings);
        if (arguments.nameGiven)
            options->SetPlayerName(arguments.playerName, true);
    } catch (const q3DError& error) {
        return ErrorExit(error.GetText());
    }

    screens.Get<HostGame>()->SetCommandLineServerName(arguments.serverName);
    if (arguments.messageGiven)
        screens.Get<HostGame>()->SetCommandLineMessage(arguments.settings.messageOfTheDay);
    if (arguments.startServer)
        screens.Get<HostGame>()->SetCommandLineMap(arguments.mapName,
                                                   arguments.gameTypeGiven ? arguments.settings.gameType : -1);

    bool started = false;
    try {
        ChatLine::Instance().CreateBackground();
        application->Enter();
        started = ChooseFirstScreen(arguments, program, screens);
    } catch (const q3DError& error) {
        return ErrorExit(error.GetText());
    }
    // A join cut short because the program was asked to close ends as an ordinary quit.
    if (!started)
        return ShutDownProgram(application->GetQuitFlag() ? ExitOk : ExitError);

    program.running = 1;
    return ProgramStarted;
}
