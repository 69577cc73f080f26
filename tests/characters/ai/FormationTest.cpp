/*
 * Exercises the formation registry: definitions loaded from .for files in a test folder, instances
 * created from them, and the member links that Create, AddMember, RemoveMember, ChangeLeader and
 * ClearMembers write and null through the caller's pointer. Each test starts from a registry freed
 * and refilled with Wedge (three slots) and Line (two slots), and TearDown frees it again, so no
 * test sees another's definitions or instances. Refusals are checked through the log text captured
 * by LogOf as well as through return values and nulled links.
 */
#include "characters/ai/Formation.h"

#include "tests/characters/ai/AITestFolder.h"
#include "tools/demodata/writers/AIDataWriter.h"

namespace {

// Characters are only named by the formation code, never touched.
Character* NamedSoldier(int n)
{
    // Sixteen bytes give sixteen distinct addresses, so n must stay from 0 to 15; the tests only
    // compare these pointers with each member's character.
    static char people[16];
    return reinterpret_cast<Character*>(&people[n]);
}

class FormationTest : public AITestFolder {
protected:
    void SetUp() override
    {
        AITestFolder::SetUp();
        Formation::FreeAll();
        // Each slot is five numbers, side offset first and forward offset second, then three more
        // values; Wedge's third slot lies at side -10, forward -10.
        WriteFile("Formations/Wedge.for", WriteFormationText({{-5, -5, 0, 0, 0}, {5, -5, 0, 0, 0}, {-10, -10, 0, 0, 0}}));
        // Line's first slot, side 2 and forward -3, is the one the position test checks, and its
        // 7, 8 and 9 show that the trailing values are kept.
        WriteFile("Formations/Line.for", WriteFormationText({{2, -3, 7, 8, 9}, {4, 0, 0, 0, 0}}));
        // A folder is read only when LoadDirectory is called, so files written later in a test
        // need another call, as the tests below make.
        Formation::LoadDirectory("Formations");
    }

    void TearDown() override
    {
        Formation::FreeAll();
        AITestFolder::TearDown();
    }

    // Slot index of every member from the oldest to the newest.
    static std::vector<int> SlotsOldestFirst(const Formation& formation)
    {
        std::vector<int> slots;
        // Members are pushed at the head, so walking from the tail by prev visits them in joining
        // order.
        for (PtrListNode* node = formation.members.GetTail(); node; node = node->prev)
            slots.push_back(formation.GetSlotIndex(PtrListOf<FormationMember>::ItemOf(node)));
        return slots;
    }
};

TEST_F(FormationTest, DefinitionsAreFoundIgnoringCaseAndKeepEveryNumber)
{
    const FormationDefinition* wedge = Formation::FindDefinition("wedge.FOR");
    ASSERT_NE(wedge, nullptr);
    EXPECT_EQ(wedge->fileName, "Wedge.for");
    EXPECT_EQ(wedge->slots.size(), 3u);
    const FormationDefinition* line = Formation::FindDefinition("Line.for");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->slots[0].value3, 7.0f);
    EXPECT_EQ(line->slots[0].value5, 9.0f);
    // Names are matched whole: without its extension no definition is found.
    EXPECT_EQ(Formation::FindDefinition("Wedge"), nullptr);
    // Loaded twice, the copy loaded first is found.
    Formation::LoadDirectory("Formations");
    // A second load of the same folder adds both files again rather than replacing them: 2 + 2
    // definitions.
    EXPECT_EQ(Formation::GetDefinitions().GetCount(), 4);
    EXPECT_EQ(Formation::FindDefinition("Wedge.for"), wedge);
}

TEST_F(FormationTest, MembersTakeSlotsInJoiningOrderAndAreRenumbered)
{
    FormationMember* leader = nullptr;
    // Create writes the leader's link through the pointer, and that link takes slot 0.
    Formation* formation = Formation::Create("Wedge.for", &leader, NamedSoldier(0));
    ASSERT_NE(formation, nullptr);
    EXPECT_EQ(formation->leaderLink, leader);
    EXPECT_EQ(leader->character, NamedSoldier(0));
    EXPECT_EQ(formation->GetSlotIndex(leader), 0);
    EXPECT_STREQ(formation->definitionName, "Wedge.for");
    EXPECT_EQ(Formation::GetInstances().GetCount(), 1);
    EXPECT_EQ(formation->orientation, Matrix3());

    FormationMember* links[3] = {};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Formation::AddMember(formation, &links[i], NamedSoldier(i + 1)));
        EXPECT_EQ(links[i]->formation, formation);
    }
    EXPECT_EQ(formation->members.GetHead()->item, links[2]); // newest at the head
    // Three members fill Wedge's three slots: the oldest takes 0 and the newest 2.
    EXPECT_EQ(SlotsOldestFirst(*formation), (std::vector<int>{0, 1, 2}));

    Formation::RemoveMember(formation, &links[0]);
    // RemoveMember nulls the caller's link, and the members left slide down one slot each: 1
    // becomes 0 and 2 becomes 1.
    EXPECT_EQ(links[0], nullptr);
    EXPECT_EQ(formation->GetSlotIndex(links[1]), 0);
    EXPECT_EQ(formation->GetSlotIndex(links[2]), 1);

    // Into a definition of two slots: the two members renumber in joining order.
    ASSERT_TRUE(Formation::SetDefinition(formation, "line.for"));
    // The name is stored as passed, in its own case, while the definition itself is found ignoring
    // case.
    EXPECT_STREQ(formation->definitionName, "line.for");
    EXPECT_EQ(formation->GetDefinition(), Formation::FindDefinition("Line.for"));
    EXPECT_EQ(links[1]->slot, &formation->GetDefinition()->slots[0]);
    EXPECT_EQ(links[2]->slot, &formation->GetDefinition()->slots[1]);
    // The leader's slot is reassigned too and, as after Create, is slot 0 of the new definition,
    // the same slot as the first member's.
    EXPECT_EQ(leader->slot, &formation->GetDefinition()->slots[0]);
}

TEST_F(FormationTest, UnknownNamesAndMembersBeyondTheSlotsAreRefusedWithALogLine)
{
    // A non-null start value shows that a failed Create clears the link rather than leaving it
    // untouched.
    FormationMember* leader = reinterpret_cast<FormationMember*>(1);
    Formation* formation = nullptr;
    std::string log = LogOf([&] { formation = Formation::Create("Diamond.for", &leader, NamedSoldier(0)); });
    EXPECT_EQ(formation, nullptr);
    EXPECT_EQ(leader, nullptr);
    EXPECT_NE(log.find("Formation::Create - no formation \"Diamond.for\""), std::string::npos) << log;
    EXPECT_EQ(Formation::GetInstances().GetCount(), 0);

    formation = Formation::Create("Line.for", &leader, NamedSoldier(0));
    FormationMember* links[3] = {};
    EXPECT_TRUE(Formation::AddMember(formation, &links[0], NamedSoldier(1)));
    EXPECT_TRUE(Formation::AddMember(formation, &links[1], NamedSoldier(2)));
    bool added = true;
    // Line has two slots and both are taken by members, so the third is refused; the leader does
    // not use up one of them.
    log = LogOf([&] { added = Formation::AddMember(formation, &links[2], NamedSoldier(3)); });
    EXPECT_FALSE(added);
    EXPECT_EQ(links[2], nullptr);
    EXPECT_NE(log.find("no slot left"), std::string::npos) << log;
    EXPECT_EQ(formation->members.GetCount(), 2);

    // Unknown, or too small for the members: the definition stays.
    log = LogOf([&] { EXPECT_FALSE(Formation::SetDefinition(formation, "Diamond.for")); });
    EXPECT_NE(log.find("no formation \"Diamond.for\""), std::string::npos) << log;
    // One slot for two members.
    WriteFile("Small/Point.for", "1\n0 4 0 0 0\n");
    Formation::LoadDirectory("Small");
    log = LogOf([&] { EXPECT_FALSE(Formation::SetDefinition(formation, "Point.for")); });
    EXPECT_NE(log.find("fewer slots"), std::string::npos) << log;
    EXPECT_STREQ(formation->definitionName, "Line.for");
    // The refused change leaves the members' slot numbers as they were.
    EXPECT_EQ(SlotsOldestFirst(*formation), (std::vector<int>{0, 1}));
}

TEST_F(FormationTest, SlotPositionsFollowTheAnchorOrientation)
{
    FormationMember* leader = nullptr;
    Formation* formation = Formation::Create("Line.for", &leader, NamedSoldier(0));
    FormationMember* member = nullptr;
    Formation::AddMember(formation, &member, NamedSoldier(1));
    Vector3 position;
    Formation::GetSlotPosition(position, Vector3(10, 1, 20), Matrix3(), member);
    // With the identity the side offset runs along x and forward along z: (10 + 2, 1, 20 - 3).
    EXPECT_EQ(position, Vector3(12, 1, 17));
    // Turned a quarter to the right: sideways is -z, forwards +x.
    Matrix3 turned;
    turned.m[0] = 0, turned.m[2] = -1, turned.m[6] = 1, turned.m[8] = 0;
    Formation::GetSlotPosition(position, Vector3(10, 1, 20), turned, member);
    // Turned, forward -3 moves x from 10 to 7 and side 2 moves z from 20 to 18.
    EXPECT_EQ(position, Vector3(7, 1, 18));
    Formation::GetSlotPosition(position, Vector3(10, 1, 20), turned, nullptr);
    // Without a member the anchor itself comes back.
    EXPECT_EQ(position, Vector3(10, 1, 20));
}

TEST_F(FormationTest, LeadershipChangesHandsAndLinksAreFreedWithTheirInstance)
{
    FormationMember* oldLeader = nullptr;
    Formation* formation = Formation::Create("Wedge.for", &oldLeader, NamedSoldier(0));
    FormationMember* heir = nullptr;
    Formation::AddMember(formation, &heir, NamedSoldier(1));
    FormationMember* other = nullptr;
    Formation::AddMember(formation, &other, NamedSoldier(2));
    // The heir leaves the members, then takes the lead.
    Formation::RemoveMember(formation, &heir);
    // With the heir gone, the third soldier moves from slot 1 to 0.
    EXPECT_EQ(formation->GetSlotIndex(other), 0);
    FormationMember* newLeader = nullptr;
    // ChangeLeader nulls the old leader's link and writes a new one for the given character, which
    // takes slot 0.
    Formation::ChangeLeader(formation, &oldLeader, &newLeader, NamedSoldier(1));
    EXPECT_EQ(oldLeader, nullptr);
    EXPECT_EQ(formation->leaderLink, newLeader);
    EXPECT_EQ(newLeader->character, NamedSoldier(1));
    EXPECT_EQ(formation->GetSlotIndex(newLeader), 0);

    // Cleared members stay valid until the instance goes.
    Formation::ClearMembers(formation);
    EXPECT_EQ(formation->members.GetCount(), 0);
    EXPECT_EQ(other->character, NamedSoldier(2));
    // A cleared link is still freed and nulled by RemoveMember.
    Formation::RemoveMember(formation, &other);
    EXPECT_EQ(other, nullptr);

    // The leader's own link leaves the instance leaderless.
    Formation::RemoveMember(formation, &newLeader);
    EXPECT_EQ(formation->leaderLink, nullptr);

    FormationMember* second = nullptr;
    Formation* another = Formation::Create("Line.for", &second, NamedSoldier(3));
    EXPECT_EQ(Formation::GetInstances().GetCount(), 2);
    // Another instance's link is not this one's to free.
    const std::string log = LogOf([&] { Formation::RemoveMember(formation, &second); });
    EXPECT_NE(log.find("Formation::RemoveMember - the link is not a member"), std::string::npos) << log;
    // The refused removal leaves the other instance's leader link in place.
    EXPECT_EQ(another->leaderLink, second);
    // Destroy takes only this instance out of the list; the other one is left at the head.
    Formation::Destroy(formation);
    EXPECT_EQ(Formation::GetInstances().GetCount(), 1);
    EXPECT_EQ(Formation::GetInstances().GetHead()->item, another);
}

// Each file is skipped with a log line naming it; the good ones around it load.
TEST_F(FormationTest, HostileFilesAreSkipped)
{
    // Each case pairs a file with the reason that its skip line must name after the file name.
    const struct {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"Zero.for", "0\n", "not 1 to 64"},
        {"Negative.for", "-3\n1 2 3 4 5\n", "not 1 to 64"},
        {"Huge.for", "65\n" + std::string(65, '\n'), "not 1 to 64"},
        {"Words.for", "many\n1 2 3 4 5\n", "not 1 to 64"},
        {"Empty.for", "", "not 1 to 64"},
        {"Short.for", "2\n1 2 3 4 5\n6 7 8\n", "fewer numbers"},
        {"NaN.for", "1\n1 nan 3 4 5\n", "not finite"},
        {"Wrapping.for", "4294967297\n1 2 3 4 5\n", "not 1 to 64"}, // 2^32 + 1 would wrap to 1 in an int
    };
    for (const auto& c : cases)
        WriteFile(std::string("Bad/") + c.name, c.text);
    std::string wide = "64\n";
    for (int i = 0; i < 64; ++i)
        wide += std::to_string(i) + "\n0 0\r\n0 0\n"; // numbers may spread over lines
    WriteFile("Bad/Wide.for", wide);
    // A valid definition with a .txt ending is not loaded.
    WriteFile("Bad/NotAFormation.txt", "1\n0 0 0 0 0\n");
    // The first two numbers lie beyond a float's range; 2 lies within it.
    WriteFile("Bad/Far.for", "1\n1e39 -1e300 2 0 0\n");
    const std::string log = LogOf([] { Formation::LoadDirectory("Bad"); });
    for (const auto& c : cases) {
        EXPECT_EQ(Formation::FindDefinition(c.name), nullptr) << c.name;
        // The reason is searched for only after this file's skip line, so another file's reason
        // cannot satisfy the check.
        const std::size_t at = log.find(std::string("Bad/") + c.name + " skipped");
        ASSERT_NE(at, std::string::npos) << c.name << ": " << log;
        EXPECT_NE(log.find(c.reason, at), std::string::npos) << c.name << ": " << log;
    }
    const FormationDefinition* wideDefinition = Formation::FindDefinition("Wide.for");
    ASSERT_NE(wideDefinition, nullptr);
    ASSERT_EQ(wideDefinition->slots.size(), 64u);
    EXPECT_EQ(wideDefinition->slots[63].side, 63.0f);
    EXPECT_EQ(Formation::FindDefinition("NotAFormation.txt"), nullptr);
    // Numbers beyond a float are clamped, with a line, and the definition kept.
    const FormationDefinition* far = Formation::FindDefinition("Far.for");
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->slots[0].side, FormationDefinition::kMaxNumber);
    EXPECT_EQ(far->slots[0].forward, -FormationDefinition::kMaxNumber);
    EXPECT_EQ(far->slots[0].value3, 2.0f);
    EXPECT_NE(log.find("Bad/Far.for: numbers beyond 1000000 are clamped"), std::string::npos) << log;
    // A missing folder and a null path are only required to return without crashing or throwing.
    Formation::LoadDirectory("Missing");
    Formation::LoadDirectory(nullptr);
}

} // namespace
