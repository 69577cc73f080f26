// The demo truck met as a player meets it, through the real program: the leader walks from the
// start to the truck's side, looks at the mounted launcher on its bed and presses the use key, which
// mans it (at 800 x 600): he looks from his own eye, the mouse aims the launcher, the label offers
// no use and the rounds stand in the item column; the use key again leaves it; then he looks at
// the truck's cab and the use key puts him at the wheel.
#include "tests/mission/DemoProgramFixture.h"

#include "characters/body/AnimationController.h"
#include "items/launcher/TruckLauncherItem.h"
#include "platform/os/Window.h"
#include "engine/sprite/Sprite.h"
#include "renderer/Device.h"
#include "tests/support/FramePixels.h"
#include "items/vehicles/PassengerVehicleItem.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

class DemoTruckUsePlayTest : public DemoProgramFixture {
protected:
    DemoTruckUsePlayTest() { commandLine = "-win -w 800 -h 600 -nosound -skipmenu -straightin -map Maps/Demo/Demo.mis"; }

    template <typename Kind>
    Kind* Named(const char* name) const
    {
        for (CarriedItem* item : play.mission->level.looseItems)
            if (std::strcmp(item->name, name) == 0)
                return dynamic_cast<Kind*>(item);
        return nullptr;
    }

    // The use key ('E'), pressed and let go as a hand does.
    void PressUse()
    {
        play.PushKey(SDL_SCANCODE_E, true);
        play.Turn();
        play.PushKey(SDL_SCANCODE_E, false);
        play.Turn(2);
    }

    std::string Where() const
    {
        const Vector3 at = play.Leader()->position;
        char text[96];
        std::snprintf(text, sizeof text, "the leader stands at (%.1f, %.1f, %.1f)", at.x, at.y, at.z);
        return text;
    }
};

} // namespace

TEST_F(DemoTruckUsePlayTest, BesideTheTruckTheUseKeyMansItsLauncherAndEntersItsCab)
{
    auto* truck = Named<PassengerVehicleItem>("Demo Truck");
    auto* launcher = Named<TruckLauncherItem>("Truck Launcher");
    ASSERT_TRUE(truck && launcher) << programrun::ReadFile("q3D.log");
    Player* leader = play.Leader();
    CarriedItem* rifle = leader->GetHeldItem();

    // The truck's own axes: it faces along its body's third row, its cab at the front.
    const Matrix3& turn = truck->body->rotation;
    Vector3 ahead(turn(2, 0), 0.0f, turn(2, 2));
    ahead.Normalize();
    const Vector3 side(ahead.z, 0.0f, -ahead.x);
    const Vector3 centre = truck->body->position;

    // Beside the bed, level with the launcher, a few steps out from the truck's side.
    const Vector3 beside = launcher->position + side * 11.0f;
    ASSERT_TRUE(play.WalkTo(beside.x, beside.z, false, 900, 1.5f)) << Where();
    // The launcher's pedestal stands on the bed, 3.5 to 8.5 above its origin on the ground.
    play.LookAt(launcher->position + Vector3(0.0f, 6.0f, 0.0f), 45);
    PressUse();
    EXPECT_TRUE(launcher->IsManned()) << Where();
    EXPECT_EQ(leader->GetHeldItem(), launcher);
    ASSERT_NE(leader->GetAnimation(), nullptr);
    EXPECT_EQ(leader->GetAnimation()->GetAnimationSet(), launcher->animationSet);
    // The launcher's crosshair ring (radius 24 about the screen's centre) in the crosshair's
    // shared colour (red, see-through), not in the picture's own orange: most of its pixels red.
    Device* device = application->GetDevice();
    const std::vector<std::uint32_t> frame = ReadFrame(device);
    ASSERT_FALSE(frame.empty());
    const int width = device->GetTargetWidth(), height = device->GetTargetHeight();
    int onRing = 0, red = 0, orange = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (std::fabs(std::hypot(float(x - width / 2), float(y - height / 2)) - 24.0f) >= 1.0f)
                continue;
            const std::uint32_t pixel = frame[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            ++onRing;
            red += int((pixel >> 16) & 0xFF) > int((pixel >> 8) & 0xFF) + 80;
            orange += Near(pixel, 0xFF6040u, 16);
        }
    EXPECT_GT(red, onRing * 3 / 4) << red << " of " << onRing;
    EXPECT_EQ(orange, 0);

    // He looks from his own eye, not from behind his back.
    EXPECT_EQ(leader->viewMode, 0);
    EXPECT_LT(play.mission->level.camera->world.GetTranslation().Distance(leader->GetAimNode().world.GetTranslation()), 0.5f);
    // The use key would take him off the launcher: the label offers nothing to use.
    const std::string label = play.mission->ObjectLabel(leader);
    EXPECT_NE(label.rfind("Use ", 0), 0u) << label;
    // His rounds stand in the HUD's item column, at the right, clear of the health bar.
    const Sprite* rounds = launcher->GetAmmunitionIcon();
    ASSERT_NE(rounds, nullptr);
    EXPECT_EQ(rounds->x, play.mission->HudItemColumn());
    EXPECT_GT(rounds->x, width / 2);

    // The mouse aims the launcher and the view turns with it; his head keeps still. Right turns
    // the turret and the view right, up raises the barrel and the view.
    const Vector3 right = play.LookRight();
    const float yawBefore = launcher->yaw;
    play.MoveMouse(40, 0);
    play.Turn(2);
    EXPECT_GT(launcher->yaw, yawBefore + 0.05f);
    EXPECT_GT(play.LookAhead().Dot(right), 0.05f);
    const float pitchBefore = launcher->pitch;
    const float viewUpBefore = play.mission->level.camera->world(2, 1);
    play.MoveMouse(0, -30);
    play.Turn(2);
    EXPECT_LT(launcher->pitch, pitchBefore - 0.03f);
    EXPECT_GT(play.mission->level.camera->world(2, 1), viewUpBefore + 0.03f);
    EXPECT_EQ(leader->pitch, 0.0f);
    EXPECT_EQ(leader->torsoYaw, 0.0f);

    // The use key leaves it: the rifle is back in the hands, the launcher on the truck, the
    // pointer at the centre.
    PressUse();
    EXPECT_FALSE(launcher->IsManned());
    int pointerX = 0, pointerY = 0;
    play.window->GetCursorPosition(pointerX, pointerY);
    EXPECT_EQ(pointerX, width / 2);
    EXPECT_EQ(pointerY, height / 2);
    EXPECT_EQ(leader->GetHeldItem(), rifle);
    EXPECT_EQ(launcher->GetCarrier(), truck);
    EXPECT_EQ(leader->viewMode, 1);

    // Beside the cab, looking at it: the use key puts him at the wheel.
    const Vector3 cab = centre + ahead * 8.0f;
    const Vector3 door = cab + side * 8.0f;
    ASSERT_TRUE(play.WalkTo(door.x, door.z, false, 300, 1.5f)) << Where();
    play.LookAt(cab + Vector3(0.0f, 2.0f, 0.0f), 45);
    PressUse();
    EXPECT_EQ(truck->owner, leader) << Where();
    EXPECT_EQ(leader->GetHeldItem(), truck);
}
