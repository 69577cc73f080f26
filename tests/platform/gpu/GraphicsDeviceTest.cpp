/*
 * Tests of how the OpenGL-backed GraphicsDevice stores, uploads, copies and filters images and
 * buffers, and of System's adapter queries. Each fixture test gets a 64 by 32 window and device.
 * Images are written through locks, then read back both through locks and, with Uploaded or direct
 * OpenGL calls, from what OpenGL holds. Many tests do one operation two ways and require
 * byte-equal results: a copy made on the GPU onto a drawn target, and the same copy onto an image
 * kept in memory. Buffer tests query OpenGL directly to check which spans uploads touch and which
 * page a small buffer lands in.
 */
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "platform/gpu/GraphicsDevice.h"
#include "platform/gpu/ImageCopy.h"
#include "platform/gpu/PixelFormat.h"
#include "platform/gpu/System.h"
#include "platform/os/Window.h"
#include "renderer/Device.h"

using namespace platform::gpu;

namespace {

class GraphicsDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A 64 by 32 back buffer, wider than tall, so a test that mixes up rows and columns or
        // flips the image reads the wrong texel.
        window = platform::os::Window::Create("gpu test", 64, 32, platform::os::WindowMode::Windowed);
        ASSERT_NE(window, nullptr);
        PresentParameters parameters;
        parameters.window = window.get();
        parameters.backBufferWidth = 64;
        parameters.backBufferHeight = 32;
        parameters.backBufferFormat = FormatX8R8G8B8;
        std::string error;
        device = GraphicsDevice::Create(parameters, &error);
        ASSERT_NE(device, nullptr) << error;
    }

    // What sampling reads from a level, as 0xAARRGGBB: what OpenGL holds through the texture's
    // swizzle.
    std::vector<std::uint32_t> Uploaded(Texture* texture, int level, int face = 0)
    {
        // PrepareForSampling is called before reading, so the level read is the one a draw would
        // sample; its result is the OpenGL texture to query.
        const GLuint name = texture->PrepareForSampling();
        int width = 0, height = 0;
        texture->GetLevelSize(level, width, height);
        std::vector<std::uint32_t> pixels(std::size_t(width) * height);
        // Cube faces are read one at a time as layers of the texture with glGetTextureSubImage;
        // other textures are read whole with glGetTextureImage. GL_BGRA with the reversed 8-8-8-8
        // type packs each texel as 0xAARRGGBB, whatever the byte order.
        if (texture->IsCube())
            glGetTextureSubImage(name, level, 0, 0, face, width, height, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                                 GLsizei(pixels.size() * 4), pixels.data());
        else
            glGetTextureImage(name, level, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, GLsizei(pixels.size() * 4),
                              pixels.data());
        // OpenGL's read-back ignores the swizzle, so it is applied here. Each output channel takes
        // the stored channel the swizzle names; GL_ONE gives 0xFF and anything else gives 0. With
        // the swizzle (RED, GREEN, BLUE, ONE), a stored 0x00112233 becomes 0xFF112233.
        GLint swizzle[4] = {};
        glGetTextureParameteriv(name, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        for (std::uint32_t& pixel : pixels) {
            const auto channel = [&](GLint source) -> std::uint32_t {
                switch (source) {
                case GL_RED: return (pixel >> 16) & 0xFF;
                case GL_GREEN: return (pixel >> 8) & 0xFF;
                case GL_BLUE: return pixel & 0xFF;
                case GL_ALPHA: return pixel >> 24;
                case GL_ONE: return 0xFF;
                default: return 0;
                }
            };
            pixel = channel(swizzle[3]) << 24 | channel(swizzle[0]) << 16 | channel(swizzle[1]) << 8 | channel(swizzle[2]);
        }
        return pixels;
    }

    std::unique_ptr<platform::os::Window> window;
    std::unique_ptr<GraphicsDevice> device;
};

} // namespace

TEST_F(GraphicsDeviceTest, TexturesReachOpenGlInTheirOwnFormats)
{
    Texture* texture = nullptr;
    // A full chain (levels 0) of a 4 by 2 image has 4 x 2, 2 x 1 and 1 x 1 levels, 3 in all. A row
    // of four 16-bit texels is 8 bytes.
    ASSERT_EQ(device->CreateTexture(4, 2, 0, UsageNone, FormatR5G6B5, Pool::Managed, &texture), Ok);
    EXPECT_EQ(texture->GetLevelCount(), 3);
    LockedRect locked;
    ASSERT_EQ(texture->LockLevel(0, 0, locked, false), Ok);
    EXPECT_EQ(locked.pitch, 8);
    auto* texels = reinterpret_cast<std::uint16_t*>(locked.bits);
    texels[0] = 0xF800; // red, top left
    // Texel 7 is the fourth one of the second row. In 5-6-5, 0xF800 holds only red bits and 0x001F
    // only blue.
    texels[7] = 0x001F; // blue, bottom right
    texture->UnlockLevel(0, 0);
    const std::vector<std::uint32_t> level0 = Uploaded(texture, 0);
    // The first row in memory is the first row OpenGL holds (texture coordinate v = 0).
    EXPECT_EQ(level0[0], 0xFFFF0000u);
    EXPECT_EQ(level0[7], 0xFF0000FFu);
    // An untouched texel reads back black with alpha 0xFF, since R5G6B5 has no alpha channel.
    EXPECT_EQ(level0[1], 0xFF000000u);
    texture->Release();
}

TEST_F(GraphicsDeviceTest, CompressedAndCubeTexturesUpload)
{
    Texture* dxt = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, UsageNone, FormatDXT1, Pool::Managed, &dxt), Ok);
    // An 8 by 8 all-green image is encoded as DXT1 straight into the locked level. Texel 63, the
    // last one, must decode back to the same green.
    std::vector<std::uint32_t> pixels(64, 0xFF00FF00u);
    LockedRect locked;
    ASSERT_EQ(dxt->LockLevel(0, 0, locked, false), Ok);
    EncodeImage(FormatDXT1, pixels.data(), 8, 8, locked.bits, std::size_t(locked.pitch));
    dxt->UnlockLevel(0, 0);
    EXPECT_EQ(Uploaded(dxt, 0)[63], 0xFF00FF00u);
    dxt->Release();

    Texture* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(2, 1, UsageNone, FormatA8R8G8B8, Pool::Managed, &cube), Ok);
    for (int face = 0; face < 6; ++face) {
        ASSERT_EQ(cube->LockLevel(face, 0, locked, false), Ok);
        for (int i = 0; i < 4; ++i)
            reinterpret_cast<std::uint32_t*>(locked.bits)[i] = 0x10000000u * std::uint32_t(face + 1);
        cube->UnlockLevel(face, 0);
    }
    EXPECT_EQ(Uploaded(cube, 0, 4)[3], 0x50000000u);
    cube->Release();
}

// Images are given memory when first locked: until then every level reads as zeros, sampled
// (zeros decoded as the format) as well as locked, and a target drawn in part reads back as zeros
// elsewhere.
TEST_F(GraphicsDeviceTest, ImagesNeverWrittenReadAsZerosSampledAndLocked)
{
    struct Case {
        const char* what;
        int format;
        int levels;
        bool cube;
        std::uint32_t usage;
    };
    // The expectation is computed by DecodeImage rather than written as zero, because zeros of
    // some formats decode to nonzero pixels: R5G6B5 zeros read with alpha 0xFF, for example. The
    // cases cover a mip chain, a render target, a 24-bit format, a cube map and a compressed
    // format.
    const Case cases[] = {
        {"A8R8G8B8 mip chain", FormatA8R8G8B8, 3, false, UsageNone},
        {"X8R8G8B8 target", FormatX8R8G8B8, 1, false, UsageRenderTarget},
        {"R8G8B8", FormatR8G8B8, 1, false, UsageNone},
        {"R5G6B5 cube", FormatR5G6B5, 2, true, UsageNone},
        {"DXT1", FormatDXT1, 2, false, UsageNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Texture* texture = nullptr;
        ASSERT_EQ(c.cube ? device->CreateCubeTexture(8, c.levels, c.usage, c.format, Pool::Managed, &texture)
                         : device->CreateTexture(8, 8, c.levels, c.usage, c.format, Pool::Managed, &texture),
                  Ok);
        for (int face = 0; face < texture->GetFaceCount(); ++face)
            for (int level = 0; level < c.levels; ++level) {
                int width = 0, height = 0;
                texture->GetLevelSize(level, width, height);
                // The expected picture is what DecodeImage makes of an all-zero level of the
                // format, so it holds for compressed and alpha-less formats alike.
                const std::vector<std::uint8_t> zeros(LevelSize(c.format, width, height), 0);
                std::vector<std::uint32_t> expected(std::size_t(width) * height);
                DecodeImage(c.format, zeros.data(), RowPitch(c.format, width), width, height, expected.data());
                EXPECT_EQ(Uploaded(texture, level, face), expected) << "face " << face << " level " << level;
                LockedRect locked;
                ASSERT_EQ(texture->LockLevel(face, level, locked, true), Ok);
                EXPECT_EQ(std::vector<std::uint8_t>(locked.bits, locked.bits + zeros.size()), zeros);
                texture->UnlockLevel(face, level);
            }
        texture->Release();
    }

    Surface* plain = nullptr;
    ASSERT_EQ(device->CreateSurface(4, 4, FormatR5G6B5, Pool::SystemMemory, false, &plain), Ok);
    LockedRect locked;
    ASSERT_EQ(plain->Lock(locked, true), Ok);
    // A 4 by 4 R5G6B5 surface with a pitch of 8 is 32 bytes, and all of them must be zero.
    EXPECT_EQ(std::vector<std::uint8_t>(locked.bits, locked.bits + 4 * locked.pitch), std::vector<std::uint8_t>(32, 0));
    plain->Unlock();
    plain->Release();

    Surface* target = nullptr;
    ASSERT_EQ(device->CreateSurface(4, 4, FormatA8R8G8B8, Pool::Default, true, &target), Ok);
    ASSERT_EQ(device->SetRenderTarget(target, nullptr), Ok);
    const Rect firstTexel{0, 0, 1, 1};
    // Only texel (0, 0) is cleared. The 15 others were never written, so they must come back as
    // zeros, alpha included.
    ASSERT_EQ(device->Clear(&firstTexel, true, false, false, 0x40C08020u, 1.0f, 0), Ok);
    ASSERT_EQ(target->Lock(locked, true), Ok);
    std::vector<std::uint32_t> drawn(16, 0);
    DecodeImage(FormatA8R8G8B8, locked.bits, std::size_t(locked.pitch), 4, 4, drawn.data());
    target->Unlock();
    std::vector<std::uint32_t> expected(16, 0);
    expected[0] = 0x40C08020u;
    EXPECT_EQ(drawn, expected);
    Surface* back = device->GetBackBuffer();
    EXPECT_EQ(device->SetRenderTarget(back, nullptr), Ok);
    back->Release();
    target->Release();
}

// A lock to overwrite hands out the level without keeping what it held: once written, the new
// bytes are what locks and sampling see, whether the level had no memory yet, was written before
// or was last drawn into on the GPU.
TEST_F(GraphicsDeviceTest, LocksToOverwriteGiveTheNewBytesEverywhere)
{
    // The texture is created as a render target so the third step can draw into it before the
    // lock.
    Texture* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, UsageRenderTarget, FormatA8R8G8B8, Pool::Default, &texture), Ok);
    struct Step {
        const char* what;
        bool drawnFirst;
        std::uint32_t value;
    };
    const Step steps[] = {
        {"no memory yet", false, 0x11223344u},
        {"written before", false, 0x55667788u},
        {"drawn into", true, 0x99AABBCCu},
    };
    // Each step writes all 16 texels, because a lock to overwrite keeps nothing of what the level
    // held. The values must then agree through a reading lock and through OpenGL.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.drawnFirst) {
            // Clearing to blue leaves the newest contents on the GPU before the lock; the value
            // written afterwards must still be what memory and OpenGL both hold.
            ASSERT_EQ(device->SetRenderTarget(nullptr, texture), Ok);
            ASSERT_EQ(device->Clear(nullptr, true, false, false, 0xFF0000FFu, 1.0f, 0), Ok);
        }
        LockedRect locked;
        ASSERT_EQ(texture->LockLevelToOverwrite(0, 0, locked), Ok);
        for (int i = 0; i < 16; ++i)
            std::memcpy(locked.bits + 4 * i, &step.value, 4);
        ASSERT_EQ(texture->UnlockLevel(0, 0), Ok);
        const std::vector<std::uint32_t> expected(16, step.value);
        ASSERT_EQ(texture->LockLevel(0, 0, locked, true), Ok);
        std::vector<std::uint32_t> read(16);
        std::memcpy(read.data(), locked.bits, 64);
        texture->UnlockLevel(0, 0);
        EXPECT_EQ(read, expected);
        EXPECT_EQ(Uploaded(texture, 0), expected);
    }
    Surface* back = device->GetBackBuffer();
    EXPECT_EQ(device->SetRenderTarget(back, nullptr), Ok);
    back->Release();

    Surface* plain = nullptr;
    ASSERT_EQ(device->CreateSurface(2, 1, FormatR8G8B8, Pool::SystemMemory, false, &plain), Ok);
    LockedRect locked;
    // The same rule for a plain surface: 2 by 1 R8G8B8 is 6 bytes, and all of them are written and
    // read back unchanged.
    ASSERT_EQ(plain->LockToOverwrite(locked), Ok);
    const std::uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(locked.bits, bytes, 6);
    plain->Unlock();
    ASSERT_EQ(plain->Lock(locked, true), Ok);
    EXPECT_EQ(std::vector<std::uint8_t>(locked.bits, locked.bits + 6), std::vector<std::uint8_t>(bytes, bytes + 6));
    plain->Unlock();
    plain->Release();
    texture->Release();
}

// A texture level takes over a plain surface's picture only where a copy would give the same
// bytes: same format, same size, a texture without faces; the surface then reads as zeros. Any
// other pair is refused and both keep what they held.
TEST_F(GraphicsDeviceTest, ATextureLevelTakesOverOnlyAMatchingPlainSurface)
{
    struct Case {
        const char* what;
        int surfaceFormat;
        int surfaceWidth;
        bool renderTarget;
        int level;
        bool cube;
        bool taken;
    };
    // The texture is a 4 by 4 R8G8B8 chain of 2 levels, so level 1 is 2 by 2. A 2-wide surface
    // matches level 1 but not level 0, and level 5 does not exist. The cube case has the same
    // size, format and level count and differs only in having faces.
    const Case cases[] = {
        {"level 0", FormatR8G8B8, 4, false, 0, false, true},
        {"level 1", FormatR8G8B8, 2, false, 1, false, true},
        {"another format", FormatX8R8G8B8, 4, false, 0, false, false},
        {"another size", FormatR8G8B8, 2, false, 0, false, false},
        {"a render target", FormatR8G8B8, 4, true, 0, false, false},
        {"a cube map", FormatR8G8B8, 4, false, 0, true, false},
        {"no such level", FormatR8G8B8, 4, false, 5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Surface* surface = nullptr;
        ASSERT_EQ(device->CreateSurface(c.surfaceWidth, c.surfaceWidth, c.surfaceFormat,
                                        c.renderTarget ? Pool::Default : Pool::SystemMemory, c.renderTarget, &surface),
                  Ok);
        LockedRect locked;
        ASSERT_EQ(surface->Lock(locked, false), Ok);
        const std::size_t size = LevelSize(c.surfaceFormat, c.surfaceWidth, c.surfaceWidth);
        std::vector<std::uint8_t> picture(size);
        // (7 * i + 1) modulo 256 gives neighbouring bytes distinct values, so a shifted or swapped
        // copy shows.
        for (std::size_t i = 0; i < size; ++i)
            picture[i] = std::uint8_t(7 * i + 1);
        std::memcpy(locked.bits, picture.data(), size);
        surface->Unlock();
        Texture* texture = nullptr;
        ASSERT_EQ(c.cube ? device->CreateCubeTexture(4, 2, UsageNone, FormatR8G8B8, Pool::Managed, &texture)
                         : device->CreateTexture(4, 4, 2, UsageNone, FormatR8G8B8, Pool::Managed, &texture),
                  Ok);
        // Takes a lock callable, an unlock callable and a byte count, and returns a copy of the
        // first count bytes seen under the lock.
        const auto bytesOf = [](auto lock, auto unlock, std::size_t count) {
            LockedRect held;
            EXPECT_EQ(lock(held), Ok);
            std::vector<std::uint8_t> bytes(held.bits, held.bits + count);
            unlock();
            return bytes;
        };
        EXPECT_EQ(texture->TakeLevelFrom(c.level, surface), c.taken);
        const std::vector<std::uint8_t> zeros(size, 0);
        // A surface that was taken must read as zeros afterwards; one that was refused must still
        // hold its picture.
        EXPECT_EQ(bytesOf([&](LockedRect& held) { return surface->Lock(held, true); }, [&] { surface->Unlock(); },
                          size),
                  c.taken ? zeros : picture);
        // When taken, the level holds the picture byte for byte and OpenGL holds it decoded. When
        // refused, a level that exists still reads as zeros; its edge is 4 >> level, 4 for level 0
        // and 2 for level 1.
        if (c.taken) {
            EXPECT_EQ(bytesOf([&](LockedRect& held) { return texture->LockLevel(0, c.level, held, true); },
                              [&] { texture->UnlockLevel(0, c.level); }, size),
                      picture);
            std::vector<std::uint32_t> expected(std::size_t(c.surfaceWidth) * c.surfaceWidth);
            DecodeImage(FormatR8G8B8, picture.data(), RowPitch(FormatR8G8B8, c.surfaceWidth), c.surfaceWidth,
                        c.surfaceWidth, expected.data());
            EXPECT_EQ(Uploaded(texture, c.level), expected);
        } else if (c.level < texture->GetLevelCount()) {
            const std::size_t levelSize = LevelSize(FormatR8G8B8, 4 >> c.level, 4 >> c.level);
            EXPECT_EQ(bytesOf([&](LockedRect& held) { return texture->LockLevel(0, c.level, held, true); },
                              [&] { texture->UnlockLevel(0, c.level); }, levelSize),
                      std::vector<std::uint8_t>(levelSize, 0));
        }
        texture->Release();
        surface->Release();
    }
}

TEST_F(GraphicsDeviceTest, ClearsReachTheTargetAndFilteringBuildsMips)
{
    Texture* target = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, UsageRenderTarget, FormatA8R8G8B8, Pool::Default, &target), Ok);
    // The 8 by 8 texture becomes the target in place of a surface. The rect covers columns 0 to 3
    // of rows 0 and 1, with the right and bottom edges excluded.
    ASSERT_EQ(device->SetRenderTarget(nullptr, target), Ok);
    const Rect rect{0, 0, 4, 2};
    ASSERT_EQ(device->Clear(&rect, true, false, false, 0x80FF8000u, 1.0f, 0), Ok);
    LockedRect locked;
    ASSERT_EQ(target->LockLevel(0, 0, locked, true), Ok);
    const auto* texels = reinterpret_cast<const std::uint32_t*>(locked.bits);
    // Texel 8 + 3 is row 1, column 3, the last one inside the rect. Texel 16 (row 2) and texel 4
    // (column 4) lie just outside and stay zero.
    EXPECT_EQ(texels[0], 0x80FF8000u);
    EXPECT_EQ(texels[8 + 3], 0x80FF8000u);
    EXPECT_EQ(texels[2 * 8], 0u);
    EXPECT_EQ(texels[4], 0u);
    target->UnlockLevel(0, 0);
    Surface* back = device->GetBackBuffer();
    EXPECT_EQ(device->SetRenderTarget(back, nullptr), Ok);
    back->Release();

    Texture* chain = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 0, UsageNone, FormatA8R8G8B8, Pool::Managed, &chain), Ok);
    // The cleared 4 by 2 region is box-filtered into level 0 of the 2 by 2 chain. Since that
    // region is one colour, filtering down to the 1 by 1 level 1 must give exactly that colour,
    // alpha 0x80 included.
    ASSERT_EQ(LoadImage(ImageTarget::Of(chain), nullptr, ImageTarget::Of(target), &rect, Filter::Box), Ok);
    ASSERT_EQ(FilterTexture(chain), Ok);
    ASSERT_EQ(chain->LockLevel(0, 1, locked, true), Ok);
    EXPECT_EQ(*reinterpret_cast<const std::uint32_t*>(locked.bits), 0x80FF8000u);
    chain->UnlockLevel(0, 1);
    chain->Release();
    target->Release();
}

TEST_F(GraphicsDeviceTest, MipLevelsAreTheRoundedMeanOfEachChannelOfFourTexels)
{
    struct Case {
        int width, height;
        std::uint32_t texels[4]; // level 0, rows top first
        std::uint32_t mean;      // level 1, one texel
    };
    // For each channel the mean is (a + b + c + d + 2) / 4 in integers. Second case: 255 + 0 + 255
    // + 0 = 510, and 512 / 4 = 128, 0x80. Fifth case, alpha: 0x10 + 0x50 + 0x90 + 0xD0 = 448, and
    // 450 / 4 = 112, 0x70. The 1 by 2 case counts each row's texel twice: blue is (0 + 0 + 255 +
    // 255 + 2) / 4 = 128.
    const Case cases[] = {
        {2, 2, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}, 0xFFFFFFFFu}, // no carry into a neighbour
        {2, 2, {0xFF00FF00u, 0x00FF00FFu, 0xFF00FF00u, 0x00FF00FFu}, 0x80808080u}, // 510 / 4 rounds up
        {2, 2, {0x01010101u, 0x00000000u, 0x00000000u, 0x00000000u}, 0x00000000u}, // 1 / 4 rounds down
        {2, 2, {0x02020202u, 0x00000000u, 0x00000000u, 0x00000000u}, 0x01010101u}, // 2 / 4 rounds up
        {2, 2, {0x10203040u, 0x50607080u, 0x90A0B0C0u, 0xD0E0F0FFu}, 0x708090A0u},
        {1, 2, {0x00000000u, 0x020202FFu}, 0x01010180u}, // one texel wide: its column counts twice
    };
    for (const Case& c : cases) {
        Texture* chain = nullptr;
        ASSERT_EQ(device->CreateTexture(c.width, c.height, 0, UsageNone, FormatA8R8G8B8, Pool::Managed, &chain), Ok);
        LockedRect locked;
        ASSERT_EQ(chain->LockLevel(0, 0, locked, false), Ok);
        for (int row = 0; row < c.height; ++row)
            std::memcpy(locked.bits + row * locked.pitch, c.texels + c.width * row, std::size_t(4 * c.width));
        chain->UnlockLevel(0, 0);
        ASSERT_EQ(FilterTexture(chain), Ok);
        ASSERT_EQ(chain->LockLevel(0, 1, locked, true), Ok);
        std::uint32_t mean = 0;
        std::memcpy(&mean, locked.bits, 4);
        chain->UnlockLevel(0, 1);
        EXPECT_EQ(mean, c.mean) << std::hex << c.texels[0] << " " << c.width;
        chain->Release();
    }
}

TEST_F(GraphicsDeviceTest, WideMipLevelsAreTheRoundedMeanOfEveryTexelsFour)
{
    // Levels wide enough for texels to be filtered several at a time, with a ragged end.
    for (const int width : {16, 10}) {
        constexpr int kHeight = 4;
        Texture* chain = nullptr;
        ASSERT_EQ(device->CreateTexture(width, kHeight, 0, UsageNone, FormatA8R8G8B8, Pool::Managed, &chain), Ok);
        std::vector<std::uint32_t> texels(std::size_t(width) * kHeight);
        // A linear congruential sequence from a fixed seed gives every texel and channel varied
        // values that repeat on each run.
        std::uint32_t seed = 77;
        for (std::uint32_t& texel : texels)
            texel = seed = seed * 1664525u + 1013904223u;
        LockedRect locked;
        ASSERT_EQ(chain->LockLevel(0, 0, locked, false), Ok);
        for (int row = 0; row < kHeight; ++row)
            std::memcpy(locked.bits + row * locked.pitch, texels.data() + width * row, std::size_t(4 * width));
        chain->UnlockLevel(0, 0);
        ASSERT_EQ(FilterTexture(chain), Ok);
        ASSERT_EQ(chain->LockLevel(0, 1, locked, true), Ok);
        // Level 1 is half the size: width 16 gives 8 texels per row and width 10 gives 5, an odd
        // count. Each expected texel sums one channel of the 2 by 2 block at offsets 0, 1, width
        // and width + 1 from its top left. The sum starts at 2 so that dividing by 4 rounds to
        // nearest.
        for (int y = 0; y < kHeight / 2; ++y)
            for (int x = 0; x < width / 2; ++x) {
                std::uint32_t expected = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    std::uint32_t sum = 2;
                    for (const int at : {0, 1, width, width + 1})
                        sum += texels[std::size_t(2 * y * width + 2 * x + at)] >> shift & 0xFF;
                    expected |= (sum / 4) << shift;
                }
                std::uint32_t mean = 0;
                std::memcpy(&mean, locked.bits + y * locked.pitch + 4 * x, 4);
                EXPECT_EQ(mean, expected) << width << " " << x << "," << y;
            }
        chain->UnlockLevel(0, 1);
        chain->Release();
    }
}

// The machine must expose exactly one adapter, whose 32-bit and 16-bit display formats list the
// same modes and whose X1R5G5B5 lists none. Only the hardware device type reports capabilities. A
// D24S8 depth-stencil surface is accepted beside an X8R8G8B8 display, and DXT1 is refused as a
// render target.
TEST(GpuSystem, OffersOneHardwareAdapterWithTheCommonModes)
{
    System system;
    ASSERT_TRUE(system.IsAvailable());
    EXPECT_EQ(system.GetAdapterCount(), 1);
    EXPECT_EQ(system.GetAdapterModeCount(0, FormatX8R8G8B8), system.GetAdapterModeCount(0, FormatR5G6B5));
    EXPECT_EQ(system.GetAdapterModeCount(0, FormatX1R5G5B5), 0);
    Capabilities caps;
    EXPECT_EQ(system.GetDeviceCapabilities(0, DeviceType::Hardware, caps), Ok);
    EXPECT_NE(system.GetDeviceCapabilities(0, DeviceType::Reference, caps), Ok);
    EXPECT_EQ(system.CheckDeviceFormat(0, DeviceType::Hardware, FormatX8R8G8B8, UsageDepthStencil,
                                       ResourceType::Surface, DepthD24S8),
              Ok);
    EXPECT_NE(system.CheckDeviceFormat(0, DeviceType::Hardware, FormatX8R8G8B8, UsageRenderTarget,
                                       ResourceType::Surface, FormatDXT1),
              Ok);
}

TEST_F(GraphicsDeviceTest, PresentShowsTheTopRowAtTheTopOfTheWindow)
{
    // The frame is cleared black, depth and stencil included, and then its top 4 rows red before
    // Present.
    const Rect top{0, 0, 64, 4};
    ASSERT_EQ(device->Clear(nullptr, true, true, true, 0xFF000000u, 1.0f, 0), Ok);
    ASSERT_EQ(device->Clear(&top, true, false, false, 0xFFFF0000u, 1.0f, 0), Ok);
    ASSERT_EQ(device->Present(), Ok);
    // The window's first row in OpenGL is its bottom row.
    std::uint32_t bottom = 0, upper = 0;
    // Reading the default framebuffer's front buffer shows what Present put on the window.
    // OpenGL's row 31 is the window's top row, so it must be red and row 0 black; alpha is masked
    // off.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_FRONT);
    glReadPixels(10, 0, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &bottom);
    glReadPixels(10, 31, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &upper);
    EXPECT_EQ(upper & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(bottom & 0xFFFFFF, 0u);
}

// A copy onto a target that was just drawn into is made on the GPU: from any level of a texture,
// or a face of a cube map, written in memory and never uploaded, to where a copy in memory puts it.
TEST_F(GraphicsDeviceTest, CopiesOntoADrawnTargetComeFromTheLevelOrFaceAsked)
{
    Texture* target = nullptr;
    // Clearing the target on the GPU makes it a drawn target for the copies, and its blue marks
    // every texel no copy reaches.
    ASSERT_EQ(device->CreateTexture(8, 8, 1, UsageRenderTarget, FormatX8R8G8B8, Pool::Default, &target), Ok);
    ASSERT_EQ(device->SetRenderTarget(nullptr, target), Ok);
    ASSERT_EQ(device->Clear(nullptr, true, false, false, 0xFF0000FFu, 1.0f, 0), Ok);

    Texture* chain = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 2, UsageNone, FormatX8R8G8B8, Pool::Managed, &chain), Ok);
    Texture* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(2, 1, UsageNone, FormatX8R8G8B8, Pool::Managed, &cube), Ok);
    LockedRect locked;
    // Only level 1 of the chain and texel 1 of cube face 3 are written, in memory, so a copy taken
    // from level 0 or from another face would give neither red nor green.
    ASSERT_EQ(chain->LockLevel(0, 1, locked, false), Ok);
    for (int i = 0; i < 4; ++i)
        reinterpret_cast<std::uint32_t*>(locked.bits)[i] = 0xFFFF0000u; // level 1: 2 x 2 red
    chain->UnlockLevel(0, 1);
    ASSERT_EQ(cube->LockLevel(3, 0, locked, false), Ok);
    reinterpret_cast<std::uint32_t*>(locked.bits)[1] = 0xFF00FF00u; // face 3: green top right
    cube->UnlockLevel(3, 0);

    // Rects are left, top, right, bottom, with the far edges excluded. wholeLevel is 2 by 2,
    // oneTexel is (1, 0) alone, and atBottomRight is target texel (7, 7).
    const Rect wholeLevel{0, 0, 2, 2}, oneTexel{1, 0, 2, 1};
    const Rect atTopLeft{0, 0, 2, 2}, atBottomRight{7, 7, 8, 8};
    ASSERT_EQ(LoadImage(ImageTarget::Of(target), &atTopLeft, ImageTarget::Of(chain, 1), &wholeLevel, Filter::Point), Ok);
    ASSERT_EQ(LoadImage(ImageTarget::Of(target), &atBottomRight, ImageTarget::Of(cube, 0, 3), &oneTexel, Filter::Point),
              Ok);

    ASSERT_EQ(target->LockLevel(0, 0, locked, true), Ok);
    const auto* texels = reinterpret_cast<const std::uint32_t*>(locked.bits);
    // Texels 0 and 9 are the corners of the 2 by 2 red copy; texels 2 and 16 lie just right of it
    // and just below it and keep the blue. Texel 63 is (7, 7) and texel 62 is its blue neighbour.
    EXPECT_EQ(texels[0], 0xFFFF0000u);
    EXPECT_EQ(texels[8 + 1], 0xFFFF0000u);
    EXPECT_EQ(texels[2], 0xFF0000FFu);
    EXPECT_EQ(texels[2 * 8], 0xFF0000FFu);
    EXPECT_EQ(texels[7 * 8 + 7], 0xFF00FF00u);
    EXPECT_EQ(texels[7 * 8 + 6], 0xFF0000FFu);
    target->UnlockLevel(0, 0);

    Surface* back = device->GetBackBuffer();
    EXPECT_EQ(device->SetRenderTarget(back, nullptr), Ok);
    back->Release();
    cube->Release();
    chain->Release();
    target->Release();
}

// Copies that scale or convert onto a target that was just drawn into are made on the GPU; they
// give, byte for byte, what the same copy onto an image kept in memory gives: the texels picked by
// whole-number steps and each value rounded through both formats. Scales whose steps sample well
// and ones that need exact texel fetches, minifying, a level of a chain, and format pairs that
// keep, force or round the alpha, the colour depth or the luminance.
TEST_F(GraphicsDeviceTest, ScaledAndConvertingCopiesOntoADrawnTargetMatchTheCopyInMemory)
{
    // Each case copies the source rect of the chosen level onto the destination rect, between the
    // two formats given, in a destination of the given size.
    struct Case {
        const char* name;
        int sourceFormat, destinationFormat;
        int sourceWidth, sourceHeight, sourceLevel;
        Rect source, destination;
        int destinationWidth, destinationHeight;
    };
    // Worked sizes: the movie frame scales 64 by 48 to 80 by 60, 5/4 both ways. The reduction puts
    // 13 by 9 into 5 by 4. The chain case copies level 1 of an 8 by 8 image, 4 by 4, onto 6 by 6.
    const Case cases[] = {
        {"movie frame 4:5", FormatX8R8G8B8, FormatX8R8G8B8, 64, 48, 0, {0, 0, 64, 48}, {0, 0, 80, 60}, 80, 60},
        {"odd enlargement", FormatA8R8G8B8, FormatA8R8G8B8, 7, 5, 0, {0, 0, 7, 5}, {3, 2, 19, 13}, 24, 16},
        {"reduction", FormatA8R8G8B8, FormatA8R8G8B8, 13, 9, 0, {0, 0, 13, 9}, {1, 1, 6, 5}, 8, 8},
        {"fine steps", FormatA8R8G8B8, FormatA8R8G8B8, 256, 4, 0, {1, 1, 200, 3}, {2, 0, 133, 5}, 140, 6},
        {"level of a chain", FormatA8R8G8B8, FormatA8R8G8B8, 8, 8, 1, {0, 0, 4, 4}, {0, 0, 6, 6}, 8, 8},
        {"to 16 bits", FormatA8R8G8B8, FormatR5G6B5, 9, 7, 0, {0, 0, 9, 7}, {0, 0, 12, 10}, 12, 10},
        {"from 16 bits", FormatR5G6B5, FormatA8R8G8B8, 9, 7, 0, {0, 0, 9, 7}, {1, 1, 10, 6}, 12, 10},
        {"opaque to alpha", FormatX8R8G8B8, FormatA8R8G8B8, 6, 6, 0, {0, 0, 6, 6}, {1, 1, 7, 7}, 8, 8},
        {"4444 to 1555", FormatA4R4G4B4, FormatX1R5G5B5, 5, 5, 0, {0, 0, 5, 5}, {0, 0, 11, 9}, 12, 10},
        {"to luminance", FormatA8R8G8B8, FormatA8L8, 6, 4, 0, {0, 0, 6, 4}, {0, 0, 9, 6}, 10, 8},
    };
    // The clear colour has alpha 0x80, so the texels outside the copy also test how each
    // destination format keeps or drops alpha.
    const std::uint32_t clearColor = 0x80336699u;
    std::uint32_t noise = 12345;
    // Targets wider than the back buffer's depth buffer are cleared whole without it.
    ASSERT_EQ(device->SetDepthStencilSurface(nullptr), Ok);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture* source = nullptr;
        // Levels up to sourceLevel are created so the level copied from exists. Only that level is
        // filled: every byte of every row up to the pitch, from the shared noise sequence.
        ASSERT_EQ(device->CreateTexture(c.sourceWidth, c.sourceHeight, c.sourceLevel + 1, UsageNone, c.sourceFormat,
                                        Pool::Managed, &source),
                  Ok);
        LockedRect locked;
        ASSERT_EQ(source->LockLevel(0, c.sourceLevel, locked, false), Ok);
        int levelWidth = 0, levelHeight = 0;
        source->GetLevelSize(c.sourceLevel, levelWidth, levelHeight);
        for (int i = 0; i < locked.pitch * levelHeight; ++i) {
            noise = noise * 1664525u + 1013904223u;
            locked.bits[i] = std::uint8_t(noise >> 24);
        }
        source->UnlockLevel(0, c.sourceLevel);

        // The target drawn into (cleared) and the same picture kept only in memory.
        Texture* drawn = nullptr;
        // kept receives the clear colour through EncodeImage in memory, the same starting picture
        // the GPU clear gives drawn, so only the copy can make the two differ.
        Texture* kept = nullptr;
        ASSERT_EQ(device->CreateTexture(c.destinationWidth, c.destinationHeight, 1, UsageRenderTarget,
                                        c.destinationFormat, Pool::Default, &drawn),
                  Ok);
        ASSERT_EQ(device->CreateTexture(c.destinationWidth, c.destinationHeight, 1, UsageNone, c.destinationFormat,
                                        Pool::Managed, &kept),
                  Ok);
        ASSERT_EQ(device->SetRenderTarget(nullptr, drawn), Ok);
        ASSERT_EQ(device->Clear(nullptr, true, false, false, clearColor, 1.0f, 0), Ok);
        ASSERT_EQ(kept->LockLevel(0, 0, locked, false), Ok);
        const std::vector<std::uint32_t> cleared(std::size_t(c.destinationWidth) * c.destinationHeight, clearColor);
        EncodeImage(c.destinationFormat, cleared.data(), c.destinationWidth, c.destinationHeight, locked.bits,
                    std::size_t(locked.pitch));
        kept->UnlockLevel(0, 0);

        // The same LoadImage call, with point filtering, goes to both destinations.
        for (Texture* destination : {drawn, kept})
            ASSERT_EQ(LoadImage(ImageTarget::Of(destination), &c.destination, ImageTarget::Of(source, c.sourceLevel),
                                &c.source, Filter::Point),
                      Ok);

        LockedRect fromGpu, inMemory;
        ASSERT_EQ(drawn->LockLevel(0, 0, fromGpu, true), Ok);
        ASSERT_EQ(kept->LockLevel(0, 0, inMemory, true), Ok);
        // Equal pitches let the two images be compared texel by texel at the same byte offsets,
        // using the destination format's bytes per texel.
        ASSERT_EQ(fromGpu.pitch, inMemory.pitch);
        const int bytes = BitsPerPixel(c.destinationFormat) / 8;
        int differing = 0;
        for (int y = 0; y < c.destinationHeight; ++y)
            for (int x = 0; x < c.destinationWidth; ++x) {
                const std::uint8_t* a = fromGpu.bits + y * fromGpu.pitch + x * bytes;
                const std::uint8_t* b = inMemory.bits + y * inMemory.pitch + x * bytes;
                // Only the first three differing texels are reported, so a wrong case names a few
                // positions without flooding the output; the count still covers every texel.
                if (std::memcmp(a, b, std::size_t(bytes)) != 0 && differing++ < 3)
                    ADD_FAILURE() << "texel " << x << "," << y << " differs";
            }
        EXPECT_EQ(differing, 0);
        drawn->UnlockLevel(0, 0);
        kept->UnlockLevel(0, 0);

        Surface* back = device->GetBackBuffer();
        EXPECT_EQ(device->SetRenderTarget(back, nullptr), Ok);
        back->Release();
        kept->Release();
        drawn->Release();
        source->Release();
    }
    Surface* depth = device->GetDepthStencilSurface();
    EXPECT_EQ(device->SetDepthStencilSurface(depth), Ok);
    depth->Release();
}

// Textures not drawn into keep the bytes of memory as they are in OpenGL, those of formats
// converted on the way as the bytes of their 0xAARRGGBB pixels (the swizzle sets the channels
// right): sampling them, copying them onto a drawn target as they
// are or scaled, and drawing into them (which turns their storage into channel order) then locking,
// sampling and copying again, all give the colours the picture in memory has.
TEST_F(GraphicsDeviceTest, TexturesKeptInMemoryByteOrderGiveTheColoursOfMemory)
{
    struct TexelVertex {
        float x, y, z, rhw, u, v;
    };
    VertexFormat vertexFormat;
    vertexFormat.position = VertexFormat::Position::Transformed;
    vertexFormat.texSets = 1;
    ASSERT_EQ(device->SetVertexFormat(vertexFormat), Ok);
    ASSERT_EQ(device->SetDepthStencilSurface(nullptr), Ok);
    constexpr int Width = 4, Height = 2;
    std::uint32_t noise = 777;

    // Two 32-bit formats, one with alpha and one without, and the 24-bit R8G8B8, which OpenGL
    // holds as decoded 0xAARRGGBB pixels.
    for (const int format : {FormatA8R8G8B8, FormatX8R8G8B8, FormatR8G8B8}) {
        SCOPED_TRACE(format == FormatA8R8G8B8 ? "A8R8G8B8" : format == FormatX8R8G8B8 ? "X8R8G8B8" : "R8G8B8");
        // Decodes level 0 through a lock into 0xAARRGGBB pixels of the loop's format.
        const auto decoded = [&](Texture* texture) {
            LockedRect locked;
            EXPECT_EQ(texture->LockLevel(0, 0, locked, true), Ok);
            int width = 0, height = 0;
            texture->GetLevelSize(0, width, height);
            std::vector<std::uint32_t> pixels(std::size_t(width) * height);
            DecodeImage(format, locked.bits, std::size_t(locked.pitch), width, height, pixels.data());
            texture->UnlockLevel(0, 0);
            return pixels;
        };
        // Every texture made here is in the default pool with one level; the usage decides whether
        // it can be drawn into.
        const auto make = [&](int width, int height, std::uint32_t usage) {
            Texture* texture = nullptr;
            EXPECT_EQ(device->CreateTexture(width, height, 1, usage, format, Pool::Default, &texture), Ok);
            return texture;
        };

        // Every byte differs, the unused byte of X8R8G8B8 included.
        Texture* source = make(Width, Height, UsageRenderTarget);
        LockedRect locked;
        ASSERT_EQ(source->LockLevel(0, 0, locked, false), Ok);
        // The bytes cover the whole pitch of both rows, any padding included, so they can be
        // compared with a later lock byte for byte.
        std::vector<std::uint8_t> bytes(std::size_t(locked.pitch) * Height);
        for (std::uint8_t& byte : bytes) {
            noise = noise * 1664525u + 1013904223u;
            byte = std::uint8_t(noise >> 24);
        }
        std::memcpy(locked.bits, bytes.data(), bytes.size());
        source->UnlockLevel(0, 0);
        std::vector<std::uint32_t> colours = decoded(source);

        // What OpenGL holds: the bytes of memory as they are, or of the pixels they decode to.
        std::vector<std::uint8_t> expected = bytes;
        // For the 24-bit format OpenGL holds each pixel as the 4 bytes of its decoded value, so
        // expected becomes those bytes; the 32-bit formats are held as their memory bytes. Reading
        // with GL_RGBA and unsigned bytes returns the stored components without applying the
        // swizzle.
        if (BitsPerPixel(format) != 32) {
            expected.resize(colours.size() * 4);
            std::memcpy(expected.data(), colours.data(), expected.size());
        }
        std::vector<std::uint8_t> stored(expected.size());
        glGetTextureImage(source->PrepareForSampling(), 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(stored.size()),
                          stored.data());
        EXPECT_EQ(stored, expected);

        Texture* canvas = make(8, 8, UsageRenderTarget);
        // Each texel drawn over the whole canvas (alpha kept), as the canvas reads back.
        const auto sampled = [&]() {
            // For texel i the coordinate is the texel's centre: i = 5 gives u = (1 + 0.5) / 4 =
            // 0.375 and v = (1 + 0.5) / 2 = 0.75. The quad covers the 8 by 8 canvas, so canvas
            // texel (4, 4), index 36, carries the sampled colour.
            EXPECT_EQ(device->SetRenderTarget(nullptr, canvas), Ok);
            EXPECT_EQ(device->SetTexture(0, source), Ok);
            std::vector<std::uint32_t> texels;
            for (int i = 0; i < Width * Height; ++i) {
                const float u = (float(i % Width) + 0.5f) / Width, v = (float(i / Width) + 0.5f) / Height;
                const TexelVertex a{0, 0, 0.5f, 1, u, v}, b{8, 0, 0.5f, 1, u, v}, c{8, 8, 0.5f, 1, u, v},
                    d{0, 8, 0.5f, 1, u, v};
                const TexelVertex quad[6] = {a, b, c, a, c, d};
                EXPECT_EQ(device->DrawPrimitiveUp(4, 2, quad, sizeof(TexelVertex)), Ok);
                texels.push_back(decoded(canvas)[4 * 8 + 4]);
            }
            EXPECT_EQ(device->SetTexture(0, nullptr), Ok);
            return texels;
        };
        // The same copy onto a drawn target (on the GPU) and onto one kept in memory.
        const auto copiesAgree = [&](int width, int height) {
            // Both destinations start from the same clear, one made on the GPU and one encoded in
            // memory. The onto rect runs from (1, 1) to (width, height): for 5 by 3 that is 4 by
            // 2, the source as it is, and for 8 by 6 it is 7 by 5, scaled.
            Texture* drawn = make(width, height, UsageRenderTarget);
            Texture* kept = make(width, height, UsageNone);
            EXPECT_EQ(device->SetRenderTarget(nullptr, drawn), Ok);
            EXPECT_EQ(device->Clear(nullptr, true, false, false, 0x80336699u, 1.0f, 0), Ok);
            LockedRect cleared;
            EXPECT_EQ(kept->LockLevel(0, 0, cleared, false), Ok);
            const std::vector<std::uint32_t> clearColour(std::size_t(width) * height, 0x80336699u);
            EncodeImage(format, clearColour.data(), width, height, cleared.bits, std::size_t(cleared.pitch));
            kept->UnlockLevel(0, 0);
            const Rect whole{0, 0, Width, Height}, onto{1, 1, 1 + width - 1, 1 + height - 1};
            for (Texture* destination : {drawn, kept})
                EXPECT_EQ(
                    LoadImage(ImageTarget::Of(destination), &onto, ImageTarget::Of(source), &whole, Filter::Point), Ok);
            EXPECT_EQ(decoded(drawn), decoded(kept));
            kept->Release();
            drawn->Release();
        };

        EXPECT_EQ(sampled(), colours);
        copiesAgree(Width + 1, Height + 1);  // as it is
        copiesAgree(Width * 2, Height * 3);  // scaled
        // The copies and samples must not have changed the source's memory; this is checked byte
        // for byte, the unused byte included.
        EXPECT_EQ(bytes, [&] {
            LockedRect again;
            EXPECT_EQ(source->LockLevel(0, 0, again, true), Ok);
            std::vector<std::uint8_t> now(again.bits, again.bits + bytes.size());
            source->UnlockLevel(0, 0);
            return now;
        }());

        // Drawn into: stored in channel order from now on, from the picture in memory.
        ASSERT_EQ(device->SetRenderTarget(nullptr, source), Ok);
        // Clearing texel (0, 0) of the source draws into it. Alpha-less formats read that texel
        // back with alpha 0xFF; the format with alpha keeps 0x40.
        const Rect firstTexel{0, 0, 1, 1};
        ASSERT_EQ(device->Clear(&firstTexel, true, false, false, 0x40C08020u, 1.0f, 0), Ok);
        colours[0] = HasAlpha(format) ? 0x40C08020u : 0xFFC08020u;
        // After the clear, memory must hold the new first texel and the original colours
        // everywhere else.
        EXPECT_EQ(decoded(source), colours);
        std::vector<std::uint32_t> channels(colours.size());
        // OpenGL now holds channels rather than memory bytes, so the texture is read as
        // 0xAARRGGBB. For formats without alpha, the alpha is set to 0xFF to match the decoded
        // colours.
        glGetTextureImage(source->PrepareForSampling(), 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                          GLsizei(channels.size() * 4), channels.data());
        for (std::uint32_t& texel : channels)
            texel |= HasAlpha(format) ? 0 : 0xFF000000u;
        EXPECT_EQ(channels, colours);
        // Sampling and both copies must give the same colours again now that the storage is in
        // channel order.
        EXPECT_EQ(sampled(), colours);
        copiesAgree(Width + 1, Height + 1);
        copiesAgree(Width * 2, Height * 3);

        Surface* back = device->GetBackBuffer();
        EXPECT_EQ(device->SetRenderTarget(back, nullptr), Ok);
        back->Release();
        canvas->Release();
        source->Release();
    }
}

// A movie frame: a render-target surface filled from memory, copied scaled onto part of the back
// buffer in the middle of a frame. The copy lands between the clear and the draws after it, as
// the same copy in memory would make it, and leaves the depth buffer as the clear left it; once the
// surface is drawn into, a copy of it still gives its colours.
TEST_F(GraphicsDeviceTest, AMovieFrameCopiedOntoTheBackBufferJoinsTheFrameAndLeavesItsDepth)
{
    struct ColoredVertex {
        float x, y, z, rhw;
        std::uint32_t diffuse;
    };
    VertexFormat colored;
    colored.position = VertexFormat::Position::Transformed;
    colored.diffuse = true;
    ASSERT_EQ(device->SetVertexFormat(colored), Ok);
    ASSERT_EQ(device->SetRenderState(RsLighting, 0), Ok);
    // Depth test less with writes on: a quad passes only where its depth is below what the buffer
    // holds.
    ASSERT_EQ(device->SetRenderState(RsZEnable, 1), Ok);
    ASSERT_EQ(device->SetRenderState(RsZWriteEnable, 1), Ok);
    ASSERT_EQ(device->SetRenderState(RsZFunc, 2), Ok); // less
    ASSERT_EQ(device->SetTextureStageState(0, StageState::ColorOp, 2), Ok);
    ASSERT_EQ(device->SetTextureStageState(0, StageState::ColorArg1, ArgDiffuse), Ok);
    const auto drawQuad = [&](float left, float right, float z, std::uint32_t colour) {
        const ColoredVertex a{left, 0, z, 1, colour}, b{right, 0, z, 1, colour}, c{right, 32, z, 1, colour},
            d{left, 32, z, 1, colour};
        const ColoredVertex quad[6] = {a, b, c, a, c, d};
        EXPECT_EQ(device->DrawPrimitiveUp(4, 2, quad, sizeof(ColoredVertex)), Ok);
    };

    Surface* frame = nullptr;
    ASSERT_EQ(device->CreateSurface(16, 8, FormatX8R8G8B8, Pool::Default, true, &frame), Ok);
    LockedRect locked;
    ASSERT_EQ(frame->Lock(locked, false), Ok);
    std::uint32_t noise = 99;
    // Noise over every byte of the pitch gives each texel a distinct colour, so a misplaced or
    // wrongly scaled copy shows.
    for (int i = 0; i < locked.pitch * 8; ++i) {
        noise = noise * 1664525u + 1013904223u;
        locked.bits[i] = std::uint8_t(noise >> 24);
    }
    frame->Unlock();
    Surface* back = device->GetBackBuffer();
    Texture* kept = nullptr;
    ASSERT_EQ(device->CreateTexture(64, 32, 1, UsageNone, FormatX8R8G8B8, Pool::Managed, &kept), Ok);
    // The frame's 16 by 8 picture is copied onto 44 by 22 texels from (8, 4), so the copy is
    // scaled.
    const Rect whole{0, 0, 16, 8}, onto{8, 4, 52, 26};
    const std::uint32_t clearColour = 0xFF102030u, drawnColour = 0xFFE0C0A0u;

    for (const bool drawnInto : {false, true}) {
        SCOPED_TRACE(drawnInto ? "drawn into" : "filled from memory");
        if (drawnInto) {
            // Drawing turns the surface's storage into channel order, from the picture in memory.
            ASSERT_EQ(device->SetRenderTarget(frame, nullptr), Ok);
            const Rect corner{0, 0, 3, 2};
            ASSERT_EQ(device->Clear(&corner, true, false, false, 0xFF4080C0u, 1.0f, 0), Ok);
            ASSERT_EQ(device->SetRenderTarget(back, nullptr), Ok);
        }
        ASSERT_EQ(device->BeginScene(), Ok);
        // Depth is cleared to 0.25. The red quad at 0.5 then fails everywhere, the copied area
        // included, which shows the copy left the depth as cleared. The quad at 0.1 covering
        // columns 0 to 23 passes and overwrites part of the copy.
        ASSERT_EQ(device->Clear(nullptr, true, true, false, clearColour, 0.25f, 0), Ok);
        ASSERT_EQ(LoadImage(ImageTarget::Of(back), &onto, ImageTarget::Of(frame), &whole, Filter::Point), Ok);
        drawQuad(0, 64, 0.5f, 0xFFFF0000u);  // behind the cleared depth everywhere
        drawQuad(0, 24, 0.1f, drawnColour); // in front of it
        ASSERT_EQ(device->EndScene(), Ok);

        // kept rebuilds the expected frame in memory in the same order: the clear, the same copy,
        // then the drawn colour over the left 24 columns, row by row.
        ASSERT_EQ(kept->LockLevel(0, 0, locked, false), Ok);
        const std::vector<std::uint32_t> cleared(64 * 32, clearColour);
        EncodeImage(FormatX8R8G8B8, cleared.data(), 64, 32, locked.bits, std::size_t(locked.pitch));
        kept->UnlockLevel(0, 0);
        ASSERT_EQ(LoadImage(ImageTarget::Of(kept), &onto, ImageTarget::Of(frame), &whole, Filter::Point), Ok);
        const Rect left{0, 0, 24, 32};
        const std::vector<std::uint32_t> drawn(24 * 32, drawnColour);
        ASSERT_EQ(kept->LockLevel(0, 0, locked, false), Ok);
        for (int y = 0; y < 32; ++y)
            EncodeImage(FormatX8R8G8B8, drawn.data(), left.Width(), 1, locked.bits + y * locked.pitch,
                        std::size_t(locked.pitch));
        kept->UnlockLevel(0, 0);

        LockedRect shown, expected;
        ASSERT_EQ(back->Lock(shown, true), Ok);
        ASSERT_EQ(kept->LockLevel(0, 0, expected, true), Ok);
        int differing = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) {
                std::uint32_t a = 0, b = 0;
                std::memcpy(&a, shown.bits + y * shown.pitch + x * 4, 4);
                std::memcpy(&b, expected.bits + y * expected.pitch + x * 4, 4);
                // Only the colour bits are compared, since X8R8G8B8 carries no alpha.
                if ((a & 0xFFFFFFu) != (b & 0xFFFFFFu) && differing++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << a << " for " << b;
            }
        EXPECT_EQ(differing, 0);
        kept->UnlockLevel(0, 0);
        back->Unlock();
    }
    kept->Release();
    back->Release();
    frame->Release();
}

TEST_F(GraphicsDeviceTest, SoftwareRasterisersOfferNoAnisotropicFiltering)
{
    // Mesa's software rasterisers can take seconds over one anisotropically filtered draw.
    const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // The software rasterisers are recognised by substrings of the renderer name; any other
    // renderer must report anisotropic filtering for both minification and magnification.
    const bool software =
        renderer.find("llvmpipe") != std::string::npos || renderer.find("softpipe") != std::string::npos;
    EXPECT_EQ(device->GetCapabilities().minAnisotropic, !software) << renderer;
    EXPECT_EQ(device->GetCapabilities().magAnisotropic, !software) << renderer;
}

// A buffer written again uploads the span it locked since its last upload and leaves the rest of
// OpenGL's copy alone; a buffer's first upload (and the one into an OpenGL buffer of its own, when
// a small buffer leaves its page) takes everything.
TEST_F(GraphicsDeviceTest, ABufferUploadsOnlyWhatWasLockedSinceItsLastUpload)
{
    // A size of 0 locks the whole buffer, so in that case the fill covers GetSize bytes.
    const auto fill = [](Buffer* buffer, std::size_t offset, std::size_t size, std::uint8_t value) {
        void* bytes = nullptr;
        ASSERT_EQ(buffer->Lock(offset, size, &bytes), Ok);
        std::memset(bytes, value, size == 0 ? buffer->GetSize() : size);
        buffer->Unlock();
    };
    // PrepareForDrawing gives the OpenGL buffer name. The buffer's bytes are read from its span,
    // which starts at GetGlOffset because small buffers share pages within one OpenGL buffer.
    const auto uploaded = [](Buffer* buffer) {
        const GLuint name = buffer->PrepareForDrawing();
        std::vector<std::uint8_t> bytes(buffer->GetSize());
        glGetNamedBufferSubData(name, GLintptr(buffer->GetGlOffset()), GLsizeiptr(bytes.size()), bytes.data());
        return bytes;
    };
    // The loop runs once with a 256-byte buffer and once with a 128 KiB buffer.
    for (const std::size_t size : {std::size_t(256), std::size_t(1) << 17}) {
        SCOPED_TRACE(size);
        Buffer* buffer = nullptr;
        ASSERT_EQ(device->CreateBuffer(BufferKind::Vertex, size, &buffer), Ok);
        fill(buffer, 0, 0, 0x11);
        EXPECT_EQ(uploaded(buffer), std::vector<std::uint8_t>(size, 0x11));
        fill(buffer, 32, 16, 0x22);
        fill(buffer, 100, 8, 0x33);
        // After two locks, OpenGL must match the buffer's whole memory copy; this is checked
        // before the marks are written.
        std::vector<std::uint8_t> expected(buffer->GetData(), buffer->GetData() + size);
        EXPECT_EQ(uploaded(buffer), expected);
        // OpenGL's copy marked outside the next span: an upload of the whole buffer would undo it.
        const GLuint name = buffer->PrepareForDrawing();
        const std::vector<std::uint8_t> marks(size, 0xEE);
        glNamedBufferSubData(name, GLintptr(buffer->GetGlOffset()), GLsizeiptr(size), marks.data());
        // The next upload covers the span from the first locked byte to the last, 64 to 72. Bytes
        // 68 and 69 were never locked, yet they also come from memory and overwrite the marks;
        // every byte outside the span stays 0xEE.
        fill(buffer, 64, 4, 0x44);
        fill(buffer, 70, 2, 0x55);
        expected.assign(size, 0xEE);
        std::copy(buffer->GetData() + 64, buffer->GetData() + 72, expected.begin() + 64);
        EXPECT_EQ(uploaded(buffer), expected);
        buffer->Release();
    }
}

// Small buffers fill a page and go on in a new one. A page whose buffers all went is kept and,
// once the draws are done, takes the next small buffers instead of a new page: the storage it
// gives still holds its earlier buffers' bytes beyond the new ones (a new page's would be clear),
// and each new buffer uploads its own bytes over them.
TEST_F(GraphicsDeviceTest, APageWhoseBuffersAllWentTakesTheNextSmallBuffers)
{
    // Each buffer is 64 KiB. A page counts as full once a new buffer comes back with another
    // OpenGL name.
    constexpr std::size_t kSize = std::size_t(1) << 16;
    struct Placed {
        Buffer* buffer;
        GLuint name;
    };
    // Places a buffer: creates it, fills all of it with value, prepares it for drawing and returns
    // the OpenGL buffer it landed in.
    const auto place = [&](std::uint8_t value) {
        Buffer* buffer = nullptr;
        EXPECT_EQ(device->CreateBuffer(BufferKind::Vertex, kSize, &buffer), Ok);
        void* bytes = nullptr;
        EXPECT_EQ(buffer->Lock(0, 0, &bytes), Ok);
        std::memset(bytes, value, kSize);
        buffer->Unlock();
        return Placed{buffer, buffer->PrepareForDrawing()};
    };
    const auto read = [](GLuint name, std::size_t offset) {
        std::vector<std::uint8_t> bytes(kSize);
        glGetNamedBufferSubData(name, GLintptr(offset), GLsizeiptr(kSize), bytes.data());
        return bytes;
    };
    // Until one lands in a new page.
    std::vector<Placed> first{place(1)};
    Placed second{nullptr, 0};
    // Buffers of 2s are placed while they share the first buffer's OpenGL name; the first one with
    // another name starts a new page. The cap of 64 tries ends the loop if the page never fills,
    // and the asserts after it require a change of page with at least two buffers in the first.
    for (int i = 0; i < 64 && !second.buffer; ++i) {
        const Placed placed = place(2);
        (placed.name == first.front().name ? first.push_back(placed) : void(second = placed));
    }
    ASSERT_NE(second.buffer, nullptr);
    ASSERT_GE(first.size(), 2u);
    const GLuint firstName = first.front().name;
    for (const Placed& placed : first)
        placed.buffer->Release();
    // glFinish waits until OpenGL has completed all submitted work, so the draws the freed page
    // waits for are done.
    glFinish();
    std::vector<Placed> more{second};
    Placed third{nullptr, 0};
    // Buffers of 3s now fill the second page. The first one to leave it must reuse the freed first
    // page at offset 0, holding 3s there, while the 64 KiB after it still hold the 2s of a buffer
    // released earlier.
    for (int i = 0; i < 64 && !third.buffer; ++i) {
        const Placed placed = place(3);
        (placed.name == second.name ? more.push_back(placed) : void(third = placed));
    }
    ASSERT_NE(third.buffer, nullptr);
    EXPECT_EQ(third.name, firstName);
    EXPECT_EQ(third.buffer->GetGlOffset(), 0u);
    EXPECT_EQ(read(third.name, 0), std::vector<std::uint8_t>(kSize, 3));
    EXPECT_EQ(read(third.name, kSize), std::vector<std::uint8_t>(kSize, 2));
    third.buffer->Release();
    for (const Placed& placed : more)
        placed.buffer->Release();
}

// A chain filled from a source of another format has, level by level, the texels of the source's
// own full-depth chain converted to its format, also for odd, single-column and single-row sizes.
TEST_F(GraphicsDeviceTest, AChainFilledFromASourceMatchesTheSourcesOwnChainConverted)
{
    struct Case {
        int width, height, sourceFormat, format;
    };
    const Case cases[] = {
        {16, 2, FormatR8G8B8, FormatR5G6B5},   {5, 3, FormatR8G8B8, FormatR5G6B5},
        {1, 4, FormatR8G8B8, FormatA4R4G4B4},  {7, 1, FormatA8R8G8B8, FormatA4R4G4B4},
        {33, 6, FormatA8R8G8B8, FormatR5G6B5}, {8, 8, FormatR8G8B8, FormatA8R8G8B8},
    };
    // Copies a level's rows without any padding beyond width times bytes per texel, so textures
    // with different pitches compare by their texels alone.
    const auto level = [](Texture* texture, int index) {
        int w = 0, h = 0;
        texture->GetLevelSize(index, w, h);
        LockedRect locked;
        EXPECT_EQ(texture->LockLevel(0, index, locked, true), Ok);
        const std::size_t bytes = std::size_t(BitsPerPixel(texture->GetFormat()) / 8) * std::size_t(w);
        std::vector<std::uint8_t> texels;
        for (int y = 0; y < h; ++y)
            texels.insert(texels.end(), locked.bits + std::size_t(y) * std::size_t(locked.pitch),
                          locked.bits + std::size_t(y) * std::size_t(locked.pitch) + bytes);
        texture->UnlockLevel(0, index);
        return texels;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " format " << c.format);
        Surface* source = nullptr;
        ASSERT_EQ(device->CreateSurface(c.width, c.height, c.sourceFormat, Pool::SystemMemory, false, &source), Ok);
        LockedRect locked;
        ASSERT_EQ(source->Lock(locked, false), Ok);
        const int bytes = BitsPerPixel(c.sourceFormat) / 8;
        std::uint32_t seed = 7;
        // Only each row's texel bytes are filled; any padding beyond them stays as the lock gave
        // it.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width * bytes; ++x) {
                seed = seed * 1664525u + 1013904223u;
                locked.bits[std::size_t(y) * std::size_t(locked.pitch) + std::size_t(x)] = std::uint8_t(seed >> 24);
            }
        source->Unlock();
        Texture* filled = nullptr;
        Texture* full = nullptr;
        ASSERT_EQ(device->CreateTexture(c.width, c.height, 0, UsageNone, c.format, Pool::Managed, &filled), Ok);
        ASSERT_EQ(device->CreateTexture(c.width, c.height, 0, UsageNone, FormatA8R8G8B8, Pool::Managed, &full), Ok);
        ASSERT_GT(filled->GetLevelCount(), 1);
        // filled builds its whole chain from the source in one call. full gets the source at full
        // depth in A8R8G8B8 and then its own chain from FilterTexture. Each level of full is
        // converted into a one-level texture of the target format, which must equal the same level
        // of filled byte for byte.
        ASSERT_EQ(FilterTextureFrom(filled, ImageTarget::Of(source)), Ok);
        ASSERT_EQ(LoadImage(ImageTarget::Of(full), nullptr, ImageTarget::Of(source), nullptr, Filter::None), Ok);
        ASSERT_EQ(FilterTexture(full), Ok);
        for (int index = 0; index < filled->GetLevelCount(); ++index) {
            SCOPED_TRACE(index);
            int w = 0, h = 0;
            filled->GetLevelSize(index, w, h);
            Texture* converted = nullptr;
            ASSERT_EQ(device->CreateTexture(w, h, 1, UsageNone, c.format, Pool::Managed, &converted), Ok);
            ASSERT_EQ(LoadImage(ImageTarget::Of(converted), nullptr, ImageTarget::Of(full, index), nullptr,
                                Filter::None),
                      Ok);
            EXPECT_EQ(level(filled, index), level(converted, 0));
            converted->Release();
        }
        filled->Release();
        full->Release();
        source->Release();
    }
}
