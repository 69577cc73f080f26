/*
 * Implements the squad soldier. Construction loads its model, voice set, sensor and three
 * positional sounds. Destruction releases the shared voices once no other squad-kind character
 * remains, and detaches the soldier from its roster and the sway watch. Incoming damage passes
 * through `ScaleDamage` before the base class applies it, followed by voice lines and campaign
 * statistics. `Die` counts a death in the campaign at most once while `deathCounted` stays set.
 * `Save` and `Load` share one field order, and `Load` reads the whole block before re-linking
 * squad, formation and camera.
 */
#include "characters/player/Player.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "characters/ai/AIMissionServices.h"
#include "characters/objects/CarriedItem.h"
#include "characters/ai/Formation.h"
#include "characters/enemy/EnemyEvents.h"
#include "characters/level/LevelScene.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/RunningLevel.h"
#include "characters/player/PlayerVoices.h"
#include "characters/player/SquadCommandView.h"
#include "characters/player/PlayerControls.h"
#include "characters/player/SquadRecords.h"
#include "characters/level/CampaignStatistics.h"
#include "characters/player/GameModeNotices.h"
#include "characters/level/RunningLevel.h"
#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFile.h"
#include "engine/serial/SaveStream.h"
#include "media/Sound3D.h"
#include "renderer/Device.h"
#include "world/World.h"
#include "world/props/PropClasses.h"

namespace {

// Returns null when there is no sound system and throws when the file fails to load. Looping
// sounds get a loop count of 0; the others keep their default.
std::unique_ptr<Sound3D> LoadLoopSound(const char* path, float maximum, float minimum, bool loop)
{
    SoundSystem* system = Application::Instance()->GetSoundSystem();
    if (!system)
        return nullptr;
    auto sound = std::make_unique<Sound3D>();
    if (sound->Create(system, path) < 0)
        throw q3DError("Can't load %s: %s", path, sound->GetErrorText());
    sound->SetDistances(maximum, minimum, Sound::NoPlay);
    if (loop)
        sound->SetLoopCount(0, Sound::NoPlay);
    return sound;
}

} // namespace

Player* AsPlayer(Character* character)
{
    // The kind is checked first, so only squad-kind characters are cast.
    return character && character->kind == Character::SquadKind ? dynamic_cast<Player*>(character) : nullptr;
}

std::string Player::ResolveModelName(const char* modelName)
{
    const std::string name = modelName ? modelName : "";
    char path[512];
    // Named as the body loads it, so that the look finds the file as it is named on disk.
    std::snprintf(path, sizeof path, "%s_LOD1.gr2", name.c_str());
    // A null or empty name, or one without its level-1 model file, yields `kFallbackModel`.
    return !name.empty() && PackFileCanOpen(path) ? name : std::string(kFallbackModel);
}

Player::Player(int slot, int controllerValue, SquadRoster* squadRoster, const char* const* loadout,
               const char* modelName)
{
    yawRateRing.Clear();
    pitchRateRing.Clear();
    normalFieldOfView = RunningLevel::Controls().CameraFieldOfView();
    kind = SquadKind;
    ResetLives();
    if (loadout)
        SetLoadoutNames(loadout, kLoadoutCount);

    // For example, slot 12 is stored as slot 2 with `highSlot` set to 1.
    if (slot >= 10) {
        slot -= 10;
        highSlot = 1;
    }
    squadSlot = slot;
    controller = controllerValue;
    squad = squadRoster;

    LoadAnimationInfo();
    LoadModel(Application::Instance()->GetDevice(), ResolveModelName(modelName).c_str());

    // A voice set below the first is as wrong as one beyond the last: the roster is broken.
    const int voice = RunningLevel::Records().VoiceSet(squadSlot);
    // A negative set is never passed to `LoadIfNeeded`.
    if (voice >= 0)
        PlayerVoices::LoadIfNeeded(voice);
    if (voice < 0 || voice >= PlayerVoices::GetSetCount())
        throw q3DError("Invalid voice index for character %s", RunningLevel::Records().PlayerName(squadSlot).c_str());

    alerted = true;
    Character::StartAction(0, false);
    moveInput = Vector3();
    turnAngle = 0.0f;
    collides = true;
    gravity = true;
    noCulling = true;

    // Remote clients read the sensor from the multiplayer data tree.
    LoadSensor(IsNetworkRemoteClient() ? "MultiTXT/GameData/AI/playerAI.sns" : "GameData/AI/playerAI.sns");

    wadingSound = LoadLoopSound("Sound/wadingLP.wav", 300.0f, 35.0f, true);
    swimmingSound = LoadLoopSound("Sound/swimmingLP.wav", 300.0f, 35.0f, true);
    fatigueSound = LoadLoopSound("Sound/fatigued.wav", 200.0f, 40.0f, false);
}

Player::~Player()
{
    bool squadLeft = false;
    // The voices are shared by all squad soldiers, so they are released only when this is the last
    // one in the scene.
    for (Character* other : RunningLevel::Scene().Characters()) {
        if (other != this && other && other->kind == SquadKind)
            squadLeft = true;
    }
    if (!squadLeft)
        PlayerVoices::Release();
    if (squad)
        squad->RemoveMember(this);
    // The sway watch points at this soldier's `position`, so it is cleared before that member goes
    // away.
    if (World* world = World::Current(); world && world->swayWatch.point == &position)
        SwayProxProp::SetWatchedPoint(nullptr);
}

// A negative set number from the records is answered as set 0.
int Player::GetVoiceSet() const { return std::max(0, RunningLevel::Records().VoiceSet(squadSlot)); }

// --- small overrides ---

float Player::GetCarriedWeight()
{
    float total = 0.0f;
    for (CarriedItem* item : inventory)
        total += item ? item->GetWeight() : 0.0f;
    return total;
}

float Player::GetSteadiness() const { return stamina < 10.0f ? steadiness * 0.8f : steadiness; }

float Player::GetSkill(int index) { return RunningLevel::Statistics().SquadSkill(squadSlot, index); }

float Player::GetAccuracyAdjustment()
{
    // The soldier the local human controls is never adjusted. Other members take the mission's
    // ally stat for difficulty 0, 1 or 2, and any other difficulty gives 1.0.
    if (RunningLevel::Scene().CurrentPlayer() == this)
        return 1.0f;
    switch (MissionDifficulty()) {
    case 0: return MissionAIStat("allyaccadjeasy", 1.0f);
    case 1: return MissionAIStat("allyaccadjmed", 1.0f);
    case 2: return MissionAIStat("allyaccadjhard", 1.0f);
    default: return 1.0f;
    }
}

int Player::CountArrivedSquadmates()
{
    int arrived = 0;
    // Without a squad, none have arrived.
    for (int i = 0; squad && i < squad->GetMemberCount(); ++i) {
        const Player* member = squad->GetMember(i);
        if (member && member != this && member->order == OrderMoveFinished)
            ++arrived;
    }
    return arrived;
}

bool Player::StartAction(int action, bool force)
{
    // Action 21 is refused for squad soldiers during the tutorial.
    if (action == 21 && kind == SquadKind && RunningLevel::Scene().IsTutorial())
        return false;
    return Character::StartAction(action, force);
}

void Player::ResetLives()
{
    if (!IsNetworkGame())
        lives = 255;
    else
        lives = GetCharacterServerSettings().lives;
}

void Player::SetSquadNumber(std::int16_t number)
{
    if (number < -1 || number > 31) {
        LogToEngine("Squad number %d ignored", int(number));
        return;
    }
    squadNumber = number;
}

void Player::SetTeam(int newTeam)
{
    if (newTeam < 1 || newTeam > 8) {
        LogToEngine("Team %d ignored", newTeam);
        return;
    }
    team = std::uint8_t(newTeam);
}

// --- damage and death ---

int Player::ScaleDamage(int amount)
{
    const CarriedItem* held = GetHeldItem();
    // Damage taken while holding a vehicle item bypasses every scaling below.
    if (held && held->category == CarriedItem::Vehicle)
        return amount;
    const int difficulty = MissionDifficulty();
    if (difficulty == 0)
        amount /= 2;
    else if (difficulty == 2)
        amount *= 2;
    const Options* options = RunningLevel::Settings();
    // Example: 100 at difficulty 2 becomes 200, the realism option at 0 caps it to min(40, 25) =
    // 25, and a toughness of 2 leaves (1 − 0.4) × 25 = 15.
    if (options && options->GetOption(Options::DamageRealism) == 0)
        amount = std::min(int(float(amount) * 0.2f), 25);
    // A toughness override of -1 means none, so skill 7 is used instead.
    const float toughness = toughnessOverride != -1.0f ? toughnessOverride : GetSkill(7);
    // A toughness above 5 would turn the hit into healing.
    return std::max(0, int((1.0f - 0.2f * toughness) * float(amount)));
}

void Player::TakeDamage(int amount, const Vector3& point, const Vector3& direction, HitResult* record, int weaponID,
                        int attackerID, bool shortForm)
{
    // Only a client of another machine's server leaves this to the host; the host's own squad is
    // under fire and speaks like a squad alone.
    if (!IsNetworkRemoteClient())
        underFire = 1;
    // The under-fire mark is set before this check, so it is also set in the tutorial and on the
    // dead.
    if (RunningLevel::Scene().IsTutorial() || health <= 0)
        return;
    amount = ScaleDamage(amount);
    const int oldHealth = health;
    Character::TakeDamage(amount, point, direction, record, weaponID, attackerID, shortForm);

    bool voiced = !IsNetworkRemoteClient();
    if (!voiced) {
        auto* source = dynamic_cast<CarriedItem*>(GameObject::GetByID(std::int16_t(weaponID)));
        // On a remote client, a soldier speaks only when the hit came from an item held by a
        // locally human-controlled character.
        voiced = source && source->owner && source->owner->GetController() == 0;
    }
    if (voiced && !IsRiding()) {
        // The death line plays only on the hit that moves health from above 0 to 0 or below;
        // otherwise the damage line plays unless the hit was a burn.
        if (oldHealth > 0 && health <= 0)
            PlayerVoices::Play(PlayerVoices::Death, GetVoiceSet(), position);
        else if (!burnDamage)
            PlayerVoices::Play(PlayerVoices::Damage, GetVoiceSet(), position);
    }

    // A hit from 120 to 80 crosses 100, and one from 60 to 40 crosses 50.
    const bool crossed = (oldHealth > 99 && health < 100) || (oldHealth > 49 && health < 50);
    if (crossed && !burnDamage) {
        bool mateNear = false;
        if (SquadRoster* current = RunningLevel::Command().CurrentSquadRoster()) {
            for (int i = 0; i < current->GetMemberCount(); ++i) {
                Character* mate = current->GetMember(i);
                // A living mate counts as near within a distance of 100 (10000 squared).
                if (mate && mate != this && mate->health > 0 && (mate->position - position).LengthSquared() < 10000.0f)
                    mateNear = true;
            }
        }
        if (mateNear)
            PlayerVoices::Play2D(PlayerVoices::Command, GetVoiceSet(), PlayerVoices::Volume());
    }

    if (RunningLevel::Statistics().CampaignActive()) {
        // The hit soldier's slot adds the damage to stat 8 and loses 0.05 morale per point; each
        // other slot loses 0.01 per point.
        for (int slot = 0; slot < 4; ++slot) {
            if (slot == squadSlot) {
                RunningLevel::Statistics().CampaignAddStat(8, float(amount));
                RunningLevel::Statistics().CampaignAddMorale(slot, -0.05f * float(amount));
                RunningLevel::Statistics().CampaignClearBonusFlags();
            } else {
                RunningLevel::Statistics().CampaignAddMorale(slot, -0.01f * float(amount));
                RunningLevel::Statistics().CampaignClearSquadBonusFlag();
            }
        }
    }
    // Cleared after use, so a following hit counts as a burn only if it is marked again.
    burnDamage = 0;
}

bool Player::Die(bool notify, int killerID, int weapon, const char* weaponName)
{
    if (health <= 0)
        diedWhileControlled = RunningLevel::Scene().CurrentPlayer() == this ? 1 : 0;
    // A death without notification while health is still positive is reported to the game mode and
    // voiced here, since no hit has done so.
    if (!notify && health > 0) {
        RunningLevel::GameMode().PlayerDamaged(this);
        PlayerVoices::Play(PlayerVoices::Death, GetVoiceSet(), position);
    }
    // A soldier killed by a hit or by fire comes here with his health already spent, so the
    // campaign counts every death that takes effect on this machine, once, whatever the health.
    // A networked death that waits for its report is counted when the report arrives.
    const bool deferred = notify && IsNetworkGame();
    if (!deferred && !deathCounted) {
        deathCounted = true;
        if (RunningLevel::Statistics().CampaignActive()) {
            // A squad soldier's death adds stat 5 for its own slot; each other slot adds stat 6
            // and loses 2 morale.
            for (int slot = 0; slot < 4; ++slot) {
                if (slot == squadSlot) {
                    RunningLevel::Statistics().CampaignAddStat(5, 1.0f);
                } else {
                    RunningLevel::Statistics().CampaignAddMorale(slot, -2.0f);
                    RunningLevel::Statistics().CampaignAddStat(6, 1.0f);
                }
            }
        }
    }
    // The direct turn and zoom are cleared before the base class handles the death.
    directTurnTime = 0.0f;
    zoomed = 0;
    return Character::Die(notify, killerID, weapon, weaponName);
}

// --- voices ---

void Player::SayVoiceLine()
{
    const int set = GetVoiceSet();
    if (PlayerVoices::GetSampleCount(PlayerVoices::Kill, set) == 0)
        return;
    if (PlayerVoices::IsPlaying(PlayerVoices::Kill, set, voiceHandle))
        return;
    // A soldier alone in his squad, or without one, says no kill line.
    if (!squad || squad->GetMemberCount() < 2)
        return;
    voiceHandle = PlayerVoices::Play(PlayerVoices::Kill, set, position);
}

// --- squad membership ---

void Player::JoinSquad(Player* member)
{
    if (!member || !member->squad || member == this)
        return;
    // Nothing changes unless the roster accepts the new member.
    if (!member->squad->AddMember(this))
        return;
    squad = member->squad;
    JoinFormationOf(member);
    position.y += kSquadLift;
    collides = true;
    gravity = true;
    // The squad number and team are taken from the member joined, so the whole squad shares them.
    squadNumber = member->squadNumber;
    team = member->team;
    joinNearestSquad = 0;
    order = OrderFollow;
    SetOrder(OrderFollow);
}

void Player::LeaveSquad()
{
    if (formationLink)
        LeaveFormation();
    // Marks the soldier to join the nearest squad again, and sets its squad number to none.
    joinNearestSquad = 1;
    if (squad)
        squad->RemoveMember(this);
    squad = nullptr;
    squadNumber = -1;
}

// --- the saved block ---

void Player::Save(SaveStream* stream)
{
    Soldier::Save(stream);
    // The field order here must match `Load`'s reads exactly.
    stream->WriteUInt8(kBlockVersion);
    stream->WriteInt16(squadNumber);
    // A soldier without a squad is saved with `GameObject::NoID`.
    stream->WriteUInt16(squad ? std::uint16_t(squad->GetID()) : GameObject::NoID);
    stream->WriteUInt8(mapProperty);
    stream->WriteInt32(order);
    stream->WriteInt32(fireMode);
    stream->WriteInt32(joinTrigger);
    stream->WriteUInt8(joinNearestSquad);
    stream->WriteFloat(stamina);
    stream->WriteFloat(normalFieldOfView);
}

void Player::Load(SaveStream* stream)
{
    Soldier::Load(stream);
    // The whole block is read before any of it is applied, so a short block changes nothing here.
    stream->ExpectVersion(kBlockVersion, "Incorrection version number in Player block");
    const std::int16_t loadedSquadNumber = stream->ReadInt16();
    const std::uint16_t squadID = stream->ReadUInt16();
    const std::uint8_t loadedProperty = stream->ReadUInt8();
    const int loadedOrder = stream->ReadInt32();
    const int loadedFireMode = stream->ReadInt32();
    const int loadedJoinTrigger = stream->ReadInt32();
    const std::uint8_t loadedJoinNearest = stream->ReadUInt8();
    const float loadedStamina = stream->ReadFloat("stamina");
    const float loadedFieldOfView = stream->ReadFloat("field of view");

    SquadRoster* loadedSquad =
        squadID == GameObject::NoID ? nullptr : dynamic_cast<SquadRoster*>(GameObject::GetByID(std::int16_t(squadID)));
    // Leaves any other squad first, so the soldier is never a member of two.
    if (squad && squad != loadedSquad)
        squad->RemoveMember(this);
    squad = loadedSquad;
    squadNumber = loadedSquadNumber;
    // `Contains` is checked first, so a soldier already in the roster is not added a second time.
    if (squad && (squad->Contains(this) || squad->AddMember(this))) {
        // The order held before the block is read decides (a soldier just built follows).
        if (order != OrderHoldPosition && !formationLink) {
            // The soldier joins the formation of the first other member that has one.
            for (int i = 0; i < squad->GetMemberCount(); ++i) {
                auto* first = dynamic_cast<AI*>(squad->GetMember(i));
                if (first && first != this && first->formationLink) {
                    JoinFormationOf(first);
                    break;
                }
            }
        }
        // Lifted clear of the ground, so that no saved foothold leaves it inside the ground; from
        // here it collides and falls back onto it.
        position.y += kSquadLift;
        collides = true;
        gravity = true;
        // A squad led by another squad soldier overrides the saved squad number and team with that
        // member's.
        if (Player* first = AsPlayer(squad->GetMember(0)); first && first != this) {
            squadNumber = first->squadNumber;
            team = first->team;
        }
    } else {
        squad = nullptr;
        // A squadless soldier is left without collision and gravity.
        collides = false;
        gravity = false;
        if (formationLink)
            LeaveFormation();
        squadNumber = -1;
    }
    mapProperty = loadedProperty;
    order = loadedOrder;
    fireMode = loadedFireMode;
    // A pending move order is reissued, so that it restarts toward the stored destination.
    if (order == OrderMoveToPoint)
        OrderMoveTo(destination.destination);
    joinTrigger = loadedJoinTrigger;
    joinNearestSquad = loadedJoinNearest;
    stamina = loadedStamina;
    normalFieldOfView = loadedFieldOfView;
    // The zoom is reset, and the camera's field of view is restored to the saved normal one.
    zoomed = 0;
    attachOffset = 7.0f;
    cameraSideOffset[0] = cameraSideOffset[1] = 0.0f;
    RunningLevel::Controls().SetCameraFieldOfView(normalFieldOfView);
}

// --- drawing ---

bool Player::Draw(Device* drawDevice)
{
    // The attachment node takes the rotation from the upper 3×3 of the world matrix, placed 0.4
    // below the body's origin.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            attachmentNode.rotation(row, column) = world(row, column);
    }
    const Vector3 at = world.GetTranslation();
    attachmentNode.position = Vector3(at.x, at.y - 0.4f, at.z);
    attachmentNode.Update(lastFrameTime);
    if (RunningLevel::Enemies().IsRouteDebug() && pathFollower.current) {
        for (const PtrListNode* node = pathFollower.current->GetHead(); node; node = node->next)
            RunningLevel::Enemies().DrawRouteMarker(drawDevice, PathPosition(node) + Vector3(0.0f, 1.0f, 0.0f));
    }
    const bool drawn = Character::Draw(drawDevice);
    // The formation slots' debug markers, once a frame with the soldier the player controls.
    if (this == RunningLevel::Scene().CurrentPlayer())
        DrawFormationMarkers(drawDevice);
    // In the command view, a drag draws its rectangle only once the cursor has moved more than 10
    // pixels on both axes. The edges alternate between two colours.
    if (viewMode == 2 && dragStartX != -1) {
        int x = 0, y = 0;
        Application::Instance()->GetCursorPos(&x, &y);
        if (std::abs(x - dragStartX) > 10 && std::abs(y - dragStartY) > 10) {
            const float x0 = float(dragStartX), y0 = float(dragStartY), x1 = float(x), y1 = float(y);
            constexpr std::uint32_t kEdge = 0xFFFFCF99;   // (1.0, 0.81, 0.6)
            constexpr std::uint32_t kCorner = 0xFFFFD9A6; // (1.0, 0.85, 0.65)
            RunningLevel::Command().DrawRectangle(x0, y0, x1, y0, kEdge);
            RunningLevel::Command().DrawRectangle(x1, y0, x1, y1, kCorner);
            RunningLevel::Command().DrawRectangle(x1, y1, x0, y1, kEdge);
            RunningLevel::Command().DrawRectangle(x0, y1, x0, y0, kCorner);
        }
    }
    if (drawDevice) {
        const Matrix4 identity;
        // With an identity world transform, the point 3 below the soldier is projected straight
        // into `screenAnchor`.
        drawDevice->SetWorldTransform(&identity);
        Vector3 anchor = position;
        anchor.y -= 3.0f;
        Vector4 screen;
        drawDevice->TransformPoint(&screen, &anchor);
        screenAnchor[0] = screen.x;
        screenAnchor[1] = screen.y;
        screenAnchor[2] = screen.z;
        screenAnchor[3] = screen.w;
    }
    return drawn;
}
