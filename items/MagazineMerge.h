#pragma once

class WeaponItem;

// What picking up a weapon does when the character already carries one of the same name.
enum class MagazineMerge {
    Separate, // the picked-up weapon's kind keeps its own magazines: it is taken as any item
    Full,     // the carried weapon has no room left: the pick-up is refused
    Merged,   // the spare magazines go into the carried weapon
};

// The answer for the pair, changing nothing: the picked-up weapon's own kind says whether its
// magazines move at all, the carried one's room whether they fit. A carried weapon with an
// unlimited supply has no room: adding to it would end the supply.
MagazineMerge CheckMagazineMerge(WeaponItem& carried, WeaponItem& picked);

// Moves the picked-up weapon's spare magazines into the carried one as far as its room allows and
// reloads the carried one when its magazine is empty. Answers as CheckMagazineMerge; only Merged
// changes either weapon.
MagazineMerge MergeMagazines(WeaponItem& carried, WeaponItem& picked);
