/*
 * Tests the device's effect registry and the effects it offers built in. A counting factory
 * registered under a name records what it makes and frees in counters, which the fixture zeroes
 * before each test. The registry makes an effect from a line whose first word names a factory,
 * hands that effect the registration's parameter block, and frees it by calling the same factory
 * with toFree set. The built-in effects act on a prim's material, its vertices or a texture in
 * Apply and undo in Restore. RecordingDevice gives the scroll and swirl tests a frame clock of
 * their own.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/binding/MaterialEffects.h"
#include "engine/core/q3DError.h"
#include "engine/material/Material.h"
#include "engine/material/VertexLayout.h"
#include "tests/engine/mesh/RecordingDevice.h"
#include "tests/renderer/RendererFixture.h"

namespace {

// Totals of CountingFactory's makes and frees, zeroed in EffectTest::SetUp.
int made = 0;
int freed = 0;

// A factory of the test's own, counting what it makes and frees.
class CountingEffect final : public Effect {
public:
    int Init(Device*, D3DBitmap*, const char*, int) override { return 1; }
    void Release(Device*, int) override {}
    void Apply(Device*, D3DPrim*) override {}
    void Restore(Device*, D3DPrim*) override {}
};

// The factory is called in two ways. With toFree set, it deletes *toFree, nulls it, counts a free
// and returns null. Otherwise it makes an effect that keeps the registry's parameter pointer
// rather than a copy, and copies at most 32 bytes of the name with no terminator added.
Effect* CountingFactory(const char* name, float* parameters, Effect** toFree)
{
    if (toFree) {
        delete static_cast<CountingEffect*>(*toFree);
        *toFree = nullptr;
        ++freed;
        return nullptr;
    }
    auto* effect = new CountingEffect();
    std::memcpy(effect->name, name, strnlen(name, 32));
    effect->parameters = parameters;
    ++made;
    return effect;
}

// It behaves like CountingFactory, but its address differs, so the registry treats it as a
// different factory.
Effect* OtherFactory(const char* name, float* parameters, Effect** toFree)
{
    return CountingFactory(name, parameters, toFree);
}

class EffectTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        made = freed = 0;
    }
};

} // namespace

TEST_F(EffectTest, RegistryFindsTheNewestExactNameAndFreesThroughIt)
{
    device->RegisterEffect(&CountingFactory, "glow");
    Effect* effect = nullptr;
    // CreateEffect returns the effect and also stores it through the pointer it is given; the
    // words after the name do not affect the lookup.
    EXPECT_EQ(device->CreateEffect("glow 1 2 3", &effect), effect);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(made, 1);
    // "Glow 1" does not match "glow" because creation compares names exactly.
    EXPECT_EQ(device->CreateEffect("Glow 1", nullptr), nullptr); // exact comparison
    device->SetEffectParam("GLOW", 3, 2.5f);                     // case ignored here
    // Indices run 0 to 255, so 256 and -1 change nothing, and parameters[255] stays 0.
    device->SetEffectParam("glow", 256, 9.0f);                   // out of range: nothing
    device->SetEffectParam("glow", -1, 9.0f);
    EXPECT_EQ(effect->parameters[3], 2.5f);
    EXPECT_EQ(effect->parameters[255], 0.0f);
    device->FreeEffect(&effect);
    EXPECT_EQ(effect, nullptr);
    EXPECT_EQ(freed, 1);

    device->RegisterEffect(&OtherFactory, "glow");
    // The name matches case-blind and only the newest registration goes, so CountingFactory serves
    // the next create.
    device->UnregisterEffect("GLOW"); // removes the newer one
    device->CreateEffect("glow", &effect);
    ASSERT_NE(effect, nullptr);
    device->FreeEffect(&effect);
    device->UnregisterEffect("glow");
    EXPECT_EQ(device->CreateEffect("glow", nullptr), nullptr);
}

TEST_F(EffectTest, RegisteringTheSameFactoryAgainCountsInsteadOfAddingAnEntry)
{
    // As a world does at every level load.
    device->RegisterEffect(&CountingFactory, "sway");
    device->SetEffectParam("sway", 2, 4.0f);
    // Registering the same factory under the same name a second time adds a count rather than a
    // new entry.
    device->RegisterEffect(&CountingFactory, "sway");
    Effect* effect = device->CreateEffect("sway", nullptr);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->parameters[2], 4.0f); // one block for both registrations
    device->FreeEffect(&effect);
    device->UnregisterEffect("sway");
    // The first UnregisterEffect only removed one of the two counts.
    effect = device->CreateEffect("sway", nullptr);
    ASSERT_NE(effect, nullptr); // one registration is still there
    device->FreeEffect(&effect);
    device->UnregisterEffect("sway");
    EXPECT_EQ(device->CreateEffect("sway", nullptr), nullptr);
    // One effect was made and freed per create, whatever the number of registrations.
    EXPECT_EQ(made, 2);
    EXPECT_EQ(freed, 2);
}

TEST_F(EffectTest, NamesAreBoundedTo32Characters)
{
    const std::string longName(40, 'e');
    // The registered name is cut to 32 characters. The 40-character name then fails to match and
    // the 32-character one matches.
    device->RegisterEffect(&CountingFactory, longName.c_str());
    EXPECT_EQ(device->CreateEffect(longName.c_str(), nullptr), nullptr);
    const std::string cut(32, 'e');
    Effect* effect = device->CreateEffect(cut.c_str(), nullptr);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(std::string(effect->name, 32), cut);
    device->FreeEffect(&effect);
    device->UnregisterEffect(cut.c_str());
}

TEST_F(EffectTest, DeviceEffectsAttachAndRemoveByLine)
{
    device->RegisterEffect(&CountingFactory, "tint");
    device->AttachEffect("tint 0.5");
    // A line naming no registered factory is ignored; made stays 1.
    device->AttachEffect("unknown 1");
    EXPECT_EQ(made, 1);
    device->RemoveEffect("tint");
    EXPECT_EQ(freed, 1);
    device->AttachEffect("tint 1");
    // Unloading frees the effect still attached, so freed reaches 2.
    UnloadRendererLibrary(&device); // the shut-down frees what is still attached
    EXPECT_EQ(freed, 2);
}

TEST_F(EffectTest, ProgramEffectsAreRegisteredAndBehave)
{
    OpenWindowed();
    VertexLayout layout;
    layout.InitLitTextured();
    D3DPrim* prim = nullptr;
    device->CreatePrim(&prim);
    ASSERT_EQ(prim->Create(PrimTriangleList, 3, 0, &layout, 0), 0);
    Material material;
    prim->material = &material;

    Effect* specular = device->CreateEffect("specular", nullptr);
    ASSERT_NE(specular, nullptr);
    specular->Init(device, nullptr, "specular", 0);
    specular->Apply(device, prim);
    // Specular sets a power of 35 and a white specular colour, and marks the material changed.
    EXPECT_EQ(material.specularPower, 35.0f);
    EXPECT_EQ(material.specularColor, 0xFFFFFFFFu);
    EXPECT_EQ(material.changed, 1);
    device->FreeEffect(&specular);

    Effect* fullbright = device->CreateEffect("fullbright", nullptr);
    ASSERT_NE(fullbright, nullptr);
    fullbright->Init(device, nullptr, "fullbright", 0);
    fullbright->Apply(device, prim);
    EXPECT_EQ(material.lightingMode, 0);
    std::uint32_t diffuse = 0;
    // One vertex of this layout is 44 bytes, 11 floats, as the uv indices below use. This
    // therefore reads vertex 1's colour at byte 24, which fullbright made white.
    std::memcpy(&diffuse, static_cast<std::uint8_t*>(prim->GetVertices(false, true)) + 44 + 24, 4);
    EXPECT_EQ(diffuse, 0xFFFFFFFFu);
    device->FreeEffect(&fullbright);

    Effect* alpharef = device->CreateEffect("alpharef 128", nullptr);
    ASSERT_NE(alpharef, nullptr);
    alpharef->Init(device, nullptr, "alpharef 128", 0);
    device->SetAlphaRef(7);
    // Apply replaces the device's alpha reference and marks the material alpha-tested, and Restore
    // puts back the 7 set before it.
    alpharef->Apply(device, prim);
    EXPECT_EQ(device->GetAlphaRef(), 128);
    EXPECT_EQ(material.cullFlags & Material::kAlphaTested, Material::kAlphaTested);
    alpharef->Restore(device, prim);
    EXPECT_EQ(device->GetAlphaRef(), 7);
    device->FreeEffect(&alpharef);

    // uvscroll: shifts every uv set by the offset and Restore takes it back.
    auto* uv = static_cast<float*>(prim->GetVertices(true, true));
    uv[7] = 0.25f;
    auto* scroll = static_cast<UVScrollEffect*>(device->CreateEffect("uvscroll 0.5 0", nullptr));
    ASSERT_NE(scroll, nullptr);
    scroll->Init(device, nullptr, "uvscroll 0.5 0", 0);
    EXPECT_EQ(scroll->speedU, 0.5f);
    scroll->offsetU = 0.5f;
    // Setting lastFrame to the current frame makes Apply treat this frame as already updated, so
    // the offset stays at exactly 0.5.
    scroll->lastFrame = device->GetFrameCount();
    scroll->Apply(device, prim);
    // 0.25 + 0.5 = 0.75 at float 7; float 9, the second uv set, goes from 0 to 0.5.
    EXPECT_EQ(uv[7], 0.75f);
    EXPECT_EQ(uv[9], 0.5f); // second set shifted too
    scroll->Restore(device, prim);
    EXPECT_EQ(uv[7], 0.25f);
    Effect* asEffect = scroll;
    device->FreeEffect(&asEffect);
    prim->Destroy();
}

TEST_F(EffectTest, TexAnimWithoutRateOrFramesStaysStillAndIsLogged)
{
    OpenWindowed();
    // The three lines give a rate of 0, a frame count of 0, and no arguments at all.
    for (const char* line : {"texanim 0 4 a.tga b.tga", "texanim 10 0", "texanim"}) {
        auto* anim = static_cast<TexAnimEffect*>(device->CreateEffect(line, nullptr));
        ASSERT_NE(anim, nullptr);
        anim->Init(device, nullptr, line, 0);
        EXPECT_FALSE(anim->IsAnimated()) << line;
        D3DPrim* prim = nullptr;
        device->CreatePrim(&prim);
        Material material;
        prim->material = &material;
        anim->Apply(device, prim); // no division, no change
        EXPECT_EQ(material.texture[0], nullptr);
        anim->Release(device, 0);
        Effect* asEffect = anim;
        device->FreeEffect(&asEffect);
        prim->Destroy();
    }
    const auto lines = ReadLines("q3D.log");
    int still = 0;
    for (const std::string& line : lines)
        still += line.find("the texture stays still") != std::string::npos;
    // Each of the three lines logs the "stays still" message once.
    EXPECT_EQ(still, 3);
}

// A texture whose own script animates it through a frame of its own name loads once, the frame left
// out, instead of reading the script again and again.
TEST_F(EffectTest, TexAnimFrameNamingItsOwnTextureIsLeftOut)
{
    OpenWindowed();
    // Loading selfanim.tga reads selfanim.shd, the script of the same base name. Its first frame
    // names the texture itself in another letter case.
    for (const char* name : {"selfanim.tga", "other.tga"})
        WriteFile(name, TgaFile(2, 2, 24, std::vector<std::uint8_t>(12, 0x20)));
    const std::string script = "texanim 10 2 SelfAnim.TGA other.tga\r\n";
    WriteFile("selfanim.shd", std::vector<std::uint8_t>(script.begin(), script.end()));
    D3DBitmap* bitmap = device->CreateBitmap(nullptr);
    ASSERT_EQ(bitmap->Load("selfanim.tga", 0, 0), 1) << bitmap->GetLastError();
    int leftOut = 0;
    for (const std::string& line : ReadLines("q3D.log"))
        leftOut += line.find("names the texture itself") != std::string::npos;
    EXPECT_EQ(leftOut, 1);
    bitmap->Destroy();
}

// Scripts whose frames name each other in a ring load every texture once: the frame that would
// start the ring again is left out and logged, the others animate.
TEST_F(EffectTest, TexAnimFramesNamingEachOtherInARingAreLeftOut)
{
    OpenWindowed();
    // Each texture's script names the next texture of its ring as frame 0, plus a still texture of
    // its own as frame 1. The last texture's script names the first one again.
    const std::vector<std::vector<std::string>> rings = {{"ringa", "ringc"}, {"trio1", "trio2", "trio3"}};
    for (const auto& ring : rings) {
        for (std::size_t i = 0; i < ring.size(); ++i) {
            WriteFile(ring[i] + ".tga", TgaFile(2, 2, 24, std::vector<std::uint8_t>(12, 0x20)));
            WriteFile("still" + ring[i] + ".tga", TgaFile(2, 2, 24, std::vector<std::uint8_t>(12, 0x40)));
            const std::string script =
                "texanim 10 2 " + ring[(i + 1) % ring.size()] + ".tga still" + ring[i] + ".tga\n";
            WriteFile(ring[i] + ".shd", std::vector<std::uint8_t>(script.begin(), script.end()));
        }
        D3DBitmap* bitmap = device->CreateBitmap(nullptr);
        ASSERT_EQ(bitmap->Load((ring[0] + ".tga").c_str(), 0, 0), 1) << bitmap->GetLastError();
        // The first texture keeps both frames; down the ring each keeps its next, and the last
        // loses the frame naming the first, which is loading.
        D3DBitmap* texture = bitmap;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            auto* anim = static_cast<TexAnimEffect*>(texture->FindEffect("texanim"));
            ASSERT_NE(anim, nullptr) << ring[i];
            ASSERT_EQ(anim->frames.size(), 2u);
            ASSERT_NE(anim->frames[1], nullptr) << ring[i];
            const bool last = i + 1 == ring.size();
            EXPECT_EQ(anim->frames[0] == nullptr, last) << ring[i];
            // The walk follows frame 0 down the ring; it stops being followed at the last texture,
            // whose frame 0 is null.
            texture = anim->frames[0];
        }
        bitmap->Destroy();
    }
    int leftOut = 0;
    for (const std::string& line : ReadLines("q3D.log"))
        leftOut += line.find("is loading already") != std::string::npos;
    // Each ring logs at least one frame left out because it was loading already.
    EXPECT_GE(leftOut, 2);
}

TEST_F(EffectTest, TexAnimStepsFramesByElapsedTime)
{
    OpenWindowed();
    for (const char* name : {"f0.tga", "f1.tga", "f2.tga", "f3.tga"})
        WriteFile(name, TgaFile(2, 2, 24, std::vector<std::uint8_t>(12, 0x20)));
    D3DBitmap* owner = device->CreateBitmap(nullptr);
    ASSERT_EQ(owner->Create("owner.tga", 2, 2, FormatR5G6B5, 0), 1);
    const char* line = "texanim 10 4 f0.tga f1.tga f2.tga f3.tga";
    auto* anim = static_cast<TexAnimEffect*>(device->CreateEffect(line, nullptr));
    ASSERT_NE(anim, nullptr);
    anim->Init(device, owner, line, 0);
    ASSERT_TRUE(anim->IsAnimated());
    // A rate of 10 gives 100 time units per frame.
    EXPECT_EQ(anim->timeLeft, 100);
    D3DPrim* prim = nullptr;
    device->CreatePrim(&prim);
    Material material;
    material.texture[0] = owner;
    prim->material = &material;
    // 350 units pass while 100 were left: -250 steps the frame by 2.
    anim->lastTime = device->GetTime() - 350;
    anim->Apply(device, prim);
    // The texture is switched to the current frame before the frame advances; with currentFrame 0
    // that is frames[0].
    EXPECT_EQ(material.texture[0], anim->frames[0]); // the frame chosen before the advance
    EXPECT_EQ(anim->currentFrame, 2);
    EXPECT_EQ(anim->timeLeft, 100);
    anim->Restore(device, prim);
    // Restore puts the owner's texture back on the material.
    EXPECT_EQ(material.texture[0], owner);
    anim->Release(device, 0);
    Effect* asEffect = anim;
    device->FreeEffect(&asEffect);
    prim->Destroy();

    D3DBitmap* compressed = device->CreateBitmap(nullptr);
    ASSERT_EQ(compressed->Create("packed.tga", 4, 4, FormatDXT1, 0), 1);
    Effect* refused = device->CreateEffect(line, nullptr);
    // A DXT1 owner makes Init throw q3DError.
    EXPECT_THROW(refused->Init(device, compressed, line, 0), q3DError);
    device->FreeEffect(&refused);
    compressed->Destroy();
    owner->Destroy();
}

TEST_F(EffectTest, ScrollOffsetsWrapAndSwirlAlternatesBySign)
{
    OpenWindowed();
    VertexLayout layout;
    layout.InitLitTextured();
    D3DPrim* prim = nullptr;
    device->CreatePrim(&prim);
    ASSERT_EQ(prim->Create(PrimTriangleList, 2, 0, &layout, 0), 0);
    auto* scroll = static_cast<UVScrollEffect*>(device->CreateEffect("uvscroll", nullptr));
    // The speeds come from the line given to Init, 0.5 for u and -0.25 for v, not from the line
    // that created the effect.
    scroll->Init(device, nullptr, "uvscroll 0.5 -0.25", 0);
    // Frames of the test's own clock.
    RecordingDevice clock(device);
    clock.frameCount = 1;
    clock.frameTime = 2500;
    // One frame of 2500 time units: 1.25 wraps to 0.25; -0.625 wraps to 0.375.
    auto* uv = static_cast<float*>(prim->GetVertices(true, true));
    scroll->Apply(&clock, prim);
    EXPECT_NEAR(scroll->offsetU, 0.25f, 1e-6f);
    EXPECT_NEAR(scroll->offsetV, 0.375f, 1e-6f);
    EXPECT_NEAR(uv[7], 0.25f, 1e-6f);
    // Float 11 + 8 is vertex 1's v coordinate.
    EXPECT_NEAR(uv[11 + 8], 0.375f, 1e-6f);
    scroll->Restore(&clock, prim);
    EXPECT_NEAR(uv[7], 0.0f, 1e-6f);
    // The update runs once per frame however many prims use the texture.
    scroll->Apply(&clock, prim);
    scroll->Restore(&clock, prim);
    EXPECT_NEAR(scroll->offsetU, 0.25f, 1e-6f);
    // An offset of exactly 1 stays 1 through the next frame's update.
    scroll->offsetU = 1.0f;
    scroll->speedU = 0.0f;
    // A new frame with a speed of 0 reruns the update without moving the offset.
    clock.frameCount = 2;
    scroll->Apply(&clock, prim);
    scroll->Restore(&clock, prim);
    EXPECT_EQ(scroll->offsetU, 1.0f);
    Effect* asEffect = scroll;
    device->FreeEffect(&asEffect);

    auto* swirl = static_cast<UVSwirlEffect*>(device->CreateEffect("uvswirl", nullptr));
    swirl->Init(device, nullptr, "uvswirl", 0);
    // A bare "uvswirl" line gives a radius of 1 and an angular speed of 1.
    EXPECT_EQ(swirl->radius, 1.0f);
    EXPECT_EQ(swirl->angularSpeed, 1.0f);
    // One frame of 1000 units turns the swirl by 1 radian.
    clock.frameCount = 3;
    clock.frameTime = 1000;
    swirl->Apply(&clock, prim);
    const float offsetU = std::cos(1.0f) - std::sin(1.0f), offsetV = std::cos(1.0f) + std::sin(1.0f);
    EXPECT_NEAR(swirl->offsetU, offsetU, 1e-6f);
    EXPECT_NEAR(swirl->offsetV, offsetV, 1e-6f);
    EXPECT_NEAR(uv[7], offsetU, 1e-6f);        // vertex 0: + offset
    EXPECT_NEAR(uv[11 + 7], -offsetU, 1e-6f);  // vertex 1: - offset
    EXPECT_NEAR(uv[11 + 8], -offsetV, 1e-6f);
    swirl->Restore(&clock, prim);
    EXPECT_NEAR(uv[11 + 7], 0.0f, 1e-6f);
    asEffect = swirl;
    device->FreeEffect(&asEffect);
    prim->Destroy();
}

TEST_F(EffectTest, NoMipmapRebuildsTheTextureWithOneLevel)
{
    OpenWindowed();
    D3DBitmap* texture = device->CreateBitmap(nullptr);
    ASSERT_EQ(texture->Create("mipped.tga", 8, 8, FormatR5G6B5, 0), 1);
    // An 8x8 bitmap with flags 0 has 4 levels: 8, 4, 2 and 1.
    EXPECT_EQ(texture->GetLevelCount(), 4);
    D3DPrim* prim = nullptr;
    device->CreatePrim(&prim);
    Material material;
    material.texture[0] = texture;
    prim->material = &material;
    Effect* effect = device->CreateEffect("nomipmap", nullptr);
    ASSERT_NE(effect, nullptr);
    effect->Init(device, texture, "nomipmap", 0);
    // Apply rebuilds the owner at one level in the same format and sets BitmapOneLevel.
    effect->Apply(device, prim);
    EXPECT_EQ(texture->GetLevelCount(), 1);
    EXPECT_EQ(texture->GetFormat(), FormatR5G6B5);
    EXPECT_NE(texture->GetFlags() & BitmapOneLevel, 0u);
    device->FreeEffect(&effect);
    // The single level outlives the freed effect and carries over to a clone.
    D3DBitmap* clone = texture->Clone();
    EXPECT_EQ(clone->GetLevelCount(), 1);
    clone->Destroy();
    texture->Destroy();
    prim->Destroy();
}
