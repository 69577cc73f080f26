/*
 * Loads and draws a sky that travels with the camera: one dome per lighting set, a cloud layer and
 * a star box, all made children of this node. Load fills the five domes but attaches only the
 * current set's, then retextures the clouds with the map's cloud texture and sets up the star box.
 * SetTimeOfDay later swaps which dome is attached. Opacity and light both end in SetCloudOpacity,
 * which rewrites the cloud materials and vertex colours, so either call reapplies the other's
 * stored value. FollowCamera moves the node and its attached children onto the eye before Draw
 * shows the current dome and, while visible, the clouds.
 */
#include "world/environment/Sky.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "engine/core/q3DError.h"
#include "engine/material/Material.h"
#include "engine/mesh/MeshVertices.h"
#include "engine/mesh/ModelMesh.h"
#include "engine/mesh/qMesh.h"
#include "renderer/Device.h"
#include "world/map/MapDescription.h"

namespace {

// Culling off and ten times scale, the same as CopySkyModel sets, so a copied dome matches a
// loaded one.
std::unique_ptr<MeshNode> LoadSkyModel(Device* device, const char* path)
{
    auto node = std::make_unique<MeshNode>();
    node->Load(device, path, nullptr, 0);
    node->visible = false;
    node->frustumCull = false;
    node->scale = Vector3(10.0f, 10.0f, 10.0f);
    return node;
}

// A second dome of the same file: the first one's welded mesh copied, the file not read again.
std::unique_ptr<MeshNode> CopySkyModel(const MeshNode& source)
{
    auto node = std::make_unique<MeshNode>();
    if (const qMesh* mesh = source.GetMesh()) {
        auto* copy = new ModelMesh(*mesh, true);
        copy->welded = mesh->welded;
        node->SetMesh(copy);
    }
    node->rotation = source.rotation;
    node->position = source.position;
    node->SetName(source.GetName());
    if (source.properties) {
        const std::size_t length = std::strlen(source.properties);
        node->properties = new char[length + 1];
        std::memcpy(node->properties, source.properties, length + 1);
    }
    node->visible = false;
    node->frustumCull = false;
    node->scale = Vector3(10.0f, 10.0f, 10.0f);
    return node;
}

template <typename Visit>
void ForEachVertex(qMesh* mesh, Visit visit)
{
    if (!mesh)
        return;
    for (D3DPrim* prim : mesh->prims) {
        MeshVertices vertices(prim, true);
        for (int i = 0; i < vertices.Count(); ++i)
            visit(vertices, i);
    }
}

} // namespace

void Sky::Load(Device* newDevice, MapDescription* newMap)
{
    Release();
    device = newDevice;
    map = newMap;
    // Each set searches the earlier sets for the same model path, ignoring case. same is the index
    // of the first match, or set itself when find_if reaches the end of the searched range.
    // Example: paths A, B, a give set 2 the index 0, and a copy of dome 0 instead of a second
    // read.
    for (int set = 0; set < 5; ++set) {
        const int same = int(std::find_if(map->skyModels, map->skyModels + set,
                                          [&](const auto& earlier) {
                                              return strcasecmp(earlier, map->skyModels[set]) == 0;
                                          }) - map->skyModels);
        domes[set] = same < set ? CopySkyModel(*domes[same]) : LoadSkyModel(device, map->skyModels[set]);
        qMesh* mesh = domes[set]->GetMesh();
        if (!mesh)
            continue;
        // Opaque one/zero materials are switched to blend mode 13, and every dome material goes
        // unlit. Every vertex colour is then forced to white while its alpha is kept.
        for (Material* material : mesh->GetMaterials()) {
            if (material->srcBlend == BlendOne && material->destBlend == BlendZero)
                material->SetBlendMode(13);
            material->lightingMode = 0;
        }
        ForEachVertex(mesh, [](MeshVertices& v, int i) { v.SetDiffuse(i, v.Diffuse(i) | 0x00FFFFFFu); });
    }
    // Only the current set's dome becomes a child; the others wait for SetTimeOfDay.
    domes[currentSet]->SetParent(this);

    clouds = LoadSkyModel(device, "Maps/Sky/clouds.q3d");
    clouds->SetParent(this);
    // Each textured cloud material gets the map's cloud texture in place of its own. A load
    // failure destroys the new bitmap and throws q3DError with its error text.
    if (qMesh* mesh = clouds->GetMesh())
        for (Material* material : mesh->GetMaterials()) {
            if (!material->texture[0])
                continue;
            D3DBitmap* texture = nullptr;
            device->CreateBitmap(&texture);
            if (!texture || texture->Load(map->cloudTexture, 0, 0) < 0) {
                const std::string error = texture ? texture->GetLastError() : "no bitmap";
                if (texture)
                    texture->Destroy();
                throw q3DError("%s", error.c_str());
            }
            material->texture[0]->Destroy();
            material->texture[0] = texture;
            material->SetBlendMode(13);
            material->lightingMode = 0;
        }
    SetCloudOpacity(map->lighting[LightSkyValue][currentSet]);

    starBox = LoadSkyModel(device, "Maps/Sky/starbox.q3d");
    if (qMesh* mesh = starBox->GetMesh()) {
        for (Material* material : mesh->GetMaterials()) {
            // The star box adds its colour onto what is behind it (one/one blending), is unlit,
            // has its cull flags cleared and has every vertex set to white.
            material->srcBlend = BlendOne;
            material->destBlend = BlendOne;
            material->lightingMode = 0;
            material->cullFlags = 0;
        }
        mesh->SetVertexColor(0xFFFFFFFFu);
    }
    starBox->SetParent(this);
}

void Sky::SetCloudOpacity(float opacity)
{
    cloudOpacity = std::clamp(opacity, 0.0f, 1.0f);
    qMesh* mesh = clouds ? clouds->GetMesh() : nullptr;
    if (!mesh)
        return;
    const std::uint32_t alpha = std::uint32_t(cloudOpacity * 255.0f);
    for (Material* material : mesh->GetMaterials())
        material->color = alpha << 24 | 0x00FFFFFFu;
    // Vertices below height 0.3 fade toward the bottom edge: alpha is opacity × y / 0.3, clamped
    // to 0..1, so with opacity 0.6 a vertex at y 0.15 gets 0.3, or 76. Higher vertices keep their
    // current alpha. Every vertex takes cloudLight as its colour.
    ForEachVertex(mesh, [this](MeshVertices& v, int i) {
        const float y = v.Position(i).y;
        std::uint32_t alpha = v.Diffuse(i) & 0xFF000000u;
        if (y < 0.3f) {
            const float a = std::max(0.0f, cloudOpacity * y * 3.3333333f);
            alpha = std::uint32_t(std::min(a, 1.0f) * 255.0f) << 24;
        }
        v.SetDiffuse(i, alpha | cloudLight);
    });
}

void Sky::SetCloudLight(std::uint32_t colour)
{
    cloudLight = colour & 0x00FFFFFFu;
    SetCloudOpacity(cloudOpacity);
}

void Sky::SetTimeOfDay(int set, float skyValue)
{
    // An out-of-range set, or a set without a dome, is ignored and leaves the attached dome and
    // the opacity unchanged.
    if (set < 0 || set >= 5 || !domes[set])
        return;
    if (domes[currentSet])
        domes[currentSet]->Detach();
    domes[set]->SetParent(this);
    currentSet = set;
    SetCloudOpacity(skyValue);
}

void Sky::FollowCamera(const Vector3& eye)
{
    position = eye;
    UpdateTransform(0.0f);
    // The children are attached to this node, so their transforms are refreshed after the parent
    // moves.
    for (auto* child : {domes[currentSet].get(), clouds.get(), starBox.get()})
        if (child)
            child->UpdateTransform(0.0f);
}

void Sky::Draw()
{
    if (!device)
        return;
    // Fog is turned off for the sky, then restored to the state it had before.
    const bool fog = device->GetFogEnable();
    device->SetFogEnable(false);
    // The sky lies behind everything: drawn without touching the depth buffer.
    device->SetZWrite(false);
    if (domeOn && domes[currentSet])
        domes[currentSet]->Draw(device);
    if (cloudsOn && cloudOpacity > 0.0f && clouds)
        clouds->Draw(device);
    device->SetZWrite(true);
    device->SetFogEnable(fog);
}

void Sky::Release()
{
    for (auto& dome : domes)
        dome.reset();
    starBox.reset();
    clouds.reset();
}
