/*
 * Checks three kinds of world record against the loaded map and applies them: a trigger's state, a
 * door's flags and angle, and a destroyable's destruction. Each Apply function returns an empty
 * Refusal when it applied the record, or a text naming the bad field, and then it leaves the map
 * untouched. The client loop registers them through ClientOnly with the session access. The host
 * loop registers them through HostPair with the handler links, and its lambdas ignore the sending
 * slot, so both loops apply a record the same way.
 */
#include "multiplayer/handlers/WorldHandlers.h"

#include "engine/core/MathConstants.h"
#include "mission/props/DoorProp.h"
#include "mission/props/TriggerProps.h"
#include "mission/props/destruction/DestroyableProp.h"
#include "multiplayer/handlers/HandlerSupport.h"
#include "protocol/WorldRecords.h"

#include <bit>
#include <cmath>

namespace handlers {

namespace {

using protocol::Message;

Refusal ApplyTriggerState(const protocol::TriggerStateRecord& record)
{
    // Only 0 and 1 are states; anything else is refused before the trigger is even looked up.
    if (record.state > 1)
        return "trigger state " + std::to_string(record.state) + " out of range";
    TriggerProp* trigger = FindTrigger(std::int32_t(record.trigger));
    if (!trigger)
        return "trigger " + std::to_string(record.trigger) + " is missing";
    trigger->SetTriggered(record.state != 0, false);
    return {};
}

// A door's state: open, moving and locked flags, and its angle as the bits of a float.
Refusal ApplyDoorState(const protocol::DoorStateRecord& record)
{
    // Refused both when the number names nothing and when it names an object of another type.
    auto* door = Resolve<DoorProp>(record.door);
    if (!door)
        return "object " + std::to_string(record.door) + " is missing or not a door";
    // All three flags are checked before anything is set, so one bad flag leaves the door as it
    // was.
    for (std::uint8_t flag : record.state)
        if (flag > 1)
            return "door flag " + std::to_string(flag) + " out of range";
    const float angle = std::bit_cast<float>(record.value);
    // NaN and infinities fail isfinite; a finite angle may reach one full turn either way, so 7.0
    // (just over 2π ≈ 6.283) is refused.
    if (!std::isfinite(angle) || std::fabs(angle) > 2.0f * kPi)
        return "door angle " + std::to_string(angle) + " out of range";
    // Each record is a use of the door on another machine, which sounds there as here.
    door->SetState(record.state[0] != 0, record.state[1] != 0, record.state[2] != 0, angle);
    door->PlaySwingSound();
    return {};
}

// A destroyable named by its number, destroyed where the record says by its source; nothing more
// is told of it.
Refusal ApplyDestroyed(const protocol::ObjectDestroyedRecord& record)
{
    DestroyableProp* destroyable = FindDestroyableByNumber(record.object);
    if (!destroyable)
        return "destroyable " + std::to_string(record.object) + " is missing";
    // A wreck carries the number on.
    if (!destroyable->IsDestroyable() || destroyable->destroyed)
        return "destroyable " + std::to_string(record.object) + " is destroyed already";
    // The record's other field is passed on narrowed to 16 bits, with its position; the check
    // above refuses a second destruction of the same destroyable.
    destroyable->Destroy(record.position, std::int16_t(record.other), true);
    return {};
}

} // namespace

void RegisterClientWorld(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission)
{
    (void)links;
    dispatcher.OnRecord<protocol::TriggerStateRecord>(
        protocol::TriggerState,
        ClientOnly<protocol::TriggerStateRecord>(mission, [](Message&, const auto& record) { return ApplyTriggerState(record); }));
    dispatcher.OnRecord<protocol::DoorStateRecord>(
        protocol::DoorState,
        ClientOnly<protocol::DoorStateRecord>(mission, [](Message&, const auto& record) { return ApplyDoorState(record); }));
    dispatcher.OnRecord<protocol::ObjectDestroyedRecord>(
        protocol::ObjectDestroyed,
        ClientOnly<protocol::ObjectDestroyedRecord>(mission, [](Message&, const auto& record) { return ApplyDestroyed(record); }));
}

void RegisterHostWorld(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission)
{
    dispatcher.OnPair<protocol::TriggerStateRecord>(HostPair<protocol::TriggerStateRecord>(
        links, [](Message&, const auto& record, std::uint16_t) { return ApplyTriggerState(record); }));
    dispatcher.OnPair<protocol::DoorStateRecord>(HostPair<protocol::DoorStateRecord>(
        links, [](Message&, const auto& record, std::uint16_t) { return ApplyDoorState(record); }));
    dispatcher.OnPair<protocol::ObjectDestroyedRecord>(HostPair<protocol::ObjectDestroyedRecord>(
        links, [](Message&, const auto& record, std::uint16_t) { return ApplyDestroyed(record); }));
}

} // namespace handlers
