/*
 * Parses a weapon's definition text into a WeaponDefinitionBlock, reading one line per field in a
 * fixed order from the class data offset. Floats go through FiniteDefinitionFloat and counts
 * through BoundedDefinitionInt with their ranges; the file path and field name go with each. The
 * read ends by storing classDataEnd, the position after the last line, from which a weapon class
 * reads its own lines, as ScopedRifleItem's ReadDefinition does.
 */
#include "items/WeaponDefinitionBlock.h"

#include "engine/core/q3DError.h"
#include "items/DefinitionLines.h"

#include <strings.h>

#include <cstdlib>
#include <vector>

bool WeaponDefinitionBlock::HasHeldModel() const
{
    // A held model counts as absent when empty, "none" in any case, or "N/A".
    return !heldModel.empty() && ::strcasecmp(heldModel.c_str(), "none") != 0 && heldModel != "N/A";
}

void ParseWeaponDefinitionBlock(std::string_view text, std::int32_t classDataOffset, WeaponDefinitionBlock& block,
                                const char* path)
{
    // The block is reset first, so no field keeps a value from an earlier parse.
    block = WeaponDefinitionBlock{};
    // The text ends at its first NUL character.
    std::size_t zero = text.find('\0');
    if (zero != std::string_view::npos)
        text = text.substr(0, zero);
    // An offset outside the text reads as a block of missing lines.
    std::size_t start = classDataOffset < 0 ? text.size() : std::size_t(classDataOffset);
    DefinitionLines lines{text, start < text.size() ? start : text.size()};
    auto toFloat = [&](const char* field) { return FiniteDefinitionFloat(lines.Next(), path, field); };
    auto toInt = [&](const char* field, long low, long high) {
        return std::int32_t(BoundedDefinitionInt(lines.Next(), low, high, path, field));
    };
    block.aiAccuracyFactor = toFloat("AI accuracy");
    block.playerAccuracyFactor = toFloat("player accuracy");
    // A weapon saves these counts in its block, whose reader refuses negative ones.
    block.magazineCapacity = toInt("magazine capacity", 0, kMaxDefinitionCount);
    // One trigger pull fires this many bullets.
    block.bulletsPerShot = toInt("bullets per shot", 0, WeaponDefinitionBlock::kMaxBulletsPerShot);
    block.spread = toFloat("spread");
    block.maxMagazines = toInt("magazine limit", 0, kMaxDefinitionCount);
    block.effectiveRange = toFloat("effective range");
    block.range = toFloat("range");
    block.noise = toInt("noise", 0, WeaponDefinitionBlock::kMaxNoise);
    block.fireInterval = toFloat("fire interval");
    // Burst length alone may be -1; the other counts start at 0.
    block.burstLength = toInt("burst length", -1, kMaxDefinitionCount);
    // True unless the line starts with '0', so an empty line reads as true.
    block.singleShotAllowed = lines.Next().rfind('0', 0) != 0;
    block.skillIndex = toInt("skill index", 0, WeaponDefinitionBlock::kMaxSkillIndex);
    CopyBounded(block.boneName, lines.Next());
    block.heldModel = lines.Next();
    block.damage = toFloat("damage");
    block.bulletValue2 = toFloat("second bullet value");
    block.targetRating = toFloat("target rating");
    // The resource paths are taken as written, one line each, for every slot of the array.
    for (std::string& path : block.resourcePath)
        path = lines.Next();
    // Weapon classes read their own lines from this position.
    block.classDataEnd = std::int32_t(lines.position);
}
