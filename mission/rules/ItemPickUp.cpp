// The one rule for every pick-up: ammunition from a weapon already carried, the carrying limit,
// the flags of a capture-the-flag game, and a weapon taking the place of the one in its slot.
#include "mission/rules/MissionSquads.h"
#include "mission/rules/SquadsHost.h"

#include "characters/body/Character.h"
#include "characters/objects/CarriedItem.h"
#include "items/MagazineMerge.h"
#include "items/WeaponItem.h"
#include "media/Sound3D.h"
#include "mission/modes/CaptureFlag.h"
#include "mission/modes/GameMode.h"
#include "mission/rules/MissionAudio.h"
#include "mission/session/MissionSession.h"

#include <cstring>

namespace {

constexpr std::size_t MostItemsCarried = 8;

void PlayAt(Sound3D* sound, const Vector3& at)
{
    if (!sound)
        return;
    sound->SetPosition(at.x, at.y, at.z, -1000);
    sound->Play();
}

} // namespace

bool MissionSquads::PickUpFlag(CarriedItem* item, Character* character, bool testOnly)
{
    if (!item || !character)
        return false;
    // A client of a game it does not host only asks: the host takes the item up and tells every
    // copy, this one too, which then takes it as the host did.
    const bool answerOnly = testOnly && IsRemoteClient(session.Role());
    if (item->category == CarriedItem::Vehicle && item->health <= 0)
        return false;
    // A mounted item (the launcher on a vehicle) is manned, not carried: taken and selected at once.
    if (item->mounted) {
        if (answerOnly)
            return true;
        if (!character->PickUpItem(item, true))
            return false;
        character->SelectItem(item);
        return true;
    }

    // A weapon of a kind already carried gives up the magazines the carried one lacks, unless its
    // kind keeps its own (a second stack of grenades is carried beside the first).
    if (item->IsWeapon())
        if (CarriedItem* carried = character->FindItemByName(item->name); carried && carried != item) {
            auto* own = dynamic_cast<WeaponItem*>(carried);
            auto* picked = dynamic_cast<WeaponItem*>(item);
            if (!own || !picked)
                return false;
            switch (answerOnly ? CheckMagazineMerge(*own, *picked) : MergeMagazines(*own, *picked)) {
            case MagazineMerge::Full:
                return false;
            case MagazineMerge::Merged:
                if (answerOnly)
                    return true;
                PlayAt(audio.pickUpGun.get(), character->position);
                if (session.IsNetworkGame())
                    host.DeleteItem(item);
                return true;
            case MagazineMerge::Separate:
                break;
            }
        }

    const int slotKind = item->GetSlotKind();
    if (!item->IsWeapon() || (slotKind != 0 && slotKind != 1)) {
        if (character->GetInventory().size() >= MostItemsCarried)
            return false;
        // A flag of a capture-the-flag game: its own team sends it home instead, and nobody
        // carries two.
        GameMode* mode = host.Mode();
        CaptureFlag* flag = mode ? mode->FindFlag(item) : nullptr;
        if (flag) {
            // A dropped flag of one's own team goes home on the host's word.
            if (answerOnly && flag->Team() == character->team && !flag->IsAtHome())
                return true;
            const GameMode::FlagRule rule = mode->PickUpRule(*flag, *character);
            if (rule != GameMode::FlagRule::Take)
                return rule == GameMode::FlagRule::Returned;
        }
        if (answerOnly)
            return true;
        if (!character->PickUpItem(item, false))
            return false;
        if (flag)
            mode->ScoreFlagPlay(*flag, *character);
        PlayAt(item->IsWeapon() ? audio.pickUpGun.get() : audio.pickUpItem.get(), character->position);
        return true;
    }

    // A first or second weapon takes the place of the one in its slot, dropped where the
    // character stands.
    if (answerOnly)
        return true;
    CarriedItem* replaced = slotKind == 0 ? character->GetPrimaryWeapon() : character->GetSecondaryWeapon();
    if (replaced)
        character->DropItem(replaced, character->position);
    if (!character->PickUpItem(item, false))
        return false;
    PlayAt(audio.pickUpGun.get(), character->position);
    return true;
}
