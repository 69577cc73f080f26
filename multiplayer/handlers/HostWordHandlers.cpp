#include "multiplayer/handlers/HostWordHandlers.h"

#include "characters/ai/AI.h"
#include "characters/ai/Soldier.h"
#include "characters/body/Character.h"
#include "characters/player/Player.h"
#include "items/Item.h"
#include "multiplayer/handlers/HandlerSupport.h"
#include "protocol/Angles.h"
#include "protocol/CombatRecords.h"
#include "protocol/MovementRecords.h"
#include "protocol/WorldRecords.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace handlers {

namespace {

using protocol::Message;

// Farther than any map reaches.
constexpr float kMostCoordinate = 1.0e6f;
// The longest a soldier cowers or waits, and the longest a loose item lies, as the host says.
constexpr float kLongestWait = 3600.0f;                  // s
constexpr std::uint32_t kLongestItemDelay = 86400000; // ms
// The rating of an attack the host ordered: above any the soldier's own senses give.
constexpr float kOrderedRating = 10000.0f;
constexpr int kCowerState = StateCower;

std::string Id(std::uint16_t id) { return std::to_string(id); }

bool InWorld(const Vector3& v)
{
    return std::fabs(v.x) <= kMostCoordinate && std::fabs(v.y) <= kMostCoordinate && std::fabs(v.z) <= kMostCoordinate;
}

template <class T>
Refusal Living(std::uint16_t id, const char* kind, T*& found)
{
    found = dynamic_cast<T*>(LivingCharacter(id));
    return found ? Refusal{} : "character " + Id(id) + " is missing, dead or not " + kind;
}

// A target: an object that exists and, when it is a character, lives.
Refusal Target(std::uint16_t id, GameObject*& target)
{
    target = ResolveObject(id);
    if (!target)
        return "target " + Id(id) + " is missing";
    if (auto* character = dynamic_cast<Character*>(target); character && character->health <= 0)
        return "target " + Id(id) + " is dead";
    return {};
}

// 47: the host's soldier waiting to join takes its place in the squad of the leader the host
// chose; a client never joins one by itself. Told again, it changes nothing.
Refusal ApplyJoinSquad(const protocol::PlayerCommandRecord& record)
{
    Player* soldier = nullptr;
    if (Refusal why = Living(record.character, "a squad soldier", soldier); !why.empty())
        return why;
    Player* leader = nullptr;
    if (Refusal why = Living(record.object, "a squad soldier", leader); !why.empty())
        return why;
    if (soldier == leader)
        return "character " + Id(record.character) + " cannot join itself";
    if (!leader->squad)
        return "character " + Id(record.object) + " leads no squad";
    if (soldier->squad == leader->squad)
        return {};
    if (soldier->squad)
        return "character " + Id(record.character) + " is in another squad";
    if (leader->squad->GetMemberCount() >= SquadRoster::kMaxMembers)
        return "the squad of character " + Id(record.object) + " is full";
    soldier->JoinSquad(leader);
    return soldier->squad == leader->squad ? Refusal{} : "character " + Id(record.character) + " could not join";
}

// 102: the soldier attacks the target where the host sees it.
Refusal ApplyAttack(const protocol::AIAttackRecord& record)
{
    if (!InWorld(record.targetPosition))
        return "target position out of the world";
    for (float value : record.aim)
        if (std::fabs(value) > kMostCoordinate)
            return "aim value out of range";
    Soldier* soldier = nullptr;
    if (Refusal why = Living(record.soldier, "a soldier", soldier); !why.empty())
        return why;
    GameObject* target = nullptr;
    if (Refusal why = Target(record.target, target); !why.empty())
        return why;
    soldier->SetTarget(target, kOrderedRating, true);
    soldier->SetGoalPosition(record.targetPosition);
    return {};
}

// 103: the soldier takes a target (none for 0xFFFF) with the host's rating; mode 1 hostile.
Refusal ApplyTarget(const protocol::AITargetRecord& record)
{
    if (record.mode > 1)
        return "target mode " + std::to_string(record.mode) + " out of range";
    if (!InWorld(record.position))
        return "target position out of the world";
    Soldier* soldier = nullptr;
    if (Refusal why = Living(record.soldier, "a soldier", soldier); !why.empty())
        return why;
    GameObject* target = nullptr;
    if (record.target != GameObject::NoID)
        if (Refusal why = Target(record.target, target); !why.empty())
            return why;
    soldier->SetTarget(target, float(record.value), record.mode != 0);
    soldier->SetGoalPosition(record.position);
    return {};
}

// 125: how long a loose item still lies before it vanishes (0: it stays).
Refusal ApplyItemDelay(const HandlerLinks& links, const protocol::ObjectValueRecord& record)
{
    if (record.value > kLongestItemDelay)
        return "item delay " + std::to_string(record.value) + " out of range";
    auto* item = Resolve<Item>(record.object);
    if (!item)
        return "object " + Id(record.object) + " is missing or not an item";
    if (item->owner)
        return "item " + Id(record.object) + " is carried";
    const std::uint32_t now = links.now ? links.now() : 0;
    item->SetDeleteTime(record.value == 0 ? 0 : now + record.value);
    return {};
}

// 132: the soldier cowers for the time left when the record arrives.
Refusal ApplyCower(const HandlerLinks& links, const Message& message, const protocol::SoldierStateRecord& record)
{
    if (record.value > 1)
        return "soldier state value " + std::to_string(record.value) + " out of range";
    if (record.seconds < 0.0f || record.seconds > kLongestWait)
        return "cower time " + std::to_string(record.seconds) + " out of range";
    Soldier* soldier = nullptr;
    if (Refusal why = Living(record.soldier, "a soldier", soldier); !why.empty())
        return why;
    const float left = std::max(0.0f, record.seconds - TransitSeconds(links, message));
    if (soldier->state == kCowerState)
        soldier->timeLeft = left; // cowering already: only for longer or shorter
    else
        soldier->SetState(kCowerState, left);
    return {};
}

// 140: where the host's AI character walks, where it looks and how long it waits there.
Refusal ApplyAIPosition(const Message& message, const protocol::AIPositionRecord& record)
{
    if (!InWorld(record.position))
        return "position out of the world";
    if (record.wait < 0.0f || record.wait > kLongestWait)
        return "wait " + std::to_string(record.wait) + " out of range";
    AI* ai = nullptr;
    if (Refusal why = Living(record.soldier, "an AI character", ai); !why.empty())
        return why;
    // The stamp orders the records (they may arrive out of order): an older one changes nothing.
    if (!ai->ApplyRemoteMove(record.position.x, record.position.y, record.position.z, message.time, message.time))
        return {};
    ai->SetPitch(protocol::PitchFromByte(record.pitch));
    ai->SetYaw(protocol::YawFromByte(record.yaw));
    ai->waitTimer = record.wait;
    return {};
}

// 180: blast damage the host dealt to a loose item or a vehicle; a client deals none itself. The
// damage is bounded by the record's reading, the direction is a unit vector or none.
Refusal ApplyWorldObjectDamage(const protocol::WorldObjectDamageRecord& record)
{
    if (!InWorld(record.point))
        return "damage point out of the world";
    const float length = record.direction.Length();
    if (length != 0.0f && std::fabs(length - 1.0f) > 0.01f)
        return "damage direction of length " + std::to_string(length) + " out of range";
    GameObject* object = ResolveObject(record.object);
    if (!object)
        return "object " + Id(record.object) + " is missing";
    if (object->objectType != GameObject::ItemType)
        return "object " + Id(record.object) + " is no item";
    object->ApplyDamage(int(record.damage), record.point, record.direction);
    return {};
}

// 184: the object's position as the host has it.
Refusal ApplyPosition(const protocol::PositionAnswerRecord& record)
{
    if (!InWorld(record.position))
        return "position out of the world";
    GameObject* object = ResolveObject(record.object);
    if (!object)
        return "object " + Id(record.object) + " is missing";
    if (auto* character = dynamic_cast<Character*>(object))
        character->SetPosition(record.position.x, record.position.y, record.position.z);
    else
        object->position = record.position;
    return {};
}

template <class R, class Apply>
void OnClient(protocol::Dispatcher& dispatcher, const SessionAccess& mission, std::uint8_t id, Apply apply)
{
    dispatcher.OnRecord<R>(id, ClientOnly<R>(mission, apply));
}

} // namespace

void RegisterClientHostWord(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission)
{
    OnClient<protocol::PlayerCommandRecord>(dispatcher, mission, protocol::PlayerCommand,
                                            [](Message&, const auto& r) { return ApplyJoinSquad(r); });
    OnClient<protocol::AIAttackRecord>(dispatcher, mission, protocol::AIAttack, [](Message&, const auto& r) { return ApplyAttack(r); });
    OnClient<protocol::AITargetRecord>(dispatcher, mission, protocol::AITarget, [](Message&, const auto& r) { return ApplyTarget(r); });
    OnClient<protocol::ObjectValueRecord>(dispatcher, mission, protocol::ObjectValue,
                                          [links](Message&, const auto& r) { return ApplyItemDelay(links, r); });
    OnClient<protocol::SoldierStateRecord>(dispatcher, mission, protocol::SoldierState,
                                           [links](Message& m, const auto& r) { return ApplyCower(links, m, r); });
    OnClient<protocol::AIPositionRecord>(dispatcher, mission, protocol::AIPosition,
                                         [](Message& m, const auto& r) { return ApplyAIPosition(m, r); });
    OnClient<protocol::WorldObjectDamageRecord>(dispatcher, mission, protocol::WorldObjectDamage,
                                                [](Message&, const auto& r) { return ApplyWorldObjectDamage(r); });
    OnClient<protocol::PositionAnswerRecord>(dispatcher, mission, protocol::PositionAnswer,
                                             [](Message&, const auto& r) { return ApplyPosition(r); });
}

void RegisterHostQuestions(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission)
{
    // 54: repeated to the other clients when the object exists.
    dispatcher.OnRecord<protocol::ObjectNoticeRecord>(
        protocol::ObjectNotice, HostRecord<protocol::ObjectNoticeRecord>(
                                    links, false, [](Message&, const auto& r, std::uint16_t) {
                                        return ResolveObject(r.object) ? Refusal{}
                                                                       : "object " + Id(r.object) + " is missing";
                                    }));
    // 183: the object's position, to the asking player only.
    dispatcher.OnRecord<protocol::PositionRequestRecord>(
        protocol::PositionRequest, [links](Message& message, const protocol::PositionRequestRecord& record) {
            GameObject* object = ResolveObject(record.object);
            if (!object)
                return message.Refuse("object " + Id(record.object) + " is missing");
            const protocol::MessageRow* row = protocol::FindMessage(protocol::PositionAnswer);
            const std::vector<std::uint8_t> answer = protocol::Encode(
                protocol::PositionAnswerRecord{.object = record.object, .position = object->position},
                protocol::PositionAnswer);
            if (links.toPlayer && row)
                links.toPlayer(answer.data(), answer.size(), message.sender, row->sendToClients);
        });
}

} // namespace handlers
