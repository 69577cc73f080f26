/*
 * The airstrike radio item. ReadDefinition reads a block of definition lines whose length depends
 * on the variant count in its sixth line, and turns them into AirStrikeRadioLines. Select refuses
 * while any scheduled event runs; otherwise it plays the radio and prompts. BeginUse calls
 * CallStrike, which checks the campaign allowance or the radio's own count, builds an order from
 * the aim point and the owner's facing, and flies it here. CallStrike then sends the order to the
 * network and hands the owner back the previous item.
 */
#include "items/events/AirStrikeItem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <strings.h>

#include "app/framework/Application.h"
#include "characters/body/Character.h"
#include "characters/level/LevelScene.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/RunningLevel.h"
#include "items/DefinitionLines.h"
#include "engine/core/LocalRandom.h"
#include "engine/core/EngineLog.h"
#include "engine/font/BitmapFont.h"
#include "engine/sprite/Sprite.h"
#include "engine/core/q3DError.h"
#include "engine/serial/SaveStream.h"
#include "items/ItemDefinition.h"
#include "items/ItemMessages.h"
#include "items/ItemServices.h"
#include "items/events/AirStrike.h"
#include "items/explosives/ExplosivesLevel.h"
#include "items/events/ScheduledEvent.h"
#include "items/projectiles/Flight.h"
#include "media/Sound3D.h"
#include "world/PickResult.h"
#include "world/World.h"

namespace {

constexpr int kFixedLines = 6;   // bone, held model, radio, chatter, refusal, variant count
constexpr int kTrailingLines = 15; // bomber model .. campaign allowance
constexpr int kMaxVariants = 3;
constexpr int kLineSize = 128; // a line's characters with its terminator

// Text that parses as infinity or NaN is logged and read as 0. Text with no number already gives 0
// from atof.
float FloatLine(const std::string& text, const char* path, const char* what)
{
    const float value = float(std::atof(text.c_str()));
    if (std::isfinite(value))
        return value;
    LogToEngine("%s: the airstrike %s %s is not a number; 0 is used", path, what, text.c_str());
    return 0.0f;
}

// Text with no number gives 0. The long is cut to 32 bits.
std::int32_t IntLine(const std::string& text) { return std::int32_t(std::strtol(text.c_str(), nullptr, 10)); }

void CopyName(char (&field)[AirStrikeOrder::kNameSize], const std::string& text)
{
    CopyBounded(field, text);
}

// A campaign outside multiplayer keeps the allowance of strikes; otherwise each radio's own count
// is it.
bool CampaignCounts(ExplosivesLevel& level) { return !IsNetworkGame() && level.IsCampaignActive(); }

} // namespace

int AirStrikeRadioLineCount(const std::string& variantLine)
{
    // Example: a variant count of 2 gives 6 + 4 + 15 = 25 lines. Counts of 0 or 7 are clamped to 1
    // or 3.
    const int variants = std::clamp(IntLine(variantLine), 1, kMaxVariants);
    return kFixedLines + 2 * variants + kTrailingLines;
}

AirStrikeRadioLines ReadAirStrikeRadioLines(const std::vector<std::string>& text, const char* path)
{
    AirStrikeRadioLines read;
    // A missing line reads as the static empty string. A short block therefore gives empty names
    // and zero numbers instead of indexing past the vector.
    const auto line = [&](std::size_t index) -> const std::string& {
        static const std::string empty;
        return index < text.size() ? text[index] : empty;
    };
    read.boneName = line(0).substr(0, 31);
    read.heldModel = line(1);
    read.radioSound = line(2);
    read.chatterSound = line(3);
    read.refusalSound = line(4);
    // This uses the same clamp as AirStrikeRadioLineCount, so the lines read match the lines
    // counted.
    const int variants = std::clamp(IntLine(line(5)), 1, kMaxVariants);
    std::size_t at = kFixedLines;
    // All variants' explosion sounds come first, then all their effects. The explosion sound list
    // therefore always has one to three entries.
    for (int i = 0; i < variants; ++i)
        read.explosionSounds.push_back(line(at++));
    for (int i = 0; i < variants; ++i)
        read.explosionEffects.push_back(line(at++));
    read.bomberModel = line(at++);
    read.modelScale = FloatLine(line(at++), path, "model scale");
    read.flightSound = line(at++);
    read.markerModel = line(at++);
    read.markerScale = FloatLine(line(at++), path, "marker scale");
    read.delay = std::max(FloatLine(line(at++), path, "delay"), 0.0f);
    const float height = FloatLine(line(at++), path, "flight height");
    // A non-positive height or duration becomes 0.001. This keeps AirStrike's division by the
    // duration finite.
    read.flightHeight = height > 0.0f ? height : 0.001f;
    const float duration = FloatLine(line(at++), path, "flight duration");
    read.duration = duration > 0.0f ? duration : 0.001f;
    read.damage = std::max(IntLine(line(at++)), 0);
    read.radius = std::max(IntLine(line(at++)), 0);
    read.aimDistance = std::max(IntLine(line(at++)), 0);
    // NAPALM in any case gives pattern 0, bombs along the flight line. Any other text gives the
    // scattered pattern 1.
    read.pattern = ::strcasecmp(line(at++).c_str(), "NAPALM") == 0 ? 0 : 1;
    read.bombCount = std::clamp(IntLine(line(at++)), 1, AirStrikeOrder::kMaxBombs);
    read.interval = std::max(FloatLine(line(at++), path, "bomb interval"), 0.001f);
    // The campaign allowance is the one number taken unclamped.
    read.campaignAllowance = IntLine(line(at++));
    return read;
}

AirStrikeItem::AirStrikeItem(const ItemDefinition& definition) { ReadDefinition(definition); }

AirStrikeItem::~AirStrikeItem() = default;

void AirStrikeItem::ReadDefinition(const ItemDefinition& definition)
{
    Item::ReadDefinition(definition);
    strikesLeft = definition.unitCount;
    // The first read of six lines only supplies the variant count in head[5]. The second read
    // takes the whole block at the length that count implies.
    const auto head = ReadDefinitionConfigLines(definition, definition.classDataOffset, kFixedLines, kLineSize);
    const auto text = ReadDefinitionConfigLines(definition, definition.classDataOffset,
                                                AirStrikeRadioLineCount(head[5]), kLineSize);
    lines = ReadAirStrikeRadioLines(text, definition.path);
    // Every radio definition read sets the level's campaign allowance, so the last one read
    // decides it.
    LevelItemServices().Explosives().SetCampaignAirstrikeAllowance(lines.campaignAllowance);
    CopyBounded(boneName, lines.boneName);
    // A dash or an empty line means no held model.
    if (!lines.heldModel.empty() && lines.heldModel != "-")
        LoadHeldModel(lines.heldModel.c_str());
}

void AirStrikeItem::DrawIcon(Device* device)
{
    Item::DrawIcon(device);
    if (!device || !icon)
        return;
    if (BitmapFont* font = Application::Instance()->GetFont(Application::Arial)) {
        char text[16];
        ExplosivesLevel& level = LevelItemServices().Explosives();
        // A negative count is shown as 0.
        const int left = CampaignCounts(level) ? level.CampaignAirstrikesRemaining() : strikesLeft;
        std::snprintf(text, sizeof text, "%d", std::max(left, 0));
        font->DrawText(device, int(icon->x) + 4, int(icon->y) + 4, 0.8f, text);
    }
}

void AirStrikeItem::PlayRadio(std::unique_ptr<Sound3D>& sound, int& handle, const std::string& path)
{
    // Without an owner there is no position, so nothing plays. A dash means no sound.
    if (!owner || path.empty() || path == "-")
        return;
    // Each sound is created once and reused. A load failure throws here, unlike the strike's own
    // sounds, which log and go on.
    if (!sound) {
        auto made = std::make_unique<Sound3D>();
        if (made->Create(Application::Instance()->GetSoundSystem(), path.c_str()) < 0)
            throw q3DError("Can't load %s: %s", path.c_str(), made->GetErrorText());
        made->SetDistances(ProjectileReach(1000.0f), 100.0f, Sound::NoPlay);
        sound = std::move(made);
    }
    sound->SetPosition(owner->position.x, owner->position.y, owner->position.z, Sound::NoPlay);
    handle = sound->Play();
}

void AirStrikeItem::Select()
{
    // Another player's radio, selected here as his machine tells it, shows nothing on this screen.
    const bool local = owner && owner == RunningLevel::Scene().CurrentPlayer();
    // Any scheduled event blocks the call, not only another airstrike.
    if (ScheduledEventList::Count() > 0) {
        if (local)
            LevelItemServices().Messages().ShowMessage(3000, "Can't call another air strike while one is in progress.");
        // A second radio in hand before this one would refuse in turn and hand back to this one,
        // without end: that refusal leaves the hand empty instead.
        if (owner)
            owner->SelectItemByID(dynamic_cast<AirStrikeItem*>(GameObject::GetByID(previousItemID)) ? std::int16_t(-1)
                                                                                                   : previousItemID);
        return;
    }
    Item::Select();
    PlayRadio(radioSound, radioHandle, lines.radioSound);
    if (local)
        LevelItemServices().Messages().ShowMessage(3000, "Click on the location where you want the air strike to hit");
}

bool AirStrikeItem::BeginUse(bool)
{
    CallStrike();
    // CallStrike's answer is dropped. BeginUse answers false in every case.
    return false;
}

Vector3 AirStrikeItem::AimPoint() const
{
    World* world = World::Current();
    const float far = ProjectileReach(1000.0f);
    HitResult ray;
    PickResult hit;
    // The screen's center ray is tried first. Only a hit within reach counts as the aim point.
    if (world && LevelItemServices().CenterRay(ray.origin, ray.direction) &&
        world->Pick(ray, &hit, far, nullptr) && hit.distance < far)
        return hit.hitPoint;
    // The fallback is the owner's horizontal facing times aimDistance. Without an owner it is that
    // distance along +z from the origin.
    Vector3 facing = owner ? Vector3(owner->rotation.m[6], 0.0f, owner->rotation.m[8]) : Vector3(0.0f, 0.0f, 1.0f);
    if (facing.LengthSquared() > 0.0f)
        facing.Normalize();
    Vector3 at = (owner ? owner->position : Vector3()) + facing * float(lines.aimDistance);
    if (world) {
        PickResult below;
        // The ground is probed from 10000 high at the fallback point. A non-finite or huge answer
        // keeps the point's height.
        const float ground = world->GetGroundBelow(Vector3(at.x, 10000.0f, at.z), &below, nullptr);
        if (std::isfinite(ground) && ground < 1.0e30f)
            at.y = ground;
    }
    return at;
}

AirStrikeOrder AirStrikeItem::BuildOrder(const Vector3& target, const Vector3& from, Vector3 facing, float extent,
                                         int variant)
{
    AirStrikeOrder order;
    // 0xFFFF marks an order with no caller.
    order.callerID = owner ? std::uint16_t(owner->GetID()) : 0xFFFF;
    order.radioID = std::uint16_t(GetID());
    order.damage = lines.damage;
    order.radius = lines.radius;
    order.target = target;
    facing.y = 0.0f;
    if (facing.LengthSquared() > 0.0f)
        facing.Normalize();
    // The flight height is lines.flightHeight above whichever is higher, the target or the caller.
    const float height = std::max(target.y, from.y) + lines.flightHeight;
    // The flight is centered on the caller, not the target, and runs 1.1 extents each way along
    // the facing. With an extent of 1024, that is 1126.4 units on each side.
    order.flightStart = from - facing * (extent * 1.1f);
    order.flightEnd = from + facing * (extent * 1.1f);
    order.flightStart.y = order.flightEnd.y = height;
    order.duration = lines.duration;
    order.modelScale = lines.modelScale;
    order.markerScale = lines.markerScale;
    order.delay = lines.delay;
    order.interval = lines.interval;
    order.bombCount = lines.bombCount;
    order.pattern = lines.pattern;
    // The variant is clamped to the last index. Since the list has at least one entry, size() - 1
    // cannot wrap.
    const std::size_t r = std::min<std::size_t>(std::size_t(std::max(variant, 0)), lines.explosionSounds.size() - 1);
    CopyName(order.flightSound, lines.flightSound);
    CopyName(order.bombSound, lines.explosionSounds[r]);
    CopyName(order.bombEffect, lines.explosionEffects[r]);
    CopyName(order.bomberModel, lines.bomberModel);
    CopyName(order.markerModel, lines.markerModel);
    CopyName(order.chatterSound, lines.chatterSound);
    order.Clamp();
    return order;
}

bool AirStrikeItem::CallStrike()
{
    if (!owner)
        return false;
    const bool multiplayer = IsNetworkGame();
    ExplosivesLevel& level = LevelItemServices().Explosives();
    const bool campaign = CampaignCounts(level);
    // Only single player shows the refusal message and plays the refusal sound.
    if ((campaign ? level.CampaignAirstrikesRemaining() : strikesLeft) < 1) {
        if (!multiplayer) {
            LevelItemServices().Messages().ShowMessage(3000, "No airstrikes remaining");
            PlayRadio(refusalSound, refusalHandle, lines.refusalSound);
        }
        return false;
    }
    if (campaign) {
        level.UseCampaignAirstrike();
        // The count is shown only while strikes remain.
        if (const int remaining = level.CampaignAirstrikesRemaining(); remaining > 0) {
            const std::string text = std::to_string(remaining) + " airstrikes remaining";
            LevelItemServices().Messages().ShowMessage(3000, text.c_str());
        }
    } else {
        --strikesLeft;
    }

    World* world = World::Current();
    // Without a world, the extent is 1000.
    const float extent = world ? float(std::max(world->width, world->height)) * world->cellSize : 1000.0f;
    const Vector3 facing(owner->rotation.m[6], 0.0f, owner->rotation.m[8]);
    const int variant = int(LocalRandom() % std::uint32_t(lines.explosionSounds.size()));
    const AirStrikeOrder order = BuildOrder(AimPoint(), owner->position, facing, extent, variant);
    // This machine flies it now and the others as soon as the order reaches them.
    AirStrike::Create(order);
    SendOrder(order);

    if (IsNetworkGame())
        LevelSession().Send(
            protocol::SelectItemRecord{.character = std::uint16_t(owner->GetID()), .item = std::uint16_t(previousItemID)},
            protocol::Direction::Server());
    // The hand returns to the previous item locally. In a network game, the same choice goes to
    // the server first.
    owner->SelectItemByID(previousItemID);
    return true;
}

void AirStrikeItem::SendOrder(const AirStrikeOrder& order)
{
    // The host flies its own strike already: through its own client the order would come back to
    // its server and fly twice there, so it goes from its server to the clients.
    if (IsNetworkGame())
        RunningLevel::Network().Send(AirStrikeCall{order}, IsNetworkServerActive() ? protocol::Direction::Clients()
                                                                                   : protocol::Direction::Server());
}

// Only the radio's own count is saved. The campaign count is not part of this block.
void AirStrikeItem::Save(SaveStream* stream) { stream->WriteInt32(strikesLeft); }

void AirStrikeItem::Load(SaveStream* stream)
{
    // A negative count is what a single-player fallback may leave; any value is a count.
    strikesLeft = stream->ReadInt32();
}
