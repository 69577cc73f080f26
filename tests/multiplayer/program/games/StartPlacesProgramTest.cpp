// Where the squads of a game of three copies of the real program start, in every mode: each
// player's squad at a start place of its own (a start marker of the map, or its default start),
// no two soldiers in each other's body, and the camera of the copy here in nobody's body: not a
// client's behind the host in a cooperative game, nor its own player's, nor a join's first camera
// while it waits for its squad.
#include "tests/app/ProgramRun.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramCopies.h"
#include "tests/multiplayer/program/ProgramMaps.h"

#include "characters/player/Player.h"
#include "engine/camera/Camera.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/core/Geometry.h"
#include "mission/MissionState.h"
#include "mission/rules/Squad.h"
#include "platform/net/NetClock.h"
#include "world/World.h"
#include "world/map/MapDescription.h"
#include "world/map/MapObject.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The longest a standing player goes without a record, and the longest glide to a place received.
constexpr std::int32_t kStartSettleMs = 750 + 900;
// A squad stands at a start place when its leader stands this near to it across the ground.
constexpr float kAtPlace = 3.0f;

struct StartCase {
    const char* name;
    const char* map;
    std::vector<std::string> switches;
    // The copy here is a client; the host and the other client are child processes.
    bool clientHere = false;
};

float AcrossTheGround(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

std::string Where(const Vector3& at)
{
    std::ostringstream text;
    text << "(" << at.x << ", " << at.y << ", " << at.z << ")";
    return text.str();
}

// The start places of the loaded map: its start markers, then its default start.
std::vector<Vector3> StartPlaces(const MissionState& mission)
{
    std::vector<Vector3> places;
    for (MapObject* object = mission.level.world ? mission.level.world->GetFirstObject() : nullptr; object; object = object->next)
        if (object->HasPropText("multistart"))
            places.push_back(object->GetPosition());
    if (mission.level.map)
        places.push_back(mission.level.map->startPosition);
    return places;
}

// The squads whose leader stands at no start place, or at one another squad's leader stands at.
std::string SquadsOffTheirOwnPlace(const MissionState& mission)
{
    const std::vector<Vector3> places = StartPlaces(mission);
    std::vector<int> taken(places.size(), -1);
    std::string wrong;
    for (const auto& squad : mission.roster.squads) {
        const Player* leader = squad && squad->playerSlot >= 0 ? squad->GetLeader() : nullptr;
        if (!leader)
            continue;
        int nearest = -1;
        for (std::size_t i = 0; i < places.size(); ++i)
            if (AcrossTheGround(leader->position, places[i]) < kAtPlace &&
                (nearest < 0 || AcrossTheGround(leader->position, places[i]) < AcrossTheGround(leader->position, places[std::size_t(nearest)])))
                nearest = int(i);
        if (nearest < 0) {
            wrong += "the squad of slot " + std::to_string(squad->playerSlot) + " stands at no start place, at " + Where(leader->position) + "\n";
        } else if (taken[std::size_t(nearest)] >= 0) {
            wrong += "the squads of slots " + std::to_string(taken[std::size_t(nearest)]) + " and " + std::to_string(squad->playerSlot) +
                     " share the start place at " + Where(places[std::size_t(nearest)]) + "\n";
        } else {
            taken[std::size_t(nearest)] = squad->playerSlot;
        }
    }
    return wrong;
}

// The soldiers of the players' squads nearer to each other across the ground than a body's width
// (their two bodies meet).
std::string SoldiersInEachOther(const MissionState& mission)
{
    std::vector<const Player*> soldiers;
    for (const auto& squad : mission.roster.squads)
        for (int i = 0; squad && squad->playerSlot >= 0 && i < squad->GetMemberCount(); ++i)
            soldiers.push_back(squad->GetMember(i));
    std::string wrong;
    for (std::size_t a = 0; a < soldiers.size(); ++a)
        for (std::size_t b = a + 1; b < soldiers.size(); ++b) {
            const float apart = AcrossTheGround(soldiers[a]->position, soldiers[b]->position);
            if (apart < soldiers[a]->radii.x + soldiers[b]->radii.x)
                wrong += "soldiers at " + Where(soldiers[a]->position) + " and " + Where(soldiers[b]->position) + " are " +
                         std::to_string(apart) + " apart\n";
        }
    return wrong;
}

// The bodies the camera of the copy here stands in, or so near that its near plane cuts into them:
// every living character's (its body the upright cylinder of its collision radii round its
// position, up to the top of its model once the model stands with it), its own player's too while
// he is seen from behind.
std::string BodiesRoundTheCamera(const MissionState& mission)
{
    Camera* camera = mission.level.camera;
    if (!camera)
        return "no camera\n";
    const Vector3 eye = camera->world.GetTranslation();
    const Character* own = mission.roster.controlledCharacter;
    std::string wrong;
    for (const Character* character : mission.level.characters) {
        if (!character || character->health <= 0 || (character == own && own->viewMode == 0))
            continue;
        float top = character->position.y + character->radii.y;
        if (const AnimatedModel* model = character->GetModel()) {
            BoundingBox box;
            model->GetBoundingBox(box);
            const Vector3 placed = model->world.GetTranslation();
            if (box.max.y > box.min.y && AcrossTheGround(placed, character->position) < character->radii.x)
                top = std::max(top, placed.y + box.max.y);
        }
        if (AcrossTheGround(eye, character->position) < character->radii.x &&
            eye.y > character->position.y - character->radii.y && eye.y < top + camera->GetNear())
            wrong += std::string(character == own ? "its own player's" : "a") + " body at " + Where(character->position) +
                     " reaching up to " + std::to_string(top) + " holds the camera at " + Where(eye) + "\n";
    }
    return wrong;
}

class StartPlacesProgramTest : public testing::TestWithParam<StartCase>, public programrun::ProgramCopies {
protected:
    void TearDown() override { EndCopyHere(); }
};

TEST_P(StartPlacesProgramTest, EverySquadStartsAtAPlaceOfItsOwnAndNoCameraInABody)
{
    using namespace programrun;
    const StartCase& game = GetParam();
    RunFolder hostFolder{true}, alphaFolder{true}, bravoFolder{true};
    MissionState* mission = nullptr;
    std::unique_ptr<ProgramRun> host, alpha, bravo;
    if (game.clientHere) {
        const std::string port = StartHostCopy(hostFolder, game.map, host, game.switches);
        ASSERT_FALSE(port.empty());
        ASSERT_NO_FATAL_FAILURE(StartHere(alphaFolder, "-c 127.0.0.1 -port " + port + " -name Alpha -skipmenu -straightin"));
        mission = MissionState::Instance();
        // Until its own squad arrives the join looks on from its first camera, which stands in
        // nobody's body either: not the host's, whose squad stands at the map's default start.
        std::string firstCamera;
        int lookedOn = 0;
        ASSERT_TRUE(TurnMainLoopUntil([&] {
            if (!mission->roster.controlledCharacter && mission->level.map && PlayerSquads() > 0 && firstCamera.empty()) {
                ++lookedOn;
                firstCamera = BodiesRoundTheCamera(*mission);
            }
            return mission->roster.controlledCharacter != nullptr && PlayerSquads() == 2;
        })) << ReadFile("q3D.log") << "\nhost:\n" << host->Log();
        EXPECT_EQ(firstCamera, "") << "the join's first camera";
        EXPECT_GT(lookedOn, 0) << "the join never looked on before its squad arrived";
        bravo = StartCopy(bravoFolder, {"-c", "127.0.0.1", "-port", port, "-name", "Bravo", "-skipmenu", "-straightin"});
        ASSERT_TRUE(TurnMainLoopUntil([&] { return PlayerSquads() == 3 && SquadsArrived(*bravo, 3); }))
            << "Alpha:\n" << ReadFile("q3D.log") << "\nhost:\n" << host->Log() << "\nBravo:\n" << bravo->Log();
    } else {
        std::string switches = std::string("-s 8 -port 0 -name Host -skipmenu -straightin -map ") + game.map;
        for (const std::string& extra : game.switches)
            switches += " " + extra;
        ASSERT_NO_FATAL_FAILURE(HostHere(hostFolder, switches));
        mission = MissionState::Instance();
        const std::string port = HostPortHere();
        alpha = StartCopy(alphaFolder, {"-c", "127.0.0.1", "-port", port, "-name", "Alpha", "-skipmenu", "-straightin"});
        bravo = StartCopy(bravoFolder, {"-c", "127.0.0.1", "-port", port, "-name", "Bravo", "-skipmenu", "-straightin"});
        ASSERT_TRUE(TurnMainLoopUntil([&] { return PlayerSquads() == 3 && SquadsArrived(*alpha, 3) && SquadsArrived(*bravo, 3); }))
            << "host:\n" << ReadFile("q3D.log") << "\nAlpha:\n" << alpha->Log() << "\nBravo:\n" << bravo->Log();
    }
    // The places received settle, and the camera follows its player there.
    const std::uint32_t joined = platform::net::GetTime();
    ASSERT_TRUE(TurnMainLoopUntil([&] { return platform::net::TimeDifference(platform::net::GetTime(), joined) > kStartSettleMs; }));

    ASSERT_NE(mission->roster.controlledCharacter, nullptr);
    EXPECT_EQ(SquadsOffTheirOwnPlace(*mission), "");
    EXPECT_EQ(SoldiersInEachOther(*mission), "");
    EXPECT_EQ(BodiesRoundTheCamera(*mission), "");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, StartPlacesProgramTest,
    testing::Values(StartCase{"Cooperative", programrun::CoopMission, {"-gametype", "1"}},
                    StartCase{"CooperativeClientHere", programrun::CoopMission, {"-gametype", "1"}, true},
                    StartCase{"Deathmatch", programrun::ArenaMap, {}},
                    StartCase{"TeamDeathmatch", "Maps/Multiplayer/teams.mpb", {"-numteams", "2"}},
                    StartCase{"CaptureTheFlag", "Maps/Multiplayer/flags.mpb", {"-numteams", "2"}}),
    [](const testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

} // namespace
