// The enemy's saved block: its layout around the soldier's block for a lone enemy, a formation
// leader and a member, the round trip that rebuilds the formation, and the blocks refused whole.
#include <vector>

#include "engine/core/q3DError.h"
#include "tests/characters/body/EnemyFixture.h"
#include "tests/characters/body/JoinedBytes.h"

namespace {

class EnemyBlockTest : public EnemyTest {
protected:
    // The soldier's block of the enemy as it stands, written apart.
    static std::vector<std::uint8_t> SoldierBlock(Enemy& enemy)
    {
        // The 64 KiB buffer only has to be large enough for one soldier's block; the stream's
        // position after the save is the number of bytes written, so the resize trims the buffer
        // to exactly the soldier's part.
        std::vector<std::uint8_t> buffer(1 << 16);
        SaveStream stream = SaveStream::OnMemory(buffer.data(), std::uint32_t(buffer.size()));
        // Calling Soldier::Save by its qualified name skips Enemy's own save, so this yields only
        // the inherited middle part of the enemy's block, and it can be compared on its own.
        enemy.Soldier::Save(&stream);
        buffer.resize(stream.position);
        return buffer;
    }

    // Gives the expected 13-byte tail: the version byte 2, a 32-bit field, four single bytes, and
    // last the four bytes of the float -0.0001 that SetFields puts in deathTimer. The rejection
    // test relies on this layout, finding the version 13 bytes from the end and the timer in the
    // final four.
    static Bytes EnemyFields()
    {
        return Bytes().u8(2).i32(0).u8(0).u8(1).u8(0).u8(1).f32(-0.0001f);
    }

    // These values differ from the ones the rejection test puts on its targets (charge 0,
    // deathTimer 2.0), so a load that wrote even part of them would show.
    static void SetFields(Enemy& enemy)
    {
        enemy.deathVoice = 0;
        enemy.charge = 1;
        enemy.firstSight = 0;
        enemy.choosePosture = 1;
        enemy.deathTimer = -0.0001f;
    }
};

} // namespace

TEST_F(EnemyBlockTest, ALoneEnemyWritesNoFormationThenTheSoldierBlockThenItsFields)
{
    Enemy& enemy = MakeEnemy(Vector3(5, 0, 7));
    SetFields(enemy);
    const std::vector<std::uint8_t> bytes = SaveToMemory(enemy);
    // A lone enemy's block starts with a single 0 byte for "no formation", followed by the
    // soldier's block and then the enemy's tail.
    EXPECT_EQ(bytes, Join({{0}, SoldierBlock(enemy), EnemyFields().data}));

    Enemy& loaded = MakeEnemy();
    // The target is given alerted, firstContact and senseTimer values unlike the expected ones;
    // the checks below show that the load resets them, even though the bytes do not carry them.
    loaded.alerted = true;
    loaded.firstContact = 0;
    loaded.senseTimer = 3.0f;
    LoadFromMemory(loaded, bytes);
    EXPECT_EQ(loaded.deathVoice, 0);
    EXPECT_EQ(loaded.charge, 1);
    EXPECT_EQ(loaded.firstSight, 0);
    EXPECT_EQ(loaded.choosePosture, 1);
    EXPECT_FLOAT_EQ(loaded.deathTimer, -0.0001f);
    EXPECT_FALSE(loaded.alerted);
    EXPECT_EQ(loaded.firstContact, 1);
    EXPECT_FLOAT_EQ(loaded.senseTimer, 0.0f);
    EXPECT_FLOAT_EQ(loaded.senseInterval, 0.2f);
    EXPECT_EQ(loaded.formationLink, nullptr);
    // Saving the loaded enemy again must give back the same bytes.
    EXPECT_EQ(SaveToMemory(loaded), bytes);
}

TEST_F(EnemyBlockTest, AFormationsLeaderAndMemberRoundTripIntoANewFormation)
{
    Enemy& leader = MakeEnemy(Vector3(0, 0, 0));
    Enemy& member = MakeEnemy(Vector3(10, 0, 0));
    leader.SetFormation(Enemy::kFormationFile);
    ASSERT_TRUE(leader.LeadsFormation());
    member.JoinFormationOf(&leader);
    Formation* formation = leader.formationLink->formation;
    formation->movedSquared = 12.5f;
    formation->anchor = Vector3(1, 2, 3);
    formation->holdPositions = 1;

    const std::vector<std::uint8_t> leaderBytes = SaveToMemory(leader);
    // The leader's prefix is 1 (in a formation), 1 (leads it), movedSquared, anchor, then
    // orientation and previousOrientation written row by row, then holdPositions: 1+1+4+12+36+36+1
    // = 91 bytes.
    Bytes state = Bytes().u8(1).u8(1).f32(12.5f).v3(1, 2, 3);
    for (int m = 0; m < 2; ++m) {
        const Matrix3& r = m == 0 ? formation->orientation : formation->previousOrientation;
        for (int row = 0; row < 3; ++row)
            state.v3(r(row, 0), r(row, 1), r(row, 2));
    }
    state.u8(1);
    EXPECT_EQ(std::vector<std::uint8_t>(leaderBytes.begin(), leaderBytes.begin() + 91), state.data);
    // The leader's block is therefore 91 bytes, then the soldier's block, then the 13-byte enemy
    // tail.
    EXPECT_EQ(leaderBytes.size(), 91 + SoldierBlock(leader).size() + 13);

    const std::vector<std::uint8_t> memberBytes = SaveToMemory(member);
    // A member writes 1 (in a formation), 0 (not the leader) and then its leader's identifier as
    // 16 bits, low byte first.
    EXPECT_EQ(std::vector<std::uint8_t>(memberBytes.begin(), memberBytes.begin() + 4),
              Bytes().u8(1).u8(0).u16(std::uint16_t(leader.GetID())).data);

    // Into enemies without formation: the leader makes one from the ranger file and takes its
    // state, the member finds the leader by its identifier and joins.
    Enemy& newLeader = MakeEnemy();
    Enemy& newMember = MakeEnemy();
    std::vector<std::uint8_t> memberToNew = memberBytes;
    // The identifier is patched to point at newLeader, low byte at index 2 and high byte at index
    // 3, so that the load can find it.
    memberToNew[2] = std::uint8_t(newLeader.GetID() & 0xFF);
    memberToNew[3] = std::uint8_t(std::uint16_t(newLeader.GetID()) >> 8);
    // The member is loaded first, while newLeader has no formation; the check below shows that
    // joining gives that leader one.
    LoadFromMemory(newMember, memberToNew);
    ASSERT_TRUE(newLeader.LeadsFormation()) << "a leader without formation is given one";
    EXPECT_EQ(newMember.GetFormationLeader(), &newLeader);
    // Loading the leader next pours the saved state into the formation that already exists; a size
    // of 2 shows the member was kept.
    LoadFromMemory(newLeader, leaderBytes);
    ASSERT_TRUE(newLeader.LeadsFormation());
    const Formation* rebuilt = newLeader.formationLink->formation;
    // The block holds no name, so the rebuilt formation's definition name comes from
    // Enemy::kFormationFile.
    EXPECT_STREQ(rebuilt->definitionName, Enemy::kFormationFile);
    EXPECT_FLOAT_EQ(rebuilt->movedSquared, 12.5f);
    EXPECT_FLOAT_EQ(rebuilt->anchor.y, 2.0f);
    EXPECT_EQ(rebuilt->holdPositions, 1);
    EXPECT_EQ(newLeader.GetFormationSize(), 2);

    // A leader's identifier that names nothing leaves the member without formation.
    Enemy& orphan = MakeEnemy();
    std::vector<std::uint8_t> nobody = memberBytes;
    // Both bytes 0x7F make the identifier 0x7F7F.
    nobody[2] = nobody[3] = 0x7F;
    LoadFromMemory(orphan, nobody);
    EXPECT_EQ(orphan.formationLink, nullptr);
}

TEST_F(EnemyBlockTest, AWrongVersionAShortBlockOrABadByteIsRefusedWhole)
{
    Enemy& leader = MakeEnemy();
    leader.SetFormation(Enemy::kFormationFile);
    SetFields(leader);
    const std::vector<std::uint8_t> bytes = SaveToMemory(leader);
    // The enemy tail is the last 13 bytes, and its first byte is the version.
    const std::size_t versionAt = bytes.size() - 13;

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message; // null: any message
    };
    std::vector<Case> cases;
    std::vector<std::uint8_t> wrongVersion = bytes;
    wrongVersion[versionAt] = 3;
    cases.push_back({"version 3", wrongVersion, "Incorrect version number in Enemy block"});
    // Cutting two bytes leaves the final float incomplete.
    cases.push_back({"two bytes short", std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 2), nullptr});
    std::vector<std::uint8_t> badFlag = bytes;
    // The first byte is the formation flag; only 0 and 1 appear in valid blocks.
    badFlag[0] = 2;
    cases.push_back({"formation byte 2", badFlag, nullptr});
    std::vector<std::uint8_t> badTimer = bytes;
    // With all 32 bits set, the exponent is all ones and the mantissa is non-zero, so the float
    // reads as a NaN.
    for (std::size_t i = bytes.size() - 4; i < bytes.size(); ++i)
        badTimer[i] = 0xFF; // a NaN
    cases.push_back({"death timer NaN", badTimer, nullptr});

    for (const Case& c : cases) {
        // Each target starts with values unlike the block's, so any field written before the
        // refusal would show in the checks after the catch.
        Enemy& target = MakeEnemy();
        target.charge = 0;
        target.deathTimer = 2.0f;
        target.firstContact = 0;
        try {
            LoadFromMemory(target, c.bytes);
            // A load that does not throw fails the case.
            ADD_FAILURE() << c.name << " accepted";
        } catch (const q3DError& error) {
            if (c.message) {
                EXPECT_STREQ(error.GetText(), c.message) << c.name;
            }
        }
        // A leader's block sets up a formation during loading; when the block is refused, that
        // formation must be released again.
        EXPECT_EQ(target.formationLink, nullptr) << c.name << ": the formation taken for the block is left";
        EXPECT_EQ(target.charge, 0) << c.name;
        EXPECT_FLOAT_EQ(target.deathTimer, 2.0f) << c.name;
        EXPECT_EQ(target.firstContact, 0) << c.name;
    }
}
