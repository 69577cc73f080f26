#pragma once

#include "protocol/Record.h"

// Squads made, ordered, switched and removed.
namespace protocol {

// 56 and 59: a squad added (59: the local player's own); the squad data is the mission's.
template <MessageId I>
struct SquadDataRecord {
    static constexpr MessageId Id = I;
    static constexpr const char* Name = "squad data";
    Tail data;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.data);
    }
};
using SquadAddedRecord = SquadDataRecord<SquadAdded>;
using OwnSquadAddedRecord = SquadDataRecord<OwnSquadAdded>;

// 57/58: a squad requested (the SquadSetup request as the mission lays it out).
struct SquadRequestRecord {
    static constexpr MessageId Id = SquadRequest;
    static constexpr const char* Name = "squad request";
    std::array<std::uint8_t, 1316> request{};
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.request);
    }
};

// 138: a defeated squad asks to respawn, named by its object identifier.
struct SquadRespawnRecord {
    static constexpr MessageId Id = SquadRespawn;
    static constexpr const char* Name = "squad respawn";
    std::uint16_t squad = 0;
    std::array<std::uint8_t, 1200> further{};
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.squad), f(r.further);
    }
};

// 104/105, 106/107, 108/109: hold position, hold fire, fire at will.
template <MessageId I>
struct SoldierOrderRecord {
    static constexpr MessageId Id = I;
    static constexpr const char* Name = "soldier order";
    std::uint16_t soldier = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.soldier);
    }
};
using HoldPositionRecord = SoldierOrderRecord<HoldPosition>;
using HoldFireRecord = SoldierOrderRecord<HoldFire>;
using FireAtWillRecord = SoldierOrderRecord<FireAtWill>;

// 110/111: follow a leader.
struct FollowRecord {
    static constexpr MessageId Id = Follow;
    static constexpr const char* Name = "follow";
    std::uint16_t soldier = 0;
    std::uint16_t leader = 0;
    std::uint8_t value = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.soldier), f(r.leader), f(r.value);
    }
};

// 112/113: control switched to a squad member.
struct SwitchMemberRecord {
    static constexpr MessageId Id = SwitchMember;
    static constexpr const char* Name = "switch member";
    std::uint32_t time = 0;
    std::uint16_t character = 0;
    std::uint8_t value = 0;
    std::uint16_t member = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.time), f(r.character), f(r.value), f(r.member);
    }
};

// 114/115: a formation change.
struct FormationRecord {
    static constexpr MessageId Id = Formation;
    static constexpr const char* Name = "formation";
    std::uint16_t soldier = 0;
    std::uint16_t formation = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.soldier), f(r.formation);
    }
};

// 126/127: a player's squads removed.
struct RemoveSquadsRecord {
    static constexpr MessageId Id = RemoveSquads;
    static constexpr const char* Name = "remove squads";
    std::uint16_t character = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.character);
    }
};

// 175/176: a player-view switch; 67/118: the typing indicator.
template <MessageId I>
struct CharacterFlagRecord {
    static constexpr MessageId Id = I;
    static constexpr const char* Name = "character flag";
    std::uint16_t character = 0;
    std::uint8_t flag = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.character), f(r.flag);
    }
};
using PlayerViewRecord = CharacterFlagRecord<PlayerView>;
using TypingRecord = CharacterFlagRecord<Typing>;

// 198/199: a squad move order.
struct SquadMoveOrderRecord {
    static constexpr MessageId Id = SquadMoveOrder;
    static constexpr const char* Name = "squad move order";
    std::uint16_t soldier = 0;
    Vector3 position;
    std::uint8_t value = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.soldier), f(r.position), f(r.value);
    }
};

} // namespace protocol
