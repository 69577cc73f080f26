#include "menus/common/ModelPreview.h"

#include "engine/animation/AnimatedModel.h"
#include "engine/camera/Camera.h"
#include "engine/core/HitResult.h"
#include "engine/core/Matrix.h"
#include "engine/core/q3DError.h"
#include "renderer/Device.h"

namespace {

constexpr const char* animationPath = "GameData/Models/LowerBody/squad_screen_01.gr2";
constexpr float Pi = 3.1415927f;

} // namespace

ModelPreview::ModelPreview() = default;

ModelPreview::~ModelPreview()
{
    Release();
}

bool ModelPreview::Build(Device* device, const std::string& modelName, const Vector3& cameraPosition)
{
    Release();
    if (!device || modelName.empty())
        return false;
    const std::string path = "GameData/Models/" + modelName + "_LOD1.gr2";
    auto loaded = std::make_unique<AnimatedModel>();
    try {
        loaded->Load(device, path.c_str(), nullptr);
        if (AnimationControl* idle = loaded->LoadAnimation(animationPath))
            loaded->PlayAnimation(0.0f, idle);
    } catch (const q3DError& error) {
        device->Log("%s", error.GetText());
        loaded->Release();
        return false;
    }
    // Turned to face the camera, which looks along +z.
    loaded->rotation.FromEulerAngles(0.0f, Pi, 0.0f);
    model = std::move(loaded);
    name = modelName;

    camera = std::make_unique<Camera>(device);
    camera->SetNear(0.1f);
    camera->SetFar(100.0f);
    camera->position = cameraPosition;

    device->CreateLight(&light);
    if (light) {
        light->type = LightDirectional;
        light->color = 0xFFFFFFFFu;
        Matrix3 turn;
        turn.FromEulerAngles(0.0f, 0.6283185f, 0.0f);
        light->direction[0] = turn(2, 0);
        light->direction[1] = turn(2, 1);
        light->direction[2] = turn(2, 2);
    }
    return true;
}

void ModelPreview::Release()
{
    if (model)
        model->Release();
    model.reset();
    camera.reset();
    if (light)
        light->Destroy();
    light = nullptr;
    name.clear();
    anchored = false;
}

void ModelPreview::PlaceModel(const Vector3& at)
{
    if (model)
        model->position = at;
}

void ModelPreview::PlaceModelAt(float boxX, float boxY)
{
    anchored = true;
    anchorX = boxX;
    anchorY = boxY;
}

void ModelPreview::Update(float elapsed)
{
    if (model)
        model->UpdateTransform(elapsed);
}

void ModelPreview::Draw(Device* device, int x, int y, int width, int height, float fieldOfView, bool clearBox)
{
    if (!device || !model || !camera)
        return;
    Camera* previousCamera = device->GetCamera();
    Matrix4 previousView, previousProjection;
    device->GetViewTransform(&previousView);
    device->GetProjectionTransform(&previousProjection);
    int vx = 0, vy = 0, vw = 0, vh = 0;
    device->GetViewport(&vx, &vy, &vw, &vh);
    std::uint32_t previousClear = 0;
    device->GetClearColor(&previousClear);

    if (device->SetViewport(x, y, width, height) < 0)
        return;
    device->SetClearColor(ClearColour);
    const float area[4] = {float(x), float(y), float(width), float(height)};
    device->Clear(clearBox, true, false, area);
    camera->SetFov(fieldOfView);
    camera->Invalidate();
    camera->UpdateTransform(0.0f);
    if (anchored) {
        HitResult ray;
        camera->ScreenToRay(anchorX, anchorY, &ray);
        if (ray.direction.z > 1e-6f || ray.direction.z < -1e-6f) {
            const float t = -ray.origin.z / ray.direction.z;
            PlaceModel(Vector3(ray.origin.x + ray.direction.x * t, ray.origin.y + ray.direction.y * t, 0.0f));
        }
        anchored = false;
    }
    if (light) {
        light->Enable(true);
        light->Set();
    }
    model->UpdateTransform(0.0f);
    model->Draw(device);
    if (light) {
        light->Enable(false);
        light->Set();
    }

    device->SetClearColor(previousClear);
    device->SetViewport(vx, vy, vw, vh);
    device->SetViewTransform(&previousView);
    device->SetProjectionTransform(&previousProjection);
    device->SetCamera(previousCamera);
}
