// The projectiles a saved game keeps (grenades, smoke and tear-gas canisters, placed timed bombs),
// each with its type code before its block: golden bytes of the code and the head of the block,
// the round trip, every cut and a mutation sweep, on the demo data with a device and sound.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/serial/SaveStream.h"
#include "items/explosives/TimedBomb.h"
#include "items/projectiles/GasProjectiles.h"
#include "items/projectiles/GrenadeProjectile.h"
#include "items/projectiles/SavedProjectiles.h"
#include "tests/mission/MissionFixture.h"
#include "tests/support/BlockSweep.h"
#include "tests/support/ErrorText.h"

namespace {

using blocksweep::ByteBlock;

// Saves the tag and block into a 4096-byte memory buffer, then trims the buffer to
// stream.position, the bytes actually written.
ByteBlock SaveTagged(Bullet& projectile)
{
    ByteBlock buffer(4096);
    SaveStream stream = SaveStream::OnMemory(buffer.data(), std::uint32_t(buffer.size()));
    SaveTaggedProjectile(projectile, stream);
    buffer.resize(stream.position);
    return buffer;
}

// Loads from a copy of the bytes, checks that the reader consumed the whole input, and saves the
// loaded projectile again. The sweeps can then compare bytes in with bytes out: for a sound block,
// Reload(block) equals block.
ByteBlock Reload(const ByteBlock& bytes)
{
    ByteBlock copy = bytes;
    SaveStream stream = SaveStream::OnMemory(copy.data(), std::uint32_t(copy.size()));
    std::unique_ptr<Bullet> loaded = LoadTaggedProjectile(stream);
    EXPECT_EQ(stream.position, bytes.size()) << "the reader left bytes of its block";
    return SaveTagged(*loaded);
}

// Gives each grenade field a distinct non-default value, so a field dropped or swapped in the
// round trip changes the resaved bytes. Smoke and tear gas reuse it through their
// GrenadeProjectile base.
void FillGrenade(GrenadeProjectile& grenade, const char* model)
{
    grenade.travelled = 3.0f;
    grenade.maxDistance = 90.0f;
    grenade.weaponID = 0x0102;
    grenade.start = Vector3(1, 2, 3);
    grenade.direction = Vector3(0, 0, 1);
    std::strcpy(grenade.explosionSoundPath, "GameData/Items/Grenades/Grenade_Explosion.wav");
    std::strcpy(grenade.modelPath, model);
    grenade.mesh.position = Vector3(4, 5, 6);
    grenade.position = grenade.mesh.position; // a flying grenade's node stands where its model does
    grenade.throwerID = 0x0304;
    grenade.origin = Vector3(7, 8, 9);
    grenade.fuse = 2.5f;
    grenade.velocity = Vector3(0.5f, -1.0f, 2.0f);
    grenade.resting = false;
    grenade.releaseItem = true;
    grenade.blastRadius = 12.0f;
    grenade.impactFuse = true;
}

class ProjectileBlockTest : public MissionFixture {
protected:
    // Demo data is switched on after the base set-up, before any case builds a projectile from its
    // model and sound paths.
    void SetUp() override
    {
        MissionFixture::SetUp();
        UseDemoData();
    }
};

} // namespace

TEST_F(ProjectileBlockTest, EveryKindRoundTripsAndRefusesEveryCutAndBadByte)
{
    // Each kind pairs the code expected in the 4-byte tag with a factory and the size of the block
    // that follows the tag. Smoke and tear gas are one byte longer than a grenade; a timed bomb
    // has 6 bytes ahead of its Bullet block and its own block after it.
    const struct {
        const char* name;
        std::int32_t code;
        std::function<std::unique_ptr<Bullet>()> make;
        std::uint32_t blockSize; // behind the type code
    } cases[] = {
        {"grenade", Bullet::GrenadeType,
         [] {
             auto grenade = std::make_unique<GrenadeProjectile>();
             FillGrenade(*grenade, "GameData/Items/Grenades/world.q3d");
             return grenade;
         },
         GrenadeProjectile::kBlockSize},
        {"smoke", Bullet::SmokeType,
         [] {
             auto smoke = std::make_unique<SmokeProjectile>();
             FillGrenade(*smoke, "GameData/Items/grenade-smoke/world.q3d");
             // Sets the one field smoke keeps beyond the grenade block, so its extra byte is
             // checked.
             smoke->noiseMade = true;
             return smoke;
         },
         GrenadeProjectile::kBlockSize + 1},
        {"tear gas", Bullet::TeargasType,
         [] {
             auto gas = std::make_unique<TeargasProjectile>();
             FillGrenade(*gas, "GameData/Items/grenade-smoke/world.q3d");
             return gas;
         },
         GrenadeProjectile::kBlockSize + 1},
        {"timed bomb", Bullet::TimedBombType,
         [] {
             auto bomb = std::make_unique<TimedBomb>();
             bomb->weaponID = 0x0506;
             bomb->SetTimer(25.0f);
             bomb->SetPlacer(0x0708);
             return bomb;
         },
         6 + Bullet::kBlockSize + TimedBombBlock::kSize},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ByteBlock block;
        {
            // The original lives only long enough to be saved; every check after this works on the
            // bytes alone.
            std::unique_ptr<Bullet> original = testCase.make();
            block = SaveTagged(*original);
        }
        // For a grenade, for example, the block must be 4 + GrenadeProjectile::kBlockSize bytes
        // long.
        ASSERT_EQ(block.size(), 4 + testCase.blockSize);
        // The type code comes twice: before the block, and as the Bullet block's first field.
        const std::size_t bulletAt = testCase.code == Bullet::TimedBombType ? 4 + 6 : 4;
        // Both copies are little-endian 32-bit values: the code's low and high bytes, then two
        // zero bytes.
        for (const std::size_t at : {std::size_t(0), bulletAt})
            EXPECT_EQ(ByteBlock(block.begin() + std::ptrdiff_t(at), block.begin() + std::ptrdiff_t(at) + 4),
                      ByteBlock({std::uint8_t(testCase.code), std::uint8_t(testCase.code >> 8), 0, 0}));
        // All three sweeps run through Reload, so each sees the load and the resave together.
        blocksweep::ExpectRoundTrip(testCase.name, Reload, block);
        blocksweep::ExpectEveryCutRefused(testCase.name, Reload, block);
        blocksweep::ExpectMutationsHandled(testCase.name, Reload, block);
    }
}

TEST_F(ProjectileBlockTest, AKindsBlockIsNotReadIntoAnotherKind)
{
    GrenadeProjectile grenade;
    FillGrenade(grenade, "GameData/Items/Grenades/world.q3d");
    ByteBlock block = SaveTagged(grenade);
    // Only the tag's low byte changes, so the block's own Bullet field still holds the grenade
    // code, and the reader must compare the two.
    block[0] = std::uint8_t(Bullet::SmokeType); // the tag says smoke, the block says grenade
    EXPECT_EQ(ErrorText([&] { Reload(block); }), "Bullet block of type 100 read into a projectile of type 101");
    // A tag that names no kind gives the unknown-type error.
    block[0] = 99;
    EXPECT_EQ(ErrorText([&] { Reload(block); }), "Unknown projectile type 99 in saved game");
}
