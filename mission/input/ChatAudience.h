#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

class Sprite;

// What the local player keeps of the others' chat: whom he ignores, whom he last heard from in
// private (his reply target), and which characters' players are typing now.
class ChatAudience {
public:
    static constexpr int PlayerSlots = 32;

    ChatAudience();
    ~ChatAudience();

    // Slots 0 to 31; any other is never ignored and cannot be.
    void SetIgnored(int slot, bool ignored);
    bool IsIgnored(int slot) const;

    void SetTyping(std::uint16_t character, bool typing);
    bool IsTyping(std::uint16_t character) const { return typing.count(character) != 0; }
    const std::set<std::uint16_t>& TypingCharacters() const { return typing; }

    // A new session forgets the ignored players, the reply target and the typing markers.
    void Reset();

    std::string replyTarget;
    // The marker drawn over a typing player's head, loaded with the first one drawn.
    std::unique_ptr<Sprite> typingIcon;
    bool typingIconFailed = false; // logged once, not tried again

private:
    std::bitset<PlayerSlots> ignored;
    std::set<std::uint16_t> typing;
};
