// Typing a chat line in the running demo mission through the real program: the keys that make the
// text neither walk the soldier nor work his item keys, on their press, while held, or on their
// release; closed, the line gives the keys back to him.
#include "tests/mission/DemoProgramFixture.h"

#include "app/framework/Options.h"
#include "characters/objects/CarriedItem.h"
#include "mission/input/ChatLine.h"

#include <cmath>

namespace {

class ChatTypingPlayTest : public DemoProgramFixture {
protected:
    float Travelled(const Vector3& from) const
    {
        const Vector3 at = play.Leader()->position;
        return std::hypot(at.x - from.x, at.z - from.z);
    }
};

} // namespace

TEST_F(ChatTypingPlayTest, TypedKeysStayInTheChatLine)
{
    Player* leader = play.Leader();
    ASSERT_NE(leader, nullptr);
    play.Turn(30);
    CarriedItem* held = leader->GetHeldItem();
    // The keys this test types are the soldier's: forward, the knife and the chat.
    Options* options = Options::Instance();
    ASSERT_GE(options->GetActionForKey('W'), 0);
    ASSERT_GE(options->GetActionForKey('1'), 0);
    ASSERT_EQ(options->GetKeyForAction(34), 222) << "Send Global Message";

    play.Tap(SDL_SCANCODE_APOSTROPHE);
    ChatLine& line = ChatLine::Instance();
    ASSERT_TRUE(line.IsOpen());
    const Vector3 start = leader->position;
    // "w" held for a second, then "1", "2" and "d" typed: only the line takes them.
    play.PushKey(SDL_SCANCODE_W, true);
    play.Turn(30);
    play.PushKey(SDL_SCANCODE_W, false);
    play.Turn();
    for (SDL_Scancode key : {SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_D})
        play.Tap(key);
    play.Turn(30);
    EXPECT_STREQ(line.GetText(), "w12d");
    EXPECT_LT(Travelled(start), 0.05f) << "the soldier walked while his player typed";
    EXPECT_EQ(play.mission->controls.pendingItem, nullptr);
    EXPECT_EQ(leader->GetHeldItem(), held);

    // Enter closes the line (its release is the line's too); then W walks him again.
    play.Tap(SDL_SCANCODE_RETURN);
    EXPECT_FALSE(line.IsOpen());
    play.Turn(30);
    EXPECT_EQ(leader->GetHeldItem(), held);
    const Vector3 before = leader->position;
    play.PushKey(SDL_SCANCODE_W, true);
    play.Turn(30);
    play.PushKey(SDL_SCANCODE_W, false);
    play.Turn();
    EXPECT_GT(Travelled(before), 1.0f);
}
