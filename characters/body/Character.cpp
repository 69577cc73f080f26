/*
 * Gives a character its body and its saved state. The constructor hangs the aim node (with the
 * attach node under it) and the body node under the character. LoadModel builds or copies the
 * animation controller through LoadAnimationInfo. It then loads the levels of detail, finds bones
 * and their damage factors, and takes move speeds and animation variations from the template
 * character when one has them. The rest is view, aim and steadiness helpers, plus Save and Load,
 * whose fields must stay in the same order. Load puts the character's earlier block back when any
 * part of a new one fails.
 */
#include "characters/body/Character.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "app/framework/Application.h"
#include "characters/body/AnimationController.h"
#include "characters/body/AnimationSets.h"
#include "characters/objects/CarriedItem.h"
#include "characters/level/LevelScene.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/RunningLevel.h"
#include "characters/player/SquadCommandView.h"
#include "characters/body/TemplateCharacter.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFile.h"
#include "engine/material/Material.h"
#include "engine/particle/ParticleEffectCache.h"
#include "engine/particle/qParticle.h"
#include "engine/serial/BlockSnapshot.h"
#include "engine/serial/SaveStream.h"
#include "renderer/Device.h"

namespace {

// Room for a character's own block with its inventory's blocks, kept while the block is read.
constexpr std::uint32_t kSnapshotBytes = 1u << 17;
// The animation channels the saved block holds, in block order.
constexpr int kSavedChannels[8] = {0, 2, 3, 4, 5, 6, 7, 8};
// The role bits a character may carry.
constexpr int kKnownRoles = 0xFF;
// Bounds for a character without a body: far above any model's.
constexpr int kMaxAnimationSets = 64;
// Load's limit for the hit bone when no model is loaded; kMaxAnimationSets bounds the saved
// animation set the same way when there is no controller.
constexpr int kMaxBones = 1024;

// A byte that must be 0 or 1.
bool ReadFlag(SaveStream* in, const char* what)
{
    // The offset is taken before the read so the error names the bad byte itself: a 2 read at
    // offset 40 for "collision" reports "the collision byte at offset 40 is 2".
    const std::uint32_t at = in->position;
    const std::uint8_t value = in->ReadUInt8();
    if (value > 1)
        throw q3DError("Character block: the %s byte at offset %u is %u, not 0 or 1", what, at, unsigned(value));
    return value != 0;
}

// Indexed by Character::Bone, so the order must follow the enum: LoadModel looks up kBoneNames[b]
// for every b. The Hat entry is only used for non-squad characters; squad members look up "a-hat"
// instead.
constexpr const char* kBoneNames[Character::BoneCount] = {
    "Bip01 L Foot", "Bip01 R Foot", "Bip01 Head", "v-hat", "Bip01 R UpperArm", "Bip01 L UpperArm",
    "Bip01 R Forearm", "Bip01 L Forearm", "Bip01 R Hand", "Bip01 L Hand", "Bip01 R Finger01", "Bip01 L Finger01",
    "Bip01 R Finger11", "Bip01 L Finger11", "Bip01 R Clavicle", "Bip01 L Clavicle", "Bip01 Neck", "Bip01 Spine3",
    "Bip01 Spine2", "Bip01 Spine1", "Bip01 Spine", "Bip01 Pelvis", "Bip01 R Thigh", "Bip01 L Thigh",
    "Bip01 R Calf", "Bip01 L Calf", "Bip01 R Toe0", "Bip01 L Toe0",
};

// The per-bone damage factors; bones not listed keep 0, which reads as 1.0.
struct BoneFactor {
    // The enum bone; LoadModel turns it into the model's own bone index before writing the factor.
    Character::Bone bone;
    float factor;
};
// Written in this order into boneDamage; entries whose bones resolve to the same model index
// overwrite earlier ones (a hat that fell back to the head writes 100 over the head's 100).
constexpr BoneFactor kBoneFactors[] = {
    {Character::Head, 100.0f},          {Character::Hat, 100.0f},          {Character::Neck, 100.0f},
    {Character::Spine3, 10.0f},         {Character::Spine2, 1.2f},         {Character::Spine1, 1.2f},
    {Character::Spine, 1.2f},           {Character::Pelvis, 1.1f},         {Character::RightUpperArm, 1.1f},
    {Character::LeftUpperArm, 1.1f},    {Character::RightClavicle, 2.0f},  {Character::LeftClavicle, 2.0f},
    {Character::RightForearm, 0.6f},    {Character::LeftForearm, 0.6f},    {Character::RightHand, 0.6f},
    {Character::LeftHand, 0.6f},        {Character::RightFinger0, 0.6f},   {Character::LeftFinger0, 0.6f},
    {Character::LeftFinger1, 0.6f},     {Character::RightFinger1, 0.5f},   {Character::RightThigh, 0.6f},
    {Character::LeftThigh, 0.6f},       {Character::RightCalf, 0.6f},      {Character::LeftCalf, 0.6f},
    {Character::RightFoot, 0.6f},       {Character::LeftFoot, 0.6f},       {Character::RightToe, 0.6f},
    {Character::LeftToe, 0.6f},
};

// The animation each movespeeds line stands for.
constexpr int kSpeedLineAnimations[24] = {27, 25, 42, 40, 28, 26, 43, 41, 23, 1, 22, 38,
                                          37, 57, 58, 24, 39, 5,  5,  0,  0,  0,  0,  0};

// Channels 2 to 8 get these blend values when the animation information is loaded.
constexpr int kChannelBlendValues[7] = {1, 1, 1, 2, 2, 2, 3};

// Splits at the last '/' or '\\'; the folder keeps its trailing separator and the extension keeps
// its dot. "GameData/Models/Soldier.gr2" gives "GameData/Models/", "Soldier", ".gr2". The dot is
// searched only in the file part, so "a.b/c" gives name "c" and no extension.
void SplitPath(const std::string& path, std::string& folder, std::string& name, std::string& extension)
{
    const std::size_t slash = path.find_last_of("/\\");
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = file.find_last_of('.');
    name = dot == std::string::npos ? file : file.substr(0, dot);
    extension = dot == std::string::npos ? std::string() : file.substr(dot);
}

} // namespace

// The attach node sits under the aim node, so whatever AttachToModel hangs there follows pitch and
// torso turn; the body node holds the model and ignores aim.
Character::Character()
{
    objectType = CharacterType;
    aimNode.SetParent(this);
    attachNode.SetParent(&aimNode);
    bodyNode.SetParent(this);
    ResetLives();
    // -1 marks every bone as not found until LoadModel resolves them by name.
    bones.fill(-1);
    // Sized to kAnimationCount so GetStepLength can index any valid animation before movespeeds is
    // read; speedLines has one slot per movespeeds line.
    stepLengths[0].assign(kAnimationCount, 0.0f);
    stepLengths[1].assign(kAnimationCount, 0.0f);
    speedLines.assign(24, 0.0f);
    lightHistory.fill(1.0f);
}

Character::~Character()
{
    // The base face textures go back into the model's materials before the models are detached
    // below.
    ReleaseSkins();
    // A character that is the template clears it, so later characters never copy from a destroyed
    // body.
    if (GetTemplateCharacter() == this)
        SetTemplateCharacter(nullptr);
    if (footShadow) {
        footShadow->Release();
        footShadow = nullptr;
    }
    delete footShadowMaterial;
    if (footShadowBitmap)
        footShadowBitmap->Release();
    for (auto& level : lodModels) {
        if (level) {
            level->Detach();
            level->Release();
        }
    }
    if (model)
        model->Detach();
    if (fireEffect)
        fireEffect->Detach();
    if (smokeEffect)
        smokeEffect->Detach();
    // The model was taken from this controller in LoadModel and is detached above before the
    // controller goes.
    animation.reset();
    // The items outlive their carrier; only the list goes.
    for (CarriedItem* item : inventory) {
        if (item->owner == this)
            item->owner = nullptr;
    }
    inventory.clear();
    attachNode.Detach();
    aimNode.Detach();
    bodyNode.Detach();
}

void Character::ReleaseSkins()
{
    // The base skins belong to the model's materials; put them back before the blink and teeth
    // textures go.
    for (int level = 0; level < kLevelsOfDetail; ++level) {
        // Only levels where LoadFaceSkins found a face material have both pointers set.
        if (lodMeshes[std::size_t(level)] && baseSkins[std::size_t(level)])
            lodMeshes[std::size_t(level)]->texture[0] = baseSkins[std::size_t(level)];
    }
    if (blinkSkin)
        blinkSkin->Release();
    if (firingSkin)
        firingSkin->Release();
    // A second call finds both pointers null and releases nothing.
    blinkSkin = firingSkin = nullptr;
}

// ------------------------------------------------------------------------------------------------
// Body and animations

void Character::LoadAnimationInfo()
{
    // Three cases. A non-squad character copies the template's whole controller. A squad member
    // builds its own controller from the template's names. Without a usable template (or when this
    // is the template), the names are read from GameData/Models/, option files are taken from the
    // level's other characters, and the first such character becomes the template.
    Character* templateCharacter = GetTemplateCharacter();
    if (templateCharacter && templateCharacter != this && templateCharacter->animation && kind != SquadKind) {
        animation = std::make_unique<AnimationController>(*templateCharacter->animation);
    } else if (templateCharacter && templateCharacter != this && templateCharacter->animation) {
        // A squad member keeps tables of its own; its names are those the template read from the
        // same file.
        const int sets = std::max(1, RunningLevel::Animations().AnimationSetCount());
        animation = std::make_unique<AnimationController>(templateCharacter->animation->GetNames(), kChannelCount, sets,
                                                          kAnimationCount, kMaxVariations);
    } else {
        const int sets = std::max(1, RunningLevel::Animations().AnimationSetCount());
        animation = std::make_unique<AnimationController>("GameData/Models/", kChannelCount, sets, kAnimationCount,
                                                          kMaxVariations);
        TakeLevelOptionFiles();
        if (!templateCharacter)
            SetTemplateCharacter(this);
    }
    // Channel 1 is given full weight; channels 2 to 8 get kChannelBlendValues in order, so channel
    // 2 gets 1, channel 5 gets 2 and channel 8 gets 3.
    animation->SetChannelWeight(1, 1.0f);
    for (int c = 2; c <= 8; ++c) {
        if (AnimationController::Channel* channel = animation->GetChannel(c))
            channel->channelValue = kChannelBlendValues[c - 2];
    }
}

// The animation controller is built first when missing, because the level-1 model is loaded
// through it.
void Character::LoadModel(Device* newDevice, const char* modelPath)
{
    device = newDevice;
    if (!animation)
        LoadAnimationInfo();
    std::string folder, name, extension;
    SplitPath(modelPath ? modelPath : "", folder, name, extension);
    // The extension of modelPath is dropped: "GameData/Models/Soldier.gr2" at level 2 becomes
    // "GameData/Models/Soldier_LOD2.gr2".
    const auto levelPath = [&](int level) {
        char file[512];
        std::snprintf(file, sizeof file, "%s_LOD%d.gr2", name.c_str(), level);
        return folder + file;
    };

    // Level 1 plays the animations; the others borrow its skeleton and start hidden.
    animation->LoadModel(device, levelPath(1).c_str());
    model = animation->GetModel();
    model->SetParent(&bodyNode);
    // Stops at the first missing level, so a level-3 file is never loaded without a level-2 file.
    for (int level = 2; level <= kLevelsOfDetail; ++level) {
        const std::string path = levelPath(level);
        if (!PackFileCanOpen(path.c_str()))
            break;
        auto extra = std::make_unique<AnimatedModel>();
        try {
            extra->Load(device, path.c_str(), nullptr);
        } catch (...) {
            extra->Release();
            throw;
        }
        // The extra levels pose with the animated level-1 skeleton instead of playing animations
        // of their own.
        extra->BindToSkeletonOf(*model);
        extra->SetParent(&bodyNode);
        lodModels[std::size_t(level - 1)] = std::move(extra);
    }

    // Bones by name; the hat falls back to the head.
    const int boneCount = model->GetBoneCount();
    for (int b = 0; b < BoneCount; ++b) {
        const char* boneName = b == Hat ? (kind == SquadKind ? "a-hat" : "v-hat") : kBoneNames[b];
        bones[std::size_t(b)] = model->FindBone(boneName);
    }
    // A hat bone that is not found or lies past the bone count takes the head's index, so hat hits
    // use the head's bone.
    if (bones[Hat] < 0 || bones[Hat] >= boneCount)
        bones[Hat] = bones[Head];
    // One zero per bone plus one more.
    boneDamage.assign(std::size_t(boneCount) + 1, 0.0f);
    for (const BoneFactor& entry : kBoneFactors) {
        const int bone = bones[std::size_t(entry.bone)];
        if (bone >= 0 && bone < boneCount)
            boneDamage[std::size_t(bone)] = entry.factor;
    }

    // The template loads every animation set; the others take its variations onto their model,
    // and its step lengths and speeds, read from the one file every body reads.
    Character* templateCharacter = GetTemplateCharacter();
    // Copying from a character that already read movespeeds avoids reading the file again;
    // otherwise LoadMoveSpeeds reads it and throws when it is missing.
    if (const Character* donor = MoveSpeedsDonor()) {
        stepLengths[0] = donor->stepLengths[0];
        stepLengths[1] = donor->stepLengths[1];
        speedLines = donor->speedLines;
        moveSpeedsRead = true;
    } else {
        LoadMoveSpeeds();
    }
    // Every animation set is loaded from its own folder when this is the template or the template
    // has no controller or model. A set named X loads from "GameData/Models/UpperBody/X/", and a
    // null name loads from "GameData/Models/UpperBody//".
    if (templateCharacter == this || !templateCharacter || !templateCharacter->animation ||
        !templateCharacter->model) {
        const int sets = animation->GetSetCount();
        for (int set = 0; set < sets; ++set) {
            const char* setName = RunningLevel::Animations().AnimationSetName(set);
            char setFolder[512];
            std::snprintf(setFolder, sizeof setFolder, "GameData/Models/UpperBody/%s/", setName ? setName : "");
            LoadAnimations(setFolder, set);
        }
    } else {
        // Other characters copy the template's loaded channels onto their own model.
        animation->CopyChannels(*templateCharacter->animation, true);
    }

    // Network games get no blink or teeth textures.
    if (!IsNetworkGame())
        LoadFaceSkins(device);
    CreateFootShadow(device);

    // Fire and smoke are made once per character and start inactive; a later LoadModel keeps them.
    if (!fireEffect) {
        ParticleEffectCache* definitions = RunningLevel::Scene().ParticleEffects();
        fireEffect = CreateParticleEffect(definitions, device, "GameData/fx/fire.par");
        fireEffect->active = false;
        smokeEffect = CreateParticleEffect(definitions, device, "GameData/fx/fireSmoke.par");
        smokeEffect->active = false;
    }
}

void Character::LoadAnimations(const char* folder, int set)
{
    if (animation)
        animation->LoadAnimationSet(set, folder);
}

// Returns the first character that has read movespeeds, preferring the template, or null so that
// the caller reads the file.
const Character* Character::MoveSpeedsDonor() const
{
    // The template first; a dog loads as its own template, and may load before any soldier, so the
    // level's other characters are asked too.
    const Character* templateCharacter = GetTemplateCharacter();
    if (templateCharacter && templateCharacter != this && templateCharacter->moveSpeedsRead)
        return templateCharacter;
    // The current character is skipped, so a character never donates to itself.
    for (const Character* other : RunningLevel::Scene().Characters())
        if (other && other != this && other->moveSpeedsRead)
            return other;
    return nullptr;
}

// Called by LoadAnimationInfo only when this character builds its controller from the files; it
// takes option files from the template and from each other character that has a controller.
void Character::TakeLevelOptionFiles()
{
    if (!animation)
        return;
    const Character* templateCharacter = GetTemplateCharacter();
    if (templateCharacter && templateCharacter != this && templateCharacter->animation)
        animation->TakeOptionFiles(*templateCharacter->animation);
    for (const Character* other : RunningLevel::Scene().Characters())
        if (other && other != this && other->animation)
            animation->TakeOptionFiles(*other->animation);
}

// A remote network client reads the MultiTXT copy of the file. Line i fills foot 0's and foot 1's
// step length of animation kSpeedLineAnimations[i] and speedLines[i]. A first line "2.5 2.5 10"
// sets stepLengths[0][27] and stepLengths[1][27] to 2.5 and speedLines[0] to 10.
void Character::LoadMoveSpeeds()
{
    const bool clientCopy = IsNetworkRemoteClient();
    const char* path = clientCopy ? "MultiTXT/GameData/Models/movespeeds.txt" : "GameData/Models/movespeeds.txt";
    std::vector<std::uint8_t> bytes;
    if (!PackFileReadAll(path, bytes))
        throw q3DError("Can't open %s", path);
    const std::string text(bytes.begin(), bytes.end());
    std::size_t start = 0;
    // At most 24 lines are read; a shorter file leaves the remaining slots at zero.
    for (int line = 0; line < 24 && start < text.size(); ++line) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // A trailing '\r' of a CRLF line stays in the row, where sscanf treats it as blank space.
        const std::string row = text.substr(start, end - start);
        start = end + 1;
        float values[3] = {0.0f, 0.0f, 0.0f};
        const int read = std::sscanf(row.c_str(), "%f %f %f", &values[0], &values[1], &values[2]);
        // A line that does not hold three finite numbers keeps zeros (no step sounds, no speed).
        bool usable = read == 3;
        for (float v : values)
            usable = usable && std::isfinite(v);
        if (!usable) {
            LogToEngine("%s line %d does not hold three numbers; it is skipped", path, line + 1);
            continue;
        }
        // Several lines map to the same animation (5 twice, 0 five times); the later line's step
        // lengths overwrite the earlier ones, while each line keeps its own speed.
        const int target = kSpeedLineAnimations[line];
        stepLengths[0][std::size_t(target)] = values[0];
        stepLengths[1][std::size_t(target)] = values[1];
        speedLines[std::size_t(line)] = values[2];
    }
    // Set even when every line was skipped, so such a character still serves as a donor.
    moveSpeedsRead = true;
}

// An out-of-range foot or animation reads as 0.
float Character::GetStepLength(int foot, int animationIndex) const
{
    if (foot < 0 || foot > 1 || animationIndex < 0 || animationIndex >= kAnimationCount)
        return 0.0f;
    return stepLengths[foot][std::size_t(animationIndex)];
}

float Character::GetSpeedLine(int line) const
{
    return line >= 0 && line < int(speedLines.size()) ? speedLines[std::size_t(line)] : 0.0f;
}

// The first material of each level whose texture name contains "face" or "Face" is recorded with
// its texture. The blink and teeth textures are loaded once, from the first face found, out of the
// same folder: "Models/Soldier_face.dds" tries "Models/Soldier_face_blink.tga", then
// "Models/Soldier_face_blink.dds". Both textures come back null when neither file exists, and the
// next level tries again.
void Character::LoadFaceSkins(Device* dev)
{
    if (!dev)
        return;
    for (int level = 0; level < kLevelsOfDetail; ++level) {
        AnimatedModel* levelModel = GetLevelModel(level);
        if (!levelModel)
            continue;
        for (int m = 0; m < levelModel->GetMaterialCount(); ++m) {
            Material* material = levelModel->GetMaterial(m);
            if (!material || !material->texture[0])
                continue;
            const char* textureName = material->texture[0]->GetName();
            if (!textureName || (!std::strstr(textureName, "face") && !std::strstr(textureName, "Face")))
                continue;
            lodMeshes[std::size_t(level)] = material;
            baseSkins[std::size_t(level)] = material->texture[0];
            if (blinkSkin || firingSkin)
                break;
            std::string folder, name, extension;
            SplitPath(textureName, folder, name, extension);
            const auto load = [&](const char* suffix) -> D3DBitmap* {
                for (const char* ext : {".tga", ".dds"}) {
                    const std::string path = folder + name + suffix + ext;
                    if (!PackFileCanOpen(path.c_str()))
                        continue;
                    D3DBitmap* bitmap = nullptr;
                    dev->CreateBitmap(&bitmap);
                    if (!bitmap)
                        throw q3DError("Can't load %s: %s", path.c_str(), "out of memory");
                    bool loaded = bitmap->Load(path.c_str(), 0, 0) == 1;
                    // A bitmap in neither accepted format is converted to format 4. A failed load
                    // or conversion releases the bitmap and throws with its error text.
                    if (loaded && bitmap->GetFormat() != 25 && bitmap->GetFormat() != 4)
                        loaded = bitmap->Reformat(4) == 1;
                    if (!loaded) {
                        const std::string reason = bitmap->GetLastError() ? bitmap->GetLastError() : "";
                        bitmap->Release();
                        throw q3DError("Can't load %s: %s", path.c_str(), reason.c_str());
                    }
                    return bitmap;
                }
                return nullptr;
            };
            blinkSkin = load("_blink");
            firingSkin = load("_teeth");
            break;
        }
    }
}

// Remembers the position for ResetPosition; PlaceAt and MoveTo do not.
void Character::SetPosition(float x, float y, float z)
{
    position = Vector3(x, y, z);
    lastSetPosition = position;
}

void Character::ResetPosition()
{
    // A set position of (10, 0, 5) is restored as (10, 3, 5), three units up, and the respawn flag
    // is raised.
    position = lastSetPosition + Vector3(0.0f, 3.0f, 0.0f);
    respawned = true;
}

void Character::PlaceAt(float x, float y, float z)
{
    position = Vector3(x, y, z);
    // Clears the correction and glide timers, so no smoothing follows the jump.
    moveCorrectionTime = 0.0f;
    glideTime = 0.0f;
}

void Character::MoveTo(float x, float y, float z)
{
    position = Vector3(x, y, z);
    // With collision on, the body hangs radii.y below the character's point: radii.y 2.5 puts the
    // body node at y = -2.5.
    bodyNode.position = Vector3(0.0f, collides ? -radii.y : 0.0f, 0.0f);
}

Vector3 Character::GetPointInFront(float reach) const
{
    // The third row of the rotation, flattened onto the ground plane.
    Vector3 forward(rotation.m[6], 0.0f, rotation.m[8]);
    forward.Normalize();
    return position + forward * reach;
}

void Character::SetLoadoutNames(const char* const* names, int count)
{
    // Every slot is cleared first, so slots past count or given a null name stay empty.
    ClearLoadoutNames();
    for (int i = 0; i < std::min(count, kLoadoutCount); ++i) {
        if (names && names[i]) {
            // At most kLoadoutNameSize - 1 characters are copied; the terminator is written
            // explicitly because strncpy leaves none when the name fills the buffer.
            std::strncpy(loadoutNames[i], names[i], kLoadoutNameSize - 1);
            loadoutNames[i][kLoadoutNameSize - 1] = '\0';
        }
    }
}

void Character::ClearLoadoutNames()
{
    std::memset(loadoutNames, 0, sizeof loadoutNames);
}

const char* Character::GetLoadoutName(int index) const
{
    return index >= 0 && index < kLoadoutCount ? loadoutNames[index] : "";
}

void Character::SetAnimationSet(int set)
{
    // The controller is only told when the set actually changes.
    if (animation && set != animation->GetAnimationSet())
        animation->SetAnimationSet(set);
}

int Character::GetAnimationSet() const
{
    return animation ? animation->GetAnimationSet() : 0;
}

// ------------------------------------------------------------------------------------------------
// Lives, view, orientation

void Character::UseLife()
{
    // 255 stands for unlimited and 0 stays 0: lives of 3 become 2, while 255 is never counted
    // down.
    if (lives != 0 && lives != 255)
        --lives;
}

void Character::ResetLives()
{
    // Offline play gets 255, which UseLife never decreases; network games take the server's count.
    if (!IsNetworkGame()) {
        lives = 255;
        return;
    }
    lives = GetCharacterServerSettings().lives;
}

void Character::ResetHealth()
{
    health = 100;
    resetByte = false;
    overkill = 0;
    deathSettled = false;
}

void Character::AttachToModel(SceneNode* node)
{
    if (!node)
        return;
    // The node is reset so that it sits exactly at the attach node and follows aim and torso turn.
    node->position = Vector3();
    node->rotation = Matrix3();
    node->SetParent(&attachNode);
}

void Character::CycleViewMode()
{
    // Modes 0 and 1 swap; any other mode returns to savedViewMode and tells the squad command view
    // it was left (mode 2 goes back to whatever was saved).
    if (viewMode == 0)
        viewMode = 1;
    else if (viewMode == 1)
        viewMode = 0;
    else {
        viewMode = savedViewMode;
        RunningLevel::Command().LeftCommandView(this);
    }
}

void Character::GetHeadPosition(Vector3* out)
{
    if (!out)
        return;
    // Without a model or head bone the head is taken as five units above the character's point.
    if (!model || bones[Head] < 0) {
        *out = position + Vector3(0.0f, 5.0f, 0.0f);
        return;
    }
    Vector3 local;
    model->GetBonePosition(bones[Head], local);
    *out = model->world.TransformPoint(local);
}

bool Character::GetHeadOrientation(Matrix3& out)
{
    // Returns false and leaves out untouched when there is no head bone; otherwise the bone's
    // orientation is combined with the model's world orientation.
    if (!model || bones[Head] < 0)
        return false;
    Matrix3 bone;
    model->GetBoneOrientation(bones[Head], bone);
    Matrix3 body;
    body.FromMatrix4(model->world);
    out = bone * body;
    return true;
}

Vector3 Character::GetPelvisPosition()
{
    if (!model || bones[Pelvis] < 0)
        return position;
    Vector3 local;
    model->GetBonePosition(bones[Pelvis], local);
    return model->world.TransformPoint(local);
}

void Character::GetAimPoint(int aimKind, Vector3* point)
{
    if (!point)
        return;
    GetHeadPosition(point);
    // Kind 1 aims one unit below the head except for a prone character.
    if (aimKind == 1 && posture != Prone)
        point->y -= 1.0f;
    const Application* application = Application::Instance();
    const float frame = application ? application->GetFrameTime() : 0.0f;
    // Leads the point by one frame of horizontal motion: velocity (4, 0, 0) and a 0.05 s frame
    // move it 0.2 along x.
    point->x += velocity.x * frame;
    point->z += velocity.z * frame;
}

float Character::GetYaw() const
{
    Vector3 forward(rotation.m[6], 0.0f, rotation.m[8]);
    const float length = forward.Length();
    if (length <= 0.0f)
        return 0.0f;
    // The angle is measured from +z and takes the sign of x: forward (1, 0, 0) gives +π/2, (-1, 0,
    // 0) gives -π/2, and (0, 0, -1) gives -π because x is not positive.
    const float angle = std::acos(std::clamp(forward.z / length, -1.0f, 1.0f));
    return forward.x > 0.0f ? angle : 0.0f - angle; // +0.0 facing ahead, never -0.0
}

void Character::SetYaw(float radians)
{
    // A damaged network view must not reach the body's rotation.
    if (!std::isfinite(radians))
        return;
    // A turn about the vertical axis only; SetYaw replaces the whole rotation, so any tilt is
    // lost.
    rotation.FromAxisAngle(radians, Vector3(0.0f, 1.0f, 0.0f));
}

void Character::SetPitch(float radians)
{
    // A value past either limit (a network extrapolation can overshoot) is held at the limit.
    constexpr float kLimit = 1.5707964f;
    if (!std::isfinite(radians))
        return;
    // 2.0 is held at 1.5707964 (π/2) and -2.0 at -1.5707964; a non-finite value leaves the pitch
    // unchanged.
    pitch = std::clamp(radians, -kLimit, kLimit);
}

void Character::RebuildAimRotation()
{
    // Pitch about x, then the torso turn about y; this must run after pitch or torsoYaw change, as
    // Load does.
    aimNode.rotation.FromAxisAngle(pitch, Vector3(1.0f, 0.0f, 0.0f));
    if (torsoYaw != 0.0f) {
        Matrix3 turn;
        turn.FromAxisAngle(torsoYaw, Vector3(0.0f, 1.0f, 0.0f));
        aimNode.rotation = aimNode.rotation * turn;
    }
}

// ------------------------------------------------------------------------------------------------
// Steadiness

void Character::UpdateSteadiness(float t)
{
    // A locked action holds steadiness at zero.
    if (actionLocked) {
        steadiness = 0.0f;
        return;
    }
    // Controller 2 is the computer: its steadiness is never worn down by turning and recovers at
    // one per second.
    const bool computer = GetController() == 2;
    if (!computer) {
        float sway = 0.0f;
        const float a = GetTurnInputX();
        const float b = GetTurnInputY();
        if (a * a + b * b != 0.0f)
            sway += std::sqrt(a * a + b * b) * steadiness * 0.2f;
        if (sway > 0.0001f) {
            // Below a tenth of a second the wear is scaled by 10t: sway 0.2 at t = 0.016 takes
            // away 0.032.
            const float h = 10.0f * t > 1.0f ? sway : sway * 10.0f * t;
            steadiness -= h;
        }
    }
    // Moving shakes every aim, the computer's too.
    if (velocity.LengthSquared() > 0.01f)
        steadiness = std::min(steadiness, running ? 0.25f : 0.75f);
    // Weight slows recovery: a carried weight of 20 gives (0.1 + 1) × 0.6 = 0.66, so a 0.016 s
    // frame adds about 0.024.
    const float divisor = computer ? 1.0f : (GetCarriedWeight() * 0.005f + 1.0f) * 0.6f;
    steadiness += t / divisor;
    steadiness = std::clamp(steadiness, 0.0f, 1.0f);
}

void Character::ReduceSteadiness(float amount)
{
    // Not clamped here; the next UpdateSteadiness clamps to 0..1.
    if (GetController() != 2)
        steadiness -= amount;
}

// ------------------------------------------------------------------------------------------------
// The saved block

void Character::Save(SaveStream* stream)
{
    // Version 2 must match Load's ExpectVersion, and every field below must keep the order in
    // which Load reads it.
    stream->WriteUInt8(2);
    GameObject::Save(stream);
    stream->WriteUInt8(lives);
    stream->WriteVector3(position);
    stream->WriteFloat(GetYaw());
    stream->WriteFloat(pitch);
    stream->WriteFloat(torsoYaw);
    stream->WriteInt32(moveMode);
    for (bool flag : {collides, drawBody, gravity, postureLocked, turnLocked, alerted})
        stream->WriteBool(flag);
    stream->WriteBool(resetByte);
    stream->WriteInt32(roles);
    stream->WriteInt32(activationTrigger);
    stream->WriteVector3(moveInput);
    stream->WriteFloat(turnAngle);
    stream->WriteVector3(velocity);
    stream->WriteFloat(turnRate);
    stream->WriteFloat(fallRate);
    stream->WriteBool(running);
    stream->WriteInt32(posture);
    // A vehicle the character drives is the level's, not his: the level saves it with its own
    // block, which names its driver and seats him again when loaded; no item factory makes one.
    std::vector<CarriedItem*> carried;
    // Vehicles are left out of the saved inventory.
    for (CarriedItem* item : inventory)
        if (item->category != CarriedItem::Vehicle)
            carried.push_back(item);
    // All names and held flags come before any item's own block, because Load builds the whole
    // inventory before items read their blocks.
    stream->WriteInt32(std::int32_t(carried.size()));
    for (CarriedItem* item : carried) {
        stream->WriteText(item->name, CarriedItem::kNameSize);
        stream->WriteBool(item == heldItem);
    }
    for (CarriedItem* item : carried)
        item->Save(stream);
    stream->WriteInt32(animation ? animation->GetAnimationSet() : 0);
    for (int c : kSavedChannels) {
        const AnimationController::Channel* channel = animation ? animation->GetChannel(c) : nullptr;
        // A missing channel writes the idle marker -1, variation 255 and time -1, which Load
        // skips.
        if (!channel) {
            stream->WriteInt32(-1);
            stream->WriteUInt8(255);
            stream->WriteFloat(-1.0f);
            continue;
        }
        stream->WriteInt32(channel->playing);
        // An idle channel saves variation 255, which Load treats as no forced variation.
        stream->WriteUInt8(channel->playing >= 0 ? std::uint8_t(channel->variation) : 255);
        stream->WriteFloat(animation->GetChannelClock(c));
    }
    // The first channel's loop byte, speed and weight; zeros without channels (never read back
    // then, but a block is the same bytes each time it is written).
    const AnimationController::Channel* first = animation ? animation->GetChannel(0) : nullptr;
    stream->WriteBool(first ? first->loop : false);
    stream->WriteFloat(first ? first->speed : 0.0f);
    stream->WriteFloat(first ? first->weight : 0.0f);
    stream->WriteInt32(viewMode);
    stream->WriteFloat(attachOffset);
    stream->WriteInt32(previousAction);
    stream->WriteInt32(currentAction);
    stream->WriteBool(actionLocked);
    stream->WriteInt32(lastHitBone);
    stream->WriteVector3(lastHitPoint);
    stream->WriteFloat(burnTime);
    stream->WriteFloat(stunTime);
    stream->WriteUInt16(burnerID);
}

void Character::Load(SaveStream* stream)
{
    // The block is applied as it is read, and an inventory item's own block may be refused half
    // way: the character's block as it stood is put back when anything in it fails.
    BlockSnapshot before(kSnapshotBytes, [this](SaveStream* out) { Character::Save(out); });
    // The same lambda reads the new block and, on failure, the snapshot; it applies each field as
    // it reads it.
    const auto read = [this](SaveStream* in) {
        in->ExpectVersion(2, "Incorrection version number in Character block");
        GameObject::Load(in);
        lives = in->ReadUInt8();
        const Vector3 where = in->ReadVector3("position");
        const float yaw = in->ReadFloat("yaw");
        const float loadedPitch = in->ReadFloat("pitch");
        const float loadedTorso = in->ReadFloat("torso turn");
        position = where;
        SetYaw(yaw);
        SetPitch(loadedPitch);
        torsoYaw = loadedTorso;
        // Rebuilds the aim node from the pitch and torso turn just read.
        RebuildAimRotation();
        moveMode = in->ReadInRange(0, 2, "movement mode");
        collides = ReadFlag(in, "collision");
        drawBody = ReadFlag(in, "drawn body");
        gravity = ReadFlag(in, "gravity");
        postureLocked = ReadFlag(in, "posture lock");
        turnLocked = ReadFlag(in, "turn lock");
        alerted = ReadFlag(in, "alert");
        resetByte = ReadFlag(in, "reset");
        const std::uint32_t rolesAt = in->position;
        // Any bit outside 0xFF fails the load; 0x100 is refused with its offset.
        roles = in->ReadInt32();
        if (roles & ~kKnownRoles)
            throw q3DError("Character block: the roles 0x%x at offset %u hold unknown bits", unsigned(roles), rolesAt);
        activationTrigger = in->ReadInRange(-1, INT32_MAX, "activation trigger");
        moveInput = in->ReadVector3("movement");
        turnAngle = in->ReadFloat("turn angle");
        // A speed, not a place: finite, but not bounded by the world's reach as positions are (a
        // host's soldier thrown by a long frame can outrun it, and his join must still load).
        velocity.x = in->ReadFloat("velocity");
        velocity.y = in->ReadFloat("velocity");
        velocity.z = in->ReadFloat("velocity");
        turnRate = in->ReadFloat("turn rate");
        fallRate = in->ReadFloat("fall rate");
        running = ReadFlag(in, "running");
        posture = in->ReadInRange(0, 2, "posture");
        // Radii follow the posture just read, so collision matches it.
        SetRadiiForPosture();

        // The inventory is rebuilt from the type names; an unknown name fails the load (naming it)
        // rather than reading the following blocks out of line.
        const std::int32_t count = in->ReadCount(256, "inventory items", CarriedItem::kNameSize + 1);
        std::vector<std::pair<std::string, bool>> entries;
        entries.reserve(std::size_t(count));
        for (std::int32_t i = 0; i < count; ++i) {
            char name[CarriedItem::kNameSize];
            in->ReadText(name, CarriedItem::kNameSize);
            const bool held = ReadFlag(in, "held item");
            entries.emplace_back(name, held);
        }
        // A vehicle he drives is left, not deleted with the inventory: the level owns it, and its
        // own block seats its saved driver.
        for (CarriedItem* item : std::vector<CarriedItem*>(inventory))
            if (item->category == CarriedItem::Vehicle)
                DropItem(item, position);
        // The held item is cleared before the inventory may be deleted.
        SelectItem(nullptr);
        // Items of the saved types in the saved order are kept and read their blocks in place;
        // otherwise the inventory is made anew.
        bool sameTypes = entries.size() == inventory.size();
        for (std::size_t i = 0; sameTypes && i < entries.size(); ++i)
            sameTypes = entries[i].first ==
                        std::string_view(inventory[i]->name, strnlen(inventory[i]->name, CarriedItem::kNameSize));
        if (!sameTypes) {
            DeleteInventory();
            // Every item is made before any is taken, so an unknown name leaves no half inventory.
            std::vector<std::unique_ptr<CarriedItem>> created;
            for (const auto& entry : entries)
                created.emplace_back(CreateCarriedItem(entry.first.c_str()));
            // Forced pick-ups go to the front: take them from the last so the saved order stands.
            for (std::size_t i = created.size(); i-- > 0;)
                PickUpItem(created[i].release(), true);
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // When several entries are flagged, the last one selected stands.
            if (entries[i].second)
                SelectItem(inventory[i]);
        }
        // Each item reads its block in inventory order, which is the order Save wrote them in.
        for (CarriedItem* item : inventory)
            item->Load(in);

        // -1 is allowed and means the set is left unchanged below.
        const std::int32_t set =
            in->ReadInRange(-1, animation ? animation->GetSetCount() - 1 : kMaxAnimationSets - 1, "animation set");
        const int animations = animation ? animation->GetAnimationCount() : kAnimationCount;
        struct SavedChannel {
            int animation;
            int variation;
            float time;
        };
        SavedChannel saved[8];
        for (SavedChannel& channel : saved) {
            channel.animation = in->ReadInRange(-1, animations - 1, "channel's animation");
            const std::uint32_t variationAt = in->position;
            channel.variation = in->ReadUInt8();
            // Only 255 (none) or a variation below kMaxVariations is accepted.
            if (channel.variation != 255 && channel.variation >= kMaxVariations)
                throw q3DError("Character block: the variation %d at offset %u is out of range", channel.variation,
                               variationAt);
            channel.time = in->ReadFloat("animation time");
        }
        const bool firstLoop = ReadFlag(in, "first channel's loop");
        const float firstSpeed = in->ReadFloat("animation speed");
        const float firstWeight = in->ReadFloat("animation weight");
        if (animation) {
            if (set >= 0) {
                // The saved game holds no fading animations: those of the game it replaces stop at
                // once rather than fade out over it (and pile up when loads follow each other
                // without a frame between).
                animation->StopAll(0.0f);
                animation->SetAnimationSet(set);
            }
            // A channel saved playing gets its animation requested again, with its saved variation
            // forced for one play and its clock resumed; a time of 0 or less starts from the
            // beginning.
            for (int i = 0; i < 8; ++i) {
                AnimationController::Channel* channel = animation->GetChannel(kSavedChannels[i]);
                if (!channel || saved[i].animation < 0)
                    continue;
                channel->requested = saved[i].animation;
                if (saved[i].variation != 255)
                    channel->forcedVariationOnce = saved[i].variation;
                if (saved[i].time > 0.0f)
                    channel->startOffset = saved[i].time;
            }
            if (AnimationController::Channel* first = animation->GetChannel(0)) {
                first->loop = firstLoop;
                animation->SetChannelSpeed(0, firstSpeed);
                animation->SetChannelWeight(0, firstWeight);
            }
        }
        viewMode = in->ReadInRange(0, 2, "view mode");
        // Only the current player keeps the saved view mode; every other character is set to 1.
        if (RunningLevel::Scene().CurrentPlayer() != this)
            viewMode = 1;
        attachOffset = in->ReadFloat("attachment offset");
        previousAction = in->ReadInRange(-1, kActionCount - 1, "previous action");
        const int loadedAction = in->ReadInRange(-1, kActionCount - 1, "current action");
        // The earlier action restarts to bring back its animations.
        if (previousAction >= 0)
            StartAction(previousAction, false);
        // Restarting the earlier action makes it the current one: the saved current action stands.
        currentAction = loadedAction;
        // Nor does the restart play what a channel did not (a driver's body plays nothing at the
        // wheel): a channel saved idle is idle.
        if (animation) {
            for (int i = 0; i < 8; ++i)
                if (saved[i].animation < 0 && animation->GetChannel(kSavedChannels[i]))
                    animation->StopChannel(kSavedChannels[i], 0.0f);
        }
        actionLocked = ReadFlag(in, "action lock");
        const std::uint32_t boneAt = in->position;
        lastHitBone = in->ReadInt32();
        const int boneLimit = model ? model->GetBoneCount() : kMaxBones;
        // kHeldItemBone, -1 or an index below the model's bone count are accepted.
        if (lastHitBone != kHeldItemBone && (lastHitBone < -1 || lastHitBone >= boneLimit))
            throw q3DError("Character block: the hit bone %d at offset %u is out of range", lastHitBone, boneAt);
        lastHitPoint = in->ReadVector3("hit point");
        burnTime = in->ReadFloat("burn time");
        stunTime = in->ReadFloat("stun time");
        burnerID = in->ReadUInt16();
        // The negated test also catches NaN: a burn time of -1 or NaN becomes 0 and puts out the
        // fire.
        if (!(burnTime > 0.0f)) {
            burnTime = 0.0f;
            Extinguish();
        } else {
            SetOnFire(burnTime, burnerID);
        }
        loadCountdown = 0.4f;
    };
    try {
        read(stream);
    } catch (...) {
        // Reads the snapshot taken before the load back through the same lambda, then rethrows the
        // original error.
        SaveStream back = before.Reader();
        read(&back);
        throw;
    }
}
