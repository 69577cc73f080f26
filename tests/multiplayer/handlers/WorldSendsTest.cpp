// What the local player changes in the world goes out as a record where it happens (a vehicle
// entered and left, an item taken up, a door swung), and that record, taken by the other side's
// handlers, makes the same change there: the demo mission of the real program in this process,
// its session replaced by one that keeps what is sent.
#include "tests/multiplayer/handlers/GameRecordFixture.h"
#include "tests/mission/ScriptedInput.h"
#include "tests/multiplayer/RecordingTransport.h"

#include "characters/level/RunningLevel.h"
#include "engine/core/HitResult.h"
#include "mission/props/DoorProp.h"
#include "multiplayer/senders/GameSession.h"
#include "platform/os/Window.h"

#include <cmath>

namespace {

struct ClientRole : NetworkRoleSource {
    NetworkRole Role() const override { return NetworkRole::Client; }
};

class WorldSendsTest : public VehicleRecordsTest {
protected:
    void SetUp() override
    {
        VehicleRecordsTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(mission->roster.controlledCharacter, leader);
        RunningLevel::Services services;
        services.network = &session;
        level = std::make_unique<RunningLevel>(services);
    }

    void TearDown() override
    {
        level.reset();
        VehicleRecordsTest::TearDown();
    }

    // The records sent since the last call, each with its identifier.
    std::vector<std::vector<std::uint8_t>> Taken()
    {
        std::vector<std::vector<std::uint8_t>> records;
        for (const RecordingTransport::Sent& one : transport.sent)
            if (one.toServer && one.procedure.empty())
                records.push_back(one.bytes);
        transport.sent.clear();
        return records;
    }

    // The first record of the identifier among those sent (time-stamped records carry it at 5).
    static std::vector<std::uint8_t> Find(const std::vector<std::vector<std::uint8_t>>& records, std::uint8_t id)
    {
        for (const auto& record : records)
            if (!record.empty() && (record[0] == id || (record[0] == 23 && record.size() > 5 && record[5] == id)))
                return record;
        return {};
    }

    // A key pressed for one frame and let go on the next, through the window procedure.
    void Tap(SDL_Scancode key)
    {
        SDL_Window* window = Program().window->GetSdlWindow();
        for (bool down : {true, false}) {
            scriptedinput::PushKey(window, key, down);
            platform::os::Message message;
            while (platform::os::TakeMessage(message))
                platform::os::DispatchMessage(message);
            Turn();
        }
    }

    RecordingTransport transport;
    ClientRole role;
    GameSession session{transport, role};
    std::unique_ptr<RunningLevel> level;
};

// The leader walks up to the car and takes the wheel with the use key, then gets out with it
// again: the enter and exit records go out, and replayed on the host they seat him and let him
// out once more, passed on to the other players.
TEST_F(WorldSendsTest, EnteringAndLeavingACarGoOutAndTheHostReplaysThem)
{
    ASSERT_NE(car->GetBody(), nullptr);
    // He stands ten units behind the car's middle and faces it.
    const Vector3 centre = car->GetBody()->position;
    Vector3 forward = Vector3(car->GetBody()->rotation(2, 0), 0.0f, car->GetBody()->rotation(2, 2));
    forward.Normalize();
    leader->position = centre - forward * 10.0f;
    float yaw = std::acos(std::clamp(forward.z, -1.0f, 1.0f));
    if (forward.x > 0.0f)
        yaw = -yaw;
    leader->SetYaw(yaw);
    leader->SetPitch(0.0f);
    Turn(3);
    transport.sent.clear();
    mission->PerformAction(14, true);
    ASSERT_EQ(car->owner, leader) << "the use did not seat him";
    const auto entered = Taken();
    const std::vector<std::uint8_t> enter = Find(entered, protocol::EnterVehicle);
    ASSERT_EQ(enter.size(), 83u);
    EXPECT_EQ(enter, Bytes(protocol::EnterVehicleRecord{.vehicle = IdOf(car), .character = IdOf(leader)},
                           protocol::EnterVehicle, 5000));

    // Stopped, he gets out with the use key.
    Turn(20);
    Tap(SDL_SCANCODE_E);
    ASSERT_EQ(car->owner, nullptr) << "the use key did not let him out";
    const std::vector<std::uint8_t> exit = Find(Taken(), protocol::ExitVehicle);
    EXPECT_EQ(exit, Bytes(protocol::ExitVehicleRecord{.character = IdOf(leader), .vehicle = IdOf(car), .seat = 1},
                          protocol::ExitVehicle, 5000));

    // The host takes both from the player whose soldier he is: in, then out again.
    level.reset(); // the host's own replies are not this test's
    std::vector<std::uint8_t> record = enter;
    sent.clear();
    EXPECT_EQ(loops.ToHost(record, kPlayerSlot).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_EQ(car->owner, leader);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].slot, NoPlayer) << "an entry goes to everybody";
    record = exit;
    EXPECT_EQ(loops.ToHost(record, kPlayerSlot).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_EQ(car->owner, nullptr);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].slot, kPlayerSlot);
    EXPECT_EQ(loops.AllLines(), "");
}

// A loose weapon under the crosshair is taken with the use key: the pick-up record goes out, and
// a client's copy where it still lies has the same soldier take it.
TEST_F(WorldSendsTest, TakingUpALooseItemGoesOutAndAClientReplaysIt)
{
    auto* loose = Carried<WeaponItem>(member);
    ASSERT_NE(loose, nullptr);
    member->DropItem(loose, member->position);
    leader->SetPitch(0.0f);
    Turn(2);
    HitResult ray;
    ASSERT_TRUE(mission->GetCenterRay(ray));
    const Vector3 spot = ray.origin + ray.direction * 4.0f;
    loose->position = spot;
    Turn();
    loose->position = spot;
    transport.sent.clear();
    mission->PerformAction(14, true);
    ASSERT_EQ(loose->owner, leader) << "the use did not take the weapon";
    const std::vector<std::uint8_t> pickUp = Find(Taken(), protocol::PickUpFlag);
    EXPECT_EQ(pickUp, Bytes(protocol::PickUpFlagRecord{.character = IdOf(leader), .flag = IdOf(loose)},
                            protocol::PickUpFlag, 5000));

    level.reset();
    leader->DropItem(loose, leader->position);
    ASSERT_EQ(loose->owner, nullptr);
    EXPECT_EQ(loops.ToClient(pickUp).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_EQ(loose->owner, leader);
    EXPECT_EQ(loops.AllLines(), "");
}

// A door's state as the session sends it is the state a client's door takes, the sound of its
// swing with it.
TEST_F(WorldSendsTest, ADoorsStateAsSentIsTheStateTheOtherSideTakes)
{
    DoorProp door;
    struct Case {
        const char* what;
        bool open, moving, locked;
        float angle;
    };
    const Case cases[] = {
        {"starts to open", true, true, false, 0.0f},
        {"half open", true, true, false, 0.75f},
        {"open the other way, locked", true, false, true, -1.5707964f},
        {"closing", false, true, false, 1.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        session.Send(protocol::DoorStateRecord::Of(std::uint16_t(door.GetID()), c.open, c.moving, c.locked, c.angle),
                     protocol::Direction::Server());
        const auto records = Taken();
        ASSERT_EQ(records.size(), 1u);
        door.SetState(!c.open, !c.moving, !c.locked, 0.5f);
        EXPECT_EQ(loops.ToClient(records[0]).outcome, Outcome::Handled) << loops.AllLines();
        EXPECT_EQ(door.open, c.open);
        EXPECT_EQ(door.moving, c.moving);
        EXPECT_EQ(door.locked, c.locked);
        EXPECT_EQ(door.angle, c.angle);
        std::vector<std::uint8_t> record = records[0];
        sent.clear();
        EXPECT_EQ(loops.ToHost(record, kPlayerSlot).outcome, Outcome::Handled) << loops.AllLines();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].bytes, records[0]);
    }
    EXPECT_EQ(loops.AllLines(), "");
}

} // namespace

namespace {

// A rider gets out with the use key while another drives: the passenger record goes out for him
// alone, and replayed on the host it lets him out and leaves the driver at the wheel.
TEST_F(WorldSendsTest, ARiderLeavingGoesOutAndTheHostReplaysIt)
{
    MissionVehicles* vehicles = mission->level.vehicles.get();
    ASSERT_NE(vehicles, nullptr);
    ASSERT_TRUE(vehicles->Enter(*car, *member));
    ASSERT_TRUE(vehicles->Enter(*car, *leader));
    ASSERT_TRUE(car->IsAboard(leader));
    Turn(20);
    transport.sent.clear();
    Tap(SDL_SCANCODE_E);
    EXPECT_FALSE(car->IsAboard(leader)) << "the use key did not let him out";
    EXPECT_EQ(car->owner, member) << "the driver was put out instead";
    const auto records = Taken();
    EXPECT_TRUE(Find(records, protocol::ExitVehicle).empty());
    const std::vector<std::uint8_t> leaves = Find(records, protocol::PassengerLeaves);
    ASSERT_EQ(leaves, Bytes(protocol::PassengerLeavesRecord{.character = IdOf(leader), .vehicleItem = IdOf(car)},
                            protocol::PassengerLeaves));

    level.reset();
    ASSERT_TRUE(vehicles->Enter(*car, *leader));
    std::vector<std::uint8_t> record = leaves;
    sent.clear();
    EXPECT_EQ(loops.ToHost(record, kPlayerSlot).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_FALSE(car->IsAboard(leader));
    EXPECT_EQ(car->owner, member);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].slot, kPlayerSlot);
    EXPECT_EQ(loops.AllLines(), "");
}

} // namespace
