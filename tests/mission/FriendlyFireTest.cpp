// Who may hurt whom on a hosted level: the settings' friendly fire of a network game and the
// options' of a game played alone, one player's soldiers, the allies kept in a squad, and the
// explosions that "Explosions Hit All" lets reach the source's friends.
#include "tests/mission/MissionFixture.h"
#include "tests/mission/MatchRules.h"
#include "tests/mission/MarkerMap.h"
#include "tests/mission/QuietNetwork.h"

#include "characters/body/Character.h"
#include "characters/player/Player.h"
#include "engine/core/HitResult.h"
#include "items/Item.h"
#include "mission/MissionState.h"
#include "protocol/CombatRecords.h"

#include <algorithm>
#include <string>

namespace {

class FriendlyFireTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        UseDemoData();
        mission = Mission();
        mission->links.findItemDefinition = ItemLookUp();
        mission->match.SetGameRules(&source);
        mission->session.SetRole(NetworkRole::Host);
        source.rules.gameType = 0;
        source.rules.teamCount = 2;
        markermap::WriteMarkerMap("Test/friends.mpb", {{"multistart", 0.0f, 0.0f}});
        std::snprintf(mission->session.missionFile, sizeof mission->session.missionFile, "%s", "Test/friends.mpb");
        mission->BeginLevel();
        ASSERT_TRUE(mission->IsLevelLoaded()) << Log();
        // Slots 1 and 2 on team 1, slot 3 on team 2.
        first = AddOneSoldierSquad(1, 1);
        mate = AddOneSoldierSquad(2, 1);
        foe = AddOneSoldierSquad(3, 2);
        ASSERT_TRUE(first && mate && foe);
    }

    void TearDown() override
    {
        if (mission->IsLevelPresent())
            mission->UnloadLevel();
        mission->roster.everyoneHostile = false;
        mission->roster.areaDamage = true;
        mission->session.SetRole(NetworkRole::SinglePlayer);
        mission->match.SetGameRules(nullptr);
        mission->links.findItemDefinition = nullptr;
        MissionFixture::TearDown();
    }

    // The game as a case plays it: the machine's role, the settings' two bytes and the options'
    // flag, taken as a frame takes them.
    void Play(NetworkRole role, bool settingsFire, bool settingsArea, bool everyoneHostile)
    {
        mission->session.SetRole(role);
        source.rules.friendlyFire = settingsFire;
        source.rules.friendlyAreaDamage = settingsArea;
        mission->roster.everyoneHostile = everyoneHostile;
        mission->roster.ReadFriendlyFireSettings(mission->match.Rules());
    }

    FixedRules source;
    MissionState* mission = nullptr;
    Player* first = nullptr;
    Player* mate = nullptr;
    Player* foe = nullptr;
};

TEST_F(FriendlyFireTest, FriendlyFireMakesTeamMatesHostileInTheGameItBelongsTo)
{
    struct Case {
        const char* name;
        NetworkRole role;
        bool settingsFire, everyoneHostile;
        bool mateHostile; // first -> mate, one team
    };
    const Case cases[] = {
        {"a host without friendly fire", NetworkRole::Host, false, false, false},
        {"a host with friendly fire", NetworkRole::Host, true, false, true},
        {"a client with its host's friendly fire", NetworkRole::Client, true, false, true},
        {"the options' flag has no say in a network game", NetworkRole::Host, false, true, false},
        {"alone, the options' flag", NetworkRole::SinglePlayer, false, true, true},
        {"alone, no settings count", NetworkRole::SinglePlayer, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Play(c.role, c.settingsFire, true, c.everyoneHostile);
        EXPECT_EQ(mission->AreHostile(first, mate), c.mateHostile);
        EXPECT_EQ(mission->AreHostile(mate, first), c.mateHostile);
        EXPECT_TRUE(mission->AreHostile(first, foe));
        EXPECT_TRUE(mission->AreHostile(nullptr, mate));
        EXPECT_FALSE(mission->AreHostile(first, nullptr));
    }
}

TEST_F(FriendlyFireTest, OnePlayersSoldiersAndAnAllyKeptInASquadAreSparedWithoutFriendlyFire)
{
    Play(NetworkRole::Host, false, true, false);
    // The slot-3 soldier taken over by slot 1's player, his team still 2.
    foe->squadNumber = first->squadNumber;
    EXPECT_FALSE(mission->AreHostile(first, foe));
    EXPECT_FALSE(mission->AreHostile(foe, first));
    foe->squadNumber = 3;
    EXPECT_TRUE(mission->AreHostile(first, foe));

    // An ally of the map in a squad of the other team: nobody hurts him.
    Character enemy;
    enemy.kind = Character::EnemyKind;
    enemy.team = 10;
    foe->roles |= Character::Ally;
    auto* ownSquad = foe->squad; // given back at the end: his squad unlinks him when it goes
    EXPECT_FALSE(mission->AreHostile(first, foe));
    EXPECT_FALSE(mission->AreHostile(&enemy, foe));
    EXPECT_TRUE(mission->AreHostile(foe, first)) << "he may still hurt them";
    // Out of his squad he is fair game again.
    foe->squad = nullptr;
    EXPECT_TRUE(mission->AreHostile(&enemy, foe));
    // With friendly fire on, everybody is.
    Play(NetworkRole::Host, true, true, false);
    foe->squad = first->squad;
    EXPECT_TRUE(mission->AreHostile(&enemy, foe));
    // Alone, the mark is a map ally who joined the squad: the enemy may still kill him.
    Play(NetworkRole::SinglePlayer, false, true, false);
    foe->squad = first->squad;
    EXPECT_TRUE(mission->AreHostile(&enemy, foe));
    foe->squad = ownSquad;
    foe->roles &= ~Character::Ally;
}

TEST_F(FriendlyFireTest, ExplosionsReachTheSourcesTeamMatesOnlyWhenTheGameLetsThem)
{
    struct Case {
        const char* name;
        NetworkRole role;
        bool settingsFire, settingsArea, missionArea;
        bool mateHurt;
    };
    const Case cases[] = {
        {"a host, explosions hit all", NetworkRole::Host, false, true, true, true},
        {"a host, explosions spare friends", NetworkRole::Host, false, false, true, false},
        {"a client, explosions spare friends", NetworkRole::Client, false, false, true, false},
        {"spared, but friendly fire is on", NetworkRole::Host, true, false, true, true},
        {"alone, the mission's switch on", NetworkRole::SinglePlayer, false, false, true, true},
        {"alone, the mission's switch off", NetworkRole::SinglePlayer, false, true, false, false},
        {"the mission's switch off in a network game", NetworkRole::Host, false, true, false, false},
    };
    // In a network game the damage goes to the host to be applied: the shock that a blast gives
    // every soldier it reaches shows here whom it reached. The three stand by the one start point,
    // well within the blast.
    Vector3 centre;
    for (Player* soldier : {first, mate, foe}) {
        Vector3 aim;
        soldier->GetAimPoint(0, &aim);
        centre = centre + aim * (1.0f / 3.0f);
    }
    for (Player* soldier : {first, mate, foe}) {
        Vector3 aim;
        soldier->GetAimPoint(0, &aim);
        ASSERT_LT((aim - centre).Length(), 20.0f);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Play(c.role, c.settingsFire, c.settingsArea, false);
        mission->roster.areaDamage = c.missionArea;
        for (Player* soldier : {first, mate, foe})
            soldier->stunTime = 0.0f;
        mission->ApplyExplosion(centre, 40, 60.0f, first, false, 0xFFFF, Vector3(), 0.0f);
        EXPECT_EQ(mate->stunTime > 0.0f, c.mateHurt);
        EXPECT_GT(foe->stunTime, 0.0f) << "the foe is always reached";
        EXPECT_GT(first->stunTime, 0.0f) << "the source's own blast always reaches him";
    }
}

// A cooperative game's players are all team 1: the map's allies fight on it with them instead of
// on a single player's team 2.
TEST_F(FriendlyFireTest, TheMapsAlliesStandWithTheCooperativeGamesPlayers)
{
    mission->UnloadLevel();
    struct Case {
        const char* name;
        NetworkRole role;
        int gameType;
        int allyTeam;
    };
    const Case cases[] = {
        {"a cooperative game", NetworkRole::Host, 1, 1},
        {"a deathmatch", NetworkRole::Host, 0, 2},
        {"alone", NetworkRole::SinglePlayer, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mission->session.SetRole(c.role);
        source.rules.gameType = c.gameType;
        markermap::WriteMarkerMap("Test/allies.mpb", {{"multistart", 0.0f, 0.0f}, {"ally M4", 20.0f, 20.0f}});
        std::snprintf(mission->session.missionFile, sizeof mission->session.missionFile, "%s", "Test/allies.mpb");
        mission->BeginLevel();
        ASSERT_TRUE(mission->IsLevelLoaded()) << Log();
        Character* ally = nullptr;
        for (Character* character : mission->level.characters)
            if (character->roles & Character::Ally)
                ally = character;
        ASSERT_NE(ally, nullptr) << "the map's ally was not made";
        EXPECT_EQ(ally->team, c.allyTeam);
        mission->UnloadLevel();
    }
}

} // namespace

// A blast along a direction measures a loose item from where its ray meets the item's own shape;
// one without a direction, or whose ray passes it by, from the item's position.
TEST_F(FriendlyFireTest, ADirectedBlastReachesALooseItemWhereItsRayMeetsIt)
{
    Item* item = mission->CreateItem("Binoculars");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(first->PickUpItem(item, true));
    first->DropItem(item, first->position + Vector3(60.0f, 0.0f, 0.0f));
    const Vector3 centre = item->position + Vector3(0.0f, 0.0f, 6.0f);
    HitResult ray;
    ray.origin = centre;
    ray.direction = Vector3(0.0f, 0.0f, -1.0f);
    ASSERT_TRUE(item->IntersectRay(ray));
    ASSERT_LT(ray.distance, 5.9f);
    const struct {
        const char* name;
        Vector3 direction;
        float distance;
    } cases[] = {{"towards the item", Vector3(0.0f, 0.0f, -3.0f), ray.distance},
                 {"no direction", Vector3(), 6.0f},
                 {"passing it by", Vector3(1.0f, 0.0f, 0.0f), 6.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        item->health = 100;
        mission->ApplyExplosion(centre, 60, 10.0f, nullptr, false, 0xFFFF, c.direction, 0.0f);
        EXPECT_EQ(item->health, 100 - MissionState::ExplosionDamage(60, 10.0f, c.distance));
    }
}

// A blast's damage to a loose item is the host's to deal and to tell: a game played alone deals
// it, the host deals it and tells every client with record 180, a client deals none of its own
// (the host's word brings it).
TEST_F(FriendlyFireTest, ABlastHurtsALooseItemOnTheHostWhoTellsTheClientsAndNotOnAClient)
{
    QuietNetwork network;
    mission->SetNetwork(&network);
    Item* item = mission->CreateItem("Binoculars");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(first->PickUpItem(item, true));
    first->DropItem(item, first->position + Vector3(60.0f, 0.0f, 0.0f));
    const auto& loose = mission->level.looseItems;
    ASSERT_NE(std::find(loose.begin(), loose.end(), item), loose.end());
    const int dealt = MissionState::ExplosionDamage(60, 10.0f, 2.0f);
    ASSERT_GT(dealt, 0);
    const struct {
        NetworkRole role;
        bool hurt;
        bool told;
    } cases[] = {{NetworkRole::Host, true, true}, {NetworkRole::SinglePlayer, true, false}, {NetworkRole::Client, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.role));
        mission->session.SetRole(c.role);
        item->health = 100;
        network.sent.sent.clear();
        mission->ApplyExplosion(item->position + Vector3(0.0f, 0.0f, 2.0f), 60, 10.0f, nullptr, false, 0xFFFF, Vector3(),
                                0.0f);
        EXPECT_EQ(item->health, c.hurt ? 100 - dealt : 100);
        const auto told = network.sent.Of<protocol::WorldObjectDamageRecord>();
        ASSERT_EQ(told.size(), c.told ? 1u : 0u);
        if (!c.told)
            continue;
        const protocol::WorldObjectDamageRecord& record = told[0].first;
        EXPECT_EQ(told[0].second.way, protocol::Direction::ToClients);
        EXPECT_EQ(record.object, std::uint16_t(item->GetID()));
        EXPECT_EQ(record.damage, dealt);
        EXPECT_LT((record.point - item->position).Length(), 1e-4f);
        // From the blast towards the item, as a unit vector.
        EXPECT_LT((record.direction - Vector3(0.0f, 0.0f, -1.0f)).Length(), 1e-4f);
    }
    mission->SetNetwork(nullptr);
}
