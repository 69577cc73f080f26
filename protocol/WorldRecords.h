#pragma once

#include "protocol/Record.h"

#include <bit>

// Triggers, doors, alarms, flags and destroyable objects.
namespace protocol {

// 54: repeated to the other clients.
using ObjectNoticeRecord = ObjectRecord<ObjectNotice>;

// 82/83: a door's state.
struct DoorStateRecord {
    static constexpr MessageId Id = DoorState;
    static constexpr const char* Name = "door state";
    std::uint16_t door = 0;
    std::array<std::uint8_t, 3> state{};
    std::uint32_t value = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.door), f(r.state), f(r.value);
    }

    // A door's flags as bytes and its angle (radians) as the bits of a float.
    static DoorStateRecord Of(std::uint16_t door, bool open, bool moving, bool locked, float angle)
    {
        return {.door = door,
                .state = {std::uint8_t(open), std::uint8_t(moving), std::uint8_t(locked)},
                .value = std::bit_cast<std::uint32_t>(angle)};
    }
};

// 86/87: a flag picked up.
struct PickUpFlagRecord {
    static constexpr MessageId Id = PickUpFlag;
    static constexpr const char* Name = "pick up flag";
    std::uint16_t character = 0;
    std::uint16_t flag = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.character), f(r.flag);
    }
};

// 116/117: a destroyable object destroyed.
struct ObjectDestroyedRecord {
    static constexpr MessageId Id = ObjectDestroyed;
    static constexpr const char* Name = "object destroyed";
    std::uint16_t object = 0; // the destroyable's number
    Vector3 position;         // the blast point
    std::uint8_t value = 0;   // 1: the receiver destroys it silently
    std::uint16_t other = 0;  // the source object
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.object), f(r.position), f(r.value), f(r.other);
    }
};

// 152/153: a trigger's state.
struct TriggerStateRecord {
    static constexpr MessageId Id = TriggerState;
    static constexpr const char* Name = "trigger state";
    std::uint8_t state = 0;
    std::uint32_t trigger = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.state), f(r.trigger);
    }
};

// 171/172: a flag captured.
struct FlagCapturedRecord {
    static constexpr MessageId Id = FlagCaptured;
    static constexpr const char* Name = "flag captured";
    std::uint16_t character = 0;
    std::uint16_t flag = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.character), f(r.flag);
    }
};

// 187/188: an alarm sounded.
struct AlarmRecord {
    static constexpr MessageId Id = Alarm;
    static constexpr const char* Name = "alarm";
    std::uint16_t alarm = 0;
    std::uint8_t value = 0;
    std::uint32_t time = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.alarm), f(r.value), f(r.time);
    }
};

} // namespace protocol
