/*
 * Drawing tests for the OpenGL-backed GraphicsDevice, which takes Direct3D-style fixed-function
 * and shader state. SetUp gives each test a fresh 32 by 32 window and device. The test then sets
 * state, draws a quad covering the target with DrawPrimitiveUp and reads pixels back from the back
 * buffer, mostly the centre one. Expected colours are worked out from the state each test sets:
 * texture transforms, perspective, fog, stage operations, lighting, converted texture uploads and
 * shader program lifetimes. Other tests check that draws and constant uploads refuse counts
 * outside their data.
 */
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <mojoshader.h>

#include "platform/gpu/GraphicsDevice.h"
#include "platform/gpu/Shader.h"
#include "platform/os/Window.h"
#include "renderer/Device.h"

using namespace platform::gpu;

namespace {

// One pre-transformed vertex: x and y in target pixels, depth, the reciprocal of w, then one
// texture coordinate pair. That is 24 bytes, matching the vertex format SetUp installs.
struct ScreenVertex {
    float x, y, z, rhw, u, v;
};

class DrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT failure here ends the test before its body runs, so every test body can treat
        // window and device as valid.
        window = platform::os::Window::Create("gpu draw test", 32, 32, platform::os::WindowMode::Windowed);
        ASSERT_NE(window, nullptr);
        PresentParameters parameters;
        parameters.window = window.get();
        parameters.backBufferWidth = 32;
        parameters.backBufferHeight = 32;
        parameters.backBufferFormat = FormatX8R8G8B8;
        std::string error;
        device = GraphicsDevice::Create(parameters, &error);
        ASSERT_NE(device, nullptr) << error;
        // Transformed positions with one texture coordinate set describe ScreenVertex; tests that
        // draw another layout set their own format.
        format.position = VertexFormat::Position::Transformed;
        format.texSets = 1;
        ASSERT_EQ(device->SetVertexFormat(format), Ok);
    }

    // The whole target as two clockwise triangles, every corner at texture coordinate (0, 0).
    static std::vector<ScreenVertex> FullScreen()
    {
        // Depth 0.5 lies inside the cleared depth range, and rhw 1 keeps interpolation linear on
        // screen. With every coordinate at (0, 0) the quad shows texel (0, 0) unless a texture
        // transform moves it.
        const ScreenVertex a{0, 0, 0.5f, 1, 0, 0}, b{32, 0, 0.5f, 1, 0, 0}, c{32, 32, 0.5f, 1, 0, 0},
            d{0, 32, 0.5f, 1, 0, 0};
        return {a, b, c, a, c, d};
    }

    std::uint32_t CentrePixel() { return Pixel(16, 16); }

    // Locks the back buffer and reads the 4-byte texel at y times the pitch plus 4 x, so (16, 16)
    // is 16 * pitch + 64 bytes in. It then unlocks and drops the reference GetBackBuffer handed
    // out. The top byte is masked off because the X8R8G8B8 back buffer holds no alpha to compare.
    std::uint32_t Pixel(int x, int y)
    {
        Surface* back = device->GetBackBuffer();
        LockedRect locked;
        EXPECT_EQ(back->Lock(locked, true), Ok);
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, locked.bits + y * locked.pitch + x * 4, 4);
        back->Unlock();
        back->Release();
        return pixel & 0x00FFFFFFu;
    }

    // A texture of one row of texels, sampled with point filtering.
    Texture* RowTexture(const std::vector<std::uint32_t>& texels)
    {
        // The texture is one texel high with a single level. The caller owns the returned
        // reference and must release it.
        Texture* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(int(texels.size()), 1, 1, UsageNone, FormatA8R8G8B8, Pool::Managed, &texture),
                  Ok);
        LockedRect locked;
        EXPECT_EQ(texture->LockLevel(0, 0, locked, false), Ok);
        std::memcpy(locked.bits, texels.data(), texels.size() * 4);
        texture->UnlockLevel(0, 0);
        return texture;
    }

    std::unique_ptr<platform::os::Window> window;
    std::unique_ptr<GraphicsDevice> device;
    VertexFormat format;
};

} // namespace

TEST_F(DrawingTest, TextureTransformsPadCoordinatesAsDirect3DDoes)
{
    // Texels: red | green on the top row, blue | white below.
    Texture* texture = nullptr;
    // The two texel rows are copied separately at the locked pitch, because a row may be wider
    // than the 8 bytes of texels it holds.
    ASSERT_EQ(device->CreateTexture(2, 2, 1, UsageNone, FormatA8R8G8B8, Pool::Managed, &texture), Ok);
    LockedRect locked;
    ASSERT_EQ(texture->LockLevel(0, 0, locked, false), Ok);
    const std::uint32_t texels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    std::memcpy(locked.bits, texels, 8);
    std::memcpy(locked.bits + locked.pitch, texels + 2, 8);
    texture->UnlockLevel(0, 0);
    ASSERT_EQ(device->SetTexture(0, texture), Ok);

    struct Case {
        const char* what;
        std::uint32_t flags;
        float row2[4];
        std::uint32_t expected;
    };
    // Two input coordinates are padded (u, v, 1, 0): the third row is the offset.
    const Case cases[] = {
        {"off", 0, {0.75f, 0.25f, 0, 0}, 0xFF0000},
        {"two outputs", 2, {0.75f, 0.25f, 0, 0}, 0x00FF00},
        {"two outputs, other texel", 2, {0.25f, 0.75f, 0, 0}, 0x0000FF},
        {"three outputs divided by the third", 3 | kTransformProjected, {0.375f, 0.375f, 0.5f, 0}, 0xFFFFFF},
    };
    // Worked through the matrix: with flags 2, the coordinate (0, 0) padded to (0, 0, 1, 0)
    // becomes row 2, (0.75, 0.25), the right texel of the top row, green. With the other row it
    // becomes (0.25, 0.75), blue. The projected case gives (0.375, 0.375, 0.5), divided by 0.5 to
    // (0.75, 0.75), white. With flags 0 the transform is ignored and texel (0, 0), red, shows.
    const auto quad = FullScreen();
    for (const Case& c : cases) {
        float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // Elements 8 to 11 are the third row. Copying over them replaces the identity's (0, 0, 1,
        // 0), so the padded 1 adds row2 as an offset.
        std::memcpy(matrix + 8, c.row2, sizeof(c.row2));
        ASSERT_EQ(device->SetTransform(TextureTransform(0), matrix), Ok);
        ASSERT_EQ(device->SetTextureStageState(0, StageState::TransformFlags, c.flags), Ok);
        // Each case clears to black first, so a draw that fails cannot leave the previous case's
        // colour behind.
        ASSERT_EQ(device->Clear(nullptr, true, true, false, 0, 1.0f, 0), Ok);
        ASSERT_EQ(device->DrawPrimitiveUp(4, 2, quad.data(), sizeof(ScreenVertex)), Ok);
        EXPECT_EQ(CentrePixel(), c.expected) << c.what;
    }
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(DrawingTest, CountsOutsideTheDataAreRefused)
{
    const auto quad = FullScreen();
    // The vertex buffer holds exactly the six vertices of the quad, and the index buffer six
    // 16-bit indices, 12 bytes. Each refusal below is a count or start that reaches past that
    // data. Neither buffer is ever written; only the counts are checked.
    Buffer* vertices = nullptr;
    ASSERT_EQ(device->CreateBuffer(BufferKind::Vertex, quad.size() * sizeof(ScreenVertex), &vertices), Ok);
    Buffer* indices = nullptr;
    ASSERT_EQ(device->CreateBuffer(BufferKind::Index16, 6 * 2, &indices), Ok);
    ASSERT_EQ(device->SetStreamSource(vertices, sizeof(ScreenVertex)), Ok);
    ASSERT_EQ(device->SetIndices(indices), Ok);
    // Starting at vertex 0, two triangles use all six vertices; starting at 1 they would need a
    // seventh. A count of zero and the unknown first argument 9 are refused as well.
    EXPECT_EQ(device->DrawPrimitive(4, 0, 2), Ok);
    EXPECT_EQ(device->DrawPrimitive(4, 1, 2), ErrorInvalidCall);
    EXPECT_EQ(device->DrawPrimitive(4, 0, 0), ErrorInvalidCall);
    EXPECT_EQ(device->DrawPrimitive(9, 0, 1), ErrorInvalidCall);
    // The accepted call draws two triangles from six indices starting at 0. A fifth argument of 3
    // leaves only three indices for them, and a second argument of 1 is refused for the same six
    // vertices.
    EXPECT_EQ(device->DrawIndexedPrimitive(4, 0, 0, 6, 0, 2), Ok);
    EXPECT_EQ(device->DrawIndexedPrimitive(4, 0, 0, 6, 3, 2), ErrorInvalidCall);
    EXPECT_EQ(device->DrawIndexedPrimitive(4, 1, 0, 6, 0, 2), ErrorInvalidCall);
    // One triangle whose third index, 6, names a vertex past the six user vertices passed with it.
    const std::uint16_t outside[3] = {0, 1, 6};
    EXPECT_EQ(device->DrawIndexedPrimitiveUp(4, 0, 6, 1, outside, quad.data(), sizeof(ScreenVertex)),
              ErrorInvalidCall);
    // A negative primitive count must be refused.
    EXPECT_EQ(device->DrawPrimitiveUp(4, -1, quad.data(), sizeof(ScreenVertex)), ErrorInvalidCall);
    device->SetStreamSource(nullptr, 0);
    device->SetIndices(nullptr);
    vertices->Release();
    indices->Release();
}

TEST_F(DrawingTest, ShaderVersionsAreProbedAndConstantsStayInTheirBlock)
{
    EXPECT_EQ(device->GetCapabilities().vertexShaderVersion, 2.0f);
    EXPECT_EQ(device->GetCapabilities().pixelShaderVersion, 2.0f);
    // The vector holds 257 four-float constants, one more than the 256 the first call sets. The
    // refused call from 250 for 7, which reaches 257, therefore stays inside the array even if it
    // read the values before checking. A start of -1 is refused too.
    std::vector<float> values(256 * 4 + 4, 1.0f);
    EXPECT_EQ(device->SetShaderConstants(ShaderKind::Pixel, 0, values.data(), 256), Ok);
    EXPECT_EQ(device->SetShaderConstants(ShaderKind::Pixel, 250, values.data(), 7), ErrorInvalidCall);
    EXPECT_EQ(device->SetShaderConstants(ShaderKind::Vertex, -1, values.data(), 1), ErrorInvalidCall);
    Shader* shader = nullptr;
    std::string error;
    // Eight bytes that are not a shader token stream: creation must fail, leave the out pointer
    // null and fill in the error text.
    const std::uint8_t notTokens[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(device->CreateShader(ShaderKind::Pixel, notTokens, sizeof(notTokens), &shader, &error),
              ErrorInvalidCall);
    EXPECT_EQ(shader, nullptr);
    EXPECT_FALSE(error.empty());
}

TEST_F(DrawingTest, PreTransformedVerticesInterpolateWithPerspective)
{
    // Left edge rhw 1, right edge rhw 1/7; u runs 0 to 1 over four texels. At pixel x the screen
    // fraction is t = x / 32 and u = (t / 7) / ((1 - t) + t / 7): 0.125 at x = 16 (texel 0) and
    // 0.3 at x = 24 (texel 1), where straight screen-space interpolation would give 0.5 and 0.75.
    Texture* texture = RowTexture({0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu});
    // Worked for the third check: at x = 4, t = 0.125 and u = (0.125 / 7) / (0.875 + 0.018), about
    // 0.02, so texel 0 is red. Linear interpolation would also give texel 0 there; the checks at
    // 16 and 24 are the ones that tell the two methods apart.
    ASSERT_EQ(device->SetTexture(0, texture), Ok);
    // An rhw of 1/7 puts the right edge at w = 7, seven times farther away than the left.
    const float far = 1.0f / 7.0f;
    const ScreenVertex a{0, 0, 0.5f, 1, 0, 0}, b{32, 0, 0.5f, far, 1, 0}, c{32, 32, 0.5f, far, 1, 1},
        d{0, 32, 0.5f, 1, 0, 1};
    const ScreenVertex quad[6] = {a, b, c, a, c, d};
    ASSERT_EQ(device->Clear(nullptr, true, true, false, 0, 1.0f, 0), Ok);
    ASSERT_EQ(device->DrawPrimitiveUp(4, 2, quad, sizeof(ScreenVertex)), Ok);
    EXPECT_EQ(Pixel(16, 16), 0xFF0000u);
    EXPECT_EQ(Pixel(24, 16), 0x00FF00u);
    EXPECT_EQ(Pixel(4, 16), 0xFF0000u);
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(DrawingTest, PreTransformedVerticesAreFoggedAsDirect3DFogsThem)
{
    struct LitVertex {
        float x, y, z, rhw;
        std::uint32_t diffuse, specular;
    };
    // The two layouts differ only in the specular colour. Without it each vertex is 20 bytes:
    // position and diffuse.
    VertexFormat lit;
    lit.position = VertexFormat::Position::Transformed;
    lit.diffuse = true;
    lit.specular = true;
    VertexFormat unlit = lit;
    unlit.specular = false;
    ASSERT_EQ(device->SetTextureStageState(0, StageState::ColorOp, 3), Ok); // select the diffuse colour
    ASSERT_EQ(device->SetTextureStageState(0, StageState::ColorArg2, ArgDiffuse), Ok);
    ASSERT_EQ(device->SetRenderState(RsLighting, 0), Ok);
    ASSERT_EQ(device->SetRenderState(RsFogEnable, 1), Ok);
    ASSERT_EQ(device->SetRenderState(RsFogColor, 0xFF0000FFu), Ok);
    // Fog start and end are floats handed to SetRenderState as their raw 32-bit pattern, so the
    // lambda copies the bits rather than converting the value.
    auto bits = [](float value) {
        std::uint32_t out;
        std::memcpy(&out, &value, 4);
        return out;
    };
    ASSERT_EQ(device->SetRenderState(RsFogStart, bits(0.0f)), Ok);
    ASSERT_EQ(device->SetRenderState(RsFogEnd, bits(10.0f)), Ok);

    struct Case {
        const char* what;
        std::uint32_t tableMode, vertexMode;
        bool specular;
        std::uint32_t specularColor;
        float rhw;
        std::uint32_t expected; // white fogged towards blue
    };
    // Worked table case: rhw 0.2 gives distance 5 and linear fog (10 - 5) / (10 - 0) = 0.5, so
    // white and blue mix to (128, 128, 255). The near case with rhw 1 gives (10 - 1) / 10 = 0.9,
    // and 0.9 * 255 = 229.5, about 0xE6 in red and green. The vertex cases take their factor from
    // the specular alpha and ignore rhw.
    const Case cases[] = {
        // Vertex fog: the factor is the specular alpha, 0x40 / 255 = 0.25 of white.
        {"vertex fog from the specular alpha", 0, 3, true, 0x40000000u, 0.2f, 0x4040FFu},
        {"vertex fog, opaque specular alpha", 0, 3, true, 0xFF000000u, 0.2f, 0xFFFFFFu},
        // Without a specular colour the factor is that of a zero colour: all fog.
        {"vertex fog without a specular colour", 0, 3, false, 0, 0.2f, 0x0000FFu},
        // Table fog: linear from 0 to 10 at the distance 1 / rhw = 5, half of white.
        {"table fog from 1 / rhw", 3, 0, true, 0x40000000u, 0.2f, 0x8080FFu},
        {"table fog, near", 3, 0, false, 0, 1.0f, 0xE6E6FFu},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(device->SetRenderState(RsFogTableMode, c.tableMode), Ok);
        ASSERT_EQ(device->SetRenderState(RsFogVertexMode, c.vertexMode), Ok);
        ASSERT_EQ(device->SetVertexFormat(c.specular ? lit : unlit), Ok);
        const LitVertex a{0, 0, 0.5f, c.rhw, 0xFFFFFFFFu, c.specularColor},
            b{32, 0, 0.5f, c.rhw, 0xFFFFFFFFu, c.specularColor}, v{32, 32, 0.5f, c.rhw, 0xFFFFFFFFu, c.specularColor},
            d{0, 32, 0.5f, c.rhw, 0xFFFFFFFFu, c.specularColor};
        // Without a specular colour the vertex is 16 bytes of position and 4 of colour.
        std::vector<std::uint8_t> data;
        // Copying only the first 20 bytes of each LitVertex drops its specular field, which gives
        // the packed layout of the unlit format. The stride passed to the draw matches the byte
        // count chosen.
        for (const LitVertex& corner : {a, b, v, a, v, d}) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(&corner);
            data.insert(data.end(), bytes, bytes + (c.specular ? sizeof(LitVertex) : 20));
        }
        ASSERT_EQ(device->Clear(nullptr, true, true, false, 0, 1.0f, 0), Ok);
        ASSERT_EQ(device->DrawPrimitiveUp(4, 2, data.data(), c.specular ? int(sizeof(LitVertex)) : 20), Ok);
        const std::uint32_t pixel = CentrePixel();
        // A tolerance of 3 per channel absorbs the rounding of fog factors. Channels are compared
        // one at a time so a failure names the one that differs.
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(int((pixel >> shift) & 0xFF), int((c.expected >> shift) & 0xFF), 3)
                << c.what << " channel " << shift;
    }
    device->SetRenderState(RsFogEnable, 0);
}

TEST_F(DrawingTest, StageOperationsOfTheFormProductPlusTermAreExact)
{
    // Stage 0 passes the diffuse colour D; stage 1 combines its texture T with the texture
    // factor F, the current colour (D) being the third argument where the operation takes one.
    // D = (64, 32, 128), T = (204, 102, 51) with alpha 64, F = (128, 128, 255).
    struct ColoredVertex {
        float x, y, z, rhw;
        std::uint32_t diffuse;
        float u, v;
    };
    // Worked multiply-add case, D + T x F: red 64 + 204 * 128 / 255 = 166, green 32 + 102 * 128 /
    // 255 = 83, blue 128 + 51 = 179. Lerp, red: 64 / 255 * 204 + (1 - 64 / 255) * 128 = 51 + 96 =
    // 147. In the premultiplied case red would be 204 + 128 * 191 / 255 = 300, which saturates at
    // 255.
    VertexFormat colored;
    colored.position = VertexFormat::Position::Transformed;
    colored.diffuse = true;
    colored.texSets = 1;
    ASSERT_EQ(device->SetVertexFormat(colored), Ok);
    // The texture has one texel, so whatever coordinate the vertices carry samples the same T. It
    // is bound to stage 1, which combines it.
    Texture* texture = RowTexture({0x40CC6633u});
    ASSERT_EQ(device->SetTexture(1, texture), Ok);
    ASSERT_EQ(device->SetRenderState(RsTextureFactor, 0xFF8080FFu), Ok);
    ASSERT_EQ(device->SetTextureStageState(0, StageState::ColorOp, 2), Ok); // select argument 1
    ASSERT_EQ(device->SetTextureStageState(0, StageState::ColorArg1, ArgDiffuse), Ok);
    ASSERT_EQ(device->SetTextureStageState(1, StageState::ColorArg1, ArgTexture), Ok);
    ASSERT_EQ(device->SetTextureStageState(1, StageState::ColorArg2, ArgTextureFactor), Ok);
    ASSERT_EQ(device->SetTextureStageState(1, StageState::AlphaOp, 3), Ok);

    struct Case {
        const char* what;
        std::uint32_t op;
        int red, green, blue;
    };
    const Case cases[] = {
        {"lerp: D x T + (1 - D) x F", 26, 147, 125, 153},
        {"multiply-add: D + T x F", 25, 166, 83, 179},
        {"add smooth: T + F - T x F", 11, 230, 179, 255},
        {"modulate alpha add colour: T + T.a x F", 18, 236, 134, 115},
        {"premultiplied texture alpha: T + F x (1 - T.a)", 15, 255, 198, 242},
    };
    // Every corner carries the same diffuse colour, so D is constant across the quad and the
    // centre pixel shows the exact combination.
    const ColoredVertex a{0, 0, 0.5f, 1, 0xFF402080u, 0, 0}, b{32, 0, 0.5f, 1, 0xFF402080u, 1, 0},
        c{32, 32, 0.5f, 1, 0xFF402080u, 1, 1}, d{0, 32, 0.5f, 1, 0xFF402080u, 0, 1};
    const ColoredVertex quad[6] = {a, b, c, a, c, d};
    for (const Case& test : cases) {
        ASSERT_EQ(device->SetTextureStageState(1, StageState::ColorOp, test.op), Ok);
        ASSERT_EQ(device->Clear(nullptr, true, true, false, 0, 1.0f, 0), Ok);
        ASSERT_EQ(device->DrawPrimitiveUp(4, 2, quad, sizeof(ColoredVertex)), Ok);
        const std::uint32_t pixel = CentrePixel();
        EXPECT_NEAR(int((pixel >> 16) & 0xFF), test.red, 3) << test.what;
        EXPECT_NEAR(int((pixel >> 8) & 0xFF), test.green, 3) << test.what;
        EXPECT_NEAR(int(pixel & 0xFF), test.blue, 3) << test.what;
    }
    device->SetTextureStageState(1, StageState::ColorOp, 1);
    device->SetTexture(1, nullptr);
    texture->Release();
}

TEST_F(DrawingTest, PointLightsEndAtTheirRangeAndSpecularFollowsTheVertex)
{
    // A quad at z = 0.5 filling clip space (every transform the identity), facing the viewer, lit
    // by a white point light at (0, 0, -2). Each corner is sqrt(1 + 1 + 2.5^2) = 2.87 from the
    // light with N.L = 2.5 / 2.87 = 0.87, so a white diffuse material gives 222 there, and the
    // centre (on the shared edge) is the same.
    struct LitVertex {
        float x, y, z, nx, ny, nz;
        std::uint32_t diffuse, specular;
    };
    VertexFormat lit;
    lit.position = VertexFormat::Position::Xyz;
    lit.normal = true;
    lit.diffuse = true;
    lit.specular = true;
    ASSERT_EQ(device->SetVertexFormat(lit), Ok);
    // With world, view and projection all identity, the quad's x and y from -1 to 1 already cover
    // the target, and its centre falls on pixel (16, 16).
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (TransformKind kind : {TransformKind::World, TransformKind::View, TransformKind::Projection})
        ASSERT_EQ(device->SetTransform(kind, identity), Ok);
    ASSERT_EQ(device->SetRenderState(RsCullMode, 1), Ok);
    ASSERT_EQ(device->SetRenderState(RsLighting, 1), Ok);
    ASSERT_EQ(device->SetRenderState(RsAmbient, 0), Ok);
    ASSERT_EQ(device->SetRenderState(RsColorVertex, 1), Ok);
    // Colour-vertex is on, but diffuse, ambient and emissive take their values from the material,
    // so only the specular source changes between cases. With zero global and material ambient,
    // the light alone colours the quad.
    ASSERT_EQ(device->SetRenderState(RsDiffuseMaterialSource, 0), Ok);
    ASSERT_EQ(device->SetRenderState(RsAmbientMaterialSource, 0), Ok);
    ASSERT_EQ(device->SetRenderState(RsEmissiveMaterialSource, 0), Ok);

    struct Case {
        const char* what;
        float range;
        float diffuse;                   // material diffuse grey level
        std::uint32_t specularSource;    // 0 material (black), 2 the vertex specular colour (red)
        std::uint32_t expected;
    };
    // 222 is 0.87 * 255 rounded, the white diffuse response at N.L = 0.87. A range of 3 reaches
    // the corners 2.87 away and a range of 2 does not, which gives black. The huge range behaves
    // like a range of 3. The specular cases set the diffuse grey to 0 so only the highlight can
    // show.
    const Case cases[] = {
        {"inside the range", 3.0f, 1.0f, 0, 0xDEDEDEu},
        {"beyond the range", 2.0f, 1.0f, 0, 0x000000u},
        {"unlimited range", 1.8446743e19f, 1.0f, 0, 0xDEDEDEu},
        // Power 0: the highlight is the specular colour times the light's, wherever N.L > 0.
        {"specular from the vertex", 3.0f, 0.0f, 2, 0xFF0000u},
        {"specular from the material", 3.0f, 0.0f, 0, 0x000000u},
        {"specular beyond the range", 2.0f, 0.0f, 2, 0x000000u},
    };
    const std::uint32_t red = 0xFFFF0000u;
    const LitVertex a{-1, 1, 0.5f, 0, 0, -1, 0xFFFFFFFFu, red}, b{1, 1, 0.5f, 0, 0, -1, 0xFFFFFFFFu, red},
        c{1, -1, 0.5f, 0, 0, -1, 0xFFFFFFFFu, red}, d{-1, -1, 0.5f, 0, 0, -1, 0xFFFFFFFFu, red};
    const LitVertex quad[6] = {a, b, c, a, c, d};
    // The light and the material are set anew for every case, since each case changes the range,
    // the diffuse grey or the specular source.
    for (const Case& test : cases) {
        LightParameters light;
        light.type = 1;
        light.position[2] = -2.0f;
        light.range = test.range;
        ASSERT_EQ(device->SetLight(0, light), Ok);
        ASSERT_EQ(device->EnableLight(0, true), Ok);
        MaterialParameters material;
        for (int i = 0; i < 3; ++i) {
            material.diffuse[i] = test.diffuse;
            material.ambient[i] = 0.0f;
        }
        material.power = 0.0f;
        ASSERT_EQ(device->SetMaterial(material), Ok);
        ASSERT_EQ(device->SetRenderState(RsSpecularEnable, 1), Ok);
        ASSERT_EQ(device->SetRenderState(RsSpecularMaterialSource, test.specularSource), Ok);
        ASSERT_EQ(device->Clear(nullptr, true, true, false, 0, 1.0f, 0), Ok);
        ASSERT_EQ(device->DrawPrimitiveUp(4, 2, quad, sizeof(LitVertex)), Ok);
        const std::uint32_t pixel = CentrePixel();
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(int((pixel >> shift) & 0xFF), int((test.expected >> shift) & 0xFF), 3)
                << test.what << " channel " << shift;
    }
    device->EnableLight(0, false);
    device->SetRenderState(RsSpecularEnable, 0);
}

// Images in formats that are converted on their way to OpenGL share the device's conversion
// memory: each upload, growing it or not, still draws its own texels.
TEST_F(DrawingTest, ConvertedImagesUploadedInTurnDrawTheirOwnTexels)
{
    // Creates a one-row, one-level texture of the given width and format. A failed creation is
    // recorded and returns null, which is checked right after.
    auto make = [&](int width, int format) {
        Texture* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(width, 1, 1, UsageNone, format, Pool::Managed, &texture), Ok);
        return texture;
    };
    // The 4-texel R5G6B5 texture needs less conversion memory than the 64-texel R8G8B8 one, so the
    // steps alternate between growing the shared memory and using it at a larger size than needed.
    Texture* small = make(4, FormatR5G6B5);
    Texture* large = make(64, FormatR8G8B8);
    ASSERT_TRUE(small && large);
    struct Step {
        const char* what;
        Texture* texture;
        std::vector<std::uint8_t> firstTexel; // empty: drawn as it is
        std::uint32_t expected;
    };
    // First-texel bytes are little-endian: 0xE0, 0x07 is the 5-6-5 value 0x07E0, all green bits,
    // and 0x1F, 0x00 is 0x001F, all blue. The three R8G8B8 bytes are stored blue, green, red, so
    // 00 00 FF is red. Steps with no bytes only redraw, checking that a texture still shows its
    // own earlier upload after the other texture used the shared memory.
    const Step steps[] = {
        {"small, green", small, {0xE0, 0x07}, 0x00FF00},
        {"large after it, red", large, {0x00, 0x00, 0xFF}, 0xFF0000},
        {"small rewritten, blue", small, {0x1F, 0x00}, 0x0000FF},
        {"large again, unchanged", large, {}, 0xFF0000},
        {"large rewritten, white", large, {0xFF, 0xFF, 0xFF}, 0xFFFFFF},
        {"small again, unchanged", small, {}, 0x0000FF},
    };
    const auto quad = FullScreen();
    for (const Step& step : steps) {
        if (!step.firstTexel.empty()) {
            LockedRect locked;
            ASSERT_EQ(step.texture->LockLevel(0, 0, locked, false), Ok);
            // Only the first texel is rewritten; FullScreen samples texel (0, 0) alone, so the
            // rest of the row does not matter.
            std::copy(step.firstTexel.begin(), step.firstTexel.end(), locked.bits);
            step.texture->UnlockLevel(0, 0);
        }
        ASSERT_EQ(device->SetTexture(0, step.texture), Ok);
        ASSERT_EQ(device->Clear(nullptr, true, true, false, 0, 1.0f, 0), Ok);
        ASSERT_EQ(device->DrawPrimitiveUp(4, 2, quad.data(), sizeof(ScreenVertex)), Ok);
        EXPECT_EQ(CentrePixel(), step.expected) << step.what;
    }
    device->SetTexture(0, nullptr);
    small->Release();
    large->Release();
}

namespace {

// A shader of the given assembly, or null.
Shader* AssembledShader(GraphicsDevice& device, ShaderKind kind, const char* source)
{
    // Assembles the text with MojoShader. On any assembly error no shader is created, and the null
    // that shader starts with is returned. The parse data is freed in both cases, after
    // CreateShader has taken the token bytes the assembler produced.
    const MOJOSHADER_parseData* assembled = MOJOSHADER_assemble("test", source, unsigned(std::strlen(source)), nullptr,
                                                                0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr,
                                                                nullptr, nullptr);
    Shader* shader = nullptr;
    if (assembled && assembled->error_count == 0)
        device.CreateShader(kind, assembled->output, std::size_t(assembled->output_len), &shader, nullptr);
    MOJOSHADER_freeParseData(assembled);
    return shader;
}

} // namespace

// A level's shaders are released when it unloads; the program linked for them goes before the next
// level's shaders link theirs, instead of staying until the device goes.
TEST_F(DrawingTest, ProgramsOfReleasedShadersAreDeletedBeforeTheNextLink)
{
    // The vertex shader copies its input position to its output unchanged. The two pixel shaders
    // each write one constant colour, red for the first level and green for the second, so the
    // centre pixel shows which program drew.
    const char* vertexSource = "vs_1_1\ndcl_position v0\nmov oPos, v0\n";
    const char* pixelSources[] = {"ps_1_1\ndef c0, 1, 0, 0, 1\nmov r0, c0\n", "ps_1_1\ndef c0, 0, 1, 0, 1\nmov r0, c0\n"};
    // The vertex shader passes positions through: the quad is given in clip space.
    const ScreenVertex a{-1, -1, 0.5f, 1, 0, 0}, b{1, -1, 0.5f, 1, 0, 0}, c{1, 1, 0.5f, 1, 0, 0}, d{-1, 1, 0.5f, 1, 0, 0};
    // ScreenVertex is used here only for its layout; its position fields carry clip-space
    // coordinates.
    const std::vector<ScreenVertex> quad = {a, b, c, a, c, d};
    ASSERT_EQ(device->SetRenderState(RsCullMode, 1), Ok);
    // previous holds the program name that is current after the first level's draw. Once that
    // level's shaders are released and the second level has drawn, glIsProgram must report the
    // name gone.
    GLuint previous = 0;
    for (int level = 0; level < 2; ++level) {
        Shader* vertex = AssembledShader(*device, ShaderKind::Vertex, vertexSource);
        Shader* pixel = AssembledShader(*device, ShaderKind::Pixel, pixelSources[level]);
        ASSERT_NE(vertex, nullptr);
        ASSERT_NE(pixel, nullptr);
        ASSERT_EQ(device->SetShader(ShaderKind::Vertex, vertex), Ok);
        ASSERT_EQ(device->SetShader(ShaderKind::Pixel, pixel), Ok);
        ASSERT_EQ(device->Clear(nullptr, true, true, false, 0, 1.0f, 0), Ok);
        ASSERT_EQ(device->DrawPrimitiveUp(4, 2, quad.data(), sizeof(ScreenVertex)), Ok);
        EXPECT_EQ(CentrePixel(), level == 0 ? 0xFF0000u : 0x00FF00u) << "level " << level;
        if (level == 1) {
            EXPECT_FALSE(glIsProgram(previous)) << "the first level's program is gone";
        }
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        previous = GLuint(current);
        EXPECT_TRUE(glIsProgram(previous));
        // The shaders are unbound and released as a level unload would do, before the next
        // iteration links new ones.
        device->SetShader(ShaderKind::Vertex, nullptr);
        device->SetShader(ShaderKind::Pixel, nullptr);
        vertex->Release();
        pixel->Release();
    }
}
