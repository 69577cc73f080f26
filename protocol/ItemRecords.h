/*
 * Item record types, each tying its identifier to its message table row and listing its fields
 * once, in wire order, in Fields, which the reader, writer and size counter all walk. The order of
 * the f calls is therefore the layout of the fields on the wire, and swapping two changes what
 * peers read. Every field is a plain number, byte array or vector with no range check, so only a
 * field past the end or a float that is not finite fails a read.
 */
#pragma once

#include "protocol/Record.h"

// Items selected, used, drawn and switched.
namespace protocol {

// 72/73: select an item.
struct SelectItemRecord {
    static constexpr MessageId Id = SelectItem;
    static constexpr const char* Name = "select item";
    std::uint16_t character = 0;
    std::uint16_t item = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        // Four bytes in all.
        f(r.character), f(r.item);
    }
};

// 74/75: an item used while moving.
struct UseItemRecord {
    static constexpr MessageId Id = UseItem;
    static constexpr const char* Name = "use item";
    std::uint32_t time = 0;
    std::uint16_t character = 0;
    std::uint16_t item = 0;
    std::uint8_t pitch = 0;
    std::uint8_t yaw = 0;
    float pitchRate = 0.0f;
    float yawRate = 0.0f;
    Vector3 position;
    std::array<std::uint8_t, 2> settings{};
    std::array<float, 6> shot{};
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        // The counter gives 56 bytes: 4 + 2 + 2 + 1 + 1 + 4 + 4 + 12 + 2 + 24.
        f(r.time), f(r.character), f(r.item), f(r.pitch), f(r.yaw), f(r.pitchRate), f(r.yawRate), f(r.position),
            f(r.settings), f(r.shot);
    }
};

// 76/77: an item's use ended, with its two settings.
struct EndUseItemRecord {
    static constexpr MessageId Id = EndUseItem;
    static constexpr const char* Name = "end use item";
    std::uint16_t character = 0;
    std::uint16_t item = 0;
    std::array<std::uint8_t, 2> settings{};
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.character), f(r.item), f(r.settings);
    }
};

// 96/97: a weapon's mode changed.
struct WeaponModeRecord {
    // CountOf clamps a count into one byte: 300 gives 255, and -1, an unlimited supply, gives 0.
    static constexpr MessageId Id = WeaponMode;
    static constexpr const char* Name = "weapon mode";
    std::uint16_t character = 0;
    std::uint16_t item = 0;
    std::array<std::uint8_t, 2> mode{};
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.character), f(r.item), f(r.mode);
    }

    // A count sent as a byte: clamped into it (an unlimited supply, -1, goes as 0).
    static std::uint8_t CountOf(int count) { return std::uint8_t(count < 0 ? 0 : count > 255 ? 255 : count); }
};

// 167/168: an item used on a door.
struct UseOnDoorRecord {
    static constexpr MessageId Id = UseOnDoor;
    static constexpr const char* Name = "use on door";
    std::uint16_t door = 0;
    std::uint16_t character = 0;
    std::uint16_t item = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.door), f(r.character), f(r.item);
    }
};

// 193/194: an item's secondary use.
struct SecondaryUseRecord {
    static constexpr MessageId Id = SecondaryUse;
    static constexpr const char* Name = "secondary use";
    std::uint32_t time = 0;
    std::uint16_t character = 0;
    std::uint16_t item = 0;
    std::uint8_t pitch = 0;
    std::uint8_t yaw = 0;
    float pitchRate = 0.0f;
    float yawRate = 0.0f;
    Vector3 position;
    // Any non-finite value among the six shot floats fails the whole record.
    std::array<float, 6> shot{};
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        // The same layout as UseItemRecord without its two settings bytes: 54 bytes.
        f(r.time), f(r.character), f(r.item), f(r.pitch), f(r.yaw), f(r.pitchRate), f(r.yawRate), f(r.position),
            f(r.shot);
    }
};

// 195/196: an item drawn or put away.
struct DrawItemRecord {
    static constexpr MessageId Id = DrawItem;
    static constexpr const char* Name = "draw item";
    std::uint16_t character = 0;
    std::uint16_t item = 0;
    std::array<std::uint8_t, 2> values{};
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        // Six bytes, the same layout as EndUseItemRecord and WeaponModeRecord.
        f(r.character), f(r.item), f(r.values);
    }
};

} // namespace protocol
