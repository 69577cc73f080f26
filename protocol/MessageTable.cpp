/*
 * Describes every message in one constant table, finds a row by identifier byte, and reads, writes
 * and checks the time stamp and identifier inside raw record bytes. Each row starts from Blank.
 * Event, Notice, FromClient or FromHost then set the fields of its origin, and the Row chain
 * changes the rest before it converts into the Rows array. The byte-to-row index is built once, on
 * the first FindMessage call. A time-stamped record puts the Timestamp marker in byte 0, the time
 * in bytes 1 to 4 with the low byte first, and the identifier in byte 5; CheckFrame checks raw
 * bytes against a row using that layout.
 */
#include "protocol/MessageTable.h"

#include "protocol/CombatRecords.h"
#include "protocol/ItemRecords.h"
#include "protocol/MovementRecords.h"
#include "protocol/SessionRecords.h"
#include "protocol/SquadRecords.h"
#include "protocol/VehicleRecords.h"
#include "protocol/WorldRecords.h"

#include <algorithm>
#include <array>

namespace protocol {

namespace {

using platform::net::PacketPriority;
using platform::net::PacketReliability;

// Builds one row: the defaults of a fixed record (priority 1, reliability 3, channel 0, relayed to
// every other client) and what each row says otherwise.
struct Row {
    // The row under construction. Every builder call changes it and returns *this so calls chain,
    // and later calls override earlier ones.
    MessageRow row;

    constexpr Row& Stamped()
    {
        row.timestamped = true;
        return *this;
    }
    // Sets the sender's parameters and copies them to sendToClients. A SendToClients call
    // therefore has to come after Send, or Send erases it.
    constexpr Row& Send(int priority, int reliability, int channel = 0)
    {
        row.send = {PacketPriority(priority), PacketReliability(reliability), std::uint8_t(channel)};
        row.sendToClients = row.send;
        return *this;
    }
    // Changes only what the host sends on or answers with. AutoSave uses it to send its answer at
    // 2, 3 while its request keeps the row's defaults.
    constexpr Row& SendToClients(int priority, int reliability, int channel = 0)
    {
        row.sendToClients = {PacketPriority(priority), PacketReliability(reliability), std::uint8_t(channel)};
        return *this;
    }
    constexpr Row& RelayTo(Relay relay)
    {
        row.relay = relay;
        return *this;
    }
    // Raises relayRetuned so that RelayParameters swaps in this reliability. The relay keeps the
    // sender's priority and channel; PlayerMoving, for example, is relayed on channel 2 with
    // reliability 1.
    constexpr Row& RelayWith(int reliability)
    {
        row.relayReliability = PacketReliability(reliability);
        row.relayRetuned = true;
        return *this;
    }
    // Stored as one byte, so only 0 to 255 survive; the rows use 50 and 100.
    constexpr Row& Margin(int units)
    {
        row.relayMargin = std::uint8_t(units);
        return *this;
    }
    constexpr Row& AnyTime()
    {
        row.clientAnyTime = true;
        return *this;
    }
    // Streamed: the lengths are minimums.
    constexpr Row& Streamed()
    {
        // Only Fixed lengths turn into minimums, with bytes unchanged. A direction already closed
        // by HostOnly or ClientOnly stays None. A later ToClient sets its own kind again, which is
        // why ToClient takes its own streamed flag.
        if (row.toHost.kind == Length::Fixed)
            row.toHost.kind = Length::AtLeast;
        if (row.toClient.kind == Length::Fixed)
            row.toClient.kind = Length::AtLeast;
        return *this;
    }
    constexpr Row& HostOnly()
    {
        // An empty Length has kind None, so a client's loop rejects every length. Without a client
        // codec, nothing on the client side can read it.
        row.toClient = {};
        row.clientRecord = nullptr;
        return *this;
    }
    constexpr Row& ClientOnly()
    {
        // Clears the host side the same way HostOnly clears the client side.
        row.toHost = {};
        row.hostRecord = nullptr;
        return *this;
    }
    // What clients receive differs from what the host receives.
    constexpr Row& ToClient(int length, const RecordCodec* record, bool streamed = false)
    {
        // Replaces both the client length and the client codec. For example, Hello arrives at the
        // host as 1 byte, and clients get a 5-byte HelloAnswerRecord.
        row.toClient = {streamed ? Length::AtLeast : Length::Fixed, std::uint16_t(length)};
        row.clientRecord = record;
        return *this;
    }
    // Lets each chained expression stand directly as an element of the MessageRow array.
    constexpr operator MessageRow() const { return row; }
};

// Aggregate initialisation is positional, so this list must follow MessageRow's field order
// exactly. In order: no time stamp; both lengths None; default send parameters; relay None with a
// ReliableOrdered relay reliability that is not in effect; margin 0; every loop flag false; no
// codecs. A field added to MessageRow needs its value here at the same position.
constexpr MessageRow Blank(std::uint8_t remoteId, std::uint8_t hostId, Origin origin, const char* name)
{
    return MessageRow{remoteId,
                      hostId,
                      origin,
                      false,
                      {},
                      {},
                      {},
                      {},
                      Relay::None,
                      PacketReliability::ReliableOrdered,
                      false,
                      0,
                      false,
                      false,
                      false,
                      false,
                      nullptr,
                      nullptr,
                      name};
}

// A layer's event or transfer: the layer frames it; both loops take it whenever it comes.
constexpr Row Event(std::uint8_t id, const char* name)
{
    // The same identifier twice makes IsPair false, so SendId returns it whether or not the sender
    // is hosting.
    Row r{Blank(id, id, Origin::Layer, name)};
    // Any accepts every length, bytes 0 included, and both codecs stay null. CheckFrame on such a
    // row therefore checks only identifier and stamp, leaving the length to the layer.
    r.row.toHost = r.row.toClient = {Length::Any, 0};
    r.row.clientAnyTime = true;
    return r;
}

// A layer's notice without game meaning, released by the loops that list it.
constexpr Row Notice(std::uint8_t id, bool client, bool clientWhileRunning, bool host)
{
    // Builds on Event, so a notice keeps the Any lengths and the null codecs; all notices share
    // one name.
    Row r = Event(id, "layer notice");
    r.row.clientIgnores = client;
    r.row.clientIgnoresWhileRunning = clientWhileRunning;
    r.row.hostIgnores = host;
    // One a running level's client ignores is a game record while none runs: it ends the turn.
    r.row.clientAnyTime = client;
    return r;
}

// A client's record under its remote and host identifiers (the same for a single one): the host
// takes it and relays it to every other client; clients take the remote identifier.
template <class R>
constexpr Row FromClient(std::uint8_t remoteId, std::uint8_t hostId, int length)
{
    // The host and client lengths start equal. Clients take the record the host relays, unchanged
    // except for the identifier. When remoteId equals hostId (Health), the row is a single
    // identifier and IsHostId is always false.
    Row r{Blank(remoteId, hostId, Origin::Client, R::Name)};
    r.row.toHost = r.row.toClient = {Length::Fixed, std::uint16_t(length)};
    r.row.hostRecord = r.row.clientRecord = &CodecOf<R>;
    // The default for client records; RelayTo replaces it.
    r.row.relay = Relay::AllExceptSender;
    return r;
}

// A record the host originates, to clients only.
template <class R>
constexpr Row FromHost(std::uint8_t id, int length)
{
    // toHost stays None, so the host's loop rejects this identifier at any length. The relay stays
    // None.
    Row r{Blank(id, id, Origin::Host, R::Name)};
    r.row.toClient = {Length::Fixed, std::uint16_t(length)};
    r.row.clientRecord = &CodecOf<R>;
    return r;
}

// Short names for the table. Keep is Relay::None: the host applies the record or answers it, but
// passes nothing on.
constexpr Relay All = Relay::All;
constexpr Relay Keep = Relay::None;

// clang-format off
constexpr MessageRow Rows[] = {
    // The layer's events and transfers.
    Event(RemoteDisconnection, "another player disconnected"),
    Event(RemoteConnectionLost, "another player dropped"),
    Event(RemoteNewIncomingConnection, "another player connected"),
    Event(ConnectionBanned, "banned"),
    Event(ConnectionRequestAccepted, "connection accepted"),
    Event(NewIncomingConnection, "new incoming connection"),
    Event(NoFreeIncomingConnections, "server full"),
    Event(DisconnectionNotification, "disconnection"),
    Event(ConnectionLost, "connection lost"),
    Event(ReceivedStaticData, "static data arrived"),
    Event(InvalidPassword, "invalid password"),
    Event(ModifiedPacket, "modified packet"),
    Event(ReleasedPacket, "released"),
    Event(FileListRequest, "file list request"),
    Event(FileList, "file list"),
    Event(FileRequest, "file request"),
    Event(FilePart, "file part"),
    Event(FileEnd, "file end"),
    Notice(LayerNotice49, false, true, true),
    Notice(LayerNotice53, true, false, false),
    Notice(LayerNotice55, false, false, true),
    Notice(LayerNotice60, true, false, true),
    Notice(LayerNotice61, false, true, false),
    Notice(LayerNotice62, false, false, true),
    Notice(LayerNotice63, false, true, false),
    Notice(LayerNotice64, false, false, true),
    Notice(LayerNotice65, true, false, true),

    // Records a client originates.
    FromClient<SquadTargetRecord>(SquadTarget, SquadTargetHost, 5),
    FromClient<PlayerMovingRecord>(PlayerMoving, PlayerMovingHost, 35).Stamped().Send(1, 1, 2)
        .RelayTo(Relay::ByDistance).RelayWith(1).Margin(50),
    FromClient<SquadRequestRecord>(SquadRequest, SquadRequestHost, 1317).HostOnly().RelayTo(Keep),
    FromClient<PlayerStandingRecord>(PlayerStanding, PlayerStandingHost, 27).Stamped().Send(1, 1, 2)
        .RelayTo(Relay::ByDistance).RelayWith(0).Margin(50),
    FromClient<HealthRecord>(Health, Health, 7).RelayTo(All),
    FromClient<SelectItemRecord>(SelectItem, SelectItemHost, 10).Stamped(),
    FromClient<UseItemRecord>(UseItem, UseItemHost, 62).Stamped(),
    FromClient<EndUseItemRecord>(EndUseItem, EndUseItemHost, 12).Stamped(),
    // Hits and deaths are applied by the machine that reports them as it sends them; the host
    // passes them on to the others.
    FromClient<DamageReportRecord>(DamageReport, DamageReportHost, 53).Stamped().Streamed(),
    FromClient<RespawnCharacterRecord>(RespawnCharacter, RespawnCharacter, 8),
    FromClient<DoorStateRecord>(DoorState, DoorStateHost, 15).Stamped(),
    FromClient<EnterVehicleRecord>(EnterVehicle, EnterVehicleHost, 83).Stamped().RelayTo(All),
    FromClient<PickUpFlagRecord>(PickUpFlag, PickUpFlagHost, 10).Stamped().RelayTo(All),
    FromClient<ExitVehicleRecord>(ExitVehicle, ExitVehicleHost, 11).Stamped(),
    FromClient<PosturePreviousRecord>(PosturePrevious, PosturePreviousHost, 9).Stamped(),
    FromClient<PostureNextRecord>(PostureNext, PostureNextHost, 9).Stamped(),
    FromClient<IdOnlyRecord<GameStateRequest>>(GameStateRequest, GameStateRequest, 1).HostOnly().RelayTo(Keep),
    FromClient<WeaponModeRecord>(WeaponMode, WeaponModeHost, 12).Stamped(),
    FromClient<ExplosiveRemovedRecord>(ExplosiveRemoved, ExplosiveRemoved, 3).RelayTo(All),
    FromClient<HoldPositionRecord>(HoldPosition, HoldPositionHost, 3),
    FromClient<HoldFireRecord>(HoldFire, HoldFireHost, 3),
    FromClient<FireAtWillRecord>(FireAtWill, FireAtWillHost, 3),
    FromClient<FollowRecord>(Follow, FollowHost, 6),
    FromClient<SwitchMemberRecord>(SwitchMember, SwitchMemberHost, 10),
    FromClient<FormationRecord>(Formation, FormationHost, 5),
    FromClient<ObjectDestroyedRecord>(ObjectDestroyed, ObjectDestroyedHost, 18),
    FromClient<TypingRecord>(Typing, TypingHost, 4).Send(1, 4, 3).RelayWith(2),
    FromClient<PassengerVehicleRecord>(PassengerVehicle, PassengerVehicleHost, 99).Stamped(),
    FromClient<DrivenVehicleRecord>(DrivenVehicle, DrivenVehicleHost, 138).Stamped(),
    FromClient<TankTurretRecord>(TankTurret, TankTurretHost, 28),
    FromClient<RemoveSquadsRecord>(RemoveSquads, RemoveSquadsHost, 3),
    FromClient<DamageRecord>(Damage, DamageHost, 7).RelayTo(All),
    FromClient<GrenadeThrownRecord>(GrenadeThrown, GrenadeThrownHost, 14).Stamped(),
    FromClient<SquadRespawnRecord>(SquadRespawn, SquadRespawn, 1208).Stamped().HostOnly().RelayTo(Keep),
    FromClient<SquadMemberUpdateRecord>(SquadMemberUpdate, SquadMemberUpdateHost, 38).Stamped().Send(1, 1, 2)
        .RelayWith(2),
    FromClient<TeamChangeRecord>(TeamChange, TeamChange, 7).RelayTo(Keep),
    FromClient<PassengerLeavesRecord>(PassengerLeaves, PassengerLeavesHost, 5),
    FromClient<PlaceTimedExplosiveRecord>(TimedExplosive, TimedExplosive, 16).Stamped().RelayTo(All)
        .ToClient(18, &CodecOf<TimedExplosivePlacedRecord>),
    FromClient<ReadyToggleRequestRecord>(ReadyToggle, ReadyToggle, 1).RelayTo(Keep)
        .ToClient(3, &CodecOf<ReadyToggledRecord>),
    FromClient<TriggerStateRecord>(TriggerState, TriggerStateHost, 6),
    FromClient<VoteRequestRecord>(VoteRequest, VoteRequest, 20).Stamped().RelayTo(Keep).AnyTime(),
    FromClient<VoteCastRecord>(VoteCast, VoteCast, 8).RelayTo(All).AnyTime(),
    FromClient<FinishedLoadingRecord>(FinishedLoading, FinishedLoadingHost, 6),
    FromClient<UseOnDoorRecord>(UseOnDoor, UseOnDoorHost, 7),
    FromClient<IdOnlyRecord<Hello>>(Hello, Hello, 1).RelayTo(Keep).AnyTime()
        .ToClient(5, &CodecOf<HelloAnswerRecord>),
    FromClient<FlagCapturedRecord>(FlagCaptured, FlagCapturedHost, 5),
    FromClient<IdOnlyRecord<AutoSaveLoaded>>(AutoSaveLoaded, AutoSaveLoaded, 1).HostOnly().RelayTo(Keep),
    FromClient<PlayerViewRecord>(PlayerView, PlayerViewHost, 4),
    FromClient<DeathRecord>(Death, DeathHost, 8).Streamed(),
    FromClient<AutoSaveRequestRecord>(AutoSave, AutoSave, 1).RelayTo(Keep).AnyTime()
        .ToClient(1, &CodecOf<AutoSaveRecord>, true).SendToClients(2, 3),
    FromClient<PositionRequestRecord>(PositionRequest, PositionRequest, 3).Send(2, 0).HostOnly().RelayTo(Keep),
    // A player's item dropped goes through the host to the others; the host's own drop, and its
    // word that a vehicle is destroyed, go to its clients.
    FromClient<DropItemRecord>(DropItem, DropItem, 3),
    // A player's alarm sounds where the host's word says so, the puller's machine too.
    FromClient<AlarmRecord>(Alarm, AlarmHost, 8).RelayTo(All),
    FromClient<SquadMemberMoveRecord>(SquadMemberMove, SquadMemberMoveHost, 26).Stamped().Send(1, 1, 2)
        .RelayWith(2),
    FromClient<SecondaryUseRecord>(SecondaryUse, SecondaryUseHost, 60).Stamped(),
    FromClient<DrawItemRecord>(DrawItem, DrawItemHost, 7),
    FromClient<SquadMoveOrderRecord>(SquadMoveOrder, SquadMoveOrderHost, 16),
    // Chat goes both ways: a client's line through the host, the host's own to everybody.
    FromClient<ChatRecord>(Chat, Chat, 8).Streamed().Send(3, 3, 3).RelayTo(Keep).AnyTime(),

    // Records the host originates.
    FromHost<PlayerCommandRecord>(PlayerCommand, 5),
    // Clients have no handler for 54; the host repeats it to the others.
    FromClient<ObjectNoticeRecord>(ObjectNotice, ObjectNotice, 3).HostOnly(),
    FromHost<SquadAddedRecord>(SquadAdded, 1).Streamed(),
    FromHost<OwnSquadAddedRecord>(OwnSquadAdded, 1).Streamed(),
    FromHost<QuickSaveDownloadRecord>(QuickSaveDownload, 283).Streamed().Send(3, 3).AnyTime(),
    FromHost<ScoreTableRecord>(ScoreTable, 209).AnyTime(),
    FromHost<AIAttackRecord>(AIAttack, 45),
    FromHost<AITargetRecord>(AITarget, 31).Stamped(),
    FromHost<ObjectValueRecord>(ObjectValue, 7),
    FromHost<SoldierStateRecord>(SoldierState, 9),
    FromHost<SetPostureRecord>(SetPosture, 4),
    FromHost<ChangeMapRecord>(ChangeMap, 66).Stamped().AnyTime(),
    FromHost<StartCountdownRecord>(StartCountdown, 10).Stamped().AnyTime(),
    FromHost<GameClockValueRecord>(GameClockValue, 5).AnyTime(),
    FromHost<LoadAutoSaveRecord>(LoadAutoSave, 4).AnyTime(),
    FromHost<AIPositionRecord>(AIPosition, 30).Stamped().RelayTo(Relay::ByDistance).RelayWith(2).Margin(100),
    FromHost<PlayerKickedRecord>(PlayerKicked, 3).AnyTime(),
    FromHost<PlayerBannedRecord>(PlayerBanned, 11).Streamed().AnyTime(),
    FromHost<PlayerSubnetBannedRecord>(PlayerSubnetBanned, 11).Streamed().AnyTime(),
    FromHost<IdOnlyRecord<MapCycle>>(MapCycle, 1).AnyTime(),
    FromHost<IdOnlyRecord<MissionRunning>>(MissionRunning, 1).AnyTime(),
    FromHost<IdOnlyRecord<VoteInProgress>>(VoteInProgress, 1).AnyTime(),
    FromHost<VoteResultRecord>(VoteResult, 8).AnyTime(),
    FromHost<IdOnlyRecord<VoteAgainstAdmin>>(VoteAgainstAdmin, 1).AnyTime(),
    FromHost<PauseRecord>(Pause, 2).AnyTime(),
    FromHost<QuickSaveInfoRecord>(QuickSaveInfo, 19),
    FromHost<IdOnlyRecord<NewGameLoaded>>(NewGameLoaded, 1),
    FromHost<UnpauseToStartRecord>(UnpauseToStart, 2).Send(2, 3).AnyTime(),
    FromHost<ForceSpectatorRecord>(ForceSpectator, 3),
    FromHost<ElapsedTimeRecord>(ElapsedTime, 10).Stamped().AnyTime(),
    FromHost<WorldObjectDamageRecord>(WorldObjectDamage, 31),
    FromHost<IdOnlyRecord<SetFlag>>(SetFlag, 1),
    FromHost<PositionAnswerRecord>(PositionAnswer, 15).Send(2, 2).AnyTime(),
    FromHost<IdOnlyRecord<ClearFlag>>(ClearFlag, 1).AnyTime(),
    FromHost<IdOnlyRecord<Kicked>>(Kicked, 1).AnyTime(),
};
// clang-format on

struct Index {
    // One entry for each possible identifier byte, so lookup needs no bounds check. Entry -1 marks
    // a byte with no row; otherwise it holds the position in Rows.
    std::array<std::int16_t, 256> row{};
    Index()
    {
        // Entries with no row must read as -1, not 0, which would point at the first row.
        row.fill(-1);
        for (std::size_t i = 0; i < std::size(Rows); ++i) {
            row[Rows[i].remoteId] = std::int16_t(i);
            // Both identifiers of a pair map to the same row. For a single identifier the same
            // entry is written twice. If two rows share a byte, the later row in Rows wins.
            row[Rows[i].hostId] = std::int16_t(i);
        }
    }
};

// A function-local static: built on the first call, with one initialisation even if the first
// calls are concurrent, and shared by every lookup after that.
const Index& TheIndex()
{
    static const Index index;
    return index;
}

} // namespace

const MessageRow* FindMessage(std::uint8_t id)
{
    const std::int16_t at = TheIndex().row[id];
    // Returns either identifier's row. The caller tells the two apart with IsHostId.
    return at < 0 ? nullptr : &Rows[at];
}

// The span covers the array in declaration order, the order whose positions the index stores.
std::span<const MessageRow> AllMessages() { return Rows; }

// Returns an int so that -1 cannot collide with any identifier byte from 0 to 255.
int RecordId(const std::uint8_t* data, std::size_t length)
{
    if (!data || length == 0)
        return -1;
    // A record whose first byte is not the marker carries its identifier there, even if it is 1
    // byte long.
    if (data[0] != Timestamp)
        return data[0];
    // For example, a 35-byte record starting with Timestamp and carrying 50 in byte 5 gives 50. A
    // stamped record of 4 bytes gives -1.
    return length >= 6 ? data[5] : -1;
}

std::uint32_t RecordTime(const std::uint8_t* data, std::size_t length)
{
    if (!data || length < 6 || data[0] != Timestamp)
        return 0;
    // Bytes 1 to 4 are read low byte first: 0x10, 0x27, 0x00, 0x00 give 10000. This is the same
    // order WriteRecordTime uses.
    return std::uint32_t(data[1]) | std::uint32_t(data[2]) << 8 | std::uint32_t(data[3]) << 16 |
           std::uint32_t(data[4]) << 24;
}

std::int32_t TransitTime(std::uint32_t sent, std::uint32_t now)
{
    // The subtraction is unsigned, so it survives the clock's wrap. With sent 0xFFFFFFF0 and now
    // 0x10, the result is 32 ms. With sent 5 ms ahead of now, it becomes -5 and is clamped to 0.
    const std::int32_t age = static_cast<std::int32_t>(now - sent);
    return std::clamp(age, std::int32_t(0), MaxTransitTime);
}

bool RewriteRecordId(std::uint8_t* data, std::size_t length, std::uint8_t id)
{
    // RecordId already rejects null, empty and short stamped data, so the byte written below
    // always exists.
    if (RecordId(data, length) < 0)
        return false;
    // Writes the byte RecordId read: byte 5 behind a stamp, byte 0 otherwise.
    data[data[0] == Timestamp ? 5 : 0] = id;
    return true;
}

bool WriteRecordTime(std::uint8_t* data, std::size_t length, std::uint32_t time)
{
    if (!data || length < 6 || data[0] != Timestamp)
        return false;
    // Low byte first, so that RecordTime reads back the same value.
    for (int i = 0; i < 4; ++i)
        data[1 + i] = std::uint8_t(time >> (8 * i));
    return true;
}

namespace detail {

// The checks run in a fixed order, and each failure sets one reason. On success the outputs give
// where the fields start and how many bytes they take once the header and the trailing padding are
// left out.
bool CheckFrame(const MessageRow* row, const std::uint8_t* data, std::size_t length, Length expected,
                std::size_t padding, std::size_t& fieldsAt, std::size_t& fieldBytes, std::string& reason)
{
    // RecordId handles null data itself, so calling it before the row check is harmless.
    const int id = RecordId(data, length);
    if (!row) {
        reason = "no row for the record type";
        return false;
    }
    if (id < 0) {
        // With data present, a -1 from RecordId and a nonzero length mean a stamp shorter than 6
        // bytes.
        reason = length == 0 ? "an empty record" : "a time-stamped record of " + std::to_string(length) + " bytes";
        return false;
    }
    // Either identifier of a pair belongs to the row.
    if (id != row->remoteId && id != row->hostId) {
        reason = "identifier " + std::to_string(id) + " is not a " + row->name + " record";
        return false;
    }
    // Reached only with an identifier found, so data is non-null and at least 1 byte long.
    const bool stamped = data[0] == Timestamp;
    // The stamp must match the row in both directions: an unstamped row rejects a stamped record,
    // and a stamped row rejects an unstamped one.
    if (stamped != row->timestamped) {
        reason = std::string(row->name) + " record " + (stamped ? "with" : "without") + " a time stamp";
        return false;
    }
    // For example, a stamped PlayerMoving record of 30 bytes fails with "player moving record 50
    // of 30 bytes, not 35", assuming 50 is its identifier.
    if (!expected.Accepts(length)) {
        reason = std::string(row->name) + " record " + std::to_string(id) + " of " + std::to_string(length) +
                 " bytes, not " + (expected.kind == Length::AtLeast ? "at least " : "") +
                 std::to_string(expected.bytes);
        return false;
    }
    fieldsAt = row->HeaderBytes();
    // For example, a stamped 30-byte AIPosition record with a padding of 4 gives fieldsAt 6 and
    // fieldBytes 20.
    fieldBytes = length - fieldsAt - padding;
    return true;
}

} // namespace detail

} // namespace protocol
