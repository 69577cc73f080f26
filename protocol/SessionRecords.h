#pragma once

#include "protocol/Record.h"

// Chat, votes, the map and the session: scores, saves, pauses, players joining and leaving.
namespace protocol {

// 70: a chat line. The target is -1 for everybody, a team number for a team line or the
// recipient's slot for a private one; the sender is 0xFFFF for the server itself.
struct ChatRecord {
    static constexpr MessageId Id = Chat;
    static constexpr const char* Name = "chat";
    static constexpr std::size_t TextLimit = 500;
    std::uint8_t isPrivate = 0;
    std::int16_t target = -1;
    std::uint16_t sender = NoPlayer;
    Text<TextLimit> text;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f.UpTo(r.isPrivate, 1), f.SlotOrNone(r.target), f.SlotOrNone(r.sender), f(r.text);
    }
    // A line as this machine's player says it, its text cut to what the record carries.
    static ChatRecord Line(const char* said, std::int16_t target, bool isPrivate)
    {
        ChatRecord line;
        line.isPrivate = isPrivate ? 1 : 0;
        line.target = target;
        line.text = Text<TextLimit>::Of(said);
        return line;
    }
};

// 98: the running game's quick save, to one player.
struct QuickSaveDownloadRecord {
    static constexpr MessageId Id = QuickSaveDownload;
    static constexpr const char* Name = "quick-save download";
    std::uint32_t unset = 0; // bytes 1 to 4
    FixedText<256> saveName;
    std::uint32_t fileLength = 0;
    std::array<std::uint32_t, 4> values{}; // the first two: the save identifier
    std::uint16_t slot = 0;
    Tail save;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.unset), f(r.saveName), f(r.fileLength), f(r.values), f.Slot(r.slot), f(r.save);
    }
};

// 99 and the settings' score block: scores, deaths and kills of the 32 slots, team scores.
struct ScoreTableRecord {
    static constexpr MessageId Id = ScoreTable;
    static constexpr const char* Name = "score table";
    std::array<std::int16_t, PlayerSlots> scores{};
    std::array<std::int16_t, PlayerSlots> deaths{};
    std::array<std::int16_t, PlayerSlots> kills{};
    std::array<std::int16_t, LastTeam> teamScores{};
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.scores), f(r.deaths), f(r.kills), f(r.teamScores);
    }
};

// 129: change map.
struct ChangeMapRecord {
    static constexpr MessageId Id = ChangeMap;
    static constexpr const char* Name = "change map";
    FixedText<60> map;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.map);
    }
};

// 130: the start countdown; 173: the elapsed game clock. Milliseconds.
template <MessageId I>
struct MillisecondsRecord {
    static constexpr MessageId Id = I;
    static constexpr const char* Name = "milliseconds";
    std::uint32_t milliseconds = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.milliseconds);
    }
};
using StartCountdownRecord = MillisecondsRecord<StartCountdown>;
using ElapsedTimeRecord = MillisecondsRecord<ElapsedTime>;

// 131: the game clock's value; 170 from the host: the answer to a client's 170 (1.0).
template <MessageId I>
struct FloatRecord {
    static constexpr MessageId Id = I;
    static constexpr const char* Name = "value";
    float value = 0.0f;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.value);
    }
};
using GameClockValueRecord = FloatRecord<GameClockValue>;
using HelloAnswerRecord = FloatRecord<Hello>;

// 133: load the multiplayer autosave.
struct LoadAutoSaveRecord {
    static constexpr MessageId Id = LoadAutoSave;
    static constexpr const char* Name = "load autosave";
    std::uint16_t value = 0;
    std::uint8_t flag = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.value), f(r.flag);
    }
};

// 141: a team change asked by a client (accepted 0, its own slot) and the host's answer.
struct TeamChangeRecord {
    static constexpr MessageId Id = TeamChange;
    static constexpr const char* Name = "team change";
    std::uint8_t team = FirstTeam;
    std::uint16_t character = 0;
    std::uint8_t accepted = 0;
    std::uint16_t slot = NoPlayer;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f.Team(r.team), f(r.character), f.UpTo(r.accepted, 1), f.SlotOrNone(r.slot);
    }
};

// 146: the sender's ready flag toggled (to the host: no fields; from it: the slot).
using ReadyToggleRequestRecord = IdOnlyRecord<ReadyToggle>;
using ReadyToggledRecord = SlotRecord<ReadyToggle>;

// 147: another player was kicked; 169: a player forced to spectate.
using PlayerKickedRecord = SlotRecord<PlayerKicked>;
using ForceSpectatorRecord = SlotRecord<ForceSpectator>;

// 148, 149: another player banned or subnet banned, as a player slot.
template <MessageId I>
struct PlayerSlotNoticeRecord {
    static constexpr MessageId Id = I;
    static constexpr const char* Name = "player slot notice";
    static constexpr std::size_t NameLimit = 25;
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    std::int16_t index = -1;
    Text<NameLimit> name;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.address), f(r.port), f.SlotOrNone(r.index), f(r.name);
    }
};
using PlayerBannedRecord = PlayerSlotNoticeRecord<PlayerBanned>;
using PlayerSubnetBannedRecord = PlayerSlotNoticeRecord<PlayerSubnetBanned>;

// 155: a vote asked for (0 kick, 1 kick and ban, 2 next map); the host writes the duration and
// the voting team (255: everybody).
struct VoteRequestRecord {
    static constexpr MessageId Id = VoteRequest;
    static constexpr const char* Name = "vote request";
    static constexpr std::int32_t LastVoteType = 2;
    // A team outside the teams: every player votes.
    static constexpr std::int32_t EveryTeam = 255;
    std::int32_t type = 0;
    std::int32_t duration = 0; // ms
    std::uint16_t target = NoPlayer;
    std::int32_t team = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f.UpTo32(r.type, LastVoteType), f(r.duration), f.SlotOrNone(r.target), f(r.team);
    }
};

// 156: a vote cast; the host writes the voter's slot.
struct VoteCastRecord {
    static constexpr MessageId Id = VoteCast;
    static constexpr const char* Name = "vote cast";
    std::uint8_t choice = 0;
    std::int16_t voter = -1;
    std::int32_t type = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.choice), f.SlotOrNone(r.voter), f.UpTo32(r.type, VoteRequestRecord::LastVoteType);
    }
};

// 157: a vote's result. An unknown type is shown as such, so it is read as it stands.
struct VoteResultRecord {
    static constexpr MessageId Id = VoteResult;
    static constexpr const char* Name = "vote result";
    std::int32_t type = 0;
    std::uint16_t target = NoPlayer;
    std::uint8_t result = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.type), f(r.target), f(r.result);
    }
};

// 159: pause state; 162: unpause to start.
template <MessageId I>
struct FlagRecord {
    static constexpr MessageId Id = I;
    static constexpr const char* Name = "flag";
    std::uint8_t flag = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f.UpTo(r.flag, 1);
    }
};
using PauseRecord = FlagRecord<Pause>;
using UnpauseToStartRecord = FlagRecord<UnpauseToStart>;

// 160: quick-save information, to each player.
struct QuickSaveInfoRecord {
    static constexpr MessageId Id = QuickSaveInfo;
    static constexpr const char* Name = "quick-save information";
    std::int64_t saveId = 0;
    std::uint32_t value = 0;
    std::uint32_t second = 0;
    std::uint16_t slot = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.saveId), f(r.value), f(r.second), f.Slot(r.slot);
    }
};

// 163/164: a player finished loading and takes over the squads of its previous slot.
struct FinishedLoadingRecord {
    static constexpr MessageId Id = FinishedLoading;
    static constexpr const char* Name = "finished loading";
    std::uint8_t flag = 0;
    std::int16_t previousSlot = -1;
    std::uint16_t slot = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.flag), f.SlotOrNone(r.previousSlot), f.Slot(r.slot);
    }
};

// 179 from the host: the autosave file behind its int32 size, or nothing when the host has none.
struct AutoSaveRecord {
    static constexpr MessageId Id = AutoSave;
    static constexpr const char* Name = "autosave";
    Tail content;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.content);
    }

    static AutoSaveRecord FromFile(const std::vector<std::uint8_t>& file);
    // The file, when the record holds exactly its size and that many bytes.
    bool File(std::vector<std::uint8_t>& file) const;
};
using AutoSaveRequestRecord = IdOnlyRecord<AutoSave>;

} // namespace protocol
