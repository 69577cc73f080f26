/*
 * Tests for DecalManager, whose static functions keep decals in a ring of kDecals slots. The cases
 * cover placement matrices built from a point and a surface normal, size taken from the texture,
 * replacement of the oldest slot, failed loads, culling by view and far distance, scene light, and
 * decals owned by map objects. DecalTest writes two solid 32-bit TGA textures into each case's
 * folder. DrawDecals renders only the decals into a black frame and reads it back; pixel checks
 * look at the centre (80, 60) of a 160 by 120 frame.
 */
#include "tests/support/FramePixels.h"
#include "tests/world/WorldFixture.h"
#include "world/environment/DecalManager.h"

namespace {

class DecalTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // hole.tga is 64 pixels square and red; big.tga is 256 pixels square and blue.
        WriteFile("hole.tga", WriteTga(TgaImage(64, 64, 0xFFFF0000u), 32));
        WriteFile("big.tga", WriteTga(TgaImage(256, 256, 0xFF0000FFu), 32));
    }
    void TearDown() override
    {
        // Released before the world's own teardown, because the manager's state is static and
        // would otherwise carry into the next case.
        DecalManager::Release();
        WorldTest::TearDown();
    }

    // Counts the log lines that contain the text anywhere.
    int LogLines(const char* text)
    {
        int lines = 0;
        for (const std::string& line : ReadLines("q3D.log"))
            lines += line.find(text) != std::string::npos;
        return lines;
    }

    // Drawn under a full ambient light unless said: a decal takes the scene's light.
    std::vector<std::uint32_t> DrawDecals(std::uint32_t ambient = 0xFFFFFFFFu)
    {
        // The frame is cleared to black with fog off, so any colour left comes from a decal under
        // the given ambient light.
        device->SetAmbient(ambient);
        device->SetClearColor(0xFF000000u);
        device->BeginFrame(true, true);
        device->SetFogEnable(false);
        // The camera transform is brought up to date before Render, so a LookFrom made just before
        // takes effect.
        camera->UpdateTransform(0.0f);
        DecalManager::Render(device);
        device->EndFrame(true, true);
        return ReadFrame(device);
    }

    // A map with two objects, the first placed and the one after it.
    void LoadTwoObjects(MapObject*& first, MapObject*& second)
    {
        // Placements (0, 30, 0) and then (50, 30, 50); the second object is the first one's
        // `next`.
        MapFile file = Terrain();
        file.placements = {At(0, 30, 0), At(50, 30, 50)};
        Load(file);
        first = world->GetFirstObject();
        ASSERT_NE(first, nullptr);
        second = first->next;
        ASSERT_NE(second, nullptr);
    }

    static void ExpectRow(const Matrix4& m, int row, const Vector3& v)
    {
        // The first three entries of the row are compared within 1e-5, and the fourth must be
        // exactly 0.
        EXPECT_NEAR(m(row, 0), v.x, 1e-5f) << "row " << row;
        EXPECT_NEAR(m(row, 1), v.y, 1e-5f) << "row " << row;
        EXPECT_NEAR(m(row, 2), v.z, 1e-5f) << "row " << row;
        EXPECT_EQ(m(row, 3), 0.0f);
    }
};

TEST(DecalOrientation, WallAndGroundAxes)
{
    // Each case gives a normal and the expected first two rows. Row 2 is the normalized normal, so
    // (0, 0, -3) becomes (0, 0, -1).
    const struct {
        Vector3 normal, row0, row1;
    } cases[] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, -3}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        const Matrix4 m = DecalManager::Orientation(Vector3(5, 6, 7), c.normal);
        Vector3 n = c.normal;
        n.Normalize();
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(m(0, i), (&c.row0.x)[i], 1e-5f);
            EXPECT_NEAR(m(1, i), (&c.row1.x)[i], 1e-5f);
            EXPECT_NEAR(m(2, i), (&n.x)[i], 1e-5f);
        }
        // Lifted off the surface so it does not fight the surface's depth.
        EXPECT_NEAR(m(3, 0), 5 + 0.01f * n.x, 1e-5f);
        // For the (0, 0, -3) normal, row 3 is (5, 6, 7 - 0.01) = (5, 6, 6.99).
        EXPECT_NEAR(m(3, 1), 6 + 0.01f * n.y, 1e-5f);
        EXPECT_NEAR(m(3, 2), 7 + 0.01f * n.z, 1e-5f);
        EXPECT_EQ(m(3, 3), 1.0f);
    }
}

TEST_F(DecalTest, RingOf200ReplacesTheOldestAndSizesByTexture)
{
    Load(Terrain());
    // big.tga is 256 pixels, so each axis is 2 units long. The wall normal (1, 0, 0) lifts x to 1
    // + 0.01 = 1.01.
    ASSERT_TRUE(DecalManager::AddDecal(device, "big.tga", Vector3(1, 2, 3), Vector3(1, 0, 0), nullptr));
    const Matrix4 first = DecalManager::GetDecal(0).transform;
    ExpectRow(first, 0, Vector3(0, 0, 2)); // 256 pixels: two units
    ExpectRow(first, 1, Vector3(0, 2, 0));
    EXPECT_NEAR(first(3, 0), 1.01f, 1e-5f);
    for (int i = 1; i < DecalManager::kDecals; ++i)
        ASSERT_TRUE(DecalManager::AddDecal(device, "hole.tga", Vector3(float(i), 0, 0), Vector3(0, 1, 0), nullptr));
    // After kDecals adds the ring is full and the next slot wraps to 0.
    EXPECT_EQ(DecalManager::GetNextSlot(), 0);
    ASSERT_TRUE(DecalManager::AddDecal(device, "hole.tga", Vector3(9, 9, 9), Vector3(0, 1, 0), nullptr));
    // Slot 0, the oldest, is overwritten and the next slot moves to 1. A 64 pixel texture gives 64
    // / 128 = 0.5 units, and y is 9 + 0.01 = 9.01.
    EXPECT_EQ(DecalManager::GetNextSlot(), 1);
    const DecalManager::Decal& replaced = DecalManager::GetDecal(0);
    ASSERT_NE(replaced.texture, nullptr);
    EXPECT_EQ(replaced.texture->GetWidth(), 64);
    ExpectRow(replaced.transform, 0, Vector3(0.5f, 0, 0));
    EXPECT_NEAR(replaced.transform(3, 1), 9.01f, 1e-5f);
}

TEST_F(DecalTest, ATextureThatFailsToLoadIsLoggedAndFreesItsSlot)
{
    Load(Terrain());
    ASSERT_TRUE(DecalManager::AddDecal(device, "hole.tga", Vector3(), Vector3(0, 1, 0), nullptr));
    ASSERT_TRUE(DecalManager::AddDecal(device, "hole.tga", Vector3(), Vector3(0, 1, 0), nullptr));
    // The ring comes round to slot 0 again: the failing load also frees what the slot held.
    for (int i = 2; i < DecalManager::kDecals; ++i)
        ASSERT_TRUE(DecalManager::AddDecal(device, "hole.tga", Vector3(), Vector3(0, 1, 0), nullptr));
    // Starts true, so a throw also fails the EXPECT_FALSE below.
    bool added = true;
    EXPECT_NO_THROW(added = DecalManager::AddDecal(device, "missing.tga", Vector3(), Vector3(0, 1, 0), nullptr));
    EXPECT_FALSE(added);
    // The failed add empties slot 0, does not advance the next slot, and writes one log line.
    // Drawing with the empty slot must not throw.
    EXPECT_EQ(DecalManager::GetDecal(0).texture, nullptr);
    EXPECT_EQ(DecalManager::GetNextSlot(), 0);
    EXPECT_EQ(LogLines("DecalManager Fatal Error: Can't load missing.tga"), 1);
    EXPECT_NO_THROW(DrawDecals());
}

TEST_F(DecalTest, DrawnInFrontWithinRangeKeptAcrossTheFirstRender)
{
    Load(Terrain());
    // The eye is at (0, 200, 0) looking along +z with a far distance of 100. Only the decal at z
    // 5, facing the camera, is in range.
    camera->SetFar(100.0f);
    LookFrom(Vector3(0, 200, 0), Vector3(0, 200, 10));
    // Added before anything was drawn: the first render keeps it.
    ASSERT_TRUE(DecalManager::AddDecal(device, "big.tga", Vector3(0, 200, 5), Vector3(0, 0, -1), nullptr));
    ASSERT_TRUE(DecalManager::AddDecal(device, "hole.tga", Vector3(0, 200, -5), Vector3(0, 0, 1), nullptr));  // behind
    ASSERT_TRUE(DecalManager::AddDecal(device, "hole.tga", Vector3(0, 200, 101), Vector3(0, 0, -1), nullptr)); // past the far distance
    std::vector<std::uint32_t> frame = DrawDecals();
    EXPECT_EQ(DecalManager::GetDrawnCount(), 1);
    ASSERT_EQ(frame.size(), 160u * 120u);
    EXPECT_TRUE(Near(frame[60 * 160 + 80], 0x0000FF, 40)) << std::hex << frame[60 * 160 + 80];
    // A corner pixel stays at the black clear colour.
    EXPECT_TRUE(Near(frame[2 * 160 + 2], 0x000000, 8));
    // A second frame draws the same single decal.
    frame = DrawDecals();
    EXPECT_EQ(DecalManager::GetDrawnCount(), 1);
    EXPECT_TRUE(Near(frame[60 * 160 + 80], 0x0000FF, 40));
}

// A decal is lit as the scene is: under a dim ambient light (night) a bullet hole is as dark as its
// surroundings instead of glowing at its texture's brightness.
TEST_F(DecalTest, TheSceneLightDarkensADecal)
{
    Load(Terrain());
    camera->SetFar(100.0f);
    LookFrom(Vector3(0, 200, 0), Vector3(0, 200, 10));
    ASSERT_TRUE(DecalManager::AddDecal(device, "big.tga", Vector3(0, 200, 5), Vector3(0, 0, -1), nullptr));
    const struct {
        std::uint32_t ambient;
        std::uint32_t seen;
    } cases[] = {{0xFFFFFFFFu, 0x0000FF}, {0xFF404040u, 0x000040}};
    for (const auto& c : cases) {
        const std::vector<std::uint32_t> frame = DrawDecals(c.ambient);
        EXPECT_TRUE(Near(frame[60 * 160 + 80], c.seen, 24)) << std::hex << c.ambient << ": " << frame[60 * 160 + 80];
    }
}

TEST_F(DecalTest, OwnedDecalsMoveHideAndLeaveWithTheirObject)
{
    MapObject* owner = nullptr;
    MapObject* other = nullptr;
    ASSERT_NO_FATAL_FAILURE(LoadTwoObjects(owner, other));
    const Vector3 start = owner->GetPosition();
    ASSERT_TRUE(DecalManager::AddDecal(device, "big.tga", start + Vector3(0, 0, -2), Vector3(0, 0, -1), owner));
    ASSERT_TRUE(DecalManager::AddDecal(device, "hole.tga", Vector3(), Vector3(0, 1, 0), other));
    // Kept in the owner's space: the stored position is relative to the object.
    EXPECT_NEAR(DecalManager::GetDecal(0).transform(3, 2), -2.01f, 1e-4f);
    camera->SetFar(100.0f);
    LookFrom(Vector3(0, 200, -20), Vector3(0, 200, 0));
    // The owner moves to (0, 200, 0), so the decal sits at z -2.01, in front of the eye at z -20.
    // The other object's decal stays out of view.
    owner->record->position = Vector3(0, 200, 0); // the decal follows without being touched
    DrawDecals();
    EXPECT_EQ(DecalManager::GetDrawnCount(), 1);
    std::vector<std::uint32_t> frame = DrawDecals();
    EXPECT_TRUE(Near(frame[60 * 160 + 80], 0x0000FF, 40)) << std::hex << frame[60 * 160 + 80];
    // A hidden owner stops its decal being drawn but keeps the slot's texture.
    owner->hidden = true;
    DrawDecals();
    EXPECT_EQ(DecalManager::GetDrawnCount(), 0);
    EXPECT_NE(DecalManager::GetDecal(0).texture, nullptr);
    // Removing the object from the world empties its decal's slot and clears the owner. The other
    // object's decal stays until RemoveObjectDecals is called for it.
    world->RemoveObject(owner);
    EXPECT_EQ(DecalManager::GetDecal(0).texture, nullptr);
    EXPECT_EQ(DecalManager::GetDecal(0).owner, nullptr);
    EXPECT_NE(DecalManager::GetDecal(1).texture, nullptr);
    DecalManager::RemoveObjectDecals(other);
    EXPECT_EQ(DecalManager::GetDecal(1).texture, nullptr);
}

TEST_F(DecalTest, AnOwnedDecalLeavesWithItsObjectAfterOthersWereReplacedFailedOrRemoved)
{
    // Owned decals replaced by the ring, one whose texture fails, and one removed with its
    // object: a later owned decal must still leave with its own object.
    MapObject* first = nullptr;
    MapObject* second = nullptr;
    ASSERT_NO_FATAL_FAILURE(LoadTwoObjects(first, second));
    ASSERT_TRUE(DecalManager::AddDecal(device, "hole.tga", Vector3(), Vector3(0, 1, 0), first));
    ASSERT_TRUE(DecalManager::AddDecal(device, "hole.tga", Vector3(), Vector3(0, 1, 0), second));
    // The failed add for `second` must leave no owned slot behind. Removing `second` then empties
    // slot 1.
    EXPECT_FALSE(DecalManager::AddDecal(device, "missing.tga", Vector3(), Vector3(0, 1, 0), second));
    DecalManager::RemoveObjectDecals(second);
    EXPECT_EQ(DecalManager::GetDecal(1).texture, nullptr);
    for (int i = 1; i < DecalManager::kDecals; ++i) // the ring comes round over the first's decal
        ASSERT_TRUE(DecalManager::AddDecal(device, "hole.tga", Vector3(float(i), 0, 0), Vector3(0, 1, 0), nullptr));
    // The slot the next add will use is recorded, so the decal now owned by `second` can be found
    // there.
    const int slot = DecalManager::GetNextSlot();
    ASSERT_TRUE(DecalManager::AddDecal(device, "hole.tga", Vector3(), Vector3(0, 1, 0), second));
    EXPECT_EQ(DecalManager::GetDecal(slot).owner, second);
    // Removing `first`'s decals must not touch a slot that now belongs to `second`.
    DecalManager::RemoveObjectDecals(first);
    EXPECT_NE(DecalManager::GetDecal(slot).texture, nullptr);
    DecalManager::RemoveObjectDecals(second);
    EXPECT_EQ(DecalManager::GetDecal(slot).texture, nullptr);
    EXPECT_EQ(DecalManager::GetDecal(slot).owner, nullptr);
}

} // namespace
