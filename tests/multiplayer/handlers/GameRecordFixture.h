/*
 * Sets up the game-record handler tests on the running demo mission. SetUpOnMission picks the
 * local squad, its leader and second member, and the first living enemy. It gives the squad the
 * test player's slot, then registers every game-record handler on fresh client and host loops.
 * Records are built with Bytes, which encodes them under an identifier and stamps them before the
 * fixed clock kNow that the loops read, so each one arrives late by a known amount. The loops
 * collect what the host passes on in sent and what the handlers log in lines, and each record's
 * role is set on the mission's session just before dispatch. VehicleRecordsTest adds the level's
 * loose tank and car, and helpers that build vehicle records from the tank's present state and
 * check whether the tank took them.
 */
#pragma once

// The fixture of the game-record handler tests: the demo mission of the real program started in
// this process, both receive loops with every game-record handler, and what the host sends.
#include "tests/multiplayer/HandlerRecords.h"
#include "tests/multiplayer/handlers/HandlerSlots.h"
#include "tests/multiplayer/handlers/DemoMissionProgram.h"
#include "tests/app/ProgramRun.h"
#include "tests/mission/InjectedFrameClock.h"

#include "app/framework/Application.h"
#include "app/program/Program.h"
#include "characters/player/Player.h"
#include "items/GrenadeItem.h"
#include "items/ItemDefinition.h"
#include "items/WeaponItem.h"
#include "items/explosives/ChargeItems.h"
#include "items/explosives/TimedBomb.h"
#include "items/vehicles/TankVehicleItem.h"
#include "mission/MissionState.h"
#include "mission/props/AlarmProp.h"
#include "mission/props/TriggerProps.h"
#include "mission/props/destruction/DestroyableProp.h"
#include "mission/rules/Squad.h"
#include "mission/services/MissionVehicles.h"
#include "multiplayer/handlers/CombatHandlers.h"
#include "multiplayer/handlers/GameRecordHandlers.h"
#include "multiplayer/handlers/HandlerSupport.h"
#include "multiplayer/handlers/KillMessage.h"
#include "protocol/Angles.h"
#include "protocol/CombatRecords.h"
#include "protocol/ItemRecords.h"
#include "protocol/SquadRecords.h"
#include "protocol/VehicleRecords.h"
#include "protocol/WorldRecords.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>


namespace {

namespace fs = std::filesystem;
using protocol::DispatchResult;
using protocol::NoPlayer;
using protocol::Outcome;

using handlertest::kOtherSlot;
using handlertest::kOwnSlot;
using handlertest::kPlayerSlot;
// The clock the loops read. A record stamped before it looks late by the gap: a timed charge
// stamped 2000 before kNow loses two seconds of its timer.
constexpr std::uint32_t kNow = 50000;

// Narrows an object's identifier to the 16 bits a record carries; the tests turn it back with
// std::int16_t when they call GetByID.
std::uint16_t IdOf(GameObject* object) { return std::uint16_t(object->GetID()); }

class GameRecordHandlersTest : public DemoMissionProgram {
protected:
    // Runs once the demo mission is up. The squad needs at least two members because member is
    // index 1. The slot is set before the dispatchers are built, so ownership checks see this
    // squad as kPlayerSlot's. The loop keeps only the first living enemy, and later cases rely on
    // it standing with health left.
    void SetUpOnMission() override
    {
        squad = mission->roster.localSquad;
        ASSERT_NE(squad, nullptr);
        ASSERT_GE(squad->GetMemberCount(), 2);
        squad->playerSlot = kPlayerSlot;
        leader = squad->GetLeader();
        member = squad->GetMember(1);
        for (Character* character : mission->level.characters)
            if (character->kind == Character::EnemyKind && character->health > 0 && !enemy)
                enemy = character;
        ASSERT_NE(enemy, nullptr);

        FreshDispatchers();
    }

    // Both loops with every game-record handler; each logs an identifier's refusal once, so a case
    // of its own gets fresh ones.
    void FreshDispatchers()
    {
        // Registration needs the mission's session parts and the network shell, so this only works
        // once the mission is running.
        loops.Fresh();
        handlers::RegisterGameRecords(loops.client, loops.host, loops.links, mission->SessionParts(), Program().network->Shell());
    }

    // Returns the first carried item of dynamic type T, in inventory order, or null when there is
    // none; every caller asserts against null.
    template <class T>
    static T* Carried(const Character* character)
    {
        for (CarriedItem* item : character->GetInventory())
            if (auto* found = dynamic_cast<T*>(item))
                return found;
        return nullptr;
    }

    // Counts only timed bombs that are still active, so a bomb that went off, or any other
    // projectile, adds nothing.
    int Bombs() const
    {
        int count = 0;
        for (Bullet* projectile : mission->level.projectiles)
            count += dynamic_cast<TimedBomb*>(projectile) && projectile->IsActive() ? 1 : 0;
        return count;
    }

    // Filled by SetUpOnMission before any test body runs; member is the squad's character at index
    // 1.
    Squad* squad = nullptr;
    Player* leader = nullptr;
    Player* member = nullptr;
    Character* enemy = nullptr;
    // A record's role is set on the mission's session before it is dispatched.
    handlertest::RecordLoops loops{[this](NetworkRole role) { mission->session.SetRole(role); }, kOwnSlot,
                                   [] { return kNow; }};
    // Aliases into the loops. sent holds each record the host passes on with its slot, and lines
    // holds each handler log line; cases clear both before every dispatch.
    std::vector<handlertest::Sent>& sent = loops.sent;
    std::vector<std::string>& lines = loops.lines;
    handlers::HandlerLinks& links = loops.links;
};

// Encodes a record under identifier id. The default stamp is a second before kNow, so a handler
// that takes travel time off sees 1000 of delay.
template <class R>
std::vector<std::uint8_t> Bytes(const R& record, std::uint8_t id, std::uint32_t time = kNow - 1000)
{
    return protocol::Encode(record, id, time);
}


// A driven vehicle's records: a client's copy takes the driver's state and the tank's aim unless
// this machine drives it; the host takes them only from the player whose character drives.
class VehicleRecordsTest : public GameRecordHandlersTest {
protected:
    // HasFatalFailure stops here when an ASSERT in the base setup failed, since the mission's
    // objects may then be missing. The else-if means an item taken as the tank is never also taken
    // as the car; if a kind occurs more than once, the last one wins.
    void SetUp() override
    {
        GameRecordHandlersTest::SetUp();
        if (HasFatalFailure())
            return;
        for (CarriedItem* item : mission->level.looseItems) {
            if (auto* found = dynamic_cast<TankVehicleItem*>(item))
                tank = found;
            else if (auto* found = dynamic_cast<PassengerVehicleItem*>(item))
                car = found;
        }
        ASSERT_NE(tank, nullptr);
        ASSERT_NE(car, nullptr);
        ASSERT_NE(tank->GetBody(), nullptr);
    }

    // The tank's state moved on by `shift`, driven by `driver`, the forward and left controls held.
    protocol::DrivenVehicleRecord Driven(float shift, std::uint16_t driver = GameObject::NoID) const
    {
        protocol::DrivenVehicleRecord record;
        record.vehicle = IdOf(tank);
        record.driver = driver;
        record.bodyPosition = tank->GetBody()->position + Vector3(shift, 0.0f, 0.0f);
        record.orientation = {0, 0, 1, 0, 1, 0, -1, 0, 0};
        record.steerAngle = 0.25f;
        const Vector3d at = tank->GetModel().GetPosition();
        record.position = {at.x + shift, at.y, at.z};
        record.velocity = {1.0, 0.0, 2.0};
        record.angularVelocity = {0.0, 0.5, 0.0};
        record.controls = kControlForward | kControlLeft;
        return record;
    }

    // Copies the driven record's vehicle, driver, body position and orientation, but carries other
    // keys, velocity and steering. Took can then tell which record the tank followed: backward and
    // -0.25 instead of forward-left and 0.25. The position narrows from double to float.
    protocol::PassengerVehicleRecord Periodic(const protocol::DrivenVehicleRecord& driven) const
    {
        protocol::PassengerVehicleRecord record;
        record.vehicle = driven.vehicle;
        record.keys = kControlBackward;
        record.position = Vector3(float(driven.position[0]), float(driven.position[1]), float(driven.position[2]));
        record.velocity = Vector3(3.0f, 0.0f, 0.0f);
        record.orientation = driven.orientation;
        record.steerAngle = -0.25f;
        record.driver = driven.driver;
        record.bodyPosition = driven.bodyPosition;
        return record;
    }

    // The direction has unit length, since 0.6 squared plus 0.8 squared is 1. The target point is
    // 50 along x from the body. tracking 1 asks the tank to track; the tests also use 0 and the
    // out-of-range 2.
    protocol::TankTurretRecord Aim(std::uint8_t tracking = 1) const
    {
        return {.tank = IdOf(tank),
                .targetDirection = Vector3(0.6f, 0.0f, 0.8f),
                .targetPoint = tank->GetBody()->position + Vector3(50.0f, 0.0f, 0.0f),
                .tracking = tracking};
    }

    // Whether the tank's physics body, drawn body, steering and controls are the record's.
    template <class R>
    bool Took(const R& record, std::uint8_t bits) const
    {
        const Vector3d at = tank->GetModel().GetPosition();
        const Vector3 position(float(at.x), float(at.y), float(at.z));
        const Vector3 expected = [&] {
            if constexpr (std::is_same_v<R, protocol::DrivenVehicleRecord>)
                return Vector3(float(record.position[0]), float(record.position[1]), float(record.position[2]));
            else
                return record.position;
        }();
        return (position - expected).Length() < 1e-3f && (tank->GetBody()->position - record.bodyPosition).Length() < 1e-3f &&
               std::fabs(tank->GetSteerAngle() - record.steerAngle) < 1e-6 && tank->GetControlBits() == bits;
    }

    // The vectors must match within 1e-6; any nonzero tracking byte stands for tracking.
    bool Aims(const protocol::TankTurretRecord& record) const
    {
        return (tank->gun.targetDirection - record.targetDirection).Length() < 1e-6f &&
               (tank->targetPoint - record.targetPoint).Length() < 1e-6f && tank->tracking == (record.tracking != 0);
    }

    // Set by SetUp from the level's loose items and asserted non-null before any test body runs.
    TankVehicleItem* tank = nullptr;
    PassengerVehicleItem* car = nullptr;
};

} // namespace
