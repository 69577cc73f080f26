// The health record from a player, as the program's host loop takes it on the demo mission: a
// player sets the health of any living soldier, his own or another's (a first aid kit used on a
// mate), only within 0 to 100.
#include "tests/multiplayer/handlers/GameRecordFixture.h"

#include <cstring>
#include <limits>

namespace {

std::vector<std::uint8_t> HealthBytes(std::uint16_t object, std::int32_t health)
{
    std::vector<std::uint8_t> record{protocol::Health, std::uint8_t(object), std::uint8_t(object >> 8), 0, 0, 0, 0};
    std::memcpy(record.data() + 3, &health, 4);
    return record;
}

class HealthRecordTest : public GameRecordHandlersTest {};

} // namespace

TEST_F(HealthRecordTest, APlayerSetsTheHealthOfAnyLivingSoldierAndNeverBelowNothing)
{
    GameNetwork& network = *Program().network;
    const int leaderHealth = leader->health;
    member->health = 0; // a dead member of the sender's squad
    struct Case {
        const char* what;
        std::uint16_t sender;
        Character* target; // null: an identifier nothing has
        std::int32_t health;
        bool taken;
    };
    const Case cases[] = {
        {"his own soldier healed", kPlayerSlot, leader, 60, true},
        {"his own soldier at the full 100", kPlayerSlot, leader, 100, true},
        {"his own soldier at 0", kPlayerSlot, leader, 0, true},
        {"another player's soldier healed", kOtherSlot, leader, 60, true},
        {"another player's soldier killed", kOtherSlot, leader, -50, false},
        {"his own soldier below 0", kPlayerSlot, leader, -50, false},
        {"the lowest health there is", kPlayerSlot, leader, std::numeric_limits<std::int32_t>::min(), false},
        {"an enemy soldier", kPlayerSlot, enemy, 5, true},
        {"his own dead soldier brought back", kPlayerSlot, member, 50, false},
        {"an object nothing has", kPlayerSlot, nullptr, 50, false},
    };
    for (const Case& c : cases) {
        leader->health = leaderHealth;
        enemy->health = 100;
        const int before = c.target ? c.target->health : 0;
        std::vector<std::uint8_t> record = HealthBytes(c.target ? IdOf(c.target) : 30999, c.health);
        mission->session.SetRole(NetworkRole::Host);
        const DispatchResult result = network.ServerDispatcher().Dispatch(record.data(), record.size(), c.sender);
        if (c.taken) {
            EXPECT_EQ(result.outcome, Outcome::Handled) << c.what << ": " << result.reason;
            EXPECT_EQ(c.target->health, c.health) << c.what;
        } else {
            EXPECT_EQ(result.outcome, Outcome::Refused) << c.what;
            EXPECT_FALSE(result.reason.empty()) << c.what;
            if (c.target)
                EXPECT_EQ(c.target->health, before) << c.what;
        }
    }
    EXPECT_TRUE(leader->health > 0);
}
