/*
 * Decides for each AI member of the local squad whether it is due to be told to the server, and
 * sends it either as a move or as a standing update. For every member it remembers the last
 * position and time sent and how many standing updates have gone since the last sequenced one.
 * Members missing from the list a call is given are dropped from that memory, so a member that
 * comes back starts afresh.
 */
#include "multiplayer/senders/SquadMemberSends.h"

#include "characters/level/NetworkSession.h"
#include "platform/net/NetClock.h"

void SquadMemberSends::Send(NetworkSession& session, const std::vector<Member>& members, std::uint32_t now)
{
    // A fresh map is built from this call's members, so only ids still in the squad survive. For a
    // duplicate id, the entry of its last occurrence wins.
    std::map<std::int16_t, Sent> kept;
    for (const Member& member : members) {
        auto known = sent.find(member.id);
        Sent last = known != sent.end() ? known->second : Sent{};
        // A member not seen before starts from a default Sent and is due at once, wherever it
        // stands.
        const bool first = known == sent.end();
        const Vector3 moved = member.position - last.position;
        // Distance is compared squared against 50 * 50 = 2500. For example, a drift of (30, 0, 40)
        // is exactly 50 and is not enough on its own. The time test fires once 3000 ms or more
        // have passed since the last send.
        const bool due = first || moved.Dot(moved) > ResendDistance * ResendDistance ||
                         platform::net::TimeDifference(now, last.time) >= std::int32_t(ResendAfterMs);
        if (due) {
            if (member.speed > MovingSpeed) {
                session.Send(protocol::SquadMemberMoveRecord{.time = session.Time(),
                                                             .position = member.position,
                                                             .pitch = member.pitch,
                                                             .yaw = member.yaw,
                                                             .soldier = std::uint16_t(member.id)},
                             protocol::Direction::Server());
            } else {
                // A move record leaves standingCount untouched, so standing updates broken up by
                // moves still count toward the fourth. The counts run 0, 1, 2, then 3 goes
                // sequenced and resets to 0.
                const bool sequenced = last.standingCount == 3;
                // Every fourth standing update goes so that it cannot be lost, still never behind a
                // newer one.
                session.Send(protocol::SquadMemberUpdateRecord{.time = session.Time(),
                                                               .position = member.position,
                                                               .pitch = member.pitch,
                                                               .yaw = member.yaw,
                                                               .soldier = std::uint16_t(member.id),
                                                               .second = member.second},
                             protocol::Direction::Server(sequenced));
                last.standingCount = sequenced ? 0 : last.standingCount + 1;
            }
            // When a member is not due, its old position and time are kept. Small drifts therefore
            // add up until they pass 50 units or the period lapses.
            last.position = member.position;
            last.time = now;
        }
        kept[member.id] = last;
    }
    // Members that left the squad are forgotten.
    sent = std::move(kept);
}
