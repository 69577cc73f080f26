/*
 * Decides on, and carries out, the move of spare magazines from a picked-up weapon into a carried
 * one. MergeMagazines asks CheckMagazineMerge first and changes nothing unless the answer is
 * Merged.
 */
#include "items/MagazineMerge.h"

#include "items/WeaponItem.h"

#include <algorithm>

MagazineMerge CheckMagazineMerge(WeaponItem& carried, WeaponItem& picked)
{
    if (!picked.CanTransferMagazines())
        return MagazineMerge::Separate;
    if (carried.GetMagazines() < 0 || carried.GetMaxMagazines() - carried.GetMagazines() <= 0)
        return MagazineMerge::Full;
    return MagazineMerge::Merged;
}

MagazineMerge MergeMagazines(WeaponItem& carried, WeaponItem& picked)
{
    const MagazineMerge answer = CheckMagazineMerge(carried, picked);
    if (answer != MagazineMerge::Merged)
        return answer;
    const int room = carried.GetMaxMagazines() - carried.GetMagazines();
    // A negative count gives nothing. For example, with a maximum of 5, 3 carried and 4 picked up:
    // the room is 2, two move, and 2 and 5 remain.
    const int taken = std::min(room, std::max(0, picked.GetMagazines()));
    picked.SetMagazines(std::max(0, picked.GetMagazines() - taken));
    carried.SetMagazines(carried.GetMagazines() + taken);
    if (carried.GetCartridges() <= 0)
        carried.Reload();
    return answer;
}
