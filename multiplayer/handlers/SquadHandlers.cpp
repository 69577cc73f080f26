/*
 * Checks and applies squad orders on both loops through shared functions. Each order first
 * resolves its soldier with ResolveMember, where MayAct decides for the given actor whether the
 * order may touch it, then sets the soldier's order, fire mode or target. The client loop passes
 * NoPlayer as the actor; the host's handlers are registered in pairs through HostPair, which hands
 * them the acting player. Every refusal returns before the soldier is changed, and its text names
 * the reason.
 */
#include "multiplayer/handlers/SquadHandlers.h"

#include "characters/player/Player.h"
#include "mission/rules/MissionRoster.h"
#include "multiplayer/handlers/HandlerSupport.h"
#include "protocol/CombatRecords.h"
#include "protocol/SquadRecords.h"

namespace handlers {

namespace {

using protocol::Message;
using protocol::NoPlayer;

std::string Id(std::uint16_t id) { return std::to_string(id); }

// The living squad soldier an order names, when the acting player leads it.
Refusal ResolveMember(std::uint16_t id, std::uint16_t actor, Player*& member)
{
    // A null from the lookup or from the cast gives the same refusal.
    member = dynamic_cast<Player*>(LivingCharacter(id));
    if (!member)
        return "soldier " + Id(id) + " is missing, dead or not a squad soldier";
    if (!MayAct(member, actor))
        return "soldier " + Id(id) + " is not player " + std::to_string(actor) + "'s";
    // `member` may be set even on a refusal, so callers read it only when the result is empty.
    return {};
}

Refusal HoldPosition(const protocol::HoldPositionRecord& record, std::uint16_t actor)
{
    Player* member = nullptr;
    if (Refusal why = ResolveMember(record.soldier, actor, member); !why.empty())
        return why;
    // Holding position first takes the soldier out of any formation it is in; Follow instead may
    // join one.
    member->LeaveFormation();
    member->order = OrderHoldPosition;
    member->SetOrder(OrderHoldPosition);
    return {};
}

// Shared by hold fire and fire at will: the record type only needs a `soldier` field, and `mode`
// is stored as it is.
template <class R>
Refusal SetFireMode(const R& record, std::uint16_t actor, int mode)
{
    Player* member = nullptr;
    if (Refusal why = ResolveMember(record.soldier, actor, member); !why.empty())
        return why;
    member->fireMode = mode;
    return {};
}

Refusal Follow(const protocol::FollowRecord& record, std::uint16_t actor)
{
    Player* member = nullptr;
    if (Refusal why = ResolveMember(record.soldier, actor, member); !why.empty())
        return why;
    // The flag is checked after the soldier, so a missing soldier is reported first.
    if (record.value > 1)
        return "follow flag " + std::to_string(record.value) + " out of range";
    Player* leader = nullptr;
    // A leader of NoID leaves `leader` null: the order still becomes follow, but no formation is
    // joined. A named leader must pass the same checks as the soldier and be in the same squad.
    if (record.leader != GameObject::NoID) {
        if (Refusal why = ResolveMember(record.leader, actor, leader); !why.empty())
            return "leader: " + why;
        if (leader->GetSquad() != member->GetSquad())
            return "leader " + Id(record.leader) + " leads another squad";
    }
    member->order = OrderFollow;
    member->SetOrder(OrderFollow);
    // A formation is joined only when the flag is 1, a leader was named, the leader is not the
    // soldier itself and the soldier has no formation link yet; following oneself or repeating the
    // order changes nothing beyond the order.
    if (record.value && leader && leader != member && !member->formationLink)
        member->JoinFormationOf(leader);
    return {};
}

Refusal Attack(SessionRoster& roster, const protocol::SquadTargetRecord& record, std::uint16_t actor, bool client)
{
    Player* member = nullptr;
    if (Refusal why = ResolveMember(record.soldier, actor, member); !why.empty())
        return why;
    // The target needs no actor check: only the attacking soldier must be the actor's.
    Character* target = LivingCharacter(record.target);
    if (!target)
        return "target " + Id(record.target) + " is missing, dead or not a character";
    // A client's own soldier is never made a target of its own machine's squads.
    if (client && target == roster.Roster().controlledCharacter)
        return {};
    member->fireMode = AttackOrderedTarget;
    member->SetTarget(target, 10000.0f, true);
    return {};
}

// A player's squads leave the game (the player turned spectator): named by one of its soldiers.
Refusal RemoveSquads(SessionRoster& roster, const protocol::RemoveSquadsRecord& record, std::uint16_t actor)
{
    // Unlike ResolveMember this lookup uses Resolve rather than LivingCharacter, and the slot to
    // clear comes from the soldier's owner, not from the actor.
    auto* soldier = Resolve<Player>(record.character);
    if (!soldier)
        return "soldier " + Id(record.character) + " is missing or not a squad soldier";
    const int slot = OwningSlot(soldier);
    // A negative slot means no player owns the soldier, and nothing is removed.
    if (slot < 0)
        return "soldier " + Id(record.character) + " belongs to no player";
    if (!MayAct(soldier, actor))
        return "soldier " + Id(record.character) + " is not player " + std::to_string(actor) + "'s";
    // Every squad of the owning slot goes, not only the named soldier's.
    roster.RemovePlayerSquads(slot);
    return {};
}

} // namespace

// Each order goes through ClientOnly with NoPlayer as actor; `links` is not used on this loop.
void RegisterClientSquadOrders(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission)
{
    (void)links;
    // Only the attack passes `true` for `client`, which lets the own-soldier rule in Attack apply
    // on this machine.
    dispatcher.OnRecord<protocol::SquadTargetRecord>(
        protocol::SquadTarget, ClientOnly<protocol::SquadTargetRecord>(mission, [mission](Message&, const auto& record) {
            return Attack(mission.roster, record, NoPlayer, true);
        }));
    dispatcher.OnRecord<protocol::HoldPositionRecord>(
        protocol::HoldPosition,
        ClientOnly<protocol::HoldPositionRecord>(mission, [](Message&, const auto& record) { return HoldPosition(record, NoPlayer); }));
    dispatcher.OnRecord<protocol::HoldFireRecord>(
        protocol::HoldFire, ClientOnly<protocol::HoldFireRecord>(mission, [](Message&, const auto& record) {
            return SetFireMode(record, NoPlayer, HoldFire);
        }));
    dispatcher.OnRecord<protocol::FireAtWillRecord>(
        protocol::FireAtWill, ClientOnly<protocol::FireAtWillRecord>(mission, [](Message&, const auto& record) {
            return SetFireMode(record, NoPlayer, FireAtWill);
        }));
    dispatcher.OnRecord<protocol::FollowRecord>(
        protocol::Follow,
        ClientOnly<protocol::FollowRecord>(mission, [](Message&, const auto& record) { return Follow(record, NoPlayer); }));
    dispatcher.OnRecord<protocol::RemoveSquadsRecord>(
        protocol::RemoveSquads,
        ClientOnly<protocol::RemoveSquadsRecord>(mission, [mission](Message&, const auto& record) {
            return RemoveSquads(mission.roster, record, NoPlayer);
        }));
}

// Attack runs here with `client` false, so the host does not skip the target that is its own
// controlled character.
void RegisterHostSquadOrders(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission)
{
    dispatcher.OnPair<protocol::SquadTargetRecord>(HostPair<protocol::SquadTargetRecord>(
        links,
        [mission](Message&, const auto& record, std::uint16_t actor) { return Attack(mission.roster, record, actor, false); }));
    dispatcher.OnPair<protocol::HoldPositionRecord>(HostPair<protocol::HoldPositionRecord>(
        links,
        [](Message&, const auto& record, std::uint16_t actor) { return HoldPosition(record, actor); }));
    dispatcher.OnPair<protocol::HoldFireRecord>(HostPair<protocol::HoldFireRecord>(
        links,
        [](Message&, const auto& record, std::uint16_t actor) { return SetFireMode(record, actor, HoldFire); }));
    dispatcher.OnPair<protocol::FireAtWillRecord>(HostPair<protocol::FireAtWillRecord>(
        links,
        [](Message&, const auto& record, std::uint16_t actor) { return SetFireMode(record, actor, FireAtWill); }));
    dispatcher.OnPair<protocol::FollowRecord>(HostPair<protocol::FollowRecord>(
        links,
        [](Message&, const auto& record, std::uint16_t actor) { return Follow(record, actor); }));
    dispatcher.OnPair<protocol::RemoveSquadsRecord>(HostPair<protocol::RemoveSquadsRecord>(
        links, [mission](Message&, const auto& record, std::uint16_t actor) { return RemoveSquads(mission.roster, record, actor); }));
}

} // namespace handlers
