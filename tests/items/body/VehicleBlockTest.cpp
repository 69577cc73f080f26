/*
 * Checks the vehicle's save block: its byte layout and read-back, the refusal of damaged blocks,
 * how damage and destruction depend on a driver and on the session role, and armour read from the
 * vehicle file. SaveBlock and LoadError do each round trip through an in-memory SaveStream. Each
 * test builds its own cars with MakeCar from the VehicleTest fixture. Layout offsets asserted in
 * the first test are reused by the spoiling cases of the second.
 */
#include "tests/items/body/VehicleFixture.h"

#include <cstring>
#include <vector>

#include "engine/core/q3DError.h"
#include "engine/serial/SaveStream.h"
#include "tests/characters/SessionFake.h"

namespace {

// The buffer starts as 512 zero bytes and is cut to the bytes Save wrote.
std::vector<std::uint8_t> SaveBlock(VehicleItem& car)
{
    std::vector<std::uint8_t> bytes(512, 0);
    SaveStream stream = SaveStream::OnMemory(bytes.data(), std::uint32_t(bytes.size()));
    car.Save(&stream);
    bytes.resize(stream.position);
    return bytes;
}

// Returns the q3DError text, or an empty string when the load succeeds; other exception types are
// not caught here.
std::string LoadError(VehicleItem& car, std::vector<std::uint8_t> bytes)
{
    SaveStream stream = SaveStream::OnMemory(bytes.data(), std::uint32_t(bytes.size()));
    try {
        car.Load(&stream);
    } catch (const q3DError& e) {
        return e.GetText();
    }
    return "";
}

TEST_F(VehicleTest, TheBlockHasItsLayoutAndReadsBack)
{
    auto car = MakeCar();
    car->armor = 750.0f;
    car->passengers = {5, 9};
    const std::vector<std::uint8_t> bytes = SaveBlock(*car);
    // The vehicle block is 64 bytes and is followed by the Item block.
    ASSERT_EQ(bytes.size(), 64u + Item::kBlockSize);
    const std::uint8_t head[] = {3, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(bytes.data(), head, sizeof head), 0);
    for (int i = 5; i < 17; ++i)
        EXPECT_EQ(bytes[std::size_t(i)], 0) << i; // no linked object: position zero
    float rotation[9];
    std::memcpy(rotation, bytes.data() + 17, sizeof rotation);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(rotation[i], identity[i]) << i;
    // Armour is the float at bytes 53 to 56, right after the nine rotation floats at 17 to 52.
    float armour;
    std::memcpy(&armour, bytes.data() + 53, 4);
    EXPECT_EQ(armour, 750.0f);
    // Bytes 57 and 58 are 0xFF for no driver, byte 59 is the rider count, 2, and each rider is a
    // little-endian 16-bit id: 5 at 60 and 61, 9 at 62 and 63.
    const std::uint8_t tail[] = {0xFF, 0xFF, 2, 5, 0, 9, 0};
    EXPECT_EQ(std::memcmp(bytes.data() + 57, tail, sizeof tail), 0);
    EXPECT_EQ(bytes[64], 1); // the Item block follows

    auto copy = MakeCar();
    EXPECT_EQ(LoadError(*copy, bytes), "");
    EXPECT_EQ(copy->armor, 750.0f);
    EXPECT_EQ(copy->passengers, (std::list<std::uint16_t>{5, 9}));
    EXPECT_EQ(SaveBlock(*copy).size(), bytes.size());
}

// Bad blocks are refused with their message, and the vehicle keeps its riders.
TEST_F(VehicleTest, BadBlocksAreRefused)
{
    // The good block has one rider, so its count byte at 59 is 1.
    auto car = MakeCar();
    car->passengers = {1};
    const std::vector<std::uint8_t> good = SaveBlock(*car);
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
        const char* message;
    };
    const float nan = std::nanf("");
    const float huge = 5000.0f;
    // A soldier at the wheel of another car cannot take this one's.
    Character elsewhere;
    auto other = MakeCar();
    other->owner = &elsewhere;
    // The id is written little-endian into the driver bytes 57 and 58 by the last case.
    const auto id = static_cast<std::uint16_t>(elsewhere.GetID());
    // Worked sizes: a count of 3 at byte 59 needs six id bytes from 60, but the resized block
    // keeps only 60 and 61; a count of 5 exceeds the four seats.
    const Case cases[] = {
        {"version", [](auto& b) { b[0] = 2; }, "Incorrection version number in VehicleItem block"},
        {"nan armour", [&](auto& b) { std::memcpy(b.data() + 53, &nan, 4); }, "vehicle armour"},
        {"armour above the maximum", [&](auto& b) { std::memcpy(b.data() + 53, &huge, 4); }, "above the maximum"},
        {"riders beyond the block", [](auto& b) { b[59] = 3; b.resize(62); }, "riders do not fit"},
        {"more riders than seats", [](auto& b) { b[59] = 5; }, "5 riders for 4 seats"},
        {"a driver in another vehicle",
         [&](auto& b) {
             b[57] = std::uint8_t(id);
             b[58] = std::uint8_t(id >> 8);
         },
         "already sits in a vehicle"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = good;
        c.spoil(bytes);
        // Every target starts with rider 7 and no owner, so a refused load must leave both as they
        // were.
        auto target = MakeCar();
        target->passengers = {7};
        const std::string error = LoadError(*target, bytes);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(target->passengers, (std::list<std::uint16_t>{7})) << c.what;
        EXPECT_EQ(target->owner, nullptr) << c.what;
    }
    // Releases the other car's driver before the locals go.
    other->owner = nullptr;
}

TEST_F(VehicleTest, DamageCountsOnlyWithADriverAndTheHostDecidesDestruction)
{
    struct Case {
        bool host, client;
        float armourAfter;
        int messages;
    };
    // With 600 armour left, 900 more damage ends at 0 when offline or hosting, while a client
    // stays at 1 and sends nothing; only the host sends one drop record to clients.
    const Case cases[] = {{false, false, 0.0f, 0}, {true, false, 0.0f, 1}, {false, true, 1.0f, 0}};
    for (const Case& c : cases) {
        auto car = MakeCar();
        SessionFake session;
        session.hosting = c.host;
        session.connected = c.host || c.client;
        // With no driver, damage is refused and the armour stays at its full 1000.
        EXPECT_FALSE(car->ApplyDamage(100, Vector3(), Vector3())); // nobody drives it
        EXPECT_EQ(car->armor, 1000.0f);
        Character driver;
        car->owner = &driver;
        EXPECT_TRUE(car->ApplyDamage(400, Vector3(), Vector3()));
        EXPECT_EQ(car->GetLastDamage(), 400);
        EXPECT_EQ(car->armor, 600.0f);
        car->ApplyDamage(900, Vector3(), Vector3());
        EXPECT_EQ(car->armor, c.armourAfter);
        const auto destroyed = session.SentOf<protocol::DropItemRecord>();
        ASSERT_EQ(int(destroyed.size()), c.messages);
        for (const auto& [record, direction] : destroyed) {
            EXPECT_EQ(record.object, std::uint16_t(car->GetID()));
            EXPECT_EQ(direction.way, protocol::Direction::ToClients) << "the host's word";
        }
        car->owner = nullptr;
    }
}

TEST_F(VehicleTest, ArmourFromTheFile)
{
    // An armour of -1 in the vehicle file makes both the maximum and the current armour
    // kIndestructibleArmor; AddArmor then still adds, 10 plus 50 giving 60.
    WriteVehicleFile("Vehicles/tough.txt", std::string(kCarKeys) + "BODY_ARMOR -1\n");
    auto car = MakeCar("Vehicles/tough.txt");
    EXPECT_EQ(car->maxArmor, VehicleItem::kIndestructibleArmor);
    EXPECT_EQ(car->armor, VehicleItem::kIndestructibleArmor);
    car->armor = 10.0f;
    car->AddArmor(50);
    EXPECT_EQ(car->armor, 60.0f);
}

} // namespace
