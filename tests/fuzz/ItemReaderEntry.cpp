/*
 * A fuzzing entry that parses one input as an item definition and then parses the weapon block
 * starting at the class data offset that parse gave. It returns an empty string, or a text naming
 * the first broken promise. Counts must lie within their limits, weights and numbers must be
 * finite, text fields must be terminated, and both offsets must lie inside the input. The first
 * parse's offset is checked before the second parse starts reading there.
 */
#include "tests/fuzz/ReaderEntries.h"
#include "tests/fuzz/ReaderChecks.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "items/ItemDefinition.h"
#include "items/WeaponDefinitionBlock.h"

namespace readers {

namespace {

using checks::Terminated;

} // namespace

std::string ReadItemDefinitionBytes(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ItemDefinition definition;
    ParseItemDefinition(text, "GameData/Items/fuzz.idf", definition);
    // A unit count of -1 is allowed; anything below that, or above kMaxDefinitionCount, fails.
    if (definition.unitCount < -1 || definition.unitCount > kMaxDefinitionCount)
        return "the unit count is out of range";
    if (!std::isfinite(definition.totalWeight) || !std::isfinite(definition.baseWeight) ||
        !std::isfinite(definition.unitWeight))
        return "a weight is not finite";
    // Both fields are checked over 40 bytes for a terminating zero.
    for (const char* name : {definition.name, definition.keyword})
        if (!Terminated(name, 40))
            return "a text is not terminated";
    // The offset may equal the size, which leaves an empty tail for the weapon parse, but it may
    // not lie beyond it.
    if (definition.classDataOffset < 0 || std::size_t(definition.classDataOffset) > size)
        return "the class data offset lies outside the text";

    WeaponDefinitionBlock block;
    ParseWeaponDefinitionBlock(text, definition.classDataOffset, block, definition.path);
    if (block.magazineCapacity < 0 || block.magazineCapacity > kMaxDefinitionCount)
        return "the magazine capacity is out of range";
    if (block.bulletsPerShot < 0 || block.bulletsPerShot > WeaponDefinitionBlock::kMaxBulletsPerShot)
        return "the bullets per shot are out of range";
    // The burst length may be -1, like the unit count; every other count here must be at least 0.
    if (block.maxMagazines < 0 || block.maxMagazines > kMaxDefinitionCount || block.burstLength < -1 ||
        block.burstLength > kMaxDefinitionCount || block.noise < 0 || block.noise > WeaponDefinitionBlock::kMaxNoise)
        return "a count is out of range";
    if (block.skillIndex < 0 || block.skillIndex > WeaponDefinitionBlock::kMaxSkillIndex)
        return "the skill index is out of range";
    for (float value : {block.aiAccuracyFactor, block.playerAccuracyFactor, block.spread, block.effectiveRange,
                        block.range, block.fireInterval, block.damage, block.bulletValue2, block.targetRating})
        if (!std::isfinite(value))
            return "a number is not finite";
    if (!Terminated(block.boneName, sizeof block.boneName))
        return "the bone name is not terminated";
    // The end of the block the weapon parse reports must also lie within the input.
    if (block.classDataEnd < 0 || std::size_t(block.classDataEnd) > size)
        return "the block's end lies outside the text";
    return {};
}

} // namespace readers
