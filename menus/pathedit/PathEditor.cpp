/*
 * Runs the path editor, in which the user walks a map as the local player and edits the
 * characters' patrol paths. Enter turns a .mis file into its map, resets the players and loads the
 * waypoint marker before entering the mission screen. ScreenUpdate keeps everyone unalerted, idle
 * or patrolling, and steps the player in real time but the world only while playing or for one
 * frame after a toggle. DrawPaths draws the paths and the selected character's markers and chooses
 * the hovered waypoint. Keys and clicks then act on the selected character and the hovered
 * waypoint, and S saves all the paths.
 */
#include "menus/pathedit/PathEditor.h"

#include "app/framework/Application.h"
#include "app/framework/GameState.h"
#include "app/framework/Options.h"
#include "app/framework/Widget.h"
#include "characters/ai/AI.h"
#include "characters/ai/Soldier.h"
#include "characters/body/Character.h"
#include "characters/enemy/Enemy.h"
#include "engine/camera/Camera.h"
#include "engine/core/EngineLog.h"
#include "engine/core/HitResult.h"
#include "engine/core/q3DError.h"
#include "engine/font/BitmapFont.h"
#include "engine/material/Material.h"
#include "engine/material/VertexLayout.h"
#include "engine/mesh/MeshNode.h"
#include "engine/scene/SceneNode.h"
#include "menus/pathedit/LeaderGroups.h"
#include "mission/RunningMission.h"
#include "mission/drawing/WorldLines.h"
#include "mission/files/MissionDefinition.h"
#include "mission/loading/LevelSetup.h"
#include "mission/loading/PathEditing.h"
#include "mission/props/TriggerProps.h"
#include "mission/rules/Squad.h"
#include "mission/session/SessionLife.h"
#include "platform/os/Path.h"
#include "platform/os/VirtualKeys.h"
#include "renderer/Device.h"
#include "world/PickResult.h"
#include "world/World.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

namespace {

constexpr const char* markerPath = "Maps/SharedObj/Editor/NULL.Q3D";
// The marker mesh is scaled alike on all three axes.
constexpr float markerScale = 0.03f;
// Waypoints stand 2 above the ground point clicked; their lines are drawn just above the ground.
constexpr float waypointRaise = 2.0f;
constexpr float lineLowering = 1.95f;
// How far behind the chosen character, along the player's facing, Teleport puts the player.
constexpr float teleportDistance = 10.0f;
constexpr int messageMs = 3000;
constexpr std::uint32_t pathColour = 0xFFFFFFFFu;
// The selected character's path is drawn in this colour, every other path in pathColour.
constexpr std::uint32_t selectedPathColour = 0xFF00FF00u;

// Back at the start of his path, and a soldier's mind as it was at the start.
void ResetToPathStart(AI& ai)
{
    ai.PlaceAtPathStart();
    // Only squad and enemy characters have their soldier state cleared; every other kind is only
    // put back at the start of his path.
    if (ai.kind != Character::SquadKind && ai.kind != Character::EnemyKind)
        return;
    if (auto* soldier = dynamic_cast<Soldier*>(&ai)) {
        soldier->target.Clear();
        soldier->alerted = false;
        soldier->awareness = 0.0f;
        soldier->SetState(StateIdle, Soldier::kNoLimit);
    }
}

// The player out of the scene's tree while the mission steps it, so that he steps on his own,
// and back in his place afterwards.
class OutOfTheScene {
public:
    // The node is taken only when its parent is the root. Otherwise nothing is moved, Taken is
    // false and the destructor leaves the node alone.
    OutOfTheScene(SceneNode* node, SceneNode* root) : node(node && root && node->GetParent() == root ? node : nullptr), root(root)
    {
        if (this->node)
            this->node->SetParent(nullptr);
    }
    ~OutOfTheScene()
    {
        if (node)
            node->SetParent(root);
    }
    // Not copyable, so the node is put back exactly once.
    OutOfTheScene(const OutOfTheScene&) = delete;
    OutOfTheScene& operator=(const OutOfTheScene&) = delete;
    bool Taken() const { return node != nullptr; }

private:
    SceneNode* node;
    SceneNode* root;
};

} // namespace

PathEditor::~PathEditor() = default;

PathEditor::PathEditor(const ScreenContext& context) : MenuScreen(context) {}

int PathEditor::Enter()
{
    RunningMission* mission = &context.mission.running;
    // A mission file names its map: the paths belong to the map, so a mission opens its map.
    const std::string named = mission->MissionFile();
    // The extension is compared without regard to case, so ".MIS" opens its map too.
    if (strcasecmp(platform::os::SplitPath(named).ext.c_str(), ".mis") == 0) {
        try {
            // On failure the error is caught below: the mission file stays as named, and the
            // editor opens with the error shown.
            if (!context.mission.setup.LoadMission(named.c_str()) || !context.mission.setup.Definition().mapPath[0])
                throw q3DError("%s names no map", named.c_str());
            const std::string map = context.mission.setup.Definition().mapPath;
            mission->SetMissionFile(map.c_str());
        } catch (const q3DError& error) {
            LogToEngine("%s", error.GetText());
            context.application.ShowMessageText(8000, error.GetText());
        }
    }
    context.mission.setup.ResetPlayers();
    mission->ClearMissionFlags();
    mission->ForgetMissionDefinition();
    // The user walks the map as the local player, who takes slot 0 as in a new game.
    mission->TakeFirstMemberSlot(false);
    // The editor's own state starts over each time: nothing selected, paused, and one frame to
    // step.
    selected = nullptr;
    hovered = nullptr;
    characterCursor = 0;
    playing = false;
    singleStep = true;
    leaderSelect = false;
    noGroundHit = false;
    // Without a device no marker is loaded; DrawPaths then draws lines only.
    if (Device* device = context.application.GetDevice()) {
        try {
            auto model = std::make_unique<MeshNode>();
            model->Load(device, markerPath, nullptr, 0);
            model->scale = Vector3(markerScale, markerScale, markerScale);
            marker = std::move(model);
        } catch (const q3DError& error) {
            // Without the marker the waypoints still show as lines; none can be pointed at.
            LogToEngine("%s", error.GetText());
        }
    }
    // The mission screen is entered last, and its result is the editor's result.
    return context.mission.screen.Enter();
}

int PathEditor::Leave()
{
    selected = nullptr;
    hovered = nullptr;
    marker.reset();
    return context.mission.screen.Leave();
}

void PathEditor::LowerMaximumIdle(Waypoint& waypoint)
{
    // Steps of 10 seconds with a floor of 0, and the minimum is pulled down with the maximum: min
    // 30 and max 30 become min 20 and max 20.
    waypoint.waitMax = std::max(waypoint.waitMax - 10.0f, 0.0f);
    waypoint.waitMin = std::min(waypoint.waitMin, waypoint.waitMax);
}

void PathEditor::RaiseMaximumIdle(Waypoint& waypoint)
{
    // No upper bound.
    waypoint.waitMax += 10.0f;
}

void PathEditor::RaiseMinimumIdle(Waypoint& waypoint)
{
    // When the minimum passes the maximum, the maximum is pushed 10 above it: min 20 and max 25
    // become min 30 and max 40.
    waypoint.waitMin += 10.0f;
    if (waypoint.waitMax < waypoint.waitMin)
        waypoint.waitMax = waypoint.waitMin + 10.0f;
}

void PathEditor::LowerMinimumIdle(Waypoint& waypoint)
{
    // The floor is 0; the maximum is left as it is.
    waypoint.waitMin = std::max(waypoint.waitMin - 10.0f, 0.0f);
}

void PathEditor::TurnFirstAngle(Waypoint& waypoint, float degrees)
{
    // Kept within -90 to 0 degrees: -88 turned by -5 stops at -90.
    waypoint.firstAngle = std::clamp(waypoint.firstAngle + degrees, -90.0f, 0.0f);
}

void PathEditor::TurnSecondAngle(Waypoint& waypoint, float degrees)
{
    // Kept within 0 to 90 degrees.
    waypoint.secondAngle = std::clamp(waypoint.secondAngle + degrees, 0.0f, 90.0f);
}

void PathEditor::ScreenUpdate()
{
    // No trigger fires while paths are edited.
    TriggerProp::Lock() = true;
    RunningMission& mission = context.mission.running;
    Application* application = &context.application;
    Character* local = mission.ControlledCharacter();
    if (context.mission.life.IsLevelLoaded()) {
        for (Character* character : mission.LevelCharacters()) {
            if (!character || character == local)
                continue;
            // Each character's selection flag follows the editor's selected character.
            character->selected = character == selected;
            auto* soldier = dynamic_cast<Soldier*>(character);
            if (!soldier)
                continue;
            // Nobody notices the editing player.
            soldier->alerted = false;
            soldier->target.Clear();
            if (auto* enemy = dynamic_cast<Enemy*>(soldier))
                enemy->senseTimer = 1.0f;
            // Everyone with a path walks it, a follower his own as his leader does; the others
            // stand where they are, playing or not.
            const bool walks = playing && soldier->patrolPath && soldier->patrolPath->GetCount() > 1;
            // The state is set only when it changes, so a patrol or an idle is not restarted every
            // frame.
            if (walks && soldier->state != StatePatrol)
                soldier->SetState(StatePatrol, Soldier::kNoLimit);
            else if (!walks && soldier->state != StateIdle)
                soldier->SetState(StateIdle, Soldier::kNoLimit);
        }
        // The editing player stays alive and free.
        if (local) {
            // Health is reset to 100 every frame.
            local->health = 100;
            local->selected = false;
        }
    }

    const float frameTime = application->GetFrameTime();
    // Zero while paused, unless a single step is due.
    float step = playing || singleStep ? frameTime : 0.0f;
    // While the Z key state has its 0x8000 bit set, the step is four times as long.
    if (application->GetKeyState('Z') & 0x8000)
        step *= 4.0f;
    // The player walks in real time; the world and the characters in the editor's time.
    {
        // The player is put back when this scope ends, before the single step is cleared.
        const OutOfTheScene apart(local, mission.SceneRoot());
        if (apart.Taken())
            local->Update(frameTime);
        mission.UpdateBy(step);
    }
    // After a frame that advanced, the step is used up: a toggle to paused still shows one frame
    // of the reset characters.
    if (step > 0.0f)
        singleStep = false;
}

void PathEditor::ScreenDraw()
{
    RunningMission& mission = context.mission.running;
    // The mission is drawn first, and the paths and texts go over it.
    context.mission.screen.Draw();
    if (!context.mission.life.IsLevelLoaded() || !mission.HasLevelCamera())
        return;
    DrawPaths(mission);
    DrawTexts();
}

void PathEditor::DrawPaths(RunningMission& mission)
{
    Device* device = context.application.GetDevice();
    if (!device)
        return;
    // Subtracted from every waypoint, so each line runs just above the ground.
    const Vector3 lowered(0.0f, lineLowering, 0.0f);
    for (Character* character : mission.LevelCharacters()) {
        const AI* ai = dynamic_cast<AI*>(character);
        if (!ai || !ai->patrolPath)
            continue;
        const std::uint32_t colour = character == selected ? selectedPathColour : pathColour;
        std::vector<LineVertex> strip;
        // Every waypoint of the path becomes one vertex of the strip, in path order.
        for (const void* item : *ai->patrolPath) {
            const Vector3 at = static_cast<const Waypoint*>(item)->position - lowered;
            strip.push_back(LineEnd(at, colour));
        }
        DrawWorldLines(*device, strip, PrimLineStrip);
    }

    // A marker at each of the selected character's waypoints; the one the centre ray meets first
    // is hovered.
    hovered = nullptr;
    auto* ai = dynamic_cast<AI*>(selected);
    if (!ai || !ai->patrolPath || !marker)
        return;
    HitResult centre;
    // Without a centre ray the markers are still drawn, but none is hovered.
    const bool aimed = context.mission.paths.GetCenterRay(centre);
    float nearest = kNoHit;
    for (const PtrListNode* node = ai->patrolPath->GetHead(); node; node = node->next) {
        auto* waypoint = static_cast<Waypoint*>(node->item);
        // The one marker mesh is moved to each waypoint in turn and drawn there.
        marker->position = waypoint->position;
        marker->UpdateTransform(0.0f);
        marker->Draw(device);
        if (!aimed)
            continue;
        // A fresh copy of the ray with no hit distance for each marker; the nearest hit so far
        // wins.
        HitResult ray = centre;
        ray.distance = kNoHit;
        if (marker->IntersectRay(ray, nullptr) && ray.distance < nearest) {
            nearest = ray.distance;
            hovered = waypoint;
        }
    }
}

void PathEditor::DrawTexts()
{
    Application* application = &context.application;
    Device* device = application->GetDevice();
    BitmapFont* font = application->GetFont(Application::ArialSmall);
    if (!device || !font)
        return;
    const int width = device->GetTargetWidth(), height = device->GetTargetHeight();
    char text[256];
    if (hovered) {
        // The hovered waypoint's idle times, angles and talker flag, drawn at the screen's centre.
        std::snprintf(text, sizeof text, "%02.0f:%02.0f Min/Max Idle (seconds)\n%02.0f:%02.0f Rotation\nTalker: %s",
                      double(hovered->waitMin), double(hovered->waitMax), double(hovered->firstAngle),
                      double(hovered->secondAngle), hovered->chitChat ? "Yes" : "No");
        font->DrawText(device, width / 2, height / 2, 1.0f, text);
    }
    std::vector<std::string> lines = {"Path Edit Mode", playing ? "Playing" : "Paused",
                                      "P - pause/unpause (this will reset all characters to the start positions)",
                                      "S - save current paths", "Tab - teleport to next character"};
    if (auto* ai = dynamic_cast<AI*>(selected)) {
        char leader[96] = "No Leader";
        if (ai->LeadsFormation()) {
            std::snprintf(leader, sizeof leader, "I am a leader");
        } else if (const Character* head = ai->GetFormationLeader()) {
            std::snprintf(leader, sizeof leader, "%.2f %.2f %.2f", double(head->position.x), double(head->position.y),
                          double(head->position.z));
        }
        std::snprintf(text, sizeof text, "Leader Position: %s", leader);
        lines.push_back(text);
    }
    for (std::size_t i = 0; i < lines.size(); ++i)
        font->DrawText(device, 0, HelpLinesTop(height) + HelpLineHeight * int(i), 1.0f, lines[i].c_str());
    if (leaderSelect)
        font->DrawText(device, 0, 0, 1.0f, "Leader Select Mode");
}

int PathEditor::HelpLinesTop(int height)
{
    // 120 pixels above the bottom: at a height of 600 the help starts at 480.
    return height - 120;
}

bool PathEditor::ScreenKeyDown(int code)
{
    RunningMission& mission = context.mission.running;
    Application* application = &context.application;
    switch (code) {
    // Keys that change a waypoint do nothing while none is hovered.
    case platform::os::VK_BACK: RemoveLastWaypoint(mission); break;
    case platform::os::VK_TAB: Teleport(mission); break;
    case platform::os::VK_ESCAPE: application->Quit(nullptr); break;
    // Page up lowers the maximum idle, page down raises it; end raises the minimum, home lowers
    // it.
    case platform::os::VK_PRIOR:
        if (hovered)
            LowerMaximumIdle(*hovered);
        break;
    case platform::os::VK_NEXT:
        if (hovered)
            RaiseMaximumIdle(*hovered);
        break;
    case platform::os::VK_END:
        if (hovered)
            RaiseMinimumIdle(*hovered);
        break;
    case platform::os::VK_HOME:
        if (hovered)
            LowerMinimumIdle(*hovered);
        break;
    case 'I':
    case 'K':
        if (hovered)
            TurnFirstAngle(*hovered, code == 'I' ? -5.0f : 5.0f);
        break;
    case 'L':
    case 'O':
        if (hovered)
            TurnSecondAngle(*hovered, code == 'L' ? -5.0f : 5.0f);
        break;
    case 'C':
        if (hovered)
            hovered->chitChat = hovered->chitChat ? 0 : 1;
        break;
    case 'D':
        if (World* world = mission.LevelWorld())
            world->diagnostics = !world->diagnostics;
        break;
    case 'T':
        if (World* world = mission.LevelWorld())
            world->objectsOff = !world->objectsOff;
        break;
    case 'F':
        if (Character* local = mission.ControlledCharacter())
            local->gravity = !local->gravity;
        break;
    case 'M': mission.TogglePathGraph(); break;
    case 'G': BeginLeaderSelect(); break;
    case 'P': TogglePlaying(mission); break;
    case 'S':
        // S saves: the editing player, who walks backwards on it too, stays where he is.
        application->ConsumeKey(code);
        if (playing)
            application->ShowMessageText(messageMs, "Can't save while playing");
        else
            SavePaths(mission);
        break;
    default: break;
    }
    // Only the global and team messages open the chat line here.
    const int action = context.options.GetActionForKey(code);
    return action != 34 && action != 35;
}

void PathEditor::MouseUp(int button, int, int, float)
{
    // Only button 0 acts.
    if (button != 0)
        return;
    RunningMission& mission = context.mission.running;
    if (!context.mission.life.IsLevelLoaded())
        return;
    HitResult ray;
    if (!context.mission.paths.GetCenterRay(ray))
        return;
    // The controlled character is left out of the cast, so the ray passes through him.
    Character* hit = context.mission.paths.RayCastObjects(ray, mission.ControlledCharacter(), -1);
    if (hit) {
        auto* clicked = dynamic_cast<AI*>(hit);
        auto* follower = dynamic_cast<AI*>(selected);
        // With a follower selected, a click in leader-select mode ends that mode whatever it hits;
        // a hit that is not an AI changes nothing.
        if (leaderSelect && follower) {
            leaderSelect = false;
            if (!clicked)
                return;
            // Leaving a group and joining one show no message.
            switch (ChooseLeader(*follower, *clicked)) {
            case LeaderChoice::LeaderCannotLeave:
                context.application.ShowMessageText(messageMs, "Can't remove leader from group");
                break;
            case LeaderChoice::LeaderInAGroup:
                context.application.ShowMessageText(messageMs, "That guy can't be leader, he is in a group");
                break;
            default: break;
            }
            return;
        }
        // Any character hit, AI or not, becomes the selected one, and the old hover is dropped.
        selected = hit;
        hovered = nullptr;
        return;
    }
    // A click that meets no character adds a waypoint to the selected character's path.
    if (selected)
        AddWaypointAtCentre(mission);
}

void PathEditor::SavePaths(RunningMission& mission)
{
    Application* application = &context.application;
    try {
        context.mission.paths.SavePatrolPaths();
    } catch (const q3DError& error) {
        // The edits stay on the map: the user can free the file and save again.
        LogToEngine("%s", error.GetText());
        // On failure the error is logged and shown, and the "Paths Saved" message is not.
        application->ShowMessageText(messageMs, error.GetText());
        return;
    }
    application->ShowMessageText(messageMs, "Paths Saved");
}

void PathEditor::AddWaypointAtCentre(RunningMission& mission)
{
    auto* ai = dynamic_cast<AI*>(selected);
    Device* device = context.application.GetDevice();
    World* world = mission.LevelWorld();
    if (!ai || !device || !world)
        return;
    PickResult pick;
    // The ground is picked at the screen's centre; a miss only sets noGroundHit.
    if (!world->PickFromScreen(float(device->GetTargetWidth()) / 2.0f, float(device->GetTargetHeight()) / 2.0f, &pick)) {
        noGroundHit = true;
        return;
    }
    Waypoint waypoint;
    // The new waypoint stands 2 above the ground point; its other fields keep the Waypoint's
    // defaults.
    waypoint.position = pick.hitPoint + Vector3(0.0f, waypointRaise, 0.0f);
    ai->AddPatrolWaypoint(waypoint);
    noGroundHit = false;
}

void PathEditor::RemoveLastWaypoint(RunningMission& mission)
{
    auto* ai = dynamic_cast<AI*>(selected);
    // The first waypoint is never removed: a path needs at least two for anything to go.
    if (!ai || !ai->patrolPath || ai->patrolPath->GetCount() < 2)
        return;
    auto* last = static_cast<Waypoint*>(ai->patrolPath->GetTail()->item);
    ai->patrolPath->Remove(last);
    // The hover is dropped before the waypoint is deleted, so it never points at freed memory.
    if (hovered == last)
        hovered = nullptr;
    delete last;
    // The character goes back to the start of his changed path.
    ResetToPathStart(*ai);
}

void PathEditor::Teleport(RunningMission& mission)
{
    Character* local = mission.ControlledCharacter();
    const std::vector<Character*>& characters = mission.LevelCharacters();
    if (!local || characters.empty())
        return;
    const int count = int(characters.size());
    for (int tried = 0; tried < count; ++tried) {
        // The cursor moves on cyclically, with at most one try per character: with 5 characters,
        // cursor 4 moves to 0.
        characterCursor = (characterCursor + 1) % count;
        Character* chosen = characters[std::size_t(characterCursor)];
        const Squad* squad = chosen ? context.mission.paths.FindSquadOf(chosen) : nullptr;
        // Null entries, the player himself and members of the local squad are skipped.
        if (!chosen || chosen == local || (squad && squad == mission.LocalSquad()))
            continue;
        // The player's facing is taken from two entries of his rotation, with no vertical part. A
        // zero-length facing is left as it is and puts the player at the character's own position.
        Vector3 forward(local->rotation.m[6], 0.0f, local->rotation.m[8]);
        if (forward.LengthSquared() > 0.0f)
            forward.Normalize();
        Vector3 at = chosen->position - forward * teleportDistance;
        // On the ground there, as a soldier spawns: at the character's own height he would stand
        // inside rising ground and fall through the map. No fall carried over from where he was.
        context.mission.paths.AdjustSpawnPosition(at);
        local->SetPosition(at.x, at.y, at.z);
        local->velocity = Vector3();
        // Only the player moves: the character edited stays the one clicked.
        return;
    }
}

void PathEditor::TogglePlaying(RunningMission& mission)
{
    playing = !playing;
    // Every AI but the player goes back to his path start either way, and singleStep makes the
    // next frame show it.
    singleStep = true;
    for (Character* character : mission.LevelCharacters())
        if (character != mission.ControlledCharacter())
            if (auto* ai = dynamic_cast<AI*>(character))
                ResetToPathStart(*ai);
}

void PathEditor::BeginLeaderSelect()
{
    Application* application = &context.application;
    // A second G leaves leader-select mode.
    if (leaderSelect) {
        leaderSelect = false;
        return;
    }
    auto* ai = dynamic_cast<AI*>(selected);
    if (!ai) {
        application->ShowMessageText(messageMs, "You must select a follower first");
        return;
    }
    // Only a selected AI who leads no group may choose a leader.
    if (ai->LeadsFormation()) {
        application->ShowMessageText(messageMs, "Leaders can't have leaders");
        return;
    }
    leaderSelect = true;
}
