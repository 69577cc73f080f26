#pragma once

#include "engine/camera/Camera.h"
#include "engine/sprite/Sprite.h"

#include <memory>

class Character;
class Device;

// The squad panel's faces: one small render target per member of the local squad ("GuyPic%d"),
// drawn afresh each frame by a camera in front of the member's head, so the panel shows the
// soldier as he is now (his model, his helmet, his wounds' posture).
class SquadPortraits {
public:
    static constexpr int MemberCount = 4;
    static constexpr int Size = 32;
    static constexpr float Opacity = 0.7f;

    SquadPortraits();
    SquadPortraits(const SquadPortraits&) = delete;
    SquadPortraits& operator=(const SquadPortraits&) = delete;

    // Makes the member's portrait target; false (logged) when the device cannot make one, and
    // the panel then goes without that face.
    bool Make(Device* device, int member);
    // Every portrait deleted, as when the local squad leaves the level.
    void ReleaseAll();
    // The member's portrait sprite, null when it has none.
    Sprite* Get(int member) const;
    // Draws each member's head into his portrait, then gives the device back to the scene's
    // camera and the screen. Members are the local squad's in panel order (null: none).
    void Render(Device* device, Camera* sceneCamera, Character* const members[MemberCount]);

private:
    std::unique_ptr<Sprite> sprites[MemberCount];
    // Without a device: it only works out the view and projection the portraits are drawn with.
    Camera camera{nullptr};
};
