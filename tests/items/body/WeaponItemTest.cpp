/*
 * Tests WeaponItem: reading its definition block, magazines and reloads, target rating, spread by
 * posture, shot deviation, saving and loading its block, and placing its muzzle smoke. Definitions
 * come from WeaponText. Read writes that text to test.idf, loads it with LoadItemDefinition and
 * passes the result to ReadDefinition, so a change to any line of the text changes the field read
 * from that line. WriteGun must run before reading a definition that names "Models/gun.q3d",
 * because the held model and the muzzle are found in that file.
 */
#include <cmath>
#include <optional>
#include <string>

#include "app/framework/Options.h"
#include "engine/core/RandomMT.h"
#include "engine/mesh/qMesh.h"
#include "characters/level/RunningLevel.h"
#include "items/ItemServices.h"
#include "items/NoLevelItems.h"
#include "items/WeaponItem.h"
#include "tests/engine/mesh/RecordingDevice.h"
#include "tests/items/body/ItemFixture.h"
#include "tests/support/ErrorText.h"
#include "tools/demodata/writers/ParticleWriter.h"
#include "tools/demodata/writers/TgaWriter.h"

namespace {

// A character the local human drives.
class HumanCharacter : public Character {
public:
    // Returning 0 makes this owner the human-driven case in the spread and smoke tests; a plain
    // Character stands there for a computer-driven owner, whose spread is not narrowed.
    int GetController() override { return 0; }
};

// The common lines, then a weapon block with the given held model.
std::string WeaponText(const char* heldModel, const char* magazineCapacity = "30")
{
    // Line order decides each field. The "4" after 3.5 and 0.5 becomes the magazine count, and the
    // hostile-definition test replaces it. After the two accuracy factors come the magazine
    // capacity, a 1, spread 0.03, at most 6 magazines, 150, range 300, noise 400, 0.1, burst 3, 1,
    // skill index 2, the bone, the held model, damage 25, 40 and 500, then seven resource paths
    // from smoke.par to draw.wav, which puts draw.wav at resourcePath[6].
    return std::string("Rifle\nAn automatic rifle\n-\n3.5\n0.5\n4\n0\n0\nSMG\nRifle\n@ shot #\n@ shot #\n@ oops\nN/A\n") +
           "0.8\n0.9\n" + magazineCapacity + "\n1\n0.03\n6\n150\n300\n400\n0.1\n3\n1\n2\nBip01 R Hand\n" + heldModel +
           "\n25\n40\n500\nsmoke.par\nammo.tga\nauto.wav\ntail.wav\nreload.wav\nsingle.wav\ndraw.wav\n";
}

// Besides WriteFile, the ItemTest base supplies the device and levelFake that the smoke test uses.
class WeaponItemTest : public ItemTest {
protected:
    // A weapon read from a definition written into the test's folder.
    void Read(WeaponItem& weapon, const std::string& text)
    {
        WriteFile("GameData/Items/test.idf", std::vector<std::uint8_t>(text.begin(), text.end()));
        // An ASSERT inside this helper returns only from Read, so the calling test continues and
        // fails at its own expectations.
        ASSERT_TRUE(LoadItemDefinition("GameData/Items/test.idf", definition));
        weapon.ReadDefinition(definition);
    }

    // The test's own items folder and "Models/gun.q3d": a gun with its muzzle marked by the
    // "Flash" material.
    void WriteGun()
    {
        std::filesystem::remove("GameData"); // the demo data's folder; this test writes its own
        std::filesystem::create_directories("GameData/Items");
        // The muzzle texture is written before the model whose Flash material names it.
        WriteFile("Models/muzzle.tga", WriteTga(TgaImage(4, 4, 0xFFFFFF00u), 24));
        Q3dObject gun;
        // Index 0 is a plain material; Flash becomes index 1, the index the small box below is
        // given, so only that box marks the muzzle.
        gun.materials.push_back(Q3dMaterial{});
        Q3dMaterial flash;
        flash.name = "Flash";
        flash.texture0 = "muzzle.tga";
        gun.materials.push_back(flash);
        // The large box uses material 0 and so marks no muzzle.
        AddQ3dBox(gun, 5, 5, 20, 0);
        AddQ3dBox(gun, 1, 1, 1, 1);
        WriteFile("Models/gun.q3d", WriteQ3dModel({gun}));
    }

    // Kept in the fixture so the last loaded definition can be passed to ReadDefinition again
    // after its file is gone, as the first test's final check does.
    ItemDefinition definition;
};

} // namespace

TEST_F(WeaponItemTest, ReadsTheWeaponBlockAndFindsTheMuzzle)
{
    WriteGun();
    WeaponItem weapon;
    Read(weapon, WeaponText("Models/gun.q3d"));
    EXPECT_EQ(weapon.category, CarriedItem::Weapon);
    EXPECT_FLOAT_EQ(weapon.aiAccuracyFactor, 0.8f);
    EXPECT_FLOAT_EQ(weapon.playerAccuracyFactor, 0.9f);
    // The weapon starts with a full magazine in it: capacity 30 gives 30 cartridges, while the 4
    // magazines come from the shared lines, not from the maximum of 6.
    EXPECT_EQ(weapon.magazineCapacity, 30);
    EXPECT_EQ(weapon.cartridges, 30);
    EXPECT_EQ(weapon.magazines, 4);
    EXPECT_EQ(weapon.maxMagazines, 6);
    EXPECT_FLOAT_EQ(weapon.spread, 0.03f);
    EXPECT_FLOAT_EQ(weapon.range, 300.0f);
    EXPECT_EQ(weapon.noise, 400);
    EXPECT_EQ(weapon.burstLength, 3);
    EXPECT_EQ(weapon.skillIndex, 2);
    EXPECT_STREQ(weapon.boneName, "Bip01 R Hand");
    EXPECT_FLOAT_EQ(weapon.damage, 25.0f);
    EXPECT_FLOAT_EQ(weapon.bulletValue2, 40.0f);
    EXPECT_EQ(weapon.resourcePath[6], "draw.wav");
    // Weight grows with the magazines: 4 magazines at 0.5 each on top of 3.5 gives 5.5.
    EXPECT_FLOAT_EQ(weapon.GetWeight(), 4 * 0.5f + 3.5f);
    ASSERT_NE(weapon.GetHeldModel(), nullptr);
    EXPECT_TRUE(weapon.hasMuzzle);
    EXPECT_NEAR(std::fabs(weapon.muzzlePoint.x), 0.1f, 1e-4f); // a corner of the small box, at a tenth

    WeaponItem plain;
    // With "None" as the held model there is no model, and so no muzzle can be found.
    Read(plain, WeaponText("None"));
    EXPECT_EQ(plain.GetHeldModel(), nullptr);
    EXPECT_FALSE(plain.hasMuzzle);

    // A block cut short reads its missing lines as empty or 0.
    WeaponItem cut;
    // Cutting just before "0.03" keeps 0.8, 0.9, 30 and 1, so the capacity still reads 30 while
    // the spread falls back to 0 and every resource path to empty.
    Read(cut, WeaponText("None").substr(0, WeaponText("None").find("0.03")));
    EXPECT_EQ(cut.magazineCapacity, 30);
    EXPECT_FLOAT_EQ(cut.spread, 0.0f);
    EXPECT_EQ(cut.resourcePath[0], "");

    // ReadDefinition goes back to the definition's file, so once the file is removed the call
    // reports the path it could not load.
    std::filesystem::remove("GameData/Items/test.idf");
    WeaponItem lost;
    EXPECT_EQ(ErrorText([&] { lost.ReadDefinition(definition); }), "Can't load GameData/Items/test.idf!");
}

TEST_F(WeaponItemTest, MagazinesReloadAndRating)
{
    WeaponItem weapon;
    weapon.maxMagazines = 6;
    weapon.magazineCapacity = 30;
    // SetMagazines clamps to maxMagazines: asking for 10 with a maximum of 6 keeps 6.
    weapon.SetMagazines(10);
    EXPECT_EQ(weapon.magazines, 6);
    weapon.cartridges = 3;
    // A reload fills the weapon to capacity and spends one magazine: 3 cartridges become 30 and 6
    // magazines become 5.
    weapon.Reload();
    EXPECT_EQ(weapon.cartridges, 30);
    EXPECT_EQ(weapon.magazines, 5);
    weapon.SetMagazines(0);
    weapon.cartridges = 1;
    // With no magazine left, Reload changes nothing: the single cartridge stays and magazines stay
    // at 0.
    weapon.Reload();
    EXPECT_EQ(weapon.cartridges, 1);
    EXPECT_EQ(weapon.magazines, 0);

    weapon.range = 100.0f;
    weapon.targetRating = 500.0f;
    // The last argument is a squared distance: 99² is inside the range of 100 and gets the full
    // rating of 500, while exactly 100² already rates 0, so the range itself is excluded.
    EXPECT_FLOAT_EQ(weapon.GetTargetRating(nullptr, nullptr, 99.0f * 99.0f), 500.0f);
    EXPECT_FLOAT_EQ(weapon.GetTargetRating(nullptr, nullptr, 100.0f * 100.0f), 0.0f);
    // Even with no magazines left, the weapon reports one magazine to drop.
    EXPECT_EQ(weapon.GetDropMagazines(), 1);
}

TEST_F(WeaponItemTest, SpreadFollowsTheHumanOwnersPosture)
{
    HumanCharacter human;
    human.LoadAnimationInfo();
    Character computer;
    computer.LoadAnimationInfo();
    WeaponItem weapon;
    struct Case {
        Character* owner;
        int posture;
        float spread;
        float expected;
    } cases[] = {
        {&human, Character::Prone, 0.03f, 0.015f},      {&human, Character::Prone, 0.01f, 0.0075f},
        {&human, Character::Crouching, 0.01f, 0.0085f}, {&human, Character::Standing, 0.01f, 0.01f},
        {&computer, Character::Prone, 0.03f, 0.03f},    {nullptr, Character::Prone, 0.03f, 0.03f},
    };
    // Only a human owner narrows the spread, and not by a fixed fraction: prone halves 0.03 to
    // 0.015 but takes 0.01 only to 0.0075, and crouching takes 0.01 to 0.0085. Standing, a
    // computer-driven owner or no owner at all leave the spread as it is.
    for (const Case& c : cases) {
        weapon.owner = c.owner;
        // Posture is set only when there is an owner; the null case checks that GetSpread works
        // without one.
        if (c.owner)
            c.owner->SetPostureValue(c.posture);
        weapon.spread = c.spread;
        EXPECT_FLOAT_EQ(weapon.GetSpread(), c.expected);
    }
    weapon.owner = nullptr;
}

TEST_F(WeaponItemTest, DeviationStaysInsideItsConeOverSeededShots)
{
    Character computer;
    computer.LoadAnimationInfo();
    computer.SetPosition(0, 0, 0);
    computer.Update(0.0f);
    WeaponItem weapon;
    weapon.owner = &computer;
    weapon.aiAccuracyFactor = 1.0f;
    // A fixed seed makes the 4000 deviations the same on every run, so the statistical bounds
    // below give the same result each time.
    seedMT(99);

    // A steady computer-driven owner of full skill does not deviate at all.
    ShotRay ray;
    computer.SetSteadiness(1.0f);
    // With steadiness 1 and skill 1 the ray keeps the aim node's forward axis, the third row of
    // its rotation, to within 1e-5.
    weapon.ApplyDeviation(ray, 1.0f);
    Matrix3 aim;
    aim.FromMatrix4(computer.GetAimNode().world);
    const Vector3 forward(aim(2, 0), aim(2, 1), aim(2, 2));
    EXPECT_NEAR((ray.direction - forward).Length(), 0.0f, 1e-5f);

    // Skill 0: d = 1, the deviation spreads evenly up to 0.0714 rad each way.
    const int shots = 4000;
    double sum = 0.0, sumSquares = 0.0, largest = 0.0;
    for (int i = 0; i < shots; ++i) {
        weapon.ApplyDeviation(ray, 0.0f);
        const double angle = std::acos(std::clamp(double(ray.direction.Dot(forward)), -1.0, 1.0));
        // The dot product with the aim's first row is the sine of the sideways part of the
        // deviation, which is close to the angle itself at these sizes.
        const double sideways = ray.direction.Dot(Vector3(aim(0, 0), aim(0, 1), aim(0, 2)));
        sum += sideways;
        sumSquares += sideways * sideways;
        largest = std::max(largest, angle);
    }
    const double mean = sum / shots;
    // Population standard deviation from the running sums: the square root of the mean of squares
    // minus the squared mean.
    const double deviation = std::sqrt(sumSquares / shots - mean * mean);
    EXPECT_NEAR(mean, 0.0, 0.003);
    // Uniform over +-0.0714: standard deviation 0.0714 / sqrt(3).
    EXPECT_NEAR(deviation, 0.0714 / std::sqrt(3.0), 0.003);
    // Each of the two axes deviates by at most 0.0714, so the combined angle can reach 0.0714·√2 ≈
    // 0.101 but no more. A largest angle above 0.08, beyond what one axis allows, shows that both
    // axes deviate at once.
    EXPECT_LE(largest, 0.0714 * std::sqrt(2.0) + 1e-4);
    EXPECT_GT(largest, 0.08);
    weapon.owner = nullptr;
}

TEST_F(WeaponItemTest, BlockGoldenBytesAndRoundTrip)
{
    WeaponItem weapon;
    weapon.cartridges = 17;
    weapon.magazines = 3;
    weapon.magazineCapacity = 30;
    weapon.ownerSkill = 0.75f;
    weapon.flashVisible = true;
    std::vector<std::uint8_t> buffer(256);
    SaveStream stream = SaveStream::OnMemory(buffer.data(), 256);
    weapon.Save(&stream);
    // The stream holds the base Item block followed by the weapon's own block of 19 bytes: three
    // single bytes, then cartridges, magazines and capacity as 32-bit integers, then the skill as
    // a float.
    ASSERT_EQ(stream.position, Item::kBlockSize + WeaponItem::kBlockSize);
    buffer.resize(stream.position);
    Bytes tail;
    tail.u8(1).u8(1).u8(1).i32(17).i32(3).i32(30).f32(0.75f);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin() + Item::kBlockSize, buffer.end()), tail.data);

    WeaponItem copy;
    SaveStream in = SaveStream::OnMemory(buffer.data(), std::uint32_t(buffer.size()));
    copy.Load(&in);
    EXPECT_EQ(copy.cartridges, 17);
    EXPECT_EQ(copy.magazines, 3);
    EXPECT_EQ(copy.magazineCapacity, 30);
    EXPECT_FLOAT_EQ(copy.ownerSkill, 0.75f);
    EXPECT_TRUE(copy.flashVisible);

    // Damaged counts are refused and leave the weapon as it was; -1 magazines is unlimited.
    const std::size_t at = Item::kBlockSize + 3;
    // Each damage is applied to a fresh copy of the good buffer, so every load has exactly one bad
    // field.
    const auto patched = [&](std::size_t offset, const std::vector<std::uint8_t>& bytes) {
        std::vector<std::uint8_t> copyOf = buffer;
        std::copy(bytes.begin(), bytes.end(), copyOf.begin() + std::ptrdiff_t(offset));
        return copyOf;
    };
    const std::vector<std::uint8_t> minusOne = {0xFF, 0xFF, 0xFF, 0xFF}, nan = {0x00, 0x00, 0xC0, 0x7F};
    const struct {
        std::size_t offset;
        std::vector<std::uint8_t> bytes;
        const char* error;
    } damages[] = {
        {at, minusOne, "Incorrect values in WeaponItem block"},
        {at + 8, minusOne, "Incorrect values in WeaponItem block"},
        {at + 12, nan, "the owner's skill at offset"},
    };
    // Each refused load throws an error whose text names the fault, and copy keeps the 17
    // cartridges and the capacity of 30 from the earlier good load.
    for (const auto& [offset, bytes, error] : damages) {
        std::vector<std::uint8_t> hostile = patched(offset, bytes);
        SaveStream damaged = SaveStream::OnMemory(hostile.data(), std::uint32_t(hostile.size()));
        EXPECT_NE(ErrorText([&] { copy.Load(&damaged); }).find(error), std::string::npos) << offset;
        EXPECT_EQ(copy.cartridges, 17);
        EXPECT_EQ(copy.magazineCapacity, 30);
    }
    // Unlike cartridges and capacity, magazines accept -1, which reads back as unlimited.
    std::vector<std::uint8_t> unlimited = patched(at + 4, minusOne);
    SaveStream endless = SaveStream::OnMemory(unlimited.data(), std::uint32_t(unlimited.size()));
    copy.Load(&endless);
    EXPECT_EQ(copy.magazines, -1);

    // The first byte of the weapon block is its version, and a version of 7 is refused.
    buffer[Item::kBlockSize] = 7;
    SaveStream bad = SaveStream::OnMemory(buffer.data(), std::uint32_t(buffer.size()));
    EXPECT_EQ(ErrorText([&] { copy.Load(&bad); }), "Incorrection version number in WeaponItem block");
}

// Whatever counts a definition holds, the weapon it makes saves a block that loads back.
TEST_F(WeaponItemTest, AWeaponFromAHostileDefinitionLoadsItsOwnBlock)
{
    struct Case {
        const char* capacity;
        const char* unitCount;
        std::int32_t cartridges, magazines;
    };
    // ReadDefinition bounds each count: a capacity of -5 gives 0 cartridges, and 2000000000 is cut
    // to kMaxDefinitionCount. A magazine count of -9 becomes -1, unlimited, and 99999999999, too
    // large for 32 bits, is cut to kMaxDefinitionCount.
    const Case cases[] = {
        {"-5", "4", 0, 4},
        {"2000000000", "4", kMaxDefinitionCount, 4},
        {"30", "-9", 30, -1},
        {"30", "99999999999", 30, kMaxDefinitionCount},
    };
    std::filesystem::remove("GameData"); // the demo data's folder; this test writes its own
    std::filesystem::create_directories("GameData/Items");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.capacity) + " " + c.unitCount);
        std::string text = WeaponText("none", c.capacity);
        // Replaces the first two characters, "\n4", of the shared magazine line, so only the
        // magazine count changes.
        text.replace(text.find("\n4\n0\n0\nSMG"), 2, std::string("\n") + c.unitCount);
        WeaponItem weapon;
        Read(weapon, text);
        EXPECT_EQ(weapon.cartridges, c.cartridges);
        EXPECT_EQ(weapon.magazines, c.magazines);
        std::vector<std::uint8_t> buffer(256);
        SaveStream out = SaveStream::OnMemory(buffer.data(), 256);
        weapon.Save(&out);
        WeaponItem copy;
        SaveStream in = SaveStream::OnMemory(buffer.data(), out.position);
        // The empty error text shows that the bounded counts Save writes all pass Load's checks.
        EXPECT_EQ(ErrorText([&] { copy.Load(&in); }), "");
        EXPECT_EQ(copy.magazineCapacity, weapon.magazineCapacity);
        EXPECT_EQ(copy.magazines, weapon.magazines);
    }
}

// In the first-person view the muzzle smoke stands before the eyes, half a unit right and 0.2 down
// at 3 ahead, and is not drawn; in the command view it stays where the last shot left it and shows.
// Either way it runs on only while the camera is within its far distance of the owner.
TEST_F(WeaponItemTest, TheSmokeStandsByTheViewAndWaitsBeyondTheCamerasReach)
{
    // A far distance of 400 is the limit the cases straddle at 399 and 401.
    struct FarItems : NoLevelItems {
        float CameraFar() override { return 400.0f; }
    } items;
    std::optional<RunningLevel> level;
    level.emplace(RunningLevel::Services{.items = &items, .options = Options::Instance()});
    WriteGun();
    // These are the smoke effect and ammunition icon names in WeaponText, which
    // LoadSmokeAndAmmoIcon loads.
    WriteFile("smoke.par", WriteParticleFile(ParticleFileSettings{}));
    WriteFile("ammo.tga", WriteTga(TgaImage(4, 4, 0xFFFFFFFFu), 24));
    HumanCharacter owner;
    owner.position = Vector3(20.0f, 5.0f, 30.0f);
    // With an identity aim rotation the view's right, down and ahead offsets map onto plain x, -y
    // and z: owner (20, 5, 30) plus (0.5, -0.2, 3) gives the eyes point (20.5, 4.8, 33).
    owner.GetAimNode().world.SetIdentity();
    owner.GetAimNode().world.SetTranslation(owner.position);
    const Vector3 eyes(20.5f, 4.8f, 33.0f), lastShot(7.0f, 8.0f, 9.0f);
    const struct {
        int viewMode;
        float cameraDistance;
        bool runs;
        bool shown;
    } cases[] = {{0, 50.0f, true, false}, {0, 399.0f, true, false}, {0, 401.0f, false, false},
                 {2, 50.0f, true, true}, {2, 401.0f, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "view mode " << c.viewMode << " at " << c.cameraDistance);
        WeaponItem weapon;
        Read(weapon, WeaponText("Models/gun.q3d"));
        weapon.LoadSmokeAndAmmoIcon();
        ASSERT_TRUE(weapon.hasMuzzle);
        ASSERT_NE(weapon.smokeEffect, nullptr);
        weapon.owner = &owner;
        owner.viewMode = c.viewMode;
        weapon.frameTime = 0.1f;
        // The smoke starts at the last shot with emission running, so any change of position or
        // clock comes from Draw.
        weapon.smokeEffect->position = lastShot;
        weapon.smokeEffect->emissionPaused = false;
        // The camera moves along z by the case's distance, which puts 399 inside the far distance
        // of 400 and 401 outside it.
        levelFake.cameraAt = owner.position + Vector3(0.0f, 0.0f, c.cameraDistance);
        RecordingDevice recording(device);
        ASSERT_EQ(device->BeginFrame(true, true), 0);
        weapon.Draw(&recording);
        ASSERT_EQ(device->EndFrame(true, true), 0);
        const Vector3 at = weapon.smokeEffect->position;
        // In the first-person view the smoke moves to the eyes even when the camera is too far
        // away for it to run.
        const Vector3 expected = c.viewMode == 0 ? eyes : lastShot;
        EXPECT_NEAR(at.x, expected.x, 1e-4f);
        EXPECT_NEAR(at.y, expected.y, 1e-4f);
        EXPECT_NEAR(at.z, expected.z, 1e-4f);
        // A running effect advances by the frame time of 0.1, and a stopped one stays at 0.
        EXPECT_FLOAT_EQ(weapon.smokeEffect->GetTimeSinceStart(), c.runs ? 0.1f : 0.0f);
        // Drawing the smoke shows up as user draws on the recording device.
        EXPECT_EQ(!recording.userDraws.empty(), c.shown);
        weapon.owner = nullptr;
    }
}
