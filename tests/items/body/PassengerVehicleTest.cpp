#include "tests/items/body/VehicleFixture.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class PassengerTest : public VehicleTest {
protected:
    std::unique_ptr<Character> Soldier(int kind = Character::SquadKind)
    {
        auto c = std::make_unique<Character>();
        c->kind = kind;
        c->health = 100;
        return c;
    }

    // The driver takes the car and holds it.
    static void Drive(Character& driver, VehicleItem& car)
    {
        ASSERT_TRUE(driver.PickUpItem(&car, true));
        driver.SelectItem(&car);
        ASSERT_EQ(car.owner, &driver);
    }
};

TEST_F(PassengerTest, TheDriversSquadFillsTheSeatsAndTheRestStayOut)
{
    auto car = MakeCar();
    Place(*car, 0.0f, 0.0f);
    std::vector<std::unique_ptr<Character>> squad;
    for (int i = 0; i < 5; ++i)
        squad.push_back(Soldier());
    ground.squadLeader = squad[0].get();
    for (auto& member : squad)
        ground.squad.push_back(member.get());
    Drive(*squad[0], *car);
    EXPECT_EQ(car->GetSeatedCount(), 4);
    int riding = 0;
    for (auto& member : squad)
        riding += member->IsRiding();
    EXPECT_EQ(riding, 4);
    EXPECT_FALSE(squad[4]->IsRiding());
    EXPECT_TRUE(car->collideWithWorld); // a squad-leading player's vehicle collides
    EXPECT_FALSE(car->alternateMeshShown); // every seat taken
    Character outsider;
    outsider.health = 100;
    EXPECT_FALSE(car->AddPassenger(&outsider)); // full
}

// The alternate body (the model's name with "-alt") is found as a loose file beside the model, as
// every unpacked data file is; without one the vehicle has none.
TEST_F(PassengerTest, ALooseAlternateBodyBesideTheModelIsLoaded)
{
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present);
        if (present)
            WriteCar("Models/car-alt.q3d", 4);
        auto car = MakeCar();
        EXPECT_EQ(car->alternateMesh != nullptr, present);
    }
}

TEST_F(PassengerTest, AnAIDriverSitsAloneAndDrivesThroughClutter)
{
    auto car = MakeCar();
    Place(*car, 0.0f, 0.0f);
    auto enemy = Soldier(Character::EnemyKind);
    Drive(*enemy, *car);
    EXPECT_EQ(car->GetSeatedCount(), 1);
    EXPECT_FALSE(car->collideWithWorld);
    EXPECT_TRUE(car->alternateMeshShown);
    auto rider = Soldier(Character::EnemyKind);
    EXPECT_TRUE(car->AddPassenger(rider.get()));
    EXPECT_TRUE(car->IsPassenger(rider.get()));
    EXPECT_TRUE(car->IsAboard(rider.get()));
    EXPECT_TRUE(car->IsAboard(enemy.get()));
    EXPECT_FALSE(car->IsPassenger(enemy.get())); // the driver is no passenger
    // It drives towards a point by its own controls.
    car->SteerTowards(-100.0f, 0.0f, 100.0f);
    EXPECT_TRUE(car->controls.forward);
    EXPECT_TRUE(car->controls.left != car->controls.right);
}

// Getting out: each rule refuses with its notice, and a clear way lets the driver out beside the
// car on the ground.
TEST_F(PassengerTest, ExitRules)
{
    struct Case {
        const char* what;
        float speed;
        bool walls;
        const char* notice; // null: the driver gets out
    };
    const Case cases[] = {
        {"at rest", 0.0f, false, nullptr},
        {"rolling", 20.0f, false, PassengerVehicleItem::kNotStopped},
        {"just at the limit", 5.0f, false, PassengerVehicleItem::kNotStopped},
        {"between walls", 0.0f, true, PassengerVehicleItem::kNoRoom},
    };
    for (const Case& c : cases) {
        auto car = MakeCar();
        Place(*car, 0.0f, 0.0f);
        auto driver = Soldier(Character::PlainKind);
        Drive(*driver, *car);
        car->GetModel().SetVelocity({0.0, 0.0, double(c.speed)});
        driver->fallRate = 900.0f; // gathered while seated, with nothing under him
        ground.wallsBothSides = c.walls;
        ground.lastMessage.clear();
        EXPECT_FALSE(car->OnKeyDown('e')) << c.what; // consumed either way
        if (c.notice) {
            EXPECT_EQ(ground.lastMessage, c.notice) << c.what;
            EXPECT_EQ(car->owner, driver.get()) << c.what;
        } else {
            EXPECT_EQ(car->owner, nullptr) << c.what;
            EXPECT_FALSE(driver->IsRiding()) << c.what;
            EXPECT_NEAR(driver->position.y, 4.0f, 0.01f) << c.what; // 4 above the flat ground
            EXPECT_FLOAT_EQ(driver->fallRate, 1.0f) << c.what; // he lands unhurt
            EXPECT_GT(std::fabs(driver->position.x - car->body->position.x), 3.0f) << c.what; // beside the body
            EXPECT_EQ(car->body->GetParent(), nullptr) << c.what;
        }
        ground.wallsBothSides = false;
    }
}

TEST_F(PassengerTest, KeysPassOnOrAreConsumed)
{
    auto car = MakeCar();
    EXPECT_TRUE(car->OnKeyDown(27));   // Escape
    EXPECT_TRUE(car->OnKeyDown('m'));  // Show Map
    EXPECT_FALSE(car->OnKeyDown('x')); // no action: consumed
    EXPECT_FALSE(car->OnKeyDown(-5));
    EXPECT_FALSE(car->OnKeyDown(100000));
}

TEST_F(PassengerTest, ADestroyedCarPutsOutTheDriverThenEveryRider)
{
    auto car = MakeCar();
    Place(*car, 0.0f, 0.0f);
    auto driver = Soldier(Character::PlainKind);
    auto rider = Soldier(Character::PlainKind);
    Drive(*driver, *car);
    ASSERT_TRUE(car->AddPassenger(rider.get()));
    car->armor = 0.0f;
    car->Update(1.0f / 60.0f);
    EXPECT_EQ(car->owner, nullptr);
    EXPECT_NE(driver->GetHeldItem(), car.get());
    EXPECT_FALSE(driver->IsRiding());
    EXPECT_FALSE(rider->IsRiding());
    EXPECT_TRUE(car->Passengers().empty());
    EXPECT_EQ(car->GetSeatedCount(), 0);

    // Without a driver only the riders go, and nothing else runs.
    auto second = Soldier(Character::PlainKind);
    car->passengers.push_back(std::uint16_t(second->GetID()));
    second->moveMode = 2;
    car->Update(1.0f / 60.0f);
    EXPECT_FALSE(second->IsRiding());
    EXPECT_TRUE(car->Passengers().empty());
}

TEST_F(PassengerTest, TheLocalDriverListsHisLivingRidersByPlayerName)
{
    auto car = MakeCar();
    Place(*car, 0.0f, 0.0f);
    auto driver = Soldier(Character::PlainKind);
    auto first = Soldier(Character::PlainKind);
    auto second = Soldier(Character::PlainKind);
    Drive(*driver, *car);
    const auto name = [](Character& c) { return "Player " + std::to_string(c.GetID()); };

    car->Update(1.0f / 60.0f);
    EXPECT_TRUE(car->passengerLines.empty()) << "a heading without riders";
    ASSERT_TRUE(car->AddPassenger(first.get()));
    ASSERT_TRUE(car->AddPassenger(second.get()));
    car->Update(1.0f / 60.0f);
    EXPECT_TRUE(car->passengerLines.empty()) << "listed for a driver who is not this machine's player";

    ground.localPlayer = driver.get();
    car->Update(1.0f / 60.0f);
    EXPECT_EQ(car->passengerLines, (std::vector<std::string>{"Passengers:", name(*first), name(*second)}));
    EXPECT_EQ(FrameMessagesOfDisplay(*car), car->passengerLines) << "shown as the frame's own messages";
    // A rider who died is put out and named no more.
    first->health = 0;
    car->Update(1.0f / 60.0f);
    EXPECT_EQ(car->passengerLines, (std::vector<std::string>{"Passengers:", name(*second)}));
    ground.localPlayer = nullptr;
}

TEST_F(PassengerTest, ARiderWhoseObjectIsGoneLeavesTheList)
{
    auto car = MakeCar();
    Place(*car, 0.0f, 0.0f);
    auto driver = Soldier(Character::PlainKind);
    Drive(*driver, *car);
    std::uint16_t goneID;
    {
        auto rider = Soldier(Character::PlainKind);
        ASSERT_TRUE(car->AddPassenger(rider.get()));
        goneID = std::uint16_t(rider->GetID());
    }
    EXPECT_TRUE(car->HasPassenger(goneID));
    car->Update(1.0f / 60.0f);
    EXPECT_FALSE(car->HasPassenger(goneID));
}

TEST_F(PassengerTest, APassengerPutOutWhereNoGroundIsFoundKeepsTheBodysHeight)
{
    ground.height = [](float, float) { return 1e9f; }; // ground nowhere below
    auto car = MakeCar();
    car->body->position = Vector3(0.0f, 50.0f, 0.0f);
    auto rider = Soldier(Character::PlainKind);
    ASSERT_TRUE(car->AddPassenger(rider.get()));
    car->SetExitingCharacter(rider.get());
    car->Deselect();
    EXPECT_FALSE(rider->IsRiding());
    EXPECT_FLOAT_EQ(rider->position.y, 50.0f);
    EXPECT_TRUE(std::isfinite(rider->position.x));
}

TEST_F(PassengerTest, TheChaseCameraBlendStaysWithinZeroAndOne)
{
    struct Case {
        double sinceDraw, rate, speed, blend;
    };
    const Case cases[] = {
        {0.0, 1.7, 0.0, 0.0},
        {0.1, 1.7, 0.0, 0.1 * 1.7 * 2.142857142857143},
        {10.0, 1.7, 0.0, 1.0},       // a long pause would overshoot
        {0.1, -4.0, 0.0, 0.0},       // a negative rate would swing away
        {0.1, 1.7, 1e200, 0.0},      // an absurd speed
        {std::nan(""), 1.7, 0.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PassengerVehicleItem::ChaseBlend(c.sinceDraw, c.rate, c.speed), c.blend, 1e-9)
            << c.sinceDraw << " " << c.rate << " " << c.speed;
}

TEST_F(PassengerTest, TheDrivingCameraStaysAboveTheGround)
{
    struct Case {
        const char* ground;
        std::function<float(float, float)> height;
        bool firstPerson;
    };
    // The car stands at the origin facing +z; the chase camera hangs behind it, towards -z.
    const auto flat = [](float, float) { return 0.0f; };
    const auto hillBehind = [](float, float z) { return z < -5.0f ? (-5.0f - z) * 3.0f : 0.0f; };
    const auto ridgeOverTheCab = [](float, float z) { return std::fabs(z - 1.0f) < 1.5f ? 6.0f : 0.0f; };
    const Case cases[] = {
        {"flat", flat, false},
        {"flat", flat, true},
        {"a steep hill behind", hillBehind, false},
        {"a ridge across the cab", ridgeOverTheCab, true},
    };
    for (const Case& c : cases) {
        ground.height = c.height;
        auto car = MakeCar();
        Place(*car, 0.0f, 0.0f);
        auto driver = Soldier();
        ground.localPlayer = driver.get();
        Drive(*driver, *car);
        car->firstPerson = c.firstPerson;
        for (int i = 0; i < 60; ++i)
            car->Update(1.0f / 60.0f);
        const Vector3 camera = ground.camera;
        EXPECT_GE(camera.y, c.height(camera.x, camera.z) + PassengerVehicleItem::kCameraClearance - 1e-3f)
            << c.ground << (c.firstPerson ? ", first person" : ", chasing");
        // Over level ground the chase camera keeps its own height above the car.
        if (!c.firstPerson && c.height(camera.x, camera.z) == 0.0f) {
            EXPECT_GT(camera.y, car->body->position.y + 4.0f) << c.ground;
        }
        driver->DropItem(car.get(), driver->position);
        ground.localPlayer = nullptr;
    }
}

TEST_F(PassengerTest, TheChaseCameraTrailsItsPlaceByOneChaseDistanceAtMost)
{
    // A camera left far behind (a fast car whose blend is tiny, a long pause) is pulled to within one
    // chase distance of its place behind the car; one near its place moves by the blend alone.
    ground.height = [](float, float) { return 0.0f; };
    auto car = MakeCar();
    Place(*car, 0.0f, 0.0f);
    auto driver = Soldier();
    ground.localPlayer = driver.get();
    Drive(*driver, *car);
    car->firstPerson = false;
    for (int i = 0; i < 600; ++i) // settles at its place behind the standing car
        car->Update(1.0f / 60.0f);
    const Vector3 place = ground.camera;
    const struct {
        Vector3 from;
        bool pulled;
    } cases[] = {{place + Vector3(0.0f, 0.0f, -500.0f), true}, {place + Vector3(3.0f, 0.0f, 0.0f), false}};
    for (const auto& c : cases) {
        ground.camera = c.from;
        car->timeSinceDraw = 0.0; // drawn every frame, as in play
        car->Update(1.0f / 60.0f);
        const float trail = (ground.camera - place).Length();
        EXPECT_LE(trail, static_cast<float>(car->thirdPersonCamDist) + 0.5f) << c.from.z;
        if (!c.pulled) {
            EXPECT_GT(trail, 2.0f) << "a camera near its place follows the blend";
        }
    }
    driver->DropItem(car.get(), driver->position);
    ground.localPlayer = nullptr;
}

TEST_F(PassengerTest, AnotherDriversControlBitsDriveTheCar)
{
    auto car = MakeCar();
    Place(*car, 0.0f, 0.0f);
    auto driver = Soldier(Character::SquadKind); // a player, not this machine's
    Drive(*driver, *car);
    car->SetControlBits(kControlForward | kControlLeft);
    for (int i = 0; i < 60; ++i)
        car->Update(1.0f / 60.0f);
    EXPECT_TRUE(car->controls.forward);
    EXPECT_TRUE(car->controls.left);
    EXPECT_FALSE(car->controls.right);
    EXPECT_GT(car->GetSpeed(), 5.0f);
    EXPECT_EQ(driver->position.x, car->body->position.x); // the driver rides along
}

} // namespace

namespace {

// Ground services with a mouse whose pointer moves by (dx, dy) each frame, and the mission's
// first/third-person flag.
class LookingGround : public GroundServices {
public:
    bool TakePointerOffset(int& x, int& y) override
    {
        x = dx;
        y = dy;
        return true;
    }
    int ViewFlag() override { return viewFlag; }
    void SetViewFlag(int flag) override { viewFlag = flag; }
    int dx = 0, dy = 0;
    int viewFlag = 1;
};

class RiderTest : public PassengerTest {
protected:
    std::unique_ptr<PassengerVehicleItem> MakeLookingCar()
    {
        auto car = std::make_unique<PassengerVehicleItem>(looking, "Vehicles/car.txt");
        Place(*car, 0.0f, 0.0f);
        return car;
    }
    LookingGround looking;
};

} // namespace

// The local rider looks about his seat with the mouse, from the vehicle's chase distance; put out,
// he has his own distance and view back.
TEST_F(RiderTest, TheLocalRiderLooksAroundWithTheMouse)
{
    auto car = MakeLookingCar();
    auto driver = Soldier(Character::PlainKind);
    auto rider = Soldier();
    rider->viewMode = 0;
    rider->attachOffset = 7.0f;
    // The player's own soldier, alone in his squad.
    looking.squadLeader = rider.get();
    looking.squad = {rider.get()};
    looking.localPlayer = rider.get();
    Drive(*driver, *car);
    ASSERT_TRUE(car->AddPassenger(rider.get()));
    EXPECT_EQ(rider->viewMode, 1) << "a rider in the first-person view sees the vehicle from behind";
    EXPECT_FLOAT_EQ(rider->attachOffset, float(car->thirdPersonCamDist));

    looking.dx = 100;
    looking.dy = -40;
    const float frame = 1.0f / 30.0f;
    for (int i = 0; i < 30; ++i)
        car->Update(frame);
    // Each frame turns by sensitivity squared (1 at the middle setting) x pixels x frame time x 0.003.
    EXPECT_NEAR(rider->torsoYaw, 30 * 100 * frame * 0.003f, 1e-4f);
    EXPECT_NEAR(rider->pitch, 30 * -40 * frame * 0.003f, 1e-4f);
    EXPECT_FLOAT_EQ(rider->attachOffset, float(car->thirdPersonCamDist));

    car->SetExitingCharacter(rider.get());
    car->Deselect();
    EXPECT_FALSE(rider->IsRiding());
    EXPECT_FLOAT_EQ(rider->attachOffset, 7.0f);
    EXPECT_EQ(rider->viewMode, 0);
    EXPECT_EQ(rider->torsoYaw, 0.0f) << "he looks along the car as he steps out";
    looking.localPlayer = nullptr;
}

// The local driver's seat clears the mission's first/third-person flag; getting out gives it back.
TEST_F(RiderTest, TheViewFlagIsKeptWhileTheLocalPlayerDrivesAndRestoredWhenHeGetsOut)
{
    auto car = MakeLookingCar();
    auto driver = Soldier();
    looking.squadLeader = driver.get();
    looking.squad = {driver.get()};
    looking.localPlayer = driver.get();
    looking.viewFlag = 1;
    Drive(*driver, *car);
    EXPECT_EQ(looking.viewFlag, 0);
    driver->DropItem(car.get(), driver->position);
    EXPECT_EQ(car->owner, nullptr);
    EXPECT_EQ(looking.viewFlag, 1);
    looking.localPlayer = nullptr;
}

// An AI rider neither switches the vehicle's world collision off nor clears its driver's controls;
// a player taking the wheel after an AI driver drives against the world again.
TEST_F(PassengerTest, OnlyWhoDrivesDecidesTheWorldCollision)
{
    auto car = MakeCar();
    Place(*car, 0.0f, 0.0f);
    auto leader = Soldier();
    ground.squadLeader = leader.get();
    ground.squad = {leader.get()};
    Drive(*leader, *car);
    ASSERT_TRUE(car->collideWithWorld);
    car->controls.forward = 1;
    auto rider = Soldier(Character::PlainKind);
    ASSERT_TRUE(car->AddPassenger(rider.get()));
    EXPECT_TRUE(car->collideWithWorld) << "a rider switched the world off";
    EXPECT_EQ(car->controls.forward, 1) << "a rider took the driver's controls";
    car->SetExitingCharacter(rider.get());
    car->Deselect();
    leader->DropItem(car.get(), leader->position);

    auto enemy = Soldier(Character::EnemyKind);
    Drive(*enemy, *car);
    EXPECT_FALSE(car->collideWithWorld);
    enemy->DropItem(car.get(), enemy->position);
    Drive(*leader, *car);
    EXPECT_TRUE(car->collideWithWorld) << "the AI's drive switched the world off for good";
}
