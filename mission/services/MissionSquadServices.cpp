/*
 * Carries out the squad player's commands for the running level. It covers taking control of
 * members and picking order and move targets with rays from the view's centre or the pointer. It
 * also handles the ground and selection markers, the command view's pointer, look input, voice
 * sets and game-mode notices. The level, roster, squads, HUD and audio are used directly, and the
 * host is asked for ray casts, ground heights, view state and drawing. The input switches are
 * references, so changing them here changes the mission's own capture flag.
 */
#include "mission/services/MissionSquadServices.h"

#include "mission/services/MissionVehicles.h"
#include "mission/session/SessionMatch.h"

#include <algorithm>

#include "app/framework/Application.h"
#include "characters/player/Player.h"
#include "engine/camera/Camera.h"
#include "engine/core/HitResult.h"
#include "engine/sprite/SpriteNode.h"
#include "items/Item.h"
#include "media/Sound2D.h"
#include "media/Sound3D.h"
#include "mission/drawing/MissionHud.h"
#include "mission/loading/MissionLevel.h"
#include "mission/modes/GameMode.h"
#include "mission/rules/MissionAudio.h"
#include "mission/rules/MissionRoster.h"
#include "mission/rules/MissionSquads.h"
#include "mission/rules/Squad.h"
#include "mission/services/MissionLevelHost.h"
#include "platform/os/Window.h"
#include "renderer/Device.h"
#include "world/PickResult.h"
#include "world/World.h"

namespace {
// Marks "no surface": it fills the distance when no game object is hit, and a ground height at or
// above it is taken as no floor.
constexpr float kNoSurface = 3.4e38f;
// Field of view returned when the level has no camera.
constexpr float kDefaultFieldOfView = 0.7853982f;
} // namespace

MissionSquadServices::MissionSquadServices(MissionLevel& level, MissionRoster& roster, MissionSquads& squads,
                                           MissionHud& hud, MissionAudio& audio, MissionLevelHost& host,
                                           PlayerSwitches switches, const std::unique_ptr<GameMode>& gameMode)
    : level(level), roster(roster), squads(squads), hud(hud), audio(audio), host(host), switches(switches),
      gameMode(gameMode)
{
}

SquadRoster* MissionSquadServices::CurrentSquadRoster() { return roster.localSquad; }

// Control moves first, then the host's view state is reset, and only then is the chosen view mode
// put back; restoring after the reset keeps the reset from overriding it.
void MissionSquadServices::TakeControl(Character* member)
{
    squads.TakeControl(member);
    host.ResetViewState();
    // The soldier taken over is seen as the mission's chosen view shows him, first person or third.
    host.RestoreChosenViewMode();
}

void MissionSquadServices::SelectOrderTarget(Character* target) { roster.SelectOrderTarget(target); }

Character* MissionSquadServices::CharacterUnderCrosshair(int filter)
{
    HitResult ray;
    // No centre ray means nothing is under the crosshair. The controlled character is passed as
    // ignored, so the ray does not stop on him.
    if (!host.GetCenterRay(ray))
        return nullptr;
    return host.RayCastObjects(ray, roster.controlledCharacter, filter);
}

Character* MissionSquadServices::CharacterUnderPointer(int x, int y, int filter)
{
    if (!level.camera)
        return nullptr;
    HitResult ray;
    level.camera->ScreenToRay(float(x), float(y), &ray);
    return host.RayCastObjects(ray, roster.controlledCharacter, filter);
}

// Returns 0 when nothing is hit, 1 for a character (written to *character when asked), 2 for a
// loose item, and 3 for the ground or a map object, with the floor point in *point. Example: a
// character at 12 with the ground at 30 gives 1, and the ground at 10 gives 3.
int MissionSquadServices::PickMoveTarget(Vector3* point, Character** character)
{
    HitResult ray;
    if (!host.GetCenterRay(ray) || !level.world)
        return 0;
    // Each cast gets its own copy of the ray, because each writes its own hit distance into it.
    HitResult objectRay = ray;
    Character* struck = host.RayCastObjects(objectRay, roster.controlledCharacter, -1);
    HitResult itemRay = ray;
    const CarriedItem* item = host.RayCastItems(itemRay);
    // The nearer of the character and the loose item is the game object the ray meets.
    const bool itemFirst = item && (!struck || itemRay.distance < objectRay.distance);
    const float objectDistance = itemFirst ? itemRay.distance : struck ? objectRay.distance : kNoSurface;
    PickResult hit;
    const bool ground = level.world->Pick(ray, &hit, level.camera->GetFar(), nullptr);
    // A game object wins when it is nearer than the ground pick or the pick missed. For example,
    // an item at 8 with the ground at 20 returns 2, while an item at 25 with the ground at 20
    // falls through to the ground.
    if ((struck || item) && (!ground || objectDistance < hit.distance)) {
        if (itemFirst)
            return 2;
        if (character)
            *character = struck;
        return 1;
    }
    if (!ground)
        return 0;
    if (point) {
        Vector3 at = hit.hitPoint;
        // Sent at a house or a rock, the squad stops 3 units short of it, on the floor in front.
        if (hit.object) {
            Vector3 along = ray.direction;
            along.Normalize();
            // For example, a wall hit at distance 20 puts the point 17 units along the normalized
            // ray from its origin.
            at = ray.origin + along * (hit.distance - 3.0f);
        }
        *point = at;
        // The floor is sought from one unit above the point, so a point lying on a surface still
        // finds it. When no floor is found, the pick's own height is kept.
        const float floor = host.GetGroundHeight(at + Vector3(0.0f, 1.0f, 0.0f));
        if (floor < kNoSurface)
            point->y = floor;
    }
    return 3;
}

bool MissionSquadServices::PickGroundUnderPointer(int x, int y, Vector3* point)
{
    // Needs a camera, a world and an output; the point is written only on a hit.
    if (!level.camera || !level.world || !point)
        return false;
    HitResult ray;
    level.camera->ScreenToRay(float(x), float(y), &ray);
    PickResult hit;
    if (!level.world->Pick(ray, &hit, level.camera->GetFar(), nullptr))
        return false;
    *point = hit.hitPoint;
    return true;
}

void MissionSquadServices::SetGroundMarker(const Vector3* point)
{
    // Placing goes through the host; clearing only hides the HUD marker and leaves its last
    // position stored.
    if (point)
        host.PlaceGroundMarker(*point);
    else
        hud.groundMarkerShown = false;
}

bool MissionSquadServices::GetGroundMarker(Vector3* position)
{
    // The stored position is handed out only while the marker is shown, and the return value tells
    // the caller whether it was written.
    if (position && hud.groundMarkerShown)
        *position = hud.groundMarkerPosition;
    return hud.groundMarkerShown;
}

void MissionSquadServices::SetCommandView(bool commandView)
{
    // The command view is worked with the pointer: the view no longer turns with the mouse.
    Application::Instance()->SetCursorVisible(commandView);
    switches.inputCaptured = !commandView;
}

void MissionSquadServices::LeftCommandView(Character* character)
{
    // Only the controlled character leaving the command view takes the pointer back; calls for
    // anyone else are ignored.
    if (!character || character != roster.controlledCharacter)
        return;
    Application* application = Application::Instance();
    application->SetCursorVisible(false);
    switches.inputCaptured = true;
    // The pointer starts from the centre, so the first look after the command view does not jump.
    Device* device = application->GetDevice();
    if (platform::os::Window* window = device ? device->GetWindow() : nullptr)
        window->SetCursorPosition(device->GetTargetWidth() / 2, device->GetTargetHeight() / 2);
}

void MissionSquadServices::DrawSelectionMarker(Device* device, const Vector3& at, float red, float green, float blue)
{
    SpriteNode* marker = hud.overheadSelection.get();
    auto* player = dynamic_cast<Player*>(roster.controlledCharacter);
    // Nothing is drawn without the HUD sprite or a device, or when the controlled player has
    // switched selection markers off. A controlled character that is not a Player cannot hide
    // them.
    if (!marker || !device || (player && player->selectionMarkersOff))
        return;
    marker->position = at;
    // Laid flat: its face looks up.
    const float flat[9] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
    std::copy(std::begin(flat), std::end(flat), marker->rotation.m);
    marker->scale = Vector3(3.0f, 3.0f, 3.0f);
    marker->red = red;
    marker->green = green;
    marker->blue = blue;
    // The transform is rebuilt at time 0 after position, rotation, scale and colour are set, so
    // the drawn marker uses the new values.
    marker->UpdateTransform(0.0f);
    marker->Draw(device);
}

void MissionSquadServices::DrawRectangle(float x0, float y0, float x1, float y1, std::uint32_t colour)
{
    host.DrawRectangle(x0, y0, x1, y1, colour);
}

float MissionSquadServices::CameraFieldOfView()
{
    return level.camera ? level.camera->GetFov() : kDefaultFieldOfView;
}

void MissionSquadServices::SetCameraFieldOfView(float radians)
{
    if (level.camera)
        level.camera->SetFov(radians);
}

bool MissionSquadServices::HeldItemInput(CarriedItem* carried, int kind, int value)
{
    // Input for anything that is not an Item counts as handled, and so does an unknown kind. Kind
    // 0 is a key, 1 a mouse press, 2 a click and 3 a selection step; the extra mouse arguments are
    // passed as 0.
    auto* item = dynamic_cast<Item*>(carried);
    if (!item)
        return true;
    switch (kind) {
    case 0: return item->OnKeyDown(value);
    case 1: return item->OnMouseDown(value, 0, 0, 0);
    case 2: return item->OnMouseClick(value, 0, 0, 0);
    case 3: return item->OnSelectStep(value, 0, 0);
    default: return true;
    }
}

void MissionSquadServices::LookSensitivity(float& horizontal, float& vertical, bool& invert)
{
    ReadOptionsLook(horizontal, vertical, invert);
}

bool MissionSquadServices::TakePointerOffset(int* dx, int* dy)
{
    Device* device = Application::Instance()->GetDevice();
    platform::os::Window* window = device ? device->GetWindow() : nullptr;
    // No offset is taken without a window, or while the host reports that it uses the mouse
    // pointer.
    if (!window || host.UsesMousePointer())
        return false;
    int x = 0, y = 0;
    window->GetCursorPosition(x, y);
    // The offset is measured from the render target's centre, and the cursor is put back there, so
    // each call gives the motion since the last one. For example, on a 1280 by 720 target, a
    // cursor at 650, 350 gives dx 10 and dy -10.
    const int cx = device->GetTargetWidth() / 2, cy = device->GetTargetHeight() / 2;
    if (dx)
        *dx = x - cx;
    if (dy)
        *dy = y - cy;
    window->SetCursorPosition(cx, cy);
    return true;
}

bool MissionSquadServices::IsInputBlocked() { return switches.match.IsPaused() || Application::Instance()->IsInMenu(); }

bool MissionSquadServices::IsMovementFrozen() { return switches.movementFrozen; }

std::string MissionSquadServices::PlayerName(int slot)
{
    // A slot outside the table is clamped to the first or last entry rather than rejected, so -3
    // reads entry 0.
    return std::string(level.nameEntries[std::clamp(slot, 0, MissionLevel::NameEntryCount - 1)]);
}

int MissionSquadServices::VoiceSet(int slot)
{
    // Only slots 0 to 4 are looked up; any other slot, or a negative stored set, gives set 0.
    return slot >= 0 && slot < 5 ? std::max(0, level.voiceSets[slot]) : 0;
}

int MissionSquadServices::LoadVoiceSet(std::unique_ptr<Sound3D>* set, int maximum, const char* prefix,
                                       float minimumDistance, float maximumDistance)
{
    return audio.LoadVoiceSet(set, maximum, prefix, minimumDistance, maximumDistance);
}

int MissionSquadServices::LoadVoiceSet2D(std::vector<std::unique_ptr<Sound2D>>& set, int maximum, const char* prefix)
{
    return audio.LoadVoiceSet2D(set, maximum, prefix);
}

void MissionSquadServices::PlayerDamaged(Character* soldier)
{
    // Game-mode notices are dropped while the mission has no game mode. The game mode is read
    // through the held reference to the mission's pointer, so one set later is seen. A damaged
    // character that is not a Player reaches the game mode as null.
    if (gameMode)
        gameMode->OnPlayerDamaged(dynamic_cast<Player*>(soldier));
}

void MissionSquadServices::StealFlag(CarriedItem* flag, Character* character)
{
    if (gameMode)
        gameMode->FlagTaken(flag, character);
}

// The two trailing ints are not used.
void MissionSquadServices::MissionItemDropped(Character* soldier, CarriedItem* item, int, int)
{
    if (gameMode)
        gameMode->FlagDropped(soldier, item);
}
