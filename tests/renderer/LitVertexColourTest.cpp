// What a lit vertex's colour means: the light the surface gives off (emissive), added to what the
// ambient and the lights make of the material's colour. A model file's black vertices therefore
// take only the lights; the same holds with flat shading and under a point light.
#include "tests/renderer/DrawFixture.h"

namespace {

struct LitCase {
    const char* name;
    std::uint32_t vertex;
    int lightingMode;
    bool point; // a point light before the quad instead of the directional one
    std::uint32_t expected;
};

// Material 0x808080, ambient 0x202020, light 0x808080 straight onto the quad: ambient and light
// give 0x10 + 0x40 = 0x50 per channel. The point light 5 before the quad's plane falls on the
// corners at N.L = 5 / sqrt(33), so the centre takes 0x10 + 0x40 x 0.87.
constexpr LitCase kLitCases[] = {
    {"black vertices take the lights alone", 0xFF000000u, 2, false, 0x505050u},
    {"a coloured vertex adds its colour as light", 0xFF304050u, 2, false, 0x8090A0u},
    {"a white vertex glows white", 0xFFFFFFFFu, 2, false, 0xFFFFFFu},
    {"flat shading, black vertices", 0xFF000000u, 1, false, 0x505050u},
    {"flat shading, coloured vertices", 0xFF304050u, 1, false, 0x8090A0u},
    {"a point light on black vertices", 0xFF000000u, 2, true, 0x484848u},
    {"a point light on coloured vertices", 0xFF304050u, 2, true, 0x788898u},
    {"unlit, the vertex colour is the colour", 0xFF304050u, 0, false, 0x304050u},
};

} // namespace

TEST_F(DrawTest, ALitVertexColourAddsAsLightTheSurfaceGivesOff)
{
    LookAlongZ();
    VertexLayout layout;
    layout.InitLitTextured();
    device->SetAmbient(0xFF202020u);
    for (const LitCase& c : kLitCases) {
        SCOPED_TRACE(c.name);
        D3DLight* light = device->CreateLight(nullptr);
        ASSERT_NE(light, nullptr);
        light->color = 0xFF808080u;
        if (c.point) {
            light->type = LightPoint;
            light->position[2] = 5.0f;
            light->range = 100.0f;
        } else {
            light->type = LightDirectional;
            light->direction[2] = 1.0f;
        }
        ASSERT_EQ(light->Set(), 1);
        ASSERT_EQ(light->Enable(true), 1);
        Material lit;
        lit.color = 0xFF808080u;
        lit.lightingMode = c.lightingMode;
        const std::uint32_t v = c.vertex;
        const LitVertex quad[6] = {{{-2, 2, 10}, {0, 0, -1}, v, {0, 0}, {0, 0}}, {{2, 2, 10}, {0, 0, -1}, v, {1, 0}, {1, 0}},
                                   {{2, -2, 10}, {0, 0, -1}, v, {1, 1}, {1, 1}}, {{-2, 2, 10}, {0, 0, -1}, v, {0, 0}, {0, 0}},
                                   {{2, -2, 10}, {0, 0, -1}, v, {1, 1}, {1, 1}}, {{-2, -2, 10}, {0, 0, -1}, v, {0, 1}, {0, 1}}};
        ASSERT_EQ(device->BeginFrame(true, true), 0);
        device->DrawUserPrimitives(PrimTriangleList, quad, 6, &layout, nullptr, 0, &lit);
        EXPECT_EQ(device->EndFrame(true, true), 0);
        const auto pixels = ReadBack();
        EXPECT_TRUE(Near(At(pixels, 32, 32), c.expected, 4));
        EXPECT_EQ(At(pixels, 2, 2), 0u); // outside the quad
        light->Destroy();
    }
}
