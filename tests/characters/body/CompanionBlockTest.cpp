// The neutral's and the dog's saved blocks: the layout around the soldier's block, the round trip,
// a member whose leader is gone, and the blocks refused whole.
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "engine/core/q3DError.h"
#include "tests/characters/body/CompanionFixture.h"
#include "tests/characters/body/JoinedBytes.h"
#include "tests/support/BlockSweep.h"

namespace {

// Calls Soldier::Save by its qualified name, so the virtual override in Neutral or Animal is
// skipped. The result is only the base soldier part, without a formation prefix or a class tail.
// The tests use it as the expected middle of a full block, and as a fingerprint that shows whether
// a refused load changed the base state.
std::vector<std::uint8_t> SoldierBlock(Soldier& soldier)
{
    // 65536 bytes, which must be more than one soldier's base block needs.
    std::vector<std::uint8_t> buffer(1 << 16);
    SaveStream stream = SaveStream::OnMemory(buffer.data(), std::uint32_t(buffer.size()));
    soldier.Soldier::Save(&stream);
    // Trims the buffer to what the stream actually wrote, so two calls compare equal only when the
    // written bytes match.
    buffer.resize(stream.position);
    return buffer;
}

// What each class puts in the block's tail, and how the test sets and reads it.
struct Kind {
    const char* name;
    // The exact text the load's q3DError must carry when the tail's version byte is wrong.
    const char* versionMessage;
    // Builds a fresh character through the fixture, so the saving character and the loading
    // character are always distinct objects.
    std::function<Soldier&(CompanionTest&)> make;
    std::function<void(Soldier&)> setFields;
    std::vector<std::uint8_t> tail;                      // the 13 bytes after setFields
    // Returns the values converted to float, in the order they appear in the tail, so both classes
    // compare as one vector type.
    std::function<std::vector<float>(Soldier&)> fields;  // what the block carries
};

} // namespace

class CompanionBlockTest : public CompanionTest {
protected:
    std::vector<Kind> Kinds()
    {
        return {
            {"Neutral", "Incorrect version number in Neutral block",
             [](CompanionTest& t) -> Soldier& { return static_cast<CompanionBlockTest&>(t).MakeNeutral(); },
             [](Soldier& s) {
                 auto& n = static_cast<Neutral&>(s);
                 n.blockValueA = 2.5f;
                 n.deathLine = 0;
                 n.blockBytes = {7, 0, 9};
                 n.blockValueB = -3;
             },
             Bytes().u8(2).f32(2.5f).u8(0).u8(7).u8(0).u8(9).i32(-3).data,
             [](Soldier& s) {
                 auto& n = static_cast<Neutral&>(s);
                 return std::vector<float>{n.blockValueA, float(n.deathLine), float(n.blockBytes[0]),
                                           float(n.blockBytes[1]), float(n.blockBytes[2]), float(n.blockValueB)};
             }},
            {"Animal", "Incorrect version number in Animal block",
             [](CompanionTest& t) -> Soldier& { return static_cast<CompanionBlockTest&>(t).MakeDog(); },
             [](Soldier& s) {
                 auto& d = static_cast<Animal&>(s);
                 d.savedInt = 41;
                 d.deathLine = 0;
                 d.savedBytes = {1, 1, 0};
                 // A tiny negative value, which only survives the exact EXPECT_EQ on the float
                 // vector if the float is stored bit for bit.
                 d.deathTimer = -0.0001f;
             },
             Bytes().u8(2).i32(41).u8(0).u8(1).u8(1).u8(0).f32(-0.0001f).data,
             [](Soldier& s) {
                 auto& d = static_cast<Animal&>(s);
                 return std::vector<float>{float(d.savedInt), float(d.deathLine), float(d.savedBytes[0]),
                                           float(d.savedBytes[1]), float(d.savedBytes[2]), d.deathTimer};
             }},
        };
    }
};

TEST_F(CompanionBlockTest, ALoneCharacterWritesNoFormationTheSoldierBlockAndItsTailAndReadsItBack)
{
    for (const Kind& kind : Kinds()) {
        Soldier& saved = kind.make(*this);
        kind.setFields(saved);
        // Gives the saved character a non-default state, so the round trip has something in the
        // soldier block to carry.
        saved.SetState(StateCower, 3.0f);
        const std::vector<std::uint8_t> bytes = SaveToMemory(saved);
        // The leading 0 is the formation byte. A character with no formation writes nothing else
        // before its soldier block.
        EXPECT_EQ(bytes, Join({{0}, SoldierBlock(saved), kind.tail})) << kind.name;

        Soldier& loaded = kind.make(*this);
        // Set before the load, so the check below proves that loading clears the alert rather than
        // merely finding it false.
        loaded.alerted = true;
        LoadFromMemory(loaded, bytes);
        EXPECT_EQ(kind.fields(loaded), kind.fields(saved)) << kind.name;
        EXPECT_EQ(loaded.state, StateCower) << kind.name;
        EXPECT_FALSE(loaded.alerted) << kind.name << ": loading forgets the alert";
        // Re-saving the loaded character must reproduce the block exactly, which shows the load
        // lost and added nothing.
        EXPECT_EQ(SaveToMemory(loaded), bytes) << kind.name;
    }
    // What a load starts afresh.
    Neutral& neutral = MakeNeutral();
    const std::vector<std::uint8_t> bytes = SaveToMemory(neutral);
    // Each value is moved away from what the load sets (1, 0.2 and 0), so the checks cannot pass
    // on leftovers.
    neutral.mayRaiseAlarm = 0;
    neutral.lookInterval = 5.0f;
    neutral.lookTimer = 3.0f;
    LoadFromMemory(neutral, bytes);
    EXPECT_EQ(neutral.mayRaiseAlarm, 1);
    EXPECT_FLOAT_EQ(neutral.lookInterval, 0.2f);
    EXPECT_FLOAT_EQ(neutral.lookTimer, 0.0f);
    Animal& dog = MakeDog();
    const std::vector<std::uint8_t> dogBytes = SaveToMemory(dog);
    dog.firstContact = 0;
    dog.senseInterval = 4.0f;
    LoadFromMemory(dog, dogBytes);
    EXPECT_EQ(dog.firstContact, 1);
    EXPECT_FLOAT_EQ(dog.senseInterval, 0.2f);
}

TEST_F(CompanionBlockTest, AMemberJoinsItsLeaderAgainOrStaysAloneWhenTheLeaderIsGone)
{
    for (const Kind& kind : Kinds()) {
        Soldier& leader = kind.make(*this);
        Soldier& member = kind.make(*this);
        leader.SetFormation(Neutral::kFormationFile);
        member.JoinFormationOf(&leader);
        const std::vector<std::uint8_t> memberBytes = SaveToMemory(member);
        // A member's block starts with formation byte 1 and a 0 byte, then the leader's 16-bit ID,
        // low byte first.
        EXPECT_EQ(std::vector<std::uint8_t>(memberBytes.begin(), memberBytes.begin() + 4),
                  Bytes().u8(1).u8(0).u16(std::uint16_t(leader.GetID())).data)
            << kind.name;
        const std::vector<std::uint8_t> leaderBytes = SaveToMemory(leader);
        // A leader writes 91 bytes of formation data before its soldier block and its 13-byte
        // tail.
        EXPECT_EQ(leaderBytes.size(), 91 + SoldierBlock(leader).size() + 13) << kind.name;

        Soldier& newLeader = kind.make(*this);
        Soldier& newMember = kind.make(*this);
        std::vector<std::uint8_t> toNew = memberBytes;
        // Repoints the saved member at newLeader, low byte first. For example, ID 0x0105 becomes
        // bytes 0x05 and 0x01.
        toNew[2] = std::uint8_t(newLeader.GetID() & 0xFF);
        toNew[3] = std::uint8_t(std::uint16_t(newLeader.GetID()) >> 8);
        // The member is loaded before its leader, at a time when newLeader has no formation yet.
        LoadFromMemory(newMember, toNew);
        EXPECT_TRUE(newLeader.LeadsFormation()) << kind.name << ": a leader without formation is given one";
        EXPECT_EQ(newMember.GetFormationLeader(), &newLeader) << kind.name;
        // Loading the leader's own block after the member must keep the member that already
        // joined: one leader plus one member gives a size of 2.
        LoadFromMemory(newLeader, leaderBytes);
        EXPECT_EQ(newLeader.GetFormationSize(), 2) << kind.name;

        // A leader identifier that names nothing, or the member itself: no formation.
        for (std::uint16_t id : {std::uint16_t(0x7F7F), std::uint16_t(newMember.GetID())}) {
            Soldier& orphan = kind.make(*this);
            std::vector<std::uint8_t> bytes = memberBytes;
            // newMember's ID only marks the self case, because the orphan's ID is not known until
            // it is made. Here it is swapped for the orphan's own ID.
            if (id == std::uint16_t(newMember.GetID()))
                id = std::uint16_t(orphan.GetID());
            bytes[2] = std::uint8_t(id & 0xFF);
            bytes[3] = std::uint8_t(id >> 8);
            LoadFromMemory(orphan, bytes);
            EXPECT_EQ(orphan.formationLink, nullptr) << kind.name << " leader id " << id;
        }
    }
}

TEST_F(CompanionBlockTest, AWrongVersionAShortBlockABadByteOrANonNumberIsRefusedWhole)
{
    for (const Kind& kind : Kinds()) {
        Soldier& leader = kind.make(*this);
        leader.SetFormation(Neutral::kFormationFile);
        kind.setFields(leader);
        const std::vector<std::uint8_t> bytes = SaveToMemory(leader);
        // The tail is always the last 13 bytes, and its first byte is the version byte.
        const std::size_t tailAt = bytes.size() - 13;
        // Where each class keeps its float: the neutral first, the dog last.
        const std::size_t floatAt = std::string(kind.name) == "Neutral" ? tailAt + 1 : bytes.size() - 4;

        struct Case {
            const char* name;
            std::vector<std::uint8_t> bytes;
            const char* message; // null: any message
        };
        std::vector<Case> cases;
        std::vector<std::uint8_t> wrongVersion = bytes;
        // The saved version byte is 2, so 3 must be refused with the class's version message.
        wrongVersion[tailAt] = 3;
        cases.push_back({"version 3", wrongVersion, kind.versionMessage});
        // Cuts two bytes from the tail's last field.
        cases.push_back({"two bytes short", std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 2), nullptr});
        cases.push_back({"empty", {}, nullptr});
        std::vector<std::uint8_t> badFlag = bytes;
        // Only 0 and 1 appear as formation bytes in a saved block.
        badFlag[0] = 2;
        cases.push_back({"formation byte 2", badFlag, nullptr});
        std::vector<std::uint8_t> badLeader = bytes;
        badLeader[1] = 0xFF;
        cases.push_back({"leader byte 255", badLeader, nullptr});
        std::vector<std::uint8_t> notANumber = bytes;
        for (std::size_t i = floatAt; i < floatAt + 4; ++i)
            notANumber[i] = 0xFF;
        cases.push_back({"the float NaN", notANumber, nullptr});

        for (const Case& c : cases) {
            Soldier& target = kind.make(*this);
            // The target is given a state, an alert and snapshots that differ from the saved
            // block, so any part the refused load applied shows up below.
            target.SetState(StateLookAround, 4.0f);
            target.alerted = true;
            const std::vector<float> before = kind.fields(target);
            const std::vector<std::uint8_t> soldierBefore = SoldierBlock(target);
            try {
                LoadFromMemory(target, c.bytes);
                // Reaching this line means the load did not throw. An exception of another type
                // escapes the catch and fails the test.
                ADD_FAILURE() << kind.name << " " << c.name << " accepted";
            } catch (const q3DError& error) {
                if (c.message) {
                    EXPECT_STREQ(error.GetText(), c.message) << kind.name << " " << c.name;
                }
            }
            EXPECT_EQ(target.formationLink, nullptr) << kind.name << " " << c.name;
            EXPECT_EQ(kind.fields(target), before) << kind.name << " " << c.name;
            EXPECT_EQ(target.state, StateLookAround) << kind.name << " " << c.name;
            EXPECT_TRUE(target.alerted) << kind.name << " " << c.name;
            // The base soldier block must be unchanged, which proves the soldier part was not read
            // in before the later fault was found.
            EXPECT_EQ(SoldierBlock(target), soldierBefore) << kind.name << " " << c.name << ": half loaded";
        }
    }
}

// The computer's characters in each of their places (alone, leading, following): every block
// reads back byte for byte, every cut is refused, and a changed byte is refused with the reader
// left as it was, or read into a character whose own block reads back.
TEST_F(CompanionBlockTest, EveryCutAndEveryChangedByteOfEachPlaceIsRefusedWholeOrReadsBackStably)
{
    // Enemy is swept here too, although it has no Kind entry with a tail layout.
    const struct {
        const char* name;
        std::function<Soldier&()> make;
    } classes[] = {
        {"Neutral", [this]() -> Soldier& { return MakeNeutral(); }},
        {"Animal", [this]() -> Soldier& { return MakeDog(); }},
        {"Enemy", [this]() -> Soldier& { return MakeEnemy(); }},
    };
    for (const auto& kind : classes) {
        Soldier& leader = kind.make();
        Soldier& member = kind.make();
        Soldier& lone = kind.make();
        leader.SetFormation(Neutral::kFormationFile);
        member.JoinFormationOf(&leader);
        // Gives the lone character a non-default state for its block to carry.
        lone.SetState(StateCower, 3.0f);
        const struct {
            const char* place;
            Soldier& saved;
        } places[] = {{"alone", lone}, {"leading", leader}, {"following", member}};
        for (const auto& place : places) {
            const std::string name = std::string(kind.name) + " " + place.place;
            const std::vector<std::uint8_t> block = SaveToMemory(place.saved);
            // A fresh reader for each place, so the sweeps of one place do not start from another
            // place's loaded state.
            Soldier& reader = kind.make();
            // Loads a candidate block into the reader and returns what the reader then saves, so
            // the helpers compare bytes rather than fields.
            const blocksweep::Reload reload = [&reader](const blocksweep::ByteBlock& bytes) {
                LoadFromMemory(reader, bytes);
                return SaveToMemory(reader);
            };
            blocksweep::ExpectRoundTrip(name, reload, block);
            // The reader's current saved bytes, which the sweeps can compare before and after a
            // refused load.
            const blocksweep::State state = [&reader] { return SaveToMemory(reader); };
            blocksweep::ExpectEveryCutRefused(name, reload, block, state);
            // The byte values handed to the mutation sweep are 0xFF and 0x01.
            blocksweep::ExpectMutationsHandled(name, reload, block, {0xFF, 0x01}, state);
        }
    }
}
