// The path editor played through the real program in this process: started as "-pathedit" on the
// demo map, keys and clicks go onto SDL's queue and through the real window procedure frame by
// frame; a path edited and saved there is then walked by the patrol of the demo mission, started
// in the same folder. Each frame lasts 1/30 s of game time.
#include <gtest/gtest.h>

#include "app/program/ScreenTable.h"
#include "tests/app/ProgramRun.h"
#include "tests/mission/InjectedFrameClock.h"
#include "tests/mission/ScriptedInput.h"

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "app/framework/OptionsTables.h"
#include "app/program/Program.h"
#include "app/program/ProgramParts.h"
#include "characters/ai/AI.h"
#include "characters/body/Character.h"
#include "characters/player/Player.h"
#include "engine/camera/Camera.h"
#include "engine/core/HitResult.h"
#include "engine/core/RandomMT.h"
#include "engine/core/Vector.h"
#include "engine/filesystem/PackFile.h"
#include "menus/pathedit/PathEditor.h"
#include "mission/MissionState.h"
#include "mission/input/ChatLine.h"
#include "mission/loading/PatrolPaths.h"
#include "mission/props/TriggerProps.h"
#include "platform/os/Messages.h"
#include "platform/os/Window.h"
#include "renderer/Device.h"
#include "world/World.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr float FrameSeconds = 1.0f / 30.0f;
// Where the demo patrol's leader stands (x, z).
constexpr float LeaderX = -55.0f, LeaderZ = -252.0f;

float Flat(const Vector3& a, const Vector3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
}

std::vector<Waypoint> PathOf(const AI& ai)
{
    std::vector<Waypoint> points;
    for (const void* item : *ai.patrolPath)
        points.push_back(*static_cast<const Waypoint*>(item));
    return points;
}

class PathEditorTest : public testing::Test {
protected:
    void SetUp() override
    {
        previous = fs::current_path();
        // The demo data linked in, but the map's folder a copy of links: the editor writes the
        // patrol file there, in place of the link, and the built data set stays as it is.
        for (const fs::directory_entry& entry : fs::directory_iterator(BEXAL_DATA_DIR)) {
            const fs::path name = entry.path().filename();
            if (name == "Maps") {
                CopyAsLinks(entry.path(), folder.path / name);
            } else if (entry.is_directory()) {
                fs::create_directory_symlink(entry.path(), folder.path / name);
            }
        }
        fs::current_path(folder.path);
    }

    void TearDown() override
    {
        Stop();
        fs::current_path(previous);
    }

    // A folder of links to the files of the original, its sub-folders made likewise.
    static void CopyAsLinks(const fs::path& from, const fs::path& to)
    {
        fs::create_directory(to);
        for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
            if (entry.is_directory())
                CopyAsLinks(entry.path(), to / entry.path().filename());
            else
                fs::create_symlink(entry.path(), to / entry.path().filename());
        }
    }

    void Start(const char* switches)
    {
        ASSERT_EQ(StartProgram(switches), ProgramStarted) << programrun::ReadFile("q3D.log");
        started = true;
        seedMT(1);
        std::srand(1);
        mission = MissionState::Instance();
        injectedclock::Inject(mission, [] { return FrameSeconds; });
        window = Program().window;
    }

    void Stop()
    {
        if (!started)
            return;
        scriptedinput::ReleaseAllKeys();
        injectedclock::Release(mission);
        EXPECT_EQ(ShutDownProgram(0), 0);
        started = false;
    }

    // The running program's table of screens.
    static ScreenTable& Screens() { return Program().parts->screens; }

    void StartEditor()
    {
        Start("-win -w 400 -h 300 -nosound -pathedit -map Maps/Demo/area.mpb");
        Turn();
        editor = Screens().Get<PathEditor>();
        ASSERT_EQ(Application::Instance()->GetState(), editor) << programrun::ReadFile("q3D.log");
        ASSERT_TRUE(mission->IsLevelLoaded()) << programrun::ReadFile("q3D.log");
        ASSERT_NE(mission->roster.controlledCharacter, nullptr) << programrun::ReadFile("q3D.log");
        Turn(30);
        ASSERT_NO_FATAL_FAILURE(LookThroughOwnEyes());
    }

    // The editor keeps the view the player has: these tests edit from first person, as a player
    // who chose it sees the map, and it stays so.
    void LookThroughOwnEyes()
    {
        auto* local = dynamic_cast<Player*>(mission->roster.controlledCharacter);
        ASSERT_NE(local, nullptr);
        if (local->viewMode != 0)
            local->CycleViewMode();
        Turn(2);
        ASSERT_EQ(local->viewMode, 0);
    }

    // One turn of the main loop: every waiting message through the window procedure, then a frame.
    void Turn(int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            platform::os::Message message;
            while (platform::os::TakeMessage(message))
                platform::os::DispatchMessage(message);
            Application::Instance()->Update();
            Application::Instance()->Draw();
        }
    }

    void PushKey(SDL_Scancode scancode, bool down) { scriptedinput::PushKey(window->GetSdlWindow(), scancode, down); }

    void Tap(SDL_Scancode scancode)
    {
        PushKey(scancode, true);
        Turn();
        PushKey(scancode, false);
        Turn();
    }

    // A left click at the centre of the window, where the editor aims.
    void Click()
    {
        Device* device = Application::Instance()->GetDevice();
        const int x = device->GetTargetWidth() / 2, y = device->GetTargetHeight() / 2;
        scriptedinput::PushButton(window->GetSdlWindow(), SDL_BUTTON_LEFT, true, x, y);
        Turn();
        scriptedinput::PushButton(window->GetSdlWindow(), SDL_BUTTON_LEFT, false, x, y);
        Turn();
    }

    // The mouse moved by (dx, dy) from the centre of the window, where the game keeps it.
    void MoveMouse(int dx, int dy)
    {
        Device* device = Application::Instance()->GetDevice();
        const int x = device->GetTargetWidth() / 2 + dx, y = device->GetTargetHeight() / 2 + dy;
        scriptedinput::PushMotion(window->GetSdlWindow(), x, y, dx, dy);
        Turn();
    }

    std::string LastNotice() const
    {
        const auto& notices = Application::Instance()->GetNotices();
        return notices.empty() ? std::string() : notices.back().text;
    }

    // The map character standing nearest the point (flat), an AI of the map's population.
    AI* CharacterNear(float x, float z) const
    {
        AI* nearest = nullptr;
        float best = 1.0e9f;
        for (Character* character : mission->level.characters) {
            auto* ai = dynamic_cast<AI*>(character);
            if (!ai || character == mission->roster.controlledCharacter || mission->roster.FindSquadOf(character))
                continue;
            const Vector3& start = ai->patrolPath && ai->patrolPath->GetHead()
                                       ? PathPosition(ai->patrolPath->GetHead())
                                       : ai->position;
            const float distance = Flat(start, Vector3(x, 0.0f, z));
            if (distance < best) {
                best = distance;
                nearest = ai;
            }
        }
        return nearest;
    }

    // Tab until the local player stands 10 units before the character, facing him, on the ground
    // there (which may rise above the character's own height).
    void TeleportTo(const Character* character)
    {
        for (int i = 0; i < 64; ++i) {
            Tap(SDL_SCANCODE_TAB);
            const Character* local = mission->roster.controlledCharacter;
            Vector3 forward(local->rotation.m[6], 0.0f, local->rotation.m[8]);
            Vector3 toward = character->position - local->position;
            toward.y = 0.0f;
            const float distance = toward.Length();
            forward.Normalize();
            if (std::fabs(distance - 10.0f) < 0.3f && toward.Dot(forward) > 0.99f * distance) {
                const float ground = mission->GetGroundHeight(local->position + Vector3(0.0f, 1.0f, 0.0f));
                EXPECT_GT(local->position.y, ground - 1.0f) << "not under the ground";
                return;
            }
        }
        FAIL() << "Tab never reached the character";
    }

    // Tab to the character, then the view lowered until its centre rests on him (a crouching
    // man stands below the line of sight), and a click.
    void ClickOn(const Character* character)
    {
        ASSERT_NO_FATAL_FAILURE(TeleportTo(character));
        int lowered = 0;
        for (; lowered < 12 && AimedAt() != character; ++lowered)
            MoveMouse(0, 4);
        ASSERT_EQ(AimedAt(), character);
        Click();
        for (int i = 0; i < lowered; ++i)
            MoveMouse(0, -4);
    }

    // The demo mission started in the same folder: its patrol's leader, on the path he reads from
    // the patrol file there.
    AI* StartMissionLeader()
    {
        Start("-win -w 400 -h 300 -nosound -skipmenu -straightin -map Maps/Demo/Demo.mis");
        Turn();
        EXPECT_EQ(Application::Instance()->GetState(), mission) << programrun::ReadFile("q3D.log");
        return CharacterNear(LeaderX, LeaderZ);
    }

    // The patrol file of the demo map as it stands, read as the loader reads it.
    static std::vector<PatrolPathRecord> ReadDemoPaths()
    {
        std::vector<PatrolPathRecord> records;
        PackFileHandle file(PackFileOpen("Maps/Demo/area.pth", "rt"));
        EXPECT_TRUE(file);
        std::string error;
        if (file) {
            EXPECT_TRUE(ReadPatrolPathFile(file.get(), records, error)) << error;
        }
        return records;
    }

    const Character* AimedAt() const
    {
        HitResult ray;
        if (!mission->GetCenterRay(ray))
            return nullptr;
        return mission->RayCastObjects(ray, mission->roster.controlledCharacter, -1);
    }

    programrun::RunFolder folder{false};
    fs::path previous;
    bool started = false;
    MissionState* mission = nullptr;
    PathEditor* editor = nullptr;
    platform::os::Window* window = nullptr;
};

} // namespace

TEST(PathEditorWaypointKeys, EachEditStaysInItsRange)
{
    using Edit = void (*)(Waypoint&);
    const struct {
        const char* name;
        Edit edit;
        float waitMin, waitMax, firstAngle, secondAngle;  // before
        float wantMin, wantMax, wantFirst, wantSecond;    // after
    } cases[] = {
        {"Page Up lowers the maximum and the minimum with it", PathEditor::LowerMaximumIdle, 20, 25, 0, 0, 15, 15, 0, 0},
        {"Page Up stops at 0", PathEditor::LowerMaximumIdle, 0, 5, 0, 0, 0, 0, 0, 0},
        {"Page Down raises the maximum", PathEditor::RaiseMaximumIdle, 5, 5, 0, 0, 5, 15, 0, 0},
        {"End raises the minimum and the maximum above it", PathEditor::RaiseMinimumIdle, 5, 10, 0, 0, 15, 25, 0, 0},
        {"End keeps a maximum still above", PathEditor::RaiseMinimumIdle, 0, 30, 0, 0, 10, 30, 0, 0},
        {"Home lowers the minimum to 0 at most", PathEditor::LowerMinimumIdle, 5, 10, 0, 0, 0, 10, 0, 0},
        {"I turns the first angle down to -90",
         [](Waypoint& w) { PathEditor::TurnFirstAngle(w, -5.0f); }, 0, 0, -88, 0, 0, 0, -90, 0},
        {"K turns the first angle up to 0", [](Waypoint& w) { PathEditor::TurnFirstAngle(w, 5.0f); }, 0, 0, -3, 0, 0, 0, 0, 0},
        {"L turns the second angle down to 0", [](Waypoint& w) { PathEditor::TurnSecondAngle(w, -5.0f); }, 0, 0, 0, 2, 0, 0, 0, 0},
        {"O turns the second angle up to 90", [](Waypoint& w) { PathEditor::TurnSecondAngle(w, 5.0f); }, 0, 0, 0, 87, 0, 0, 0, 90},
    };
    for (const auto& c : cases) {
        Waypoint waypoint;
        waypoint.waitMin = c.waitMin, waypoint.waitMax = c.waitMax;
        waypoint.firstAngle = c.firstAngle, waypoint.secondAngle = c.secondAngle;
        c.edit(waypoint);
        EXPECT_EQ(waypoint.waitMin, c.wantMin) << c.name;
        EXPECT_EQ(waypoint.waitMax, c.wantMax) << c.name;
        EXPECT_EQ(waypoint.firstAngle, c.wantFirst) << c.name;
        EXPECT_EQ(waypoint.secondAngle, c.wantSecond) << c.name;
    }
}

TEST_F(PathEditorTest, APathEditedAndSavedIsWalkedByThePatrolOfTheMission)
{
    ASSERT_NO_FATAL_FAILURE(StartEditor());
    EXPECT_TRUE(TriggerProp::Lock());
    AI* leader = CharacterNear(LeaderX, LeaderZ);
    ASSERT_NE(leader, nullptr);
    ASSERT_EQ(leader->patrolPath->GetCount(), 4); // the start and the round's three corners
    // Paused: nobody walks.
    const Vector3 resting = leader->position;
    Turn(30);
    EXPECT_LT(Flat(leader->position, resting), 0.01f);

    // Nothing selected: G asks for a follower, Backspace and a click on the ground add nothing.
    Tap(SDL_SCANCODE_G);
    EXPECT_EQ(LastNotice(), "You must select a follower first");
    EXPECT_FALSE(editor->IsLeaderSelectMode());

    // Tab brings the player before the leader, a click selects him; Backspace takes his corners
    // off one by one, down to his start.
    ASSERT_NO_FATAL_FAILURE(TeleportTo(leader));
    Click();
    ASSERT_EQ(editor->GetSelected(), leader);
    for (int count = 3; count >= 1; --count) {
        Tap(SDL_SCANCODE_BACKSPACE);
        EXPECT_EQ(leader->patrolPath->GetCount(), count);
    }
    Tap(SDL_SCANCODE_BACKSPACE);
    EXPECT_EQ(leader->patrolPath->GetCount(), 1);
    const Vector3 start = PathPosition(leader->patrolPath->GetHead());
    // Playing, a character with only his start stands where he is.
    Tap(SDL_SCANCODE_P);
    ASSERT_TRUE(editor->IsPlaying());
    const Vector3 standing = leader->position;
    Turn(60);
    EXPECT_LT(Flat(leader->position, standing), 0.5f);
    Tap(SDL_SCANCODE_P);

    // Looking up into the sky, a click adds nothing.
    for (int i = 0; i < 6; ++i)
        MoveMouse(0, -60);
    Click();
    EXPECT_EQ(leader->patrolPath->GetCount(), 1);
    for (int i = 0; i < 6; ++i)
        MoveMouse(0, 60);

    // Turned away from him and looking down at the ground: each click adds a waypoint 2 above
    // the ground point aimed at.
    std::vector<Vector3> added;
    for (int turn = 0; turn < 2; ++turn) {
        for (int i = 0; i < 6; ++i)
            MoveMouse(40, 0);
        for (int i = 0; i < 2; ++i)
            MoveMouse(0, 30);
        Click();
        ASSERT_EQ(leader->patrolPath->GetCount(), 2 + turn);
        added.push_back(static_cast<const Waypoint*>(leader->patrolPath->GetTail()->item)->position);
        const float ground = mission->GetGroundHeight(added.back() + Vector3(0.0f, 1.0f, 0.0f));
        EXPECT_NEAR(added.back().y, ground + 2.0f, 0.5f);
        for (int i = 0; i < 2; ++i)
            MoveMouse(0, -30);
    }
    EXPECT_GT(Flat(added[0], added[1]), 10.0f);

    // A third waypoint, set where the centre of the view meets it, is hovered and edited by the
    // keys; Backspace takes it off again.
    MoveMouse(0, 90);
    Click();
    ASSERT_EQ(leader->patrolPath->GetCount(), 4);
    auto* third = static_cast<Waypoint*>(leader->patrolPath->GetTail()->item);
    HitResult centre;
    ASSERT_TRUE(mission->GetCenterRay(centre));
    third->position = centre.origin + centre.direction * 6.0f;
    Turn();
    ASSERT_EQ(editor->GetHovered(), third);
    for (SDL_Scancode key : {SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_END, SDL_SCANCODE_I,
                             SDL_SCANCODE_O, SDL_SCANCODE_O, SDL_SCANCODE_C})
        Tap(key);
    EXPECT_EQ(third->waitMin, 10.0f);
    EXPECT_EQ(third->waitMax, 20.0f);
    EXPECT_EQ(third->firstAngle, -5.0f);
    EXPECT_EQ(third->secondAngle, 10.0f);
    EXPECT_EQ(third->chitChat, 1);
    Tap(SDL_SCANCODE_PAGEUP);
    EXPECT_EQ(third->waitMax, 10.0f);
    Tap(SDL_SCANCODE_BACKSPACE);
    EXPECT_EQ(leader->patrolPath->GetCount(), 3);
    if (Waypoint* hovered = editor->GetHovered()) {
        EXPECT_TRUE(leader->patrolPath->Contains(hovered));
    }

    // Playing, the leader walks his new path; saving is refused meanwhile.
    const std::string before = programrun::ReadFile("Maps/Demo/area.pth");
    Tap(SDL_SCANCODE_P);
    ASSERT_TRUE(editor->IsPlaying());
    Turn(90);
    EXPECT_GT(Flat(leader->position, start), 1.0f);
    Tap(SDL_SCANCODE_S);
    EXPECT_EQ(LastNotice(), "Can't save while playing");
    EXPECT_EQ(programrun::ReadFile("Maps/Demo/area.pth"), before);
    // Paused again, everybody is back at the start of his path.
    Tap(SDL_SCANCODE_P);
    EXPECT_FALSE(editor->IsPlaying());
    EXPECT_LT(Flat(leader->position, start), 1.5f);

    // Saved: the leader's start and his two waypoints, the last one first.
    Tap(SDL_SCANCODE_S);
    EXPECT_EQ(LastNotice(), "Paths Saved");
    {
        const std::vector<PatrolPathRecord> records = ReadDemoPaths();
        const PatrolPathRecord* saved = nullptr;
        int followers = 0;
        for (const PatrolPathRecord& record : records) {
            if (Flat(record.start, start) < 0.01f)
                saved = &record;
            if (record.hasLeader && Flat(record.leader, start) < 0.01f)
                ++followers;
        }
        ASSERT_NE(saved, nullptr) << programrun::ReadFile("Maps/Demo/area.pth");
        ASSERT_EQ(saved->waypoints.size(), 2u);
        EXPECT_LT((saved->waypoints[0].position - added[1]).Length(), 0.001f);
        EXPECT_LT((saved->waypoints[1].position - added[0]).Length(), 0.001f);
        // The two others of his patrol still follow him, and he leads his own group.
        EXPECT_EQ(followers, 3);
    }
    Stop();

    // The demo mission in the same folder: the patrol's leader walks to each new waypoint.
    AI* walker = StartMissionLeader();
    ASSERT_NE(walker, nullptr);
    const std::vector<Waypoint> path = PathOf(*walker);
    ASSERT_EQ(path.size(), 3u);
    EXPECT_LT((path[1].position - added[0]).Length(), 0.001f);
    EXPECT_LT((path[2].position - added[1]).Length(), 0.001f);
    std::size_t reached = 0;
    int frames = 0;
    for (; frames < 1800 && reached < added.size(); ++frames) {
        Turn();
        if (Flat(walker->position, added[reached]) < 4.0f)
            ++reached;
    }
    EXPECT_EQ(reached, added.size()) << "after " << frames << " frames the leader stands at " << walker->position.x
                                     << ", " << walker->position.z;
}

TEST_F(PathEditorTest, ClicksFormLeaderGroupsAFailedSaveKeepsTheEditsAndEscapeEnds)
{
    ASSERT_NO_FATAL_FAILURE(StartEditor());
    AI* leader = CharacterNear(LeaderX, LeaderZ);
    AI* guard = CharacterNear(260.0f, -60.0f);
    // Two of the sentries the mission picks at random; the editor shows all four.
    AI* sentry = CharacterNear(180.0f, -240.0f);
    AI* other = CharacterNear(240.0f, -180.0f);
    ASSERT_TRUE(leader && guard && sentry && other);
    EXPECT_LT(Flat(PathPosition(sentry->patrolPath->GetHead()), Vector3(180.0f, 0.0f, -240.0f)), 0.01f);
    EXPECT_LT(Flat(PathPosition(other->patrolPath->GetHead()), Vector3(240.0f, 0.0f, -180.0f)), 0.01f);
    ASSERT_EQ(guard->formationLink, nullptr);
    ASSERT_EQ(sentry->formationLink, nullptr);

    // A leader can't have a leader.
    ASSERT_NO_FATAL_FAILURE(ClickOn(leader));
    ASSERT_EQ(editor->GetSelected(), leader);
    Tap(SDL_SCANCODE_G);
    EXPECT_EQ(LastNotice(), "Leaders can't have leaders");
    EXPECT_FALSE(editor->IsLeaderSelectMode());

    // The guard, clicked in leader-select mode, leads the sentry in a group of his own.
    ASSERT_NO_FATAL_FAILURE(ClickOn(sentry));
    ASSERT_EQ(editor->GetSelected(), sentry);
    Tap(SDL_SCANCODE_G);
    EXPECT_TRUE(editor->IsLeaderSelectMode());
    ASSERT_NO_FATAL_FAILURE(ClickOn(guard));
    EXPECT_FALSE(editor->IsLeaderSelectMode());
    EXPECT_EQ(editor->GetSelected(), sentry);
    EXPECT_TRUE(guard->LeadsFormation());
    EXPECT_EQ(sentry->GetFormationLeader(), guard);

    // A follower can't lead another.
    ASSERT_NO_FATAL_FAILURE(ClickOn(other));
    ASSERT_EQ(editor->GetSelected(), other);
    Tap(SDL_SCANCODE_G);
    ASSERT_NO_FATAL_FAILURE(ClickOn(sentry));
    EXPECT_EQ(LastNotice(), "That guy can't be leader, he is in a group");
    EXPECT_EQ(other->formationLink, nullptr);
    EXPECT_EQ(sentry->GetFormationLeader(), guard);

    // The follower clicked himself in leader-select mode leaves, and the group, empty, goes.
    Click();
    ASSERT_EQ(editor->GetSelected(), sentry);
    Tap(SDL_SCANCODE_G);
    ASSERT_TRUE(editor->IsLeaderSelectMode());
    Click();
    EXPECT_FALSE(editor->IsLeaderSelectMode());
    EXPECT_EQ(sentry->formationLink, nullptr);
    EXPECT_EQ(guard->formationLink, nullptr);

    // A save that cannot be written is shown and the edits stay; freed, the file is written.
    fs::create_directory("Maps/Demo/area.pth.tmp");
    std::FILE* inside = std::fopen("Maps/Demo/area.pth.tmp/kept", "w");
    ASSERT_NE(inside, nullptr);
    std::fclose(inside);
    Tap(SDL_SCANCODE_S);
    EXPECT_EQ(LastNotice().rfind("Can't save patrol paths Maps/Demo/area.pth", 0), 0u) << LastNotice();
    EXPECT_EQ(Application::Instance()->GetState(), editor);
    EXPECT_FALSE(Application::Instance()->GetQuitFlag());
    fs::remove_all("Maps/Demo/area.pth.tmp");
    Tap(SDL_SCANCODE_S);
    EXPECT_EQ(LastNotice(), "Paths Saved");
    EXPECT_NE(programrun::ReadFile("Maps/Demo/area.pth").find("180.000000,"), std::string::npos);

    // The display switches of D, T, M and the player's F each toggle.
    World* world = mission->level.world;
    Character* local = mission->roster.controlledCharacter;
    const bool diagnostics = world->diagnostics, objectsOff = world->objectsOff, graph = mission->hud.pathGraphShown,
               gravity = local->gravity;
    for (SDL_Scancode key : {SDL_SCANCODE_D, SDL_SCANCODE_T, SDL_SCANCODE_M, SDL_SCANCODE_F})
        Tap(key);
    EXPECT_NE(world->diagnostics, diagnostics);
    EXPECT_NE(world->objectsOff, objectsOff);
    EXPECT_NE(mission->hud.pathGraphShown, graph);
    EXPECT_NE(local->gravity, gravity);

    // Escape ends the program.
    Tap(SDL_SCANCODE_ESCAPE);
    EXPECT_TRUE(Application::Instance()->GetQuitFlag());
}

// Started on the demo's mission file, the editor opens its map. Tab brings the player, looking
// through his own eyes, before the next character and chooses nobody: the character edited is the
// one clicked, and a click on the ground beside him adds to his path and to no other. Nothing the
// mission would count as an outcome ends the editing.
TEST_F(PathEditorTest, OnTheMissionFileTabOnlyMovesThePlayerAndNoOutcomeEndsTheEditing)
{
    Start("-win -w 400 -h 300 -nosound -pathedit -map Maps/Demo/Demo.mis");
    Turn();
    editor = Screens().Get<PathEditor>();
    ASSERT_EQ(Application::Instance()->GetState(), editor) << programrun::ReadFile("q3D.log");
    ASSERT_TRUE(mission->IsLevelLoaded()) << programrun::ReadFile("q3D.log");
    EXPECT_STREQ(mission->level.mapPath, "Maps/Demo/area.mpb");
    Turn(30);
    Character* local = mission->roster.controlledCharacter;
    ASSERT_NE(local, nullptr);
    ASSERT_NO_FATAL_FAILURE(LookThroughOwnEyes());

    AI* leader = CharacterNear(LeaderX, LeaderZ);
    AI* sentry = CharacterNear(180.0f, -240.0f);
    ASSERT_TRUE(leader && sentry);
    ASSERT_NO_FATAL_FAILURE(ClickOn(leader));
    EXPECT_EQ(editor->GetSelected(), leader);
    ASSERT_NO_FATAL_FAILURE(TeleportTo(sentry));
    EXPECT_EQ(editor->GetSelected(), leader) << "Tab only moves the player";
    ASSERT_NO_FATAL_FAILURE(ClickOn(sentry));
    EXPECT_EQ(editor->GetSelected(), sentry);
    // The ground beside him, clicked: the waypoint is his, near him; the leader's path stays.
    const int leaderPoints = leader->patrolPath->GetCount();
    const int sentryPoints = sentry->patrolPath->GetCount();
    for (int i = 0; i < 6; ++i)
        MoveMouse(40, 0);
    for (int i = 0; i < 3; ++i)
        MoveMouse(0, 30);
    ASSERT_EQ(AimedAt(), nullptr);
    Click();
    ASSERT_EQ(sentry->patrolPath->GetCount(), sentryPoints + 1);
    EXPECT_EQ(leader->patrolPath->GetCount(), leaderPoints);
    const Vector3 added = static_cast<const Waypoint*>(sentry->patrolPath->GetTail()->item)->position;
    EXPECT_LT(Flat(added, sentry->position), 40.0f);

    // A protected target fired and the editing player fallen: the level runs on in the editor.
    ASSERT_FALSE(mission->level.triggers.empty());
    mission->level.definition.protectedTargets[0] = mission->level.triggers[0].triggerID;
    mission->level.triggers[0].fired = 1;
    local->health = 0;
    Tap(SDL_SCANCODE_P);
    ASSERT_TRUE(editor->IsPlaying());
    const Vector3 from = sentry->position;
    Turn(90);
    EXPECT_EQ(mission->GetMissionResult(), MissionResult::Running);
    EXPECT_EQ(Application::Instance()->GetState(), editor);
    EXPECT_GT(local->health, 0);
    EXPECT_GT(Flat(sentry->position, from), 1.0f) << "the sentry walks his path";
}

TEST(PathEditorHelp, TheLinesStartOneHundredTwentyAboveTheBottom)
{
    for (const int height : {300, 600, 768})
        EXPECT_EQ(PathEditor::HelpLinesTop(height), height - 120) << height;
}

// Over the editor only the global and team message keys open the chat line (the personal one is a
// waypoint key here), and the line being typed keeps the editor's keys.
TEST_F(PathEditorTest, OnlyTheGlobalAndTeamKeysOpenTheChatLineWhichKeepsTheKeysWhileTyped)
{
    ASSERT_NO_FATAL_FAILURE(StartEditor());
    ChatLine& line = ChatLine::Instance();
    const struct {
        const char* action;
        int code;
        SDL_Scancode key;
        bool opens;
    } cases[] = {
        {"Send Global Message", 222, SDL_SCANCODE_APOSTROPHE, true},
        {"Send Team Message", 186, SDL_SCANCODE_SEMICOLON, true},
        {"Send Personal Message", 'L', SDL_SCANCODE_L, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        ASSERT_EQ(Options::Instance()->GetKeyForAction(FindAction(c.action)), c.code);
        line.Clear();
        Tap(c.key);
        EXPECT_EQ(line.IsOpen(), c.opens);
    }
    World* world = mission->level.world;
    const bool diagnostics = world->diagnostics;
    line.Clear();
    line.BeginTyping();
    Tap(SDL_SCANCODE_D);
    EXPECT_EQ(world->diagnostics, diagnostics);
    EXPECT_TRUE(line.IsOpen());
    line.Clear();
    Tap(SDL_SCANCODE_D);
    EXPECT_NE(world->diagnostics, diagnostics);
}

// The demo patrol's leader edited as a user meets him: his start node carries a marker like every
// other waypoint, S saves without walking the editing player backwards, the saved start lines are
// those of the generated file, and a waypoint clicked onto the ground is walked after his round,
// in the editor and in the mission that reads the saved file.
TEST_F(PathEditorTest, ANewWaypointFollowsTheRoundAndTheStartsSaveAsGenerated)
{
    ASSERT_NO_FATAL_FAILURE(StartEditor());
    AI* leader = CharacterNear(LeaderX, LeaderZ);
    ASSERT_NE(leader, nullptr);
    const std::vector<PatrolPathRecord> generated = ReadDemoPaths();
    ASSERT_EQ(generated.size(), 3u);
    const std::vector<Waypoint> round = PathOf(*leader);
    ASSERT_EQ(round.size(), 4u);

    ASSERT_NO_FATAL_FAILURE(TeleportTo(leader));
    Click();
    ASSERT_EQ(editor->GetSelected(), leader);
    // His start node, put where the view's centre meets it, is pointed at by its marker.
    auto* start = static_cast<Waypoint*>(leader->patrolPath->GetHead()->item);
    const Vector3 startAt = start->position;
    HitResult centre;
    ASSERT_TRUE(mission->GetCenterRay(centre));
    start->position = centre.origin + centre.direction * 6.0f;
    Turn();
    EXPECT_EQ(editor->GetHovered(), start);
    start->position = startAt;
    Turn();

    // Turned away and looking down, a click adds a waypoint at the end of his path.
    for (int i = 0; i < 6; ++i)
        MoveMouse(40, 0);
    for (int i = 0; i < 2; ++i)
        MoveMouse(0, 30);
    Click();
    ASSERT_EQ(leader->patrolPath->GetCount(), 5);
    const Vector3 added = static_cast<const Waypoint*>(leader->patrolPath->GetTail()->item)->position;
    // A marker the centre meets is pointed at: the new waypoint's.
    auto* newest = static_cast<Waypoint*>(leader->patrolPath->GetTail()->item);
    ASSERT_TRUE(mission->GetCenterRay(centre));
    newest->position = centre.origin + centre.direction * 6.0f;
    Turn();
    EXPECT_EQ(editor->GetHovered(), newest);
    newest->position = added;

    // S held for a while saves and leaves the editing player where he stands.
    const Vector3 standing = mission->roster.controlledCharacter->position;
    PushKey(SDL_SCANCODE_S, true);
    Turn(15);
    PushKey(SDL_SCANCODE_S, false);
    Turn();
    EXPECT_EQ(LastNotice(), "Paths Saved");
    EXPECT_LT(Flat(standing, mission->roster.controlledCharacter->position), 0.01f);

    const std::vector<PatrolPathRecord> saved = ReadDemoPaths();
    // Every generated start line comes back as it was, in height too, and so do the leaders.
    for (const PatrolPathRecord& made : generated) {
        const PatrolPathRecord* again = nullptr;
        for (const PatrolPathRecord& record : saved)
            if ((record.start - made.start).Length() < 0.001f)
                again = &record;
        ASSERT_NE(again, nullptr) << made.start.x << ", " << made.start.y << ", " << made.start.z << "\n"
                                  << programrun::ReadFile("Maps/Demo/area.pth");
        // A leader's own record may name him as his group's leader; a follower's names his.
        if (made.hasLeader) {
            EXPECT_TRUE(again->hasLeader);
            EXPECT_LT((again->leader - made.leader).Length(), 0.001f);
        }
    }
    Stop();

    // The mission reads the saved file: the leader walks his round, then the new waypoint.
    AI* walker = StartMissionLeader();
    ASSERT_NE(walker, nullptr);
    const std::vector<Waypoint> path = PathOf(*walker);
    ASSERT_EQ(path.size(), 5u);
    for (std::size_t i = 0; i < round.size(); ++i)
        EXPECT_LT((path[i].position - round[i].position).Length(), 0.001f) << i;
    EXPECT_LT((path[4].position - added).Length(), 0.001f);
}
