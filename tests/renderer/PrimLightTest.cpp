/*
 * Tests for the renderer's prims (vertex and index arrays), its lights, what survives a change of
 * screen mode, and the leak report written at shutdown. Each case runs on a fresh windowed device
 * from the fixture. Make passes the fixture's lit textured `layout` to every prim it creates. The
 * tests then write through the pointers from GetVertices and GetIndices and check counts, ranges,
 * sharing and clearing. A test destroys the objects it made, except in the shutdown case: there
 * the device is unloaded first, so that the report lists what is still alive.
 */
#include <algorithm>
#include <cstring>

#include "engine/material/Material.h"
#include "engine/material/VertexLayout.h"
#include "platform/os/SharedLibrary.h"
#include "tests/renderer/RendererFixture.h"

namespace {

// Fixture whose device is open on a 320 by 240 window, the fixture's default size, and which holds
// one layout for all the prims it makes.
class PrimLightTest : public RendererTest {
protected:
    void SetUp() override
    {
        // The base SetUp must run first, because it loads the library and sets `device`, and
        // OpenWindowed uses that device.
        RendererTest::SetUp();
        OpenWindowed();
        layout.InitLitTextured();
    }

    // Creates a triangle list prim in `layout`, sized for the given counts. If Create fails, the
    // prim's last error is reported, but the prim is still returned and the caller goes on with
    // it.
    D3DPrim* Make(int vertices, int indices, std::uint32_t flags = 0)
    {
        D3DPrim* prim = nullptr;
        device->CreatePrim(&prim);
        EXPECT_EQ(prim->Create(PrimTriangleList, vertices, indices, &layout, flags), 0) << prim->GetLastError();
        return prim;
    }

    VertexLayout layout;
};

} // namespace

TEST_F(PrimLightTest, ArraysAreFilledRangedAndShared)
{
    D3DPrim* owner = Make(60, 90);
    EXPECT_EQ(owner->GetVertexCount(true), 60);
    EXPECT_EQ(owner->GetIndexCount(true), 90);
    // The tests take 44 bytes as the stride of the lit textured layout, so 60 vertices make 2640
    // bytes. Each byte holds its own offset truncated to 8 bits.
    auto* vertices = static_cast<std::uint8_t*>(owner->GetVertices(true, true));
    for (int i = 0; i < 60 * 44; ++i)
        vertices[i] = std::uint8_t(i);
    auto* indices = owner->GetIndices(true, true);
    for (int i = 0; i < 90; ++i)
        indices[i] = std::uint16_t(i % 60);

    // The range is given as first and end: 40 - 10 = 30 vertices, starting 10 × 44 = 440 bytes in.
    // Passing true to GetVertexCount still reports the whole array.
    owner->SetVertexRange(10, 40);
    EXPECT_EQ(owner->GetVertexCount(false), 30);
    EXPECT_EQ(owner->GetVertexCount(true), 60);
    EXPECT_EQ(owner->GetFirstVertex(), 10);
    EXPECT_EQ(static_cast<std::uint8_t*>(owner->GetVertices(false, false)), vertices + 10 * 44);
    // Indices 3 to 9 give a count of 6, and the range pointer moves by 3 elements.
    owner->SetIndexRange(3, 9);
    EXPECT_EQ(owner->GetIndexCount(false), 6);
    EXPECT_EQ(owner->GetIndices(false, false), indices + 3);

    D3DPrim* part = nullptr;
    device->CreatePrim(&part);
    // The second prim takes the owner's arrays and its vertex format, which GetVertexFormat copies
    // back out.
    part->ShareVertices(owner);
    part->ShareIndices(owner);
    EXPECT_EQ(part->GetVertices(false, true), vertices);
    VertexLayout copied;
    part->GetVertexFormat(&copied);
    EXPECT_EQ(copied, layout);
    owner->Destroy();
    // The shared arrays live on with the other prim.
    EXPECT_EQ(static_cast<std::uint8_t*>(part->GetVertices(false, true))[45], 45);
    // Byte 45 was written as 45, and index 61 as 1, before the owner was destroyed.
    EXPECT_EQ(part->GetIndices(false, true)[61], 1);
    part->Destroy();

    D3DPrim* wide = Make(4, 6, PrimIndex32);
    // With PrimIndex32 each index takes four bytes, so the pointer is read as 32-bit values.
    auto* wideIndices = reinterpret_cast<std::uint32_t*>(wide->GetIndices(true, true));
    wideIndices[5] = 0x12345678u;
    // An end of 0, below the first index, still moves the range pointer to index 2.
    wide->SetIndexRange(2, 0);
    EXPECT_EQ(reinterpret_cast<std::uint32_t*>(wide->GetIndices(false, false)), wideIndices + 2);
    EXPECT_EQ(wide->GetFlags(), PrimIndex32);
    wide->Destroy();
}

TEST_F(PrimLightTest, NewArraysAreClearedUnlessTheMakerFillsThem)
{
    struct Case {
        std::uint32_t flags;
        bool cleared;
        std::uint32_t kept; // GetFlags afterwards
    };
    // PrimUncleared drops out of GetFlags, while PrimSystemMemory and PrimIndex32 are reported
    // back.
    const Case cases[] = {
        {0, true, 0},
        {PrimSystemMemory | PrimIndex32, true, PrimSystemMemory | PrimIndex32},
        {PrimUncleared, false, 0},
        {PrimUncleared | PrimSystemMemory | PrimIndex32, false, PrimSystemMemory | PrimIndex32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // Memory just freed with other bytes in it, which the next arrays may be given.
        D3DPrim* before = Make(300, 300, PrimIndex32);
        std::memset(before->GetVertices(true, true), 0xAB, 300 * 44);
        std::memset(before->GetIndices(true, true), 0xAB, 300 * 4);
        before->Destroy();
        // The freed block above was filled with 0xAB, so any byte left from it would fail the zero
        // counts below.
        D3DPrim* prim = Make(300, 300, c.flags);
        EXPECT_EQ(prim->GetFlags(), c.kept);
        EXPECT_EQ(prim->GetVertexCount(true), 300);
        EXPECT_EQ(prim->GetIndexCount(true), 300);
        if (c.cleared) {
            const auto* vertices = static_cast<const std::uint8_t*>(prim->GetVertices(false, true));
            const auto* indices = reinterpret_cast<const std::uint8_t*>(prim->GetIndices(false, true));
            // 300 indices take 300 × 4 = 1200 bytes with 32-bit indices and 300 × 2 = 600 bytes
            // otherwise. The uncleared cases check only flags and counts, because their contents
            // are undefined.
            const int indexBytes = c.flags & PrimIndex32 ? 1200 : 600;
            EXPECT_EQ(std::count(vertices, vertices + 300 * 44, 0), 300 * 44);
            EXPECT_EQ(std::count(indices, indices + indexBytes, 0), indexBytes);
        }
        prim->Destroy();
    }
}

TEST_F(PrimLightTest, EverythingSurvivesAResolutionChange)
{
    // A prim in ordinary memory, a system-memory prim with no indices, a texture with one marked
    // texel, a render target and an enabled light are all checked after the mode changes.
    D3DPrim* prim = Make(3, 3);
    std::memset(prim->GetVertices(true, true), 0x5A, 3 * 44);
    D3DPrim* memoryOnly = Make(3, 0, PrimSystemMemory);
    D3DBitmap* texture = device->CreateBitmap(nullptr);
    ASSERT_EQ(texture->Create("kept", 4, 4, FormatA8R8G8B8, BitmapDefaultPool), 1);
    static_cast<std::uint32_t*>(texture->LockLevel(0, nullptr, true))[5] = 0xCAFEBABEu;
    texture->UnlockLevel();
    D3DBitmap* target = device->CreateRenderTargetBitmap(nullptr);
    ASSERT_EQ(target->Create("target", 16, 16, FormatX8R8G8B8, 0), 1);
    D3DLight* light = device->CreateLight(nullptr);
    ASSERT_EQ(light->Enable(true), 1);

    // A return of 1 means success. Both the target width and the back buffer take the new 640.
    ASSERT_EQ(device->ChangeResolution(640, 480, 32, -1), 1) << device->GetLastError();
    EXPECT_EQ(device->GetTargetWidth(), 640);
    EXPECT_EQ(device->GetBackBuffer()->GetWidth(), 640);
    // Only the target takes the mode's size; the window is neither moved nor resized.
    int clientWidth = 0, clientHeight = 0;
    window->GetClientSize(clientWidth, clientHeight);
    EXPECT_EQ(clientWidth, 320);
    EXPECT_EQ(clientHeight, 240);
    // The vertex bytes written before the change are still there.
    EXPECT_EQ(static_cast<std::uint8_t*>(prim->GetVertices(false, true))[100], 0x5A);
    EXPECT_EQ(static_cast<const std::uint32_t*>(texture->LockLevel(0, nullptr, false))[5], 0xCAFEBABEu);
    texture->UnlockLevel();
    // A light can still be moved and set after the change, and it keeps its enabled flag.
    light->position[1] = 3.0f;
    EXPECT_EQ(light->Set(), 1);
    EXPECT_TRUE(light->IsEnabled());

    // Drawing into the kept render target and reading it back still works.
    device->SetRenderTarget(target, nullptr);
    // Setting a render target makes the target's 16 pixel width the current one.
    EXPECT_EQ(device->GetTargetWidth(), 16);
    device->SetClearColor(0xFF0000FFu);
    EXPECT_EQ(device->BeginFrame(true, true), 0);
    EXPECT_EQ(device->EndFrame(false, true), 0);
    // Texel 17 of a 16 pixel wide target is row 1, column 1. With its top byte masked off, the
    // clear colour 0xFF0000FF reads as 0x0000FF.
    EXPECT_EQ(static_cast<const std::uint32_t*>(target->Lock(false))[17] & 0xFFFFFF, 0x0000FFu);
    target->Unlock();
    // Passing nullptr returns drawing to the back buffer, so the width is 640 again.
    device->SetRenderTarget(nullptr, nullptr);
    EXPECT_EQ(device->GetTargetWidth(), 640);

    // Going back to windowed takes the window's 320 pixel client width.
    ASSERT_EQ(device->ChangeResolutionWindowed(window.get(), -1), 1) << device->GetLastError();
    EXPECT_EQ(device->GetTargetWidth(), 320);
    EXPECT_EQ(static_cast<std::uint8_t*>(prim->GetVertices(false, true))[0], 0x5A);

    // Between BeginFrame and EndFrame, mode and anti-aliasing changes are refused with -1 and a
    // last error. After EndFrame, SetMultisamples is accepted again.
    EXPECT_EQ(device->BeginFrame(true, true), 0);
    EXPECT_EQ(device->ChangeResolution(800, 600, 32, -1), -1);
    EXPECT_STREQ(device->GetLastError(), "Can't change resolution while rendering");
    EXPECT_EQ(device->SetMultisamples(1), -1);
    EXPECT_STREQ(device->GetLastError(), "Can't change anti aliasing properties while rendering");
    device->EndFrame(true, true);
    EXPECT_EQ(device->SetMultisamples(0), 1);

    light->Destroy();
    target->Destroy();
    texture->Destroy();
    memoryOnly->Destroy();
    prim->Destroy();
}

TEST_F(PrimLightTest, LightsTakeTheLowestFreeSlotUpToTheMaximum)
{
    // Each new light starts disabled and directional, with white colour, direction z of 1, and no
    // error.
    const int maximum = device->GetMaxActiveLights();
    ASSERT_GE(maximum, 8);
    std::vector<D3DLight*> lights;
    for (int i = 0; i < maximum; ++i) {
        lights.push_back(device->CreateLight(nullptr));
        EXPECT_EQ(lights.back()->GetLastError(), nullptr);
        EXPECT_FALSE(lights.back()->IsEnabled());
        EXPECT_EQ(lights.back()->type, LightDirectional);
        EXPECT_EQ(lights.back()->color, 0xFFFFFFFFu);
        EXPECT_EQ(lights.back()->direction[2], 1.0f);
    }
    // A light beyond the maximum is still handed out, but it carries an error, and Enable and Set
    // fail with -1. It must still be destroyed.
    D3DLight* extra = device->CreateLight(nullptr);
    EXPECT_STREQ(extra->GetLastError(), "Max active lights for this device exceeded");
    EXPECT_EQ(extra->Enable(true), -1);
    EXPECT_EQ(extra->Set(), -1);
    EXPECT_STREQ(extra->GetLastError(), "Max active lights for this device exceeded");
    extra->Destroy();

    // Free slot 1: the next light takes it.
    lights[1]->Destroy();
    // The slot that Destroy freed is taken again without an error.
    D3DLight* again = device->CreateLight(nullptr);
    EXPECT_EQ(again->GetLastError(), nullptr);
    EXPECT_EQ(again->Enable(true), 1);
    lights[1] = again;

    lights[0]->Enable(true);
    // EnableLights turns lighting off device-wide and leaves each light's own flag as it was.
    device->EnableLights(false);
    EXPECT_TRUE(lights[0]->IsEnabled()); // the lights' own flags stay
    device->EnableLights(true);
    for (D3DLight* light : lights)
        light->Destroy();
}

TEST_F(PrimLightTest, PrimsAndBitmapsLeftAtShutdownAreReported)
{
    // The prim and bitmap are left alive on purpose, so the unload below reports them.
    D3DPrim* prim = Make(3, 0);
    D3DBitmap* bitmap = device->CreateBitmap(nullptr);
    ASSERT_EQ(bitmap->Create("leaked.tga", 4, 4, FormatR5G6B5, 0), 1);
    // A second handle keeps the library's code loaded for the objects left behind.
    char buffer[4096];
    // The resolved path is written into the 4096-byte buffer.
    auto keep = platform::os::SharedLibrary::Open(ResolveRendererLibraryPath(kRendererLibraryName, buffer, 4096));
    UnloadRendererLibrary(&device);
    // The log is read from the case's folder once the device is unloaded.
    const auto lines = ReadLines("q3D.log");
    auto has = [&](const std::string& text) { return std::find(lines.begin(), lines.end(), text) != lines.end(); };
    EXPECT_TRUE(has("[WARNING] 1 D3DPrims left in memory on shutdown"));
    EXPECT_TRUE(has("[WARNING] 1 D3DBitmaps left in memory on shutdown"));
    // The bitmap is listed by the name given to Create, with its reference count.
    EXPECT_TRUE(has("          leaked.tga, Refs: 0"));
    // The closing line must come last, after the warnings.
    EXPECT_EQ(lines.back(), "q3D log closing");
    // What was left behind can still be freed once the device is gone.
    prim->Destroy();
    bitmap->Destroy();
}
