#pragma once

#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/Resources.h"

// Image utilities over textures and surfaces: converting copies between formats and sizes, and
// building mip-maps.
namespace platform::gpu {

// One image: a surface, or one level of one face of a texture.
struct ImageTarget {
    Surface* surface = nullptr;
    Texture* texture = nullptr;
    int face = 0;
    int level = 0;

    static ImageTarget Of(Surface* s) { return {s, nullptr, 0, 0}; }
    static ImageTarget Of(Texture* t, int level = 0, int face = 0) { return {nullptr, t, face, level}; }
};

// Copies the source rectangle into the destination rectangle (null = whole image), converting the
// format and scaling with the filter (None and Point take the nearest texel, Linear and Box
// average the texels each destination texel covers).
Result LoadImage(const ImageTarget& destination, const Rect* destinationRect, const ImageTarget& source,
                 const Rect* sourceRect, Filter filter);

// Rebuilds levels 1 and up of every face from level 0 with a 2 x 2 box filter.
Result FilterTexture(Texture* texture);

// Fills every level of a texture without faces from a source image of level 0's size in any
// format: level 0 converted, and the levels below filtered from the source's full-depth pixels as
// FilterTexture filters, so that a texture made in a narrower format than its source has the
// texels the source's own chain converted level by level would have.
Result FilterTextureFrom(Texture* texture, const ImageTarget& source);

// Size and format of an image.
bool DescribeImage(const ImageTarget& image, int& width, int& height, int& format);

} // namespace platform::gpu
