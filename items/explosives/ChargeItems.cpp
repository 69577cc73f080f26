/*
 * Implements the two charges a soldier carries. A remote charge, when selected, records the
 * direction its effect will face, sends that direction to the server in a network game, and lays
 * itself through ExplosiveItem::Place. Detonate goes on only after ExplosiveItem::Detonate has set
 * the gone-off flag, and Update deletes the charge from the scene once its explosion sound is
 * over. DetonateChargesOf walks the loose items for the charges one character laid. A timed charge
 * steps its timer with secondary use and, on primary use, leaves a TimedBomb projectile; in a
 * network game only the server is asked, and PlaceBomb does the work when told.
 */
#include "items/explosives/ChargeItems.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "characters/body/Character.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/LevelScene.h"
#include "characters/level/RunningLevel.h"
#include "engine/core/EngineLog.h"
#include "engine/core/MathConstants.h"
#include "engine/core/q3DError.h"
#include "engine/font/BitmapFont.h"
#include "engine/mesh/qMesh.h"
#include "engine/serial/SaveStream.h"
#include "engine/sprite/Sprite.h"
#include "items/ItemDefinition.h"
#include "items/ItemMessages.h"
#include "items/ItemServices.h"
#include "items/explosives/TimedBomb.h"
#include "items/projectiles/Flight.h"
#include "renderer/Device.h"

RemoteExplosiveItem::RemoteExplosiveItem(const ItemDefinition& definition)
{
    // Reads the common item lines first, then the explosive lines with false, so no trigger radius
    // line is read after the particle effect.
    Item::ReadDefinition(definition);
    ReadParameters(definition, false);
}

void RemoteExplosiveItem::Save(SaveStream* stream)
{
    ExplosiveItem::Save(stream);
    // Written after the Item and ExplosiveBlock parts, so Load must read the same three parts in
    // the same order.
    stream->WriteVector3(chargeDirection);
}

void RemoteExplosiveItem::Load(SaveStream* stream)
{
    ExplosiveItem::Load(stream);
    chargeDirection = stream->ReadVector3("charge direction");
}

void RemoteExplosiveItem::Select()
{
    // A refused placement has already handed the owner his previous item, so nothing is laid.
    if (!owner || RefusedNearStartPoint())
        return;
    // Starts from the owner's forward axis, the third row of his rotation. Only the local player's
    // camera ray replaces it, and unlike Place it is not levelled, so the direction may point up
    // or down.
    Vector3 forward(owner->rotation(2, 0), owner->rotation(2, 1), owner->rotation(2, 2));
    const bool local = owner == RunningLevel::Scene().CurrentPlayer();
    Vector3 origin, look;
    if (local && LevelItemServices().CenterRay(origin, look))
        forward = look;
    chargeDirection = forward;
    // Only the machine of the player who lays it knows where he looks; the others take it from
    // there.
    if (local && IsNetworkGame())
        RunningLevel::Network().Send(
            protocol::ChargeDirectionCall{.charge = std::uint16_t(GetID()), .direction = chargeDirection},
            protocol::Direction::Server());
    if (local)
        LevelItemServices().Messages().ShowCenterMessage(1.0f, 1.0f, 1.0f,
                                                         "Press secondary fire to detonate placed explosive.", 2000);
    Item::Select();
    // Place drops the charge 4 units ahead and reselects the owner's previous item, so selecting
    // the charge lays it at once.
    Place();
}

bool RemoteExplosiveItem::Detonate(bool notify)
{
    // Stops when the base refuses: the charge has already gone off, or it is a client's notified
    // trigger that waits for the host.
    if (!ExplosiveItem::Detonate(notify))
        return false;
    Vector3 direction = chargeDirection;
    // A zero direction, never set, is not normalized, and the effect then gets only the quarter
    // turn.
    if (direction.LengthSquared() > 0.0f)
        direction.Normalize();
    float lift = 0.0f;
    // The main effect stands half the mesh radius above the charge; without a mesh it sits at the
    // charge's position.
    if (worldModel && worldModel->GetMesh())
        lift = 0.5f * worldModel->GetMesh()->GetRadius();
    const Vector3 mainAt = position + Vector3(0.0f, lift, 0.0f);
    Matrix3 quarter;
    quarter.FromEulerAngles(kPi / 2.0f, 0.0f, 0.0f);
    const Matrix3 turn = direction.LengthSquared() > 0.0f ? quarter * LookAlong(direction) : quarter;
    // Because mainAt is given, the effect is not raised by its own height offset in
    // StartExplosionEffects.
    Explode(direction, &mainAt, &turn);
    return true;
}

// A spent one leaves the world from the scene walk's own step: once deleted, nothing of it (its
// transform, its children) may be touched, and the walk has already taken the next node.
void RemoteExplosiveItem::Update(float elapsed)
{
    if (HasGoneOff() && ExplosionSoundDone()) {
        RunningLevel::Scene().DeleteItem(this);
        return;
    }
    Item::Update(elapsed);
}

void RemoteExplosiveItem::UpdateTransform(float elapsed)
{
    // Replaces ExplosiveItem's empty UpdateTransform, so the charge's transform is updated as Item
    // does it.
    Item::UpdateTransform(elapsed);
}

int DetonateChargesOf(Character* placer, const std::vector<CarriedItem*>& looseItems)
{
    // A null placer detonates nothing and answers 0.
    if (!placer)
        return 0;
    const std::int16_t id = placer->GetID();
    // Detonating may delete nothing now (deletion waits for the sound), so the list stays whole.
    int count = 0;
    for (CarriedItem* item : looseItems) {
        auto* charge = dynamic_cast<RemoteExplosiveItem*>(item);
        // Only charges lying loose, laid by this character (previousOwnerID is set by Place), of
        // the remote keyword and not yet gone off; the keyword check leaves out other
        // ExplosiveItem kinds.
        if (!charge || charge->owner || charge->previousOwnerID != id ||
            std::strcmp(charge->keyword, "RemotelyDetonatedExplosive") != 0 || charge->HasGoneOff())
            continue;
        charge->Detonate(true);
        // Counted even when Detonate answers false, as on a network client whose request waits for
        // the host.
        ++count;
    }
    return count;
}

TimedChargeItem::TimedChargeItem(const ItemDefinition& definition)
{
    Item::ReadDefinition(definition);
    overlay = std::make_unique<Sprite>();
    try {
        // The overlay is required: a load failure ends construction with the path named in the
        // error.
        overlay->Load(GetDeviceForLoading(), "GameData/Items/C4/overlay.tga");
    } catch (const q3DError& error) {
        throw q3DError("Can't load GameData/Items/C4/overlay.tga: %s", error.GetText());
    }
}

TimedChargeItem::~TimedChargeItem()
{
    // A charge without an owner lies in the scene's loose list, so it is taken out before it is
    // destroyed.
    if (!owner)
        RunningLevel::Scene().RemoveLooseItem(this);
}

void TimedChargeItem::UpdateTransform(float elapsed)
{
    // Picking the charge up again clears the placed flag that PlaceBomb set.
    if (owner)
        placed = false;
    Item::UpdateTransform(elapsed);
}

void TimedChargeItem::DrawHUD(Device* device)
{
    if (!device)
        return;
    const int width = device->GetTargetWidth(), height = device->GetTargetHeight();
    if (overlay) {
        // Centred at the picture's own size, whatever the file holds.
        overlay->x = (width - overlay->GetDrawnTextureWidth()) / 2;
        overlay->y = (height - overlay->GetDrawnTextureHeight()) / 2;
        overlay->Draw(device);
    }
    if (Application* application = Application::Instance())
        if (BitmapFont* font = application->GetFont(0)) {
            char text[16];
            // Minutes and seconds of the timer: 50 shows as 00 50, and 60, the largest step, as 01
            // 00.
            std::snprintf(text, sizeof(text), "%02d %02d", timer / 60, timer % 60);
            font->red = 0.0f;
            font->green = 1.0f;
            font->blue = 0.0f;
            font->alpha = 0.7f;
            font->Printf(device, width / 2 - font->GetTextWidth(text) / 2, height / 2 - 20, "%s", text);
            // The font is shared: the next text is drawn opaque white again.
            font->red = font->green = font->blue = font->alpha = 1.0f;
        }
}

void TimedChargeItem::Select()
{
    Item::Select();
    if (owner && owner == RunningLevel::Scene().CurrentPlayer()) {
        const Options* options = RunningLevel::Settings();
        const auto keyName = [options](int action) -> std::string {
            // Without settings, each key is named None.
            return options ? options->GetKeyName(options->GetKeyForAction(action)) : "None";
        };
        const std::string text =
            "Press " + keyName(PrimaryUseAction) + " to place, " + keyName(SecondaryUseAction) + " to change time";
        LevelItemServices().Messages().ShowMessage(4000, text.c_str());
        // The crosshair stays hidden while the charge is selected; Deselect shows it again.
        ItemsSetCrosshair(false);
    }
}

void TimedChargeItem::Deselect()
{
    ItemsSetCrosshair(true);
}

bool TimedChargeItem::UseSecondary(bool forced)
{
    (void)forced;
    // Each press adds 10 seconds, and a press at 60 wraps back to 0.
    timer = NextBombTimer(timer);
    return true;
}

bool TimedChargeItem::BeginUse(bool forced)
{
    (void)forced;
    Place();
    return true;
}

void TimedChargeItem::Place()
{
    Character* placer = owner;
    if (!placer)
        return;
    // In a network game every machine waits for the host's word, the host's own too: its server
    // places the bomb and tells everybody.
    if (IsNetworkGame()) {
        // The record carries what PlaceBomb uses: the placer, his previous item, this charge and
        // the time, with the IDs narrowed to 16 bits.
        RunningLevel::Network().Send(protocol::PlaceTimedExplosiveRecord{.placer = std::uint16_t(placer->GetID()),
                                                                         .value = std::uint16_t(previousItemID),
                                                                         .explosive = std::uint16_t(GetID()),
                                                                         .timer = float(timer)},
                                     protocol::Direction::Server());
        return;
    }
    // Offline, the bomb is placed at once with the chosen time.
    PlaceBomb(float(timer));
}

TimedBomb* TimedChargeItem::PlaceBomb(float seconds)
{
    Character* placer = owner;
    if (!placer)
        return nullptr;
    // The bomb is made with this charge's ID and the placer's ID and starts at the placer's feet.
    // Its ownership goes to the projectile list when it is released.
    auto bomb = std::make_unique<TimedBomb>(std::uint16_t(GetID()));
    bomb->SetTimer(seconds);
    bomb->SetPlacer(std::uint16_t(placer->GetID()));
    bomb->position = placer->position;
    placed = true;
    TimedBomb* placedBomb = bomb.get();
    ItemsAddProjectile(bomb.release());
    // The owner switches back to his previous item before the charge is dropped where he stands.
    placer->SelectItemByID(previousItemID);
    placer->DropItem(this, placer->position);
    return placedBomb;
}
