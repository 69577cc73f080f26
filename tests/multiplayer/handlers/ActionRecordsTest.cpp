// The records of what a player's soldiers do (respawn, vehicles, flags, doors, items in hand,
// control, formations, move orders) and of what the host alone decides (its AI soldiers, loose
// items, hits, positions), on the demo mission of the real program in this process: applied on a
// client, applied and passed on by the host, refused with a log line when forged or broken.
#include "tests/multiplayer/handlers/GameRecordFixture.h"
#include "mission/MissionState.h"

#include "characters/ai/Soldier.h"
#include "characters/objects/SoundingItem.h"
#include "mission/props/DoorProp.h"
#include "multiplayer/handlers/MovementHandlers.h"
#include "multiplayer/handlers/PlayerSquads.h"
#include "protocol/Angles.h"
#include "protocol/MovementRecords.h"
#include "multiplayer/senders/GameSession.h"
#include "tests/multiplayer/RecordingTransport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

class ActionRecordsTest : public VehicleRecordsTest {
protected:
    void SetUp() override
    {
        VehicleRecordsTest::SetUp();
        if (HasFatalFailure())
            return;
        weapon = Carried<WeaponItem>(leader);
        grenade = Carried<GrenadeItem>(leader);
        ASSERT_NE(weapon, nullptr);
        ASSERT_NE(grenade, nullptr);
        soldier = dynamic_cast<Soldier*>(enemy);
        ASSERT_NE(soldier, nullptr);
        unused = 30000;
        while (GameObject::GetByID(std::int16_t(unused)))
            ++unused;
    }

    // A member killed as a death leaves him: no health, only his knife.
    void Kill(Player* soldier)
    {
        soldier->DropAllItems();
        soldier->health = 0;
        soldier->respawnTime = 0;
    }

    // A computer-driven squad soldier of no squad, as the map places an ally; the level owns it.
    Player* MakeAlly(const Vector3& at)
    {
        auto* ally = new Player(9, Player::kComputer, nullptr, nullptr, Player::kFallbackModel);
        ally->roles |= Character::Ally;
        ally->SetTeam(leader->team);
        ally->SetPosition(at.x, at.y, at.z);
        if (mission->level.root)
            ally->SetParent(mission->level.root.get());
        mission->level.characters.push_back(ally);
        return ally;
    }

    // A weapon besides the knife.
    static bool Armed(const Player* soldier)
    {
        for (CarriedItem* item : soldier->GetInventory())
            if (dynamic_cast<WeaponItem*>(item) && std::string(item->name) != "Knife")
                return true;
        return false;
    }

    WeaponItem* weapon = nullptr;
    GrenadeItem* grenade = nullptr;
    Soldier* soldier = nullptr;
    std::uint16_t unused = 0;
};

} // namespace

namespace {

// A key of its own: it remembers where its sound was played.
class SoundingKey : public CarriedItem, public SoundingItem {
public:
    void PlayUseSound(const Vector3& at) override { heard.push_back(at); }
    std::vector<Vector3> heard;
};

} // namespace

// An item used on a locked door, called directly, as a client hears of it (168) and as the host
// hears of it from a player (167, passed on to the others): the user takes back the item he held
// before, the item is no longer in use, the door unlocks and starts to open, and the item's sound
// plays where the user stands.
TEST_F(ActionRecordsTest, AnItemUsedOnALockedDoorUnlocksItAndGivesBackTheItemHeldBefore)
{
    enum Route { Direct, OnHost, OnClient };
    // The client's route last: objects made on a client that does not host get no identifier.
    for (Route route : {Direct, OnHost, OnClient}) {
        SCOPED_TRACE(route == Direct ? "direct" : route == OnClient ? "client" : "host");
        DoorProp door;
        door.locked = 1;
        SoundingKey key;
        key.owner = leader;
        leader->SelectItem(grenade);
        ASSERT_EQ(leader->GetHeldItem(), grenade);
        key.previousItemID = std::int16_t(IdOf(weapon));
        key.inUse = true;
        sent.clear();
        std::vector<std::uint8_t> record =
            Bytes(protocol::UseOnDoorRecord{.door = IdOf(&door), .character = IdOf(leader), .item = IdOf(&key)},
                  protocol::UseOnDoor);
        const std::vector<std::uint8_t> asSent = record;
        if (route == Direct)
            DoorProp::UseItemOn(&key, &door, leader);
        else if (route == OnClient)
            EXPECT_EQ(loops.ToClient(record).outcome, Outcome::Handled) << loops.AllLines();
        else
            EXPECT_EQ(loops.ToHost(record, kPlayerSlot).outcome, Outcome::Handled) << loops.AllLines();
        EXPECT_EQ(leader->GetHeldItem(), weapon);
        EXPECT_FALSE(key.inUse);
        EXPECT_EQ(door.locked, 0);
        EXPECT_EQ(door.open, 1);
        EXPECT_EQ(door.moving, 1);
        ASSERT_EQ(key.heard.size(), 1u);
        EXPECT_LT((key.heard[0] - leader->position).Length(), 1e-4f);
        if (route == OnHost) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].bytes, asSent);
            EXPECT_EQ(sent[0].slot, kPlayerSlot);
        }
    }
    // Without an item a locked door stays shut and nobody's hand changes.
    DoorProp door;
    door.locked = 1;
    leader->SelectItem(grenade);
    DoorProp::UseItemOn(nullptr, &door, leader);
    EXPECT_EQ(door.open, 0);
    EXPECT_EQ(door.locked, 1);
    EXPECT_EQ(leader->GetHeldItem(), grenade);
    EXPECT_EQ(loops.AllLines(), "");
}

// Each record of the host's word and of another player's soldiers, applied to a client's level.
TEST_F(ActionRecordsTest, AClientAppliesEachRecordToItsRunningLevel)
{
    DoorProp door;
    auto* loose = Carried<WeaponItem>(member);
    ASSERT_NE(loose, nullptr);
    member->DropItem(loose, member->position);
    ASSERT_EQ(loose->owner, nullptr);
    const Vector3 lookAt(10.0f, 2.0f, -30.0f);
    const int looseHealth = loose->health;
    Player* ally = MakeAlly(leader->position + Vector3(5.0f, 0.0f, 0.0f));
    ASSERT_NE(IdOf(ally), GameObject::NoID);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> record;
        std::function<bool()> applied;
    };
    const Case cases[] = {
        {"an ally joins the squad", Bytes(protocol::PlayerCommandRecord{.character = IdOf(ally), .object = IdOf(leader)},
                                          protocol::PlayerCommand),
         [&] { return ally->squad == leader->squad && leader->squad->Contains(ally) && ally->team == leader->team; }},
        {"told again", Bytes(protocol::PlayerCommandRecord{.character = IdOf(ally), .object = IdOf(leader)},
                             protocol::PlayerCommand),
         [&] { return ally->squad == leader->squad && leader->squad->IndexOf(ally) == leader->squad->GetMemberCount() - 1; }},
        {"item put away",
         Bytes(protocol::DrawItemRecord{.character = IdOf(leader), .item = IdOf(grenade), .values = {0, 0}},
               protocol::DrawItem),
         [&] { return leader->GetHeldItem() != grenade; }},
        {"item drawn",
         Bytes(protocol::DrawItemRecord{.character = IdOf(leader), .item = IdOf(grenade), .values = {1, 0}},
               protocol::DrawItem),
         [&] { return leader->GetHeldItem() == grenade; }},
        {"AI attack", Bytes(protocol::AIAttackRecord{.soldier = IdOf(enemy), .target = IdOf(leader), .targetPosition = lookAt},
                            protocol::AIAttack),
         [&] { return (soldier->goalPosition - lookAt).Length() < 1e-4f; }},
        {"AI target",
         Bytes(protocol::AITargetRecord{.soldier = IdOf(enemy), .target = IdOf(leader), .position = lookAt * 2.0f,
                                        .value = 50, .mode = 1},
               protocol::AITarget),
         [&] { return (soldier->goalPosition - lookAt * 2.0f).Length() < 1e-4f; }},
        // The record has no time stamp: its time of transit is not known and counts as none.
        {"cower", Bytes(protocol::SoldierStateRecord{.soldier = IdOf(enemy), .value = 0, .seconds = 10.0f},
                        protocol::SoldierState),
         [&] { return soldier->state == StateCower && std::fabs(soldier->timeLeft - 10.0f) < 0.01f; }},
        {"AI position",
         Bytes(protocol::AIPositionRecord{.soldier = IdOf(enemy), .pitch = 64, .yaw = 32, .position = enemy->position,
                                          .wait = 2.5f},
               protocol::AIPosition),
         [&] { return soldier->waitTimer == 2.5f; }},
        {"loose item delay", Bytes(protocol::ObjectValueRecord{.object = IdOf(loose), .value = 5000}, protocol::ObjectValue),
         [&] { return loose->deleteTime == kNow + 5000; }},
        {"hit on an item",
         Bytes(protocol::WorldObjectDamageRecord{.object = IdOf(loose), .damage = 30, .point = loose->position,
                                                 .direction = Vector3(0.0f, -1.0f, 0.0f)},
               protocol::WorldObjectDamage),
         [&] { return loose->health == std::max(looseHealth - 30, 0); }},
        {"position answer", Bytes(protocol::PositionAnswerRecord{.object = IdOf(loose), .position = lookAt},
                                  protocol::PositionAnswer),
         [&] { return (loose->position - lookAt).Length() < 1e-4f; }},
        {"flag picked up", Bytes(protocol::PickUpFlagRecord{.character = IdOf(member), .flag = IdOf(loose)},
                                 protocol::PickUpFlag),
         [&] { return loose->owner == member; }},
        {"enters the car", Bytes(protocol::EnterVehicleRecord{.vehicle = IdOf(car), .character = IdOf(member)},
                                 protocol::EnterVehicle),
         [&] { return car->owner == member; }},
        {"leaves the car", Bytes(protocol::ExitVehicleRecord{.character = IdOf(member), .vehicle = IdOf(car), .seat = 1},
                                 protocol::ExitVehicle),
         [&] { return car->owner == nullptr && !car->IsAboard(member); }},
        {"door used", Bytes(protocol::UseOnDoorRecord{.door = IdOf(&door), .character = IdOf(leader), .item = GameObject::NoID},
                            protocol::UseOnDoor),
         [&] { return door.open == 1 && door.moving == 1; }},
        {"move order", Bytes(protocol::SquadMoveOrderRecord{.soldier = IdOf(member), .position = member->position, .value = 1},
                             protocol::SquadMoveOrder),
         [] { return true; }},
        {"formation", Bytes(protocol::FormationRecord{.soldier = IdOf(leader), .formation = 0}, protocol::Formation),
         [] { return true; }},
        {"control switched",
         Bytes(protocol::SwitchMemberRecord{.time = 1, .character = IdOf(leader), .value = 1, .member = IdOf(member)},
               protocol::SwitchMember),
         [&] { return member->controller != Player::kComputer && leader->controller == Player::kComputer; }},
    };
    ASSERT_GT(mission->hud.formationIconCount, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loops.ToClient(c.record).outcome, Outcome::Handled) << loops.AllLines();
        EXPECT_TRUE(c.applied());
    }
    EXPECT_EQ(loops.AllLines(), "");
}

// The host applies a player's record to its own level and passes it on under the remote
// identifier: to the others, or to everybody where the table says so.
TEST_F(ActionRecordsTest, TheHostAppliesAPlayersRecordsAndPassesThemOn)
{
    DoorProp door;
    auto* loose = Carried<WeaponItem>(member);
    ASSERT_NE(loose, nullptr);
    member->DropItem(loose, member->position);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> record;
        std::uint16_t relayedTo; // NoPlayer: everybody
        std::function<bool()> applied;
    };
    const Case cases[] = {
        {"item drawn",
         Bytes(protocol::DrawItemRecord{.character = IdOf(leader), .item = IdOf(grenade), .values = {1, 0}},
               protocol::DrawItem),
         kPlayerSlot, [&] { return leader->GetHeldItem() == grenade; }},
        {"flag picked up", Bytes(protocol::PickUpFlagRecord{.character = IdOf(member), .flag = IdOf(loose)},
                                 protocol::PickUpFlag),
         NoPlayer, [&] { return loose->owner == member; }},
        {"enters the car", Bytes(protocol::EnterVehicleRecord{.vehicle = IdOf(car), .character = IdOf(member)},
                                 protocol::EnterVehicle),
         NoPlayer, [&] { return car->owner == member; }},
        {"leaves the car", Bytes(protocol::ExitVehicleRecord{.character = IdOf(member), .vehicle = IdOf(car), .seat = 1},
                                 protocol::ExitVehicle),
         kPlayerSlot, [&] { return car->owner == nullptr; }},
        {"door used", Bytes(protocol::UseOnDoorRecord{.door = IdOf(&door), .character = IdOf(leader), .item = GameObject::NoID},
                            protocol::UseOnDoor),
         kPlayerSlot, [&] { return door.open == 1; }},
        {"formation", Bytes(protocol::FormationRecord{.soldier = IdOf(leader), .formation = 0}, protocol::Formation),
         kPlayerSlot, [] { return true; }},
        {"move order", Bytes(protocol::SquadMoveOrderRecord{.soldier = IdOf(member), .position = member->position, .value = 0},
                             protocol::SquadMoveOrder),
         kPlayerSlot, [] { return true; }},
        {"object notice", Bytes(protocol::ObjectNoticeRecord{.object = IdOf(car)}, protocol::ObjectNotice), kPlayerSlot,
         [] { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sent.clear();
        std::vector<std::uint8_t> record = c.record;
        EXPECT_EQ(loops.ToHost(record, kPlayerSlot).outcome, Outcome::Handled) << loops.AllLines();
        EXPECT_TRUE(c.applied());
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].bytes, c.record) << "passed on as it came, the seating flag cleared";
        EXPECT_EQ(sent[0].slot, c.relayedTo);
    }
    EXPECT_EQ(loops.AllLines(), "");

    // A question for a position is answered to the asker alone.
    std::vector<std::uint8_t> answers;
    std::uint16_t answeredTo = NoPlayer;
    links.toPlayer = [&](const std::uint8_t* data, std::size_t length, std::uint16_t slot, const protocol::SendParameters&) {
        answers.assign(data, data + length);
        answeredTo = slot;
    };
    FreshDispatchers();
    sent.clear();
    std::vector<std::uint8_t> question = Bytes(protocol::PositionRequestRecord{.object = IdOf(car)}, protocol::PositionRequest);
    EXPECT_EQ(loops.ToHost(question, kOtherSlot).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(answeredTo, kOtherSlot);
    EXPECT_EQ(answers, Bytes(protocol::PositionAnswerRecord{.object = IdOf(car), .position = car->position},
                             protocol::PositionAnswer));
}

// A defeated squad brought back by the host carries its set-up's items again, and every client
// is told of each soldier that came back and where the host put him; a client brings a soldier
// back with his items too, where the host put him, not where he first stood.
TEST_F(ActionRecordsTest, ARespawnedSquadGetsItsItemsAndTheClientsAreTold)
{
    for (int i = 0; i < squad->GetMemberCount(); ++i)
        Kill(squad->GetMember(i));
    ASSERT_FALSE(Armed(member));
    std::vector<std::uint8_t> request = Bytes(protocol::SquadRespawnRecord{.squad = IdOf(squad)}, protocol::SquadRespawn);
    EXPECT_EQ(loops.ToHost(request, kPlayerSlot).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_GT(member->health, 0);
    EXPECT_TRUE(Armed(member)) << "its items come from the squad's set-up";
    int knives = 0;
    for (CarriedItem* item : member->GetInventory())
        knives += std::string(item->name) == "Knife";
    EXPECT_EQ(knives, 1) << "the knife he kept is not made twice";
    const std::size_t members = std::size_t(squad->GetMemberCount());
    ASSERT_EQ(sent.size(), 2 * members + 1);
    for (int i = 0; i < squad->GetMemberCount(); ++i) {
        EXPECT_EQ(sent[std::size_t(i)].bytes, Bytes(protocol::RespawnCharacterRecord{.character = IdOf(squad->GetMember(i))},
                                                    protocol::RespawnCharacter));
        EXPECT_EQ(sent[std::size_t(i)].slot, NoPlayer);
    }
    // Then the squad once more, naming the new items as the host named them.
    handlers::SquadData told;
    std::string reason;
    const std::vector<std::uint8_t>& squadRecord = sent[members].bytes;
    ASSERT_TRUE(handlers::DecodeSquadData(squadRecord.data(), squadRecord.size(), told, reason)) << reason;
    EXPECT_EQ(squadRecord[0], protocol::SquadAdded);
    ASSERT_EQ(told.items.size(), std::size_t(squad->GetMemberCount()));
    for (int i = 0; i < squad->GetMemberCount(); ++i) {
        std::vector<std::uint16_t> carried;
        for (CarriedItem* item : squad->GetMember(i)->GetInventory())
            carried.push_back(IdOf(item));
        EXPECT_EQ(told.items[std::size_t(i)], carried) << "member " << i;
    }

    // Last, each soldier's place.
    for (std::size_t i = 0; i < members; ++i) {
        Player* soldier = squad->GetMember(int(i));
        EXPECT_EQ(sent[members + 1 + i].bytes,
                  Bytes(protocol::PositionAnswerRecord{.object = IdOf(soldier), .position = soldier->position},
                        protocol::PositionAnswer))
            << "member " << i;
        EXPECT_EQ(sent[members + 1 + i].slot, NoPlayer);
    }

    // The client's copy follows the host's word, to the place too: on its own it would bring the
    // soldier back where he first stood, whoever stands there now.
    const Vector3 placed = member->position;
    const Vector3 first = placed + Vector3(20.0f, 0.0f, 20.0f);
    member->SetPosition(first.x, first.y, first.z);
    Kill(member);
    EXPECT_EQ(loops.ToClient(sent[1].bytes).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_EQ(member->health, 100);
    EXPECT_TRUE(Armed(member));
    EXPECT_GT((member->position - placed).Length(), 10.0f);
    EXPECT_EQ(loops.ToClient(sent[members + 2].bytes).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_LT((member->position - placed).Length(), 0.01f);
}

// The two records of a vehicle's state go their own ways: a periodic one that arrives after a
// newer driven one leaves the vehicle where the driven one put it, on a client and on the host.
TEST_F(ActionRecordsTest, AVehiclesStateIsTakenInTheOrderOfItsTimes)
{
    const protocol::DrivenVehicleRecord driven = Driven(4.0f, IdOf(enemy));
    const protocol::PassengerVehicleRecord late = Periodic(Driven(8.0f, IdOf(enemy)));
    EXPECT_EQ(loops.ToClient(Bytes(driven, protocol::DrivenVehicle, kNow - 100)).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_EQ(loops.ToClient(Bytes(late, protocol::PassengerVehicle, kNow - 200)).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_TRUE(Took(driven, kControlForward | kControlLeft)) << "the late periodic state was taken";
    // A newer periodic state is taken.
    EXPECT_EQ(loops.ToClient(Bytes(late, protocol::PassengerVehicle, kNow - 50)).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_TRUE(Took(late, kControlBackward));

    // The host, for the player who drives.
    tank->owner = leader;
    const protocol::DrivenVehicleRecord own = Driven(12.0f, IdOf(leader));
    std::vector<std::uint8_t> first = Bytes(own, protocol::DrivenVehicle, kNow - 10);
    std::vector<std::uint8_t> second = Bytes(Periodic(Driven(16.0f, IdOf(leader))), protocol::PassengerVehicle, kNow - 20);
    EXPECT_EQ(loops.ToHost(first, kPlayerSlot).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_EQ(loops.ToHost(second, kPlayerSlot).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_TRUE(Took(own, kControlForward | kControlLeft));
    tank->owner = nullptr;
}

// Whether this machine hosts is the session's word: a hosting client leaves another player's
// movement to its server even where no server object runs in this process.
TEST_F(ActionRecordsTest, AHostingClientLeavesMovementToItsServer)
{
    handlers::RegisterClientMovement(loops.client, mission->SessionParts(), Program().network->Shell());
    protocol::PlayerMovingRecord moving;
    moving.time = 7;
    moving.keys = 1;
    moving.position = enemy->position + Vector3(30.0f, 0.0f, 0.0f); // far enough to be jumped to at once
    moving.character = IdOf(enemy);
    EXPECT_EQ(loops.ToClient(Bytes(moving, protocol::PlayerMoving), true).outcome, Outcome::Handled) << loops.AllLines();
    Turn(3);
    EXPECT_GT((enemy->position - moving.position).Length(), 10.0f) << "the host's client moved another's character";
}

// Forged and broken records reach the real handlers of both loops: each is dropped with a logged
// reason, changes nothing and goes nowhere; no player moves another slot's soldiers.
TEST_F(ActionRecordsTest, HostileRecordsAreDroppedWithALogLine)
{
    DoorProp door;
    // A soldier of no squad, and the leader of a squad of his own.
    Player* stray = MakeAlly(leader->position + Vector3(5.0f, 0.0f, 0.0f));
    Player* strayLeader = MakeAlly(leader->position + Vector3(-5.0f, 0.0f, 0.0f));
    SquadRoster otherSquad;
    ASSERT_TRUE(otherSquad.AddMember(strayLeader));
    strayLeader->squad = &otherSquad;
    auto* memberWeapon = Carried<WeaponItem>(member);
    ASSERT_NE(memberWeapon, nullptr);
    protocol::RespawnCharacterRecord respawnWithField{.character = IdOf(member)};
    respawnWithField.further[2] = 9;
    struct Case {
        const char* what;
        bool toHost;
        std::vector<std::uint8_t> record;
        const char* reason;
    };
    const Case cases[] = {
        {"another player's soldier brought back", true,
         Bytes(protocol::RespawnCharacterRecord{.character = IdOf(member)}, protocol::RespawnCharacter), "is not player 2's"},
        {"a respawn with a field set", false, Bytes(respawnWithField, protocol::RespawnCharacter), "out of range"},
        {"another player's soldier into a car", true,
         Bytes(protocol::EnterVehicleRecord{.vehicle = IdOf(car), .character = IdOf(member)}, protocol::EnterVehicle),
         "is not player 2's"},
        {"a character for a car", false,
         Bytes(protocol::EnterVehicleRecord{.vehicle = IdOf(leader), .character = IdOf(member)}, protocol::EnterVehicle),
         "not a vehicle"},
        {"an enter flag of 2", true,
         Bytes(protocol::EnterVehicleRecord{.vehicle = IdOf(car), .character = IdOf(member), .flag = 2},
               protocol::EnterVehicle),
         "enter flag 2 out of range"},
        {"out of a car he is not in", false,
         Bytes(protocol::ExitVehicleRecord{.character = IdOf(member), .vehicle = IdOf(car), .seat = 1},
               protocol::ExitVehicle),
         "is not the driver"},
        {"a driver's leaving with seat 0", true,
         Bytes(protocol::ExitVehicleRecord{.character = IdOf(leader), .vehicle = IdOf(car), .seat = 0},
               protocol::ExitVehicle),
         "seat 0 out of range"},
        {"a seat of 7", true,
         Bytes(protocol::ExitVehicleRecord{.character = IdOf(leader), .vehicle = IdOf(car), .seat = 7},
               protocol::ExitVehicle),
         "seat 7 out of range"},
        {"a passenger who is not one", true,
         Bytes(protocol::PassengerLeavesRecord{.character = IdOf(member), .vehicleItem = IdOf(tank)},
               protocol::PassengerLeaves),
         "is not player 2's"},
        {"another player's item taken", true,
         Bytes(protocol::PickUpFlagRecord{.character = IdOf(member), .flag = IdOf(grenade)}, protocol::PickUpFlag),
         "is not player 2's"},
        {"an item another carries", false,
         Bytes(protocol::PickUpFlagRecord{.character = IdOf(member), .flag = IdOf(grenade)}, protocol::PickUpFlag),
         "is carried by another"},
        {"a capture outside a flag game", false,
         Bytes(protocol::FlagCapturedRecord{.character = IdOf(leader), .flag = IdOf(grenade)}, protocol::FlagCaptured),
         "is not a flag of this game"},
        {"another player's capture", true,
         Bytes(protocol::FlagCapturedRecord{.character = IdOf(leader), .flag = IdOf(grenade)}, protocol::FlagCaptured),
         "is not player 2's"},
        {"a character for a door", false,
         Bytes(protocol::UseOnDoorRecord{.door = IdOf(leader), .character = IdOf(leader), .item = GameObject::NoID},
               protocol::UseOnDoor),
         "not a door"},
        {"a door opened with another's key", false,
         Bytes(protocol::UseOnDoorRecord{.door = IdOf(&door), .character = IdOf(leader), .item = IdOf(memberWeapon)},
               protocol::UseOnDoor),
         "is not carried by character"},
        {"another player's door", true,
         Bytes(protocol::UseOnDoorRecord{.door = IdOf(&door), .character = IdOf(leader), .item = GameObject::NoID},
               protocol::UseOnDoor),
         "is not player 2's"},
        {"another's item drawn", false,
         Bytes(protocol::DrawItemRecord{.character = IdOf(leader), .item = IdOf(memberWeapon), .values = {1, 0}},
               protocol::DrawItem),
         "is not carried by character"},
        {"a draw flag of 3", true,
         Bytes(protocol::DrawItemRecord{.character = IdOf(leader), .item = IdOf(grenade), .values = {3, 0}},
               protocol::DrawItem),
         "draw flag 3 out of range"},
        {"control of another squad", false,
         Bytes(protocol::SwitchMemberRecord{.character = IdOf(leader), .value = 0, .member = IdOf(enemy)},
               protocol::SwitchMember),
         "not a squad soldier"},
        {"another player's control", true,
         Bytes(protocol::SwitchMemberRecord{.character = IdOf(leader), .value = 0, .member = IdOf(member)},
               protocol::SwitchMember),
         "is not player 2's"},
        {"a formation beyond the files", false,
         Bytes(protocol::FormationRecord{.soldier = IdOf(leader), .formation = 500}, protocol::Formation),
         "formation 500 out of range"},
        {"another player's formation", true,
         Bytes(protocol::FormationRecord{.soldier = IdOf(leader), .formation = 0}, protocol::Formation), "is not player 2's"},
        {"a move order out of the world", false,
         Bytes(protocol::SquadMoveOrderRecord{.soldier = IdOf(member), .position = Vector3(0.0f, 3.0e7f, 0.0f)},
               protocol::SquadMoveOrder),
         "out of the world"},
        {"another player's move order", true,
         Bytes(protocol::SquadMoveOrderRecord{.soldier = IdOf(member), .position = member->position},
               protocol::SquadMoveOrder),
         "is not player 2's"},
        {"a join to an enemy", false,
         Bytes(protocol::PlayerCommandRecord{.character = IdOf(member), .object = IdOf(enemy)}, protocol::PlayerCommand),
         "not a squad soldier"},
        {"a join to oneself", false,
         Bytes(protocol::PlayerCommandRecord{.character = IdOf(leader), .object = IdOf(leader)}, protocol::PlayerCommand),
         "cannot join itself"},
        {"a join of nobody", false,
         Bytes(protocol::PlayerCommandRecord{.character = unused, .object = IdOf(leader)}, protocol::PlayerCommand),
         "is missing"},
        {"a join to a leader without a squad", false,
         Bytes(protocol::PlayerCommandRecord{.character = IdOf(member), .object = IdOf(stray)}, protocol::PlayerCommand),
         "leads no squad"},
        {"a member taken into another squad", false,
         Bytes(protocol::PlayerCommandRecord{.character = IdOf(member), .object = IdOf(strayLeader)}, protocol::PlayerCommand),
         "is in another squad"},
        {"a join from a client", true,
         Bytes(protocol::PlayerCommandRecord{.character = IdOf(stray), .object = IdOf(leader)}, protocol::PlayerCommand),
         "never reaches the host"},
        {"an attack on nothing", false,
         Bytes(protocol::AIAttackRecord{.soldier = IdOf(enemy), .target = unused, .targetPosition = Vector3(), .aim = {}}, protocol::AIAttack), "is missing"},
        {"a target mode of 4", false,
         Bytes(protocol::AITargetRecord{.soldier = IdOf(enemy), .target = IdOf(leader), .position = Vector3(), .value = 0, .mode = 4}, protocol::AITarget),
         "target mode 4 out of range"},
        {"a carried item's delay", false,
         Bytes(protocol::ObjectValueRecord{.object = IdOf(grenade), .value = 100}, protocol::ObjectValue), "is carried"},
        {"a cower of a day", false,
         Bytes(protocol::SoldierStateRecord{.soldier = IdOf(enemy), .value = 0, .seconds = 86400.0f},
               protocol::SoldierState),
         "cower time"},
        {"an AI position of nobody", false,
         Bytes(protocol::AIPositionRecord{.soldier = unused, .position = leader->position}, protocol::AIPosition),
         "is missing"},
        {"an AI position out of the world", false,
         Bytes(protocol::AIPositionRecord{.soldier = IdOf(enemy), .position = Vector3(0.0f, 0.0f, -2.0e7f)},
               protocol::AIPosition),
         "out of the world"},
        {"an AI wait backwards", false,
         Bytes(protocol::AIPositionRecord{.soldier = IdOf(enemy), .position = enemy->position, .wait = -1.0f},
               protocol::AIPosition),
         "wait -1"},
        {"an AI wait that is not a number", false,
         Bytes(protocol::AIPositionRecord{.soldier = IdOf(enemy), .position = enemy->position, .wait = NAN},
               protocol::AIPosition),
         "not finite"},
        {"blast damage beyond any blast's", false,
         Bytes(protocol::WorldObjectDamageRecord{.object = IdOf(memberWeapon), .damage = 200000, .point = Vector3(),
                                                 .direction = Vector3(0.0f, 1.0f, 0.0f)},
               protocol::WorldObjectDamage),
         "200000"},
        {"blast damage below nothing", false,
         Bytes(protocol::WorldObjectDamageRecord{.object = IdOf(memberWeapon), .damage = -5, .point = Vector3(),
                                                 .direction = Vector3(0.0f, 1.0f, 0.0f)},
               protocol::WorldObjectDamage),
         "-5"},
        {"blast damage to a soldier", false,
         Bytes(protocol::WorldObjectDamageRecord{.object = IdOf(leader), .damage = 50, .point = Vector3(),
                                                 .direction = Vector3(0.0f, 1.0f, 0.0f)},
               protocol::WorldObjectDamage),
         "is no item"},
        {"blast damage along a long direction", false,
         Bytes(protocol::WorldObjectDamageRecord{.object = IdOf(memberWeapon), .damage = 50, .point = Vector3(),
                                                 .direction = Vector3(0.0f, 3.0f, 0.0f)},
               protocol::WorldObjectDamage),
         "direction of length"},
        {"a position of nothing", false,
         Bytes(protocol::PositionAnswerRecord{.object = unused, .position = leader->position}, protocol::PositionAnswer),
         "is missing"},
        {"a notice of nothing", true, Bytes(protocol::ObjectNoticeRecord{.object = unused}, protocol::ObjectNotice),
         "is missing"},
        {"a question for nothing", true,
         Bytes(protocol::PositionRequestRecord{.object = unused}, protocol::PositionRequest), "is missing"},
        {"the host's identifier from another", true,
         Bytes(protocol::DrawItemRecord{.character = IdOf(leader), .item = IdOf(grenade), .values = {1, 0}},
               protocol::DrawItemHost),
         "not from the host's own client"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lines.clear();
        sent.clear();
        const int memberHealth = member->health;
        CarriedItem* held = leader->GetHeldItem();
        const Vector3 at = member->position;
        const int order = member->order;
        std::vector<std::uint8_t> record = c.record;
        const DispatchResult result = c.toHost ? loops.ToHost(record, kOtherSlot) : loops.ToClient(record);
        EXPECT_EQ(result.outcome, Outcome::Refused);
        EXPECT_NE(result.reason.find(c.reason), std::string::npos) << result.reason;
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
        EXPECT_TRUE(sent.empty());
        EXPECT_EQ(member->health, memberHealth);
        EXPECT_EQ(leader->GetHeldItem(), held);
        EXPECT_EQ(member->position, at);
        EXPECT_EQ(member->order, order);
        EXPECT_EQ(member->squad, leader->squad);
        EXPECT_EQ(stray->squad, nullptr);
        EXPECT_EQ(otherSquad.GetMemberCount(), 1);
        EXPECT_EQ(car->owner, nullptr);
        EXPECT_EQ(door.open, 0);
        FreshDispatchers();
    }
}

// A player's drop key: the host drops the item from the player's soldier where he stands and
// passes the record on to every client but the dropper's, whose copy drops the same item there
// too; the host's own client has it from its server already. It lies loose under its own
// identifier on every machine, so a later pick-up names the same item everywhere.
TEST_F(ActionRecordsTest, APlayersDropReachesTheHostAndTheOtherClientsAsTheSameLooseItem)
{
    const std::vector<std::uint8_t> drop = Bytes(protocol::DropItemRecord{.object = IdOf(weapon)}, protocol::DropItem);
    const auto liesAtTheLeadersFeet = [&] {
        const auto& loose = mission->level.looseItems;
        return weapon->owner == nullptr && !leader->OwnsItem(weapon) && leader->GetHeldItem() != weapon &&
               std::find(loose.begin(), loose.end(), weapon) != loose.end() &&
               std::fabs(weapon->position.x - leader->position.x) < 1e-3f &&
               std::fabs(weapon->position.z - leader->position.z) < 1e-3f;
    };
    leader->SelectItem(weapon);
    EXPECT_EQ(loops.ToHost(drop, kPlayerSlot).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_TRUE(liesAtTheLeadersFeet());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, drop);
    EXPECT_EQ(sent[0].slot, kPlayerSlot) << "to every client but the dropper's";
    EXPECT_FALSE(sent[0].toOne);

    // Another client, where the soldier still holds it.
    ASSERT_TRUE(leader->PickUpItem(weapon, true));
    leader->SelectItem(weapon);
    EXPECT_EQ(loops.ToClient(sent[0].bytes).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_TRUE(liesAtTheLeadersFeet());
    EXPECT_EQ(GameObject::GetByID(std::int16_t(IdOf(weapon))), weapon);

    ASSERT_TRUE(leader->PickUpItem(weapon, true));
    EXPECT_EQ(loops.ToClient(sent[0].bytes, true).outcome, Outcome::Handled);
    EXPECT_EQ(weapon->owner, leader) << "the host's own client dropped it twice";
    EXPECT_EQ(loops.AllLines(), "");
}

// A drop the host must not apply: another player's soldier's item, an item nobody carries, one
// whose definition marks it as not droppable, a vehicle its driver sits in (destroying it is the
// host's word alone), or no item at all. Each is refused with a log line, and nothing moves or
// goes on.
TEST_F(ActionRecordsTest, ADropTheSenderMayNotMakeIsRefusedAndTheItemStays)
{
    auto* memberWeapon = Carried<WeaponItem>(member);
    ASSERT_NE(memberWeapon, nullptr);
    member->DropItem(memberWeapon, member->position);
    ItemDefinition marked;
    std::snprintf(marked.name, sizeof marked.name, "%s", grenade->name);
    marked.notDroppable = true;
    const auto lookup = mission->links.findItemDefinition;
    mission->links.findItemDefinition = [&](const char* name) {
        return std::string(name) == marked.name ? &marked : lookup(name);
    };
    // The leader at the wheel of the car, as its driver's own use seats him.
    EXPECT_EQ(loops.ToClient(Bytes(protocol::EnterVehicleRecord{.vehicle = IdOf(car), .character = IdOf(leader)},
                                   protocol::EnterVehicle))
                  .outcome,
              Outcome::Handled)
        << loops.AllLines();
    ASSERT_EQ(car->owner, leader);
    const float armour = car->GetArmor();
    ASSERT_GT(armour, 0.0f);
    struct Case {
        const char* what;
        bool toHost;
        std::uint16_t sender;
        std::uint16_t object;
        const char* reason;
    };
    const Case cases[] = {
        {"another player's soldier's item", true, kOtherSlot, IdOf(weapon), "is not player 2's"},
        {"an item nobody carries", true, kPlayerSlot, IdOf(memberWeapon), "is not carried"},
        {"an item nobody carries, on a client", false, NoPlayer, IdOf(memberWeapon), "is not carried"},
        {"an item marked not droppable", true, kPlayerSlot, IdOf(grenade), "may not be dropped"},
        {"the car he drives", true, kPlayerSlot, IdOf(car), "may not be dropped"},
        {"a soldier for an item", true, kPlayerSlot, IdOf(member), "not an item"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lines.clear();
        sent.clear();
        const std::vector<CarriedItem*> carried = leader->GetInventory();
        const Vector3 lying = memberWeapon->position;
        const std::vector<std::uint8_t> record = Bytes(protocol::DropItemRecord{.object = c.object}, protocol::DropItem);
        const DispatchResult result = c.toHost ? loops.ToHost(record, c.sender) : loops.ToClient(record);
        EXPECT_EQ(result.outcome, Outcome::Refused);
        EXPECT_NE(result.reason.find(c.reason), std::string::npos) << result.reason;
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(sent.empty());
        EXPECT_EQ(leader->GetInventory(), carried);
        EXPECT_EQ(car->owner, leader);
        EXPECT_EQ(car->GetArmor(), armour);
        EXPECT_EQ(memberWeapon->owner, nullptr);
        EXPECT_EQ(memberWeapon->position, lying);
        FreshDispatchers();
    }
    mission->links.findItemDefinition = lookup;
    EXPECT_EQ(loops.ToClient(Bytes(protocol::ExitVehicleRecord{.character = IdOf(leader), .vehicle = IdOf(car), .seat = 1},
                                   protocol::ExitVehicle))
                  .outcome,
              Outcome::Handled)
        << loops.AllLines();
}

// Another player's squad member runs its AI on every machine: a standing member's record brings,
// beside its place, the destination its own machine gives it, so that here it heads there too
// rather than walking off the place just received. A moving member's record has none, and a
// destination that is no place is not taken.
TEST_F(ActionRecordsTest, AStandingSquadMembersRecordSetsWhereItHeads)
{
    handlers::RegisterClientMovement(loops.client, mission->SessionParts(), Program().network->Shell());
    const Vector3 ownDestination = member->destination.destination;
    const Vector3 elsewhere = member->position + Vector3(12.0f, 0.0f, -7.0f);
    const float notANumber = std::nanf("");
    struct Case {
        const char* what;
        std::vector<std::uint8_t> record;
        Outcome outcome;
        Vector3 expected;
    };
    std::uint32_t time = 100;
    auto standing = [&](const Vector3& second) {
        return Bytes(protocol::SquadMemberUpdateRecord{
                         .time = ++time, .position = member->position, .soldier = IdOf(member), .second = second},
                     protocol::SquadMemberUpdate);
    };
    const Case cases[] = {
        {"a moving member", Bytes(protocol::SquadMemberMoveRecord{.time = ++time, .position = member->position,
                                                                  .soldier = IdOf(member)},
                                  protocol::SquadMemberMove),
         Outcome::Handled, ownDestination},
        {"a standing member", standing(elsewhere), Outcome::Handled, elsewhere},
        {"no place", standing(Vector3(notANumber, 0.0f, 0.0f)), Outcome::Refused, elsewhere},
        {"out of any map", standing(Vector3(0.0f, 0.0f, 3.0e7f)), Outcome::Handled, elsewhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loops.ToClient(c.record).outcome, c.outcome) << loops.AllLines();
        EXPECT_LT((member->destination.destination - c.expected).Length(), 0.01f);
    }
    EXPECT_EQ(int(member->destination.replan), 1) << "a new destination is planned afresh";
}

namespace {

struct HostRole : NetworkRoleSource {
    NetworkRole Role() const override { return NetworkRole::Host; }
};

} // namespace

// The host's AI soldier as the host's session sends it: on a client the soldier stands where the
// host has it, looks the host's way and waits as long; a later record of the same soldier that
// arrives before an earlier one leaves it where the later one put it.
TEST_F(ActionRecordsTest, TheHostsSessionPlacesItsAISoldierOnAClient)
{
    RecordingTransport transport;
    const HostRole hosting;
    GameSession host(transport, hosting);
    const Vector3 there = enemy->position + Vector3(30.0f, 0.0f, 0.0f);
    transport.now = kNow - 100;
    host.Send(protocol::AIPositionRecord{.soldier = std::uint16_t(IdOf(enemy)), .pitch = 64, .yaw = 96, .position = there,
                                         .wait = 2.5f},
              protocol::Direction::ClientsNear(there));
    transport.now = kNow - 200;
    host.Send(protocol::AIPositionRecord{.soldier = std::uint16_t(IdOf(enemy)), .position = enemy->position},
              protocol::Direction::ClientsNear(enemy->position));
    ASSERT_EQ(transport.sent.size(), 2u);

    const DispatchResult result = loops.ToClient(transport.sent[0].bytes);
    EXPECT_EQ(result.outcome, Outcome::Handled) << result.reason;
    EXPECT_LT((enemy->position - there).Length(), 1e-3f);
    EXPECT_EQ(soldier->waitTimer, 2.5f);
    EXPECT_NEAR(enemy->GetYaw(), protocol::YawFromByte(96), 1e-5f);
    EXPECT_NEAR(enemy->GetPitch(), protocol::PitchFromByte(64), 1e-5f);

    loops.ToClient(transport.sent[1].bytes);
    EXPECT_LT((enemy->position - there).Length(), 1e-3f) << "the older record moved the soldier back";
    EXPECT_EQ(soldier->waitTimer, 2.5f);
}

// The host's session tells the clients a brought-back soldier's squad again through the roster it
// was handed, and where each of its members stands; a session without a roster tells only the
// soldier.
TEST_F(ActionRecordsTest, TheHostsSessionTellsTheSquadOfABroughtBackSoldierThroughItsRoster)
{
    const HostRole hosting;
    const protocol::RespawnCharacterRecord respawn{.character = IdOf(member)};
    struct Case {
        const char* name;
        const SessionRoster* roster;
        std::size_t records;
    };
    const std::size_t places = std::size_t(squad->GetMemberCount());
    for (const Case& c : {Case{"with the roster", &mission->squads, 2 + places}, Case{"without one", nullptr, 1}}) {
        RecordingTransport transport;
        GameSession host(transport, hosting, c.roster);
        host.Send(respawn, protocol::Direction::Clients());
        ASSERT_EQ(transport.sent.size(), c.records) << c.name;
        if (c.records < 2)
            continue;
        handlers::SquadData told;
        std::string reason;
        const std::vector<std::uint8_t>& squadRecord = transport.sent[1].bytes;
        ASSERT_TRUE(handlers::DecodeSquadData(squadRecord.data(), squadRecord.size(), told, reason)) << reason;
        EXPECT_EQ(squadRecord[0], protocol::SquadAdded);
        EXPECT_EQ(told.items.size(), std::size_t(squad->GetMemberCount()));
        for (std::size_t i = 0; i < places; ++i)
            EXPECT_EQ(transport.sent[2 + i].bytes[0], protocol::PositionAnswer) << i;
    }
}
