/*
 * Exercises image loading and saving on D3DBitmap objects made from a windowed renderer device:
 * TGA and DDS reading, widened and sixteen-bit formats, texture sharing by path, reading from an
 * open archive, TGA and BMP writing, and texture scripts. Test files are built in memory by
 * TgaFile, ZipWriter and the local DDS helpers, written with WriteFile, then read back through
 * Load, LoadTga or LoadDds. Most checks compare exact bytes or exact GetLastError text, so
 * changing a loader's wording or byte layout breaks them. Locks are paired with Unlock or
 * UnlockLevel, and bitmaps are handed back with Destroy once a test is done with them.
 */
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "engine/filesystem/PackFile.h"
#include "tests/renderer/RendererFixture.h"
#include "tests/support/OpenCounts.h"
#include "tools/demodata/writers/ZipWriter.h"

namespace {

// Runs OpenWindowed after the base fixture's SetUp, so each test starts with its window open
// before it uses `device`.
class ImageFileTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        OpenWindowed();
    }
};

// One 4 x 4 DXT1 block of a single colour (both endpoints equal, every index 0).
void PutDxt1Block(std::vector<std::uint8_t>& out, std::uint16_t color)
{
    // Two 16-bit endpoints and a 32-bit index word make the block 8 bytes, the size DdsHeader
    // counts per block; index 0 selects the first endpoint, so every texel decodes to `color`.
    Put16(out, color);
    Put16(out, color);
    Put32(out, 0);
}

// Builds the 128-byte front of a DDS file: the 4-byte magic word, then 124 bytes laid as 7 words,
// 11 zero words, 2 words, the 4-byte code, 5 zero words, 2 words and 3 zero words. Height is
// written before width. With mips 0 the 0x20000 bit stays out of the flags word and the count
// field holds 0.
std::vector<std::uint8_t> DdsHeader(std::uint32_t width, std::uint32_t height, std::uint32_t mips, const char* fourCc,
                                    std::uint32_t caps2 = 0)
{
    std::vector<std::uint8_t> out;
    Put32(out, 0x20534444);
    Put32(out, 124);
    Put32(out, 0x1007 | 0x80000 | (mips ? 0x20000 : 0));
    Put32(out, height);
    Put32(out, width);
    // Linear size of level 0 in 8-byte blocks, at least one block each way: 16 x 16 gives 4 * 4 *
    // 8 = 128, and 2 x 2 still counts one block, 8 bytes.
    Put32(out, std::max(1u, width / 4) * std::max(1u, height / 4) * 8);
    Put32(out, 0);
    Put32(out, mips);
    for (int i = 0; i < 11; ++i)
        Put32(out, 0);
    Put32(out, 32);
    Put32(out, 4);
    // Copies exactly four characters of fourCc, so the argument must have at least four.
    out.insert(out.end(), fourCc, fourCc + 4);
    for (int i = 0; i < 5; ++i)
        Put32(out, 0);
    Put32(out, 0x1000);
    Put32(out, caps2);
    for (int i = 0; i < 3; ++i)
        Put32(out, 0);
    return out;
}

// A DXT1 file whose level n is filled with colour 0x1000 * (n + 1).
std::vector<std::uint8_t> Dxt1File(std::uint32_t size, std::uint32_t mips, int faces = 1)
{
    std::vector<std::uint8_t> out = DdsHeader(size, size, mips, "DXT1", faces == 6 ? 0xFE00 : 0);
    // Data is laid face by face, each face carrying its own run of levels, halved down to 1 x 1 at
    // the smallest.
    for (int face = 0; face < faces; ++face) {
        std::uint32_t s = size;
        // With mips 0 one level is still written, matching a header that carries no level count.
        for (std::uint32_t level = 0; level < std::max(1u, mips); ++level) {
            // Blocks per level, at least one: for size 16 and 5 levels that is 16, 4, 1, 1 and 1
            // blocks, since sizes 2 and 1 still take a whole 4 x 4 block.
            const std::uint32_t blocks = std::max(1u, s / 4) * std::max(1u, s / 4);
            for (std::uint32_t b = 0; b < blocks; ++b)
                PutDxt1Block(out, std::uint16_t(0x1000 * (level + 1) + face));
            s = std::max(1u, s / 2);
        }
    }
    return out;
}

} // namespace

// A TGA with descriptor 0 stores its rows bottom up, so the loader must flip them: the file's
// second 6-byte row, 07 to 0C, is expected first in memory.
TEST_F(ImageFileTest, TrueColourTgaRowsAreStoredBottomUp)
{
    // 2 x 2, 24 bits: the file's first row is the image's last.
    std::vector<std::uint8_t> pixels = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C};
    WriteFile("rows.tga", TgaFile(2, 2, 24, pixels));
    D3DBitmap* bitmap = device->CreateRenderTargetBitmap(nullptr);
    ASSERT_EQ(bitmap->Load("rows.tga", 0, 0), 1) << bitmap->GetLastError();
    EXPECT_EQ(bitmap->GetFormat(), FormatR8G8B8);
    const auto* bits = static_cast<const std::uint8_t*>(bitmap->Lock(false));
    const std::uint8_t expected[12] = {0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    EXPECT_EQ(std::memcmp(bits, expected, 12), 0);
    bitmap->Unlock();
    bitmap->Destroy();
}

// A 24-bit picture loaded as a one-level texture (a sprite, a backdrop) is kept with a fourth,
// opaque byte a pixel, so that its upload is a copy; the texels are those of the file. Textures
// with levels, sixteen-bit ones and plain surfaces keep their own formats.
TEST_F(ImageFileTest, TrueColourOneLevelTexturesAreWidenedWithTheSamePixels)
{
    std::vector<std::uint8_t> pixels;
    // Bytes 1 to 18 give every channel of the 3 x 2 picture a distinct value, so any swap or shift
    // of a channel, pixel or row shows up.
    for (int i = 1; i <= 3 * 2 * 3; ++i)
        pixels.push_back(std::uint8_t(i));
    WriteFile("wide.tga", TgaFile(3, 2, 24, pixels));
    struct Case {
        const char* what;
        std::uint32_t flags;
        int format;
        int bytesPerPixel;
    };
    // Only the unmipped, full-depth texture is widened to X8R8G8B8; the sixteen-bit case checks
    // its format alone, since bytesPerPixel 0 skips the texel compare.
    const Case cases[] = {
        {"one level", BitmapOneLevel | BitmapAnySize | BitmapPrivate, FormatX8R8G8B8, 4},
        {"with levels", BitmapAnySize | BitmapPrivate, FormatR8G8B8, 3},
        {"sixteen bits", BitmapOneLevel | BitmapAnySize | BitmapPrivate | BitmapSixteenBit, FormatR5G6B5, 0},
        {"surface", BitmapSurface | BitmapPrivate, FormatR8G8B8, 3},
    };
    // The image's rows top down: the file's last row first.
    const std::uint8_t rows[2][9] = {{10, 11, 12, 13, 14, 15, 16, 17, 18}, {1, 2, 3, 4, 5, 6, 7, 8, 9}};
    for (const Case& c : cases) {
        D3DBitmap* bitmap = device->CreateBitmap(nullptr);
        ASSERT_EQ(bitmap->Load("wide.tga", 0, c.flags), 1) << c.what << ": " << bitmap->GetLastError();
        EXPECT_EQ(bitmap->GetFormat(), c.format) << c.what;
        if (c.bytesPerPixel != 0) {
            const auto* bits = static_cast<const std::uint8_t*>(bitmap->Lock(false));
            // Rows are stepped by GetPitch, since a 3-pixel row of 9 or 12 bytes may be followed
            // by padding.
            const int pitch = bitmap->GetPitch();
            ASSERT_NE(bits, nullptr) << c.what;
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x) {
                    // For example pixel (2, 1) at 4 bytes a pixel sits at pitch + 8 and must hold
                    // 7, 8, 9, the last pixel of the file's first row.
                    const std::uint8_t* pixel = bits + y * pitch + x * c.bytesPerPixel;
                    for (int channel = 0; channel < 3; ++channel)
                        EXPECT_EQ(pixel[channel], rows[y][x * 3 + channel]) << c.what << " " << x << "," << y;
                    if (c.bytesPerPixel == 4) {
                        // The added fourth byte must be 0xFF, fully opaque, since the 24-bit file
                        // carries no alpha.
                        EXPECT_EQ(pixel[3], 0xFF) << c.what << " " << x << "," << y;
                    }
                }
            bitmap->Unlock();
        }
        bitmap->Destroy();
    }
}

// A 4 x 4 image yields 3 levels (4, 2, 1); with every texel 0x80402010, level 2's single texel is
// checked against that value, so the test reads the texel without depending on how neighbours are
// weighted.
TEST_F(ImageFileTest, TextureLoadBuildsMipsAndSharesByPath)
{
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 4 * 4; ++i)
        Put32(pixels, 0x80402010u);
    WriteFile("tex.tga", TgaFile(4, 4, 32, pixels));
    D3DBitmap* first = device->CreateBitmap(nullptr);
    ASSERT_EQ(first->Load("tex.tga", 0, 0), 1) << first->GetLastError();
    EXPECT_EQ(first->GetFormat(), FormatA8R8G8B8);
    EXPECT_EQ(first->GetLevelCount(), 3);
    const auto* smallest = static_cast<const std::uint32_t*>(first->LockLevel(2, nullptr, false));
    EXPECT_EQ(smallest[0], 0x80402010u);
    first->UnlockLevel();
    // Deleting the file before the second load shows the second bitmap is served from the first,
    // found by a name that differs only in case.
    std::filesystem::remove("tex.tga");
    D3DBitmap* second = device->CreateBitmap(nullptr);
    ASSERT_EQ(second->Load("TEX.tga", 0, 0), 1); // shared by name: no file is read
    EXPECT_EQ(second->GetLevelCount(), 3);
    first->Destroy();
    second->Destroy();
}

// The library reads through the program's file layer: an archive the program has open serves
// the image from its index, instead of a copy of the layer inside the library opening it again.
TEST_F(ImageFileTest, ImagesComeFromTheArchivesTheProgramHasOpen)
{
    // The local object's destructor closes the archives on every exit from the test, an ASSERT's
    // early return included, so the archive opened here is not left open for later tests.
    struct CloseArchives {
        ~CloseArchives() { PackFileCloseArchives(); } // the archive is this test's folder's
    } closeArchives;
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 4 * 4; ++i)
        Put32(pixels, 0x80402010u);
    ZipWriter zip;
    // The entry is stored deflated, so the load must go through the archive's decompression.
    zip.Add("Textures/Crate.tga", TgaFile(4, 4, 32, pixels), ZipWriter::Method::Deflated);
    WriteFile("GameData.qa", zip.Finish());
    // The archive's base name, GameData, becomes the first component of paths inside it; checking
    // this before the load makes a failure here point at the archive rather than the image.
    ASSERT_TRUE(PackFileCanOpen("GameData/Textures/Crate.tga"));
    D3DBitmap* bitmap = device->CreateBitmap(nullptr);
    int loaded = 0;
    // Backslashes and mixed case must still resolve to the archive entry; OpenCountsDuring records
    // the files opened while the lambda runs, keyed by name.
    const auto opens = OpenCountsDuring([&] { loaded = bitmap->Load("gamedata\\textures\\CRATE.tga", 0, 0); });
    ASSERT_EQ(loaded, 1) << bitmap->GetLastError();
    EXPECT_EQ(bitmap->GetWidth(), 4);
    // No open of GameData.qa during the load means the image came from the archive already open.
    EXPECT_EQ(opens.count("GameData.qa"), 0u);
    bitmap->Destroy();
}

TEST_F(ImageFileTest, NonPowerOfTwoTexturesNeedTheAnySizeFlag)
{
    WriteFile("wide.tga", TgaFile(3, 4, 24, std::vector<std::uint8_t>(3 * 4 * 3, 0x55)));
    D3DBitmap* bitmap = device->CreateBitmap(nullptr);
    // Without BitmapAnySize a width of 3 fails with -1; the height of 4 is a power of two, so the
    // message names the width.
    EXPECT_EQ(bitmap->Load("wide.tga", 0, 0), -1);
    EXPECT_STREQ(bitmap->GetLastError(), "wide.tga's width is not a power of two, all textures must be power of 2 sizes");
    bitmap->Destroy();
    bitmap = device->CreateBitmap(nullptr);
    EXPECT_EQ(bitmap->Load("wide.tga", 0, BitmapAnySize), 1) << bitmap->GetLastError();
    EXPECT_EQ(bitmap->GetWidth(), 3);
    bitmap->Destroy();
}

TEST_F(ImageFileTest, SixteenBitLoadGivesTheTexelsOfAReformatAfterTheLoad)
{
    // Every level of a texture loaded with BitmapSixteenBit, byte for byte against the full-depth
    // load reformatted afterwards: irregular pixels, so that every rounding of the filter counts.
    struct Case {
        int width, height, bits;
        int format; // what both paths end in
    };
    const Case cases[] = {
        {8, 8, 24, FormatR5G6B5},  {8, 8, 32, FormatA4R4G4B4}, {16, 2, 24, FormatR5G6B5},
        {2, 8, 32, FormatA4R4G4B4}, {6, 3, 24, FormatR5G6B5},  {4, 4, 16, FormatX1R5G5B5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.bits));
        // One byte per channel a pixel: 8 x 8 at 32 bits is 256 bytes, 6 x 3 at 24 bits is 54.
        std::vector<std::uint8_t> pixels(std::size_t(c.width) * c.height * (c.bits / 8));
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = std::uint8_t((i * 2654435761u) >> 13);
        WriteFile("odd.tga", TgaFile(c.width, c.height, c.bits, pixels));
        D3DBitmap* reformatted = device->CreateBitmap(nullptr);
        // The reference path loads at full depth, then Reformat converts it to the case's
        // sixteen-bit format.
        ASSERT_EQ(reformatted->Load("odd.tga", 0, BitmapPrivate | BitmapAnySize), 1) << reformatted->GetLastError();
        ASSERT_EQ(reformatted->Reformat(c.format), 1) << reformatted->GetLastError();
        D3DBitmap* direct = device->CreateBitmap(nullptr);
        ASSERT_EQ(direct->Load("odd.tga", 0, BitmapPrivate | BitmapAnySize | BitmapSixteenBit), 1)
            << direct->GetLastError();
        EXPECT_EQ(direct->GetFormat(), c.format);
        ASSERT_EQ(direct->GetLevelCount(), reformatted->GetLevelCount());
        // At least two levels must exist, so filtered levels, not only the top one, take part in
        // the compare.
        EXPECT_GT(direct->GetLevelCount(), 1);
        for (int level = 0; level < direct->GetLevelCount(); ++level) {
            SCOPED_TRACE(level);
            // Level sizes halve down to 1: for the 6 x 3 case levels 1 and 2 are 3 x 1 and 1 x 1.
            const int w = std::max(1, c.width >> level), h = std::max(1, c.height >> level);
            std::int32_t expectedPitch = 0, pitch = 0;
            const auto* expected = static_cast<const std::uint8_t*>(reformatted->LockLevel(level, &expectedPitch, false));
            const auto* bits = static_cast<const std::uint8_t*>(direct->LockLevel(level, &pitch, false));
            ASSERT_NE(expected, nullptr);
            ASSERT_NE(bits, nullptr);
            for (int y = 0; y < h; ++y)
                EXPECT_EQ(std::memcmp(bits + std::size_t(y) * pitch, expected + std::size_t(y) * expectedPitch,
                                      std::size_t(w) * 2),
                          0)
                    << "row " << y;
            direct->UnlockLevel();
            reformatted->UnlockLevel();
        }
        direct->Destroy();
        reformatted->Destroy();
    }
}

TEST_F(ImageFileTest, HostileTgaFilesAreRefused)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* error;
    };
    std::vector<std::uint8_t> pixels(2 * 2 * 3, 0x11);
    // Dropping the file's last byte must still be caught as truncation.
    std::vector<std::uint8_t> truncatedPixels = TgaFile(2, 2, 24, pixels);
    truncatedPixels.resize(truncatedPixels.size() - 1);
    std::vector<std::uint8_t> hugeId = TgaFile(2, 2, 24, pixels);
    // Byte 0 of a TGA header is the identification-field length; 255 claims more bytes than the
    // file holds.
    hugeId[0] = 0xFF;
    // Each case must fail with -1 and leave exactly this GetLastError text. The 65535 x 65535
    // 32-bit case claims about 16 GiB of pixels while only 12 bytes are present, and must be
    // refused as truncated.
    const Case cases[] = {
        {"empty", {}, "Can't load bad.tga: the file is truncated"},
        {"short header", std::vector<std::uint8_t>(10, 0), "Can't load bad.tga: the file is truncated"},
        {"run-length", TgaFile(2, 2, 24, pixels, 10), "Unsupported TGA file format, compressed TGA files not supported"},
        {"palettized", TgaFile(2, 2, 8, pixels, 1), "Unsupported TGA file format: 8-bit Palettized"},
        {"monochrome", TgaFile(2, 2, 8, pixels, 3), "Unsupported TGA file format: Monochrome"},
        {"unknown type", TgaFile(2, 2, 24, pixels, 99), "Unsupported TGA file format: image type 99"},
        {"15 bits", TgaFile(2, 2, 15, pixels), "Can't load bad.tga: invalid pixel format"},
        {"no pixels", TgaFile(0, 2, 24, pixels), "Can't load bad.tga: the image has no pixels"},
        {"truncated pixels", truncatedPixels, "Can't load bad.tga: the file is truncated"},
        {"identification past the end", hugeId, "Can't load bad.tga: the file is truncated"},
        {"huge size", TgaFile(65535, 65535, 32, pixels), "Can't load bad.tga: the file is truncated"},
    };
    for (const Case& c : cases) {
        WriteFile("bad.tga", c.bytes);
        D3DBitmap* bitmap = device->CreateRenderTargetBitmap(nullptr);
        EXPECT_EQ(bitmap->LoadTga("bad.tga"), -1) << c.what;
        EXPECT_STREQ(bitmap->GetLastError(), c.error) << c.what;
        bitmap->Destroy();
    }
    // File-level failures go through Load: a missing TGA cannot be opened, a .png is refused for
    // its format though no such file exists, and a missing .dds fails with its own wording.
    D3DBitmap* bitmap = device->CreateBitmap(nullptr);
    EXPECT_EQ(bitmap->Load("missing.tga", 0, 0), -1);
    EXPECT_STREQ(bitmap->GetLastError(), "Can't open missing.tga");
    EXPECT_EQ(bitmap->Load("picture.png", 0, 0), -1);
    EXPECT_STREQ(bitmap->GetLastError(), "No loader for file format");
    EXPECT_EQ(bitmap->Load("picture.dds", 0, 0), -1);
    EXPECT_STREQ(bitmap->GetLastError(), "Can't find file");
    bitmap->Destroy();
}

TEST_F(ImageFileTest, DdsBesideTheTgaIsLoadedCompressedWithItsLevels)
{
    // Only stone.dds is written; loading stone.tga picks up the DDS beside it and keeps the .tga
    // name.
    WriteFile("stone.dds", Dxt1File(16, 5));
    D3DBitmap* bitmap = device->CreateBitmap(nullptr);
    ASSERT_EQ(bitmap->Load("stone.tga", 0, 0), 1) << bitmap->GetLastError();
    EXPECT_STREQ(bitmap->GetName(), "stone.tga");
    EXPECT_EQ(bitmap->GetFormat(), FormatDXT1);
    EXPECT_EQ(bitmap->GetLevelCount(), 5);
    std::int32_t pitch = 0;
    const auto* level2 = static_cast<const std::uint8_t*>(bitmap->LockLevel(2, &pitch, false));
    ASSERT_NE(level2, nullptr);
    // Level 2 of 16 x 16 is 4 x 4, one DXT1 block, so a row of blocks is 8 bytes, and its colour
    // is 0x1000 * 3 = 0x3000.
    EXPECT_EQ(pitch, 8);
    EXPECT_EQ(level2[0] | level2[1] << 8, 0x3000);
    bitmap->UnlockLevel();
    bitmap->Destroy();
}

TEST_F(ImageFileTest, DdsWithTooFewLevelsIsDecompressed)
{
    // A 256 x 256 image needs 9 levels, 256 down to 1; this file has 5, so it is expected
    // decompressed to R5G6B5 and given all 9.
    WriteFile("short.dds", Dxt1File(256, 5));
    D3DBitmap* bitmap = device->CreateBitmap(nullptr);
    ASSERT_EQ(bitmap->Load("short.tga", 0, 0), 1) << bitmap->GetLastError();
    EXPECT_EQ(bitmap->GetFormat(), FormatR5G6B5);
    EXPECT_EQ(bitmap->GetLevelCount(), 9);
    const auto* top = static_cast<const std::uint16_t*>(bitmap->LockLevel(8, nullptr, false));
    // Level 8 holds 0x1000, the file's level-0 colour rather than level 4's 0x5000, so the small
    // levels are not taken from the file's lower levels.
    EXPECT_EQ(top[0], 0x1000);
    bitmap->UnlockLevel();
    bitmap->Destroy();

    // With compression switched off the same route is taken.
    device->SetTextureCompression(false);
    WriteFile("plain.dds", Dxt1File(8, 4));
    bitmap = device->CreateBitmap(nullptr);
    ASSERT_EQ(bitmap->Load("plain.tga", 0, 0), 1);
    EXPECT_EQ(bitmap->GetFormat(), FormatR5G6B5);
    bitmap->Destroy();
}

TEST_F(ImageFileTest, CubeMapDdsHasSixFaces)
{
    // sky.dds carries all 4 levels of an 8 x 8 face and cut.dds only 2; both hold six faces.
    WriteFile("sky.dds", Dxt1File(8, 4, 6));
    WriteFile("cut.dds", Dxt1File(8, 2, 6));
    D3DBitmap* cut = device->CreateBitmap(nullptr);
    EXPECT_EQ(cut->Load("cut.tga", 0, 0), -1); // too few levels: only the decompressed route is left
    EXPECT_STREQ(cut->GetLastError(), "Can't load cubemap directly");
    cut->Destroy();
    D3DBitmap* bitmap = device->CreateBitmap(nullptr);
    ASSERT_EQ(bitmap->Load("sky.tga", 0, 0), 1) << bitmap->GetLastError();
    EXPECT_EQ(bitmap->GetFlags() & BitmapCube, BitmapCube);
    EXPECT_EQ(bitmap->Lock(false), nullptr);         // cube maps cannot be locked whole
    // Unlock and GetPitch answer 0 for a cube map, as no whole lock was taken.
    EXPECT_EQ(bitmap->Unlock(), 0);
    EXPECT_EQ(bitmap->GetPitch(), 0);
    EXPECT_EQ(bitmap->GetLevelCount(), 4);
    bitmap->Destroy();
}

TEST_F(ImageFileTest, HostileDdsFilesAreRefused)
{
    // Levels 16, 8 and 4 take 16 + 4 + 1 blocks, 168 bytes after the 128-byte header; cutting one
    // byte leaves the last block 7 bytes long.
    std::vector<std::uint8_t> truncated = Dxt1File(16, 3);
    truncated.resize(truncated.size() - 1);
    std::vector<std::uint8_t> badMagic = Dxt1File(4, 1);
    badMagic[0] = 'X';
    // A width of 1 << 30 must be refused by its size, the message printing it as 1073741824x4.
    std::vector<std::uint8_t> huge = DdsHeader(1u << 30, 4, 1, "DXT1");
    const std::vector<std::uint8_t> small = Dxt1File(4, 1);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* error;
    };
    // The 60-byte case stops inside the 128-byte header, ATI2 is a code other than DXT1, and the
    // 64 x 64 seven-level case is a header with no data after it.
    const Case cases[] = {
        {"empty", {}, "Invalid DDS file bad.dds"},
        {"bad magic", badMagic, "Invalid DDS file bad.dds"},
        {"header cut", std::vector<std::uint8_t>(small.begin(), small.begin() + 60),
         "Can't load bad.dds: the file is truncated"},
        {"not DXT", DdsHeader(4, 4, 1, "ATI2"), "Invalid DDS format in bad.dds"},
        {"levels cut", truncated, "Can't load bad.dds: the file is truncated"},
        {"no data", DdsHeader(64, 64, 7, "DXT1"), "Can't load bad.dds: the file is truncated"},
        {"huge", huge, "Can't load bad.dds: invalid size 1073741824x4"},
        {"zero size", DdsHeader(0, 4, 1, "DXT1"), "Can't load bad.dds: invalid size 0x4"},
    };
    for (const Case& c : cases) {
        WriteFile("bad.dds", c.bytes);
        D3DBitmap* bitmap = device->CreateBitmap(nullptr);
        EXPECT_EQ(bitmap->LoadDds("bad.dds"), -1) << c.what;
        EXPECT_STREQ(bitmap->GetLastError(), c.error) << c.what;
        bitmap->Destroy();
    }
}

TEST_F(ImageFileTest, SaveTgaWritesHandWorkedBytes)
{
    D3DBitmap* bitmap = device->CreateBitmap(nullptr);
    // In memory an X8R8G8B8 texel on a little-endian machine is B, G, R, X from the low byte, so
    // 0xFF112233 is stored as 33 22 11 FF.
    ASSERT_EQ(bitmap->Create("save", 2, 2, FormatX8R8G8B8, BitmapSurface | BitmapPrivate), 1);
    auto* bits = static_cast<std::uint32_t*>(bitmap->Lock(true));
    bits[0] = 0xFF112233u; // top left
    bits[1] = 0xFF445566u;
    bits[2] = 0xFF778899u; // bottom left
    bits[3] = 0xFFAABBCCu;
    bitmap->Unlock();
    ASSERT_EQ(bitmap->SaveTga("out.tga"), 1) << bitmap->GetLastError();
    // The 18-byte header holds type 2 at byte 2, width 2 at byte 12, height 2 at byte 14 and 24 at
    // byte 16; descriptor byte 17 is 0, so rows run bottom up, and each pixel is written B, G, R
    // with the X byte dropped.
    const std::vector<std::uint8_t> expected = {
        0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0, // header
        0x99, 0x88, 0x77, 0xCC, 0xBB, 0xAA,                   // bottom row first
        0x33, 0x22, 0x11, 0x66, 0x55, 0x44,
    };
    EXPECT_EQ(ReadFile("out.tga"), expected);

    // And read back into an image of the same pixels.
    D3DBitmap* loaded = device->CreateRenderTargetBitmap(nullptr);
    // Asking for FormatX8R8G8B8 puts 0xFF back in the top byte, so the round trip returns the
    // original top-left and bottom-right texels.
    ASSERT_EQ(loaded->Load("out.tga", FormatX8R8G8B8, 0), 1);
    const auto* again = static_cast<const std::uint32_t*>(loaded->Lock(false));
    EXPECT_EQ(again[0], 0xFF112233u);
    EXPECT_EQ(again[3], 0xFFAABBCCu);
    loaded->Unlock();
    loaded->Destroy();
    bitmap->Destroy();

    D3DBitmap* luminance = device->CreateBitmap(nullptr);
    ASSERT_EQ(luminance->Create("l8", 2, 2, FormatL8, BitmapOneLevel), 1);
    // FormatL8 has no TGA form here, so SaveTga fails with -1.
    EXPECT_EQ(luminance->SaveTga("l8.tga"), -1);
    EXPECT_STREQ(luminance->GetLastError(), "Bitmap can't be saved, invalid format");
    luminance->Destroy();
}

TEST_F(ImageFileTest, SaveBmpPadsRowsToFourBytes)
{
    D3DBitmap* bitmap = device->CreateBitmap(nullptr);
    ASSERT_EQ(bitmap->Create("bmp", 3, 1, FormatR8G8B8, BitmapSurface | BitmapPrivate), 1);
    auto* bits = static_cast<std::uint8_t*>(bitmap->Lock(true));
    for (int i = 0; i < 9; ++i)
        bits[i] = std::uint8_t(i + 1);
    bitmap->Unlock();
    ASSERT_EQ(bitmap->SaveBmp("out.bmp"), 1) << bitmap->GetLastError();
    // The file size 66 is 14 + 40 header bytes plus one 12-byte row: 3 pixels of 3 bytes padded to
    // a multiple of four. The info header gives width 3, height 1, one plane, 24 bits, no
    // compression and 12 bytes of image, and the pixel bytes go out in memory order.
    const std::vector<std::uint8_t> expected = {
        'B', 'M', 66, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,              // file header: 54 + 12
        40, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, // info header
        12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0,                          // 9 data bytes, 3 padding
    };
    EXPECT_EQ(ReadFile("out.bmp"), expected);
    bitmap->Destroy();

    D3DBitmap* dxt = device->CreateBitmap(nullptr);
    ASSERT_EQ(dxt->Create("dxt", 4, 4, FormatDXT1, BitmapOneLevel), 1);
    EXPECT_EQ(dxt->SaveBmp("dxt.bmp"), -1);
    EXPECT_STREQ(dxt->GetLastError(), "Bitmap can't be saved, invalid format");
    // SaveBmp refuses DXT1 while SaveTga decompresses it: 18 header bytes plus 4 * 4 texels of 3
    // bytes, 66 in all.
    EXPECT_EQ(dxt->SaveTga("dxt.tga"), 1) << dxt->GetLastError(); // decompressed to 24 bits
    EXPECT_EQ(ReadFile("dxt.tga").size(), 18u + 4 * 4 * 3);
    dxt->Destroy();
}

TEST_F(ImageFileTest, TextureScriptAttachesEffectLines)
{
    WriteFile("water.tga", TgaFile(2, 2, 24, std::vector<std::uint8_t>(12, 0x40)));
    // The script shares the texture's base name with the .shd extension; its CRLF ending and blank
    // line must still leave "uvscroll 1" and "nomipmap" as two clean lines.
    WriteFile("water.shd", {'u', 'v', 's', 'c', 'r', 'o', 'l', 'l', ' ', '1', '\r', '\n', '\n', 'n', 'o', 'm', 'i',
                            'p', 'm', 'a', 'p'});
    D3DBitmap* bitmap = device->CreateBitmap(nullptr);
    ASSERT_EQ(bitmap->Load("water.tga", 0, 0), 1);
    char line[2048] = {};
    EXPECT_TRUE(bitmap->HasEffect("uvscroll", line));
    EXPECT_STREQ(line, "uvscroll 1");
    EXPECT_TRUE(bitmap->HasEffect("NOMIPMAP", nullptr)); // hashes fold case
    EXPECT_NE(bitmap->FindEffect("uvscroll"), nullptr);
    // The clone keeps the script lines but holds an effect object of its own.
    D3DBitmap* clone = bitmap->Clone();
    EXPECT_TRUE(clone->HasEffect("uvscroll", line));
    EXPECT_STREQ(line, "uvscroll 1");
    EXPECT_NE(clone->FindEffect("uvscroll"), bitmap->FindEffect("uvscroll")); // an effect object of its own
    clone->Destroy();
    // RemoveEffect matches on the first word: "uvscroll 2" removes the "uvscroll 1" line, after
    // which FindEffect has nothing to return.
    bitmap->RemoveEffect("uvscroll 2");
    EXPECT_FALSE(bitmap->HasEffect("uvscroll", nullptr));
    EXPECT_EQ(bitmap->FindEffect("uvscroll"), nullptr);
    bitmap->Destroy();
}

// A texture already loaded answers a further load from what it holds: its script's lines and its
// image, whatever happened on disk since, so sharing it looks for no file beside it.
TEST_F(ImageFileTest, SecondLoadOfATextureTakesItsScriptFromTheFirst)
{
    const std::vector<std::uint8_t> script = {'u', 'v', 's', 'c', 'r', 'o', 'l', 'l', ' ', '1'};
    const std::vector<std::uint8_t> other = {'g', 'l', 'o', 'w', ' ', '2'};
    struct Case {
        const char* what;
        bool scriptAtFirst;
        std::function<void(const std::string& base)> change;
    };
    const Case cases[] = {
        {"script removed", true, [](const std::string& base) { std::filesystem::remove(base + ".shd"); }},
        {"script rewritten", true, [&](const std::string& base) { WriteFile(base + ".shd", other); }},
        {"script added", false, [&](const std::string& base) { WriteFile(base + ".shd", other); }},
        {"dds added", true, [](const std::string& base) { WriteFile(base + ".dds", Dxt1File(4, 1)); }},
    };
    int index = 0;
    for (const Case& c : cases) {
        // A distinct base name per case keeps each case's files apart from those of earlier cases.
        const std::string base = "shared" + std::to_string(index++);
        WriteFile(base + ".tga", TgaFile(4, 4, 24, std::vector<std::uint8_t>(48, 0x40)));
        if (c.scriptAtFirst)
            WriteFile(base + ".shd", script);
        D3DBitmap* first = device->CreateBitmap(nullptr);
        ASSERT_EQ(first->Load((base + ".tga").c_str(), 0, 0), 1) << c.what << ": " << first->GetLastError();
        // The change runs after the first load and before the second, whose file opens are
        // recorded.
        c.change(base);
        D3DBitmap* second = device->CreateBitmap(nullptr);
        int loaded = 0;
        const std::map<std::string, int> opens =
            OpenCountsDuring([&] { loaded = second->Load((base + ".TGA").c_str(), 0, 0); });
        ASSERT_EQ(loaded, 1) << c.what << ": " << second->GetLastError();
        // An empty map means no file at all was opened, not the .tga, the .shd or a .dds.
        EXPECT_TRUE(opens.empty()) << c.what << ": " << opens.begin()->first;
        char line[2048] = {};
        // uvscroll is present only when the first load saw it, and glow from a later script never
        // shows.
        EXPECT_EQ(second->HasEffect("uvscroll", line), c.scriptAtFirst) << c.what;
        EXPECT_STREQ(line, c.scriptAtFirst ? "uvscroll 1" : "") << c.what;
        EXPECT_FALSE(second->HasEffect("glow", nullptr)) << c.what;
        // Still R8G8B8 even when a DDS has appeared beside the TGA, so the second load did not
        // take the DDS.
        EXPECT_EQ(second->GetFormat(), FormatR8G8B8) << c.what;
        EXPECT_EQ(second->GetLevelCount(), first->GetLevelCount()) << c.what;
        second->Destroy();
        first->Destroy();
    }
}
