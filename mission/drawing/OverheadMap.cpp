/*
 * Builds, saves and draws the level's overhead map panel and its compass. Load(imagePath) first
 * releases what a previous load made, then resets the panel's state and makes the sprites,
 * textures and a four-vertex arrow prim with its own material. A single image that fails is logged
 * and left null, while a missing device or a failed prim throws. Each frame
 * Draw(OverheadMapSources) fills an OverheadMapView from the level, roster and squads, and
 * Draw(OverheadMapView) draws the compass arrows and, while shown, the map with its markers. Save
 * and Load(stream) keep only the shown flag and the scale.
 */
#include "mission/drawing/OverheadMap.h"

#include "app/framework/Application.h"
#include "characters/body/Character.h"
#include "engine/core/EngineLog.h"
#include "characters/player/Player.h"
#include "engine/camera/Camera.h"
#include "engine/core/RenderTypes.h"
#include "engine/core/q3DError.h"
#include "engine/material/Material.h"
#include "engine/material/VertexLayout.h"
#include "engine/serial/SaveStream.h"
#include "engine/sprite/Sprite.h"
#include "mission/loading/MissionLevel.h"
#include "mission/rules/MissionRoster.h"
#include "mission/rules/MissionSquads.h"
#include "renderer/Device.h"
#include "world/map/MapDescription.h"
#include "world/map/MapObject.h"

#include <cmath>
#include <cstring>

namespace {

// Each of these loads through LoadMapSprite or LoadTexture, so a missing file leaves that part
// null instead of stopping the level.
constexpr const char* OverlayPath = "GameData/Overhead/overlay.tga";
constexpr const char* MapDotPath = "GameData/Overhead/mapdot.tga";
constexpr const char* PlayerMarkerPath = "GameData/Overhead/locX.tga";
constexpr const char* SquadMarkerPath = "GameData/Overhead/locO.tga";
constexpr const char* ObjectiveMarkerPaths[2] = {"GameData/Overhead/locObj1.tga", "GameData/Overhead/locObj2.tga"};
constexpr const char* CompassPath = "GameData/Overhead/compass.tga";
constexpr const char* ViewArrowPath = "GameData/Overhead/compArrow.tga";
constexpr const char* ObjectiveArrowPath = "GameData/Overhead/compArrow2.tga";
constexpr const char* MapArrowPath = "GameData/Overhead/mapArrow.tga";
constexpr int RenderTargetSize = 128;
constexpr int RenderTargetFormat = 4;

// Its fields line up with InitArrowLayout: position and rhw in bytes 0 to 15, colour at 16, first
// uv at 20, second uv at 28. The static_assert keeps the 36 bytes in step.
struct ArrowVertex {
    float x, y, z, rhw;
    std::uint32_t colour;
    float u0, v0, u1, v1;
};
static_assert(sizeof(ArrowVertex) == 36);

Device* GetDevice() { return Application::Instance()->GetDevice(); }

// A sprite of the map, or null (logged) when its image does not load.
std::unique_ptr<Sprite> LoadMapSprite(Device* device, const char* path, int blendMode = -1)
{
    // The Sprite constructor reports a failed load as q3DError, and this catch turns that into a
    // logged null.
    try {
        auto sprite = std::make_unique<Sprite>(device, path);
        // The default of -1 keeps the sprite's own blend mode.
        if (blendMode >= 0)
            sprite->material.SetBlendMode(blendMode);
        return sprite;
    } catch (const q3DError& error) {
        LogToEngine("%s", error.GetText());
        return nullptr;
    }
}

D3DBitmap* LoadTexture(Device* device, const char* path)
{
    D3DBitmap* bitmap = nullptr;
    // CreateBitmap may leave the pointer null; null is then returned without an attempt to load.
    device->CreateBitmap(&bitmap);
    if (bitmap && bitmap->Load(path, 0, BitmapOneLevel | BitmapAnySize) < 0) {
        LogToEngine("Can't load %s: %s", path, bitmap->GetLastError());
        bitmap->Destroy();
        bitmap = nullptr;
    }
    return bitmap;
}

// Takes the pointer by reference and clears it, so a second call on the same field does nothing.
void DestroyTexture(D3DBitmap*& bitmap)
{
    if (bitmap) {
        bitmap->Destroy();
        bitmap = nullptr;
    }
}

// Texture filtering off around a draw, so that the map's pixels and markers stay sharp.
template <typename DrawCall>
void DrawUnfiltered(Device* device, DrawCall draw)
{
    device->SetFilter(0, 2);
    draw();
    // Filtering is set back on afterwards, not to whatever it was before the call.
    device->SetFilter(1, 2);
}

} // namespace

OverheadMap::OverheadMap() = default;

OverheadMap::~OverheadMap() { Release(); }

// Called by the destructor and at the start of every Load, so each field is either null or owned
// here and may be freed twice over without harm.
void OverheadMap::Release()
{
    if (arrowMaterial) {
        // The material came from new in Load and its texture from LoadTexture, so both are freed
        // here by hand.
        DestroyTexture(arrowMaterial->texture[0]);
        delete arrowMaterial;
        arrowMaterial = nullptr;
    }
    if (arrow) {
        // The prim's material pointer is cleared before the prim is released, because the material
        // it points to was deleted just above.
        arrow->material = nullptr;
        arrow->Release();
        arrow = nullptr;
    }
    overlay.reset();
    renderTarget.reset();
    mapImage.reset();
    mapDot.reset();
    playerMarker.reset();
    squadMarker.reset();
    for (std::unique_ptr<Sprite>& marker : objectiveMarkers)
        marker.reset();
    compass.reset();
    DestroyTexture(viewArrowTexture);
    DestroyTexture(objectiveArrowTexture);
}

void OverheadMap::Load(const char* imagePath)
{
    // Releasing first lets Load run again for the next level without leaking the previous level's
    // images.
    Release();
    shown = 0;
    scale = 1.0f;
    panelOffset = HiddenPanelOffset;
    screenX = screenY = -1;
    markerFrame = 0;
    markerTimer = 0.0f;
    Device* device = GetDevice();
    // Without a device nothing has been made yet, so the throw leaves the map empty.
    if (!device)
        throw q3DError("Can't make the overhead map: %s", "no device");

    overlay = LoadMapSprite(device, OverlayPath, 13);
    if (overlay)
        overlay->x = overlay->y = DefaultScreenPosition;
    renderTarget = std::make_unique<Sprite>();
    // If no bitmap is made, the sprite keeps no texture and ownsTexture stays false; a failed
    // Create is only logged.
    device->CreateRenderTargetBitmap(&renderTarget->material.texture[0]);
    if (D3DBitmap* target = renderTarget->material.texture[0]) {
        renderTarget->ownsTexture = true;
        if (target->Create("overheadmap", RenderTargetSize, RenderTargetSize, RenderTargetFormat,
                           BitmapRenderTarget | BitmapDefaultPool | BitmapClampU | BitmapClampV) < 0)
            LogToEngine("Can't create the overhead map's render target: %s", target->GetLastError());
    }
    renderTarget->x = renderTarget->y = DefaultScreenPosition;
    renderTarget->alpha = 0.8f;

    try {
        mapImage = std::make_unique<Sprite>(device, imagePath);
    } catch (const q3DError& error) {
        LogToEngine("%s", error.GetText());
        mapImage.reset();
        // With no image the map stays hidden: GetShownBottom gives 0, HasImage is false and Draw
        // skips the map and markers but still draws the compass.
        shown = 0;
        panelOffset = HiddenPanelOffset;
    }
    mapDot = LoadMapSprite(device, MapDotPath, 13);
    playerMarker = LoadMapSprite(device, PlayerMarkerPath);
    squadMarker = LoadMapSprite(device, SquadMarkerPath);
    for (int i = 0; i < 2; ++i)
        objectiveMarkers[i] = LoadMapSprite(device, ObjectiveMarkerPaths[i]);
    compass = LoadMapSprite(device, CompassPath);
    if (compass)
        compass->x = DefaultScreenPosition,
        compass->y = device->GetTargetHeight() - compass->GetDrawnTextureHeight() - DefaultScreenPosition;
    viewArrowTexture = LoadTexture(device, ViewArrowPath);
    objectiveArrowTexture = LoadTexture(device, ObjectiveArrowPath);

    device->CreatePrim(&arrow);
    VertexLayout layout;
    InitArrowLayout(&layout);
    // A failed prim is released and nulled before the throw; the sprites loaded above stay owned
    // and are freed by the next Release.
    if (!arrow || arrow->Create(PrimTriangleList, 4, 6, &layout, 0) != 0) {
        const std::string reason = arrow && arrow->GetLastError() ? arrow->GetLastError() : "no prim";
        if (arrow)
            arrow->Release();
        arrow = nullptr;
        throw q3DError("Can't make the overhead map's arrow: %s", reason.c_str());
    }
    arrow->primitiveType = PrimTriangleList;
    if (std::uint16_t* indices = arrow->GetIndices(true, true)) {
        // Two triangles over the quad, with corners numbered as in DrawArrow's corner table.
        static constexpr std::uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
        std::memcpy(indices, triangles, sizeof triangles);
        arrow->Nop6();
    }
    // Owned by this map and freed in Release; its texture slot holds the map arrow, which
    // DrawArrow swaps out for the duration of each draw.
    arrowMaterial = new Material();
    std::strcpy(arrowMaterial->name, "OverheadArrow");
    arrowMaterial->texture[0] = LoadTexture(device, MapArrowPath);
    arrowMaterial->SetBlendMode(13);
    arrowMaterial->lightingMode = 0;
    arrowMaterial->cullFlags = Material::kTwoSided;
    arrow->material = arrowMaterial;
}

void OverheadMap::Save(SaveStream* stream) const
{
    // One byte of version, one of shown and the float scale: 6 bytes with a four-byte float, as
    // BlockSize says.
    stream->WriteUInt8(BlockVersion);
    stream->WriteUInt8(shown ? 1 : 0);
    stream->WriteFloat(scale);
}

void OverheadMap::Load(SaveStream* stream)
{
    stream->ExpectVersion(BlockVersion, "Incorrection version number in OverheadMap block");
    // Read into locals and checked before anything is assigned, so a rejected block leaves shown
    // and scale as they were.
    const std::uint8_t savedShown = stream->ReadUInt8();
    const float savedScale = stream->ReadFloat("overhead map's scale");
    if (savedShown > 1 || savedScale <= 0.0f)
        throw q3DError("Incorrect values in OverheadMap block: shown %u, scale %g", unsigned(savedShown),
                       double(savedScale));
    shown = savedShown;
    scale = savedScale;
}

int OverheadMap::GetImageWidth() const { return mapImage ? mapImage->GetDrawnTextureWidth() : 0; }
int OverheadMap::GetImageHeight() const { return mapImage ? mapImage->GetDrawnTextureHeight() : 0; }

int OverheadMap::GetShownBottom() const
{
    // With a 128-pixel-high image the notices start at row 5 + 128 = 133.
    return shown && mapImage ? DefaultScreenPosition + GetImageHeight() : 0;
}

void OverheadMap::InitArrowLayout(VertexLayout* layout)
{
    layout->Reset();
    layout->offsets[VertexLayout::TransformedPosition] = 0;
    // The transformed position with rhw takes 16 bytes, so the colour follows at 16.
    layout->offsets[VertexLayout::Diffuse] = 16;
    layout->offsets[VertexLayout::TexCoord0] = 20;
    layout->offsets[VertexLayout::TexCoord0 + 1] = 28;
    layout->vertexSize = 36;
}

int OverheadMap::SanitizeObjective(int objective, int objectiveCount)
{
    // With 3 objectives, 2 and INT_MAX stay as they are, while 5 and -2 both become -1.
    if (objective == -1 || objective == INT_MAX || (objective >= 0 && objective < objectiveCount))
        return objective;
    return -1;
}

bool OverheadMap::GetTargetPosition(const MissionLevel& level, int triggerId, Vector3* out)
{
    // The first non-null exit zone wins; when none is found, out is left untouched and false is
    // returned.
    if (triggerId == INT_MAX) {
        for (MapObject* zone : level.exitZones)
            if (zone) {
                *out = zone->GetPosition();
                return true;
            }
        return false;
    }
    for (const TriggerRecord& trigger : level.triggers)
        if (trigger.triggerID == triggerId) {
            *out = Vector3(trigger.x, trigger.y, trigger.z);
            return true;
        }
    return false;
}

void OverheadMap::MapPoint(const OverheadMapView& view, int imageWidth, int imageHeight, int left, int top, float x,
                           float z, int markerWidth, int markerHeight, int* outX, int* outY)
{
    // The terrain is taken as centred on the origin: u maps x from -span/2..span/2 onto 0..1, and
    // v is flipped because image rows grow downwards. With 64 tiles of 2 units (span 128), x = 32
    // gives u = 0.75; on a 128-pixel image at left 5 with an 8-pixel marker, that is 96 + 5 - 4 =
    // 97.
    const float spanX = float(view.tilesX) * view.tileSize;
    const float spanZ = float(view.tilesZ) * view.tileSize;
    // An empty map puts every marker at the map's centre rather than dividing by zero.
    const float u = spanX > 0.0f ? (spanX * 0.5f + x) / spanX : 0.5f;
    const float v = spanZ > 0.0f ? (spanZ * 0.5f + z) / spanZ : 0.5f;
    *outX = int(u * float(imageWidth) + float(left) - float(markerWidth) / 2.0f);
    *outY = int(float(imageHeight) - v * float(imageHeight) + float(top) - float(markerHeight) / 2.0f);
}

void OverheadMap::DrawArrow(Device* device, const Vector3& direction, D3DBitmap* texture, int renderHeight)
{
    if (!arrow || !arrowMaterial || !texture)
        return;
    // Screen y grows downwards, so north (+z) points up.
    const float a = direction.z, b = direction.x;
    const float half = float(texture->GetWidth()) / 2.0f;
    const int compassHeight = compass ? compass->GetDrawnTextureHeight() : 0;
    // Draw calls this only while panelOffset is the hidden -128, so centreX comes to 5 plus half
    // the texture; with a 64-pixel texture that is 37. On a 600-row target with a 128-pixel
    // compass, centreY is 600 - 128 - 5 + 32 = 499.
    const float centreX = panelOffset + 69.0f + 64.0f + float(texture->GetWidth()) / 2.0f;
    const float centreY = float(renderHeight) + 64.0f - float(compassHeight) - 5.0f - 64.0f + float(texture->GetHeight()) / 2.0f;
    // Each corner gives its x and y sign and its uv.
    static constexpr float corners[4][4] = {{-1, -1, 0, 0}, {1, -1, 1, 0}, {1, 1, 1, 1}, {-1, 1, 0, 1}};
    auto* vertices = static_cast<ArrowVertex*>(arrow->GetVertices(true, true));
    // When the vertex buffer cannot be had, the arrow is simply not drawn this frame.
    if (!vertices)
        return;
    for (int i = 0; i < 4; ++i) {
        const float cx = corners[i][0] * half, cy = corners[i][1] * half;
        // Opaque white, z 0 and rhw 1 for screen-space vertices; both uv sets get the same
        // coordinates.
        vertices[i] = ArrowVertex{a * cx - b * cy + centreX, b * cx + a * cy + centreY, 0.0f, 1.0f, 0xFFFFFFFFu,
                                  corners[i][2], corners[i][3], corners[i][2], corners[i][3]};
    }
    arrow->Nop4();
    D3DBitmap* mapArrow = arrowMaterial->texture[0];
    // One material serves both compass arrows: the requested texture is put in for this draw and
    // the map arrow put back after it.
    arrowMaterial->texture[0] = texture;
    device->DrawPrim(arrow);
    arrowMaterial->texture[0] = mapArrow;
}

void OverheadMap::DrawMarker(Device* device, Sprite* sprite, const OverheadMapView& view, int left, int top,
                             const Vector3& position)
{
    if (!sprite)
        return;
    // The marker's place is written straight into the sprite's x and y, so one sprite can be drawn
    // at several places in turn.
    MapPoint(view, GetImageWidth(), GetImageHeight(), left, top, position.x, position.z, sprite->GetDrawnTextureWidth(),
             sprite->GetDrawnTextureHeight(), &sprite->x, &sprite->y);
    DrawUnfiltered(device, [&] { sprite->Draw(device); });
}

void OverheadMap::DrawObjectiveMarker(Device* device, const OverheadMapView& view, int left, int top)
{
    // With no objective the blink timer stands still as well.
    if (view.objective == -1)
        return;
    // The frame flips between 0 and 1 each time more than half a second has gathered; the timer
    // restarts at 0, dropping the overshoot. The blink runs even while there is no target.
    markerTimer += view.frameTime;
    if (markerTimer > MarkerFrameSeconds) {
        markerTimer = 0.0f;
        markerFrame = markerFrame == 1 ? 0 : markerFrame + 1;
    }
    if (view.hasTarget)
        DrawMarker(device, objectiveMarkers[markerFrame].get(), view, left, top, view.target);
}

void OverheadMap::Draw(const OverheadMapView& view)
{
    Device* device = GetDevice();
    if (!device)
        return;
    // The overlay and the render target slide with panelOffset.
    if (overlay)
        overlay->x = int(panelOffset);
    if (renderTarget)
        renderTarget->x = int(panelOffset);

    // The compass and its arrows need a controlled character and the panel at its hidden offset;
    // they do not depend on shown.
    if (view.hasControlledCharacter && panelOffset == HiddenPanelOffset) {
        if (compass) {
            compass->y = view.renderHeight - compass->GetDrawnTextureHeight() - DefaultScreenPosition;
            DrawUnfiltered(device, [&] { compass->Draw(device); });
        }
        Vector3 forward(view.viewForward.x, 0.0f, view.viewForward.z);
        // The forward vector is flattened to the ground. Looking straight up or down leaves it
        // zero, and the arrow is then skipped rather than normalised.
        if (forward.x != 0.0f || forward.z != 0.0f) {
            forward.Normalize();
            DrawArrow(device, forward, viewArrowTexture, view.renderHeight);
        }
        if (view.objective != -1 && view.hasTarget) {
            // The objective arrow points from the controlled character to the target, flattened
            // the same way.
            Vector3 toTarget(view.target.x - view.controlledPosition.x, 0.0f, view.target.z - view.controlledPosition.z);
            if (toTarget.x != 0.0f || toTarget.z != 0.0f) {
                toTarget.Normalize();
                DrawArrow(device, toTarget, objectiveArrowTexture, view.renderHeight);
            }
        }
    }

    if (!shown)
        return;
    // -1 means the default corner at 5, 5.
    const int left = screenX == -1 ? DefaultScreenPosition : screenX;
    const int top = screenY == -1 ? DefaultScreenPosition : screenY;
    if (mapImage) {
        mapImage->x = left;
        mapImage->y = top;
        DrawUnfiltered(device, [&] { mapImage->Draw(device); });
        for (const OverheadMapView::Marker& marker : view.squadMarkers)
            DrawMarker(device, marker.player ? playerMarker.get() : squadMarker.get(), view, left, top, marker.position);
        // Without a controlled character the camera's place is marked with the player marker.
        if (!view.hasControlledCharacter)
            DrawMarker(device, playerMarker.get(), view, left, top, view.cameraPosition);
        DrawObjectiveMarker(device, view, left, top);
    }
    // Cleared so the next frame falls back to the default corner unless a caller sets them again.
    screenX = screenY = -1;
}

void OverheadMap::Draw(const OverheadMapSources& mission)
{
    Device* device = GetDevice();
    if (!device)
        return;
    // Without a map the tile counts stay 0, and MapPoint then puts every marker at the image's
    // centre.
    OverheadMapView view;
    view.renderWidth = device->GetTargetWidth();
    view.renderHeight = device->GetTargetHeight();
    view.frameTime = mission.frameTime;
    if (mission.level.map) {
        view.tilesX = mission.level.map->width;
        view.tilesZ = mission.level.map->height;
        view.tileSize = mission.level.map->cellSize;
    }
    Character* controlled = mission.roster.controlledCharacter;
    view.hasControlledCharacter = controlled != nullptr;
    if (controlled)
        view.controlledPosition = controlled->position;
    if (mission.level.camera) {
        // The camera hangs under the scene root, or under the outcome pivot: its world matrix.
        const Matrix4& world = mission.level.camera->world;
        // Elements 8 to 10 of the camera's world matrix are taken as its forward direction.
        view.viewForward = Vector3(world.m[8], world.m[9], world.m[10]);
        view.cameraPosition = world.GetTranslation();
    }
    // Markers are gathered only when the map will actually draw them.
    if (shown && mapImage) {
        // In a network game the squads of the local team (none without a team); alone, the own squad.
        std::vector<const Squad*> shownSquads;
        if (mission.networkGame) {
            // Team 0 counts as no team, so the network case then marks no squad at all.
            if (mission.roster.localTeam != 0)
                for (const std::unique_ptr<Squad>& squad : mission.roster.squads) {
                    const Player* leader = squad->GetLeader();
                    if (leader && leader->team == mission.roster.localTeam)
                        shownSquads.push_back(squad.get());
                }
        } else if (mission.roster.localSquad) {
            shownSquads.push_back(mission.roster.localSquad);
        }
        for (const Squad* squad : shownSquads)
            for (int i = 0; i < mission.squads.GetSquadSize(squad); ++i) {
                Player* member = mission.squads.GetSquadMember(i, squad);
                if (!member)
                    continue;
                // The controlled character is always marked with the player marker; other members
                // only while their health is above 0.
                if (member == controlled)
                    view.squadMarkers.push_back({member->position, true});
                else if (member->health > 0)
                    view.squadMarkers.push_back({member->position, false});
            }
    }
    // The objective is passed on as the mission gives it; DrawObjectiveMarker and the arrow only
    // test it against -1.
    view.objective = mission.objective;
    view.hasTarget = mission.hasTarget;
    view.target = mission.target;
    Draw(view);
}
