/*
 * Helpers for a zoomable view. A zoom value moves in eighths of its range, is turned into the
 * items camera's field of view, and is stepped from two bound keys at most once per 0.05 seconds
 * of gathered time.
 */
#include "items/Zoom.h"

#include <algorithm>
#include <cmath>

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "characters/level/RunningLevel.h"
#include "engine/camera/Camera.h"
#include "items/ItemServices.h"

namespace {

constexpr int kZoomOutAction = 15;
constexpr int kZoomInAction = 16;

} // namespace

// Direction 1 zooms toward maxZoom and 0 toward minZoom. With max 80 and min 16 a step is 8, so 76
// goes to 80 (not 84). Any other direction leaves the zoom as it is.
float StepZoom(float zoom, float maxZoom, float minZoom, int direction)
{
    const float step = (maxZoom - minZoom) / 8.0f;
    if (direction == 1)
        return std::min(zoom + step, maxZoom);
    if (direction == 0)
        return std::max(zoom - step, minZoom);
    return zoom;
}

float StartingZoom(float maxZoom, float minZoom)
{
    return maxZoom == minZoom ? maxZoom : maxZoom - minZoom;
}

void ApplyZoomToCamera(float zoom)
{
    if (Camera* camera = ItemsCamera()) {
        // The field of view is atan(zoom / 100), so a zoom of 100 gives pi/4.
        camera->SetFov(std::atan2(zoom * 0.01f, 1.0f));
        camera->UpdateTransform(0.0f);
    }
}

void StepZoomWithKeys(float& timer, float elapsed, const std::function<void(int direction)>& step)
{
    timer += elapsed;
    const Options* options = RunningLevel::Settings();
    if (!options)
        return;
    for (int direction : {0, 1}) {
        const int key = options->GetKeyForAction(direction == 0 ? kZoomOutAction : kZoomInAction);
        // A step resets the shared timer. This also holds back the other direction within the same
        // call.
        if (key > 0 && Application::Instance()->GetKeyState(key) && timer > 0.05f) {
            step(direction);
            timer = 0.0f;
        }
    }
}
