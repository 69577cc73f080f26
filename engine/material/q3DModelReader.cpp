#include "engine/material/q3DModelReader.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/FormatText.h"
#include "engine/core/LittleEndianReader.h"
#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFile.h"
#include "engine/material/Material.h"
#include "engine/material/VertexLayout.h"
#include "engine/mesh/MeshBounds.h"
#include "engine/mesh/MeshNode.h"
#include "engine/mesh/qMesh.h"
#include "platform/os/Path.h"
#include "renderer/Device.h"

namespace {

constexpr float kVersion = 1.1f;
constexpr std::size_t kStringSize = 256;
constexpr std::size_t kMaterialRecordSize = 3 * kStringSize + 6 * 4;     // 792
constexpr std::size_t kVertexRecordSize = 36;                             // last 4 bytes reserved
constexpr std::size_t kTriangleRecordSize = 3 * kVertexRecordSize + 4;    // 112
constexpr std::size_t kSmallestObject = kStringSize + 4 + 9 * 4 + 3 * 4 + 3 * 4 + 4 + 4;

char sharedTextureDirectory[256] = "";

// Little-endian fields of a model file, refusing every read past its end with the field's name.
class FieldReader {
public:
    FieldReader(const std::uint8_t* data, std::size_t size, const char* name) : in(data, size), name(name) {}

    std::size_t Remaining() const { return in.Remaining(); }

    void Need(std::size_t count, const char* what) const
    {
        if (count > Remaining())
            Refuse(what);
    }
    std::uint32_t U32(const char* what) { return Checked(in.U32(), what); }
    float F32(const char* what) { return Checked(in.F32(), what); }
    // A float that must be a number: a transform's fields.
    float FiniteF32(const char* what)
    {
        const float value = F32(what);
        if (!std::isfinite(value))
            throw q3DError("Corrupt q3D file %s: %s is not a finite number", name, what);
        return value;
    }
    // A fixed 256-byte string, always terminated in the copy.
    void String(char (&out)[kStringSize], const char* what)
    {
        in.Text(out, kStringSize);
        Checked(0, what);
    }
    const std::uint8_t* Take(std::size_t count, const char* what) { return Checked(in.Block(count), what); }

private:
    [[noreturn]] void Refuse(const char* what) const
    {
        throw q3DError("Corrupt q3D file %s: %s runs past the end of the file", name, what);
    }
    template <class T>
    T Checked(T value, const char* what) const
    {
        if (in.Failed())
            Refuse(what);
        return value;
    }

    LittleEndianReader in;
    const char* name;
};

bool HasAlphaFormat(int format)
{
    switch (format) {
    case FormatA8R8G8B8: case FormatA1R5G5B5: case FormatA4R4G4B4: case FormatA8: case FormatDXT3: case FormatDXT5:
        return true;
    default:
        return false;
    }
}

void DestroyMaterial(Material* material)
{
    for (D3DBitmap*& texture : material->texture)
        if (texture) {
            texture->Destroy();
            texture = nullptr;
        }
    delete material;
}

// The first of a triangle record's vertex fields (position, then the two uv pairs) that is no
// finite number, else null: one would spread through the bounds, the lighting and the collision
// tests of everything near the model.
const char* NonFiniteVertexField(const std::uint8_t* record)
{
    struct Field {
        std::size_t offset, count;
        const char* what;
    };
    static constexpr Field kFields[] = {{0, 3, "position"}, {16, 2, "uv"}, {24, 2, "second uv"}};
    for (std::size_t v = 0; v < 3; ++v)
        for (const Field& field : kFields)
            for (std::size_t i = 0; i < field.count; ++i) {
                float value;
                std::memcpy(&value, record + v * kVertexRecordSize + field.offset + 4 * i, 4);
                if (!std::isfinite(value))
                    return field.what;
            }
    return nullptr;
}

std::uint32_t MaterialIndexOf(const std::uint8_t* record)
{
    return std::uint32_t(record[108]) | std::uint32_t(record[109]) << 8 | std::uint32_t(record[110]) << 16 |
           std::uint32_t(record[111]) << 24;
}

// What one pass over the triangle records finds: whether every position and uv field is a finite
// number, and how many triangles there are before the first whose material index is out of range
// (all of them where none is), those counted per material in perMaterial.
struct TriangleScan {
    bool finite;
    std::uint32_t kept;
};

// A float is no finite number exactly when its exponent bits are all set, which adding one to the
// masked exponent carries into the top bit: the test has no branch, so the pass runs at the speed
// of memory, and only a file that fails is read again field by field to name the first bad one.
TriangleScan ScanTriangles(const std::uint8_t* records, std::uint32_t count, std::vector<std::uint32_t>& perMaterial)
{
    constexpr std::uint32_t kExponent = 0x7F800000u, kCarry = 0x00800000u;
    constexpr std::size_t kWords = kTriangleRecordSize / 4;
    // Per word of a triangle record: the exponent where a finite float must be, else nothing
    // (the colour, the reserved word and the material index).
    static constexpr std::uint32_t kMasks[kWords] = {
        kExponent, kExponent, kExponent, 0, kExponent, kExponent, kExponent, kExponent, 0,
        kExponent, kExponent, kExponent, 0, kExponent, kExponent, kExponent, kExponent, 0,
        kExponent, kExponent, kExponent, 0, kExponent, kExponent, kExponent, kExponent, 0, 0};
    std::uint32_t any = 0, kept = count;
    for (std::uint32_t t = 0; t < count; ++t) {
        const std::uint8_t* record = records + std::size_t(t) * kTriangleRecordSize;
        for (std::size_t w = 0; w < kWords; ++w) {
            std::uint32_t word;
            std::memcpy(&word, record + 4 * w, 4);
            any |= (word & kMasks[w]) + kCarry;
        }
        if (kept == count) {
            const std::uint32_t material = MaterialIndexOf(record);
            if (material < perMaterial.size())
                ++perMaterial[material];
            else
                kept = t;
        }
    }
    return {(any & 0x80000000u) == 0, kept};
}

// The triangles of one material go into prims of loose triangles, each at most this many: a
// blended part then fits the device's sort queue in pieces, and each vertex array (about 66 KiB)
// stays below the size the allocator maps afresh from the system, whose pages would be faulted in
// again at every load.
constexpr std::uint32_t kTrianglesPerPrim = 512;

// The first count triangle records into prims of loose triangles, one run per material in the
// materials' order; perMaterial holds how many triangles each material has among them.
void BuildPrims(Device* device, const std::uint8_t* records, std::uint32_t count,
                const std::vector<std::uint32_t>& perMaterial, const std::vector<Material*>& materials,
                const std::vector<std::int32_t*>& useCounts, const char* name, qMesh& mesh)
{
    // Where each material's next triangle goes: its prims' vertex arrays in order, and their
    // places in the mesh.
    struct Target {
        std::vector<std::uint8_t*> vertices;
        std::vector<std::size_t> prims;
        std::uint32_t filled = 0;
    };
    VertexLayout layout;
    layout.InitLitTextured();
    std::vector<Target> targets(perMaterial.size());
    for (std::size_t m = 0; m < perMaterial.size(); ++m)
        for (std::uint32_t first = 0; first < perMaterial[m]; first += kTrianglesPerPrim) {
            const int triangles = int(std::min(kTrianglesPerPrim, perMaterial[m] - first));
            D3DPrim* prim = nullptr;
            device->CreatePrim(&prim);
            // Every byte of the vertices is written below.
            if (!prim || prim->Create(PrimTriangleList, 3 * triangles, 0, &layout, PrimSystemMemory | PrimUncleared) != 0) {
                const std::string reason = prim && prim->GetLastError() ? prim->GetLastError() : "out of memory";
                if (prim)
                    prim->Destroy();
                for (D3DPrim* made : mesh.prims)
                    made->Nop4();
                throw q3DError("Can't create the triangles of %s: %s", name, reason.c_str());
            }
            prim->material = materials[m];
            ++*useCounts[m];
            targets[m].prims.push_back(mesh.prims.size());
            mesh.prims.push_back(prim);
            targets[m].vertices.push_back(static_cast<std::uint8_t*>(prim->GetVertices(true, true)));
        }
    // The lit-textured vertex's fields after the normal (colour and both uv pairs) lie in the
    // order of the file's after the position: a vertex is two copies and a zero normal, at
    // offsets the compiler knows.
    static_assert(offsetof(LitVertex, color) + 20 == sizeof(LitVertex));
    // The bounds are gathered per prim while the positions are at hand (a large model's arrays
    // would be read again from memory otherwise), then merged in the prims' order. A run of
    // triangles into one prim is gathered in a local, which the vertex stores cannot alias, so
    // that its fields stay in registers; each run is merged into its prim's bounds when it ends.
    std::vector<MeshBounds> bounds(mesh.prims.size());
    MeshBounds run;
    std::size_t runPrim = 0;
    for (std::uint32_t t = 0; t < count; ++t) {
        const std::uint8_t* record = records + std::size_t(t) * kTriangleRecordSize;
        Target& target = targets[MaterialIndexOf(record)];
        const std::size_t piece = target.filled / kTrianglesPerPrim;
        std::uint8_t* vertices =
            target.vertices[piece] + std::size_t(target.filled % kTrianglesPerPrim) * 3 * sizeof(LitVertex);
        if (target.prims[piece] != runPrim) {
            bounds[runPrim].Merge(run);
            run = MeshBounds();
            runPrim = target.prims[piece];
        }
        ++target.filled;
        for (std::size_t v = 0; v < 3; ++v) {
            const std::uint8_t* source = record + v * kVertexRecordSize;
            std::uint8_t* vertex = vertices + v * sizeof(LitVertex);
            float xyz[3];
            std::memcpy(xyz, source, 12);
            run.Add(Vector3(xyz[0], xyz[1], xyz[2]));
            std::memcpy(vertex + offsetof(LitVertex, position), source, 12);
            std::memset(vertex + offsetof(LitVertex, normal), 0, 12);
            // The last 4 bytes of the vertex record are reserved.
            std::memcpy(vertex + offsetof(LitVertex, color), source + 12, 20);
        }
    }
    if (!bounds.empty())
        bounds[runPrim].Merge(run);
    for (D3DPrim* prim : mesh.prims)
        prim->Nop4();
    MeshBounds all;
    for (const MeshBounds& piece : bounds)
        all.Merge(piece);
    mesh.bounds = all.box;
    mesh.radius = all.Radius();
}

} // namespace

q3DModelReader::~q3DModelReader()
{
    FinishMaterials();
}

void q3DModelReader::SetSharedTextureDirectory(const char* directory)
{
    std::snprintf(sharedTextureDirectory, sizeof(sharedTextureDirectory), "%s", directory ? directory : "");
}

const char* q3DModelReader::GetSharedTextureDirectory()
{
    return sharedTextureDirectory;
}

void q3DModelReader::ReadFile(Device* device, const char* path, SceneNode* parent, const char* textureDirectory)
{
    if (!path)
        throw q3DError("Can't find file %s", "(null)");
    PackFileSetArchiveExtension(".qa");
    std::vector<std::uint8_t> data;
    if (!PackFileReadAll(path, data))
        throw q3DError("Can't find file %s", path);
    Parse(device, data.data(), data.size(), path, parent, textureDirectory);
}

void q3DModelReader::ReadMemory(Device* device, const void* data, std::size_t size, const char* name,
                                SceneNode* parent, const char* textureDirectory)
{
    Parse(device, static_cast<const std::uint8_t*>(data), data ? size : 0, name ? name : "", parent,
          textureDirectory);
}

void q3DModelReader::FinishMaterials()
{
    while (!materials.IsEmpty()) {
        auto* entry = static_cast<MaterialEntry*>(materials.GetHead()->item);
        // Used materials belong to the meshes whose prims took them.
        if (entry->useCount == 0)
            DestroyMaterial(entry->material);
        materials.Remove(entry);
        delete entry;
    }
}

void q3DModelReader::ResolveTexture(Device* device, const char* textureName, const std::vector<std::string>& directories,
                                    Material* material, int stage)
{
    std::string path;
    bool found = false;
    // The bitmap the texture loads into; made first, since it also tells whether a texture is
    // loaded under a name already: that folder then answers without a look on disk (the folders are
    // still taken in order, so the one a look would find first wins).
    D3DBitmap* bitmap = device->CreateBitmap(&material->texture[stage]);
    for (const std::string& directory : directories) {
        path = directory + textureName;
        std::string loadedName = path;
        std::replace(loadedName.begin(), loadedName.end(), '\\', '/');
        if (bitmap && bitmap->FindByName(loadedName.c_str())) {
            found = true;
            break;
        }
        if (PackFileCanOpen(path.c_str())) {
            found = true;
            break;
        }
        const platform::os::PathParts parts = platform::os::SplitPath(path);
        if (PackFileCanOpen((parts.drive + parts.dir + parts.fname + ".dds").c_str())) {
            found = true;
            break;
        }
    }
    (void)found; // a missing texture fails in the load below with the bitmap's own message
    for (char& c : path)
        if (c == '\\')
            c = '/';

    for (void* item : materials) {
        const Material* other = static_cast<MaterialEntry*>(item)->material;
        for (int s = 0; s < 2; ++s) {
            D3DBitmap* texture = other->texture[s];
            if (texture && texture->GetName() && std::strcmp(texture->GetName(), path.c_str()) == 0) {
                if (bitmap)
                    bitmap->Destroy();
                material->texture[stage] = texture->Clone();
                return;
            }
        }
    }
    if (!bitmap)
        throw q3DError("Error loading texture %s : %s", path.c_str(), "out of memory");
    // The 16-bit formats chosen below are the ones the load makes a full-depth image in.
    if (bitmap->Load(path.c_str(), 0, BitmapSixteenBit) != 1)
        throw q3DError("Error loading texture %s : %s", path.c_str(),
                       bitmap->GetLastError() ? bitmap->GetLastError() : "");
    const int format = bitmap->GetFormat();
    int wanted = format;
    if (format == FormatA8R8G8B8)
        wanted = FormatA4R4G4B4;
    else if (!((format >= FormatR5G6B5 && format <= FormatA4R4G4B4) || format == FormatP8 || format == FormatA8 ||
               (format >= FormatDXT1 && format <= FormatDXT5)))
        wanted = FormatR5G6B5;
    if (wanted != format && bitmap->Reformat(wanted) != 1)
        throw q3DError("Error reformatting texture %s : %s", path.c_str(),
                       bitmap->GetLastError() ? bitmap->GetLastError() : "");
}

void q3DModelReader::Parse(Device* device, const std::uint8_t* data, std::size_t size, const char* name,
                           SceneNode* parent, const char* textureDirectory)
{
    FinishMaterials();
    std::vector<std::string> directories;
    auto addDirectory = [&](const std::string& directory) { directories.push_back(directory.substr(0, 255)); };
    if (textureDirectory)
        addDirectory(textureDirectory);
    addDirectory(sharedTextureDirectory);
    const platform::os::PathParts parts = platform::os::SplitPath(name);
    addDirectory(parts.drive + parts.dir);

    FieldReader in(data, size, name);
    if (in.Remaining() < 4) {
        throw q3DError("Incorrect q3D version: %s, %.3f expected %.3f", name, 0.0, double(kVersion));
    }
    const float version = in.F32("the version");
    if (version != kVersion)
        throw q3DError("Incorrect q3D version: %s, %.3f expected %.3f", name, double(version), double(kVersion));
    objectCount = in.U32("the object count");
    if (objectCount > in.Remaining() / kSmallestObject)
        throw q3DError("Corrupt q3D file %s: %u objects cannot fit in %zu bytes", name, objectCount, in.Remaining());

    try {
        for (std::uint32_t object = 0; object < objectCount; ++object) {
            auto* node = new MeshNode();
            node->SetParent(parent);
            char text[kStringSize];
            in.String(text, "an object name");
            node->SetName(text);
            const std::uint32_t propertyLength = in.U32("a property length");
            const std::uint8_t* propertyText = in.Take(propertyLength, "a property text");
            if (propertyLength > 0) {
                delete[] node->properties;
                node->properties = new char[propertyLength + 1];
                std::memcpy(node->properties, propertyText, propertyLength);
                node->properties[propertyLength] = '\0';
            }
            for (float& m : node->rotation.m)
                m = in.FiniteF32("a rotation");
            node->position.x = in.FiniteF32("a position");
            node->position.y = in.FiniteF32("a position");
            node->position.z = in.FiniteF32("a position");
            node->scale.x = in.FiniteF32("a scale");
            node->scale.y = in.FiniteF32("a scale");
            node->scale.z = in.FiniteF32("a scale");

            const std::uint32_t materialCount = in.U32("a material count");
            if (materialCount > in.Remaining() / kMaterialRecordSize)
                throw q3DError("Corrupt q3D file %s: %u materials cannot fit in the file", name, materialCount);
            std::vector<Material*> objectMaterials;
            std::vector<MaterialEntry*> objectEntries;
            for (std::uint32_t m = 0; m < materialCount; ++m) {
                Material* material = new Material();
                MaterialEntry* entry = new MaterialEntry{material, 0};
                materials.AddHead(entry);
                objectMaterials.push_back(material);
                objectEntries.push_back(entry);
                char texture0[kStringSize], texture1[kStringSize];
                in.String(text, "a material name");
                std::memcpy(material->name, text, kStringSize);
                in.String(texture0, "a texture name");
                in.String(texture1, "a texture name");
                if (texture0[0])
                    ResolveTexture(device, texture0, directories, material, 0);
                if (texture1[0])
                    ResolveTexture(device, texture1, directories, material, 1);
                material->color = in.U32("a material colour");
                in.U32("a lighting value"); // lighting is always lit and Gouraud-shaded
                material->lightingMode = 2;
                const std::uint32_t materialFlags = in.U32("material flags");
                if (materialFlags & 1)
                    material->cullFlags |= Material::kTwoSided;
                material->srcBlend = std::int32_t(in.U32("a blend factor"));
                material->destBlend = std::int32_t(in.U32("a blend factor"));
                if (material->texture[0] && HasAlphaFormat(material->texture[0]->GetFormat())) {
                    material->srcBlend = BlendSrcAlpha;
                    material->destBlend = BlendInvSrcAlpha;
                }
                material->colorOp[0] = std::int32_t(in.U32("a stage operation"));
            }

            const std::uint32_t triangleCount = in.U32("a triangle count");
            if (triangleCount > in.Remaining() / kTriangleRecordSize)
                throw q3DError("Corrupt q3D file %s: %u triangles cannot fit in the file", name, triangleCount);
            const std::uint8_t* records = in.Take(std::size_t(triangleCount) * kTriangleRecordSize, "a triangle");
            // The triangles up to the first with a bad material index are kept (the error
            // follows once they are built); they are counted per material first.
            std::vector<std::uint32_t> perMaterial(materialCount, 0);
            const TriangleScan scan = ScanTriangles(records, triangleCount, perMaterial);
            if (!scan.finite)
                for (std::uint32_t t = 0; t < triangleCount; ++t)
                    if (const char* field = NonFiniteVertexField(records + std::size_t(t) * kTriangleRecordSize))
                        throw q3DError("Corrupt q3D file %s: triangle %u has a %s that is not a finite number", name,
                                       t, field);
            const std::uint32_t kept = scan.kept;
            // The mesh is the node's before the first prim, so that the prims made before an
            // error stay with the node.
            auto* mesh = new qMesh(device, 0);
            node->SetMesh(mesh);
            std::vector<std::int32_t*> useCounts;
            for (MaterialEntry* entry : objectEntries)
                useCounts.push_back(&entry->useCount);
            BuildPrims(device, records, kept, perMaterial, objectMaterials, useCounts, name, *mesh);
            if (kept < triangleCount) {
                throw q3DError("Corrupt q3D file %s: triangle %u uses material %u of %u", name, kept,
                               MaterialIndexOf(records + std::size_t(kept) * kTriangleRecordSize), materialCount);
            }
        }
    } catch (...) {
        // Materials no triangle took go now; the others belong to the prims already built.
        FinishMaterials();
        throw;
    }
    FinishMaterials();
}
