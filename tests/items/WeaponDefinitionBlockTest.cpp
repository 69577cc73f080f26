/*
 * Tests how the weapon block of an item definition text is parsed, line by line, into a
 * WeaponDefinitionBlock. Parsing starts at the classDataOffset that ParseItemDefinition leaves
 * behind. Counts read from the text are clamped, non-finite numbers read as 0, and short texts or
 * out-of-range offsets leave fields empty with classDataEnd at the text's end. The fixture cases
 * read the block from a deflated archive member through WeaponDefinitionBlockOf. They also check
 * that ItemDefinitionTexts keeps a parsed block, reusing it after the file is gone, until Clear.
 */
#include "items/WeaponDefinitionBlock.h"

#include "engine/filesystem/PackFile.h"
#include "tests/engine/filesystem/PackFileFixture.h"
#include "tests/support/ErrorText.h"
#include "tools/demodata/writers/ZipWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstring>
#include <string>

namespace {

// The fourteen common lines that come before the weapon block, ending with N/A; later cases pass
// kCommon.size() as the weapon block's offset without parsing this part.
const std::string kCommon = "AK\nRifle\n-\n4\n0.03\n90\n0\n0\nSMG\nRifle\n@ k #\n@ t #\n@ s\nN/A\n";

// Thirteen numbers, bone name, held model, damage, bulletValue2, target rating and seven resource
// paths, in the order the first test checks them; the third line shows that text after the number
// is ignored, and AFTER lies past the block so classDataEnd must stop before it.
const std::string kWeapon =
    "0.8\n1.5\n30, cartridges in a magazine\n1\n0.01\n4\n120\n600\n350\n0.1\n-1\n0\n2\n"
    "Bip01 R Hand\nModels/ak_held.gltf\n35\n12\n7.5\n"
    "r0.wav\nr1.wav\nr2.wav\nr3.wav\nr4.wav\nr5.wav\nr6.wav\nAFTER\n";

TEST(WeaponDefinitionBlock, EveryLineFillsItsField)
{
    ItemDefinition d;
    std::string text = kCommon + kWeapon;
    ParseItemDefinition(text, "ak.idf", d);
    WeaponDefinitionBlock b;
    // The offset comes from the common part's parse, so this case also checks that both parsers
    // agree on where the weapon block starts.
    ParseWeaponDefinitionBlock(text, d.classDataOffset, b);
    EXPECT_FLOAT_EQ(b.aiAccuracyFactor, 0.8f);
    EXPECT_FLOAT_EQ(b.playerAccuracyFactor, 1.5f);
    EXPECT_EQ(b.magazineCapacity, 30);
    EXPECT_EQ(b.bulletsPerShot, 1);
    EXPECT_FLOAT_EQ(b.spread, 0.01f);
    EXPECT_EQ(b.maxMagazines, 4);
    EXPECT_FLOAT_EQ(b.effectiveRange, 120.0f);
    EXPECT_FLOAT_EQ(b.range, 600.0f);
    EXPECT_EQ(b.noise, 350);
    EXPECT_FLOAT_EQ(b.fireInterval, 0.1f);
    EXPECT_EQ(b.burstLength, -1);
    EXPECT_FALSE(b.singleShotAllowed);
    EXPECT_EQ(b.skillIndex, 2);
    EXPECT_STREQ(b.boneName, "Bip01 R Hand");
    EXPECT_EQ(b.heldModel, "Models/ak_held.gltf");
    EXPECT_TRUE(b.HasHeldModel());
    EXPECT_FLOAT_EQ(b.damage, 35.0f);
    EXPECT_FLOAT_EQ(b.bulletValue2, 12.0f);
    EXPECT_FLOAT_EQ(b.targetRating, 7.5f);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(b.resourcePath[i], "r" + std::to_string(i) + ".wav");
    // classDataEnd indexes the character just after the last resource path line, here the start of
    // AFTER.
    EXPECT_EQ(text.substr(std::size_t(b.classDataEnd)), "AFTER\n");
}

// Definitions also come from servers: every count is bounded where it is read and numbers that
// are not finite read as 0.
TEST(WeaponDefinitionBlock, HostileNumbersAreBoundedWhereRead)
{
    struct Case {
        int line; // of the weapon block, from 1
        const char* text;
        // A pointer to the member this case checks, so one loop covers every count field.
        std::int32_t WeaponDefinitionBlock::*count;
        std::int32_t expected;
    };
    // Each expected value is the clamp: 2000000000 bullets become kMaxBulletsPerShot, negatives
    // become 0, a value too large for int32 becomes kMaxDefinitionCount, and a burst below -1
    // becomes -1.
    const Case counts[] = {
        {4, "2000000000", &WeaponDefinitionBlock::bulletsPerShot, WeaponDefinitionBlock::kMaxBulletsPerShot},
        {4, "-3", &WeaponDefinitionBlock::bulletsPerShot, 0},
        {3, "-5", &WeaponDefinitionBlock::magazineCapacity, 0},
        {3, "99999999999999", &WeaponDefinitionBlock::magazineCapacity, kMaxDefinitionCount},
        {6, "-1", &WeaponDefinitionBlock::maxMagazines, 0},
        {9, "-2147483648", &WeaponDefinitionBlock::noise, 0},
        {11, "-7", &WeaponDefinitionBlock::burstLength, -1},
        {11, "-1", &WeaponDefinitionBlock::burstLength, -1},
        {13, "12", &WeaponDefinitionBlock::skillIndex, WeaponDefinitionBlock::kMaxSkillIndex},
    };
    const auto withLine = [](int line, const char* text) {
        std::string block = kWeapon;
        std::size_t start = 0;
        for (int i = 1; i < line; ++i)
            start = block.find('\n', start) + 1;
        block.replace(start, block.find('\n', start) - start, text);
        return kCommon + block;
    };
    for (const Case& c : counts) {
        SCOPED_TRACE(std::string("line ") + std::to_string(c.line) + ": " + c.text);
        WeaponDefinitionBlock b;
        ParseWeaponDefinitionBlock(withLine(c.line, c.text), std::int32_t(kCommon.size()), b, "x.idf");
        EXPECT_EQ(b.*(c.count), c.expected);
    }
    for (const char* text : {"nan", "inf", "-inf", "1e99"}) {
        SCOPED_TRACE(text);
        WeaponDefinitionBlock b;
        ParseWeaponDefinitionBlock(withLine(16, text), std::int32_t(kCommon.size()), b, "x.idf");
        EXPECT_EQ(b.damage, 0.0f);
        ParseWeaponDefinitionBlock(withLine(10, text), std::int32_t(kCommon.size()), b, "x.idf");
        EXPECT_EQ(b.fireInterval, 0.0f);
    }

    ItemDefinition d;
    // Six common lines only: nan base weight, 1e39 unit weight (beyond float) and -40 unit count,
    // which stops at -1; the total derived from them must still be finite.
    ParseItemDefinition("AK\nRifle\n-\nnan\n1e39\n-40\n", "x.idf", d);
    EXPECT_EQ(d.baseWeight, 0.0f);
    EXPECT_EQ(d.unitWeight, 0.0f);
    EXPECT_EQ(d.unitCount, -1);
    EXPECT_TRUE(std::isfinite(d.totalWeight));
}

TEST(WeaponDefinitionBlock, ShortBlocksLongNamesAndBadOffsets)
{
    ItemDefinition d;
    // Thirteen numbers, a 100-character bone name and a held model line with no final newline;
    // damage and every resource path are missing.
    std::string shortText = kCommon + "1\n1\n10\n1\n0.1\n3\n50\n100\n300\n0.5\n1\n1\n0\n" + std::string(100, 'B') + "\nNONE";
    ParseItemDefinition(shortText, "x.idf", d);
    WeaponDefinitionBlock b;
    ParseWeaponDefinitionBlock(shortText, d.classDataOffset, b);
    EXPECT_TRUE(b.singleShotAllowed);
    EXPECT_EQ(std::strlen(b.boneName), 31u); // cut to the field with its terminator
    // The last line is read even without a trailing newline.
    EXPECT_EQ(b.heldModel, "NONE");
    EXPECT_FALSE(b.HasHeldModel());
    EXPECT_FLOAT_EQ(b.damage, 0.0f);
    EXPECT_EQ(b.resourcePath[6], "");
    // With the text running out, classDataEnd stops at its end.
    EXPECT_EQ(b.classDataEnd, std::int32_t(shortText.size()));

    // A negative offset and one far past the end both give an empty block; b still holds the
    // earlier parse, so this also shows that a failed parse clears old fields.
    for (std::int32_t offset : {-7, 1 << 30}) {
        SCOPED_TRACE(offset);
        ParseWeaponDefinitionBlock(shortText, offset, b);
        EXPECT_EQ(b.magazineCapacity, 0);
        EXPECT_STREQ(b.boneName, "");
        EXPECT_EQ(b.classDataEnd, std::int32_t(shortText.size()));
    }

    WeaponDefinitionBlock n;
    // Fourteen empty lines put N/A on the fifteenth line, the held model, which HasHeldModel
    // treats like NONE.
    ParseWeaponDefinitionBlock(kCommon + std::string(14, '\n') + "N/A\n", std::int32_t(kCommon.size()), n);
    EXPECT_FALSE(n.HasHeldModel());
}

class WeaponDefinitionFileTest : public PackFileTest {};

TEST_F(WeaponDefinitionFileTest, BlockReadsFromAnArchiveMemberAndAMissingFileIsAnError)
{
    ZipWriter zip;
    // The definition is stored as ak.idf inside Items.qa and loaded below through the path
    // Items/ak.idf.
    zip.Add("ak.idf", std::string_view(kCommon + kWeapon), ZipWriter::Method::Deflated);
    WriteBytes("Items.qa", zip.Finish());

    ItemDefinition d;
    ASSERT_TRUE(LoadItemDefinition("Items/ak.idf", d));
    WeaponDefinitionBlock storage;
    const WeaponDefinitionBlock& b = WeaponDefinitionBlockOf(d, storage);
    EXPECT_EQ(b.magazineCapacity, 30);
    EXPECT_EQ(b.resourcePath[6], "r6.wav");

    // Pointing the definition at a file that does not exist makes the block read fail with the
    // message that ErrorText captures.
    std::strcpy(d.path, "Items/gone.idf");
    EXPECT_EQ(ErrorText([&] { WeaponDefinitionBlockOf(d, storage); }), "Can't load Items/gone.idf!");
}

// A running level parses each weapon definition's block once for every weapon of the kind, and
// reads and parses it again only after the level lets it go (or from another offset).
TEST_F(WeaponDefinitionFileTest, ALevelParsesEachBlockOnceUntilCleared)
{
    const std::string text = kCommon + kWeapon;
    WriteText("Items/ak.idf", text);
    ItemDefinition d;
    ASSERT_TRUE(LoadItemDefinition("Items/ak.idf", d));
    WeaponDefinitionBlock parsed;
    // The direct parse gives the expected values for the level's block.
    ParseWeaponDefinitionBlock(text, d.classDataOffset, parsed);

    ItemDefinitionTexts level;
    const WeaponDefinitionBlock* first = level.WeaponBlock(d);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->magazineCapacity, parsed.magazineCapacity);
    EXPECT_FLOAT_EQ(first->fireInterval, parsed.fireInterval);
    EXPECT_EQ(first->heldModel, parsed.heldModel);
    EXPECT_EQ(first->resourcePath[6], parsed.resourcePath[6]);
    EXPECT_EQ(first->classDataEnd, parsed.classDataEnd);

    // Once parsed, the file is not needed again while the level runs.
    std::filesystem::remove("Items/ak.idf");
    // The same pointer comes back with the file removed, so the block was kept and not reread.
    EXPECT_EQ(level.WeaponBlock(d), first);
    EXPECT_EQ(level.WeaponBlockCount(), 1u);

    // The kept text parses again from another offset.
    ItemDefinition shifted = d;
    // "0.8\n" is four characters, so the shifted block starts at 1.5 and each field takes the next
    // line's value.
    shifted.classDataOffset = d.classDataOffset + 4; // past the line "0.8"
    const WeaponDefinitionBlock* other = level.WeaponBlock(shifted);
    ASSERT_NE(other, nullptr);
    EXPECT_FLOAT_EQ(other->aiAccuracyFactor, 1.5f);

    level.Clear();
    EXPECT_EQ(level.WeaponBlockCount(), 0u);
    EXPECT_EQ(level.Size(), 0u);
    // After Clear the file is needed again, and since it was removed the lookup gives null.
    EXPECT_EQ(level.WeaponBlock(d), nullptr) << "a cleared level reads the file again";
}

} // namespace
