/*
 * Checks how GameObject hands out and files its 16-bit identifiers. A shared counter gives each
 * new object the next value not already in the ID tree, wraps past 0xFFFF, and gives up after one
 * full turn. A client's objects wait for SetID instead. SetID moves an object's entry and takes
 * another object's identifier with a warning, except inside a SavedIDScope, where a counter-made
 * holder is moved aside. Each test expects the counter to start at 0 and the tree to be empty, and
 * reads the warnings from the fixture's Log().
 */
#include "GameObjectFixture.h"

#include <climits>
#include <memory>

namespace {

// Counts every match, overlapping ones too, because each search restarts one character past the
// last hit: "aaa" holds "aa" twice. The count comes back as text, so it is compared against "1" or
// "2".
std::string Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return std::to_string(n);
}

// The printf format of the SetID conflict warning; %d takes the contested identifier.
const char* const kSetIDWarning = "Warning: GameObject::SetID passed %d, which has an existing node in the tree.  Old "
                                  "node removed, which will cause the item pointed to to be inaccessible to the network";

std::string SetIDWarning(int id)
{
    // The formatted warning is far shorter than 512 bytes; snprintf would cut a longer one rather
    // than write past the buffer.
    char text[512];
    std::snprintf(text, sizeof text, kSetIDWarning, id);
    return text;
}

std::string DeleteWarning(int id)
{
    // Built whole, because tests search the log for the exact text with the identifier in place.
    return "Warning: Deleting object with ID " + std::to_string(id) +
           " that does not match the object with that ID in the tree.  Leaving the existing node in the tree.  "
           "Possible cause: Assigning the ID of this object to another object and then deleting this object.  "
           "Correct action: Delete this object before assigning its ID to another object.";
}

} // namespace

TEST_F(GameObjectTest, NewObjectsTakeTheCounterInTurnAndAreFoundByID)
{
    GameObject first, second, third;
    // The counter starts at 0 in each test, and each new object takes the next value.
    EXPECT_EQ(first.GetID(), 0);
    EXPECT_EQ(second.GetID(), 1);
    EXPECT_EQ(third.GetID(), 2);
    EXPECT_EQ(GameObject::GetNextObjectID(), 3);
    EXPECT_TRUE(first.HasID());
    EXPECT_EQ(GameObject::GetByID(1), &second);
    // The counter stands at 3, but no object holds 3 yet; -1 names no object.
    EXPECT_EQ(GameObject::GetByID(3), nullptr);
    EXPECT_EQ(GameObject::GetByID(-1), nullptr);
    // The defaults a new object starts with.
    EXPECT_EQ(first.health, 100);
    EXPECT_EQ(first.objectType, 0);
    EXPECT_EQ(first.targetedByCount, 0);
    EXPECT_EQ(GameObject::IDTree().GetCount(), 3);
}

TEST_F(GameObjectTest, IdsInUseAreSkippedAndTheCounterPassesEveryValueTried)
{
    auto early = std::make_unique<GameObject>(); // 0
    auto moved = std::make_unique<GameObject>(); // 1
    moved->SetID(3);                              // 1 is free again, 3 is taken
    EXPECT_EQ(GameObject::GetByID(1), nullptr);
    // Points the counter at a taken value: moved holds 3, so the new object goes on to 4 and the
    // counter ends one past it, at 5.
    GameObject::SetNextObjectID(3);
    GameObject skipping;
    EXPECT_EQ(skipping.GetID(), 4);
    EXPECT_EQ(GameObject::GetNextObjectID(), 5);

    // A freed identifier is handed out again once the counter comes round to it.
    early.reset();
    // With early gone, 0 is out of the tree, so a counter set back to 0 hands 0 out again.
    GameObject::SetNextObjectID(0);
    GameObject reused;
    EXPECT_EQ(reused.GetID(), 0);
    EXPECT_EQ(GameObject::GetByID(0), &reused);
}

// The counter wraps, and 0xFFFF, which names no object, is never handed out.
TEST_F(GameObjectTest, TheCounterWrapsPastNoID)
{
    // 0xFFFE is handed out and 0xFFFF is skipped, so the next object wraps to 0 and the counter is
    // left at 1.
    GameObject::SetNextObjectID(0xFFFE);
    GameObject last, wrapped;
    EXPECT_EQ(last.GetStoredID(), 0xFFFE);
    EXPECT_EQ(wrapped.GetStoredID(), 0);
    EXPECT_EQ(GameObject::GetNextObjectID(), 1);
    EXPECT_EQ(GameObject::GetByID(0), &wrapped);
    // GetByID takes a signed 16-bit value: std::int16_t(0xFFFE) is -2, the same 16 bits as the
    // stored 0xFFFE.
    EXPECT_EQ(GameObject::GetByID(std::int16_t(0xFFFE)), &last);
}

TEST_F(GameObjectTest, AFullTreeLeavesANewObjectWithoutAnIdentifier)
{
    ObjectIDTree& tree = GameObject::IDTree();
    GameObject placeholder; // takes 0
    // placeholder already holds 0, so this loop files 1 through 0xFFFE, and all 0xFFFF usable
    // identifiers end up taken.
    for (int id = 1; id < 0xFFFF; ++id)
        ASSERT_TRUE(tree.Insert(std::uint16_t(id), &placeholder));
    // A start point away from 0, so the search has to go all the way round to where it began.
    GameObject::SetNextObjectID(123);
    {
        GameObject homeless;
        EXPECT_FALSE(homeless.HasID());
        EXPECT_EQ(homeless.GetID(), -1);
        EXPECT_EQ(tree.GetCount(), 0xFFFF);
        EXPECT_EQ(GameObject::GetNextObjectID(), 123); // a whole turn of the counter
    }
    EXPECT_NE(Log().find("Warning: GameObject::GameObject found every object ID in use."), std::string::npos);
    // With one identifier free again the next object takes it.
    ASSERT_TRUE(tree.Remove(500));
    {
        // The search from 123 comes round to the only free value, 500.
        GameObject lucky;
        EXPECT_EQ(lucky.GetID(), 500);
    }
    // Clears the filler entries. The return value is not checked, so a value that is already gone,
    // such as 500 once lucky is destroyed, is passed over.
    for (int id = 1; id < 0xFFFF; ++id)
        tree.Remove(std::uint16_t(id));
}

TEST_F(GameObjectTest, AClientCopyHasNoIdentifierUntilOneIsSet)
{
    // On a client (false), a new object takes no identifier and leaves the counter and the tree
    // untouched.
    JoinNetworkGame(false);
    {
        GameObject copy;
        EXPECT_FALSE(copy.HasID());
        EXPECT_EQ(copy.GetID(), -1);
        EXPECT_EQ(GameObject::GetNextObjectID(), 0);
        EXPECT_EQ(GameObject::IDTree().GetCount(), 0);
        // An identifier set on a client copy is filed, and destroying the copy removes it again.
        copy.SetID(42);
        EXPECT_EQ(copy.GetID(), 42);
        EXPECT_EQ(GameObject::GetByID(42), &copy);
    }
    EXPECT_EQ(GameObject::GetByID(42), nullptr);

    // The same class on the host takes its identifier at once.
    JoinNetworkGame(true);
    // The host's object gets 0, because the client copy never advanced the counter.
    GameObject hosted;
    EXPECT_TRUE(hosted.HasID());
    EXPECT_EQ(hosted.GetID(), 0);
}

TEST_F(GameObjectTest, SetIDMovesTheObjectAndIgnoresNoIDAndItsOwnID)
{
    GameObject object; // 0
    // Moving to 9 frees 0.
    object.SetID(9);
    EXPECT_EQ(object.GetID(), 9);
    EXPECT_EQ(GameObject::GetByID(0), nullptr);
    EXPECT_EQ(GameObject::GetByID(9), &object);
    // 0xFFFF names no object and is ignored, and setting the identifier the object already holds
    // changes nothing: one entry and no warning.
    object.SetID(0xFFFF);
    object.SetID(9);
    EXPECT_EQ(object.GetID(), 9);
    EXPECT_EQ(GameObject::IDTree().GetCount(), 1);
    EXPECT_EQ(Log().find("Warning"), std::string::npos);
}

TEST_F(GameObjectTest, SetIDToAnotherObjectsIDTakesItWithAWarning)
{
    auto first = std::make_unique<GameObject>(); // 0
    GameObject second;                            // 1
    // second takes first's 0: a warning is logged, first loses its identifier, and second's old 1
    // is freed.
    second.SetID(0);
    EXPECT_NE(Log().find(SetIDWarning(0)), std::string::npos) << Log();
    EXPECT_EQ(GameObject::GetByID(0), &second);
    EXPECT_EQ(GameObject::GetByID(1), nullptr);
    EXPECT_FALSE(first->HasID());
    EXPECT_TRUE(second.HasID());
    // The loser's destruction leaves the winner's entry alone, without a word.
    first.reset();
    EXPECT_EQ(GameObject::GetByID(0), &second);
    // Only the SetID warning appears; destroying first, which holds no identifier, logs no
    // DeleteWarning.
    EXPECT_EQ(Count(Log(), "Warning"), "1");
}

// While a saved game gives its identifiers out, an object made from the counter that holds one the
// save gives to another moves to a free identifier, without a word; the same identifier given
// twice by the save is the conflict the warning reports.
TEST_F(GameObjectTest, WhileASaveGivesItsIdentifiersAHolderMovesAsideAndOnlyAnIdentifierGivenTwiceWarns)
{
    GameObject madeEarly; // 0
    GameObject loaded;    // 1
    {
        const GameObject::SavedIDScope load;
        // madeEarly holds 0 from the counter, so it is moved to some other free value. The test
        // checks only that the new value is not 0 and that madeEarly is filed under it.
        loaded.SetID(0);
        EXPECT_EQ(GameObject::GetByID(0), &loaded);
        ASSERT_TRUE(madeEarly.HasID());
        EXPECT_NE(madeEarly.GetStoredID(), 0);
        EXPECT_EQ(GameObject::GetByID(std::int16_t(madeEarly.GetStoredID())), &madeEarly);
        // The moved object is given its own saved identifier later.
        madeEarly.SetID(7);
        EXPECT_EQ(GameObject::GetByID(7), &madeEarly);
        EXPECT_EQ(Log().find("Warning"), std::string::npos) << Log();

        GameObject twice;
        // 0 is now held by loaded, which the save itself gave it, so this second claim is the
        // conflict that warns and leaves loaded without an identifier.
        twice.SetID(0);
        EXPECT_NE(Log().find(SetIDWarning(0)), std::string::npos) << Log();
        EXPECT_EQ(GameObject::GetByID(0), &twice);
        EXPECT_FALSE(loaded.HasID());
        twice.SetID(12);
    }
    // Outside a load, taking another object's identifier warns again.
    GameObject other;
    // other takes madeEarly's 7, which logs the second warning of the test.
    other.SetID(7);
    EXPECT_EQ(Count(Log(), "Warning"), "2");
    EXPECT_FALSE(madeEarly.HasID());
}

TEST_F(GameObjectTest, DestroyingAnObjectWhoseEntryWasFiledForAnotherLeavesTheEntry)
{
    auto stale = std::make_unique<GameObject>(); // 0
    GameObject other;                             // 1
    ObjectIDTree& tree = GameObject::IDTree();
    ASSERT_TRUE(tree.Remove(0));
    // The entry under 0 is refiled to other while stale still holds 0 itself.
    ASSERT_TRUE(tree.Insert(0, &other));
    // stale's destructor finds another object under its identifier, so it logs DeleteWarning and
    // keeps other's entry.
    stale.reset();
    EXPECT_NE(Log().find(DeleteWarning(0)), std::string::npos) << Log();
    EXPECT_EQ(GameObject::GetByID(0), &other);
    // Removes the refiled entry so that none is left pointing at other once other goes out of
    // scope.
    tree.Remove(0);
}

TEST_F(GameObjectTest, AddHealthCapsAtAHundredAndHasNoFloor)
{
    struct Case {
        int health, amount, expected;
    };
    // No floor, so health may go negative. At the int limits the cases expect saturation, not
    // wrap: 50 + INT_MAX gives 100, and -10 + INT_MIN stays INT_MIN.
    const Case cases[] = {
        {90, 30, 100}, {90, -200, -110}, {100, 0, 100}, {-5, 3, -2}, {50, INT_MAX, 100}, {-10, INT_MIN, INT_MIN},
    };
    GameObject object;
    for (const Case& c : cases) {
        object.health = c.health;
        object.AddHealth(c.amount);
        EXPECT_EQ(object.health, c.expected) << c.health << " + " << c.amount;
    }
    // In single player nothing is sent to the session.
    EXPECT_TRUE(session.healthSent.empty());
}

TEST_F(GameObjectTest, AddHealthOnAConnectedMachineTellsTheServer)
{
    for (bool host : {false, true}) {
        JoinNetworkGame(host);
        session.healthSent.clear();
        GameObject object;
        // A client object has no identifier until one is set, so 77 gives the health record an
        // object to name.
        if (!host)
            object.SetID(77);
        object.health = 40;
        object.AddHealth(25);
        ASSERT_EQ(session.healthSent.size(), 1u);
        EXPECT_EQ(session.healthSent[0].first, object.GetID());
        // 40 + 25 = 65, sent as the new total.
        EXPECT_EQ(session.healthSent[0].second, 65);
    }
}

TEST_F(GameObjectTest, BaseOperations)
{
    // The base GameObject: the aim point is its position, damage is refused and leaves health as
    // it was, the target rating is 0, and ResetHealth restores 100.
    GameObject object;
    object.position = Vector3(1.0f, 2.0f, 3.0f);
    Vector3 aim;
    object.GetAimPoint(1, &aim);
    EXPECT_EQ(aim, object.position);
    object.health = 30;
    EXPECT_FALSE(object.ApplyDamage(50, Vector3(), Vector3()));
    EXPECT_EQ(object.health, 30);
    EXPECT_EQ(object.GetTargetRating(nullptr, nullptr, 4.0f), 0.0f);
    object.ResetHealth();
    EXPECT_EQ(object.health, 100);
}
