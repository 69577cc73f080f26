// The demo mission's explosives played through the real program in this process, one frame of
// 1/30 s at a time: the leader lays his remote charge by its item key and the fire button and sets
// it off with secondary fire; the second soldier's timed charge is defused by picking it up and
// then left to explode; the leader walks into the mine field north-east of the start,
// mine after mine.
#include "tests/app/ProgramRun.h"
#include "tests/mission/InjectedFrameClock.h"
#include "tests/mission/ScriptedInput.h"
#include "tests/support/FramePixels.h"

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "app/program/Program.h"
#include "characters/player/Player.h"
#include "engine/core/RandomMT.h"
#include "engine/font/BitmapFont.h"
#include "engine/mesh/qMesh.h"
#include "items/ItemModelCache.h"
#include "items/ItemServices.h"
#include "items/events/AirStrike.h"
#include "engine/core/q3DError.h"
#include "items/events/AirStrikeItem.h"
#include "items/events/ScheduledEvent.h"
#include "items/explosives/ChargeItems.h"
#include "items/explosives/MineFieldItem.h"
#include "items/explosives/MineItems.h"
#include "engine/serial/SaveStream.h"
#include "items/explosives/TimedBomb.h"
#include "mission/MissionState.h"
#include "mission/props/destruction/DestroyableProp.h"
#include "mission/rules/Squad.h"
#include "platform/os/Messages.h"
#include "platform/os/Window.h"
#include "engine/camera/Camera.h"
#include "renderer/Device.h"
#include "engine/core/HitResult.h"
#include "world/PickResult.h"
#include "world/World.h"
#include "world/map/MapDescription.h"
#include "world/map/MapObject.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

class ExplosivesPlayTest : public testing::Test {
protected:
    void SetUp() override
    {
        previous = fs::current_path();
        fs::current_path(folder.path);
        ASSERT_EQ(StartProgram(commandLine), ProgramStarted)
            << programrun::ReadFile("q3D.log");
        seedMT(1);
        std::srand(1);
        mission = Program().mission;
        injectedclock::Inject(mission, [] { return 1.0f / 30.0f; });
        Turn(46);
        ASSERT_EQ(Application::Instance()->GetState(), mission) << programrun::ReadFile("q3D.log");
        ASSERT_NE(mission->roster.localSquad, nullptr);
        window = Program().window;
    }

    void TearDown() override
    {
        scriptedinput::ReleaseAllKeys();
        injectedclock::Release(mission);
        EXPECT_EQ(ShutDownProgram(0), 0);
        fs::current_path(previous);
    }

    void Turn(int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            platform::os::Message message;
            while (platform::os::TakeMessage(message))
                platform::os::DispatchMessage(message);
            Application::Instance()->Update();
            Application::Instance()->Draw();
        }
    }

    void Press(SDL_Scancode key)
    {
        scriptedinput::PushKey(window->GetSdlWindow(), key, true);
        Turn();
        scriptedinput::PushKey(window->GetSdlWindow(), key, false);
        Turn();
    }

    void Click(Uint8 button)
    {
        scriptedinput::PushButton(window->GetSdlWindow(), button, true, 200, 150);
        Turn();
        scriptedinput::PushButton(window->GetSdlWindow(), button, false, 200, 150);
        Turn();
    }

    bool Loose(CarriedItem* item) const
    {
        const auto& loose = mission->level.looseItems;
        return std::find(loose.begin(), loose.end(), item) != loose.end();
    }

    // The sapper places his timed charge: the charge lies in the world and its bomb ticks.
    void PlaceTimedBomb(Player* sapper, TimedChargeItem*& timed, TimedBomb*& bomb)
    {
        ASSERT_NE(sapper, nullptr);
        timed = Carried<TimedChargeItem>(sapper);
        ASSERT_NE(timed, nullptr);
        sapper->SelectItem(timed);
        timed->BeginUse(false);
        for (Bullet* projectile : mission->level.projectiles)
            if (auto* found = dynamic_cast<TimedBomb*>(projectile); found && found->IsActive())
                bomb = found;
        ASSERT_NE(bomb, nullptr);
    }

    // The squad's second member, who carries the timed charge; null without one.
    Player* Sapper() const
    {
        Squad* squad = mission->roster.localSquad;
        return squad && squad->GetMemberCount() >= 2 ? squad->GetMember(1) : nullptr;
    }

    template <class T>
    static T* Carried(const Character* character)
    {
        for (CarriedItem* item : character->GetInventory())
            if (auto* found = dynamic_cast<T*>(item))
                return found;
        return nullptr;
    }

    // The sapper's mine laid 40 units off the squad and left to arm.
    void LayArmedMineAway(Player* sapper, APMineItem*& mine)
    {
        mine = Carried<APMineItem>(sapper);
        ASSERT_NE(mine, nullptr);
        sapper->MoveTo(sapper->position.x + 40.0f, sapper->position.y + 4.0f, sapper->position.z);
        Turn(10);
        sapper->SelectItem(mine);
        ASSERT_EQ(mine->owner, nullptr);
        Turn(35);
        ASSERT_TRUE(mine->IsArmed());
        ASSERT_FALSE(mine->HasGoneOff()) << "the squad stood far off";
    }

    // Of the four quarter turns, the one whose forward points most along +x (sign 1) or -x (-1).
    static void FaceAlongX(Player* soldier, float sign)
    {
        float best = -2.0f, facing = 0.0f;
        for (float yaw : {0.0f, 1.5707964f, 3.1415927f, -1.5707964f}) {
            soldier->SetYaw(yaw);
            if (sign * soldier->rotation.m[6] > best) {
                best = sign * soldier->rotation.m[6];
                facing = yaw;
            }
        }
        soldier->SetYaw(facing);
    }

    // The numbered item key ("Select Item n", keys 4 to 8) that reaches the item.
    static SDL_Scancode ItemKey(const Character* character, const CarriedItem* wanted)
    {
        int n = 0;
        for (CarriedItem* item : character->GetInventory())
            if (item->GetSlotKind() == 2) {
                if (item == wanted)
                    break;
                ++n;
            }
        return SDL_Scancode(SDL_SCANCODE_4 + n);
    }

    const char* commandLine = "-win -w 400 -h 300 -nosound -skipmenu -straightin -map Maps/Demo/Demo.mis";
    programrun::RunFolder folder{true};
    fs::path previous;
    MissionState* mission = nullptr;
    platform::os::Window* window = nullptr;
};

} // namespace

TEST_F(ExplosivesPlayTest, TheLeaderLaysHisChargeAndSetsItOffWithSecondaryFire)
{
    Player* leader = mission->roster.localSquad->GetLeader();
    ASSERT_EQ(leader, mission->roster.controlledCharacter);
    auto* charge = Carried<RemoteExplosiveItem>(leader);
    ASSERT_NE(charge, nullptr) << programrun::ReadFile("q3D.log");

    Press(ItemKey(leader, charge)); // taken, and so laid, as the key comes up
    ASSERT_EQ(charge->owner, nullptr);
    EXPECT_EQ(leader->health, 100);
    EXPECT_TRUE(Loose(charge));
    EXPECT_EQ(charge->previousOwnerID, leader->GetID());
    const float apart = std::hypot(charge->position.x - leader->position.x, charge->position.z - leader->position.z);
    EXPECT_NEAR(apart, 4.0f, 0.5f);
    EXPECT_FALSE(charge->HasGoneOff());

    // Back off out of the blast, then secondary fire.
    scriptedinput::PushKey(window->GetSdlWindow(), SDL_SCANCODE_S, true);
    Turn(150);
    scriptedinput::PushKey(window->GetSdlWindow(), SDL_SCANCODE_S, false);
    Turn();
    const int health = leader->health;
    ASSERT_EQ(health, 100) << programrun::ReadFile("q3D.log");
    // Secondary fire reaches the laid charge whatever is in hand, the radio too, whose own use of
    // the mouse must not eat the click.
    auto* radio = Carried<AirStrikeItem>(leader);
    ASSERT_NE(radio, nullptr);
    Press(ItemKey(leader, radio)); // taken as the key comes up
    Turn();
    ASSERT_EQ(leader->GetHeldItem(), radio);
    Click(SDL_BUTTON_RIGHT);
    // Without sound a spent charge may already be deleted: only a charge still lying is read.
    EXPECT_TRUE(!Loose(charge) || charge->HasGoneOff());
    // Without sound the charge is gone by the next frames; the leader, out of its reach, is whole.
    Turn(3);
    EXPECT_FALSE(Loose(charge));
    EXPECT_EQ(leader->health, health) << std::hypot(charge->position.x - leader->position.x,
                                                    charge->position.z - leader->position.z);
}

// A charge's cone is the half-angle in radians its definition gives, about the direction its layer
// faced: a soldier ahead of it is hurt, one off to its side only when the cone is wide enough to
// take him in (0 is every way).
TEST_F(ExplosivesPlayTest, AChargesConeIsInRadiansAboutItsDirection)
{
    Player* leader = mission->roster.localSquad->GetLeader();
    Player* sapper = Sapper();
    ASSERT_NE(sapper, nullptr);
    const auto standOnGround = [&](Player* soldier, const Vector3& at) {
        Vector3 spot = at;
        const float ground = mission->GetGroundHeight(spot + Vector3(0.0f, 50.0f, 0.0f));
        ASSERT_LT(ground, 1.0e30f);
        spot.y = ground + soldier->radii.y;
        soldier->position = spot;
        soldier->health = 100000;
    };
    // The angle off the charge's direction (+x) at which the blast meets the soldier.
    const auto angleOff = [](Player* soldier, const Vector3& centre) {
        Vector3 target;
        soldier->GetAimPoint(0, &target);
        target.y += 1.0f;
        const Vector3 offset = target - centre;
        return std::acos(std::clamp(offset.x / offset.Length(), -1.0f, 1.0f));
    };
    const struct {
        const char* what;
        bool narrow, wide;
        bool besideHurt;
    } cases[] = {{"between the two", true, false, false}, {"wider than both", false, true, true},
                 {"every way", false, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* charge = dynamic_cast<RemoteExplosiveItem*>(mission->CreateItem("Remote Charge"));
        ASSERT_NE(charge, nullptr);
        ASSERT_TRUE(leader->PickUpItem(charge, true));
        leader->MoveTo(leader->position.x + 40.0f, leader->position.y + 4.0f, leader->position.z);
        Turn(10);
        leader->SelectItem(charge);
        ASSERT_EQ(charge->owner, nullptr);
        ASSERT_TRUE(Loose(charge));
        // Facing along +x: the sapper 3 units ahead, the leader 3 to the side.
        charge->SetChargePosition(Vector3(1.0f, 0.0f, 0.0f));
        ASSERT_NO_FATAL_FAILURE(standOnGround(sapper, charge->position + Vector3(3.0f, 0.0f, 0.0f)));
        ASSERT_NO_FATAL_FAILURE(standOnGround(leader, charge->position + Vector3(0.0f, 0.0f, 3.0f)));
        Turn(2); // their bodies drawn where they now stand, the aim points with them
        const Vector3 centre = charge->position - Vector3(2.0f, 0.0f, 0.0f);
        const float ahead = angleOff(sapper, centre), beside = angleOff(leader, centre);
        ASSERT_LT(ahead + 0.3f, beside);
        ASSERT_LT(beside + 0.3f, 3.1f);
        const float cone = c.narrow ? 0.5f * (ahead + beside) : c.wide ? beside + 0.3f : 0.0f;
        const_cast<ExplosiveParameters&>(charge->Parameters()).coneAngle = cone;
        Click(SDL_BUTTON_RIGHT);
        ASSERT_TRUE(!Loose(charge) || charge->HasGoneOff()) << "the charge was not set off";
        EXPECT_LT(sapper->health, 100000) << "ahead at " << ahead << " rad, cone " << cone;
        EXPECT_EQ(leader->health < 100000, c.besideHurt) << "beside at " << beside << " rad, cone " << cone;
        Turn(3);
    }
}

// A charge laid against the bunker's long wall, the bunker made destroyable for the case: the
// wall's middle stands beyond the blast's reach, yet the blast meets the wall itself and wears it
// down.
TEST_F(ExplosivesPlayTest, AChargeAgainstALongDestroyableWallWearsItDown)
{
    MapObject* bunker = nullptr;
    for (MapObject* object = mission->level.world->GetFirstObject(); object && !bunker; object = object->next) {
        const LibraryObject* library = object->GetLibraryEntry();
        if (library && library->entry && std::strcmp(library->entry->objectName, "Bunker") == 0)
            bunker = object;
    }
    ASSERT_NE(bunker, nullptr);
    ASSERT_TRUE(bunker->AddProp("destroyable 500 null"));
    DestroyableProp* wall = FindDestroyable(bunker);
    ASSERT_NE(wall, nullptr);

    // Seven units east of the bunker's east wall, off its middle, facing west onto it.
    const Vector3 middle = bunker->GetPosition();
    const Vector3 face = wall->NearestModelPoint(middle + Vector3(100.0f, 0.0f, 10.0f));
    const Vector3 stand(face.x + 7.0f, 0.0f, middle.z + 10.0f);
    Player* leader = mission->roster.localSquad->GetLeader();
    leader->MoveTo(stand.x, mission->level.world->GetFloorHeight(stand + Vector3(0.0f, 30.0f, 0.0f), nullptr), stand.z);
    for (const float yaw : {0.0f, 1.5707964f, 3.1415927f, 4.712389f}) {
        leader->SetYaw(yaw);
        if (leader->rotation(2, 0) < -0.9f)
            break;
    }
    ASSERT_LT(leader->rotation(2, 0), -0.9f);
    leader->SetPitch(0.0f);
    Turn(2);

    auto* charge = Carried<RemoteExplosiveItem>(leader);
    ASSERT_NE(charge, nullptr);
    Press(ItemKey(leader, charge)); // taken, and so laid, as the key comes up
    ASSERT_TRUE(Loose(charge));
    const float reach = float(charge->Parameters().blastRadius) * charge->SkillMultiplier() + 2.0f;
    ASSERT_GT((charge->position - middle).Length(), reach + 2.0f) << "the wall's middle lies beyond the blast";
    ASSERT_LT(std::fabs(charge->position.x - face.x), 4.0f);

    // Back off, then secondary fire.
    leader->MoveTo(stand.x + 60.0f, leader->position.y, stand.z);
    Turn(2);
    Click(SDL_BUTTON_RIGHT);
    Turn(60);
    EXPECT_FALSE(Loose(charge));
    EXPECT_LT(wall->health, wall->fullHealth) << programrun::ReadFile("q3D.log");
    EXPECT_EQ(leader->health, 100);
}

// Taken in hand by the player, the timed charge names the keys the player has bound and shows its
// timer in green, centred above the crosshair.
TEST_F(ExplosivesPlayTest, TheTimedChargeInHandNamesTheBoundKeysAndShowsItsTimerCentredInGreen)
{
    Player* sapper = mission->roster.localSquad->GetMember(1);
    Player* leader = mission->roster.localSquad->GetLeader();
    ASSERT_EQ(leader, mission->roster.controlledCharacter);
    auto* timed = Carried<TimedChargeItem>(sapper);
    ASSERT_NE(timed, nullptr);
    // The sapper hands his charge to the leader, whom the player controls.
    sapper->DropItem(timed, sapper->position);
    ASSERT_TRUE(leader->PickUpItem(timed, false));
    Options* options = Options::Instance();
    options->BindKey('K', TimedChargeItem::SecondaryUseAction);
    leader->SelectItem(timed);
    ASSERT_EQ(leader->GetHeldItem(), timed);
    bool hinted = false;
    for (const Application::Notice& notice : Application::Instance()->GetNotices())
        hinted = hinted || notice.text == "Press Left Mouse to place, K to change time";
    EXPECT_TRUE(hinted);

    Turn();
    Device* device = Program().device;
    const int width = device->GetTargetWidth(), top = device->GetTargetHeight() / 2 - 20;
    const std::vector<std::uint32_t> frame = ReadFrame(device);
    int left = width, right = -1, white = 0;
    for (int y = top; y < top + 14; ++y)
        for (int x = width / 2 - 60; x < width / 2 + 60; ++x) {
            const std::uint32_t p = frame[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
            if (g > r + 60 && g > b + 60) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
            white += r > 230 && g > 230 && b > 230;
        }
    ASSERT_GE(right, 0) << "no green digits above the centre";
    EXPECT_NEAR((left + right) / 2.0, width / 2.0, 4.0) << left << ".." << right;
    EXPECT_EQ(white, 0);
    const BitmapFont* font = Application::Instance()->GetFont(0);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->green, 1.0f);
    EXPECT_EQ(font->red, 1.0f);
    EXPECT_EQ(font->alpha, 1.0f);
}

TEST_F(ExplosivesPlayTest, ATimedChargeIsDefusedByPickingItUpAndExplodesWhenLeftAlone)
{
    Player* sapper = Sapper();
    ASSERT_NE(sapper, nullptr);
    auto* timed = Carried<TimedChargeItem>(sapper);
    ASSERT_NE(timed, nullptr);
    sapper->SelectItem(timed);
    for (int i = 0; i < 6; ++i)
        timed->UseSecondary(false); // 10 s round to 0 s, then back to 10 s
    EXPECT_EQ(timed->Timer(), 0);
    timed->UseSecondary(false);
    EXPECT_EQ(timed->Timer(), 10);

    const auto bombs = [&] {
        int count = 0;
        for (Bullet* projectile : mission->level.projectiles)
            count += dynamic_cast<TimedBomb*>(projectile) && projectile->IsActive() ? 1 : 0;
        return count;
    };
    timed->BeginUse(false);
    EXPECT_EQ(timed->owner, nullptr);
    EXPECT_TRUE(Loose(timed));
    EXPECT_EQ(bombs(), 1);
    Turn(60);
    EXPECT_TRUE(sapper->PickUpItem(timed, false));
    Turn(2);
    EXPECT_EQ(bombs(), 0);

    sapper->SelectItem(timed);
    timed->BeginUse(false);
    ASSERT_EQ(bombs(), 1);
    const Vector3 at = timed->position;
    sapper->MoveTo(at.x + 200.0f, at.y, at.z);
    Turn(11 * 30);
    EXPECT_EQ(bombs(), 0);
    EXPECT_FALSE(Loose(timed));
}

// A mine of the field goes off under the player's soldier only when it is one the player sees: one
// behind the camera is not measured at all.
TEST_F(ExplosivesPlayTest, AFieldMineBehindTheCameraDoesNotGoOff)
{
    MineFieldItem* field = nullptr;
    for (CarriedItem* item : mission->level.looseItems)
        if (auto* found = dynamic_cast<MineFieldItem*>(item))
            field = found;
    ASSERT_NE(field, nullptr);
    std::vector<Vector3> mines;
    field->LayOut(mines);
    ASSERT_FALSE(mines.empty());
    Camera* camera = ItemsCamera();
    ASSERT_NE(camera, nullptr);
    Player* leader = mission->roster.localSquad->GetLeader();
    ASSERT_EQ(leader, mission->roster.controlledCharacter);
    const Vector3 mine = mines[0];
    leader->position = mine + Vector3(1.0f, leader->radii.y, 0.0f);
    const struct {
        const char* what;
        float cameraX; // the camera looks along +x from here, relative to the mine
        bool goesOff;
    } cases[] = {{"behind the camera", 10.0f, false}, {"before the camera", -10.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        camera->world = Matrix4();
        camera->world.m[8] = 1.0f, camera->world.m[9] = 0.0f, camera->world.m[10] = 0.0f;
        camera->world.m[12] = mine.x + c.cameraX, camera->world.m[13] = mine.y + 5.0f, camera->world.m[14] = mine.z;
        EXPECT_EQ(field->TriggerBy(leader), c.goesOff);
        EXPECT_EQ(field->GoneOff()[0], c.goesOff ? 1 : 0);
    }
}

// A bomb whose placer is gone goes off as one of middling skill: 5000 within 50 units, all round.
TEST_F(ExplosivesPlayTest, ABombWithoutAPlacerReachesFiftyUnits)
{
    Squad* squad = mission->roster.localSquad;
    Player* sapper = Sapper();
    TimedChargeItem* timed = nullptr;
    TimedBomb* bomb = nullptr;
    ASSERT_NO_FATAL_FAILURE(PlaceTimedBomb(sapper, timed, bomb));
    bomb->SetPlacer(0xFFFF);
    bomb->SetTimer(30.0f); // time to stand the two where the blast sees them
    // The charge lies on the ground, where the sapper's walk left him: a rise of the ground
    // between it and a soldier shields him. The near one stands where nothing lies between.
    const Vector3 at = bomb->position;
    Player* near = squad->GetLeader();
    Player* far = sapper;
    const auto standAt = [&](Player* who, float angle, float distance) {
        const float x = at.x + distance * std::cos(angle), z = at.z + distance * std::sin(angle);
        who->MoveTo(x, mission->GetGroundHeight(Vector3(x, at.y, z)) + 4.0f, z);
    };
    bool seen = false;
    for (int side = 0; side < 8 && !seen; ++side) {
        const float angle = float(side) * 0.785398f;
        standAt(near, angle, 40.0f);
        standAt(far, angle + 3.14159f, 60.0f);
        Turn(3);
        Vector3 aim;
        near->GetAimPoint(0, &aim);
        aim.y += 1.0f;
        const Vector3 toAim = aim - at;
        HitResult ray;
        ray.origin = at;
        ray.direction = toAim * (1.0f / toAim.Length());
        PickResult hit;
        seen = !(mission->level.world->Pick(ray, &hit, toAim.Length(), nullptr) && hit.distance < toAim.Length());
    }
    ASSERT_TRUE(seen) << "no side of the charge in the open";
    bomb->SetTimer(0.1f); // a few frames: the two stand where they are put when it goes off
    Turn(10);
    for (Bullet* projectile : mission->level.projectiles)
        EXPECT_FALSE(dynamic_cast<TimedBomb*>(projectile) && projectile->IsActive()) << "the bomb has gone off";
    EXPECT_LT(near->health, 100);
    EXPECT_EQ(far->health, 100);
}

TEST_F(ExplosivesPlayTest, WalkingIntoTheMineFieldSetsOffOneMineAfterAnother)
{
    MineFieldItem* field = nullptr;
    for (CarriedItem* item : mission->level.looseItems)
        if (auto* found = dynamic_cast<MineFieldItem*>(item))
            field = found;
    ASSERT_NE(field, nullptr) << programrun::ReadFile("q3D.log");
    EXPECT_EQ(field->Grid().Count(), 16);
    std::vector<Vector3> mines;
    field->LayOut(mines);
    ASSERT_EQ(mines.size(), 16u);

    Player* leader = mission->roster.localSquad->GetLeader();
    const auto goneOff = [&] { return std::count(field->GoneOff().begin(), field->GoneOff().end(), 1); };
    for (int k : {0, 5}) {
        leader->health = 100;
        leader->MoveTo(mines[std::size_t(k)].x + 1.0f, mines[std::size_t(k)].y + 4.0f, mines[std::size_t(k)].z);
        Turn();
        EXPECT_EQ(field->GoneOff()[std::size_t(k)], 1) << k;
        EXPECT_LT(leader->health, 100);
        leader->health = 100;
        Turn(5);
    }
    EXPECT_EQ(goneOff(), 2);
}

TEST_F(ExplosivesPlayTest, ALaidMineArmsAfterASecondSparesItsPlacerAndIsArmedWhenLoaded)
{
    Player* sapper = mission->roster.localSquad->GetMember(1);
    auto* mine = Carried<APMineItem>(sapper);
    ASSERT_NE(mine, nullptr);
    sapper->SelectItem(mine);
    ASSERT_EQ(mine->owner, nullptr);
    EXPECT_TRUE(Loose(mine));
    EXPECT_FALSE(mine->IsArmed());
    Turn(20);
    EXPECT_FALSE(mine->IsArmed());
    Turn(15);
    EXPECT_TRUE(mine->IsArmed());
    // Its placer walks over it unharmed.
    sapper->MoveTo(mine->position.x, sapper->position.y, mine->position.z);
    Turn(5);
    EXPECT_FALSE(mine->HasGoneOff());

    std::vector<std::uint8_t> bytes(4096);
    SaveStream out = SaveStream::OnMemory(bytes.data(), std::uint32_t(bytes.size()));
    mine->Save(&out);
    std::unique_ptr<Item> copy(mission->CreateItem("AP Mine"));
    auto* loaded = dynamic_cast<APMineItem*>(copy.get());
    ASSERT_NE(loaded, nullptr);
    SaveStream in = SaveStream::OnMemory(bytes.data(), out.position);
    loaded->Load(&in);
    EXPECT_LE(loaded->ArmingDelay(), 0.0f);
    EXPECT_TRUE(loaded->IsArmed());
    EXPECT_EQ(in.position, out.position);
    // The copy took the original's identifier with its block; it goes while the level runs.
    copy.reset();
}

// While a called strike flies in, the caller's team reads its warning among the frame's ordinary
// messages, not in the middle of the screen.
TEST_F(ExplosivesPlayTest, TheCallersTeamReadsTheStrikesWarningAmongTheMessages)
{
    Player* leader = mission->roster.localSquad->GetLeader();
    auto* radio = Carried<AirStrikeItem>(leader);
    ASSERT_NE(radio, nullptr);
    Press(ItemKey(leader, radio));
    Turn();
    ASSERT_EQ(leader->GetHeldItem(), radio);
    Click(SDL_BUTTON_LEFT);
    ASSERT_EQ(ScheduledEventList::Count(), 1) << programrun::ReadFile("q3D.log");
    for (int i = 0; i < mission->roster.localSquad->GetMemberCount(); ++i)
        mission->roster.localSquad->GetMember(i)->health = 100000;
    const auto warned = [] {
        for (const Application::Notice& notice : Application::Instance()->GetNotices())
            if (notice.text.starts_with("Airstrike in ") || notice.text.starts_with("You have "))
                return true;
        return false;
    };
    auto* strike = dynamic_cast<AirStrike*>(ScheduledEventList::At(0));
    ASSERT_NE(strike, nullptr);
    // The frame's messages are gone once the frame is drawn: the strike is drawn once more here
    // and its message read before the next frame.
    bool seen = false;
    for (int frame = 0; frame < 30 * 15 && !seen && ScheduledEventList::Count() > 0; ++frame) {
        Turn();
        if (ScheduledEventList::Count() == 0)
            break;
        strike->Draw(Application::Instance()->GetDevice());
        seen = warned();
        if (seen) {
            const char* centre = Application::Instance()->GetCenterMessage();
            EXPECT_FALSE(centre && (std::strncmp(centre, "Airstrike in ", 13) == 0 ||
                                    std::strncmp(centre, "You have ", 9) == 0));
        }
    }
    EXPECT_TRUE(seen) << "no warning while the strike flew in";
}

// In a game played alone explosions hurt friends too, and so a squad mate walking onto the mine
// another member laid sets it off; its placer still walks over it.
TEST_F(ExplosivesPlayTest, ASquadMateWalkingOntoAnotherMembersArmedMineSetsItOff)
{
    Player* leader = mission->roster.localSquad->GetLeader();
    Player* sapper = mission->roster.localSquad->GetMember(1);
    ASSERT_EQ(leader, mission->roster.controlledCharacter);
    // The sapper lays it well away from the squad, and the mate comes from 12 units before it.
    APMineItem* mine = nullptr;
    ASSERT_NO_FATAL_FAILURE(LayArmedMineAway(sapper, mine));
    leader->MoveTo(mine->position.x - 12.0f, mine->position.y + 4.0f, mine->position.z);
    FaceAlongX(leader, 1.0f);
    Turn(20);
    ASSERT_GT((leader->GetPointInFront(0.0f) - mine->position).LengthSquared(), 36.0f);
    EXPECT_FALSE(mine->HasGoneOff());
    // A mine that has gone off leaves the world (and is deleted) once its blast is done.
    const Vector3 laid = mine->position;
    const auto goneOff = [&] { return !Loose(mine) || mine->HasGoneOff(); };
    scriptedinput::PushKey(window->GetSdlWindow(), SDL_SCANCODE_W, true);
    for (int i = 0; i < 150 && !goneOff(); ++i)
        Turn();
    scriptedinput::PushKey(window->GetSdlWindow(), SDL_SCANCODE_W, false);
    EXPECT_TRUE(goneOff()) << "the mate stands "
                           << std::hypot(leader->position.x - laid.x, leader->position.z - laid.z) << " units from it";
}

// A laid mine measures only the characters in its own terrain cell and those next to it, however
// far its trigger radius reaches: a soldier walking two cells off is passed over, and sets it off
// as he comes into the next cell.
TEST_F(ExplosivesPlayTest, ALaidMineMeasuresOnlyTheCellsAroundItsOwn)
{
    Player* leader = mission->roster.localSquad->GetLeader();
    Player* sapper = mission->roster.localSquad->GetMember(1);
    ASSERT_EQ(leader, mission->roster.controlledCharacter);
    APMineItem* mine = nullptr;
    ASSERT_NO_FATAL_FAILURE(LayArmedMineAway(sapper, mine));
    World* world = mission->level.world;
    ASSERT_NE(world, nullptr);
    const int reach = std::max(1, int(10.0f / world->cellSize));
    int column = 0, row = 0;
    world->WorldToCell(mine->position.x, mine->position.z, column, row);
    const auto cellsOff = [&](float x) {
        int c = 0, r = 0;
        world->WorldToCell(x, mine->position.z, c, r);
        return std::abs(c - column);
    };
    // The nearest point along x, either way, beyond the reach in cells.
    float near = 1.0e9f, side = 1.0f;
    for (const float sign : {1.0f, -1.0f})
        for (float d = 0.25f; d < near; d += 0.25f)
            if (cellsOff(mine->position.x + sign * d) > reach) {
                near = d, side = sign;
                break;
            }
    ASSERT_LT(near + 1.0f, 20.0f) << "cells of " << world->cellSize;
    const_cast<ExplosiveParameters&>(mine->Parameters()).triggerRadius = 25.0f;
    leader->MoveTo(mine->position.x + side * (near + 1.0f), mine->position.y + 4.0f, mine->position.z);
    // Away from the mine, two cells off: passed over.
    FaceAlongX(leader, side);
    scriptedinput::PushKey(window->GetSdlWindow(), SDL_SCANCODE_W, true);
    Turn(10);
    scriptedinput::PushKey(window->GetSdlWindow(), SDL_SCANCODE_W, false);
    Turn();
    EXPECT_FALSE(mine->HasGoneOff());
    EXPECT_GT(cellsOff(leader->position.x), reach);
    // Back towards it: it goes off as he comes into the next cell.
    FaceAlongX(leader, -side);
    scriptedinput::PushKey(window->GetSdlWindow(), SDL_SCANCODE_W, true);
    int cells = 0;
    for (int i = 0; i < 90 && !mine->HasGoneOff(); ++i) {
        cells = cellsOff(leader->position.x);
        Turn();
    }
    scriptedinput::PushKey(window->GetSdlWindow(), SDL_SCANCODE_W, false);
    EXPECT_TRUE(mine->HasGoneOff());
    EXPECT_LE(cells, reach + 1);
}

// A mine of the exact box test measures a soldier just brought back for a new life where he was
// set, not 3 units above it where the respawn puts him until his own update has settled him.
TEST_F(ExplosivesPlayTest, AnExactBoxMineMeasuresASoldierJustBroughtBackWhereHeWasSet)
{
    Player* leader = mission->roster.localSquad->GetLeader();
    Player* sapper = mission->roster.localSquad->GetMember(1);
    APMineItem* mine = nullptr;
    ASSERT_NO_FATAL_FAILURE(LayArmedMineAway(sapper, mine));
    const_cast<ExplosiveParameters&>(mine->Parameters()).triggerRadius = 0.0f;
    ASSERT_NE(mine->GetWorldModel(), nullptr);
    const BoundingBox box = mine->GetWorldModel()->GetMesh()->GetBoundingBox();
    const Vector3 centre = mine->GetWorldModel()->world.TransformPoint((box.min + box.max) * 0.5f);

    // Set on the mine's middle and brought back: 3 above it until his next update.
    leader->SetPosition(centre.x, centre.y, centre.z);
    ASSERT_TRUE(mission->squads.RespawnCharacter(leader, false, true));
    EXPECT_TRUE(leader->respawned);
    EXPECT_NEAR(leader->position.y, centre.y + 3.0f, 1e-4f);
    *leader->GetVelocity() = Vector3(1.0f, 0.0f, 0.0f);
    const struct {
        bool respawned;
        bool goesOff;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        leader->respawned = c.respawned;
        EXPECT_EQ(mine->TriggeredBy(leader, sapper), c.goesOff) << "respawned " << c.respawned;
    }
    // His next update clears the flag.
    leader->respawned = true;
    *leader->GetVelocity() = Vector3();
    Turn();
    EXPECT_FALSE(leader->respawned);
}

namespace {

// The program with its sound system on (a silent device in the tests): sounds play out in time.
class ExplosivesSoundPlayTest : public ExplosivesPlayTest {
protected:
    ExplosivesSoundPlayTest() { commandLine = "-win -w 400 -h 300 -skipmenu -straightin -map Maps/Demo/Demo.mis"; }

    // The radio in hand by its item key, then the click that calls.
    void CallStrike(Player* leader, AirStrikeItem* radio)
    {
        Press(ItemKey(leader, radio));
        Turn();
        ASSERT_EQ(leader->GetHeldItem(), radio);
        Click(SDL_BUTTON_LEFT);
    }
};

} // namespace

// A strike lasts while its last bomb is heard and then ends, so that the radio calls the next one.
TEST_F(ExplosivesSoundPlayTest, AStrikeEndsOnceItsLastBombHasSoundedAndTheNextCallIsTaken)
{
    ASSERT_NE(Application::Instance()->GetSoundSystem(), nullptr);
    Player* leader = mission->roster.localSquad->GetLeader();
    ASSERT_EQ(leader, mission->roster.controlledCharacter);
    auto* radio = Carried<AirStrikeItem>(leader);
    ASSERT_NE(radio, nullptr);
    CallStrike(leader, radio);
    ASSERT_EQ(ScheduledEventList::Count(), 1) << programrun::ReadFile("q3D.log");
    auto* strike = dynamic_cast<AirStrike*>(ScheduledEventList::At(0));
    ASSERT_NE(strike, nullptr);
    // The squad stands where it is, tough enough to live through the blast: a lost mission would
    // stop the strike with the rest of the game.
    for (int i = 0; i < mission->roster.localSquad->GetMemberCount(); ++i)
        mission->roster.localSquad->GetMember(i)->health = 100000;

    // The flight takes 12 s of game time; the last bomb's sound then plays out in real time, which
    // bounds the wait.
    bool heard = false;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (ScheduledEventList::Count() > 0 && std::chrono::steady_clock::now() < giveUp) {
        heard = heard || strike->IsLastBombSounding();
        Turn();
    }
    EXPECT_TRUE(heard) << "the bombs were not heard";
    ASSERT_EQ(ScheduledEventList::Count(), 0) << "the strike never ended";

    // The blast may have knocked the leader down: he calls again once he is back on his feet.
    for (int frame = 0; frame < 30 * 30 && (leader->IsStunned() || (Character::GetActionFlags(leader->currentAction) &
                                                                     Character::ActionUsesHands));
         ++frame)
        Turn();
    CallStrike(leader, radio);
    EXPECT_EQ(ScheduledEventList::Count(), 1) << programrun::ReadFile("q3D.log");
}

// A bomb that has gone off lasts while its explosion is heard, but no longer than its charge: a
// charge taken out of the level ends it at the next frame, its sound with it.
TEST_F(ExplosivesSoundPlayTest, ABombThatHasGoneOffEndsWithItsCharge)
{
    Player* sapper = Sapper();
    TimedChargeItem* timed = nullptr;
    TimedBomb* bomb = nullptr;
    ASSERT_NO_FATAL_FAILURE(PlaceTimedBomb(sapper, timed, bomb));
    const auto ticking = [&] {
        for (Bullet* projectile : mission->level.projectiles)
            if (projectile == bomb && projectile->IsActive())
                return true;
        return false;
    };
    bomb->SetTimer(0.0f);
    Turn();
    ASSERT_FALSE(Loose(timed)) << "gone off";
    ASSERT_TRUE(ticking()) << "its explosion is heard";
    mission->DeleteItem(timed);
    Turn();
    EXPECT_FALSE(ticking());
}

// A sound of the game's own data that cannot be read stops the game with an error naming the
// file and the sound system's reason: the charge's explosion and the radio's call alike.
TEST_F(ExplosivesSoundPlayTest, AnOwnSoundThatCannotBeReadIsAnErrorNamingTheFileAndWhy)
{
    ASSERT_NE(Application::Instance()->GetSoundSystem(), nullptr);
    Player* leader = mission->roster.localSquad->GetLeader();
    auto* charge = Carried<RemoteExplosiveItem>(leader);
    auto* radio = Carried<AirStrikeItem>(leader);
    ASSERT_TRUE(charge && radio);
    const struct {
        const char* what;
        std::string missing;
        std::function<void()> use;
    } cases[] = {
        {"the charge's explosion", "GameData/Items/C4/NoSuchBlast.wav",
         [&] {
             auto& parameters = const_cast<ExplosiveParameters&>(charge->Parameters());
             parameters.soundCount = 1;
             parameters.sounds[0] = "GameData/Items/C4/NoSuchBlast.wav";
             charge->Detonate(false);
         }},
        {"the radio's call", "GameData/Items/Radio/NoSuchCall.wav",
         [&] {
             radio->lines.radioSound = "GameData/Items/Radio/NoSuchCall.wav";
             radio->Select();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.use();
            ADD_FAILURE() << "no error";
        } catch (const q3DError& error) {
            const std::string text = error.GetText();
            const std::string head = "Can't load " + c.missing + ": ";
            EXPECT_EQ(text.rfind(head, 0), 0u) << text;
            EXPECT_GT(text.size(), head.size()) << "the reason is given";
            EXPECT_EQ(text.find("the sound could not be read"), std::string::npos) << text;
        }
    }
}
