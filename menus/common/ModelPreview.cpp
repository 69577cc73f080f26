#include "menus/common/ModelPreview.h"

#include "engine/animation/AnimatedModel.h"
#include "engine/camera/Camera.h"
#include "engine/core/HitResult.h"
#include "engine/core/Matrix.h"
#include "engine/core/q3DError.h"
#include "renderer/Device.h"

#include <algorithm>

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

    // A viewport must lie inside the target: a box that runs past it (the menus' 800 x 600 page
    // centred in a smaller window) is drawn through the part that shows, with the projection the
    // whole box would have, so the model stands where it would stand in the whole box.
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + width, device->GetTargetWidth());
    const int bottom = std::min(y + height, device->GetTargetHeight());
    if (width <= 0 || height <= 0 || right <= left || bottom <= top)
        return;
    const int shownWidth = right - left, shownHeight = bottom - top;
    const bool cropped = shownWidth != width || shownHeight != height;
    if (device->SetViewport(left, top, shownWidth, shownHeight) < 0)
        return;
    device->SetClearColor(ClearColour);
    const float area[4] = {float(left), float(top), float(shownWidth), float(shownHeight)};
    device->Clear(clearBox, true, false, area);
    camera->SetFov(fieldOfView);
    camera->Invalidate();
    camera->UpdateTransform(0.0f);
    // The camera keeps its horizontal field of view whatever the aspect: the whole box's
    // projection differs from the shown part's in its vertical scale only.
    const float boxAspect = float(width) / float(height), shownAspect = float(shownWidth) / float(shownHeight);
    if (anchored) {
        // The box's point as the camera, which measures the shown part, finds the same ray.
        const float nx = 2.0f * anchorX / float(width) - 1.0f, ny = 2.0f * anchorY / float(height) - 1.0f;
        HitResult ray;
        camera->ScreenToRay((nx + 1.0f) * 0.5f * float(shownWidth),
                            (1.0f + ny * shownAspect / boxAspect) * 0.5f * float(shownHeight), &ray);
        if (ray.direction.z > 1e-6f || ray.direction.z < -1e-6f) {
            const float t = -ray.origin.z / ray.direction.z;
            PlaceModel(Vector3(ray.origin.x + ray.direction.x * t, ray.origin.y + ray.direction.y * t, 0.0f));
        }
        anchored = false;
    }
    if (cropped) {
        Matrix4 boxProjection = camera->GetProjection();
        boxProjection(1, 1) = boxProjection(0, 0) * boxAspect;
        // The shown part of the box's picture stretched over the viewport.
        Matrix4 crop;
        crop(0, 0) = float(width) / float(shownWidth);
        crop(1, 1) = float(height) / float(shownHeight);
        crop(3, 0) = float(width - 2 * (left - x) - shownWidth) / float(shownWidth);
        crop(3, 1) = float(2 * (top - y) + shownHeight - height) / float(shownHeight);
        const Matrix4 projection = boxProjection * crop;
        device->SetProjectionTransform(&projection);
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
