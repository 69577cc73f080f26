#pragma once

#include "engine/core/Vector.h"

#include <memory>
#include <string>

class AnimatedModel;
class Camera;
class D3DLight;
class Device;

// A soldier's model shown in a box of a menu, drawn by the renderer as the level draws its
// models: "GameData/Models/<name>_LOD1.gr2" playing the squad screen's animation, turned to face
// its own camera and lit by its own light. Drawing clears the box to grey, draws the model and
// gives the device back its camera, view, projection and viewport.
class ModelPreview {
public:
    static constexpr std::uint32_t ClearColour = 0xFF4C4C4Cu;

    ModelPreview();
    ~ModelPreview();

    // Builds the preview of the named model with the camera at cameraPosition; a model that
    // cannot be loaded leaves the preview empty (false) with its error in the device's log.
    bool Build(Device* device, const std::string& modelName, const Vector3& cameraPosition);
    // Releases the model, camera and light.
    void Release();
    bool IsBuilt() const { return model != nullptr; }
    const std::string& GetModelName() const { return name; }
    // The model placed at a point of the world (its feet), as a screen places it.
    void PlaceModel(const Vector3& at);
    // The model placed, at the next draw, where the camera's ray through the point of the box
    // meets the plane z = 0.
    void PlaceModelAt(float boxX, float boxY);
    Camera* GetCamera() const { return camera.get(); }

    // Advances the animation.
    void Update(float elapsed);
    // Draws into the rectangle of the target with the horizontal field of view; with clearBox
    // the rectangle is first filled with the grey, otherwise only its depth is cleared (the
    // model then stands on what the screen drew).
    void Draw(Device* device, int x, int y, int width, int height, float fieldOfView, bool clearBox = true);

private:
    std::unique_ptr<AnimatedModel> model;
    std::unique_ptr<Camera> camera;
    D3DLight* light = nullptr;
    std::string name;
    bool anchored = false;
    float anchorX = 0.0f, anchorY = 0.0f;
};
