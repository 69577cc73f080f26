// What the host decides about its squad soldiers reaches the clients, and what a client cannot
// see it asks the host: an ally joining a squad, a member's new target, where an ally without a
// squad stands, and where a far player is. The demo mission of the real program in this process,
// its soldiers' session replaced by one that keeps what is sent; the kept records, taken by the
// other side's real handlers, make the same change there.
#include "tests/multiplayer/handlers/GameRecordFixture.h"
#include "tests/multiplayer/RecordingTransport.h"

#include "characters/ai/AILevelView.h"
#include "characters/level/LevelScene.h"
#include "engine/camera/Camera.h"
#include "characters/level/RunningLevel.h"
#include "characters/player/SquadRoster.h"
#include "protocol/MessageTable.h"
#include "protocol/MovementRecords.h"
#include "multiplayer/senders/GameSession.h"

#include <memory>

namespace {

// The soldiers' one answer to "single player, host or client", switched by the test; the
// mission's own session stays a single player's, so that its frame never looks for a link.
struct SwitchedRole : NetworkRoleSource {
    NetworkRole now = NetworkRole::Host;
    NetworkRole Role() const override { return now; }
};

class SquadSyncTest : public GameRecordHandlersTest {
protected:
    void SetUp() override
    {
        GameRecordHandlersTest::SetUp();
        if (HasFatalFailure())
            return;
        session = std::make_unique<GameSession>(transport, role);
        RunningLevel::Services services;
        services.network = session.get();
        services.role = &role;
        level = std::make_unique<RunningLevel>(services);
    }

    void TearDown() override
    {
        level.reset();
        session.reset();
        GameRecordHandlersTest::TearDown();
    }

    // Frames played as the host, or as a client of another machine.
    void HostTurn(int frames = 1)
    {
        role.now = NetworkRole::Host;
        Turn(frames);
    }
    void ClientTurn(int frames = 1)
    {
        role.now = NetworkRole::Client;
        Turn(frames);
    }

    // A record as a client's loop takes it; the mission plays on as before.
    DispatchResult Apply(const std::vector<std::uint8_t>& record)
    {
        role.now = NetworkRole::Client;
        const DispatchResult result = loops.ToClient(record);
        mission->session.SetRole(NetworkRole::SinglePlayer);
        return result;
    }

    static int RecordId(const std::vector<std::uint8_t>& bytes)
    {
        if (bytes.empty())
            return -1;
        if (bytes[0] == protocol::Timestamp)
            return bytes.size() > 5 ? bytes[5] : -1;
        return bytes[0];
    }

    // The soldier or object a record is about.
    static std::uint16_t About(const protocol::PlayerCommandRecord& r) { return r.character; }
    static std::uint16_t About(const protocol::AITargetRecord& r) { return r.soldier; }
    static std::uint16_t About(const protocol::AIPositionRecord& r) { return r.soldier; }
    static std::uint16_t About(const protocol::PositionRequestRecord& r) { return r.object; }

    // The records of type R among those sent so far that are about `about`.
    template <class R>
    std::vector<RecordingTransport::Sent> Taken(std::uint16_t about)
    {
        std::vector<RecordingTransport::Sent> found;
        for (const RecordingTransport::Sent& one : transport.sent) {
            R record;
            std::string reason;
            if (one.procedure.empty() && RecordId(one.bytes) == R::Id &&
                protocol::Decode(one.bytes.data(), one.bytes.size(), record, reason) && About(record) == about)
                found.push_back(one);
        }
        return found;
    }

    // A computer-driven squad soldier of no squad, as the map places an ally; the level owns it.
    Player* MakeAlly(const Vector3& at)
    {
        auto* ally = new Player(9, Player::kComputer, nullptr, nullptr, Player::kFallbackModel);
        ally->roles |= Character::Ally;
        ally->SetTeam(leader->team);
        ally->SetPosition(at.x, at.y, at.z);
        if (mission->level.root)
            ally->SetParent(mission->level.root.get());
        mission->level.characters.push_back(ally);
        return ally;
    }

    RecordingTransport transport;
    SwitchedRole role;
    std::unique_ptr<GameSession> session;
    std::unique_ptr<RunningLevel> level;
};

} // namespace

// An ally waiting beside the leader joins his squad on the host, which tells every client; a
// client never joins it by itself, and the host's word makes it join there too.
TEST_F(SquadSyncTest, TheHostTellsTheClientsWhenAnAllyJoinsASquad)
{
    Player* ally = MakeAlly(leader->position + Vector3(4.0f, 0.0f, 0.0f));
    ally->joinNearestSquad = 1;
    transport.sent.clear();
    HostTurn();
    ASSERT_EQ(ally->squad, leader->squad) << "the ally did not join on the host";
    const auto told = Taken<protocol::PlayerCommandRecord>(IdOf(ally));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_FALSE(told[0].toServer);
    EXPECT_EQ(told[0].except, NoPlayer) << "to every client";
    EXPECT_EQ(told[0].bytes, Bytes(protocol::PlayerCommandRecord{.character = IdOf(ally), .object = IdOf(leader)},
                                   protocol::PlayerCommand));

    // The client's copy: waiting, it does not join by itself.
    ally->LeaveSquad();
    ASSERT_EQ(ally->squad, nullptr);
    transport.sent.clear();
    ClientTurn(3);
    EXPECT_EQ(ally->squad, nullptr) << "a client joined the ally by itself";
    EXPECT_TRUE(Taken<protocol::PlayerCommandRecord>(IdOf(ally)).empty());
    EXPECT_EQ(Apply(told[0].bytes).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_EQ(ally->squad, leader->squad);
    EXPECT_TRUE(leader->squad->Contains(ally));
    EXPECT_EQ(ally->joinNearestSquad, 0);
    EXPECT_EQ(loops.AllLines(), "");
}

// A member's new target goes to the clients once, with where the host sees the target, its
// rating and whether it is hostile; a client's member takes it, and the dropped target too.
TEST_F(SquadSyncTest, AMembersTargetChangeReachesTheClients)
{
    member->fireMode = HoldFire; // its own eyes choose nothing
    member->SetTarget(enemy, 20000.0f, true);
    transport.sent.clear();
    HostTurn();
    auto told = Taken<protocol::AITargetRecord>(IdOf(member));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].except, NoPlayer);
    const auto record = handlertest::Decoded<protocol::AITargetRecord>(told[0].bytes);
    EXPECT_EQ(record.target, IdOf(enemy));
    EXPECT_LT((record.position - enemy->position).Length(), 1.0f);
    EXPECT_EQ(record.value, 20000);
    EXPECT_EQ(record.mode, 1);

    // Told once: the same target again says nothing new.
    transport.sent.clear();
    HostTurn(3);
    ASSERT_EQ(member->target.target, enemy);
    EXPECT_TRUE(Taken<protocol::AITargetRecord>(IdOf(member)).empty());

    // A client's member takes it.
    member->target.Clear();
    EXPECT_EQ(Apply(told[0].bytes).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_EQ(member->target.target, enemy);
    EXPECT_EQ(member->target.rating, 20000.0f);
    EXPECT_EQ(member->target.hostile, 1);

    // The host drops it: no target goes out, and the client's member drops it too.
    member->target.Clear();
    transport.sent.clear();
    HostTurn();
    told = Taken<protocol::AITargetRecord>(IdOf(member));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(handlertest::Decoded<protocol::AITargetRecord>(told[0].bytes).target, GameObject::NoID);
    member->SetTarget(enemy, 20000.0f, true);
    EXPECT_EQ(Apply(told[0].bytes).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_EQ(member->target.target, nullptr);
    EXPECT_EQ(loops.AllLines(), "");
}

// An ally without a squad is told to every client, however far, every 20 s of play: a client's
// copy stands where the host has it.
TEST_F(SquadSyncTest, AnAllyWithoutASquadIsToldEveryTwentySeconds)
{
    Player* ally = MakeAlly(leader->position + Vector3(6.0f, 0.0f, 0.0f));
    transport.sent.clear();
    HostTurn();
    auto told = Taken<protocol::AIPositionRecord>(IdOf(ally));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_FALSE(told[0].near) << "to every client, not only those near";
    EXPECT_EQ(told[0].except, NoPlayer);
    const auto first = handlertest::Decoded<protocol::AIPositionRecord>(told[0].bytes);
    EXPECT_LT((first.position - ally->position).Length(), 3.0f);

    // Frames of a quarter second: the next one comes 20 s of play later.
    injectedclock::Inject(mission, [] { return 0.25f; });
    int frames = 0;
    std::vector<RecordingTransport::Sent> next;
    transport.sent.clear();
    while (next.empty() && frames < 100) {
        HostTurn();
        ++frames;
        for (const RecordingTransport::Sent& one : Taken<protocol::AIPositionRecord>(IdOf(ally)))
            if (!one.near)
                next.push_back(one);
        transport.sent.clear();
    }
    injectedclock::Inject(mission, [] { return 1.0f / 30.0f; });
    ASSERT_EQ(next.size(), 1u);
    EXPECT_NEAR(frames, 80, 1);
    EXPECT_EQ(ally->squad, nullptr);

    // A client whose copy stands elsewhere puts it where the host has it.
    const auto record = handlertest::Decoded<protocol::AIPositionRecord>(next[0].bytes);
    ally->SetPosition(record.position.x + 30.0f, record.position.y, record.position.z);
    EXPECT_EQ(Apply(next[0].bytes).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_LT((ally->position - record.position).Length(), 1e-3f);
    EXPECT_EQ(loops.AllLines(), "");
}

// A client asks the host where a far soldier driven by another player is, at most every 3000 ms
// and never for a near one; the host answers the asker alone, and the client puts him there.
TEST_F(SquadSyncTest, AClientAsksTheHostWhereAFarPlayerIs)
{
    const protocol::MessageRow* row = protocol::FindMessage(protocol::PositionRequest);
    ASSERT_NE(row, nullptr);
    member->controller = Player::kRemoteHuman;
    // A short view, so that "far" lies within the map.
    ASSERT_NE(mission->level.camera, nullptr);
    mission->level.camera->SetFar(30.0f);
    const float reach = RunningLevel::AI().CameraFar() + 50.0f;
    ASSERT_EQ(reach, 80.0f);
    const Vector3 away = leader->position + Vector3(reach + 20.0f, 0.0f, 0.0f);
    member->SetPosition(away.x, away.y, away.z);
    member->moveCorrectionTime = 0.5f;
    transport.sent.clear();
    ClientTurn();
    auto asked = Taken<protocol::PositionRequestRecord>(IdOf(member));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].toServer);
    EXPECT_EQ(asked[0].bytes, Bytes(protocol::PositionRequestRecord{.object = IdOf(member)}, protocol::PositionRequest));
    EXPECT_EQ(asked[0].priority, row->send.priority);
    EXPECT_EQ(asked[0].reliability, row->send.reliability);
    EXPECT_EQ(member->moveCorrectionTime, 0.0f);
    EXPECT_TRUE(Taken<protocol::PositionRequestRecord>(IdOf(leader)).empty()) << "asked about the local player";

    // Not again within 3000 ms; then again.
    transport.sent.clear();
    transport.now += 2999;
    ClientTurn(3);
    EXPECT_TRUE(Taken<protocol::PositionRequestRecord>(IdOf(member)).empty());
    transport.now += 1;
    ClientTurn();
    EXPECT_EQ(Taken<protocol::PositionRequestRecord>(IdOf(member)).size(), 1u);

    // Near, he is not asked about; nor does the host ask.
    member->SetPosition(leader->position.x + 3.0f, leader->position.y, leader->position.z);
    transport.sent.clear();
    transport.now += 5000;
    ClientTurn();
    EXPECT_TRUE(Taken<protocol::PositionRequestRecord>(IdOf(member)).empty());
    member->SetPosition(away.x, away.y, away.z);
    transport.now += 5000;
    HostTurn();
    EXPECT_TRUE(Taken<protocol::PositionRequestRecord>(IdOf(member)).empty()) << "the host asked itself";

    // The host answers the asker alone, with where it has him; the client takes it.
    std::vector<std::uint8_t> answer;
    std::uint16_t answeredTo = NoPlayer;
    links.toPlayer = [&](const std::uint8_t* data, std::size_t length, std::uint16_t slot,
                         const protocol::SendParameters&) {
        answer.assign(data, data + length);
        answeredTo = slot;
    };
    FreshDispatchers();
    const Vector3 hostHas = member->position;
    std::vector<std::uint8_t> question = asked[0].bytes;
    EXPECT_EQ(loops.ToHost(question, kOtherSlot).outcome, Outcome::Handled) << loops.AllLines();
    mission->session.SetRole(NetworkRole::SinglePlayer);
    EXPECT_EQ(answeredTo, kOtherSlot);
    member->SetPosition(hostHas.x - 40.0f, hostHas.y, hostHas.z);
    EXPECT_EQ(Apply(answer).outcome, Outcome::Handled) << loops.AllLines();
    EXPECT_LT((member->position - hostHas).Length(), 1e-3f);
    EXPECT_EQ(loops.AllLines(), "");
}
