/*
 * Base behaviour shared by items, both loose in the level and carried. A loose item draws, and is
 * hit through, its world model placed at the item's own position and rotation. A carried item
 * draws its held model at the owner's bone, set up by SetOwner or Select, swapping in lower-detail
 * meshes with camera distance. Both models come from ItemModelCache as records that each slot
 * holds until replaced or until the destructor releases them. Save and Load write one versioned
 * block, with the delete time stored relative to network time.
 */
#include "items/Item.h"

#include <cstring>

#include "app/framework/Application.h"
#include "characters/body/AnimationSets.h"
#include "characters/body/Character.h"
#include "characters/level/LevelScene.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/RunningLevel.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "engine/mesh/qMesh.h"
#include "engine/serial/SaveStream.h"
#include "engine/sprite/Sprite.h"
#include "items/DefinitionLines.h"
#include "items/ItemDefinition.h"

Item::Item() = default;

Item::~Item()
{
    // Both nodes stop showing their meshes before the cache records are released, so neither still
    // shows a mesh from a released record.
    RunningLevel::Scene().RemoveLooseItem(this);
    if (heldModel)
        heldModel->ShowMesh(nullptr);
    if (worldModel)
        worldModel->ShowMesh(nullptr);
    ItemModelCache::Release(worldRecord);
    ItemModelCache::Release(heldRecord);
    heldLOD1 = heldLOD2 = nullptr;
}

Device* Item::GetDeviceForLoading()
{
    return Application::Instance()->GetDevice();
}

void Item::PlaceWorldModel()
{
    if (!worldModel)
        return;
    worldModel->position = position;
    worldModel->rotation = rotation;
}

void Item::UpdateTransform(float elapsed)
{
    // Draw animates the held model with this frame time.
    frameTime = elapsed;
    SceneNode::UpdateTransform(elapsed);
    if (!owner && worldModel) {
        PlaceWorldModel();
        worldModel->Update(elapsed);
    }
}

void Item::Save(SaveStream* stream)
{
    stream->WriteUInt8(1);
    GameObject::Save(stream);
    std::uint32_t remaining = 0;
    // The delete time is saved as the time remaining, so Load can rebase it on its own clock. An
    // overdue item saves 1 rather than 0, because 0 means "no delete time". For example,
    // deleteTime 5000 with now at 7000 saves 1.
    if (deleteTime != 0) {
        const std::uint32_t now = GetNetworkTime();
        remaining = deleteTime > now ? deleteTime - now : 1;
    }
    stream->WriteUInt32(remaining);
    stream->WriteInt16(previousItemID);
    stream->WriteBool(inUse);
    stream->WriteInt32(itemID);
    Matrix3 identity;
    identity.SetIdentity();
    // Without a world model, a zero position and identity rotation are written in place of the
    // real ones.
    stream->WriteVector3(worldModel ? position : Vector3());
    stream->WriteMatrix3(worldModel ? rotation : identity);
    stream->WriteInt16(previousOwnerID);
}

void Item::Load(SaveStream* stream)
{
    stream->ExpectVersion(1, "Incorrection version number in Item block");
    GameObject::Load(stream);
    const std::uint32_t remaining = stream->ReadUInt32();
    // The remaining time is added to the current network time: 1500 left at time 10000 gives
    // 11500.
    deleteTime = remaining != 0 ? GetNetworkTime() + remaining : 0;
    previousItemID = stream->ReadInt16();
    inUse = stream->ReadBool();
    itemID = stream->ReadInt32();
    const Vector3 at = stream->ReadVector3("item's position");
    const Matrix3 turn = stream->ReadMatrix3("item's rotation");
    // Position and rotation are always read to keep the stream in step. They are applied only to
    // an item with a world model.
    if (worldModel) {
        position = at;
        rotation = turn;
        PlaceWorldModel();
    }
    previousOwnerID = stream->ReadInt16();
}

void Item::Draw(Device* device)
{
    // Cleared first, so any early return leaves no mesh recorded as drawn.
    lastDrawnMesh = nullptr;
    if (!owner) {
        if (!worldModel)
            return;
        if (RunningLevel::Scene().IsDistanceCulling() &&
            (RunningLevel::Scene().CameraPosition() - position).LengthSquared() >= kDrawDistanceSquared)
            return;
        PlaceWorldModel();
        worldModel->Update(0.0f);
        worldModel->Draw(device);
        lastDrawnMesh = worldModel->GetMesh();
        return;
    }
    // The held model is drawn only in view modes 1 and 2, and only once a bone was found.
    if (!heldModel || boneIndex == -1 || (owner->viewMode != 1 && owner->viewMode != 2))
        return;
    AnimatedModel* body = owner->GetModel();
    if (!body || boneIndex >= body->GetBoneCount())
        return;
    // The model is attached to the body only for the update that takes the bone's pose, then
    // detached again.
    heldModel->SetParent(body);
    body->GetBoneOrientation(boneIndex, heldModel->rotation);
    body->GetBonePosition(boneIndex, heldModel->position);
    heldModel->Update(frameTime);
    heldModel->Detach();
    // Without distance culling, d is 0 and the full mesh is shown. LOD2 is checked after LOD1, so
    // it wins once both thresholds are passed. A missing level of detail keeps the mesh chosen
    // before it.
    const float d = RunningLevel::Scene().IsDistanceCulling() ? (RunningLevel::Scene().CameraPosition() - owner->position).LengthSquared() : 0.0f;
    qMesh* own = heldModel->GetMesh();
    qMesh* shown = own;
    if (d >= kLod1DistanceSquared && heldLOD1)
        shown = heldLOD1;
    if (d >= kLod2DistanceSquared && heldLOD2)
        shown = heldLOD2;
    heldModel->ShowMesh(shown);
    heldModel->Draw(device);
    lastDrawnMesh = shown;
    // The node's own mesh is restored, so the level-of-detail swap lasts only for this draw.
    heldModel->ShowMesh(own);
}

void Item::DrawIcon(Device* device)
{
    if (icon)
        icon->Draw(device);
}

void Item::Select()
{
    // The bone index is looked up again in the owner's current model on every select.
    if (heldModel && owner && owner->GetModel())
        boneIndex = owner->GetModel()->FindBone(boneName);
    CarriedItem::Select();
}

void Item::ReadDefinition(const ItemDefinition& definition)
{
    weight = definition.baseWeight;
    CopyBounded(name, std::string(definition.name));
    slotKind = definition.kind;
    if (definition.HasIcon())
        LoadIcon(definition.iconPath);
    // "N/A" stands for no world model in every class's definition.
    if (definition.worldModel[0] && std::strcmp(definition.worldModel, "N/A") != 0)
        LoadWorldModel(definition.worldModel);
    animationSet = RunningLevel::Animations().FindAnimationSet(definition.animationSet);
    // A definition naming an unknown animation set throws, leaving the item unusable.
    if (animationSet == -1)
        throw q3DError("Couldn't find animation set with name %s for item %s", definition.animationSet,
                       definition.name);
}

void Item::SetOwner(Character* newOwner)
{
    // A missing bone throws before CarriedItem::SetOwner runs, so the item's owner is not changed.
    if (heldModel && newOwner && newOwner->GetModel()) {
        AnimatedModel* body = newOwner->GetModel();
        boneIndex = body->FindBone(boneName);
        if (boneIndex == -1) {
            LogToEngine("Can't find bone named %s in model %s", boneName, body->GetName());
            throw q3DError("Can't find bone named %s in model %s", boneName, body->GetName());
        }
    }
    CarriedItem::SetOwner(newOwner);
}

void Item::SetDeleteTime(std::uint32_t time)
{
    // Outside network games the call leaves deleteTime as it was.
    if (IsNetworkGame())
        deleteTime = time;
}

void Item::StartLooseItemTimer()
{
    const CharacterServerSettings settings = GetCharacterServerSettings();
    // A delay of zero means loose items are never timed for deletion.
    if (settings.looseItemDelay != 0)
        SetDeleteTime(GetNetworkTime() + settings.looseItemDelay);
}

bool Item::IntersectRay(HitResult& hit)
{
    // A carried item's world model is not where the item is drawn, so only loose items are hit.
    if (!worldModel || !worldModel->GetMesh() || owner)
        return false;
    PlaceWorldModel();
    return IntersectNodeBox(*worldModel, hit);
}

// The ray is moved into the node's model space and tested against the mesh's bounding box, not its
// triangles. The hit is then moved back into world space.
bool Item::IntersectNodeBox(MeshNode& node, HitResult& hit)
{
    if (!node.GetMesh())
        return false;
    node.Update(0.0f);
    Matrix4 toModel = node.world;
    toModel.Invert();
    HitResult local = hit;
    local.origin = toModel.TransformPoint(hit.origin);
    local.direction = toModel.TransformDirection(hit.direction);
    local.direction.Normalize();
    // The local distance starts at kNoHit, so the caller's distance limit plays no part in the box
    // test.
    local.distance = kNoHit;
    if (!node.GetMesh()->GetBoundingBox().IntersectRay(local))
        return false;
    hit.hitObject = local.hitObject;
    hit.u = local.u;
    hit.v = local.v;
    hit.hitPoint = node.world.TransformPoint(local.hitPoint);
    hit.normal = node.world.TransformDirection(local.normal);
    hit.normal.Normalize();
    // The distance is measured again in world space, because a scaled node changes lengths in
    // model space.
    hit.distance = (hit.hitPoint - hit.origin).Length();
    return true;
}

bool Item::OnHit(HitResult& hit, Bullet* bullet, int damage, const Vector3& point, const Vector3& normal)
{
    (void)hit, (void)bullet, (void)damage, (void)point, (void)normal;
    // Items never take a bullet hit; the ray passes on to whatever lies behind them.
    return false;
}

void Item::LoadIcon(const char* path)
{
    auto sprite = std::make_unique<Sprite>();
    // The new sprite is loaded before the assignment replaces, and frees, any previous icon.
    sprite->Load(GetDeviceForLoading(), path);
    icon = std::move(sprite);
}

namespace {

// Loads a model through the cache into the slot, releasing what the slot held before.
void LoadCachedModel(Device* device, const char* path, const qMesh* parsed, std::unique_ptr<SharedMeshNode>& node,
                     ItemModelRecord*& record)
{
    // The new record is acquired before the old one is released, so loading the same path again
    // keeps its record held throughout.
    ItemModelRecord* loaded = ItemModelCache::Acquire(device, path, parsed);
    if (node)
        node->ShowMesh(nullptr);
    ItemModelCache::Release(record);
    record = loaded;
    node = std::make_unique<SharedMeshNode>();
    node->ShowMesh(loaded->mesh);
}

} // namespace

void Item::LoadWorldModel(const char* path)
{
    LoadCachedModel(GetDeviceForLoading(), path, ParsedModel(path), worldModel, worldRecord);
    PlaceWorldModel();
}

void Item::LoadHeldModel(const char* path)
{
    LoadCachedModel(GetDeviceForLoading(), path, ParsedModel(path), heldModel, heldRecord);
    // Either level of detail may be null; Draw then keeps the finer mesh.
    heldLOD1 = heldRecord->lod1;
    heldLOD2 = heldRecord->lod2;
}

bool IsOfferedInLoadout(const ItemDefinition& definition, int kind, bool restricted)
{
    if (definition.kind != kind)
        return false;
    // With restrictions on, only definitions with restriction 0 or 2 are offered, so restriction 1
    // is offered only when unrestricted.
    return !restricted || definition.restriction == 0 || definition.restriction == 2;
}
