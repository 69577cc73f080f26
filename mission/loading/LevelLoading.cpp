// Building a running level from the mission definition: the loading display, the map and its
// world, the interface, the navigation and AI data, the squad at its start and the first save.
#include "media/SoundStream.h"
#include "mission/loading/MapPopulation.h"
#include "mission/services/MissionLevelServices.h"
#include "engine/core/LocalRandom.h"
#include "engine/core/RandomMT.h"
#include "mission/MissionState.h"
#include "mission/props/MissionProps.h"
#include "mission/files/AreaFile.h"
#include "mission/files/TilePropertiesFile.h"
#include "mission/loading/SquadStart.h"

#include "app/framework/Application.h"
#include "app/framework/FileHelpers.h"
#include "app/framework/Options.h"
#include "characters/objects/CarriedItem.h"
#include "characters/body/Character.h"
#include "characters/ai/CoverPoints.h"
#include "engine/core/EngineLog.h"
#include "characters/ai/Formation.h"
#include "characters/player/Player.h"
#include "characters/ai/Soldier.h"
#include "characters/ai/WaypointGraph.h"
#include "engine/camera/Camera.h"
#include "engine/core/FormatText.h"
#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFile.h"
#include "engine/font/BitmapFont.h"
#include "engine/material/q3DModelReader.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteNode.h"
#include "items/Item.h"
#include "items/ItemDefinition.h"
#include "items/TileSounds.h"
#include "items/projectiles/Bullet.h"
#include "items/projectiles/GasProjectiles.h"
#include "media/Sound2D.h"
#include "media/Sound3D.h"
#include "media/SoundSystem.h"
#include "mission/services/WorldCollisionScene.h"
#include "mission/session/MissionNetwork.h"
#include "mission/spectators/Spectators.h"
#include "characters/level/NetworkSession.h"
#include "protocol/SessionRecords.h"
#include "physics/Collision.h"
#include "platform/os/Clock.h"
#include "platform/os/Directory.h"
#include "platform/os/Path.h"
#include "platform/os/Window.h"
#include "renderer/Device.h"
#include "world/map/MapDescription.h"
#include "world/PickResult.h"
#include "world/environment/Weather.h"
#include "world/World.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <utility>

namespace {

constexpr const char* statisticKeys[MissionLevel::StatisticKeyCount] = {
    "explosives", "grenades", "machineguns", "riflery", "sidearms", "sniping", "toughness",
    "allyaccadjeasy", "allyaccadjmed", "allyaccadjhard", "enemyaccadjeasy", "enemyaccadjmed", "enemyaccadjhard",
    "newpathdist", "maxrecogdistday", "maxrecogdistdawnduskovercast", "maxrecogdistnight",
};

constexpr int factoidLines = 48;
constexpr int factoidWidth = 700;

template <std::size_t N>
void CopyText(char (&field)[N], const char* text)
{
    std::snprintf(field, N, "%s", text ? text : "");
}

// A sprite of the level's interface, or null (logged) when its image does not load.
std::unique_ptr<Sprite> LoadSprite(Device* device, const char* path)
{
    try {
        return std::make_unique<Sprite>(device, path);
    } catch (const q3DError& error) {
        LogToEngine("%s", error.GetText());
        return nullptr;
    }
}

// Soldier values count voice sets from 1; a value of 0 (an unset field) takes the first set.
int VoiceSetOf(int soldierValue)
{
    return soldierValue > 0 ? soldierValue - 1 : 0;
}

// The formation definitions: the AI's registry, and their names for the squad orders.
void LoadFormations(MissionLevel& level)
{
    Formation::FreeAll();
    Formation::LoadDirectory("GameData/Formations");
    level.formations.clear();
    for (const platform::os::DirectoryEntry& entry : platform::os::ListDirectory("GameData/Formations/*.for"))
        if (!entry.isDirectory)
            level.formations.push_back(entry.name);
}

// The level's world, loaded from its map description under the scene root, its progress told to
// the loading display.
void BuildWorld(MissionLevel& level, Device& device, const Options& options, bool networked,
                World::ProgressCallback progress)
{
    level.world = new World();
    level.world->SetProgressCallback(std::move(progress));
    level.world->detailAllowed = options.GetOption(Options::DetailObjects) != 0;
    // Set before the objects are placed, whose density props read it: a low view distance thins
    // the map's optional objects; players of a network game all see every one.
    level.world->objectDensityLevel = options.GetOption(Options::ViewDistance) == 1 || networked ? 255 : 0;
    RegisterMissionPropTypes(*level.world);
    level.world->Load(level.map.get(), &device, level.camera);
    level.world->SetParent(level.root.get());
}

// The map's first two exit zones and every object carrying a vehicle prop. A campaign's battle
// map has none by design: the squad leaves it over its edge.
void FindExitZonesAndVehicles(MissionLevel& level, bool battleMap)
{
    for (MapObject* object = level.world->GetFirstObject(); object; object = object->next) {
        if (!object->HasPropText("EXITZONE"))
            continue;
        if (!level.exitZones[0])
            level.exitZones[0] = object;
        else if (!level.exitZones[1])
            level.exitZones[1] = object;
    }
    if (!level.exitZones[0] && !battleMap)
        LogToEngine("Map %s has no exit zones!", level.mapPath);
    level.vehicleObjects.clear();
    for (MapObject* object = level.world->GetFirstObject(); object; object = object->next)
        if (std::any_of(std::begin(object->props), std::end(object->props), IsVehicleProp)) {
            GiveVehicleCollision(*object);
            level.vehicleObjects.push_back(object);
        }
}

// The AI statistics of the mission, every key the characters read found in them.
void LoadAIStatistics(MissionLevel& level, NetworkRole role)
{
    std::string statsPath = level.definition.aiStatsFile;
    if (IsRemoteClient(role))
        statsPath = "MultiTXT/" + statsPath;
    level.aiStats.Load(statsPath.c_str());
    for (int key = 0; key < MissionLevel::StatisticKeyCount; ++key) {
        level.statisticIndices[key] = level.aiStats.FindIndex(statisticKeys[key]);
        if (level.statisticIndices[key] < 0)
            throw q3DError("Cannot find stat \"%s\" in AIStats file (MissionState::LoadLevelAfterMultiplayerCheck)",
                           statisticKeys[key]);
    }
}

// A record for every trigger prop of the map, which the prop points at; two props with one
// trigger ID are refused.
void CollectTriggers(MissionLevel& level)
{
    std::vector<TriggerProp*> triggerProps;
    std::vector<MapObject*> triggerObjects;
    for (MapObject* object = level.world->GetFirstObject(); object; object = object->next)
        for (Prop* prop : object->props)
            if (prop && prop->kind == TriggerPropFactory) {
                auto* trigger = static_cast<TriggerProp*>(prop);
                for (std::size_t i = 0; i < triggerProps.size(); ++i)
                    if (triggerProps[i]->triggerID == trigger->triggerID) {
                        const auto name = [](MapObject* o) {
                            const LibraryObject* library = o->GetLibraryEntry();
                            return library && library->entry ? library->entry->objectName : "";
                        };
                        const Vector3 a = object->GetPosition(), b = triggerObjects[i]->GetPosition();
                        throw q3DError("Map has two object with same trigger ID\nObject type: %s Location: %f %f %f\n"
                                       "Object type: %s Location: %f %f %f",
                                       name(object), double(a.x), double(a.y), double(a.z), name(triggerObjects[i]),
                                       double(b.x), double(b.y), double(b.z));
                    }
                triggerProps.push_back(trigger);
                triggerObjects.push_back(object);
            }
    level.triggers.resize(triggerProps.size());
    for (std::size_t i = 0; i < triggerProps.size(); ++i) {
        const Vector3 at = triggerObjects[i]->GetPosition();
        level.triggers[i].triggerID = triggerProps[i]->triggerID;
        level.triggers[i].x = at.x, level.triggers[i].y = at.y, level.triggers[i].z = at.z;
        triggerProps[i]->record = &level.triggers[i];
    }
}

// The explosions' bitmaps, and the blood effect when the data has one.
void LoadEffectBitmaps(MissionLevel& level, MissionHud& hud, Device& device)
{
    const char* explosions[2] = {"GameData/fx/exp/sm_base.tga", "GameData/fx/GroundExp/BoomF.tga"};
    for (int i = 0; i < 2; ++i) {
        device.CreateBitmap(&hud.explosionBitmaps[i]);
        if (!hud.explosionBitmaps[i] || hud.explosionBitmaps[i]->Load(explosions[i], 0, 0) < 0)
            throw q3DError("Can't load %s", explosions[i]);
    }
    if (PackFileCanOpen("GameData/fx/blood.par"))
        CopyText(level.bloodEffect, "GameData/fx/blood.par");
}

// The HUD's per-level sprites: the crosshairs' and the formation chooser's, the crosshair of the
// options, and the ground marker of the orders (none, with a log line, when it fails to load).
void LoadLevelSprites(MissionState& mission, Device& device)
{
    for (const char* hair : {"GameData/CrossHairs/enemyhair.tga", "GameData/CrossHairs/usehair.tga", "GameData/CrossHairs/xhair.tga",
                             "GameData/CrossHairs/invfullhair.tga", "GameData/Interface/formation.tga",
                             "GameData/Interface/formationDot.tga"})
        if (std::unique_ptr<Sprite> sprite = LoadSprite(&device, hair))
            mission.hud.hudSprites.push_back(std::move(sprite));
    mission.LoadCrosshair();
    mission.hud.groundMarker = std::make_unique<SpriteNode>();
    try {
        mission.hud.groundMarker->Load(&device, "GameData/EdData/circle.tga");
    } catch (const q3DError& error) {
        LogToEngine("%s", error.GetText());
        mission.hud.groundMarker.reset();
    }
}

// The loading display's backdrop, a one-level texture in its file's own format that every frame
// shown draws, and its progress bar.
void LoadLoadingBackdrop(MissionHud& hud, Device& device)
{
    char path[600];
    std::snprintf(path, sizeof path, "GameData/Menus/Loading%d.tga", 1);
    device.CreateBitmap(&LoadingBackdrop);
    if (!LoadingBackdrop || LoadingBackdrop->Load(path, 0, BitmapOneLevel | BitmapAnySize) != 1)
        throw q3DError("Can't load %s", path);
    hud.progressBar = LoadSprite(&device, "GameData/Menus/LoadBar.tga");
}

// The camera at the map's start point, and the collision scene of the loaded world.
void PlaceCameraAndCollision(MissionLevel& level)
{
    level.camera->SetFar(level.map->viewDistance);
    level.camera->position = level.map->startPosition + Vector3(0.0f, 6.0f, 0.0f);
    level.camera->rotation = Matrix3().FromEulerAngles(0.0f, level.map->startRotation.y, 0.0f);
    level.camera->SetParent(level.root.get());
    level.collisionScene = std::make_unique<WorldCollisionScene>(level.world);
    CollisionSetScene(level.collisionScene.get());
}

} // namespace

int MissionState::LoadCrosshair()
{
    hud.crosshair.reset();
    Device* device = Application::Instance()->GetDevice();
    if (!device)
        return -1;
    char path[256];
    std::snprintf(path, sizeof path, "GameData/CrossHairs/CrossHair%02d.tga",
                  Options::Instance()->GetOption(Options::CrosshairType) + 1);
    hud.crosshair = LoadSprite(device, path);
    return hud.crosshair ? 0 : -1;
}

void MissionState::SwitchResolution()
{
    Application* application = Application::Instance();
    Options* options = Options::Instance();
    const int index = options->GetOption(Options::ResolutionIndex);
    const bool bits32 = options->GetOption(Options::BitDepth) != 0;
    if (application->IsWindowed())
        return;
    Device* device = application->GetDevice();
    // A size asked for on the command line wins over the options' one when the display has it,
    // at the options' depth or else at 16 bits.
    int width = application->GetCommandLineScreenWidth(), height = application->GetCommandLineScreenHeight();
    int bits = bits32 ? 32 : 16;
    const int entry = device ? device->GetCurrentDevice() : -1;
    if (device && width > 0 && height > 0 && !device->IsModeAvailable(entry, width, height, bits))
        bits = 16;
    if (!device || width <= 0 || height <= 0 || !device->IsModeAvailable(entry, width, height, bits)) {
        if (index == 1 && !bits32)
            return;
        static constexpr int sizes[7][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 960}, {1280, 1024}, {1600, 1024}, {1600, 1200}};
        if (index < 0 || index > 6)
            return;
        width = sizes[index][0], height = sizes[index][1], bits = bits32 ? 32 : 16;
    }
    application->SetScreenWidth(width);
    application->SetScreenHeight(height);
    if (!device)
        return;
    ModeInfo mode{};
    device->GetCurrentMode(&mode);
    if (mode.width == width && mode.height == height && mode.bitsPerPixel == bits)
        return;
    application->UnloadResources();
    if (device->ChangeResolution(width, height, bits, -1) < 0) {
        const std::string error = device->GetLastError();
        device->Log("Error switching resolution: %s", error.c_str());
        application->Quit(nullptr);
        if (error.find("OUTOFVIDEOMEMORY") != std::string::npos) {
            application->SetExitMessageTitle("Warning");
            application->SetExitMessage("You have chosen an invalid combination of resolution, bit depth and anti-aliasing "
                                        "settings.  Please run the game again then enter the options screen and lower the "
                                        "resolution, bit depth or disable anti-aliasing in order to play the game.");
        }
        return;
    }
    if (platform::os::Window* window = device->GetWindow())
        window->ClipCursor(0, 0, device->GetTargetWidth(), device->GetTargetHeight());
    application->LoadResources();
    options->Apply();
}

void MissionState::BeginLevel()
{
    SwitchResolution();
    NewLevelSeed(session);
    if (IsRemoteClient(session.Role())) {
        // Once the host's data files are here the client asks for the game running on the host,
        // and its level loads with that game, as the host has it: never a level of its own first.
        if (joining.ShowDownloadScreen())
            networkSaves.RequestRunningGame();
        return;
    }
    if (IsHost(session.Role()))
        session.downloadFinished = true;
    level.beginningNewLevel = true;
    struct Begun {
        bool& flag;
        ~Begun() { flag = false; }
    } begun{level.beginningNewLevel};
    LoadLevel();
}

bool MissionState::LoadMission(const char* path)
{
    const bool loaded = level.definition.Load(path);
    CopyText(session.missionFile, path);
    ApplyMissionSquad();
    // A client reads the mission's AI statistics from the copy its host offers.
    if (loaded && links.network && links.network->IsServerActive())
        links.network->OfferMissionFile(level.definition.aiStatsFile);
    return loaded;
}

void MissionState::ApplyMissionSquad()
{
    if (session.IsNetworkGame())
        return;
    for (int member = 0; member < SquadSetup::MemberCount; ++member) {
        CopyText(level.nameEntries[member], level.definition.soldierNames[member]);
        const bool present = level.definition.soldierNames[member][0] != '\0';
        roster.localSetup.members[member] = present ? std::uint8_t(member) : SquadSetup::EmptyMember;
        if (present)
            roster.localSetup.health[member] = 100;
        level.voiceSets[member] = VoiceSetOf(level.definition.soldierValues[member]);
        CopyText(roster.localSetup.itemNames[member][0], "Knife");
        // Each name goes by the registry's own definition; one the registry lacks is left out, so
        // that no save or squad record carries it. Without a registry wired nothing can be judged.
        for (int item = 0; item < MissionDefinition::ItemsPerSoldier; ++item) {
            const char* written = level.definition.soldierItems[member][item];
            const char* known = written;
            if (links.findItemDefinition) {
                const ItemDefinition* definition = written[0] ? links.findItemDefinition(written) : nullptr;
                known = definition ? definition->name : "";
            }
            CopyText(roster.localSetup.itemNames[member][item + 1], known);
        }
    }
}

void MissionState::LoadTileProperties()
{
    if (!level.tileSounds.empty() || !level.world || !level.world->map)
        return;
    char path[600];
    std::snprintf(path, sizeof path, "%sTileProperties.txt", level.world->map->tileDirectory);
    PackFileHandle file(PackFileOpen(path, "rt"));
    if (!file)
        return;
    ReadTilePropertiesFile(file.get(), level.tileSounds);
    for (const std::unique_ptr<TileSounds>& set : level.tileSounds)
        set->Load();
}

void MissionState::LoadFactoids()
{
    const int draw = int(LocalRandom());
    PackFileHandle file(PackFileOpen("GameData/factoids.txt", "rt"));
    if (!file)
        return;
    char line[512] = {};
    char read[512];
    bool any = false;
    for (int i = 0; i < draw % factoidLines + 1; ++i) {
        if (!PackFileGets(read, sizeof read, file.get()))
            break;
        std::memcpy(line, read, sizeof line);
        any = true;
    }
    hud.statusText[0] = '\0';
    if (!any)
        return;
    line[std::strcspn(line, "\r\n")] = '\0';
    BitmapFont* font = Application::Instance()->GetFont(Application::Arial);
    std::size_t length = 0;
    for (const char* c = line; *c && length + 1 < sizeof hud.statusText; ++c) {
        hud.statusText[length++] = *c;
        hud.statusText[length] = '\0';
        if (font && float(font->GetTextWidth(hud.statusText)) * 0.6f > float(factoidWidth)) {
            for (std::size_t i = length; i-- > 0;)
                if (hud.statusText[i] == ' ') {
                    hud.statusText[i] = '\n';
                    break;
                } else if (hud.statusText[i] == '\n') {
                    break;
                }
        }
    }
}

void MissionState::LoadInterfaceResources()
{
    Device* device = Application::Instance()->GetDevice();
    const int w = device->GetTargetWidth(), h = device->GetTargetHeight();
    SetLoadingProgress(0, "Loading Interface Elements");

    device->CreateBitmap(&hud.charStats);
    if (!hud.charStats || hud.charStats->Load("GameData/Interface/charstats.tga", 0, 0) < 0) {
        const std::string error = hud.charStats ? hud.charStats->GetLastError() : device->GetLastError();
        throw q3DError("Can't load GameData/Interface/charstats.tga: %s", error.c_str());
    }
    // The sprite added, or null when its image did not load (the loader logged it).
    auto add = [&](const char* path, float alpha, int x, int y, bool blend) -> Sprite* {
        std::unique_ptr<Sprite> sprite = LoadSprite(device, path);
        if (!sprite)
            return nullptr;
        if (alpha >= 0.0f)
            sprite->alpha = alpha;
        if (x != INT32_MIN)
            sprite->x = x;
        if (y != INT32_MIN)
            sprite->y = y;
        if (blend)
            sprite->material.SetBlendMode(48);
        hud.hudSprites.push_back(std::move(sprite));
        return hud.hudSprites.back().get();
    };
    constexpr int keep = INT32_MIN;
    add("GameData/Interface/ChatIcon.tga", -1.0f, keep, keep, false);
    add("GameData/Interface/InvulIcon.tga", -1.0f, keep, keep, false);
    hud.overheadSelection = std::make_unique<SpriteNode>();
    try {
        hud.overheadSelection->Load(device, "GameData/Interface/overheadSelection.tga");
    } catch (const q3DError& error) {
        LogToEngine("%s", error.GetText());
        hud.overheadSelection.reset();
    }
    SetLoadingProgress(6);
    for (const char* path : {"GameData/Interface/dead.tga", "GameData/Interface/pathfollow.tga", "GameData/Interface/holdPos.tga",
                             "GameData/Interface/holdFire.tga", "GameData/Interface/inVehicle.tga",
                             "GameData/Interface/moveToPoint.tga", "GameData/Interface/moveToPointDone.tga"})
        add(path, 0.85f, w - 34, keep, false);
    add("GameData/Interface/selector.tga", 0.7f, w - 35, keep, true);
    add("GameData/Interface/interfacebox.tga", 0.7f, keep, keep, true);
    if (Sprite* damage = add("GameData/Interface/damage.tga", 0.4f, w - 34, keep, true))
        damage->width = 34;
    SetLoadingProgress(7);
    add("GameData/Interface/health.tga", 0.7f, 69, h - 32, true);
    hud.healthTextX = 69 + 90;
    add("GameData/Interface/item.tga", 0.3f, w - 300, h - 65, false);
    add("GameData/Interface/itemSelLeft.tga", 0.7f, w - 65, 0, true);
    add("GameData/Interface/itemSelRight.tga", 0.7f, w - 65, 0, true);
    if (Sprite* damage = add("GameData/Interface/damage.tga", 0.5f, keep, keep, false))
        damage->width = w, damage->height = h;
    auto tint = std::make_unique<Sprite>();
    tint->width = w, tint->height = h;
    tint->red = tint->green = tint->blue = 0.25f;
    tint->material.SetBlendMode(4);
    hud.screenOverlay = tint.get();
    hud.hudSprites.push_back(std::move(tint));
    CreateNightVisionTargets(device);
}

void MissionState::LoadWeather()
{
    level.weather.reset();
    // The weather's name is the map path without its four-character extension.
    std::string name = level.mapPath;
    if (name.size() >= 4)
        name.resize(name.size() - 4);
    if (!level.world)
        return;
    Application* application = Application::Instance();
    level.weather = std::make_unique<Weather>();
    level.weather->device = application->GetDevice();
    level.weather->soundSystem = application->GetSoundSystem();
    level.weather->camera = level.camera;
    level.weather->SetRandomSource([] { return randomMT(); });
    level.weather->SetMissionResultSource([this] { return missionResult; });
    // The world is centred on the origin.
    level.weather->Init(0.0f, 0.0f, 0.0f);
    level.weather->Load(name.c_str(), float(level.world->width) * level.world->cellSize * 0.5f,
                  float(level.world->height) * level.world->cellSize * 0.5f);
}

void MissionState::FinishLoad()
{
    // Whatever way a load ends, the sound comes back, the listener returns from far away and the
    // loading display is gone.
    Application* application = Application::Instance();
    if (SoundSystem* sound = application->GetSoundSystem()) {
        sound->Unmute();
        const Vector3 at = level.camera ? level.camera->position : Vector3();
        sound->SetListenerPosition(at.x, at.y, at.z);
    }
    ReleaseLoadingDisplay();
}

void MissionState::LoadLevel()
{
    if (level.present)
        UnloadLevel();
    level.present = true;
    const std::uint32_t startStamp = platform::os::Milliseconds();
    level.running = false;
    if (IsHost(session.Role()) && session.listMapTitle)
        session.listMapTitle(session.missionFile);
    ShareLevelSeed(session, links.network);
    const PackFileMissingArchiveScope rememberMissingArchives;
    try {
        LoadLevelSteps(startStamp);
    } catch (const q3DError& error) {
        // Whoever shows the error, the log keeps it.
        LogToEngine("Level load failed: %s", error.GetText());
        FinishLoad();
        throw;
    } catch (...) {
        FinishLoad();
        throw;
    }
}

void MissionState::LoadLevelSteps(std::uint32_t startStamp)
{
    Application& application = *Application::Instance();
    Device* device = application.GetDevice();
    if (!device)
        throw q3DError("No device to load the level on");
    Options& options = *Options::Instance();
    const int loadStart = BeginLevelLoad(*device, options);
    if (!LoadLevelMap(application, *device, options) || !PopulateLevel(*device))
        return;
    Area().LoadRectangle(RunningCampaignKind());

    const unsigned loadTime = unsigned(device->GetTime() - loadStart) * 1000u / 1024u;
    LogToEngine("%s Load Time: %ums Version: %s", level.mapPath, loadTime, "1.00");
    SetLoadingProgress(100, "Loading Complete");
    // Data paths match without regard to case, so "Maps/Tutorials/..." names a tutorial too.
    session.tutorial = strcasestr(session.missionFile, "tutorial") != nullptr;

    if (platform::os::Window* window = device->GetWindow())
        window->SetCursorPosition(device->GetTargetWidth() / 2, device->GetTargetHeight() / 2);
    device->ResetStats();
    FinishLoad();
    level.loaded = true;

    if (session.IsNetworkGame() && !IsHost(session.Role()) && !(links.network && links.network->IsClientConnected())) {
        LeaveLoadWithoutHost();
        return;
    }
    // The mode goes with a game that has a host: one whose host went while it loaded has none.
    MakeGameMode();
    StartRunning(startStamp);
    if (IsRemoteClient(session.Role())) {
        // The player watches until he joins with the fire button; the host hears that his level
        // is loaded.
        spectators::WatchAtMatchStart(squads, roster, session.joinAtOnce);
        if (links.network && links.network->IsClientConnected())
            links.network->Session().Send(protocol::IdOnlyRecord<protocol::AutoSaveLoaded>{}, protocol::Direction::Server());
    } else if (!session.IsNetworkGame()) {
        // A game played alone has no session clock and no start countdown.
        session.clockRunning = false;
        match.SetStartCountdown(0);
    }
    if (!IsHost(session.Role()))
        return;
    // A new map starts its match: no scores, deaths or ready flags of the last map, the clock from
    // nothing. Before its automatic save, which every restart and every joining player starts from.
    // (A saved game keeps the scores it was saved with.)
    if (std::exchange(level.beginningNewLevel, false)) {
        networkSaves.LoadMultiplayerAutoSave(false);
        match.SetStartCountdown(0);
    }
    // The map as it starts, for the clients and every restart of the match.
    networkSaves.WriteMultiplayerAutoSave();
}

// The host went while this client loaded: the game it was to join is gone, and so is the level.
void MissionState::LeaveLoadWithoutHost()
{
    constexpr const char* Lost = "Connection lost while loading";
    Application* application = Application::Instance();
    LogToEngine("%s", Lost);
    application->WriteMultiplayerLog(true, "<Network> Connection lost while loading.");
    EndSession();
    UnloadLevel();
    ReturnToMainMenu();
    application->ShowMessage(5000, "%s", Lost);
    if (application->GetQuitOnLeave())
        application->SetExitMessage(Lost);
}

void MissionState::OpenLoadingDisplay(Device& device)
{
    ReleaseLoadingPictures();
    LoadLoadingBackdrop(hud, device);
    LoadFactoids();
    loading.lastProgress = -1;
    loading.framePresented = false;
}

void MissionState::ShowLoadingDisplay()
{
    if (Device* device = Application::Instance()->GetDevice())
        OpenLoadingDisplay(*device);
}

// The loading display, the level's fresh state, its scene root and camera, its formations and the
// interface; the device's time when the level's own loading began.
int MissionState::BeginLevelLoad(Device& device, const Options& options)
{
    Application* application = Application::Instance();
    LoadResources();

    OpenLoadingDisplay(device);
    ResetGameFlags();

    q3DModelReader::SetSharedTextureDirectory("Maps/SharedTex/");
    device.SetTextureCompression(options.GetOption(Options::CompressTextures) == 1);
    application->StopMusic();
    const int loadStart = device.GetTime();
    device.SetClearColor(0xFF000000u);
    if (SoundSystem* sound = application->GetSoundSystem()) {
        sound->SetListenerPosition(100000.0f, 100000.0f, 100000.0f);
        sound->Mute();
    }

    ResetLevelState(options);

    level.root = std::make_unique<SceneNode>();
    level.camera = new Camera(&device);
    level.camera->SetNear(0.5f);

    CopyText(level.mapPath, level.definition.mapPath[0] ? level.definition.mapPath : session.missionFile);
    for (int i = 0; i < SquadSetup::MemberCount; ++i)
        level.voiceSets[i] = VoiceSetOf(level.definition.soldierValues[i]);
    if (level.definition.mapPath[0])
        level.currentObjective = level.definition.objectiveCount < 1 ? 2147483647 : 0;

    LoadFormations(level);
    LoadInterfaceResources();
    return loadStart;
}

// The overhead map, the songs' names, the map description and the world built from it, with the
// camera, collision, tile properties and the level's services; false when the map did not load
// (the level is then unloaded).
bool MissionState::LoadLevelMap(Application& application, Device& device, const Options& options)
{
    SetLoadingProgress(8, "Loading Overhead Map");
    hud.overheadMap = std::make_unique<OverheadMap>();
    hud.overheadMap->Load((MapBase() + ".tga").c_str());

    CopyText(audio.musicNames[0], level.definition.musicFile1);
    CopyText(audio.musicNames[1], level.definition.musicFile2);
    LogToEngine("Using songs:\n%s\n%s", audio.musicNames[0], audio.musicNames[1]);

    if (!LoadMapDescription(options))
        return false;

    BuildWorld(level, device, options, session.IsNetworkGame(),
               [this](int percent, const char* text) { SetLoadingProgress(percent, text); });
    LoadTileProperties();
    PlaceCameraAndCollision(level);
    // A level starts with the normal view: nothing zoomed from the last one.
    hud.distanceCulling = hud.crosshairShown = true;
    hud.nightVision = false;
    controls.inputCaptured = true;
    roster.statistics.Reset();
    level.services = std::make_unique<MissionLevelServices>(*this, application, options);

    FindExitZonesAndVehicles(level, RunningCampaignKind() == 1);

    // Objects with a draw distance show at any distance with the far detail view, and in a network
    // game, where nobody may hide behind his own settings; else they go beyond their distance.
    level.world->drawDistanceMode = options.GetOption(Options::DetailObjectViewDistance) == 1 || session.IsNetworkGame() ? 2 : 1;
    const bool fog = options.GetOption(Options::Fog) != 0;
    device.SetFogEnable(fog);
    level.world->fogOff = !fog;
    return true;
}

// The AI's paths and statistics, the triggers, the map's population, sprites, weather and effect
// bitmaps, and the local squad; false when the squad could not be placed.
bool MissionState::PopulateLevel(Device& device)
{
    const std::string mapBase = MapBase();
    level.waypointGraph = std::make_unique<WaypointGraph>();
    level.waypointsPresent = level.waypointGraph->Load((mapBase + ".wps").c_str());
    level.coverPoints = std::make_unique<CoverPoints>();
    level.coverPresent = level.coverPoints->Load((mapBase + ".cvr").c_str(), level.waypointsPresent ? level.waypointGraph.get() : nullptr);

    LoadAIStatistics(level, session.Role());

    CollectTriggers(level);

    PopulateMap();

    LoadLevelSprites(*this, device);

    // Rain or snow only where the start asked for it: a map's weather file alone brings none, so
    // that a hosted game or a start from the command line is dry on every machine.
    if (links.weatherRequested && links.weatherRequested())
        LoadWeather();
    else
        level.weather.reset();

    LoadEffectBitmaps(level, hud, device);

    // The start save keeps the time the level starts in.
    if (level.world)
        level.world->SetTimeOfDay(StartingTimeOfDay());
    return session.IsNetworkGame() || PlaceLocalSquad();
}

// The map's path without its extension, beside which its overhead map, waypoints and cover lie.
std::string MissionState::MapBase() const
{
    const platform::os::PathParts parts = platform::os::SplitPath(level.mapPath);
    return parts.drive + parts.dir + parts.fname;
}

// The level's map description, with the options' view distance and tile resolution; false, the
// level unloaded and the program sent back to the main menu, when the map does not load.
bool MissionState::LoadMapDescription(const Options& options)
{
    SetLoadingProgress(9, "Loading AreaFile");
    level.map = std::make_unique<MapDescription>();
    if (!level.map->Load(level.mapPath)) {
        LogToEngine("%s", level.map->GetLastError());
        LogToEngine("Can't load %s.  Exiting", level.mapPath);
        Application::Instance()->ShowMessage(10000, "Can't load %s.  Exiting", level.mapPath);
        FinishLoad();
        UnloadLevel();
        if (links.hooks.returnToMainMenu)
            links.hooks.returnToMainMenu();
        return false;
    }
    if (options.GetOption(Options::ViewDistance) == 0 && !session.IsNetworkGame())
        level.map->viewDistance -= 100.0f;
    if (options.GetOption(Options::TerrainTextureResolution) == 0)
        std::strncat(level.map->tileDirectory, "Low/", sizeof level.map->tileDirectory - std::strlen(level.map->tileDirectory) - 1);
    return true;
}

int MissionState::StartingTimeOfDay() const
{
    return links.timeOfDayRequested && !session.IsNetworkGame() ? links.timeOfDayRequested() : 0;
}

// The loaded level set running: its clock started, the session's flags set and the input of the
// loading time dropped.
void MissionState::StartRunning(std::uint32_t startStamp)
{
    Device* device = Application::Instance()->GetDevice();
    level.world->SetTimeOfDay(StartingTimeOfDay());
    match.MarkLevelRunning();

    FlushKeyMessages();
    hud.groundMarkerShown = false;
    if (controls.radialMenuOpen) {
        controls.radialMenuOpen = false;
        if (platform::os::Window* window = device->GetWindow())
            window->SetCursorPosition(controls.cursorRestoreX, controls.cursorRestoreY);
    }
}

// The state of the level before it loads: the result, the view, the HUD's switches and the
// level's records, no squads and no resources of the last level.
void MissionState::ResetLevelState(const Options& options)
{
    missionResult = MissionResult::Running;
    level.outcomeCountdown = 0.0f;
    hud.screenFade = 1.5f;
    hud.hudDisplayFlags[0] = hud.hudDisplayFlags[1] = true;
    hud.crosshairShown = true;
    roster.spectating = false;
    roster.spectatorForced = false; // the host's order holds for the game on its map
    match.Start().ClearLoaded(); // a new level: nobody has loaded it yet
    std::fill(std::begin(roster.forcedSpectators), std::end(roster.forcedSpectators), false);
    squads.RemoveAllSquads();
    ReleaseLevelResources();
    level.triggers.clear();
    level.exitZones[0] = level.exitZones[1] = nullptr;
    std::copy(std::begin(DefaultPlayRectangle), std::end(DefaultPlayRectangle), std::begin(level.playRectangle));
    // The options' camera mode, unless the server of a network game keeps everybody in first person.
    level.viewValue = session.IsNetworkGame() && match.Rules().noThirdPerson ? 0 : options.GetOption(Options::CameraMode);
    std::memset(level.perLevelBlock, 0, sizeof level.perLevelBlock);
    level.currentObjective = -1;
    match.SetGameClock(0.0f);
    level.badPrerequisiteLogged = false;
    for (MissionObjective& objective : level.definition.objectives)
        objective.completed = 0;
    TriggerProp::Lock() = false;
    audio.objectiveMessage.reset();
    level.cameraDistance = 1.5f;
    level.bloodEffect[0] = '\0';
}

// The single player's squad at the map's start point, under control, and the level's start
// save; false, the load finished, when the mission has no squad to place.
bool MissionState::PlaceLocalSquad()
{
    if (roster.localSetup.MemberTotal() == 0) {
        LogToEngine("%s has no squad to place; the level stops loading here", level.mapPath);
        FinishLoad();
        return false;
    }
    SetLoadingProgress(95, "Placing Squad");
    roster.localTeam = 2;
    const int kind = RunningCampaignKind();
    const SquadStart start = ChooseSquadStart(*level.map, PlayerStartPropList(), kind == 1 || kind == 2, LocalRandom);
    // The members start with the weapon their set-up put in hand, not empty-handed: one the
    // computer leads looks for targets only with a weapon in hand and takes none out by himself,
    // so a squad placed without one would never fight. Each member is new, so his order, target
    // and AI state are at rest already.
    squads.AddSquad(roster.localSetup, start.position, start.rotation);
    if (Player* leader = roster.localSquad ? roster.localSquad->GetLeader() : nullptr) {
        squads.TakeControl(leader);
        ResetViewState();
    }
    const platform::os::PathParts mission = platform::os::SplitPath(session.missionFile);
    char savePath[600];
    std::snprintf(savePath, sizeof savePath, "%s-Start.sav", mission.fname.c_str());
    // A start save that fails is reported; the level plays on without it.
    try {
        Save(savePath);
    } catch (const q3DError& error) {
        LogToEngine("Can't write the start save %s: %s", savePath, error.GetText());
        Application::Instance()->ShowMessage(8000, "Can't write the start save %s", savePath);
    }
    return true;
}
