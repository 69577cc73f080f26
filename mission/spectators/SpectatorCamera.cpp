#include "mission/spectators/SpectatorCamera.h"

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "characters/body/Character.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/core/Geometry.h"
#include "engine/camera/Camera.h"
#include "engine/core/Matrix.h"
#include "mission/input/ChatLine.h"
#include "mission/loading/MissionLevel.h"
#include "mission/rules/MissionRoster.h"
#include "mission/spectators/Spectators.h"
#include "platform/os/Window.h"
#include "renderer/Device.h"

#include <algorithm>
#include <cmath>

namespace spectators {

namespace {

// The action numbers of the key table that fly the camera.
enum Action { MoveForward = 0, MoveBackward = 1, MoveLeft = 2, MoveRight = 3, TurnLeft = 4, TurnRight = 5, Run = 6 };
// The options that turn it.
constexpr int InvertMouse = 24;
constexpr int SensitivityX = 27;
constexpr int SensitivityY = 28;

bool Held(const Options& options, int action)
{
    const int key = options.GetKeyForAction(action);
    return key > 0 && (Application::Instance()->GetKeyState(key) & 0x8000) != 0;
}

Vector3 Row(const Matrix3& m, int row) { return Vector3(m(row, 0), m(row, 1), m(row, 2)); }

} // namespace

void MoveCamera(SceneNode& camera, const CameraInput& input, const CameraSettings& settings, float step)
{
    const float k = settings.fieldOfView * 0.003f;
    const float sx = float(settings.sensitivityX) * 0.1f + 0.5f;
    const float sy = float(settings.sensitivityY) * 0.1f + 0.5f;
    float yaw = sx * sx * float(input.dx) * k;
    float pitch = float(input.dy) * sy * sy * k;
    if (settings.invertY)
        pitch = -pitch;
    if (input.turnLeft)
        yaw -= 2.0f * step;
    if (input.turnRight)
        yaw += 2.0f * step;
    Matrix3 aboutVertical, aboutOwnX;
    aboutVertical.FromAxisAngle(yaw, Vector3(0.0f, 1.0f, 0.0f));
    aboutOwnX.FromAxisAngle(pitch, Vector3(1.0f, 0.0f, 0.0f));
    // Rows are the camera's axes in the world: the yaw turns them about the world's vertical, the
    // pitch then turns them about the camera's own x axis.
    camera.rotation = aboutOwnX * (camera.rotation * aboutVertical);

    const float distance = (input.run ? RunSpeed : WalkSpeed) * step;
    const Vector3 side = Row(camera.rotation, 0), ahead = Row(camera.rotation, 2);
    if (input.left)
        camera.position = camera.position - side * distance;
    if (input.right)
        camera.position = camera.position + side * distance;
    if (input.forward)
        camera.position = camera.position + ahead * distance;
    if (input.backward)
        camera.position = camera.position - ahead * distance;
}

void UpdateSpectator(const MissionLevel& level, const MissionRoster& roster, bool networkGameRuns, bool locked,
                     bool statisticsShown, float step)
{
    Camera* camera = level.camera;
    if (!roster.spectating || !camera || ChatLine::Instance().IsOpen())
        return;
    if (level.root && camera->GetParent() != level.root.get())
        camera->SetParent(level.root.get());
    Application* application = Application::Instance();
    const bool inMenu = application->IsInMenu();
    const Options* options = Options::Instance();
    if (!inMenu && options) {
        CameraInput input;
        Device* device = application->GetDevice();
        if (platform::os::Window* window = device ? device->GetWindow() : nullptr) {
            int x = 0, y = 0;
            window->GetCursorPosition(x, y);
            const int cx = device->GetTargetWidth() / 2, cy = device->GetTargetHeight() / 2;
            input.dx = x - cx;
            input.dy = y - cy;
            window->SetCursorPosition(cx, cy);
        }
        input.turnLeft = Held(*options, TurnLeft);
        input.turnRight = Held(*options, TurnRight);
        input.forward = Held(*options, MoveForward);
        input.backward = Held(*options, MoveBackward);
        input.left = Held(*options, MoveLeft);
        input.right = Held(*options, MoveRight);
        input.run = Held(*options, Run);
        CameraSettings settings;
        settings.fieldOfView = camera->GetFov();
        settings.sensitivityX = options->GetOption(SensitivityX);
        settings.sensitivityY = options->GetOption(SensitivityY);
        settings.invertY = options->GetOption(InvertMouse) != 0;
        MoveCamera(*camera, input, settings, step);
    }
    // The line is for the game as it runs: not over a menu, the intermission or another screen,
    // nor over the list of who has loaded while the game waits for its players.
    if (networkGameRuns && !inMenu)
        if (const char* text = SpectatorText(locked, roster.joinRequested, statisticsShown))
            application->ShowMessageText(-1, text);
}

void KeepCameraOutOfBodies(const MissionLevel& level, const Character* controlled)
{
    // Over the top of a body by enough to keep the near plane out of it.
    constexpr float clearance = 1.0f;
    Camera* camera = level.camera;
    if (!camera || controlled || !level.root ||
        camera->GetParent() != level.root.get())
        return;
    bool lifted = false;
    for (Character* character : level.characters) {
        if (!character || character->health <= 0)
            continue;
        const Vector3& at = character->position;
        if (std::hypot(camera->position.x - at.x, camera->position.z - at.z) >= character->radii.x)
            continue;
        // The body is its collision cylinder, up to the top of its model where the scene has
        // placed the model with it.
        float top = at.y + character->radii.y;
        if (const AnimatedModel* model = character->GetModel()) {
            BoundingBox box;
            model->GetBoundingBox(box);
            const Vector3 placed = model->world.GetTranslation();
            if (box.max.y > box.min.y && std::hypot(placed.x - at.x, placed.z - at.z) < character->radii.x)
                top = std::max(top, placed.y + box.max.y);
        }
        if (camera->position.y > at.y - character->radii.y && camera->position.y < top + clearance) {
            camera->position.y = top + clearance;
            lifted = true;
        }
    }
    if (lifted)
        camera->UpdateTransform(0.0f);
}

} // namespace spectators
