/*
 * Reads a fuzz input as the saved block of one game object or projectile, picked by the first
 * byte, and checks that what Load takes is in range and saves into bytes that Load takes again.
 * Two automatic rifle definitions are written to scratch files, loaded, and made again if their
 * files vanish. For the length of one read, FactoryScope installs the item factory a soldier's
 * inventory is rebuilt through and a level with a single animation set. Made builds the object of
 * a kind, routes Load and Save to it, and picks the checks by its dynamic type.
 * MakeSavedBlockSeeds writes one block for each kind from fresh objects.
 */
#include "tests/fuzz/ReaderEntries.h"
#include "tests/fuzz/ReaderChecks.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/framework/Application.h"
#include "characters/objects/CarriedItem.h"
#include "characters/level/NoLevel.h"
#include "characters/level/RunningLevel.h"
#include "characters/ai/Soldier.h"
#include "engine/binding/RendererBinding.h"
#include "engine/core/q3DError.h"
#include "engine/serial/SaveStream.h"
#include "items/AutoRifleItem.h"
#include "items/ItemDefinition.h"
#include "items/projectiles/Bullet.h"
#include "items/projectiles/GrenadeProjectile.h"
#include "platform/os/Window.h"
#include "renderer/Device.h"
#include "tests/fuzz/HeadlessDevice.h"
#include "tests/fuzz/ScratchFile.h"

namespace readers {

namespace {

// The classes whose blocks are read, by the input's first byte.
enum Kind : std::uint8_t { SoldierBlock, RifleBlock, LauncherBlock, GrenadeBlock, BulletBlock, KindCount };

using checks::kBufferSize;

// An automatic rifle's definition with its keyword; no models, pictures or sounds, so that the
// weapon is made without a device.
std::string RifleText(const char* name, const char* keyword)
{
    // Only the name and keyword change between the two definitions; every other line is the same
    // fixed text.
    return std::string(name) + "\nAn automatic rifle\n-\n3.5\n0.5\n4\n0\n0\n" + keyword +
           "\nRifle\n-\n-\n-\nN/A\n1\n1\n30\n1\n0.01\n6\n150\n300\n400\n0.1\n3\n1\n2\nBip01 R Hand\nnone\n25\n40\n500\n";
}

// The two weapon definitions, read from files of this process's own that last while it runs.
struct Definitions {
    Definitions()
    {
        const std::string rifleText = RifleText("Rifle", "SMG"), launcherText = RifleText("Launcher", "SMG-Gren");
        rifleFile = std::make_unique<ScratchFile>("saved-fuzz-rifle", ".idf",
                                                  reinterpret_cast<const std::uint8_t*>(rifleText.data()),
                                                  rifleText.size());
        launcherFile = std::make_unique<ScratchFile>("saved-fuzz-launcher", ".idf",
                                                     reinterpret_cast<const std::uint8_t*>(launcherText.data()),
                                                     launcherText.size());
        // Ready only when both definitions load; both entries refuse to run otherwise.
        ready = LoadItemDefinition(rifleFile->path.c_str(), rifle) &&
                LoadItemDefinition(launcherFile->path.c_str(), launcher);
    }
    // A weapon reads its definition file again when it is made: the files must still be there.
    bool Present() const
    {
        return std::filesystem::exists(rifleFile->path) && std::filesystem::exists(launcherFile->path);
    }
    // Owned beside the definitions so that the files last as long as they do.
    std::unique_ptr<ScratchFile> rifleFile, launcherFile;
    ItemDefinition rifle, launcher;
    bool ready = false;
};

// Made again when their files have gone with the working folder they were written in (a test
// that reads its blocks in a folder of its own removes it afterwards).
Definitions& WeaponDefinitions()
{
    // Static, so the definitions outlive single inputs and are rebuilt only when missing or when
    // their files are gone.
    static std::unique_ptr<Definitions> definitions;
    if (!definitions || !definitions->Present()) {
        // The old files' names are the new ones': they go before the new are written.
        definitions.reset();
        definitions = std::make_unique<Definitions>();
    }
    return *definitions;
}

// The one animation set the weapons use.
class RifleSetOnly : public NoLevel {
public:
    // Only "Rifle" resolves, at index 0; any other name gives -1.
    int FindAnimationSet(const char* name) override { return std::strcmp(name, "Rifle") == 0 ? 0 : -1; }
    int AnimationSetCount() override { return 1; }
    const char* AnimationSetName(int) override { return "Rifle"; }

private:
    // The level takes this object as its animation source, so it is a member that lives and dies
    // with it.
    RunningLevel level{{.animations = this}};
};

// What a level gives while a block is read: the item factory a character's inventory is rebuilt
// through, and the one animation set the weapons use.
class FactoryScope {
public:
    FactoryScope()
    {
        // The definitions are looked up on each call, so remade definitions are the ones used; an
        // unknown name makes no item.
        SetCarriedItemFactory([](const char* name) -> CarriedItem* {
            Definitions& definitions = WeaponDefinitions();
            if (std::strcmp(name, "Rifle") == 0)
                return new AutoRifleItem(definitions.rifle);
            if (std::strcmp(name, "Launcher") == 0)
                return new MachinegunGrenItem(definitions.launcher);
            return nullptr;
        });
    }
    ~FactoryScope()
    {
        // Cleared on leaving, so the factory never outlasts the read it was set up for.
        SetCarriedItemFactory({});
    }
    // Each copy's destructor would clear the factory again, so copying is forbidden.
    FactoryScope(const FactoryScope&) = delete;
    FactoryScope& operator=(const FactoryScope&) = delete;

private:
    RifleSetOnly animations;
};

using checks::Finite;

std::string CheckWeapon(WeaponItem& weapon)
{
    // A magazine count of -1 is allowed, while the counts otherwise lie from 0 to
    // kMaxDefinitionCount.
    if (weapon.GetCartridges() < 0 || weapon.GetMagazines() < -1 || weapon.GetMagazines() > kMaxDefinitionCount ||
        weapon.GetMagazineCapacity() < 0 || weapon.GetMagazineCapacity() > kMaxDefinitionCount)
        return "a weapon's ammunition is out of range";
    if (!Finite(weapon.position) || !Finite(weapon.rotation) || !Finite(weapon.ownerSkill))
        return "a weapon's number is not finite";
    // The subclass checks run only when the cast finds that class.
    if (auto* rifle = dynamic_cast<AutoRifleItem*>(&weapon); rifle && !Finite(rifle->timeSinceShot))
        return "the time since the last shot is not finite";
    if (auto* launcher = dynamic_cast<MachinegunGrenItem*>(&weapon);
        launcher && (launcher->grenades < 0 || launcher->grenades > kMaxDefinitionCount))
        return "the launcher's grenades are out of range";
    return {};
}

std::string CheckBullet(Bullet& bullet)
{
    if (!Finite(bullet.travelled) || !Finite(bullet.maxDistance) || !Finite(bullet.start) ||
        !Finite(bullet.direction) || !Finite(bullet.rotation) || !Finite(bullet.position) || !Finite(bullet.scale))
        return "a bullet's number is not finite";
    return {};
}

// Empty is allowed. Otherwise, a leading slash of either kind, any colon, or ".." anywhere is
// refused, so "a..b" fails here although NameStaysInside-style splitting would pass it.
bool PathStaysInside(const char* path)
{
    const std::string text(path);
    return text.empty() || (text[0] != '/' && text[0] != '\\' && text.find("..") == std::string::npos &&
                            text.find(':') == std::string::npos);
}

std::string CheckGrenade(GrenadeProjectile& grenade)
{
    // A grenade is a bullet, so the bullet's numbers are checked first.
    if (std::string broken = CheckBullet(grenade); !broken.empty())
        return broken;
    if (!Finite(grenade.origin) || !Finite(grenade.fuse) || !Finite(grenade.velocity) || !Finite(grenade.bounce) ||
        !Finite(grenade.blastRadius))
        return "a grenade's number is not finite";
    for (const char* path : {grenade.explosionSoundPath, grenade.modelPath, grenade.bounceSoundPrefix})
        if (!std::memchr(path, '\0', 256) || !PathStaysInside(path))
            return "a grenade's path is unterminated or leads outside";
    return {};
}

std::string CheckSoldier(Soldier& soldier)
{
    // timeLeft is only checked for NaN, so an infinite value passes.
    if (!Finite(soldier.position) || !Finite(soldier.velocity) || !Finite(soldier.moveInput) ||
        !Finite(soldier.goalPosition) || !Finite(soldier.timerA) || !Finite(soldier.followDelay) ||
        std::isnan(soldier.timeLeft))
        return "a soldier's number is not finite";
    if (soldier.posture < 0 || soldier.posture > 2)
        return "the posture is out of range";
    if (soldier.state < 0 || soldier.state >= SoldierStateCount || soldier.previousState < 0 ||
        soldier.previousState >= SoldierStateCount || soldier.phase < Soldier::Entering ||
        soldier.phase > Soldier::Finished)
        return "the soldier's state is out of range";
    // The size is bounded before the inventory is walked.
    if (soldier.GetInventory().size() > 256)
        return "the inventory is beyond its bound";
    for (CarriedItem* item : soldier.GetInventory())
        if (auto* weapon = dynamic_cast<WeaponItem*>(item))
            if (std::string broken = CheckWeapon(*weapon); !broken.empty())
                return broken;
    return {};
}

// The object of a kind, made as the game makes it before its block is read: a game object, or a
// projectile, whose blocks the level's projectile list reads and writes apart from them.
struct Made {
    // Exactly one of object or bullet is set; the default case also covers BulletBlock.
    explicit Made(Kind kind)
    {
        Definitions& definitions = WeaponDefinitions();
        switch (kind) {
        case SoldierBlock: object = std::make_unique<Soldier>(); break;
        case RifleBlock: object = std::make_unique<AutoRifleItem>(definitions.rifle); break;
        case LauncherBlock: object = std::make_unique<MachinegunGrenItem>(definitions.launcher); break;
        case GrenadeBlock: bullet = std::make_unique<GrenadeProjectile>(); break;
        default: bullet = std::make_unique<Bullet>(); break;
        }
    }
    // A character does not own what it carries: the level frees it, as this does.
    ~Made()
    {
        // Carried items are freed here, before the unique_ptr destroys the character itself.
        if (auto* character = dynamic_cast<Character*>(object.get()))
            character->DeleteInventory();
    }
    Made(const Made&) = delete;
    Made& operator=(const Made&) = delete;
    // The non-null pointer of the two gets the call.
    void Load(SaveStream& stream) { object ? object->Load(&stream) : bullet->Load(&stream); }
    void Save(SaveStream& stream) { object ? object->Save(&stream) : bullet->Save(&stream); }
    std::string Check()
    {
        // Soldier is tried before WeaponItem and grenade before plain bullet, so each object gets
        // its most specific check.
        if (auto* soldier = dynamic_cast<Soldier*>(object.get()))
            return CheckSoldier(*soldier);
        if (auto* weapon = dynamic_cast<WeaponItem*>(object.get()))
            return CheckWeapon(*weapon);
        if (auto* grenade = dynamic_cast<GrenadeProjectile*>(bullet.get()))
            return CheckGrenade(*grenade);
        return bullet ? CheckBullet(*bullet) : std::string();
    }

    std::unique_ptr<GameObject> object;
    std::unique_ptr<Bullet> bullet;
};

} // namespace

std::string ReadSavedBlockBytes(const std::uint8_t* data, std::size_t size)
{
    // A missing device or unloadable definitions is reported as broken, so a run without them
    // cannot pass quietly.
    if (!HasDevice())
        return "no device for the weapons";
    if (!WeaponDefinitions().ready)
        return "the weapon definitions do not load";
    // An empty input has no kind byte, and anything beyond kBufferSize would not fit the save
    // buffer, so both are skipped.
    if (size < 1 || size > kBufferSize)
        return {};
    // Any byte maps to a kind: 7 % 5 = 2 picks LauncherBlock.
    const Kind kind = Kind(data[0] % KindCount);
    // Installed before the object is made, and removed when the function returns.
    const FactoryScope factory;
    // The copy drops the kind byte, so Load sees only the block.
    std::vector<std::uint8_t> block(data + 1, data + size);
    Made made(kind);
    try {
        // size ≤ kBufferSize keeps the uint32 cast exact.
        SaveStream in = SaveStream::OnMemory(block.data(), std::uint32_t(block.size()));
        made.Load(in);
    } catch (const q3DError& error) {
        // A refusal that carries a message is accepted.
        return error.GetText()[0] ? "" : "a refused block gives no reason";
    }
    if (std::string broken = made.Check(); !broken.empty())
        return broken;
    // What a Load took, Save writes and Load takes again.
    std::vector<std::uint8_t> written(kBufferSize);
    std::uint32_t length = 0;
    try {
        SaveStream out = SaveStream::OnMemory(written.data(), kBufferSize);
        made.Save(out);
        // The stream's position after Save is the number of bytes written.
        length = out.position;
    } catch (const q3DError& error) {
        return std::string("a loaded object does not save: ") + error.GetText();
    }
    // A fresh object of the same kind must take the written bytes, though unlike the header check
    // elsewhere, byte equality is not required.
    Made again(kind);
    try {
        SaveStream in = SaveStream::OnMemory(written.data(), length);
        again.Load(in);
    } catch (const q3DError& error) {
        return std::string("a block written after a load is refused: ") + error.GetText();
    }
    return {};
}

std::vector<std::vector<std::uint8_t>> MakeSavedBlockSeeds()
{
    std::vector<std::vector<std::uint8_t>> seeds;
    // No seeds at all when the device or the definitions are missing.
    if (!HasDevice() || !WeaponDefinitions().ready)
        return seeds;
    const FactoryScope factory;
    for (std::uint8_t kind = 0; kind < KindCount; ++kind) {
        Made made{Kind(kind)};
        if (auto* soldier = dynamic_cast<Soldier*>(made.object.get())) {
            // The weapons come through the factory installed above, and the first one picked up is
            // selected.
            for (const char* name : {"Rifle", "Launcher"})
                soldier->PickUpItem(CreateCarriedItem(name), true);
            soldier->SelectItem(soldier->GetInventory().front());
        }
        std::vector<std::uint8_t> written(kBufferSize);
        SaveStream out = SaveStream::OnMemory(written.data(), kBufferSize);
        made.Save(out);
        // Trimmed to what Save wrote, with the kind byte put in front, so a seed feeds
        // ReadSavedBlockBytes as it stands; kind < KindCount, so the modulo gives the same kind
        // back.
        written.resize(out.position);
        written.insert(written.begin(), kind);
        seeds.push_back(std::move(written));
    }
    return seeds;
}

} // namespace readers
