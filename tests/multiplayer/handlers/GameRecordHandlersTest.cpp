// The game-record handlers of both receive loops on the demo mission of the real program, started
// in this process: each record applied to the running level on a client and on the host, what the
// host passes on and to whom, and the hostile records each handler drops with a log line.
#include "tests/multiplayer/handlers/GameRecordFixture.h"
#include "mission/MissionState.h"
#include "multiplayer/RemoteProcedures.h"

// Each record a client takes from the host, applied to its running level.
TEST_F(GameRecordHandlersTest, AClientAppliesEachRecordToItsRunningLevel)
{
    // Postures: a step each way, and the host's own word for a character it decides.
    ASSERT_EQ(enemy->posture, Character::Standing);
    // A posture-next of value 0 moves the standing enemy one step down.
    EXPECT_EQ(loops.ToClient(Bytes(protocol::PostureNextRecord{.character = IdOf(enemy), .value = 0}, protocol::PostureNext))
                  .outcome,
              Outcome::Handled);
    EXPECT_EQ(enemy->posture, Character::Crouching);
    // The next steps come while the first one's action still runs: the sender decided them.
    loops.ToClient(Bytes(protocol::PosturePreviousRecord{.character = IdOf(enemy), .value = 1}, protocol::PosturePrevious));
    // Previous from crouching goes back to standing. Set-posture 2 is prone, and 3 is refused as
    // out of range in the hostile cases.
    EXPECT_EQ(enemy->posture, Character::Standing);
    loops.ToClient(Bytes(protocol::SetPostureRecord{.character = IdOf(enemy), .posture = 2}, protocol::SetPosture));
    EXPECT_EQ(enemy->posture, Character::Prone);

    // Health, damage in both forms.
    loops.ToClient(Bytes(protocol::HealthRecord{.object = IdOf(member), .health = 64}, protocol::Health));
    // The client takes the health as given; 101 is refused in the hostile cases.
    EXPECT_EQ(member->health, 64);
    const int before = enemy->health;
    loops.ToClient(Bytes(protocol::DamageRecord{.amount = 10, .victim = IdOf(enemy), .attacker = IdOf(leader)}, protocol::Damage));
    // Damage subtracts its amount. The enemy loses 10 here and 5 more from the report below,
    // ending at before minus 15.
    EXPECT_EQ(enemy->health, before - 10);
    protocol::DamageReportRecord hit;
    hit.victim = IdOf(enemy);
    hit.hitPosition = enemy->position;
    hit.hitDirection = Vector3(0.0f, 0.0f, 1.0f);
    hit.amount = 5;
    hit.attacker = IdOf(leader);
    // The report names no weapon object, only a name, and its amount still applies.
    hit.weapon = GameObject::NoID;
    hit.weaponName.value = "Unknown";
    loops.ToClient(Bytes(hit, protocol::DamageReport));
    EXPECT_EQ(enemy->health, before - 15);

    // Items: the held item and a reload.
    auto* weapon = Carried<WeaponItem>(leader);
    ASSERT_NE(weapon, nullptr);
    // An item of NoID empties the hand.
    loops.ToClient(Bytes(protocol::SelectItemRecord{.character = IdOf(leader), .item = GameObject::NoID}, protocol::SelectItem));
    EXPECT_EQ(leader->GetHeldItem(), nullptr);
    loops.ToClient(Bytes(protocol::SelectItemRecord{.character = IdOf(leader), .item = IdOf(weapon)}, protocol::SelectItem,
                   kNow - 500));
    EXPECT_EQ(leader->GetHeldItem(), weapon);
    // The mode pair reads as cartridges then magazines: {3, 1} leaves one magazine, and 255
    // cartridges below are cut to the magazine's capacity.
    loops.ToClient(Bytes(protocol::WeaponModeRecord{.character = IdOf(leader), .item = IdOf(weapon), .mode = {3, 1}},
                   protocol::WeaponMode));
    EXPECT_EQ(weapon->GetMagazines(), 1);
    // More cartridges than the magazine holds fill it, no more.
    loops.ToClient(Bytes(protocol::WeaponModeRecord{.character = IdOf(leader), .item = IdOf(weapon), .mode = {255, 1}},
                   protocol::WeaponMode));
    EXPECT_EQ(weapon->GetCartridges(), weapon->GetMagazineCapacity());

    // Squad orders.
    loops.ToClient(Bytes(protocol::HoldFireRecord{.soldier = IdOf(member)}, protocol::HoldFire));
    EXPECT_EQ(member->fireMode, HoldFire);
    loops.ToClient(Bytes(protocol::FireAtWillRecord{.soldier = IdOf(member)}, protocol::FireAtWill));
    EXPECT_EQ(member->fireMode, FireAtWill);
    loops.ToClient(Bytes(protocol::HoldPositionRecord{.soldier = IdOf(member)}, protocol::HoldPosition));
    EXPECT_EQ(member->order, OrderHoldPosition);
    loops.ToClient(Bytes(protocol::FollowRecord{.soldier = IdOf(member), .leader = IdOf(leader), .value = 1}, protocol::Follow));
    EXPECT_EQ(member->order, OrderFollow);
    // A target order changes the fire mode, not the order.
    loops.ToClient(Bytes(protocol::SquadTargetRecord{.soldier = IdOf(member), .target = IdOf(enemy)}, protocol::SquadTarget));
    EXPECT_EQ(member->fireMode, AttackOrderedTarget);

    // An explosive that went off.
    auto* charge = Carried<RemoteExplosiveItem>(leader);
    ASSERT_NE(charge, nullptr);
    // The record names the carried charge itself, and the client marks that item as gone off.
    loops.ToClient(Bytes(protocol::ExplosiveRemovedRecord{.object = IdOf(charge)}, protocol::ExplosiveRemoved));
    EXPECT_TRUE(charge->HasGoneOff());

    // A death: the body falls, the killer's player gets the kill, the line names both, and a death
    // dealt by a vehicle (weapon kind 1) says so.
    const int kills = mission->roster.GetKills(kPlayerSlot);
    protocol::DeathRecord death;
    death.victim = IdOf(enemy);
    death.killer = IdOf(leader);
    // Kind 1 is a vehicle, so the line says "with a vehicle" even though the weapon name matches
    // no item; kind 2 is refused in the hostile cases.
    death.weaponKind = 1;
    death.weaponName.value = "NoSuchWeapon";
    Application* application = Application::Instance();
    // Cleared so that the last notice is this death's line.
    application->ClearMessages();
    EXPECT_EQ(loops.ToClient(Bytes(death, protocol::Death)).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_LE(enemy->health, 0);
    // The kill counts for kPlayerSlot because the leader's squad was given that slot in setup.
    EXPECT_EQ(mission->roster.GetKills(kPlayerSlot), kills + 1);
    ASSERT_FALSE(application->GetNotices().empty());
    EXPECT_EQ(application->GetNotices().back().text,
              handlers::KillName(Program().network->Shell(), leader) + " killed Enemy soldier with a vehicle");
    // No handler logged anything for any record in this test.
    EXPECT_EQ(loops.AllLines(), "");
}

TEST_F(GameRecordHandlersTest, AHostingClientLeavesRelayedRecordsToItsServerButAppliesReports)
{
    // The true argument marks the client as the host's own, which leaves relayed records to its
    // server.
    loops.ToClient(Bytes(protocol::PostureNextRecord{.character = IdOf(enemy), .value = 0}, protocol::PostureNext), true);
    EXPECT_EQ(enemy->posture, Character::Standing) << "the host's server applied it when it came";
    loops.ToClient(Bytes(protocol::HoldFireRecord{.soldier = IdOf(member)}, protocol::HoldFire), true);
    // Hold-fire is left to the server too, so the mission's starting fire-at-will mode stands.
    EXPECT_EQ(member->fireMode, FireAtWill);
    // Nobody applied a report before it came back from the server, the host's own world neither.
    const int before = enemy->health;
    // A damage report is the exception: even the host's own client applies it, so the enemy loses
    // 7.
    loops.ToClient(Bytes(protocol::DamageRecord{.amount = 7, .victim = IdOf(enemy), .attacker = IdOf(leader)}, protocol::Damage),
             true);
    EXPECT_EQ(enemy->health, before - 7);
}

// The host applies a player's record to its own level and passes it on under the remote
// identifier to every other client, or to every client where the table says so.
TEST_F(GameRecordHandlersTest, TheHostAppliesAPlayersRecordsAndPassesThemOn)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> record;
        std::uint16_t relayedTo; // NoPlayer: everybody
        // Checks the host's level after the dispatch.
        std::function<bool()> applied;
    };
    auto* weapon = Carried<WeaponItem>(leader);
    ASSERT_NE(weapon, nullptr);
    auto* charge = Carried<RemoteExplosiveItem>(leader);
    ASSERT_NE(charge, nullptr);
    // Every record comes from kPlayerSlot, whose squad holds the leader and the member, so each
    // ownership check passes.
    const Case cases[] = {
        {"posture next", Bytes(protocol::PostureNextRecord{.character = IdOf(leader), .value = 0}, protocol::PostureNext),
         kPlayerSlot, [&] { return leader->posture == Character::Crouching; }},
        {"select item",
         Bytes(protocol::SelectItemRecord{.character = IdOf(leader), .item = IdOf(weapon)}, protocol::SelectItem, kNow),
         kPlayerSlot, [&] { return leader->GetHeldItem() == weapon; }},
        {"ammunition",
         Bytes(protocol::WeaponModeRecord{.character = IdOf(leader), .item = IdOf(weapon), .mode = {2, 0}},
               protocol::WeaponMode),
         kPlayerSlot, [&] { return weapon->GetMagazines() == 0; }},
        {"hold fire", Bytes(protocol::HoldFireRecord{.soldier = IdOf(member)}, protocol::HoldFire), kPlayerSlot,
         [&] { return member->fireMode == HoldFire; }},
        {"attack", Bytes(protocol::SquadTargetRecord{.soldier = IdOf(member), .target = IdOf(enemy)}, protocol::SquadTarget),
         kPlayerSlot, [&] { return member->fireMode == AttackOrderedTarget; }},
        // The asker's own machine waits for the host's word.
        {"explosive", Bytes(protocol::ExplosiveRemovedRecord{.object = IdOf(charge)}, protocol::ExplosiveRemoved),
         NoPlayer, [&] { return charge->HasGoneOff(); }},
        // Reports are only checked here: every client applies them, the host's own too.
        {"damage",
         Bytes(protocol::DamageRecord{.amount = 9, .victim = IdOf(enemy), .attacker = IdOf(leader)}, protocol::Damage),
         NoPlayer, [&] { return enemy->health == 100; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sent.clear();
        // Reset before every case so the damage case can show health still at 100, not 91, after
        // the host only checked it.
        enemy->health = 100;
        // Passed as a copy, so the case's own bytes stay the expected relay whatever ToHost does
        // to its argument.
        std::vector<std::uint8_t> record = c.record;
        EXPECT_EQ(loops.ToHost(record, kPlayerSlot).outcome, Outcome::Handled) << loops.AllLines();
        EXPECT_TRUE(c.applied());
        ASSERT_EQ(sent.size(), 1u);
        // Passed on byte for byte, with the identifier and time unchanged.
        EXPECT_EQ(sent[0].bytes, c.record);
        EXPECT_EQ(sent[0].slot, c.relayedTo);
    }
    EXPECT_EQ(loops.AllLines(), "");
}

// The host identifier comes from the host's own client only: renamed and passed on, not applied
// twice; from anybody else it is dropped.
TEST_F(GameRecordHandlersTest, TheHostIdentifierIsTakenOnlyFromTheHostsOwnClient)
{
    std::vector<std::uint8_t> own = Bytes(protocol::HoldFireRecord{.soldier = IdOf(member)}, protocol::HoldFireHost);
    EXPECT_EQ(loops.ToHost(own, kOwnSlot).outcome, Outcome::Handled);
    EXPECT_EQ(member->fireMode, FireAtWill) << "its own client applied it already";
    ASSERT_EQ(sent.size(), 1u);
    // Passed on under the plain identifier.
    EXPECT_EQ(sent[0].bytes[0], protocol::HoldFire);
    EXPECT_EQ(sent[0].slot, kOwnSlot);

    sent.clear();
    std::vector<std::uint8_t> forged = Bytes(protocol::HoldFireRecord{.soldier = IdOf(member)}, protocol::HoldFireHost);
    // The same record from kOtherSlot, which is not the host's own client.
    const DispatchResult result = loops.ToHost(forged, kOtherSlot);
    EXPECT_EQ(result.outcome, Outcome::Refused);
    EXPECT_NE(result.reason.find("not from the host's own client"), std::string::npos) << result.reason;
    EXPECT_TRUE(sent.empty());
    // The refused buffer still holds the host identifier it came with.
    EXPECT_EQ(forged[0], protocol::HoldFireHost);
}

// Hostile records reach the real handlers of both loops: each is dropped with a logged reason,
// changes nothing and goes nowhere.
TEST_F(GameRecordHandlersTest, HostileRecordsAreDroppedWithALogLine)
{
    auto* weapon = Carried<WeaponItem>(leader);
    auto* memberWeapon = Carried<WeaponItem>(member);
    auto* grenade = Carried<GrenadeItem>(leader);
    ASSERT_NE(grenade, nullptr);
    ASSERT_NE(weapon, nullptr);
    ASSERT_NE(memberWeapon, nullptr);
    // Searches upward from 30000 for an identifier no object holds, so the lookup fails for a
    // known reason.
    std::uint16_t unused = 30000;
    while (GameObject::GetByID(std::int16_t(unused)))
        ++unused;
    std::vector<std::uint8_t> shortPosture =
        Bytes(protocol::PostureNextRecord{.character = IdOf(leader), .value = 0}, protocol::PostureNext);
    // One byte short: the reason reports 8 bytes against the 9 of a posture record.
    shortPosture.pop_back();
    std::vector<std::uint8_t> longDamage =
        Bytes(protocol::DamageRecord{.amount = 1, .victim = IdOf(enemy), .attacker = IdOf(leader)}, protocol::Damage);
    // One byte long: 8 bytes against the 7 of a damage record.
    longDamage.push_back(0);
    // The victim is the member of kPlayerSlot's squad, so kOtherSlot may not report the death.
    protocol::DeathRecord otherDeath;
    otherDeath.victim = IdOf(member);
    otherDeath.killer = IdOf(enemy);
    struct Case {
        const char* what;
        bool toHost;
        std::vector<std::uint8_t> record;
        const char* reason;
    };
    // The host cases come from kOtherSlot, which owns none of the squad; the client cases come
    // from the host. For the fast turn, the ownership refusal comes before any check of the rate.
    const Case cases[] = {
        {"a short record", true, shortPosture, "8 bytes, not 9"},
        {"a long record", false, longDamage, "8 bytes, not 7"},
        {"an unresolved character", true,
         Bytes(protocol::PostureNextRecord{.character = unused, .value = 0}, protocol::PostureNext), "is missing"},
        {"an item for a character", false,
         Bytes(protocol::ExplosiveRemovedRecord{.object = IdOf(leader)}, protocol::ExplosiveRemoved), "not an explosive"},
        {"a character for a squad soldier", true,
         Bytes(protocol::HoldFireRecord{.soldier = IdOf(enemy)}, protocol::HoldFire), "not a squad soldier"},
        {"another character's weapon", false,
         Bytes(protocol::WeaponModeRecord{.character = IdOf(leader), .item = IdOf(memberWeapon), .mode = {0, 0}},
               protocol::WeaponMode),
         "is not carried by character"},
        {"a posture out of range", false,
         Bytes(protocol::SetPostureRecord{.character = IdOf(enemy), .posture = 3}, protocol::SetPosture), "out of range"},
        {"health above 100", false, Bytes(protocol::HealthRecord{.object = IdOf(member), .health = 101}, protocol::Health),
         "above 100"},
        {"another player's soldier ordered", true,
         Bytes(protocol::HoldPositionRecord{.soldier = IdOf(member)}, protocol::HoldPosition), "is not player 2's"},
        {"another player's posture", true,
         Bytes(protocol::PostureNextRecord{.character = IdOf(leader), .value = 0}, protocol::PostureNext),
         "is not player 2's"},
        {"another player's soldier's death", true, Bytes(otherDeath, protocol::Death), "is not player 2's"},
        {"a death by weapon kind 2", false,
         [&] {
             protocol::DeathRecord death;
             death.victim = IdOf(enemy);
             death.killer = IdOf(leader);
             // Past kind 1, the vehicle kind the client accepts.
             death.weaponKind = 2;
             return Bytes(death, protocol::Death);
         }(),
         "weapon kind 2 out of range"},
        {"a hit with weapon flags 2", false,
         [&] {
             protocol::DamageReportRecord hit;
             hit.victim = IdOf(enemy);
             hit.amount = 500;
             hit.attacker = IdOf(leader);
             hit.weapon = GameObject::NoID;
             // Refused on the flags, although 500 would also be a large amount.
             hit.flags = 2;
             return Bytes(hit, protocol::DamageReport);
         }(),
         "weapon flags 2 out of range"},
        {"damage between others", true,
         Bytes(protocol::DamageRecord{.amount = 50, .victim = IdOf(enemy), .attacker = IdOf(leader)}, protocol::Damage),
         "nor attacker"},
        {"another player's soldier's stamina", true,
         Bytes(protocol::PlayerViewRecord{.character = IdOf(member), .flag = 1}, protocol::PlayerView), "is not player 2's"},
        {"a character for a door", false,
         Bytes(protocol::DoorStateRecord{.door = IdOf(leader), .state = {1, 0, 0}, .value = 0}, protocol::DoorState),
         "not a door"},
        {"a trigger state 2", true, Bytes(protocol::TriggerStateRecord{.state = 2, .trigger = 4}, protocol::TriggerState),
         "out of range"},
        {"an unknown destroyable", false,
         Bytes(protocol::ObjectDestroyedRecord{.object = 9999}, protocol::ObjectDestroyed), "destroyable 9999 is missing"},
        {"a character for an alarm", true,
         Bytes(protocol::AlarmRecord{.alarm = IdOf(leader), .value = 1, .time = 0}, protocol::Alarm), "not an alarm"},
        {"a turn too fast to be true", true,
         [&] {
             protocol::UseItemRecord fast;
             fast.character = IdOf(leader);
             fast.item = IdOf(weapon);
             fast.yawRate = 1000.0f;
             return Bytes(fast, protocol::UseItem);
         }(),
         "is not player 2's"},
        {"a grenade held for ever", false,
         Bytes(protocol::GrenadeThrownRecord{.thrower = IdOf(leader), .grenade = IdOf(grenade), .value = 0x7FC00000},
               protocol::GrenadeThrown),
         "hold time nan s out of range"},
        {"another player's timed charge", true,
         Bytes(protocol::PlaceTimedExplosiveRecord{.placer = IdOf(member), .value = 0, .explosive = IdOf(memberWeapon),
                                                   .timer = 10.0f},
               protocol::TimedExplosive),
         "is not player 2's"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lines.clear();
        sent.clear();
        // Taken before each dispatch, so the checks after it show that the refused record changed
        // none of these.
        const int posture = leader->posture, enemyHealth = enemy->health, memberHealth = member->health;
        const int fireMode = member->fireMode, order = member->order;
        std::vector<std::uint8_t> record = c.record;
        const DispatchResult result = c.toHost ? loops.ToHost(record, kOtherSlot) : loops.ToClient(record);
        EXPECT_EQ(result.outcome, Outcome::Refused);
        EXPECT_NE(result.reason.find(c.reason), std::string::npos) << result.reason;
        // Exactly one log line for each refusal, and it carries the same reason.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
        EXPECT_TRUE(sent.empty());
        EXPECT_EQ(leader->posture, posture);
        EXPECT_EQ(enemy->health, enemyHealth);
        EXPECT_EQ(member->health, memberHealth);
        EXPECT_EQ(member->fireMode, fireMode);
        EXPECT_EQ(member->order, order);
        // The dispatcher logs each identifier's refusals once: a fresh start for the next case.
        FreshDispatchers();
    }
}

// A client's timed charge is placed by the host, which tells everybody the bomb's identifier and
// the time left; a client places the same bomb under that identifier.
TEST_F(GameRecordHandlersTest, TimedChargesArePlacedByTheHostAndCopiedByTheClients)
{
    auto* timed = Carried<TimedChargeItem>(member);
    ASSERT_NE(timed, nullptr);
    // In a network game even the host's own charge waits for its server's word.
    mission->session.SetRole(NetworkRole::Host);
    member->SelectItem(timed);
    // A host in a network game lays no bomb here, so the member still owns the charge.
    timed->BeginUse(false);
    EXPECT_EQ(Bombs(), 0);
    EXPECT_EQ(timed->owner, member);

    // Stamped 2000 before kNow, so the 10 s timer becomes 8 on the bomb and in the broadcast.
    std::vector<std::uint8_t> request = Bytes(
        protocol::PlaceTimedExplosiveRecord{.placer = IdOf(member), .value = 0, .explosive = IdOf(timed), .timer = 10.0f},
        protocol::TimedExplosive, kNow - 2000);
    ASSERT_EQ(loops.ToHost(request, kPlayerSlot).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_EQ(Bombs(), 1);
    EXPECT_TRUE(timed->Placed());
    EXPECT_EQ(timed->owner, nullptr);
    ASSERT_EQ(sent.size(), 1u);
    // NoPlayer, so the placed word goes to every client, the asker's too.
    EXPECT_EQ(sent[0].slot, NoPlayer);
    const auto placed = handlertest::Decoded<protocol::TimedExplosivePlacedRecord>(sent[0].bytes);
    EXPECT_FLOAT_EQ(placed.timer, 8.0f) << "the two seconds on the way are taken off";
    EXPECT_EQ(placed.explosive, IdOf(timed));
    TimedBomb* bomb = nullptr;
    // Keeps the last timed bomb among the projectiles, which Bombs has shown to be the only one.
    for (Bullet* projectile : mission->level.projectiles)
        if (auto* found = dynamic_cast<TimedBomb*>(projectile))
            bomb = found;
    ASSERT_NE(bomb, nullptr);
    // The broadcast names the bomb's network identifier so that clients create theirs under it.
    EXPECT_EQ(placed.bomb, bomb->NetworkID());
    EXPECT_FLOAT_EQ(bomb->Clock().timeLeft, 8.0f);

    // A second request for the charge laid already is refused.
    sent.clear();
    std::vector<std::uint8_t> again = request;
    // The charge is placed already, so nothing is sent.
    EXPECT_EQ(loops.ToHost(again, kPlayerSlot).outcome, Outcome::Refused);
    EXPECT_TRUE(sent.empty());

}

TEST_F(GameRecordHandlersTest, AClientPlacesTheHostsBombUnderTheHostsIdentifier)
{
    auto* timed = Carried<TimedChargeItem>(member);
    ASSERT_NE(timed, nullptr);
    // Searches upward from 31000 for an identifier no object holds, for the host's bomb to take.
    std::uint16_t free = 31000;
    while (GameObject::GetByID(std::int16_t(free)))
        ++free;
    // Timer 6 stamped 1000 before kNow leaves 5 seconds on the client's bomb.
    const std::vector<std::uint8_t> word = Bytes(protocol::TimedExplosivePlacedRecord{.placer = IdOf(member),
                                                                                      .value = 0,
                                                                                      .explosive = IdOf(timed),
                                                                                      .timer = 6.0f,
                                                                                      .bomb = free},
                                                 protocol::TimedExplosive, kNow - 1000);
    ASSERT_EQ(loops.ToClient(word).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_TRUE(timed->Placed());
    EXPECT_EQ(timed->owner, nullptr);
    EXPECT_EQ(Bombs(), 1);
    EXPECT_NE(GameObject::GetByID(std::int16_t(free)), nullptr) << "the bomb took the host's identifier";
    for (Bullet* projectile : mission->level.projectiles)
        if (auto* bomb = dynamic_cast<TimedBomb*>(projectile))
            EXPECT_FLOAT_EQ(bomb->Clock().timeLeft, 5.0f);
    // The same word again, or one whose bomb identifier is taken, places nothing more.
    EXPECT_EQ(loops.ToClient(word).outcome, Outcome::Refused);
    EXPECT_EQ(Bombs(), 1);
}

// The map's things: an alarm sounds, a trigger fires and a destroyable object goes, on a client by
// the host's word and on the host by a player's, who hears of the alarm too.
TEST_F(GameRecordHandlersTest, AlarmsTriggersAndDestroyedObjectsFollowTheRecords)
{
    ASSERT_NE(FirstAlarm(), nullptr);
    AlarmState* alarm = FirstAlarm()->state.get();
    ASSERT_NE(alarm, nullptr);
    const std::vector<std::uint8_t> sound = Bytes(protocol::AlarmRecord{.alarm = IdOf(alarm), .value = 1, .time = kNow},
                                                  protocol::Alarm);
    // On a client, the host's word sounds the alarm.
    EXPECT_EQ(loops.ToClient(sound).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_GT(alarm->timer, 0.0f);
    // Reset so that the host's own handling has to sound it again.
    alarm->timer = 0.0f;
    std::vector<std::uint8_t> asked = sound;
    EXPECT_EQ(loops.ToHost(asked, kPlayerSlot).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_GT(alarm->timer, 0.0f);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].slot, protocol::NoPlayer) << "the puller hears of his alarm from the host, as the others do";

    TriggerProp* trigger = FindTrigger(4);
    ASSERT_NE(trigger, nullptr);
    // The client sets trigger 4 on the host's word.
    loops.ToClient(Bytes(protocol::TriggerStateRecord{.state = 1, .trigger = 4}, protocol::TriggerState));
    EXPECT_TRUE(trigger->triggered);
    sent.clear();
    std::vector<std::uint8_t> cleared = Bytes(protocol::TriggerStateRecord{.state = 0, .trigger = 4}, protocol::TriggerState);
    EXPECT_EQ(loops.ToHost(cleared, kPlayerSlot).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_FALSE(trigger->triggered);
    ASSERT_EQ(sent.size(), 1u);
    // Passed on with kPlayerSlot, unlike the alarm, which goes to NoPlayer.
    EXPECT_EQ(sent[0].slot, kPlayerSlot);

    DestroyableProp* destroyable = nullptr;
    // Takes the first destroyable prop not destroyed yet.
    for (DestroyableProp* prop : DestroyablePropList())
        if (prop->IsDestroyable() && !prop->destroyed && !destroyable)
            destroyable = prop;
    ASSERT_NE(destroyable, nullptr);
    const std::vector<std::uint8_t> gone = Bytes(
        protocol::ObjectDestroyedRecord{.object = std::uint16_t(destroyable->number), .other = IdOf(leader)},
        protocol::ObjectDestroyed);
    EXPECT_EQ(loops.ToClient(gone).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_TRUE(destroyable->destroyed);
    // A second word for the same prop is refused.
    const DispatchResult again = loops.ToClient(gone);
    EXPECT_EQ(again.outcome, Outcome::Refused);
    EXPECT_NE(again.reason.find("destroyed already"), std::string::npos) << again.reason;
}

// An item used on another machine: the user takes the item in hand, stands and looks where the
// record says and uses it; the end of the use follows. A grenade leaves the hand after its hold.
TEST_F(GameRecordHandlersTest, ItemsAreUsedAndGrenadesThrownAsTheirUserDid)
{
    auto* weapon = Carried<WeaponItem>(member);
    ASSERT_NE(weapon, nullptr);
    protocol::UseItemRecord use;
    // Stamped a second before kNow, so the 0.25 rate turns the user by 0.25 rad more than the yaw
    // byte.
    use.time = kNow - 1000;
    use.character = IdOf(member);
    use.item = IdOf(weapon);
    use.pitch = protocol::PitchToByte(0.0f);
    use.yaw = protocol::YawToByte(0.5f);
    use.yawRate = 0.25f; // a quarter radian a second, for the second on the way
    use.position = member->position;
    // Six values: a point two above the member, then what appears to be a direction along z.
    use.shot = {member->position.x, member->position.y + 2.0f, member->position.z, 0.0f, 0.0f, 2.0f};
    ASSERT_EQ(loops.ToClient(Bytes(use, protocol::UseItem)).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_EQ(member->GetHeldItem(), weapon);
    EXPECT_TRUE(weapon->IsInUse());
    EXPECT_NEAR(member->GetYaw(), protocol::YawFromByte(use.yaw) + 0.25f, 1e-3f);
    EXPECT_FALSE(GetRemoteShot().pending) << "the shot is spent by the use";
    // Ends the use that the record above began.
    loops.ToClient(Bytes(protocol::EndUseItemRecord{.character = IdOf(member), .item = IdOf(weapon)}, protocol::EndUseItem));
    EXPECT_FALSE(weapon->IsInUse());

    // On the host from the player who leads the soldier, and on to the others.
    std::vector<std::uint8_t> fromPlayer = Bytes(use, protocol::UseItem, kNow - 500);
    ASSERT_EQ(loops.ToHost(fromPlayer, kPlayerSlot).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_TRUE(weapon->IsInUse());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].slot, kPlayerSlot);

    auto* grenade = Carried<GrenadeItem>(leader);
    ASSERT_NE(grenade, nullptr);
    // The projectile count before the throw, so the grenade shows as one more.
    const std::size_t flying = mission->level.projectiles.size();
    const std::vector<std::uint8_t> thrown = Bytes(
        protocol::GrenadeThrownRecord{.thrower = IdOf(leader), .grenade = IdOf(grenade), .value = std::bit_cast<std::uint32_t>(0.3f)},
        protocol::GrenadeThrown);
    ASSERT_EQ(loops.ToClient(thrown).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_GT(mission->level.projectiles.size(), flying);
}

TEST_F(VehicleRecordsTest, AClientsCopyFollowsTheDriverAndTheGunnerOfAnotherMachine)
{
    // Driven by the enemy, a character this machine does not drive, so the copy follows the
    // record.
    const protocol::DrivenVehicleRecord driven = Driven(4.0f, IdOf(enemy));
    EXPECT_EQ(loops.ToClient(Bytes(driven, protocol::DrivenVehicle)).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_TRUE(Took(driven, kControlForward | kControlLeft));
    const protocol::PassengerVehicleRecord periodic = Periodic(Driven(6.0f, IdOf(enemy)));
    EXPECT_EQ(loops.ToClient(Bytes(periodic, protocol::PassengerVehicle)).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_TRUE(Took(periodic, kControlBackward));
    // A turret at rest turns to the gunner's new aim here too.
    tank->gun.turretAligned = tank->gun.gunAligned = true;
    EXPECT_EQ(loops.ToClient(Bytes(Aim(), protocol::TankTurret)).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_TRUE(Aims(Aim()));
    EXPECT_FALSE(tank->gun.turretAligned);
    EXPECT_FALSE(tank->gun.gunAligned);
    const Vector3 facing = tank->gun.turretForward;
    // A tenth of a second turns the turret by more than 0.01 toward the new aim.
    tank->gun.Step(0.1f);
    EXPECT_GT((tank->gun.turretForward - facing).Length(), 0.01f);
    EXPECT_EQ(loops.AllLines(), "");

    // The host's own client leaves them to its server, which applied them when they came.
    const protocol::DrivenVehicleRecord later = Driven(9.0f, IdOf(enemy));
    // The true argument marks the host's own client, which leaves the record to its server.
    loops.ToClient(Bytes(later, protocol::DrivenVehicle), true);
    EXPECT_FALSE(Took(later, kControlForward | kControlLeft));
    loops.ToClient(Bytes(Aim(0), protocol::TankTurret), true);
    // Still tracking from Aim() above; Aim(0) would have turned tracking off.
    EXPECT_TRUE(tank->tracking);

    // This machine's own driver and gunner are not moved by a late record of the tank.
    ASSERT_TRUE(mission->level.vehicles->Enter(*tank, *leader));
    // Set so that an ignored Aim(0) shows as tracking left on.
    tank->tracking = true;
    // Handled, yet the tank keeps its own state.
    EXPECT_EQ(loops.ToClient(Bytes(later, protocol::DrivenVehicle)).outcome, Outcome::Handled);
    EXPECT_FALSE(Took(later, kControlForward | kControlLeft));
    loops.ToClient(Bytes(Aim(0), protocol::TankTurret));
    EXPECT_TRUE(tank->tracking);
    EXPECT_EQ(loops.AllLines(), "");
}

TEST_F(VehicleRecordsTest, TheHostMovesAPlayersVehicleAndPassesItOnToTheOthers)
{
    // The leader drives, so kPlayerSlot owns the driver and the gunner.
    ASSERT_TRUE(mission->level.vehicles->Enter(*tank, *leader));
    const protocol::DrivenVehicleRecord driven = Driven(4.0f, IdOf(leader));
    const protocol::TankTurretRecord aim = Aim();
    struct Case {
        const char* what;
        std::vector<std::uint8_t> record;
        std::function<bool()> applied;
    };
    const Case cases[] = {
        {"driven", Bytes(driven, protocol::DrivenVehicle), [&] { return Took(driven, kControlForward | kControlLeft); }},
        {"periodic", Bytes(Periodic(driven), protocol::PassengerVehicle),
         [&] { return Took(Periodic(driven), kControlBackward); }},
        {"turret", Bytes(aim, protocol::TankTurret), [&] { return Aims(aim); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sent.clear();
        std::vector<std::uint8_t> record = c.record;
        EXPECT_EQ(loops.ToHost(record, kPlayerSlot).outcome, Outcome::Handled) << loops.AllLines();
        EXPECT_TRUE(c.applied());
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].bytes, c.record);
        // Passed on with kPlayerSlot, as the player records are in the table test.
        EXPECT_EQ(sent[0].slot, kPlayerSlot);
    }
    EXPECT_EQ(loops.AllLines(), "");
}

TEST_F(VehicleRecordsTest, ForgedAndBrokenVehicleRecordsChangeNothing)
{
    ASSERT_TRUE(mission->level.vehicles->Enter(*tank, *leader));
    std::uint16_t unused = 30000;
    while (GameObject::GetByID(std::int16_t(unused)))
        ++unused;
    // Builds the leader-driven record and lets each case change one field before encoding.
    const auto driven = [&](auto change) {
        protocol::DrivenVehicleRecord record = Driven(4.0f, IdOf(leader));
        change(record);
        return Bytes(record, protocol::DrivenVehicle);
    };
    std::vector<std::uint8_t> shortRecord = driven([](auto&) {});
    shortRecord.pop_back();
    // A passenger record one byte long.
    std::vector<std::uint8_t> longRecord = Bytes(Periodic(Driven(4.0f, IdOf(leader))), protocol::PassengerVehicle);
    longRecord.push_back(0);
    struct Case {
        const char* what;
        bool toHost;
        std::uint16_t sender;
        std::vector<std::uint8_t> record;
        const char* reason;
    };
    // Each case breaks one thing: size, identifier, kind, ownership, driver, or a value out of
    // range. 0x180 is 384 in the control-bit reason, and an orientation entry of 3 is no longer a
    // rotation.
    const Case cases[] = {
        {"a short record", true, kPlayerSlot, shortRecord, "not"},
        {"a long record", false, kPlayerSlot, longRecord, "not"},
        {"an unknown vehicle", true, kPlayerSlot, driven([&](auto& r) { r.vehicle = unused; }), "is missing"},
        {"a character for a vehicle", false, kPlayerSlot, driven([&](auto& r) { r.vehicle = IdOf(enemy); }),
         "not a vehicle"},
        {"a car for a tank", true, kPlayerSlot,
         [&] {
             protocol::TankTurretRecord aim = Aim();
             aim.tank = IdOf(car);
             return Bytes(aim, protocol::TankTurret);
         }(),
         "not a tank"},
        {"another player's driver", true, kOtherSlot, driven([](auto&) {}), "not by one of player 2's"},
        {"another player's gunner", true, kOtherSlot, Bytes(Aim(), protocol::TankTurret), "not by one of player 2's"},
        {"a vehicle nobody drives", true, kPlayerSlot,
         [&] {
             protocol::DrivenVehicleRecord record = Driven(4.0f, IdOf(leader));
             record.vehicle = IdOf(car);
             return Bytes(record, protocol::DrivenVehicle);
         }(),
         "has no driver"},
        {"a driver the vehicle does not have", true, kPlayerSlot, driven([&](auto& r) { r.driver = IdOf(member); }),
         "not by one of player 1's"},
        {"a position out of the world", false, kPlayerSlot,
         driven([](auto& r) { r.position[1] = 1.0e9; }), "motion is out of range"},
        {"a squashed body", true, kPlayerSlot, driven([](auto& r) { r.orientation[0] = 3.0f; }), "body is out of range"},
        {"unknown control bits", false, kPlayerSlot, driven([](auto& r) { r.controls = 0x180; }),
         "control bits 384 out of range"},
        {"a wild steering angle", true, kPlayerSlot, driven([](auto& r) { r.steerAngle = 40.0f; }), "out of range"},
        {"a gun aimed nowhere", false, kPlayerSlot,
         [&] {
             protocol::TankTurretRecord aim = Aim();
             aim.targetDirection = Vector3(0.0f, 0.0f, 0.0f);
             return Bytes(aim, protocol::TankTurret);
         }(),
         "aim is out of range"},
        {"a tracking flag of 2", true, kPlayerSlot, Bytes(Aim(2), protocol::TankTurret), "tracking flag 2"},
    };
    // Snapshots of the tank, so every case can show that nothing moved.
    const Vector3 body = tank->GetBody()->position;
    const Vector3d at = tank->GetModel().GetPosition();
    const Vector3 aim = tank->gun.targetDirection;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lines.clear();
        sent.clear();
        std::vector<std::uint8_t> record = c.record;
        const DispatchResult result = c.toHost ? loops.ToHost(record, c.sender) : loops.ToClient(record);
        EXPECT_EQ(result.outcome, Outcome::Refused);
        EXPECT_NE(result.reason.find(c.reason), std::string::npos) << result.reason;
        EXPECT_EQ(lines.size(), 1u);
        EXPECT_TRUE(sent.empty());
        EXPECT_EQ((tank->GetBody()->position - body).Length(), 0.0f);
        EXPECT_EQ(tank->GetModel().GetPosition().x, at.x);
        EXPECT_EQ((tank->gun.targetDirection - aim).Length(), 0.0f);
        // Fresh dispatchers, so the next case's refusal is logged again.
        FreshDispatchers();
    }
}

// A player's squads leave the game by its own word: on the host, which tells the others, and on a
// client by the host's word; another player cannot remove them.
TEST_F(GameRecordHandlersTest, APlayersSquadsAreRemovedOnlyByItsOwnWord)
{
    std::vector<std::uint8_t> record = Bytes(protocol::RemoveSquadsRecord{.character = IdOf(member)}, protocol::RemoveSquads);
    std::vector<std::uint8_t> forged = record;
    // From kOtherSlot the removal is refused and the squad stays.
    EXPECT_EQ(loops.ToHost(forged, kOtherSlot).outcome, Outcome::Refused);
    EXPECT_NE(mission->roster.localSquad, nullptr);
    EXPECT_EQ(loops.ToHost(record, kPlayerSlot).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_EQ(mission->roster.localSquad, nullptr);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].slot, kPlayerSlot);
    // The member is gone from the level's characters too.
    for (Character* character : mission->level.characters)
        EXPECT_NE(character, static_cast<Character*>(member));
}

TEST(KillMessageTest, TheBuiltInLinesAndTheTemplates)
{
    const std::string killer = "Ann";
    // The three flags, in order, choose the vehicle line, the team-kill line and the own-death
    // line.
    EXPECT_EQ(handlers::KillMessageText("Bob", &killer, nullptr, false, false, false), "Bob killed by Ann");
    EXPECT_EQ(handlers::KillMessageText("Bob", &killer, nullptr, false, true, false), "Bob TEAMKILLED by Ann");
    EXPECT_EQ(handlers::KillMessageText("Ann", &killer, nullptr, false, false, true), "Ann killed himself.");
    EXPECT_EQ(handlers::KillMessageText("Bob", &killer, nullptr, true, false, false), "Ann killed Bob with a vehicle");
    // With no killer, the line names an unknown player.
    EXPECT_EQ(handlers::KillMessageText("Bob", nullptr, nullptr, false, false, false),
              "Bob killed by an unknown player.");
    ItemDefinition knife;
    // In the templates, @ takes the killer's name and # the victim's: "@ stabbed #!" becomes "Ann
    // stabbed Bob!".
    std::snprintf(knife.killMessage, sizeof knife.killMessage, "@ stabbed #!");
    std::snprintf(knife.teamKillMessage, sizeof knife.teamKillMessage, "@ stabbed a friend");
    EXPECT_EQ(handlers::KillMessageText("Bob", &killer, &knife, false, false, false), "Ann stabbed Bob!");
    EXPECT_EQ(handlers::KillMessageText("Bob", &killer, &knife, false, true, false), "Ann stabbed a friend");
    EXPECT_EQ(handlers::DeathAction(0), 32);
    EXPECT_EQ(handlers::DeathAction(5), 30);
    EXPECT_EQ(handlers::DeathAction(1), 22);
}

// A player's squad member whose move was called off: the host and the others only pass the word
// on; the member's order is his own machine's to change.
TEST_F(GameRecordHandlersTest, AMoveCalledOffChangesNoOrderOnTheMachinesThatHearOfIt)
{
    member->SetOrder(OrderMoveToPoint);
    const std::uint16_t id = IdOf(member);
    // The member's identifier, low byte first: the 16 bits of the call.
    const std::uint8_t payload[] = {std::uint8_t(id), std::uint8_t(id >> 8)};
    // Delivered once by each interface kind, from the squad's own player slot.
    for (platform::net::InterfaceKind by : {platform::net::InterfaceKind::Server, platform::net::InterfaceKind::Client}) {
        platform::net::RpcCall call;
        call.data = payload;
        call.bitLength = 16;
        call.senderIndex = kPlayerSlot;
        call.deliveredBy = by;
        // Neither delivery changes the member's move-to-point order.
        rpc::OnCMTP(call, Program().network->Server());
        EXPECT_EQ(member->order, OrderMoveToPoint);
    }
}

// A death drops the respawn its squad asked for before it; another's death leaves it.
TEST_F(GameRecordHandlersTest, ADeathForgetsTheRespawnItsSquadAskedForBefore)
{
    const std::uint16_t asked = std::uint16_t(squad->GetID());
    // One request, from the squad of the leader and the member.
    mission->roster.respawnRequests = {asked};
    const auto deathOf = [&](Character* victim) {
        protocol::DeathRecord death;
        death.victim = IdOf(victim);
        death.killer = GameObject::NoID;
        return Bytes(death, protocol::Death);
    };
    // The enemy is not in that squad, so its request stays.
    EXPECT_EQ(loops.ToClient(deathOf(enemy)).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_EQ(mission->roster.respawnRequests, std::vector<std::uint16_t>{asked});
    // The member's death drops the request of its squad.
    EXPECT_EQ(loops.ToClient(deathOf(member)).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_LE(member->health, 0);
    EXPECT_TRUE(mission->roster.respawnRequests.empty());
}
