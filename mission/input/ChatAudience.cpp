/*
 * Keeps per-session chat state: one bit per player slot for ignoring, and a set of character IDs
 * whose players are typing. Reset clears both along with the reply target.
 */
#include "mission/input/ChatAudience.h"

#include "engine/sprite/Sprite.h"

ChatAudience::ChatAudience() = default;
ChatAudience::~ChatAudience() = default;

void ChatAudience::SetIgnored(int slot, bool ignore)
{
    // A slot outside the range is dropped without any effect.
    if (slot >= 0 && slot < PlayerSlots)
        ignored.set(std::size_t(slot), ignore);
}

bool ChatAudience::IsIgnored(int slot) const
{
    return slot >= 0 && slot < PlayerSlots && ignored.test(std::size_t(slot));
}

void ChatAudience::SetTyping(std::uint16_t character, bool isTyping)
{
    if (isTyping)
        typing.insert(character);
    else
        typing.erase(character);
}

void ChatAudience::Reset()
{
    ignored.reset();
    typing.clear();
    replyTarget.clear();
}
