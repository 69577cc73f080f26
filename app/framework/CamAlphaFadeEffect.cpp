/*
 * Implements the camalphafade effect. While a prim is drawn with a world position found in the
 * shared faded-position list, Apply overwrites its diffuse vertex colours with a brightened
 * ambient colour at alpha 0x50. Restore then writes the same colour back at full alpha. The list
 * is a function-local static that other code fills, and the factory empties it whenever it makes
 * an effect. Restore does nothing unless the Apply before it matched and set active.
 */
#include "app/framework/CamAlphaFadeEffect.h"

#include "engine/core/Matrix.h"
#include "engine/filesystem/PackFile.h"
#include "engine/material/VertexLayout.h"

#include <cstring>

std::uint32_t CamAlphaFadeColour(Device* device, std::uint32_t alpha)
{
    std::uint32_t ambient = 0;
    device->GetAmbient(&ambient);
    std::uint32_t colour = alpha << 24;
    // Shifts 0, 8 and 16 cover the three low channels; the ambient's top byte is dropped in favour
    // of the given alpha.
    for (int shift = 0; shift <= 16; shift += 8) {
        std::uint32_t channel = (ambient >> shift) & 0xFF;
        // Example: a channel of 100 becomes 160, and 195 gives exactly 255; from 196 up the sum
        // would pass 255, so it is clamped to 255.
        channel = channel >= 196 ? 255 : channel + 60;
        colour |= channel << shift;
    }
    return colour;
}

void WriteCamAlphaFadeColours(D3DPrim* prim, std::uint32_t colour)
{
    if (!prim)
        return;
    VertexLayout layout;
    prim->GetVertexFormat(&layout);
    if (!layout.Has(VertexLayout::Diffuse) || layout.vertexSize <= 0)
        return;
    auto* vertices = static_cast<std::uint8_t*>(prim->GetVertices(true, false));
    if (!vertices)
        return;
    const int count = prim->GetVertexCount(false);
    for (int i = 0; i < count; ++i)
        std::memcpy(vertices + std::size_t(i) * std::size_t(layout.vertexSize) + layout.offsets[VertexLayout::Diffuse],
                    &colour, sizeof colour);
    // Hands the changed vertices back to the device.
    prim->Nop4();
}

bool FadedPositionList::Add(float x, float y, float z)
{
    if (count >= Capacity)
        return false;
    positions[count][0] = x;
    positions[count][1] = y;
    positions[count][2] = z;
    ++count;
    return true;
}

bool FadedPositionList::Contains(float x, float y, float z) const
{
    for (int i = 0; i < count && i < Capacity; ++i)
        if (positions[i][0] == x && positions[i][1] == y && positions[i][2] == z)
            return true;
    return false;
}

FadedPositionList& FadedPositions()
{
    static FadedPositionList list;
    return list;
}

int CamAlphaFadeEffect::Init(Device*, D3DBitmap*, const char*, int)
{
    return 1;
}

void CamAlphaFadeEffect::Release(Device*, int) {}

void CamAlphaFadeEffect::Apply(Device* device, D3DPrim* prim)
{
    Matrix4 world;
    device->GetWorldTransform(&world);
    // Elements 12 to 14 of the world matrix are compared with exact float equality, so the list
    // must hold exactly the values the transform carries.
    if (!FadedPositions().Contains(world.m[12], world.m[13], world.m[14]))
        return;
    active = true;
    WriteCamAlphaFadeColours(prim, CamAlphaFadeColour(device, 0x50));
}

void CamAlphaFadeEffect::Restore(Device* device, D3DPrim* prim)
{
    if (!active)
        return;
    WriteCamAlphaFadeColours(prim, CamAlphaFadeColour(device, 0xFF));
    active = false;
}

Effect* CreateCamAlphaFadeEffect(const char* name, float* parameters, Effect** toFree)
{
    if (toFree) {
        // Given toFree, the factory only frees, and the pointer must be one it made, since it is
        // deleted as a CamAlphaFadeEffect.
        delete static_cast<CamAlphaFadeEffect*>(*toFree);
        *toFree = nullptr;
        return nullptr;
    }
    auto* effect = new CamAlphaFadeEffect();
    // A name that fills the field is stored without a terminator, so a terminated copy is built
    // only for hashing.
    std::size_t length = name ? strnlen(name, sizeof effect->name) : 0;
    std::memcpy(effect->name, name ? name : "", length);
    char terminated[sizeof effect->name + 1] = {};
    std::memcpy(terminated, effect->name, length);
    effect->nameHash = std::int32_t(PackFileHashName(terminated));
    effect->enabled = 1;
    effect->parameters = parameters;
    FadedPositions().count = 0;
    return effect;
}
