#include "mission/MissionState.h"
#include "mission/spectators/SpectatorCamera.h"
#include "mission/spectators/Spectators.h"
#include "mission/save/NetworkSaves.h"
#include "mission/rules/LooseItems.h"
#include "media/SoundStream.h"

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "characters/ai/AIMissionServices.h"
#include "characters/body/AnimationCache.h"
#include "characters/objects/CarriedItem.h"
#include "characters/body/Character.h"
#include "characters/ai/CoverPoints.h"
#include "engine/core/EngineLog.h"
#include "characters/ai/Formation.h"
#include "characters/player/Player.h"
#include "characters/ai/WaypointGraph.h"
#include "engine/camera/Camera.h"
#include "mission/drawing/Hud.h"
#include "engine/core/FormatText.h"
#include "engine/core/LocalRandom.h"
#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFile.h"
#include "engine/font/BitmapFont.h"
#include "engine/material/VertexLayout.h"
#include "engine/mesh/MeshNode.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteNode.h"
#include "items/TileSounds.h"
#include "items/events/ScheduledEvent.h"
#include "items/projectiles/Bullet.h"
#include "items/vehicles/PassengerVehicleItem.h"
#include "media/Sound2D.h"
#include "media/Sound3D.h"
#include "media/SoundSystem.h"
#include "mission/drawing/HostNotice.h"
#include "mission/drawing/NamesOverHeads.h"
#include "mission/drawing/WorldLines.h"
#include "mission/input/ChatLine.h"
#include "mission/services/MissionLevelServices.h"
#include "mission/services/MissionVehicles.h"
#include "mission/modes/GameMode.h"
#include "mission/session/JoinScreen.h"
#include "mission/session/MissionNetwork.h"
#include "mission/session/SessionRules.h"
#include "mission/services/WorldCollisionScene.h"
#include "physics/Collision.h"
#include "platform/net/NetClock.h"
#include "platform/os/Clock.h"
#include "platform/os/Cursor.h"
#include "platform/os/Directory.h"
#include "platform/os/Messages.h"
#include "platform/os/Window.h"
#include "renderer/Device.h"
#include "world/environment/DecalManager.h"
#include "world/map/MapDescription.h"
#include "world/environment/Weather.h"
#include "world/PickResult.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <strings.h>
#include <thread>

D3DBitmap* LoadingBackdrop = nullptr;

namespace {

// The world's near-object limit for the controlled soldier's view: lying down in the first-person
// view the grass before his eyes is drawn faint, fading over the lie-down and get-up actions.
float NearObjectLimitOf(const Character* soldier)
{
    if (!soldier || soldier->viewMode != 0)
        return 1.0f;
    switch (soldier->currentAction) {
    case 35: case 50:
        return 1.0f - 0.7f * soldier->GetActionProgress();
    case 63: case 64:
        return 0.3f + 0.7f * soldier->GetActionProgress();
    default:
        return soldier->posture == Character::Prone ? 0.3f : 1.0f;
    }
}

// How far from the icon's centre a formation slot's pixel may lie.
constexpr double kIconReach = 1000.0;

constexpr const char* typedWordList[] = {
    "plumbquart", "vorpa", "bristle", "gatepost", "flib", "quon", "zop", "mezzo",
    "gantry", "treblejig", "ulmar", "qj", "wq", "hobnails", "crumpletoe", "waxwing",
    "sporklette", "drizzlebank", "kelpy", "mungle", "vump", "vix", "fennelcask", "gobbets",
};

constexpr const char* hitSoundSets[MissionAudio::HitSoundSetCount] = {
    "Sound/Mission/HitSounds/bullet_hit_body",  "Sound/Mission/HitSounds/bullet_hit_dirt",
    "Sound/Mission/HitSounds/bullet_hit_glass", "Sound/Mission/HitSounds/bullet_hit_metal",
    "Sound/Mission/HitSounds/bullet_hit_rock",  "Sound/Mission/HitSounds/bullet_hit_wood",
};

// The numbered sounds of one hit-sound set.
constexpr int hitSoundsPerSet = 8;

Device* GetDevice() { return Application::Instance()->GetDevice(); }

template <std::size_t N>
void CopyText(char (&field)[N], const char* text)
{
    std::snprintf(field, N, "%s", text ? text : "");
}

// A 3D sound with its distances, or null (logged) when the file does not load.
std::unique_ptr<Sound3D> MakeSound3D(const char* path, float maximum, float minimum)
{
    auto sound = std::make_unique<Sound3D>();
    if (sound->Create(Application::Instance()->GetSoundSystem(), path) < 0) {
        LogToEngine("Can't load %s: %s", path, sound->GetErrorText());
        return nullptr;
    }
    sound->SetDistances(maximum, minimum, -1000);
    return sound;
}

std::unique_ptr<Sound2D> MakeSound2D(const char* path)
{
    auto sound = std::make_unique<Sound2D>();
    if (sound->Create(Application::Instance()->GetSoundSystem(), path) < 0) {
        LogToEngine("Can't load %s: %s", path, sound->GetErrorText());
        return nullptr;
    }
    return sound;
}

} // namespace

MissionState* MissionState::Instance()
{
    return SingletonInstance<MissionState>();
}

bool MissionState::IsCurrentScreen() const { return Application::Instance()->GetState() == this; }
void MissionState::ShowMission() { Application::Instance()->SetState(this); }

void MissionState::ReturnToMainMenu()
{
    if (links.hooks.returnToMainMenu)
        links.hooks.returnToMainMenu();
}

bool MissionState::OpenDebriefing(const char* nextMap)
{
    if (!links.hooks.openDebriefing)
        return false;
    links.hooks.openDebriefing(true, nextMap);
    return true;
}


MissionState::MissionState()
    : audio(level),
      voting(commands.votes, roster.teams, session,
             {.commands = [this] { return links.network ? links.network->Commands() : nullptr; },
              .session = [this] { return links.network ? &links.network->Session() : nullptr; },
              .nextMap = [this] { ExecuteCommand("nextmap"); },
              .show = [](std::uint32_t milliseconds, const std::string& text) {
                  Application::Instance()->ShowMessageText(int(milliseconds), text.c_str());
              }}),
      match(session, level, squads, networkSaves, *this),
      joining(session, match, *this),
      squads(roster, level, session, match, hud, audio, *this),
      chatting(roster, audio),
      levelQueries(level, hud, squads, links.findItemDefinition),
      networkSaves(*this, session, level, roster, squads, controls, saves.fields, joining, match)
{
    // Step 1 is the members' initialisers.
    for (int i = 0; i < 5; ++i)
        std::snprintf(level.nameEntries[i], MissionLevel::NameSize, "Player %d", i + 1);
    CopyText(level.nameEntries[5], "Package");

    ResetSession();
    ResetPlayers();
    ResetGameFlags();
    commands.chat = &ChatLine::Instance().CommandLink();
    ChatLine::Instance().Attach({session, roster, match, *this, [this](const char* command) { return ExecuteCommand(command); }});
    session.missionFile[0] = '\0';

    controls.typedWords.reserve(24);
    for (const char* word : typedWordList)
        controls.typedWords.push_back(word);

    // A rider's own vehicle is left out of the sight lines to and from him (his eye lies inside
    // its model), and the squad panel shows him aboard.
    links.ridingVehicleObject = [this](Character* rider) -> MapObject* {
        PassengerVehicleItem* vehicle = level.vehicles ? level.vehicles->RidingVehicle(rider) : nullptr;
        return vehicle ? vehicle->GetLinkedObject() : nullptr;
    };

    LoadResources();
}

void MissionState::LoadResources()
{
    // The program makes this object before its device and sound system: it calls again once they
    // exist, and a level load makes sure of them.
    Application* application = Application::Instance();
    if (loading.resourcesLoaded || !application->GetDevice() || !application->GetSoundSystem())
        return;
    loading.resourcesLoaded = true;
    SoundSystem* sound = Application::Instance()->GetSoundSystem();
    audio.beep = std::make_unique<Sound2D>();
    if (audio.beep->Create(sound, "Sound/beep_fm.wav") < 0) {
        audio.beep.reset();
        LogToEngine("Can't load Sound/beep_fm.wav");
    }

    Device* device = GetDevice();
    if (device) {
        for (int i = 0; i < 2; ++i) {
            try {
                auto arrow = std::make_unique<MeshNode>();
                arrow->Load(device, "GameData/EdData/WParrow.q3d", nullptr, 0);
                hud.markerArrows[i] = std::move(arrow);
            } catch (const q3DError& error) {
                LogToEngine("%s", error.GetText());
            }
        }
        if (hud.markerArrows[1])
            hud.markerArrows[1]->visible = false;
        for (int i = 0; i < MissionHud::RadialMenuCount; ++i) {
            char path[256];
            std::snprintf(path, sizeof path, "GameData/Interface/RadialMenu%i.tga", i);
            try {
                hud.radialMenu[i] = std::make_unique<Sprite>(device, path);
            } catch (const q3DError& error) {
                LogToEngine("%s", error.GetText());
            }
        }
    }

    LoadFormationIcons();

    for (const platform::os::DirectoryEntry& entry : platform::os::ListDirectory("Sound/Voice/ChitChat/*.wav")) {
        if (entry.isDirectory)
            continue;
        if (audio.chitChatCount == MissionAudio::MaximumChitChatVoices) {
            LogToEngine("More than %d chit-chat voices; %s and later ones are left out", MissionAudio::MaximumChitChatVoices, entry.name.c_str());
            break;
        }
        char path[512];
        std::snprintf(path, sizeof path, "Sound/Voice/ChitChat/%s", entry.name.c_str());
        audio.chitChat[audio.chitChatCount++] = MakeSound3D(path, 250.0f, 40.0f);
    }

    AnimationCache& cache = AnimationCache::Instance();
    for (const char* folder : {"GameData/Models/LowerBody/", "GameData/Models/LowerBody/Deaths/", "GameData/Models/LowerBody/Pains/"})
        cache.Build(folder);
    for (const platform::os::DirectoryEntry& entry : platform::os::ListDirectory("GameData/Models/UpperBody/*")) {
        if (!entry.isDirectory || entry.name[0] == '.')
            continue;
        if (loading.upperBodyFolderCount == MissionLoading::MaximumUpperBodyFolders) {
            LogToEngine("More than %d upper-body folders; %s and later ones are left out", MissionLoading::MaximumUpperBodyFolders, entry.name.c_str());
            break;
        }
        for (const char* sub : {"", "Pains/", "Deaths/"}) {
            const std::string folder = "GameData/Models/UpperBody/" + entry.name + "/" + sub;
            cache.Build(folder.c_str());
        }
        CopyText(loading.upperBodyFolders[loading.upperBodyFolderCount], entry.name.c_str());
        if (strcasecmp(entry.name.c_str(), "Ambient") == 0)
            loading.ambientUpperBody = loading.upperBodyFolderCount;
        ++loading.upperBodyFolderCount;
    }

    audio.heartBeat = MakeSound2D("Sound/Mission/HeartBeat.wav");
    audio.noise = MakeSound2D("Sound/Mission/noise.wav");
    audio.mapSound = MakeSound2D("Sound/Mission/map.wav");
    audio.doorLocked = MakeSound3D("Sound/Mission/doorlocked.wav", 400.0f, 30.0f);

    for (int set = 0; set < MissionAudio::HitSoundSetCount; ++set) {
        try {
            audio.LoadVoiceSet2D(audio.hitSounds[set], hitSoundsPerSet, hitSoundSets[set]);
        } catch (const q3DError& error) {
            // A set that fails to load stays empty; the hits are silent.
            audio.hitSounds[set].clear();
            LogToEngine("%s", error.GetText());
        }
    }

    audio.pickUpItem = MakeSound3D("Sound/Mission/pickUpItem.wav", 400.0f, 30.0f);
    audio.pickUpGun = MakeSound3D("Sound/Mission/pickUpGun.wav", 400.0f, 30.0f);
    audio.dropItem = MakeSound3D("Sound/Mission/dropItem.wav", 400.0f, 30.0f);
    audio.carHitBody = MakeSound3D("Sound/Mission/carHitBody.wav", 400.0f, 75.0f);

    for (int i = 0; i < 3; ++i) {
        char path[256];
        std::snprintf(path, sizeof path, "Sound/Mission/hitGround%d.wav", i + 1);
        auto sound3D = std::make_unique<Sound3D>();
        if (sound3D->Create(sound, path) < 0)
            throw q3DError("Can't load %s: %s", path, sound3D->GetErrorText());
        sound3D->SetDistances(100.0f, 20.0f, -1000);
        audio.hitGround[i] = std::move(sound3D);
    }
}

MissionState::~MissionState()
{
    ChatLine::Instance().Detach();
    // A program that ends in the middle of a level still hands every device object back.
    if (level.world || level.present)
        UnloadLevel();
    ReleaseLoadingDisplay();
    while (PtrListNode* node = level.events.GetHead()) {
        MissionEvent* event = PtrListOf<MissionEvent>::ItemOf(node);
        level.events.Remove(event);
        delete event;
    }
    level.definition.FreeObjectives();
    // The level's services go before the parts they were made with.
    level.services.reset();
}

void MissionState::LoadFormationIcons()
{
    hud.formationIconCount = 0;
    for (const platform::os::DirectoryEntry& entry : platform::os::ListDirectory("GameData/Formations/*.for")) {
        if (entry.isDirectory)
            continue;
        if (hud.formationIconCount == MissionHud::MaximumFormationIcons) {
            LogToEngine("More than %d formations; %s and later ones have no icon", MissionHud::MaximumFormationIcons, entry.name.c_str());
            break;
        }
        FormationIcon& icon = hud.formationIcons[hud.formationIconCount++];
        const std::string name = entry.name.substr(0, entry.name.rfind('.'));
        CopyText(icon.name, name.c_str());
        char path[512];
        std::snprintf(path, sizeof path, "GameData/Formations/%s.for", name.c_str());
        PackFileHandle file(PackFileOpen(path, "rt"));
        if (!file)
            continue;
        char line[1024];
        if (!PackFileGets(line, sizeof line, file.get()))
            continue;
        const long count = std::clamp(std::strtol(line, nullptr, 10), 0L, long(FormationIcon::MaximumPoints));
        for (int i = 0; i < count && PackFileGets(line, sizeof line, file.get()); ++i) {
            char* end = nullptr;
            const double x = std::strtod(line, &end);
            const double z = std::strtod(end, nullptr);
            // A slot is drawn inside the 120-pixel icon: a slot far outside it (or not a number)
            // is logged and its pixel clamped.
            if (!(std::fabs(x) <= kIconReach && std::fabs(z) <= kIconReach))
                LogToEngine("%s: slot %d (%g, %g) lies outside the icon", path, i + 1, x, z);
            const auto pixel = [](double v) { return v >= -kIconReach ? int(std::min(v, kIconReach)) : int(-kIconReach); };
            icon.points[i][0] = pixel(x + 60.0);
            icon.points[i][1] = pixel(60.0 - z);
            icon.pointCount = i + 1;
        }
    }
}

int MissionState::Enter()
{
    match.SetPaused(false);
    // Each entry of the screen begins without the "/loc" line; the command brings it back.
    hud.locationShown = false;
    // A riding controlled character keeps the pointer where it is, and as it is; there is no
    // controlled character until squads exist.
    if (roster.controlledCharacter && roster.controlledCharacter->IsRiding())
        return 0;
    Application* application = Application::Instance();
    if (Device* device = application->GetDevice())
        if (platform::os::Window* window = device->GetWindow())
            window->SetCursorPosition(device->GetTargetWidth() / 2, device->GetTargetHeight() / 2);
    application->SetCursorVisible(false);
    return 0;
}

int MissionState::Leave()
{
    Application* application = Application::Instance();
    application->SetCursorVisible(true);
    application->ClearMessages();
    return 0;
}

void MissionState::ResetSession()
{
    KeepOptionValues(*Options::Instance());
    level.mapPath[0] = '\0';
    std::memset(roster.scoreTable, 0, sizeof roster.scoreTable);
    std::memset(roster.teams, 0, sizeof roster.teams);
    session.missionRunning = false;
    level.running = false;
    session.cancelFlag = false;
    session.downloadFinished = false;
    session.sessionStart = 0;
    session.clockRunning = false;
    level.loaded = false;
    // No vote of the last session runs on; the game mode goes with its level (now, when none is
    // present).
    commands.votes.ResetAll();
    match.SetMissionCounter(0);
    match.SetMapChangeTime(0);
    if (!level.present)
        gameMode.reset();
    // A new game or session starts in its map's own light and weather, as no campaign's mission,
    // unless its starter asks again.
    links.timeOfDayRequested = nullptr;
    links.weatherRequested = nullptr;
    session.campaignMissionKind = 0;
    session.campaignReinforcementState = 0;
    level.FreeItemDefinitions(links.freeItemDefinitions);
}

void MissionState::ResetPlayers()
{
    roster.localSetup.Reset();
    for (int member = 0; member < SquadSetup::MemberCount; ++member) {
        roster.localSetup.members[member] = SquadSetup::EmptyMember;
        roster.localSetup.health[member] = 100;
    }
    for (int i = 0; i < 5; ++i) {
        std::snprintf(level.nameEntries[i], MissionLevel::NameSize, "Player %d", i + 1);
        level.voiceSets[i] = 0;
    }
    CopyText(level.nameEntries[5], "Package");
    level.voiceSets[5] = 0;
    CopyText(level.nameEntries[0], Options::Instance()->GetPlayerName());
    // Each member starts from the campaign's loadout (no weapons in a network game).
    if (links.campaign)
        for (auto& names : roster.localSetup.itemNames)
            links.campaign->FillLoadoutTemplate(names);
}

void MissionState::ResetForNewGame()
{
    session.SetRole(NetworkRole::SinglePlayer);
    session.serverRequested = false;
    session.clientRequested = false;
    ResetPlayers();
    ResetSession();
    roster.localSetup.members[0] = 0;
    roster.localSetup.setupByte = 0;
    CopyText(session.missionFile, session.commandLineMap);
}

void MissionState::ApplyServerSettings()
{
    roster.ReadFriendlyFireSettings(match.Rules());
    GameRulesSource* gameRules = match.RulesSource();
    if (!gameRules)
        return;
    const GameRules rules = gameRules->Rules();
    Options* options = Options::Instance();
    options->SetOption(Options::Difficulty, rules.difficulty);
    options->SetOption(Options::DamageRealism, rules.damageRealism);
    if (!rules.namesOverHeads)
        options->SetOption(Options::ShowNamesOverHeads, 0);
    if (!rules.enemyDirectionArrows)
        options->SetOption(Options::ShowFiringEnemyDirection, 0);
}

void MissionState::EndSession()
{
    if (links.network) {
        links.network->Disconnect();
        links.network->StopServer();
    }
    ChatLine::Instance().Clear();
    chatting.Audience().Reset();
    Application::Instance()->ClearChatLines();
    level.loaded = false;
    session.SetRole(NetworkRole::SinglePlayer);
    match.Start().Reset();
    session.announcedMap.clear();
    level.running = false;
    session.cancelFlag = false;
    level.definition.Reset();
    level.FreeItemDefinitions(links.freeItemDefinitions);
    Options* options = Options::Instance();
    const int copied[4] = {Options::Difficulty, Options::DamageRealism, Options::ShowNamesOverHeads,
                           Options::ShowFiringEnemyDirection};
    for (int i = 0; i < 4; ++i)
        options->SetOption(copied[i], session.optionCopies[i]);
}

void MissionState::SetMissionResult(int code)
{
    if (code == missionResult)
        return;
    const int previous = missionResult;
    missionResult = code;
    if (previous == MissionResult::Running && links.campaign)
        links.campaign->MissionFinished();
}

PtrListNode* MissionState::AddEvent(float x, float y, float z, std::uintptr_t data, Character* source, float countdown,
                                    std::uint8_t flag)
{
    auto* event = new MissionEvent(MissionEvent::ExpiringKind);
    event->position = Vector3(x, y, z);
    event->startPosition = event->position;
    event->source = source;
    event->data = data;
    event->countdown = countdown;
    event->flag = flag;
    return level.events.AddHead(event);
}

void MissionState::UpdateEvents(float dt)
{
    PtrListNode* node = level.events.GetHead();
    while (node) {
        PtrListNode* next = node->next;
        MissionEvent* event = PtrListOf<MissionEvent>::ItemOf(node);
        if (event->Step(dt)) {
            level.events.Remove(event);
            delete event;
        }
        node = next;
    }
}

void MissionState::SetLoadingProgress(int progress, const char* caption)
{
    // The status line is taken even where the bar has not moved (a step smaller than one per cent),
    // and each new one goes to the log too, so that a load that stops is seen where it stopped.
    if (caption && caption[0] && std::strcmp(caption, hud.progressCaption) != 0) {
        CopyText(hud.progressCaption, caption);
        LogToEngine("Loading: %s", hud.progressCaption);
    }
    if (progress == loading.lastProgress || progress > 100)
        return;
    loading.lastProgress = progress;
    Application* application = Application::Instance();
    Device* device = application->GetDevice();
    if (!device || !LoadingBackdrop)
        return;
    // Presenting a frame waits for the renderer, so frames are spaced out in time rather than
    // shown at every step; the first and the complete frames are always shown.
    const std::uint32_t now = loading.clock ? loading.clock() : platform::os::Milliseconds();
    if (loading.framePresented && progress != 100 && now - loading.lastFrame < MissionLoading::FrameInterval)
        return;
    loading.framePresented = true;
    loading.lastFrame = now;
    device->BeginFrame(true, true);
    const unsigned x0 = unsigned(device->GetTargetWidth()) / 2 - unsigned(LoadingBackdrop->GetWidth()) / 2;
    const unsigned y0 = unsigned(device->GetTargetHeight()) / 2 - unsigned(LoadingBackdrop->GetHeight()) / 2;
    {
        // The backdrop's texture drawn texel for texel: it was uploaded once when loaded, where a
        // copy into the back buffer moved its pixels again at every frame shown.
        Sprite backdrop;
        backdrop.material.texture[0] = LoadingBackdrop;
        // The backdrop covers what is under it: drawn opaque, not blended with the cleared frame.
        backdrop.material.srcBlend = BlendOne;
        backdrop.material.destBlend = BlendZero;
        backdrop.x = int(x0);
        backdrop.y = int(y0);
        device->SetFilter(0, 2);
        backdrop.Draw(device);
        device->SetFilter(1, 2);
        backdrop.material.texture[0] = nullptr; // borrowed
    }
    if (hud.progressBar) {
        const float bar = float(progress) * hud.progressScale + hud.progressOffset;
        if (bar >= 1.0f) {
            hud.progressBar->x = int(x0) + 250;
            hud.progressBar->y = int(y0) + 487;
            hud.progressBar->width = int(bar * 3.0f);
            hud.progressBar->height = 8;
            device->SetFilter(0, 2);
            hud.progressBar->Draw(device);
            device->SetFilter(1, 2);
        }
    }
    // Below the bar only the factoid: the step's caption goes to the log alone.
    if (BitmapFont* font = application->GetFont(Application::Arial); font && hud.statusText[0])
        font->DrawText(device, int(x0) + 50, int(y0) + 500, 0.6f, hud.statusText);
    device->EndFrame(true, true);
}

void MissionState::ReleaseLoadingPictures()
{
    if (LoadingBackdrop) {
        LoadingBackdrop->Destroy();
        LoadingBackdrop = nullptr;
    }
    hud.progressBar.reset();
    hud.progressCaption[0] = '\0';
    loading.framePresented = false;
}

void MissionState::ReleaseLoadingDisplay()
{
    ReleaseLoadingPictures();
    hud.progressScale = 1.0f;
    hud.progressOffset = 0.0f;
}

void MissionState::ScaleLoadingBar(float scale, float offset)
{
    hud.progressScale = scale;
    hud.progressOffset = offset;
}

void MissionState::ReleaseLevelResources()
{
    for (D3DBitmap*& bitmap : hud.explosionBitmaps)
        if (bitmap) {
            bitmap->Destroy();
            bitmap = nullptr;
        }
    for (D3DBitmap** bitmap : {&hud.nightVisionTargets[0], &hud.nightVisionTargets[1], &hud.nightVisionOverlay, &hud.charStats})
        if (*bitmap) {
            (*bitmap)->Destroy();
            *bitmap = nullptr;
        }
    hud.groundMarker.reset();
    hud.overheadMap.reset();
    hud.overheadSelection.reset();
    hud.screenOverlay = nullptr;
    for (std::unique_ptr<Sprite>& sprite : hud.nightVisionSprites)
        sprite.reset();
    hud.nightVision = false;
    hud.nightVisionAccumulator = 0.0f;
    hud.hudSprites.clear();
    hud.portraits.ReleaseAll();
    hud.crosshair.reset();
}

void MissionState::UnloadLevel()
{
    level.present = false;
    level.running = false;
    session.missionRunning = false;
    session.downloadFinished = false;
    // The next level's running game is asked for afresh, and its player has not played on it.
    networkSaves.state.runningGameLoaded = false;
    roster.firstSpawned = false;
    std::remove("multiQuickSave.sav");

    Application* application = Application::Instance();
    if (SoundSystem* sound = application->GetSoundSystem())
        sound->StopAll();
    ReleaseLevelResources();
    while (PtrListNode* node = level.events.GetHead()) {
        MissionEvent* event = PtrListOf<MissionEvent>::ItemOf(node);
        level.events.Remove(event);
        delete event;
    }

    // The game mode's flags lie among the loose items: the mode goes first.
    gameMode.reset();
    // The squads go while the hooks still answer for them; then what flies and burns.
    squads.RemoveAllSquads();
    for (Bullet* projectile : level.projectiles)
        delete projectile;
    level.projectiles.clear();
    ScheduledEventList::DeleteAll();
    level.particleEffects.Clear();
    level.particleDefinitions.Clear();
    level.definitionTexts.Clear();
    level.sensorFiles.Clear();
    RemoveMapPopulation();
    if (level.camera)
        level.camera->Detach();
    level.outcomePivot.Detach();
    roster.controlledCharacter = nullptr;
    controls.pendingItem = nullptr;
    level.characters.clear();
    // The world list owns what lies in it.
    for (CarriedItem* item : std::vector<CarriedItem*>(level.looseItems)) {
        item->Detach();
        delete item;
    }
    level.looseItems.clear();
    level.services.reset();
    audio.objectiveMessage.reset();
    roster.squads.clear();
    roster.orderTargets.clear();
    roster.currentOrderTarget = -1;

    if (level.weather) {
        level.weather->Release();
        level.weather.reset();
    }
    DecalManager::Release();
    level.vehicleObjects.clear();
    level.vehicles.reset();
    // The definitions the vehicles went by go with them, so that no menu offers them afterwards.
    if (links.removeLevelDefinitions)
        links.removeLevelDefinitions();
    level.combatFlag = level.previousCombatFlag = false;
    level.triggers.clear();
    level.waypointsPresent = level.coverPresent = false;
    level.coverPoints.reset();
    level.waypointGraph.reset();
    level.tileSounds.clear();
    if (level.collisionScene) {
        CollisionSetScene(nullptr);
        level.collisionScene.reset();
    }
    if (level.world) {
        level.world->Detach();
        delete level.world;
        level.world = nullptr;
    }
    level.map.reset();
    Formation::FreeAll();
    level.formations.clear();
    if (Device* device = application->GetDevice())
        if (device->GetCamera() == level.camera)
            device->SetCamera(nullptr);
    delete level.camera;
    level.camera = nullptr;
    level.root.reset();

    level.bloodEffect[0] = '\0';
    if (Device* device = application->GetDevice()) {
        device->SetClearColor(0xFF000000u);
        device->ResetStats();
    }
    if (level.itemDefinitionsStale)
        level.FreeItemDefinitions(links.freeItemDefinitions);
}

namespace {

// The outcome camera hangs this far behind its pivot, and at least the clearance short of the
// ground or a wall between them.
constexpr float OutcomeCameraDistance = 30.0f;
constexpr float OutcomeCameraClearance = 1.5f;

float OutcomeCameraReach(const MissionState& mission)
{
    const MissionLevel& level = mission.level;
    // The arm from the pivot to the camera stops short of the ground or a wall in its way, so
    // the camera never looks from inside a slope.
    const Matrix3& turn = level.outcomePivot.rotation;
    HitResult ray;
    ray.origin = level.outcomePivot.position;
    ray.direction = Vector3(-turn(2, 0), -turn(2, 1), -turn(2, 2));
    PickResult hit;
    float reach = OutcomeCameraDistance;
    if (level.world && level.world->Pick(ray, &hit, OutcomeCameraDistance, nullptr) && hit.distance < OutcomeCameraDistance)
        reach = std::max(hit.distance - OutcomeCameraClearance, 0.0f);
    // A pivot on the ground itself (a body lying down) gets no hit from below: the ground under
    // the camera's place decides too.
    for (; reach > 0.0f; reach = std::max(reach - 1.0f, 0.0f)) {
        const Vector3 at = ray.origin + ray.direction * reach;
        const float ground = mission.GetGroundHeight(at + Vector3(0.0f, OutcomeCameraDistance, 0.0f));
        if (ground == kNoHit || at.y >= ground + OutcomeCameraClearance)
            break;
    }
    return reach;
}

} // namespace

void MissionState::UpdateOutcomeCamera(float frameTime)
{
    Application* application = Application::Instance();
    if (roster.controlledCharacter && level.camera) {
        hud.hudDisplayFlags[1] = false;
        if (roster.controlledCharacter->viewMode == 0) {
            if (Player* player = AsPlayer(roster.controlledCharacter))
                player->CycleViewMode();
            else
                roster.controlledCharacter->CycleViewMode();
        }
        level.camera->SetParent(&level.outcomePivot);
        level.camera->position = Vector3(0.0f, 0.0f, -OutcomeCameraDistance);
        level.camera->rotation = Matrix3();
        Matrix3 turn;
        turn.FromAxisAngle(frameTime * 0.3926991f, Vector3(0.0f, 1.0f, 0.0f));
        // After the pitch: about the world's vertical, so the camera circles above the head
        // instead of on a tilted ring that dips below it.
        level.outcomePivot.rotation = level.outcomePivot.rotation * turn;
    }
    if (level.outcomeCountdown == 0.0f) {
        const bool lost = missionResult == MissionResult::Lost || missionResult == MissionResult::Surrendered;
        level.outcomeCountdown = lost ? 5.0f : 0.0f;
        level.outcomePivot.rotation.FromAxisAngle(0.7853982f, Vector3(1.0f, 0.0f, 0.0f));
        if (roster.controlledCharacter)
            roster.controlledCharacter->GetHeadPosition(&level.outcomePivot.position);
        const char* music = nullptr;
        if (missionResult == MissionResult::Won && !session.IsNetworkGame()) {
            // The won game is kept, numbered after the objectives, before its music starts.
            SaveObjectiveAutoSave(level.definition.objectiveCount);
            music = "Sound/Music/VictoryCam01.ogg";
        }
        else if (lost)
            music = "Sound/Music/Taps.ogg";
        LogToEngine("The mission ends with result %d (%s)", missionResult, music ? music : "no outcome music");
        if (music) {
            application->SetMusicVolume(float(Options::Instance()->GetOption(Options::MusicVolume)) * 0.01f);
            application->PlayMusic(music);
            application->SetMusicLooping(false);
        }
        for (int i = 0; roster.localSquad && i < roster.localSquad->GetMemberCount(); ++i)
            roster.localSquad->GetMember(i)->TakeOutHeldItem();
    }
    if (roster.controlledCharacter && level.camera)
        level.camera->position.z = -OutcomeCameraReach(*this);
    level.outcomePivot.Update(frameTime);
    level.outcomeCountdown -= frameTime;
    if (level.outcomeCountdown == 0.0f)
        level.outcomeCountdown = -0.01f;
    // A network game runs on for everybody else: only a game played alone pauses on its outcome,
    // and not before the squad's actions under way (kneeling, rising, a use, a fall) have ended.
    bool acting = false;
    for (int i = 0; roster.localSquad && i < roster.localSquad->GetMemberCount(); ++i)
        acting = acting || roster.localSquad->GetMember(i)->actionLocked;
    if (!acting && !roster.spectating && !session.IsNetworkGame() && level.outcomeCountdown < 0.0f)
        match.SetPaused(true);
    hud.hudDisplayFlags[0] = false;
}

void MissionState::UpdateOutcome()
{
    // At a competitive mode's time limit the map's end decides the result (the mode, on every copy).
    if (match.TimeLimitLoses())
        SetMissionResult(MissionResult::Lost);
    else
        SetMissionResult(UpdateObjectives());
    // The host ends a network game when the mode's limits or its forced cycle say so; the mode
    // then says who won.
    if (gameMode && IsHost(session.Role()) && missionResult == MissionResult::Running && (match.CanEndMatch() || gameMode->IsMapCycleDue()))
        SetMissionResult(gameMode->DecideResult());
}

float MissionState::FrameTime() const
{
    return links.frameClock ? links.frameClock() : Application::Instance()->GetFrameTime();
}

void MissionState::Update()
{
    const float frameTime = FrameTime();
    if (match.UpdateSession())
        return;
    // The votes and the respawns are the session's: they run on while no level is present.
    SessionRules(*this, match, squads, voting, controls).Update();
    if (!level.present || !level.world)
        return;
    roster.ReadFriendlyFireSettings(match.Rules());
    // The typed line blinks and takes its role colour also while the game stands paused.
    ChatLine::Instance().Update();

    if (missionResult != MissionResult::Running)
        UpdateOutcomeCamera(frameTime);
    else if (!(links.isPathEditorCurrent && links.isPathEditorCurrent())) // editing paths is no mission: no outcome
        UpdateOutcome();

    // Projectiles that have done their work leave the list.
    for (std::size_t i = 0; i < level.projectiles.size();) {
        if (level.projectiles[i]->IsActive()) {
            ++i;
            continue;
        }
        delete level.projectiles[i];
        level.projectiles.erase(level.projectiles.begin() + std::ptrdiff_t(i));
    }

    level.previousCombatFlag = level.combatFlag;
    level.combatFlag = false;
    EnemyGroundQueryCount() = 0;
    float step = frameTime;
    if (match.IsPaused() && hud.screenFade < 0.3f)
        step = 0.0f;
    else if (frameTime > 0.25f)
        step = 0.001f;
    if (step == 0.0f && match.IsPaused()) {
        // The world stands, yet a spectator still looks about, and the listener and the
        // concussion's volumes keep up with the camera and the soldier.
        spectators::UpdateSpectator(level, roster, session.IsNetworkGame() && CanSave() && !match.Start().waitingToStart,
                                    match.Start().spectatorLock, hud.statisticsShown, 0.0f);
        if (roster.spectating && level.camera && level.root && level.camera->GetParent() == level.root.get())
            level.camera->Update(0.0f);
        UpdateConcussion();
        UpdateListener();
        return;
    }

    const std::vector<Character*> thinking = level.characters; // a decision may change the list
    for (Character* character : thinking)
        character->Think();
    UpdateEvents(step);
    ScheduledEventList::UpdateAll(step);
    spectators::UpdateSpectator(level, roster, session.IsNetworkGame() && CanSave() && !match.Start().waitingToStart,
                                match.Start().spectatorLock, hud.statisticsShown, step);

    // The scene root runs every character, item, projectile, effect and the camera below it.
    if (level.root)
        level.root->Update(step);
    for (CarriedItem* item : std::vector<CarriedItem*>(level.looseItems))
        if (item && !item->GetParent())
            item->Update(step);
    // The held items have run a frame with the buttons pressed before it: a quick click's release
    // now ends what its press began.
    ReleaseWaitingButtons();
    if (level.vehicles)
        level.vehicles->RespawnDue(platform::net::GetTime());
    DeleteExpiredLooseItems(level.looseItems, platform::net::GetTime());

    // The game clock runs while somebody plays: a host counts while its own client or, as a
    // dedicated server, any player is connected.
    if (!IsHost(session.Role()) || (links.network && links.network->IsClientConnected()) ||
        CountConnectedPlayers(links.network) > 0)
        match.AdvanceClock(step);
    commands.ApplyCheats(session, level, roster);
    UpdateMusic(step);
    UpdateConcussion();

    UpdateListener();
    if (level.weather) {
        const Vector3 at = roster.controlledCharacter ? roster.controlledCharacter->position : Vector3();
        level.weather->Update(WeatherStep{step, at.x, at.y, at.z});
        // The rain's drift is the wind the world sways with.
        Vector3 drift(level.weather->velocity.x, 0.0f, level.weather->velocity.z);
        if (drift.LengthSquared() > 0.0f)
            drift.Normalize();
        level.world->SetWind(drift, level.weather->horizontalSpeed);
    }
    // The ground marker turns to face the controlled character.
    if (hud.groundMarkerShown && hud.groundMarker && roster.controlledCharacter) {
        Vector3 forward = roster.controlledCharacter->position - hud.groundMarker->position;
        forward.y = 0.0f;
        if (forward.LengthSquared() > 0.0f) {
            forward.Normalize();
            const Vector3 up(0.0f, 1.0f, 0.0f);
            const Vector3 right = Cross(up, forward);
            const float rows[9] = {right.x, right.y, right.z, up.x, up.y, up.z, forward.x, forward.y, forward.z};
            std::copy(std::begin(rows), std::end(rows), hud.groundMarker->rotation.m);
        }
        hud.groundMarker->Update(step);
    }
}

void MissionState::UpdateMusic(float step)
{
    if (missionResult != MissionResult::Running)
        return;
    Application* application = Application::Instance();
    const float volume = float(Options::Instance()->GetOption(Options::MusicVolume)) * 0.01f;
    audio.musicTimer -= step;
    if (level.combatFlag) {
        if (!level.previousCombatFlag) {
            char track[64];
            std::snprintf(track, sizeof track, "Sound/Music/Battle%02d.ogg", int(LocalRandom()) % 5 + 1);
            application->PlayMusic(track);
            audio.battleMusic = true;
        }
        return;
    }
    if (level.previousCombatFlag)
        audio.musicTimer = 10.0f;
    if (audio.battleMusic && audio.musicTimer < 5.0f) {
        application->SetMusicVolume(std::clamp(volume * audio.musicTimer * 0.2f, 0.0f, 1.0f));
        if (audio.musicTimer < 0.1f)
            application->StopMusic();
    }
    if (audio.musicTimer < 0.0f) {
        audio.musicTimer = 120.0f + 30.0f * float(LocalRandom()) / float(RAND_MAX);
        const int previous = audio.ambientToggle;
        audio.ambientToggle ^= 1;
        const char* path = audio.musicNames[previous][0] ? audio.musicNames[previous] : audio.musicNames[audio.ambientToggle];
        if (path[0]) {
            application->SetMusicVolume(volume);
            application->PlayMusic(path);
            application->SetMusicLooping(false);
        }
        audio.battleMusic = false;
    }
}

void MissionState::UpdateListener()
{
    SoundSystem* sound = Application::Instance()->GetSoundSystem();
    if (!sound || !level.camera)
        return;
    const Vector3 at = level.camera->world.GetTranslation();
    sound->SetListenerPosition(at.x, at.y, at.z);
    const Matrix4& axes = level.camera->world;
    sound->SetListenerOrientation(axes(2, 0), axes(2, 1), axes(2, 2), axes(1, 0), axes(1, 1), axes(1, 2));
}

void MissionState::UpdateConcussion()
{
    Application* application = Application::Instance();
    SoundSystem* sound = application->GetSoundSystem();
    if (!roster.controlledCharacter || !sound)
        return;
    const float master = float(Options::Instance()->GetOption(Options::MasterVolume)) * 0.01f;
    if (roster.controlledCharacter->stunTime > 0.0f) {
        if (sound->GetMasterVolume() != master * 0.33333334f)
            sound->SetMasterVolume(master * 0.33333334f);
        if (application->GetMusicVolume() != 0.0f)
            application->SetMusicVolume(0.0f);
        if (audio.heartBeat && (audio.heartBeatHandle < 0 || !audio.heartBeat->IsPlaying(audio.heartBeatHandle))) {
            audio.heartBeatHandle = audio.heartBeat->Play();
            if (audio.noise) {
                if (audio.noiseHandle >= 0)
                    audio.noise->Stop(audio.noiseHandle);
                audio.noiseHandle = audio.noise->Play();
            }
        }
        return;
    }
    if (sound->GetMasterVolume() != master)
        sound->SetMasterVolume(master);
    if (application->GetMusicVolume() == 0.0f)
        application->SetMusicVolume(float(Options::Instance()->GetOption(Options::MusicVolume)) * 0.01f);
    if (audio.heartBeatHandle >= 0) {
        if (audio.heartBeat)
            audio.heartBeat->Stop(audio.heartBeatHandle);
        if (audio.noise && audio.noiseHandle >= 0)
            audio.noise->Stop(audio.noiseHandle);
        audio.heartBeatHandle = audio.noiseHandle = -1;
    }
}

const char* MissionState::EndTitle() const
{
    const int kind = RunningCampaignKind();
    bool enemyNear = false;
    if (missionResult == MissionResult::Won && kind == 1) {
        const Vector3 at = roster.controlledCharacter ? roster.controlledCharacter->position
                                                      : (level.camera ? level.camera->position : Vector3());
        enemyNear = CountStandingEnemiesNear(at, Hud::PatrolEvadedReach) > 0;
    }
    return Hud::EndTitle(missionResult, kind >= 0, kind, enemyNear);
}

void MissionState::DrawEndTitle()
{
    const char* title = EndTitle();
    if (!title[0] || session.IsNetworkGame())
        return;
    Application* application = Application::Instance();
    Device* device = GetDevice();
    const int width = device->GetTargetWidth();
    if (BitmapFont* small = application->GetFont(Application::ArialSmall)) {
        // A lost mission goes on from the escape menu (Try again, or Exit back to a campaign).
        const char* line = missionResult == MissionResult::Won ? "Press ESC to exit" : "Press ESC to continue";
        small->DrawText(device, (width - small->GetTextWidth(line)) / 2, 67, 1.0f, line);
    }
    if (BitmapFont* army = application->GetFont(Application::Army))
        army->DrawText(device, (width - army->GetTextWidth(title)) / 2, 80, 1.0f, title);
}

void MissionState::Draw()
{
    if (!level.world || !level.camera)
        return;
    Device* device = GetDevice();
    if (!device)
        return;
    const float frameTime = FrameTime();
    // The frame is never drawn from inside a body, also while the game waits to run.
    spectators::KeepCameraOutOfBodies(level, roster.controlledCharacter);
    // The projection is the screen's, also for the night-vision target, whose picture is
    // stretched back onto the screen.
    level.camera->UpdateTransform(0.0f);
    const bool nightVisionDrawn = BeginNightVision();
    level.world->Update(frameTime);
    device->SetDepthRange(0.1f, 1.0f);
    level.world->nearObjectLimit = NearObjectLimitOf(roster.controlledCharacter);
    level.world->CollectVisible();
    if (level.weather)
        level.weather->RenderEffectNode();
    level.world->RenderObjects();
    for (CarriedItem* item : level.looseItems)
        item->Draw(device);
    level.world->RenderStencilShadows();
    hud.drawnCharacters = 0;
    for (Character* character : level.characters)
        hud.drawnCharacters += character->Draw(device) ? 1 : 0;
    hud.drawnProjectiles = 0;
    for (Bullet* projectile : level.projectiles)
        hud.drawnProjectiles += projectile->Draw(device) ? 1 : 0;
    ScheduledEventList::DrawAll(device);
    level.world->RenderTerrain();
    DrawPathGraph();
    DrawSpawnPoints();
    DrawCoverPoints();
    DecalManager::Render(device);
    level.particleEffects.Update(device);
    const Matrix4 identity;
    device->SetWorldTransform(&identity);
    device->FlushSortQueue();
    if (level.weather) {
        level.weather->Render();
        // What the weather queued for sorting lies in the world, below everything drawn over it.
        device->FlushSortQueue();
    }
    if (nightVisionDrawn)
        ComposeNightVision(frameTime);
    if (hud.patrolPathsShown)
        DrawPatrolPaths();

    if (hud.hudShown) {
        Character* members[SquadPortraits::MemberCount] = {};
        for (int i = 0; i < SquadPortraits::MemberCount && i < squads.GetSquadSize(roster.localSquad); ++i)
            members[i] = squads.GetSquadMember(i, roster.localSquad);
        hud.portraits.Render(device, level.camera, members);
        DrawHUD();
    }
    DrawStatistics();
    DrawMenuShade();
    DrawBattleGoal();
    if (ObjectivesScreenShown())
        DrawObjectivesScreen();
    DrawEndTitle();
    ApplyViewModeRequest();
    DrawNamesOverHeads({level, roster, session, hud});
    DrawSquadMarkers();
    DrawScreenFade(frameTime);
    // The ground marker and its arrow show while the flag is set and the squad has men to send.
    if (hud.groundMarkerShown && squads.CountLivingMembers(roster.localSquad) < 2)
        hud.groundMarkerShown = false;
    MeshNode* markerArrow = hud.markerArrows[1].get();
    if (markerArrow)
        markerArrow->visible = hud.groundMarkerShown;
    if (hud.groundMarkerShown) {
        if (hud.groundMarker)
            hud.groundMarker->Draw(device);
        if (markerArrow)
            markerArrow->Draw(device);
    }
    DrawRadialMenu();
    ShowHostNotice(links.network);
    DrawTypingMarkers();
    ChatLine::Instance().Draw();
}

void MissionState::LeaveLevel()
{
    UnloadLevel();
    Application* application = Application::Instance();
    if (application->GetQuitOnLeave() || !links.hooks.returnToMainMenu)
        application->Quit(nullptr);
    else
        links.hooks.returnToMainMenu();
}

void MissionState::DrawRadialMenu()
{
    if (!controls.radialMenuOpen || controls.radialMenuIndex < 0 || controls.radialMenuIndex >= MissionHud::RadialMenuCount || !hud.radialMenu[controls.radialMenuIndex])
        return;
    Device* device = GetDevice();
    if (!device)
        return;
    Sprite& sprite = *hud.radialMenu[controls.radialMenuIndex];
    sprite.x = (device->GetTargetWidth() - 256) / 2;
    sprite.y = (device->GetTargetHeight() - 256) / 2;
    sprite.Draw(device);
}

void MissionState::DrawRectangle(float x1, float y1, float x2, float y2, std::uint32_t colour)
{
    if (Device* device = GetDevice())
        DrawScreenLine(*device, x1, y1, x2, y2, colour);
}



Device* MissionState::RenderDevice() const { return GetDevice(); }
