// Grenades over a hand-placed map: the bounce path on a seeded generator, head-on stops, the impact
// fuse, leaving the camera's reach, the saved block, the hand grenade's throw, its missing sounds
// and its count beside its icon.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "characters/body/Character.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/RunningLevel.h"
#include "engine/core/RandomMT.h"
#include "items/GrenadeItem.h"
#include "items/ItemDefinition.h"
#include "items/ItemFactory.h"
#include "items/ItemServices.h"
#include "items/NoLevelItems.h"
#include "items/projectiles/GrenadeProjectile.h"
#include "items/projectiles/SavedProjectiles.h"
#include "tests/characters/LevelFake.h"
#include "tests/characters/LoopbackVoices.h"
#include "tests/characters/body/CharacterFixture.h"
#include "tests/engine/mesh/RecordingDevice.h"
#include "tests/support/ErrorText.h"
#include "tests/world/WorldFixture.h"

namespace {

// Fixture for the grenade cases: a world with one box placed, a level whose item services record
// explosions and take ownership of thrown projectiles, and a camera reach that a case can change.
class GrenadeTest : public WorldTest {
protected:
    // The level's item services as the cases see them.
    struct FakeItems : NoLevelItems {
        explicit FakeItems(GrenadeTest& test) : test(test) {}
        // Reads the fixture's field on each call, so a case can shrink the reach after SetUp.
        float CameraFar() override { return test.far; }
        void ApplyExplosion(const Vector3& at, int damage, float radius, Character*, bool, std::uint16_t,
                            const Vector3&, float) override
        {
            // Records the blast's position, damage and radius; the remaining arguments are
            // ignored.
            test.explosions.push_back({at, float(damage), radius});
        }
        // Takes ownership of each projectile the level is handed, for example grenades thrown by a
        // held item.
        void AddProjectile(Bullet* b) override { test.thrown.emplace_back(b); }
        GrenadeTest& test;
    };
    FakeItems items{*this};
    std::optional<RunningLevel> level;

    void SetUp() override
    {
        WorldTest::SetUp();
        Application::Instance()->SetDevice(device);
        std::filesystem::create_directory_symlink(std::filesystem::path(BEXAL_DATA_DIR) / "GameData", "GameData");
        MapFile file = Terrain();
        file.placements.push_back(At(100, 80, 140)); // a box of half size 2: its face at z 138
        Load(file);
        level.emplace(RunningLevel::Services{.items = &items, .options = Options::Instance()});
    }
    void TearDown() override
    {
        // thrown is emptied while the level and device still exist. In the held-grenade case, the
        // last of these projectiles going lets the item delete itself.
        thrown.clear();
        level.reset();
        Application::Instance()->SetDevice(nullptr);
        WorldTest::TearDown();
    }

    // Every grenade here gets radius 65, which the blast check expects. impact chooses the impact
    // fuse over the timed one.
    GrenadeProjectile Throw(const Vector3& from, const Vector3& direction, float speed, bool impact)
    {
        return GrenadeProjectile(from, direction, 65.0f, nullptr, speed, impact, false, nullptr,
                                 "GameData/Items/Grenades/", "GameData/Items/Grenades/world.q3d");
    }

    struct Blast {
        Vector3 at;
        float damage;
        float radius;
    };
    std::vector<Blast> explosions;
    std::vector<std::unique_ptr<Bullet>> thrown;
    // Default reach; the camera case lowers it to 20.
    float far = 400.0f;
};

// Steps at 1/30 s and records the position after each step. It stops early once the grenade is
// inactive or has gone off, so the path can be shorter than steps.
std::vector<Vector3> Fly(GrenadeProjectile& grenade, int steps)
{
    std::vector<Vector3> path;
    for (int i = 0; i < steps && grenade.IsActive() && !grenade.wentOff; ++i) {
        grenade.UpdateTransform(1.0f / 30.0f);
        path.push_back(grenade.position);
    }
    return path;
}

} // namespace

TEST_F(GrenadeTest, BouncePathIsTheSameOnTheSameSeedAndEndsInTheBlast)
{
    std::vector<Vector3> first;
    for (int run = 0; run < 2; ++run) {
        // Reseeded on each run so the bounce draws repeat and the two paths can be compared
        // element by element.
        seedMT(11);
        // Cleared on each run so the single-blast check counts only this run.
        explosions.clear();
        GrenadeProjectile grenade = Throw(Vector3(100, 60, 100), Vector3(0.3f, 0.0f, 1.0f), 30.0f, false);
        EXPECT_GT(grenade.velocity.y, 25.0f); // thrown upward in its own frame
        const std::vector<Vector3> path = Fly(grenade, 200);
        EXPECT_GT(grenade.bounces, 0);
        EXPECT_TRUE(grenade.wentOff);
        ASSERT_EQ(explosions.size(), 1u);
        // Damage 150 comes from the grenade; radius 65 is the value Throw passes.
        EXPECT_EQ(explosions[0].damage, 150.0f);
        EXPECT_EQ(explosions[0].radius, 65.0f);
        // The blast happens exactly where the grenade ended.
        EXPECT_EQ(explosions[0].at, grenade.position);
        // It never sinks below the terrain.
        for (const Vector3& p : path)
            EXPECT_GT(p.y, world->GetTerrainHeightSmooth(p) - 0.5f);
        // The first run records its path; the second must match it exactly.
        if (run == 0)
            first = path;
        else
            EXPECT_EQ(path, first);
    }
}

TEST_F(GrenadeTest, HeadOnHitStopsDeadAndTheImpactFuseWaitsForDistance)
{
    // Launched straight at the box's face (z 138) from close by: a head-on bounce keeps nothing of
    // its way forward, and within 8.66 units of its origin the impact fuse does not fire. The hard
    // bounce draws its sound from the generator every machine shares.
    seedMT(3);
    (void)randomMT();
    const std::uint32_t afterTheBounce = randomMT();
    seedMT(3);
    // Starts 5 units from the face at z 138, inside the 8.66 units within which the impact fuse
    // waits.
    GrenadeProjectile close = Throw(Vector3(100, 80, 133), Vector3(0, 0, 1), 60.0f, true);
    Fly(close, 3);
    EXPECT_GT(close.bounces, 0);
    // Exactly one draw was taken during the flight.
    EXPECT_EQ(randomMT(), afterTheBounce);
    EXPECT_FALSE(close.wentOff);
    EXPECT_NEAR(close.velocity.x, 0.0f, 1e-3f);
    EXPECT_NEAR(close.velocity.z, 0.0f, 1.0f); // of 60 units a second towards the box

    // Starts 18 units from the face, beyond the fuse distance, so the impact sets it off. The
    // single blast recorded is this one, since close never went off.
    GrenadeProjectile distant = Throw(Vector3(100, 80, 120), Vector3(0, 0, 1), 60.0f, true);
    Fly(distant, 30);
    EXPECT_TRUE(distant.wentOff);
    EXPECT_EQ(explosions.size(), 1u);
}

TEST_F(GrenadeTest, ADroppedGrenadeComesToRestAtThirtyAndSixtyFramesASecond)
{
    // Checked at both frame rates, so coming to rest does not depend on the step size.
    for (const float step : {1.0f / 30.0f, 1.0f / 60.0f}) {
        SCOPED_TRACE(step);
        const Vector3 from(60, 0, 60);
        // Dropped from 1 unit above the terrain, straight down at 0.5 units a second.
        GrenadeProjectile grenade = Throw(from + Vector3(0, world->GetTerrainHeightSmooth(from) + 1.0f, 0),
                                          Vector3(0, -1, 0), 0.5f, false);
        // A fuse long enough that the grenade cannot go off during the check.
        grenade.fuse = 1000.0f;
        // Up to 3 s of steps: 90 at 30 per second, 180 at 60.
        for (int i = 0; i < int(3.0f / step) && !grenade.resting; ++i)
            grenade.UpdateTransform(step);
        ASSERT_TRUE(grenade.resting);
        const Vector3 lying = grenade.position;
        // Thirty further steps must leave the resting position exactly unchanged.
        for (int i = 0; i < 30; ++i)
            grenade.UpdateTransform(step);
        EXPECT_EQ(grenade.position, lying);
        EXPECT_GT(lying.y, world->GetTerrainHeightSmooth(lying) - 0.5f);
    }
}

TEST_F(GrenadeTest, LeavingTheCameraReachEndsItWithoutABlast)
{
    // With the reach cut to 20, a grenade flying at 60 units a second for up to 2 s ends without a
    // blast.
    far = 20.0f;
    GrenadeProjectile grenade = Throw(Vector3(100, 200, 100), Vector3(0, 0, 1), 60.0f, false);
    Fly(grenade, 60);
    EXPECT_FALSE(grenade.IsActive());
    EXPECT_FALSE(grenade.wentOff);
    EXPECT_TRUE(explosions.empty());
}

TEST_F(GrenadeTest, BlockRoundTripAndASpentGrenadeStaysQuiet)
{
    GrenadeProjectile grenade = Throw(Vector3(100, 60, 100), Vector3(0, 0, 1), 30.0f, false);
    Fly(grenade, 5);
    std::vector<std::uint8_t> buffer(2048);
    SaveStream out = SaveStream::OnMemory(buffer.data(), 2048);
    grenade.Save(&out);
    // A grenade block is exactly kBlockSize bytes.
    ASSERT_EQ(out.position, GrenadeProjectile::kBlockSize);
    buffer.resize(out.position);
    EXPECT_EQ(buffer[0], 100); // the type code first
    GrenadeProjectile copy;
    SaveStream in = SaveStream::OnMemory(buffer.data(), std::uint32_t(buffer.size()));
    copy.Load(&in);
    EXPECT_EQ(copy.position, grenade.position);
    EXPECT_EQ(copy.velocity, grenade.velocity);
    EXPECT_FLOAT_EQ(copy.fuse, grenade.fuse);
    // Saving the loaded copy again must give the same bytes.
    std::vector<std::uint8_t> again(2048);
    SaveStream back = SaveStream::OnMemory(again.data(), 2048);
    copy.Save(&back);
    again.resize(back.position);
    EXPECT_EQ(again, buffer);

    // A block whose velocity is not a number is refused before anything changes.
    std::vector<std::uint8_t> damagedBytes = buffer;
    // The byte offset of the velocity's first float within the block.
    const std::size_t velocityAt = Bullet::kBlockSize + 256 * 3 + 12 + 36 + 2 + 12 + 4;
    for (std::size_t i = 0; i < 4; ++i)
        damagedBytes[velocityAt + i] = std::uint8_t(0x7FC00000u >> (8 * i));
    SaveStream damaged = SaveStream::OnMemory(damagedBytes.data(), std::uint32_t(damagedBytes.size()));
    EXPECT_THROW(copy.Load(&damaged), q3DError);
    // The refused load left the copy's velocity as it was.
    EXPECT_EQ(copy.velocity, grenade.velocity);

    // A negative fuse marks the grenade as spent; after saving and loading, it is inactive and an
    // update causes no blast.
    grenade.fuse = -1.0f;
    std::vector<std::uint8_t> spent(2048);
    SaveStream spentOut = SaveStream::OnMemory(spent.data(), 2048);
    grenade.Save(&spentOut);
    GrenadeProjectile quiet;
    SaveStream spentIn = SaveStream::OnMemory(spent.data(), spentOut.position);
    quiet.Load(&spentIn);
    EXPECT_FALSE(quiet.IsActive());
    quiet.UpdateTransform(0.1f);
    EXPECT_TRUE(explosions.empty());

    // Code 100 makes a grenade. The codes below, including negative, zero and out-of-range ones,
    // are refused with the same message naming the code.
    std::unique_ptr<Bullet> made(CreateSavedProjectile(100));
    EXPECT_EQ(made->GetType(), 100);
    for (int code : {-1, 0, 7, 300})
        EXPECT_EQ(ErrorText([&] { delete CreateSavedProjectile(code); }),
                  "Unknown projectile type " + std::to_string(code) + " in saved game");

    // A path that leaves the data folders is refused.
    std::strcpy(reinterpret_cast<char*>(buffer.data()) + Bullet::kBlockSize + 256, "../../etc/passwd");
    GrenadeProjectile hostile;
    SaveStream bad = SaveStream::OnMemory(buffer.data(), std::uint32_t(buffer.size()));
    EXPECT_EQ(ErrorText([&] { hostile.Load(&bad); }), "Bad path ../../etc/passwd in saved game");
}

TEST_F(GrenadeTest, HeldLongerThrowsHarderAndTheLastOneIsDropped)
{
    ItemDefinitionList definitions;
    LevelFake animations;
    animations.everyName = 0;
    LoadItemDefinitionFolder(definitions, false);
    Character soldier;
    soldier.LoadAnimationInfo();
    soldier.position = Vector3(100, 60, 100);
    auto* grenades = dynamic_cast<GrenadeItem*>(CreateItemFromDefinition(definitions.Find("Frag Grenade"), "Frag Grenade"));
    ASSERT_NE(grenades, nullptr);
    EXPECT_EQ(grenades->grenadeKind, GrenadeItem::Explosive);
    EXPECT_TRUE(grenades->IsGrenade());
    soldier.PickUpItem(grenades, true);
    soldier.SelectItem(grenades);
    // Two grenades, both counted as outstanding; the item deletes itself only once both are done.
    grenades->magazines = 2;
    grenades->outstanding = 2;

    // A tap: 0.2 s held.
    ASSERT_TRUE(grenades->BeginUse(false));
    // Ten steps of 0.02 s give a 0.2 s hold.
    for (int i = 0; i < 10; ++i)
        grenades->UpdateTransform(0.02f);
    grenades->EndUse();
    ASSERT_EQ(thrown.size(), 1u);
    const float tap = static_cast<GrenadeProjectile*>(thrown[0].get())->velocity.Length();
    // One grenade is used up.
    EXPECT_EQ(grenades->magazines, 1);
    // Held: thrown by itself after 0.8 s.
    ASSERT_TRUE(grenades->BeginUse(false));
    // Up to 50 steps, or 1 s, which is enough for the self-throw at 0.8 s.
    for (int i = 0; i < 50 && thrown.size() < 2; ++i)
        grenades->UpdateTransform(0.02f);
    ASSERT_EQ(thrown.size(), 2u);
    const float full = static_cast<GrenadeProjectile*>(thrown[1].get())->velocity.Length();
    // The tap throws at about a fifth of the full speed, within 0.03.
    EXPECT_NEAR(tap / full, 0.2f, 0.03f);
    // The last one thrown: the empty item leaves the hand, and goes when its grenades are done.
    EXPECT_EQ(grenades->magazines, 0);
    // With none left, the item has left the soldier and cannot be used again.
    EXPECT_FALSE(soldier.OwnsItem(grenades));
    EXPECT_FALSE(grenades->BeginUse(false));
    thrown.clear(); // both finished: the item deletes itself
}

// With sound on, a grenade whose sound file is missing is not made: its explosion sound is an
// "Error loading" error, its throw, pin and draw sounds a "Can't load" one, each naming the file.
TEST_F(GrenadeTest, AMissingSoundStopsTheGrenadeBeingMadeAndNamesTheFile)
{
    // With a sound system set, creating the item loads its sounds, so a missing file can be seen.
    std::unique_ptr<SoundSystem> sound = OpenLoopbackSoundSystem();
    ASSERT_NE(sound, nullptr);
    Application* application = Application::Instance();
    application->SetSoundSystem(sound.get());
    LevelFake animations;
    animations.everyName = 0;
    // The real definition text, which each case edits in turn.
    std::ifstream in("GameData/Items/Grenades.idf", std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(original.empty());
    std::filesystem::create_directories("Defs");
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"GameData/Items/Grenades/Grenade_Explosion.wav", "Error loading Defs/gone.wav"},
        {"GameData/Items/Grenades/throw.wav", "Can't load Defs/gone.wav"},
        {"GameData/Items/Grenades/pin.wav", "Can't load Defs/gone.wav"},
        {"GameData/Items/Grenades/draw.wav", "Can't load Defs/gone.wav"},
        {"no line: every sound there", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::string text = original;
        // A line is replaced only where it is followed by a CRLF. The last case matches nothing,
        // so its text is unchanged and no error is expected.
        if (const std::size_t at = text.find(std::string(c.line) + "\r\n"); at != std::string::npos)
            text.replace(at, std::strlen(c.line), "Defs/gone.wav");
        std::ofstream("Defs/grenade.idf", std::ios::binary) << text;
        ItemDefinition definition;
        ASSERT_TRUE(LoadItemDefinition("Defs/grenade.idf", definition));
        std::unique_ptr<CarriedItem> made;
        EXPECT_EQ(ErrorText([&] { made.reset(CreateItemFromDefinition(&definition, "Frag Grenade")); }), c.error);
        // An item is made exactly when no error is expected.
        EXPECT_EQ(made != nullptr, c.error[0] == '\0');
    }
    // Detached before sound is destroyed when the function returns.
    application->SetSoundSystem(nullptr);
}

// The hand grenade writes its count just right of its icon; the launcher's stands inside its own.
TEST_F(GrenadeTest, TheGrenadesCountStandsBesideItsIcon)
{
    // The fonts, let go again before the device closes.
    struct Fonts {
        Fonts() { Application::Instance()->LoadResources(); }
        ~Fonts() { Application::Instance()->UnloadResources(); }
    } fonts;
    ItemDefinitionList definitions;
    LevelFake animations;
    animations.everyName = 0;
    LoadItemDefinitionFolder(definitions, false);
    const struct {
        const char* name;
        bool beside;
    } cases[] = {{"Frag Grenade", true}, {"RPG", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CarriedItem> made(CreateItemFromDefinition(definitions.Find(c.name), c.name));
        auto* item = dynamic_cast<Item*>(made.get());
        ASSERT_NE(item, nullptr);
        ASSERT_NE(item->GetIcon(), nullptr);
        // Puts the icon at a known screen point.
        item->GetIcon()->x = 300;
        item->GetIcon()->y = 200;
        // Records the user draws sent to the device during the frame.
        RecordingDevice recording(device);
        ASSERT_EQ(device->BeginFrame(true, true), 0);
        item->DrawIcon(&recording);
        ASSERT_EQ(device->EndFrame(true, true), 0);
        // The icon first, then the count's letters, all in the device's own x.
        ASSERT_GE(recording.userDraws.size(), 2u);
        // Finds the lowest and highest x (component 0) over a draw's vertices.
        const auto span = [](const RecordingDevice::UserDraw& draw) {
            std::pair<float, float> lowHigh{draw.Float(0, 0), draw.Float(0, 0)};
            for (int i = 1; i < draw.vertexCount; ++i) {
                lowHigh.first = std::min(lowHigh.first, draw.Float(i, 0));
                lowHigh.second = std::max(lowHigh.second, draw.Float(i, 0));
            }
            return lowHigh;
        };
        // The icon is the first draw; every later draw is one letter of the count.
        const auto [iconLeft, iconRight] = span(recording.userDraws[0]);
        for (std::size_t i = 1; i < recording.userDraws.size(); ++i) {
            const float left = span(recording.userDraws[i]).first;
            // For the hand grenade, each letter starts right of the icon's right edge; for the
            // launcher, each starts between the icon's edges.
            if (c.beside) {
                EXPECT_GT(left, iconRight) << "letter " << i;
            } else {
                EXPECT_GT(left, iconLeft) << "letter " << i;
                EXPECT_LT(left, iconRight) << "letter " << i;
            }
        }
    }
}
