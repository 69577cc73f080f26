#pragma once

#include "app/framework/Application.h"
#include "app/framework/GameState.h"
#include "app/framework/Singletons.h"
#include "engine/core/PtrList.h"
#include "characters/ai/AIStats.h"
#include "engine/core/HitResult.h"
#include "engine/core/Matrix.h"
#include "engine/core/Vector.h"
#include "engine/scene/SceneNode.h"
#include "mission/rules/MissionAudio.h"
#include "mission/input/ChatAudience.h"
#include "mission/input/LevelPicks.h"
#include "mission/input/MissionChat.h"
#include "mission/input/MissionControls.h"
#include "mission/commands/DeveloperSwitches.h"
#include "mission/commands/MissionCommands.h"
#include "mission/drawing/MissionHud.h"
#include "mission/loading/MapCharacterPlacement.h"
#include "mission/loading/MapPopulation.h"
#include "mission/loading/MissionLoading.h"
#include "mission/loading/MissionLevel.h"
#include "mission/loading/MissionLevelQueries.h"
#include "mission/modes/GameModeHost.h"
#include "mission/modes/GameRules.h"
#include "mission/session/MissionResult.h"
#include "mission/session/LevelLife.h"
#include "mission/session/MissionJoin.h"
#include "mission/session/MissionMatch.h"
#include "mission/session/MissionSession.h"
#include "mission/session/MissionVotes.h"
#include "mission/session/SessionAccess.h"
#include "mission/views/ScreenHooks.h"
#include "mission/rules/MissionRoster.h"
#include "mission/rules/PlayArea.h"
#include "mission/rules/MissionSquads.h"
#include "mission/rules/SquadsHost.h"
#include "mission/rules/SquadStatistics.h"
#include "mission/save/SaveBuffers.h"
#include "mission/save/SaveGameFields.h"
#include "mission/save/MissionSaves.h"
#include "mission/save/NetworkGameSaves.h"
#include "mission/save/SaveGameHost.h"
#include "mission/services/CampaignLink.h"
#include "mission/services/MissionLevelHost.h"
#include "mission/RunningMission.h"
#include "mission/CampaignMissions.h"
#include "mission/MissionLinks.h"
#include "mission/loading/LevelSetup.h"
#include "mission/loading/PathEditing.h"
#include "mission/rules/MissionOutcome.h"
#include "mission/save/GameSaves.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Bullet;
class Camera;
class Player;
class CarriedItem;
class MapObject;
class Character;
class CharacterProp;
class NeutralProp;
struct MapCharacterOrders;
class GameObject;
class Item;
struct HitResult;
struct ItemDefinition;
class D3DBitmap;
class Device;
class MapDescription;
class MissionLevelServices;
class Options;
class MeshNode;
class SceneNode;
class Sound2D;
class Sound3D;
class Sprite;
class SpriteNode;
class TileSounds;
class World;
class WaypointGraph;
class CoverPoints;
class Weather;
class WorldCollisionScene;
class MissionNetwork;
class MissionVehicles;
class JoinScreen;
class GameMode;
class NetworkSession;
struct SaveStream;
struct ServerSettings;

// The loading display's backdrop, drawn by MissionState::SetLoadingProgress; null when empty.
extern D3DBitmap* LoadingBackdrop;

// The in-game screen: the face the game's other screens and objects call. Its state is held by
// owned parts by concern: the running level's content, the squads and scores, the HUD and
// overhead map, the player's input, the session and the sounds; it keeps the mission's result
// and the steps of its own life (loading, running, leaving).
class MissionState : public GameState,
                     public RunningMission,
                     public CampaignMissions,
                     public GameModeHost,
                     public LevelSetup,
                     public MissionOutcome,
                     public GameSaves,
                     public PathEditing,
                     public LevelLife,
                     public LevelPicks,
                     public MapCharacterPlacement,
                     public MissionLevelHost,
                     public SaveGameHost,
                     public NetworkSavesHost,
                     public SquadsHost {
public:
    using CharacterInput = MissionControls::CharacterInput;

    // The parts that hold the mission's state.
    MissionLevel level;
    MissionRoster roster;
    MissionHud hud;
    MissionControls controls;
    MissionSession session;
    MissionAudio audio;
    MissionCommands commands; // the "/" commands, the votes, the ignored players and the cheats
    MissionVotes voting;      // the network game's votes, kept in the commands' vote box
    MissionMatch match;       // the rules, the clock, the match's start and the map cycle
    MissionJoin joining;      // the start of a hosted game and the join of a host
    MissionSquads squads;     // the squads in the level: made, spawned, moved between teams and slots
    MissionChat chatting;     // the others' chat as the local player keeps it and the chat records reach it
    MissionLevelQueries levelQueries; // what the records ask of the running level

    // --- What the network's handlers reach, by concern (mission/session/) ---
    SessionAccess SessionParts() { return {match, squads, voting, networkSaves, chatting, levelQueries, *this}; }
    MissionSession& Session() { return session; }

    // --- What the match and the join ask of the level's life (LevelLife) ---
    bool IsCurrentScreen() const override;
    void ShowMission() override;
    GameMode* Mode() const override { return gameMode.get(); }
    void ReturnToMainMenu() override;
    bool OpenDebriefing(const char* nextMap) override;
    void CloseHelp() override { controls.helpShown = false; }
    void ForgetRespawnRequests() override { roster.respawnRequests.clear(); }

    // --- What the screens and the start-up set of the mission (RunningMission.cpp) ---
    bool IsNetworkGame() const override;
    NetworkRole Role() const override;
    void PlayAlone() override;
    void RequestServer(bool requested) override;
    void RequestClient(bool requested) override;
    const char* ServerAddress() const override;
    void SetServerAddress(const char* address) override;
    bool CancelWait() override;
    std::uint16_t CommandLinePlayerLimit() const override;
    bool StartedAsServer() const override;
    void TakeCommandLine(const CommandLine& commandLine) override;
    void KeepOptionValues(const Options& options) override;
    const char* MissionFile() const override;
    void SetMissionFile(const char* path) override;
    const char* CommandLineMap() const override;
    void TakeStartingMap(const char* path) override;
    void ClearMissionFlags() override;
    void ForgetMissionDefinition() override;
    void TakeFirstMemberSlot(bool clearSetupByte) override;
    void SetLocalItemName(int slot, const char* name) override;
    bool IsPaused() const override;
    void SetPaused(bool paused) override;
    Character* ControlledCharacter() const override;
    const Squad* LocalSquad() const override;
    const std::vector<Character*>& LevelCharacters() const override;
    SceneNode* SceneRoot() const override;
    World* LevelWorld() const override;
    bool HasLevelCamera() const override;
    void UpdateBy(float seconds) override;
    void TogglePathGraph() override;
    void InstallScreens(Screens screens) override;
    void InstallPathEditorQuery(std::function<bool()> isCurrent) override;
    void InstallCampaignServices(std::function<const ItemDefinition*(const char* name)> findItem,
                                 std::function<CampaignLink*()> makeCampaign,
                                 std::function<void()> freeItems) override;
    void InstallLevelDefinitions(std::function<const ItemDefinition*(const char* vehicleName)> vehicleDefinition,
                                 std::function<void()> removeLevelDefinitions) override;

    // --- What the campaign does with its missions (CampaignMissions.cpp) ---
    void InstallCampaign(CampaignLink* link) override;
    void WithdrawCampaign(CampaignLink* link) override;
    void SetSoldier(int member, const char* name, const char* model, int voice) override;
    void ResetForCampaignMission() override;
    bool LoadCampaignMission(const char* path) override;
    void TakeCampaignRequests(int kind, int reinforcementState, std::function<bool()> raining,
                              std::function<int()> timeOfDay) override;
    GameState& MissionScreen() override;
    void BeginCampaignLevel() override;
    int CampaignMissionResult() const override;
    int CampaignMissionKind() const override;
    // --- What the screens read and set up, by concern (LevelSetup, MissionOutcome, PathEditing) ---
    const MissionDefinition& Definition() const override { return level.definition; }
    void RequestStart(std::function<bool()> weather, std::function<int()> timeOfDay) override
    {
        links.weatherRequested = std::move(weather);
        links.timeOfDayRequested = std::move(timeOfDay);
    }
    SquadSetup& LocalSetup() override { return roster.localSetup; }
    const SquadSetup& LocalSetup() const override { return roster.localSetup; }
    float MissionSeconds() const override { return match.GameClock(); }
    const char* MemberName(int member) const override { return level.nameEntries[member]; }
    const SquadStatistics& Statistics() const override { return roster.statistics; }
    Squad* FindSquadOf(const Character* character) const override { return roster.FindSquadOf(character); }
    void AdjustSpawnPosition(Vector3& position) override { squads.AdjustSpawnPosition(position); }

    static MissionState* Instance();
    // Public for the program's singleton list, which makes the one mission on its first Instance().
    MissionState();
    ~MissionState() override;

    int Enter() override;
    int Leave() override;
    void Update() override;
    void Draw() override;
    void KeyDown(int code) override;
    int GetSaveKind() const override { return Application::MissionKind; }

    // Session and player resets.
    void ResetSession() override;
    void ResetPlayers() override;
    void ResetForNewGame() override;
    void EndSession() override;
    // A client takes the host's difficulty and damage realism into its options, and turns off the
    // names over heads and the enemy direction arrows the host does not allow; EndSession gives the
    // player's own values back.
    void ApplyServerSettings() override;

    void SetMissionResult(int code) override;
    int GetMissionResult() const override { return missionResult; }

    // A kind-4 event at the point that removes itself when its countdown runs out; returns its
    // node of the event list.
    PtrListNode* AddEvent(float x, float y, float z, std::uintptr_t data, Character* source, float countdown,
                          std::uint8_t flag);
    // Advances every event by dt and removes the finished ones.
    void UpdateEvents(float dt);
    const PtrListOf<MissionEvent>& GetEvents() const { return level.events; }

    // Draws the loading backdrop centred in a frame of its own with the progress bar, the step's
    // caption above the bar and the status text (the factoid) below it. A value equal to the
    // last one or above 100 is ignored; a caption that is not empty names the step from then on.
    void SetLoadingProgress(int progress, const char* caption = nullptr);
    int GetLastProgress() const { return loading.lastProgress; }
    // The loading display as a saved game's load shows it after its map is in place.
    void ShowLoadingDisplay() override;
    void ShowLoadingStep(int progress, const char* caption) override { SetLoadingProgress(progress, caption); }
    void ScaleLoadingBar(float scale, float offset) override;

    // Level loading.
    void BeginLevel() override;
    void LoadLevel() override;
    // Reads the ".mis" file and applies its squad; throws the definition's q3DError.
    bool LoadMission(const char* path) override;
    void ApplyMissionSquad() override;
    int LoadCrosshair() override;
    void SwitchResolution() override;
    void LoadTileProperties();
    void LoadFactoids();
    void UnloadLevel() override;
    // The map's path without its extension: the base of the files beside it.
    std::string MapBase() const override;

    // --- World queries ---
    // The nearest loose item the ray hits, its distance left in the ray record; null for none.
    CarriedItem* RayCastItems(HitResult& ray) override;
    // The nearest live character the ray hits, except the ignored one (filter -1: any; else
    // character kinds 2, 4, 8 in its low bits, 0x10 also the dead); the record gets the hit.
    Character* RayCastObjects(HitResult& ray, GameObject* ignored, int filter) override;
    // The game mode's flag; else the nearest carrier of a flag of the local team; else the
    // nearest flag of another team. False without flags.
    bool GetFlagTargetPosition(Vector3& position);
    // Where the compass and the overhead map point: in a capture-the-flag game with a local
    // player the flag to go for; objective INT_MAX the nearer exit zone; else the first unfired
    // target of an open objective.
    bool GetCompassTarget(int objective, Vector3& position);
    // The current objective; 0 in a capture-the-flag game with a local player (its objective is
    // the flag).
    int GetCurrentObjective() const;
    // What the overhead map and its compass draw this frame: the level, the squads, the current
    // objective and its place.
    OverheadMapSources MapSources();
    // --- Objectives ---
    // The outcome as it stands: Running, Lost, Won or Escaped (won while an enemy is near).
    int UpdateObjectives() override;
    // Whether the trigger table's record with the ID has fired; an ID of no record has not.
    bool IsTriggerFired(std::int32_t id) const;
    // Whether a use trigger may fire: the first objective listing it has its prerequisites done.
    bool UseTriggerAllowed(std::int32_t triggerID) const;
    // Saves to "Saves/<campaign>Obj<objective>-Auto.sav"; a failure is logged and shown.
    void SaveObjectiveAutoSave(int objective);
    bool AreHostile(Character* attacker, Character* victim) const override;
    bool IsNearStartPoint(const Vector3& position, float radius) const override;
    int CountEnemiesNear(const Vector3& position, float radius) const;
    // Enemies still on their feet, anywhere or within the radius: what a clearing mission is won
    // against and what its end title asks about. A fallen enemy counts for nothing there,
    // whatever lives the rules leave him.
    int CountStandingEnemies() const;
    int CountStandingEnemiesNear(const Vector3& position, float radius) const;
    int CountMarkedNear(const Vector3& position, float radius) const;
    // The radial gesture: 0 within 42 pixels of the origin, else the 45-degree sector 1 to 8.
    int GetGestureSector(int cursorX, int cursorY) const;

    // --- The game mode: the rules of the network game, made at level load, gone with the level ---
    std::unique_ptr<GameMode> gameMode;
    // The game runs: always outside a network game; in one, while no map change is set and the
    // mission is the current screen.
    bool CanSave() const override;
    Device* RenderDevice() const override;
    // What the game mode is made with, and what it asks of the game (MissionGameMode.cpp).
    GameModeParts ModeParts() { return {*this, roster, level}; }
    // The play rectangle of a campaign's battle or landing zone, and its edge warning.
    PlayArea Area() { return {level, roster, session, links}; }
    GameRules MatchRules() const override;
    int TimeLimitSeconds() const override;
    int ScoreLimit() const override;
    int TeamCount() const override;
    int LocalScore() const override;
    float MatchClock() const override;
    std::uint32_t NetworkTime() const override;
    bool IsStartCountdownRunning() const override;
    std::uint32_t StartCountdownLeft(std::uint32_t now) const override;
    bool IsMapChanging() const override;
    bool FindSpawnPoint(Vector3& position, int kind) override;
    bool IsSquadDefeated(const Squad* squad) const override;
    std::string PlayerName(int slot) const override;
    int ConnectedPlayers() const override;


    // --- Items ---
    // Null for an empty name, a name without definition or a type keyword without class.
    Item* CreateItem(const char* name) override;

    // --- Network play ---
    // The game's network, handed down by the program at start-up; null until then (tests of the
    // mission alone), which hosts and joins nothing.
    void SetNetwork(MissionNetwork* gameNetwork) { links.network = gameNetwork; }
    MissionNetwork* GetNetwork() const override { return links.network; }
    // What the running level's objects reach of the game's network (the records they send, the
    // clock, the host's settings, the synchronised generator), handed down by the program with the
    // network; null: the no-level answers, nothing is sent.
    void SetNetworkSession(NetworkSession* gameSession) { links.networkSession = gameSession; }
    NetworkSession* GetNetworkSession() const override { return links.networkSession; }
    // The running votes' status (MissionVotes) over the picture.
    void DrawVoteStatus();

    // --- Other ---
    void ResetGameFlags();
    void SelectOrderTarget(Character* character);
    // Whether the mouse acts as a pointer (paused, in a menu, no character under control, or the
    // radial command menu open) rather than turning the view.
    bool UsesMousePointer() const override;

    // Makes the level's rain or snow from the weather file named after the map.
    void LoadWeather() override;
    // The interface's sounds, sprites, models and animations made once, as soon as the program's
    // device and sound system exist (the program makes this object before them): the lobby's chat
    // beeps before the first level. Nothing without either; a missing ground-hit sound throws.
    void LoadResources();
    // The requested time in a game of one player, else the map's first: a network game's players
    // all start in the same light.
    int StartingTimeOfDay() const;


    // --- Map population ---
    // Makes the map's characters from the character props (the random and reinforcement picks)
    // and its loose items, attaches the patrol paths and starts the ambient sounds; kinds of
    // character and object not built yet are skipped with a log line each. Throws the props'
    // q3DError.
    void PopulateMap();
    // One map character of the prop, placed at its object with its props' orders and its items,
    // under the scene root and in the character list.
    Character* CreateMapCharacter(const CharacterProp& prop);
    // A neutral of the prop, placed as the map characters are, with binoculars and the neutral
    // animation set (MapNeutrals.cpp).
    Character* CreateMapNeutral(const NeutralProp& prop);
    // The character placed at the object with the orders, under the scene root, given the named
    // items, and entered in the character list.
    Character* PlaceMapCharacter(Character* character, MapObject& object, const MapCharacterOrders& orders,
                                 const char* const* names, int itemCount) override;
    // The map description's ambient sounds of the set the level starts in, looping.
    void StartAmbientSounds() override;
    // Deletes every character that is in no squad (the map's population), and the ambient sounds.
    void RemoveMapPopulation();
    // --- What the enemies ask of the running mission (EnemyHooks.cpp) ---
    // A noise the AI hears: an event at the point, as loud as the value (a grenade or a shout 150,
    // a blast 250), lasting the countdown; the flag turns hearing it into a look around.
    PtrListNode* AddNoiseEvent(const Vector3& at, float loudness, Character* source, float countdown,
                               bool flag) override;

    // --- Patrol paths ("<map>.pth" beside the map) ---
    // Gives every AI character of the list its path: its start node (its position raised by 2)
    // and the waypoints the file holds for it, binds the groups the file names and starts the
    // patrols. False, with a log line, for a file refused as not a patrol file (the characters
    // then keep only their start nodes).
    bool LoadPatrolPaths();
    // Writes the paths of the characters back (the path editor); nothing when the file can't be made.
    void SavePatrolPaths() override;
    std::string PatrolPathFileName() const;

    // --- What the AI asks of the level ---
    // A sight or firing line through the world: the map's vehicles block it, except the ones the
    // two characters ride in; afterwards every vehicle's exclusion is as before. True for a solid
    // hit nearer than the limit, its distance left in the ray.
    bool PickLine(HitResult& ray, float maxDistance, PickFilterCallback filter, Character* observer,
                  Character* source) override;
    // The AI alert value of the tile-sound set of the tile under the point; false without a
    // tile-sound table, off the map or on a tile no set holds.
    bool TilePropertyValue(const Vector3& point, float* value) const override;

    // --- Squads, spawning and world effects ---
    // --- Spectators (mission/spectators) ---
    // Escape of a dead player in a network game: the squad leaves and he watches; refused while a
    // member lives. Whether he now spectates.
    bool EnterSpectatorMode();
    // The spectator's fire button: his request to join goes out when the rules allow; true then
    // (the click goes no further).
    bool TryLeaveSpectator();
    // The dead player's fire button when a new model has been chosen: he comes back as a new squad
    // (or, with lives counted, respawns as he was); false when no change of model applies.
    bool ReenterWithNewModel();


    // Explosion damage falls off from the centre: 0 at and beyond the radius, never negative.
    static int ExplosionDamage(int damage, float radius, float distance);
    // Within the radius (a point exactly on it counts) and, unless the angle is 0, within the cone.
    static bool IsInBlastRange(const Vector3& point, const Vector3& centre, float radius, const Vector3& direction,
                               float angle);
    void ApplyExplosion(const Vector3& centre, int damage, float radius, Character* source, bool shieldTest,
                        std::uint16_t sourceItem, const Vector3& direction, float angle) override;
    // The walkable surface under the point; 3.4e38 when there is none up to the top of the map.
    float GetGroundHeight(const Vector3& point) const override;
    bool GetCenterRay(HitResult& ray) const override;
    void PlaceGroundMarker(const Vector3& point) override;
    void DeleteItem(CarriedItem* item) override;


    // The title the draw shows over the picture for the result ("" while running).
    const char* EndTitle() const;
    // The drawing's steps over the picture: the statistics line, the markers over the squads'
    // members, and the fade, which runs the fade value down by the frame time.
    void DrawStatistics();
    void DrawSquadMarkers();
    void DrawScreenFade(float frameTime);
    // Debug displays, each under its own switch: the waypoints of the level's graph (those within
    // sight) and their links, the points where squads come in, the cover points, and each AI
    // character's patrol path as a closed loop of lines.
    void DrawPathGraph();
    void DrawSpawnPoints();
    void DrawCoverPoints();
    void DrawPatrolPaths();
    // Night vision (switched by the scoped rifle): the world drawn into the night-vision target,
    // then brightened onto the screen with the trail of the last frames and the green mask. Its
    // targets are made with the level's interface; false without them.
    bool BeginNightVision();
    // The night-vision targets and the green mask; a device that cannot make them throws.
    void CreateNightVisionTargets(Device* device);
    void ComposeNightVision(float frameTime);
    // The view after a level starts or control passes to another member: the item selection
    // closed, the picture fading in, and the view-mode request set to 1, which the drawing turns
    // into the player's chosen view mode (first person 0, third person 1) over two frames.
    void ResetViewState() override;
    void RestoreChosenViewMode() override;
    void ApplyViewModeRequest();

private:
    // The game written into the buffer, grown when it is too small; the length written.
    std::size_t SaveIntoBuffer(int stateKind, std::vector<std::uint8_t>& buffer);
    void UpdateOutcomeCamera(float frameTime);
    // Counts the frame run and lets go the mouse buttons whose release waited for it.
    void ReleaseWaitingButtons();
    void UpdateMusic(float step);
    void UpdateConcussion();
    void UpdateListener();
    void DrawEndTitle();
public:

    void DrawRadialMenu();
    void DrawRectangle(float x1, float y1, float x2, float y2, std::uint32_t colour) override;

    // --- Commands typed on the chat line ---
    // A line typed on the chat line after its "/" (the slash left off); true when it was taken as a
    // command, false when it goes out as chat.
    bool ExecuteCommand(const char* text);
    // The chat marker over the heads of the players the chat audience knows to be typing.
    void DrawTypingMarkers();

    // --- HUD, scoreboard, command help and overhead map ---
    // Everything flat over the 3D picture; also runs the formation chooser's and the item panel's
    // timers and commits their choices.
    void DrawHUD();
    // The screen over the paused mission: the overall objective, the overhead map below it and
    // the current objective.
    void DrawObjectivesScreen();
    // Whether that screen is drawn this frame (the mission runs, paused or under a menu).
    bool ObjectivesScreenShown() const;
    // The running mission paused or under a menu.
    bool PauseScreenShown() const;
    // The campaign mission kind of a running campaign (0 objectives, 1 patrol, 2 landing zone);
    // -1 outside a campaign.
    int RunningCampaignKind() const;
    // The battle map's title and goal over the paused mission.
    void DrawBattleGoal();
    // The full-screen overlay that darkens the game under the escape menu: outside network games
    // while the mission runs, in every game once it has ended.
    void DrawMenuShade();
    // The HUD's two timers. The formation chooser runs down by the seconds and, run out, makes
    // the highlighted formation the squad's; the item panel runs down by the milliseconds and,
    // its delay run out, selects the pending item. Each answers whether it still shows.
    bool RunFormationChooser(float elapsed);
    bool RunItemPanel(int elapsedMilliseconds);
    // The HUD's label of what the viewer looks at: a loose item's offer, the name of a soldier on
    // the viewer's side; empty for nothing, an enemy or a hostile soldier.
    std::string ObjectLabel(Character* viewer);
    // The warning of a controlled character who stands in an exit zone that a living member of
    // his squad is still outside; null when there is none.
    const char* SquadExitWarning() const;
    // The x of the HUD's item column, where the held weapon shows its ammunition.
    int HudItemColumn() const override;

    bool IsLevelLoaded() const override { return level.world != nullptr; }
    bool IsLevelPresent() const override { return level.present; }
    bool HasLoadedLevel() const { return level.loaded; }
    bool IsLevelRunning() const override { return level.running; }

    // What the program and the screens above hand the mission: the network, the campaign, the
    // screens' hooks and the rest (MissionLinks.h).
    MissionLinks links;
    // The installed campaign (null: no level is in a campaign); ActiveCampaign is it while a
    // campaign runs; RequireCampaign makes one when there is none.
    CampaignLink* InstalledCampaign() const override { return links.campaign; }
    CampaignLink* ActiveCampaign() const override { return links.campaign && links.campaign->IsActive() ? links.campaign : nullptr; }
    CampaignLink* RequireCampaign() override
    {
        return links.campaign ? links.campaign : (links.createCampaign ? links.createCampaign() : nullptr);
    }

    // --- Saved games ---
    // Writes the game to the path through a temporary file put in its place once whole, so a
    // failed save leaves the previous one; true, or q3DError naming the failure.
    bool Save(const char* path) override;
    // The saved-game layout of the game in the state kind (0 menus, 1 campaign, 2 mission).
    void WriteSaveGame(SaveStream* stream, int stateKind);
    // The game in the state kind written to the path (the companion first when hosting).
    void WriteSaveFile(const char* path, int stateKind) override;
    // The header checked, then the whole layout read from the first length bytes, which it must use up.
    int LoadSaveFromMemory(std::vector<std::uint8_t>& bytes, std::size_t length, bool applySession) override;
    std::vector<std::uint8_t> SaveToMemory(int stateKind) override;
    // Reads the layout into the game (the team bytes only with applySession); the saved state
    // kind, or q3DError for a bad value, the level then part-way changed.
    int LoadAfterMultiplayerCheck(SaveStream* stream, bool applySession);
    // The values a save carries that the mission keeps nowhere else, and the files' buffers.
    MissionSaves saves;

    // --- Saved games of a network game (mission/save/NetworkSaves.cpp) ---
    NetworkGameSaves networkSaves;

    // The resources read once and the loading display's pacing (its clock settable for tests).
    MissionLoading loading;

    // The frame's duration in seconds for the update and the drawing: the links' frame clock, else
    // the application's frame time.
    float FrameTime() const;

    // --- In-game input and player actions ---
    // Keys 0..511 and mouse buttons go through the options' key table; the controlled character
    // has its turn first and the bound action runs only when it passes the input on.
    void KeyUp(int code) override;
    void MouseDown(int button, int x, int y, bool doubleClick) override;
    void MouseUp(int button, int x, int y, float secondsSincePress) override;
    void MouseMove(int x, int y) override;
    void MouseWheel(bool down, int x, int y) override;
    // The action bound to a key code, -1 for a code outside 0..511 or one bound to nothing.
    static int ActionForKey(int key);
    // Carries out a bound action of the local player, on press or on release.
    void PerformAction(int action, bool pressed);
    // Opens or closes the radial command menu; closing with run set carries out the order under
    // the pointer. Nothing happens when the menu already is as asked.
    void ShowRadialMenu(bool show, bool run);
    // The order of a radial-menu sector: sectors 1 to 8 are actions 21 to 28, the centre none (-1).
    static int RadialMenuAction(int sector);
    // Writes "Saves/QuickSave.sav"; a failure is logged and shown, and play goes on.
    void QuickSave();
    // Loads "Saves/QuickSave.sav" in a single-player game.
    void QuickLoad();
    // Loads the saved game at the path and goes to its screen. A file that is missing, of another
    // version or bad anywhere is refused with an "Error Loading" message and a log line, and the
    // game goes on as it was before (restored from a copy in memory); false then.
    bool LoadSavedGame(const char* path) override;
    // The load step of LoadSavedGame in a network session. A connected host, and a machine
    // without a connection, load the file (the host's download counts as finished); a connected
    // client that does not host loads nothing: it shows the download screen, and the host sends
    // the game. The saved state kind; NothingLoaded on such a client; -1 when the file was refused
    // (the game going on as it was).
    static constexpr int NothingLoaded = -2;
    int LoadSavedGameInSession(const char* path);
    bool IsLoadingSavedGame() const override { return loadingSavedGame; }
    void StampSaveTime() override { saves.fields.StampSaveTime(); }
    // Whether quick saves and loads are allowed: single player, outside the tutorial mission.
    bool AllowsQuickSaves() const;

private:
    // Reads the saved game at the path into the running game, which a failure restores; the saved
    // state kind, or -1 (shown and logged) when refused.
    int LoadSavedGameFile(const char* path);
    // Set while LoadSavedGame runs: a screen it leaves knows it is left for the loaded game.
    bool loadingSavedGame = false;

    void LoadInterfaceResources();
    void LoadFormationIcons();
    void FinishLoad();
    void LoadLevelSteps(std::uint32_t startTime);
    int BeginLevelLoad(Device& device, const Options& options);
    bool LoadLevelMap(Application& application, Device& device, const Options& options);
    bool PopulateLevel(Device& device);
    void ResetLevelState(const Options& options);
    bool PlaceLocalSquad();
    bool LoadMapDescription(const Options& options);
    void StartRunning(std::uint32_t startStamp);
    void LeaveLoadWithoutHost();
    void ReleaseLevelResources();
    // The backdrop and bar loaded anew, a new factoid, the steps counted from the start; the bar's
    // scale and offset stay.
    void OpenLoadingDisplay(Device& device);
    // The backdrop, the bar and the caption released; ReleaseLoadingDisplay also returns the
    // bar's scale and offset to 1 and 0.
    void ReleaseLoadingPictures();
    void ReleaseLoadingDisplay() override;
    void LeaveLevel();
    void MakeGameMode();
    bool PrerequisitesDone(const MissionObjective& objective) const;
    int CheckDefeat() const;
    // Completes the current objective when its targets have fired; true when newly completed.
    bool AdvanceObjective();
    void AnnounceObjective(int completed);
    // The mission's outcome, once a frame while it runs: the time limit, then the objectives.
    void UpdateOutcome();

    int missionResult = MissionResult::Running;
};
