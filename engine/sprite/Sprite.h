#pragma once

#include <cstdint>

#include "engine/material/Material.h"

class Device;

// A textured rectangle drawn in screen pixels (origin top left, y down): HUD images, menu
// pictures, icons and the letters of bitmap fonts. Stage 0 of the material holds the texture.
class Sprite {
public:
    Sprite();
    // Loads the image (the sprite then owns its texture); throws q3DError.
    Sprite(Device* device, const char* path);
    virtual ~Sprite();
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    // A one-level texture of any size from the file; throws q3DError.
    virtual void Load(Device* device, const char* path);
    // Destroys the texture.
    virtual void Release();
    virtual bool Draw(Device* device);

    // One rectangle of the texture at a place of its own: a letter of a line of text.
    struct Piece {
        std::int32_t x = 0;
        std::int32_t y = 0;
        float texCoords[4][2] = {}; // as the sprite's own
    };
    // Draws the pieces as Draw draws the sprite at each piece's place with its corners, with the
    // sprite's size, scale, colour and depth, in one draw call instead of one a piece (a line of
    // text is one draw, not one a letter).
    bool DrawPieces(Device* device, const Piece* pieces, int count);

    // The texture's size when width / height are -1.
    int GetDrawnTextureWidth() const;
    int GetDrawnTextureHeight() const;

    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = -1;  // texels; -1 = the texture's width
    std::int32_t height = -1; // texels; -1 = the texture's height
    Material material;
    float scale = 1.0f;
    // u, v of the corners top-left, top-right, bottom-right, bottom-left.
    float texCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
    float alpha = 1.0f;
    float depth = 0.0f;
    bool ownsTexture = false;
};

// 0xAARRGGBB from channels in 0..1, each x 255 truncated.
std::uint32_t PackSpriteColor(float alpha, float red, float green, float blue);
