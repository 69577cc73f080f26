/*
 * Tests AutoRifleItem built from a generated definition text. The cases cover bursts, full
 * automatic fire, reloads (by itself for a computer owner and, by option, for the player), single
 * shots including replayed ones, the looping fire sound, suitability, the saved block and the
 * classes the factory makes. The fixture runs a RunningLevel whose item services count each Bullet
 * and delete it. A test therefore detects a shot by the shots counter changing during one
 * UpdateTransform of 1/60 s. Arm writes and loads Defs/rifle.idf, hands the new rifle to the
 * soldier, selects it and puts the fire interval behind it.
 */
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/framework/Options.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/NoLevel.h"
#include "characters/level/RunningLevel.h"
#include "items/AutoRifleItem.h"
#include "items/ItemFactory.h"
#include "items/ItemServices.h"
#include "items/NoLevelItems.h"
#include "items/projectiles/Bullet.h"
#include "media/Sound3D.h"
#include "tests/characters/LoopbackVoices.h"
#include "tests/items/body/ItemFixture.h"
#include "tests/support/ErrorText.h"
#include "tools/demodata/writers/WaveWriter.h"

namespace {

// An automatic rifle's definition: magazine, burst, interval and spare magazines as given; no
// models, pictures or sounds.
std::string RifleText(const char* keyword, int capacity, int burst, float interval, int magazines)
{
    // The spare magazine count sits on the common part's sixth line. In the weapon block, capacity
    // is the third line, interval the tenth and burst the eleventh; effective range is 150, range
    // 300, noise 400 and the held model is none.
    return "Rifle\nAn automatic rifle\n-\n3.5\n0.5\n" + std::to_string(magazines) + "\n0\n0\n" + keyword +
           "\nRifle\n@ shot #\n@ shot #\n@ oops\nN/A\n1\n1\n" + std::to_string(capacity) + "\n1\n0.01\n6\n150\n300\n" +
           "400\n" + std::to_string(interval) + "\n" + std::to_string(burst) + "\n1\n2\nBip01 R Hand\nnone\n25\n40\n500\n";
}

class AutoRifleTest : public ItemTest {
protected:
    // The level's item services as the cases see them.
    struct FakeItems : NoLevelItems {
        explicit FakeItems(AutoRifleTest& test) : test(test) {}
        // Each bullet handed to the level is counted and then deleted, since nothing else here
        // owns it.
        void AddProjectile(Bullet* bullet) override
        {
            ++test.shots;
            delete bullet;
        }
        AutoRifleTest& test;
    };
    FakeItems items{*this};
    std::optional<RunningLevel> level;

    void SetUp() override
    {
        ItemTest::SetUp();
        // Rifles reach the level's items through RunningLevel, so it is made before any rifle and
        // reset only after the inventory is deleted in TearDown.
        level.emplace(RunningLevel::Services{.items = &items, .options = Options::Instance()});
        soldier = std::make_unique<Character>();
        soldier->LoadAnimationInfo();
    }
    void TearDown() override
    {
        // The rifles belong to the soldier's inventory, so it is deleted before the soldier and
        // the level go.
        if (soldier)
            soldier->DeleteInventory();
        soldier.reset();
        level.reset();
        ItemTest::TearDown();
    }

    // Each call rewrites the same file and reloads it into the one definition member that is
    // returned.
    const ItemDefinition& Define(const std::string& text)
    {
        std::filesystem::create_directories("Defs");
        WriteFile("Defs/rifle.idf", std::vector<std::uint8_t>(text.begin(), text.end()));
        EXPECT_TRUE(LoadItemDefinition("Defs/rifle.idf", definition));
        return definition;
    }

    // A rifle in the soldier's hands, ready to fire.
    AutoRifleItem& Arm(int capacity, int burst, float interval, int magazines)
    {
        auto* rifle = new AutoRifleItem(Define(RifleText("SMG", capacity, burst, interval, magazines)));
        soldier->PickUpItem(rifle, true);
        soldier->SelectItem(rifle);
        // A full second since the last shot puts any interval behind, so the first trigger pull
        // fires.
        rifle->timeSinceShot = 1.0f;
        return *rifle;
    }

    // Frames of 1/60 s; the frames on which a shot was fired.
    std::vector<int> Run(AutoRifleItem& rifle, int frames)
    {
        std::vector<int> fired;
        for (int frame = 0; frame < frames; ++frame) {
            const int before = shots;
            rifle.UpdateTransform(1.0f / 60.0f);
            if (shots != before)
                fired.push_back(frame);
        }
        return fired;
    }

    ItemDefinition definition;
    std::unique_ptr<Character> soldier;
    int shots = 0;
};

} // namespace

TEST_F(AutoRifleTest, BurstFiresItsLengthOnEverySeventhFrameThenEnds)
{
    AutoRifleItem& rifle = Arm(30, 3, 0.1f, 2);
    ASSERT_TRUE(rifle.BeginUse(false));
    // The first two frames run apart to check the noise while firing; later frames are shifted by
    // 2 so all indices share one count.
    std::vector<int> fired = Run(rifle, 2);
    EXPECT_EQ(rifle.noiseLevel, rifle.noise); // heard while the trigger is held
    for (int frame : Run(rifle, 58))
        fired.push_back(frame + 2);
    // A burst of 3 gives three shots seven frames apart for an interval of 0.1 s, then the use
    // ends by itself and 30 - 3 leaves 27.
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[1] - fired[0], 7);
    EXPECT_EQ(fired[2] - fired[1], 7);
    EXPECT_FALSE(rifle.IsInUse());
    EXPECT_EQ(rifle.cartridges, 27);
    EXPECT_EQ(rifle.noiseLevel, 0); // half a second after the last shot
}

TEST_F(AutoRifleTest, FullAutomaticEmptiesTheMagazineAndAComputerOwnerReloads)
{
    // Burst -1 keeps firing while cartridges last: all five go within 120 frames at 0.05 s, and
    // since no scene names a current player, the rifle reloads by itself.
    AutoRifleItem& rifle = Arm(5, -1, 0.05f, 2);
    ASSERT_TRUE(rifle.BeginUse(false));
    Run(rifle, 120);
    EXPECT_EQ(shots, 5);
    EXPECT_FALSE(rifle.IsInUse());
    // The reload refilled to 5 and spent one of the two magazines.
    EXPECT_EQ(rifle.cartridges, 5);
    EXPECT_EQ(rifle.magazines, 1);
    // Without cartridges the trigger refuses.
    rifle.cartridges = 0;
    rifle.timeSinceShot = 1.0f;
    EXPECT_FALSE(rifle.BeginUse(false));
}

// The player's own rifle reloads by itself when it runs dry only with the options' Automatic
// Reload on (the default); off, it waits for the reload key.
TEST_F(AutoRifleTest, ThePlayersEmptyRifleReloadsByItselfWithAutomaticReloadOn)
{
    // A scene naming the soldier as the current player, so the rifle treats its owner as the
    // player.
    struct PlayerScene : NoLevel {
        Character* player = nullptr;
        Character* CurrentPlayer() override { return player; }
    } scene;
    scene.player = soldier.get();
    // The level is rebuilt because the scene is passed only when it is made.
    level.reset();
    level.emplace(RunningLevel::Services{.items = &items, .scene = &scene, .options = Options::Instance()});
    Options* options = Options::Instance();
    // The option is shared, so its value is saved here and put back after both runs.
    const std::int32_t saved = options->GetOption(AutoRifleItem::kAutomaticReloadOption);
    for (const bool automatic : {true, false}) {
        SCOPED_TRACE(automatic ? "on" : "off");
        options->SetOption(AutoRifleItem::kAutomaticReloadOption, automatic ? 1 : 0);
        AutoRifleItem& rifle = Arm(5, -1, 0.05f, 2);
        ASSERT_TRUE(rifle.BeginUse(false));
        Run(rifle, 120);
        EXPECT_FALSE(rifle.IsInUse());
        // On, the rifle refills from a magazine as in the computer case; off, it stays empty with
        // both magazines.
        EXPECT_EQ(rifle.cartridges, automatic ? 5 : 0);
        EXPECT_EQ(rifle.magazines, automatic ? 1 : 2);
        // The rifle is deleted with the inventory before the next pass arms a new one.
        soldier->DeleteInventory();
    }
    options->SetOption(AutoRifleItem::kAutomaticReloadOption, saved);
}

TEST_F(AutoRifleTest, ReloadRules)
{
    AutoRifleItem& rifle = Arm(30, 3, 0.1f, 2);
    EXPECT_FALSE(rifle.StartReload()); // magazine full
    EXPECT_EQ(rifle.magazines, 2);
    rifle.cartridges = 4;
    rifle.magazines = -1; // unlimited supply
    // With magazines at -1 the reload fills to capacity and the count stays -1.
    EXPECT_TRUE(rifle.StartReload());
    EXPECT_EQ(rifle.cartridges, 30);
    EXPECT_EQ(rifle.magazines, -1);
    // reloading is cleared by hand so that the next call tests only the empty supply.
    rifle.reloading = false;
    rifle.cartridges = 4;
    rifle.magazines = 0;
    // No magazines left: the reload is refused and the cartridges stay at 4.
    EXPECT_FALSE(rifle.StartReload());
    EXPECT_EQ(rifle.cartridges, 4);
}

TEST_F(AutoRifleTest, ANewRifleFiresAtOnceButNotInTheFrameItsReloadWasAskedFor)
{
    auto* rifle = new AutoRifleItem(Define(RifleText("SMG", 30, 3, 0.1f, 2)));
    soldier->PickUpItem(rifle, true);
    soldier->SelectItem(rifle);
    EXPECT_TRUE(rifle->BeginUse(false)); // no fire interval to wait out after taking it up
    rifle->EndUse();

    // The reload animation is asked for now and starts with the body's next update: until it has
    // played, the rifle is reloading and its trigger refuses.
    rifle->cartridges = 10;
    // Ten of thirty cartridges leave room, so the reload is accepted.
    ASSERT_TRUE(rifle->StartReload());
    rifle->UpdateTransform(1.0f / 60.0f);
    EXPECT_TRUE(rifle->IsReloading());
    rifle->timeSinceShot = 1.0f;
    // Even with the interval behind it, the trigger refuses while reloading.
    EXPECT_FALSE(rifle->BeginUse(false));
}

TEST_F(AutoRifleTest, SingleShotFiresOnceAndEndsTheUseNextFrame)
{
    AutoRifleItem& rifle = Arm(30, -1, 0.1f, 2);
    // The single shot is fired within the call, and the rifle stays in use until a later frame
    // ends it.
    ASSERT_TRUE(rifle.UseSecondary(false));
    EXPECT_EQ(shots, 1);
    EXPECT_TRUE(rifle.IsInUse());
    Run(rifle, 10);
    EXPECT_EQ(shots, 1);
    EXPECT_FALSE(rifle.IsInUse());
    EXPECT_EQ(rifle.cartridges, 29);
}

// A single shot replayed from another machine is fired whatever the copy's rifle is doing (in
// use, within its interval, reloading, empty); a shot of this machine waits for the rifle.
TEST_F(AutoRifleTest, ASingleShotFromAnotherMachineIsFiredWhereTheCopyIsNotReady)
{
    AutoRifleItem& rifle = Arm(30, -1, 0.1f, 2);
    const struct {
        const char* name;
        void (*make)(AutoRifleItem&);
    } cases[] = {
        {"in use and within its interval", [](AutoRifleItem& r) { ASSERT_TRUE(r.UseSecondary(false)); }},
        {"reloading", [](AutoRifleItem& r) { r.timeSinceShot = 1.0f; r.cartridges = 5; ASSERT_TRUE(r.StartReload()); r.UpdateTransform(1.0f / 60.0f); }},
        {"empty", [](AutoRifleItem& r) { r.timeSinceShot = 1.0f; r.cartridges = 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Run(rifle, 120);
        c.make(rifle);
        const int before = shots;
        // false is a shot of this machine and is refused; true is the replayed one, fired anyway.
        EXPECT_FALSE(rifle.UseSecondary(false));
        EXPECT_EQ(shots, before);
        EXPECT_TRUE(rifle.UseSecondary(true));
        EXPECT_EQ(shots, before + 1);
        // The empty case still fires, and the cartridge count must not go below 0.
        EXPECT_GE(rifle.cartridges, 0);
    }
}

// The automatic fire sound loops for as long as the trigger is held; the single shot sounds once.
TEST_F(AutoRifleTest, TheAutomaticFireSoundLoopsWhileTheTriggerIsHeld)
{
    // A subclass only to reach the protected sound members.
    class HeardRifle : public AutoRifleItem {
    public:
        using AutoRifleItem::AutoRifleItem;
        using AutoRifleItem::autoFireSound;
        using AutoRifleItem::singleShotSound;
    };
    // The loopback sound system is set on the application before the rifle is made, and removed at
    // the end.
    std::unique_ptr<SoundSystem> sound = OpenLoopbackSoundSystem();
    ASSERT_NE(sound, nullptr);
    Application::Instance()->SetSoundSystem(sound.get());
    std::filesystem::create_directories("Sound/Rifle");
    // A 0.1 s mono wave: 2205 samples at 22050 Hz.
    WriteFile("Sound/Rifle/auto.wav", WriteWave(std::vector<std::int16_t>(2205, 1000), 22050, 1));
    // Seven resource path lines follow the weapon block; the third and sixth name the wave and the
    // rest are -.
    auto* rifle = new HeardRifle(Define(RifleText("SMG", 30, -1, 0.1f, 2) +
                                        "-\n-\nSound/Rifle/auto.wav\n-\n-\nSound/Rifle/auto.wav\n-\n"));
    soldier->PickUpItem(rifle, true);
    soldier->SelectItem(rifle);
    rifle->timeSinceShot = 1.0f;
    ASSERT_NE(rifle->autoFireSound, nullptr);
    ASSERT_NE(rifle->singleShotSound, nullptr);
    EXPECT_EQ(rifle->autoFireSound->loopCount, 0) << "without end";
    EXPECT_EQ(rifle->singleShotSound->loopCount, 1);
    ASSERT_TRUE(rifle->BeginUse(false));
    // A handle of -1 means no sound is playing; pulling the trigger starts the loop.
    ASSERT_NE(rifle->autoFireHandle, -1);
    EXPECT_TRUE(rifle->autoFireSound->IsPlaying(rifle->autoFireHandle));
    rifle->EndUse();
    EXPECT_EQ(rifle->autoFireHandle, -1) << "letting go stops it";
    soldier->DeleteInventory();
    Application::Instance()->SetSoundSystem(nullptr);
}

TEST_F(AutoRifleTest, SuitabilityByDistanceAndAmmunition)
{
    AutoRifleItem& rifle = Arm(30, 3, 0.1f, 2);
    // With an effective range of 150, suitability is 1 at 50, 0.2 at 120 and 0 beyond 150, and 0
    // whenever the first argument is 2.
    EXPECT_FLOAT_EQ(rifle.GetSuitability(1, 50.0f), 1.0f);
    EXPECT_NEAR(rifle.GetSuitability(1, 120.0f), 0.2f, 1e-5f);
    EXPECT_FLOAT_EQ(rifle.GetSuitability(2, 50.0f), 0.0f);
    EXPECT_FLOAT_EQ(rifle.GetSuitability(1, 151.0f), 0.0f);
    rifle.cartridges = 3;
    rifle.magazines = 0;
    // Three cartridges and no spare magazines scale the 0.2 by 0.75 twice.
    EXPECT_NEAR(rifle.GetSuitability(1, 120.0f), 0.2f * 0.75f * 0.75f, 1e-5f);
}

TEST_F(AutoRifleTest, BlockGoldenBytesAndRoundTrip)
{
    AutoRifleItem& rifle = Arm(30, 3, 0.1f, 2);
    // tracerCounter is set to show that it is not saved: the copy reads 0.
    rifle.timeSinceShot = 0.25f;
    rifle.tracerCounter = 2;
    std::vector<std::uint8_t> buffer(256);
    SaveStream out = SaveStream::OnMemory(buffer.data(), 256);
    rifle.Save(&out);
    // Each class layer writes a fixed-size block, so the saved length is the sum of the three
    // block sizes.
    ASSERT_EQ(out.position, Item::kBlockSize + WeaponItem::kBlockSize + AutoRifleItem::kBlockSize);
    buffer.resize(out.position);
    Bytes tail;
    // The rifle's block ends with version byte 1 and the float time since the shot, five bytes in
    // all.
    tail.u8(1).f32(0.25f);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.end() - 5, buffer.end()), tail.data);

    AutoRifleItem copy(definition);
    SaveStream in = SaveStream::OnMemory(buffer.data(), std::uint32_t(buffer.size()));
    copy.Load(&in);
    EXPECT_FLOAT_EQ(copy.timeSinceShot, 0.25f);
    EXPECT_EQ(copy.tracerCounter, 0);
    // Overwriting the version byte with 2 makes Load fail with the message checked below.
    buffer[buffer.size() - 5] = 2;
    SaveStream bad = SaveStream::OnMemory(buffer.data(), std::uint32_t(buffer.size()));
    EXPECT_EQ(ErrorText([&] { copy.Load(&bad); }), "Incorrection version number in AutoRifleItem block");
}

// The rifle's own fields and the launcher's grenades go through the stream's checked reads: a
// damaged tail is refused with the field's name and the weapon keeps what it had.
TEST_F(AutoRifleTest, DamagedRifleAndLauncherTailsAreRefused)
{
    Define(RifleText("SMG-Gren", 30, 3, 0.1f, 2));
    // SMG-Gren makes the launcher; its block ends with the time since the shot 12 bytes before the
    // end and the grenade count in the last 4.
    MachinegunGrenItem launcher(definition);
    launcher.timeSinceShot = 0.5f;
    launcher.grenades = 3;
    std::vector<std::uint8_t> buffer(256);
    SaveStream out = SaveStream::OnMemory(buffer.data(), 256);
    launcher.Save(&out);
    buffer.resize(out.position);
    const std::size_t timeAt = buffer.size() - 12, grenadesAt = buffer.size() - 4;
    // Each case writes one 32-bit value at one of the two offsets; 0x7FC00000 and 0x7F800000 are
    // the float bit patterns of NaN and infinity.
    const struct {
        const char* name;
        std::size_t offset;
        std::uint32_t value;
        const char* error;
    } cases[] = {
        {"time since the shot NaN", timeAt, 0x7FC00000u, "the time since the last shot at offset"},
        {"time since the shot infinite", timeAt, 0x7F800000u, "the time since the last shot at offset"},
        {"grenades -1", grenadesAt, 0xFFFFFFFFu, "the grenades -1 at offset"},
        {"grenades beyond any definition", grenadesAt, 2000000000u, "the grenades 2000000000 at offset"},
        {"as saved", grenadesAt, 3u, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> damaged = buffer;
        // Writes the value lowest byte first.
        for (int i = 0; i < 4; ++i)
            damaged[c.offset + std::size_t(i)] = std::uint8_t(c.value >> (8 * i));
        MachinegunGrenItem copy(definition);
        // Starting from 4 shows that a refused load leaves grenades as they were, while an
        // accepted one sets them to 3.
        copy.grenades = 4;
        SaveStream in = SaveStream::OnMemory(damaged.data(), std::uint32_t(damaged.size()));
        const std::string error = ErrorText([&] { copy.Load(&in); });
        // An empty error text marks the case saved as is.
        if (!*c.error) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(copy.grenades, 3);
            EXPECT_FLOAT_EQ(copy.timeSinceShot, 0.5f);
            continue;
        }
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(copy.grenades, 4);
    }
}

TEST_F(AutoRifleTest, FactoryMakesTheClassOfTheKeyword)
{
    // made says whether a rifle comes back; smg and lmg give the kind the weapon reports. Keywords
    // match case, so smg is refused, and SMG-Gren reports itself as an SMG.
    struct Case {
        const char* keyword;
        bool made;
        bool smg;
        bool lmg;
    } cases[] = {
        {"SMG", true, true, false}, {"LMG", true, false, true}, {"smg", false, false, false},
        {"mine field", false, false, false}, {"Sword", false, false, false}, {"SMG-Gren", true, true, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Item> item(CreateItemFromDefinition(&Define(RifleText(c.keyword, 30, 3, 0.1f, 2)), "Rifle"));
        ASSERT_EQ(item != nullptr, c.made) << c.keyword;
        if (!item)
            continue;
        auto* weapon = dynamic_cast<WeaponItem*>(item.get());
        ASSERT_NE(weapon, nullptr);
        EXPECT_EQ(weapon->IsSMG(), c.smg);
        EXPECT_EQ(weapon->IsLMG(), c.lmg);
        // Every rifle made here is automatic, whatever its keyword.
        EXPECT_TRUE(weapon->IsAutomatic());
        // name is the one passed to the factory, keyword the one read from the definition.
        EXPECT_STREQ(item->name, "Rifle");
        EXPECT_STREQ(item->keyword, c.keyword);
    }
    // A null definition gives a null item.
    EXPECT_EQ(CreateItemFromDefinition(nullptr, "Nothing"), nullptr);
}
