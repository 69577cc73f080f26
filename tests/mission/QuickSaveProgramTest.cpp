// Quick save and quick load in the real program, headless, with the bound keys pushed as a player
// pushes them: the squad's leader walks away after the save and stands where he was after the load,
// the squad dropping from just above onto the ground where it stood; saved at the wheel of the car,
// he is at its wheel again after the load, the car where it stood.
#include "tests/mission/DemoProgramFixture.h"

#include "characters/player/Player.h"
#include "engine/camera/Camera.h"
#include "items/vehicles/PassengerVehicleItem.h"
#include "mission/services/MissionVehicles.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class QuickSaveProgramTest : public DemoProgramFixture {
protected:
    bool Shown(const char* text)
    {
        for (const Application::Notice& notice : Application::Instance()->GetNotices())
            if (notice.text.find(text) != std::string::npos)
                return true;
        return false;
    }

    PassengerVehicleItem* Car() const
    {
        for (PassengerVehicleItem* vehicle : play.mission->level.vehicles->All())
            if (std::strcmp(vehicle->name, "Demo Car") == 0)
                return vehicle;
        return nullptr;
    }

    static float Apart(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

    // Where the player's view is in the world.
    Vector3 Eye() const
    {
        Camera* camera = play.mission->level.camera;
        camera->UpdateTransform(0.0f);
        return camera->world.GetTranslation();
    }
};

TEST_F(QuickSaveProgramTest, F5SavesTheGameAndF9PutsTheSquadBackWhereItWas)
{
    play.Turn(30);
    const Vector3 saved = play.Leader()->position;
    play.Tap(SDL_SCANCODE_F5);
    EXPECT_TRUE(fs::exists("Saves/QuickSave.sav"));
    EXPECT_TRUE(Shown("Game Saved"));

    ASSERT_TRUE(play.WalkTo(saved.x + 25.0f, saved.z, true, 300));
    ASSERT_GT(std::hypot(play.Leader()->position.x - saved.x, play.Leader()->position.z - saved.z), 15.0f);
    play.Tap(SDL_SCANCODE_F9);
    ASSERT_NE(play.Leader(), nullptr) << programrun::ReadFile("q3D.log");
    EXPECT_LT(std::hypot(play.Leader()->position.x - saved.x, play.Leader()->position.z - saved.z), 1.0f);
    EXPECT_EQ(programrun::ReadFile("q3D.log").find("Error Loading"), std::string::npos);
    EXPECT_EQ(play.mission->GetMissionResult(), MissionResult::Running);
}

// A quick load lifts the squad's soldiers clear of the ground above their saved places; they
// fall back and stand on the ground as they stood when saved, none in it or below it.
TEST_F(QuickSaveProgramTest, AfterF9TheSquadDropsOntoTheGroundWhereItWasSaved)
{
    play.Turn(60);
    struct Stand {
        std::int16_t id;
        Vector3 at;
        float aboveFloor;
    };
    const auto squad = [this] {
        std::vector<Player*> members;
        for (int i = 0; i < play.mission->roster.localSquad->GetMemberCount(); ++i)
            members.push_back(play.mission->roster.localSquad->GetMember(i));
        return members;
    };
    const auto aboveFloor = [this](const Vector3& at) { return at.y - play.mission->GetGroundHeight(at); };
    std::vector<Stand> saved;
    for (Player* member : squad())
        saved.push_back({member->GetID(), member->position, aboveFloor(member->position)});
    ASSERT_GT(saved.size(), 1u);
    play.Tap(SDL_SCANCODE_F5);
    ASSERT_TRUE(Shown("Game Saved"));
    ASSERT_TRUE(play.WalkTo(saved[0].at.x + 25.0f, saved[0].at.z, true, 300));

    // The first frame after the load: each soldier above its saved place, a 3.0 lift less one
    // frame's fall.
    play.Tap(SDL_SCANCODE_F9, 0);
    ASSERT_NE(play.Leader(), nullptr) << programrun::ReadFile("q3D.log");
    ASSERT_EQ(squad().size(), saved.size());
    const auto now = [](const Stand& stand) { return AsPlayer(dynamic_cast<Character*>(GameObject::GetByID(stand.id))); };
    for (const Stand& stand : saved) {
        SCOPED_TRACE(stand.id);
        ASSERT_NE(now(stand), nullptr);
        EXPECT_LT(std::hypot(now(stand)->position.x - stand.at.x, now(stand)->position.z - stand.at.z), 0.01f);
        EXPECT_GT(now(stand)->position.y - stand.at.y, 2.5f);
        EXPECT_LE(now(stand)->position.y - stand.at.y, 3.0f);
    }
    // A second on, each stands on the ground as it stood when saved.
    play.Turn(30);
    for (const Stand& stand : saved) {
        SCOPED_TRACE(stand.id);
        EXPECT_NEAR(aboveFloor(now(stand)->position), stand.aboveFloor, 0.01f);
        EXPECT_NEAR(now(stand)->position.y, stand.at.y, 0.01f);
    }
}

TEST_F(QuickSaveProgramTest, SavedAtTheWheelF9PutsTheLeaderBackAtTheWheelOfTheCarWhereItStood)
{
    PassengerVehicleItem* car = Car();
    ASSERT_NE(car, nullptr) << programrun::ReadFile("q3D.log");
    // Beside the car, looking at it: the use key ('E') puts him at the wheel.
    const Vector3 at = car->body->position;
    ASSERT_TRUE(play.WalkTo(at.x + 8.0f, at.z, false, 600, 2.0f));
    play.LookAt(at, 45);
    play.Tap(SDL_SCANCODE_E);
    ASSERT_EQ(car->owner, play.Leader()) << programrun::ReadFile("q3D.log");

    // Drives a little, stops, and saves at the wheel.
    play.PushKey(SDL_SCANCODE_W, true);
    play.Turn(40);
    play.PushKey(SDL_SCANCODE_W, false);
    play.Turn(90);
    ASSERT_GT(Apart(car->body->position, at), 3.0f) << "the car drove";
    // The chase camera follows the car from its chase distance, not from far away.
    EXPECT_LT(Apart(Eye(), car->body->position), 40.0f);
    const Vector3 saved = car->body->position;
    play.Tap(SDL_SCANCODE_F5);
    EXPECT_TRUE(Shown("Game Saved")) << programrun::ReadFile("q3D.log");

    // Drives on and gets out.
    play.PushKey(SDL_SCANCODE_W, true);
    play.Turn(40);
    play.PushKey(SDL_SCANCODE_W, false);
    play.Turn(90);
    play.Tap(SDL_SCANCODE_E);
    ASSERT_EQ(car->owner, nullptr) << "out of the car";
    EXPECT_LT(Apart(Eye(), play.Leader()->position), 10.0f) << "the view is the leader's again";
    ASSERT_GT(Apart(car->body->position, saved), 3.0f) << "the car drove on";

    play.Tap(SDL_SCANCODE_F9);
    EXPECT_EQ(programrun::ReadFile("q3D.log").find("Error Loading"), std::string::npos) << programrun::ReadFile("q3D.log");
    Player* leader = play.Leader();
    ASSERT_NE(leader, nullptr);
    car = Car();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->owner, leader);
    EXPECT_EQ(leader->GetHeldItem(), car);
    EXPECT_TRUE(leader->IsRiding());
    EXPECT_LT(Apart(car->body->position, saved), 0.5f);
    EXPECT_LT(Apart(leader->position, car->body->position), 1.0f);

    // The keys drive the car again.
    play.PushKey(SDL_SCANCODE_W, true);
    play.Turn(40);
    play.PushKey(SDL_SCANCODE_W, false);
    play.Turn();
    EXPECT_GT(Apart(car->body->position, saved), 3.0f) << "driven after the load";
    EXPECT_LT(Apart(Eye(), car->body->position), 40.0f);
    EXPECT_EQ(car->owner, leader);
}

} // namespace
