/*
 * Tests for q3DModelReader: each test writes a model with the demo-data writers (or edits the
 * written bytes) and reads it into the fixture's parent node. It then checks the mesh nodes,
 * prims, vertex bytes, materials, textures and error texts that come back. The fixture opens a
 * window, writes Models/skin.tga, and on teardown deletes every child the reader hung under
 * parent, including those left behind by a read that threw. Texture paths in a model are resolved
 * against the model's own folder unless a texture folder is passed as the last argument.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/q3DError.h"
#include "engine/material/Material.h"
#include "engine/material/VertexLayout.h"
#include "engine/material/q3DModelReader.h"
#include "engine/mesh/MeshNode.h"
#include "engine/mesh/qMesh.h"
#include "tests/renderer/RendererFixture.h"
#include "tools/demodata/writers/Q3dWriter.h"
#include "tools/demodata/writers/TgaWriter.h"

namespace {

// Builds a file vertex whose uv0 is offset from its position, so each vertex read back can be
// traced to its source; for example, V(1, 0, 0) gives uv0 (1.25, 0.5). uv1 is the same for every
// vertex.
Q3dVertex V(float x, float y, float z, std::uint32_t color = 0xFF102030u)
{
    Q3dVertex v;
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    v.color = color;
    v.uv0[0] = x + 0.25f;
    v.uv0[1] = y + 0.5f;
    v.uv1[0] = 0.75f;
    v.uv1[1] = 0.125f;
    return v;
}

// Two objects; "used" and the shared texture appear in both, "unused" in none of the triangles.
std::vector<Q3dObject> SampleModel()
{
    // First object: both triangles use material index 1 ("used"), so "unused" at index 0 gets no
    // prim. Its transform and property text are checked on the node.
    Q3dObject first;
    first.name = "hull";
    first.properties = "collide solid";
    first.position[0] = 1;
    first.position[1] = 2;
    first.position[2] = 3;
    // Only the y scale is set; the test expects the node's scale to be (1, 2, 1).
    first.scale[1] = 2;
    first.rotation[1] = 0.5f;
    Q3dMaterial used;
    used.name = "used";
    used.texture0 = "skin.tga";
    used.color = 0xFF808080u;
    used.flags = 1;
    used.srcBlend = 5;
    used.destBlend = 6;
    used.stage1Op = 13;
    Q3dMaterial unused;
    unused.name = "unused";
    first.materials = {unused, used};
    first.triangles.push_back(Q3dTriangle{{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, 1});
    // Lies at z = 1, so the hull's bounds run from (0,0,0) to (1,1,1).
    first.triangles.push_back(Q3dTriangle{{V(0, 0, 1), V(1, 0, 1), V(0, 1, 1)}, 1});

    Q3dObject second;
    second.name = "turret";
    Q3dMaterial again;
    again.name = "again";
    again.texture0 = "skin.tga";
    second.materials = {again};
    // Spans x 5..6 at z 0, giving bounds (5,0,0)-(6,1,0). It names the same texture file as
    // "used".
    second.triangles.push_back(Q3dTriangle{{V(5, 0, 0), V(6, 0, 0), V(5, 1, 0)}, 0});
    return {first, second};
}

// Each test gets a fresh parent node from this fixture; the device and folder it uses come from
// RendererTest.
class Q3dReaderTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        OpenWindowed();
        std::filesystem::create_directories("Models");
        // Textures are looked up beside the model, so the 24-bit skin must exist in Models/ before
        // any model naming it is read.
        WriteFile("Models/skin.tga", WriteTga(TgaImage(4, 4, 0xFF336699u), 24));
    }

    void TearDown() override
    {
        // Children go before the parent they hang under.
        DeleteChildren();
        delete parent;
        parent = nullptr;
        RendererTest::TearDown();
    }

    // Reads the bytes under the name Models/bad.q3d and returns the thrown text, or an empty
    // string if the read succeeds. Nodes built before a throw stay under parent.
    std::string ReadError(const std::vector<std::uint8_t>& bytes)
    {
        q3DModelReader reader;
        try {
            reader.ReadMemory(device, bytes.data(), bytes.size(), "Models/bad.q3d", parent, nullptr);
        } catch (const q3DError& error) {
            return error.GetText();
        }
        return "";
    }

    void DeleteChildren()
    {
        // Ends only because deleting a child removes it from parent's list; otherwise the count
        // would never fall.
        while (parent->GetChildCount() > 0)
            delete parent->GetChild(0);
    }

    SceneNode* parent = new SceneNode();
};

// Each triangle of a mesh as its material and the x of its first corner, prim after prim.
std::vector<std::pair<const Material*, float>> TrianglesOf(const qMesh& mesh)
{
    // Vertices are 44 bytes apart: position at byte 0, colour at 24, and the two uv pairs at 28
    // and 36.
    std::vector<std::pair<const Material*, float>> triangles;
    for (D3DPrim* prim : mesh.prims) {
        EXPECT_EQ(prim->primitiveType, PrimTriangleList);
        EXPECT_EQ(prim->GetIndexCount(true), 0);
        const auto* bytes = static_cast<const std::uint8_t*>(prim->GetVertices(false, true));
        // With no index buffer, each run of three vertices is one triangle; the bound skips a
        // trailing part triangle.
        for (int v = 0; v + 2 < prim->GetVertexCount(true); v += 3) {
            float x;
            std::memcpy(&x, bytes + std::size_t(v) * 44, 4);
            triangles.emplace_back(prim->material, x);
        }
    }
    return triangles;
}

} // namespace

TEST_F(Q3dReaderTest, ReadsObjectsMaterialsAndTriangles)
{
    WriteFile("Models/ship.q3d", WriteQ3dModel(SampleModel()));
    q3DModelReader reader;
    // The file was written as Models/ship.q3d. This spelling differs in case and slash direction,
    // and the texture name checked below is built from this folder spelling.
    reader.ReadFile(device, "models\\SHIP.q3d", parent, nullptr);
    EXPECT_EQ(reader.objectCount, 2u);
    ASSERT_EQ(parent->GetChildCount(), 2);
    // Every object is a mesh node with a mesh of one prim of loose triangles per material and the
    // mesh's bounds.
    auto* hull = dynamic_cast<MeshNode*>(parent->FindChild("HULL"));
    // The lookup of "HULL" finds the node named "hull", so child lookup ignores case.
    auto* turret = dynamic_cast<MeshNode*>(parent->FindChild("turret"));
    ASSERT_NE(hull, nullptr);
    ASSERT_NE(turret, nullptr);
    ASSERT_NE(hull->GetMesh(), nullptr);
    ASSERT_NE(turret->GetMesh(), nullptr);
    EXPECT_EQ(hull->GetMesh()->GetBoundingBox().min, Vector3(0, 0, 0));
    EXPECT_EQ(hull->GetMesh()->GetBoundingBox().max, Vector3(1, 1, 1));
    // The radius is the farthest vertex from the origin, not the box corner: (1,0,1) gives √2,
    // while the corner (1,1,1) would give √3.
    EXPECT_FLOAT_EQ(hull->GetMesh()->GetRadius(), std::sqrt(2.0f));
    EXPECT_EQ(turret->GetMesh()->GetBoundingBox().min, Vector3(5, 0, 0));
    EXPECT_EQ(turret->GetMesh()->GetBoundingBox().max, Vector3(6, 1, 0));
    // The vertex (6,0,0) is 6 from the origin, farther than (5,1,0) at √26.
    EXPECT_EQ(turret->GetMesh()->GetRadius(), 6.0f);
    ASSERT_NE(hull->properties, nullptr);
    EXPECT_STREQ(hull->properties, "collide solid");
    // The turret had no property text, so the node keeps none rather than an empty string.
    EXPECT_EQ(turret->properties, nullptr);
    EXPECT_EQ(hull->position, Vector3(1, 2, 3));
    EXPECT_EQ(hull->scale, Vector3(1, 2, 1));
    EXPECT_EQ(hull->rotation.m[1], 0.5f);

    ASSERT_EQ(hull->GetMesh()->GetPrimCount(), 1);
    D3DPrim* prim = hull->GetMesh()->prims[0];
    EXPECT_EQ(prim->primitiveType, PrimTriangleList);
    // Two triangles of "used" become six unindexed vertices in one prim.
    EXPECT_EQ(prim->GetVertexCount(true), 6);
    EXPECT_EQ(prim->GetIndexCount(true), 0);
    VertexLayout layout;
    prim->GetVertexFormat(&layout);
    EXPECT_EQ(layout, VertexLayout().InitLitTextured());
    const auto* bytes = static_cast<const std::uint8_t*>(prim->GetVertices(false, true));
    float values[11];
    // The second vertex is V(1, 0, 0); values[0..2] are its position.
    std::memcpy(values, bytes + 44, sizeof(values)); // second vertex
    EXPECT_EQ(values[0], 1.0f);
    EXPECT_EQ(values[1], 0.0f);
    EXPECT_EQ(values[2], 0.0f);
    std::uint32_t color;
    std::memcpy(&color, bytes + 44 + 24, 4);
    EXPECT_EQ(color, 0xFF102030u);
    // uv0 is (1 + 0.25, 0 + 0.5), following V.
    EXPECT_EQ(values[7], 1.25f);  // uv0.u
    EXPECT_EQ(values[8], 0.5f);   // uv0.v
    EXPECT_EQ(values[9], 0.75f);  // uv1.u
    EXPECT_EQ(values[10], 0.125f);

    const Material* material = prim->material;
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->name, "used");
    EXPECT_EQ(material->color, 0xFF808080u);
    EXPECT_EQ(material->lightingMode, 2);
    // The file's flags, blend and stage values are turned into these material fields; the test
    // expects the values shown for this material.
    EXPECT_EQ(material->cullFlags & Material::kTwoSided, Material::kTwoSided);
    EXPECT_EQ(material->srcBlend, BlendSrcAlpha);
    EXPECT_EQ(material->colorOp[0], 13);
    float z;
    // The fourth vertex, at 3 × 44 bytes, has z = 1, so the second triangle follows the first in
    // the prim.
    std::memcpy(&z, bytes + 3 * 44 + 8, 4); // the second triangle's first corner
    EXPECT_EQ(z, 1.0f);
    ASSERT_NE(material->texture[0], nullptr);
    // The texture name is the model's folder as spelled in the read call, lowercased with forward
    // slashes, plus the file name.
    EXPECT_STREQ(material->texture[0]->GetName(), "models/skin.tga");
    // 24-bit images are kept as R5G6B5.
    EXPECT_EQ(material->texture[0]->GetFormat(), FormatR5G6B5);

    // The turret names the same texture: a clone of the first bitmap, sharing its image.
    const Material* other = turret->GetMesh()->prims[0]->material;
    ASSERT_NE(other->texture[0], nullptr);
    // A distinct bitmap object for the second material, but under the same name.
    EXPECT_NE(other->texture[0], material->texture[0]);
    EXPECT_STREQ(other->texture[0]->GetName(), material->texture[0]->GetName());
    DeleteChildren();
}

TEST_F(Q3dReaderTest, TrianglesGoToTheirMaterialsPrimsInFileOrder)
{
    // Materials interleaved, more triangles than one prim takes, a material with none: each
    // triangle once, with its own material, in the file's order within that material.
    Q3dObject object;
    object.name = "many";
    object.materials.resize(3);
    for (int m = 0; m < 3; ++m)
        object.materials[std::size_t(m)].name = "m" + std::to_string(m);
    // Enough triangles that a material needs more than one prim.
    const int triangles = 9000;
    for (int t = 0; t < triangles; ++t) {
        // Pattern 0, 2, 2, 0, 2, 2…: material 0 gets 3000 triangles, material 2 gets 6000, and
        // material 1 gets none.
        const std::uint32_t material = t % 3 == 0 ? 0u : 2u;
        object.triangles.push_back(
            Q3dTriangle{{V(float(t), 0, 0), V(float(t), 1, 0), V(float(t), 0, 1)}, material});
    }
    const std::vector<std::uint8_t> bytes = WriteQ3dModel({object});
    q3DModelReader reader;
    reader.ReadMemory(device, bytes.data(), bytes.size(), "Models/many.q3d", parent, nullptr);
    auto* node = dynamic_cast<MeshNode*>(parent->GetChild(0));
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->GetMesh(), nullptr);
    const auto read = TrianglesOf(*node->GetMesh());
    ASSERT_EQ(read.size(), std::size_t(triangles));
    std::vector<float> expected[3], got[3];
    for (int t = 0; t < triangles; ++t)
        expected[t % 3 == 0 ? 0 : 2].push_back(float(t));
    for (const auto& [material, x] : read) {
        ASSERT_NE(material, nullptr);
        // The materials are named "m0".."m2", so the second character is the index.
        const int m = material->name[1] - '0';
        ASSERT_TRUE(m >= 0 && m < 3) << material->name;
        got[m].push_back(x);
    }
    for (int m = 0; m < 3; ++m)
        EXPECT_EQ(got[m], expected[m]) << "material " << m;
    // The last triangle, t = 8999, sets max x; y and z reach 1 from the other corners.
    EXPECT_EQ(node->GetMesh()->GetBoundingBox().max, Vector3(float(triangles - 1), 1, 1));
    DeleteChildren();
}

TEST_F(Q3dReaderTest, AlphaTextureForcesAlphaBlending)
{
    // A 32-bit image whose alpha is below full.
    WriteFile("Models/glass.tga", WriteTga(TgaImage(4, 4, 0x80FFFFFFu), 32));
    Q3dObject object;
    object.name = "window";
    Q3dMaterial glass;
    glass.texture0 = "glass.tga";
    object.materials = {glass};
    object.triangles.push_back(Q3dTriangle{{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, 0});
    WriteFile("Models/window.q3d", WriteQ3dModel({object}));
    q3DModelReader reader;
    reader.ReadFile(device, "Models/window.q3d", parent, nullptr);
    auto* node = dynamic_cast<MeshNode*>(parent->GetChild(0));
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->GetMesh(), nullptr);
    const Material* material = node->GetMesh()->prims[0]->material;
    // An image with alpha is kept as A4R4G4B4. The material gets alpha blending although the file
    // set no blend values.
    EXPECT_EQ(material->texture[0]->GetFormat(), FormatA4R4G4B4);
    EXPECT_EQ(material->srcBlend, BlendSrcAlpha);
    EXPECT_EQ(material->destBlend, BlendInvSrcAlpha);
    DeleteChildren();
}

TEST_F(Q3dReaderTest, VersionAndMissingFileMessages)
{
    std::vector<std::uint8_t> bytes = WriteQ3dModel(SampleModel());
    const float wrong = 1.2f;
    // The first four bytes of the file are the version float; the message prints it with three
    // decimals.
    std::memcpy(bytes.data(), &wrong, 4);
    EXPECT_EQ(ReadError(bytes), "Incorrect q3D version: Models/bad.q3d, 1.200 expected 1.100");
    q3DModelReader reader;
    try {
        reader.ReadFile(device, "Models/none.q3d", parent, nullptr);
        FAIL();
    } catch (const q3DError& error) {
        EXPECT_STREQ(error.GetText(), "Can't find file Models/none.q3d");
    }
}

TEST_F(Q3dReaderTest, MissingTextureNamesThePathTried)
{
    Q3dObject object;
    object.name = "x";
    Q3dMaterial m;
    m.texture0 = "nothere.tga";
    object.materials = {m};
    const std::string error = ReadError(WriteQ3dModel({object}));
    // The error text begins with the path tried, the model's folder plus the texture name; further
    // text may follow.
    EXPECT_EQ(error.rfind("Error loading texture Models/nothere.tga : ", 0), 0u) << error;
}

TEST_F(Q3dReaderTest, HostileFilesAreRefusedWithAnError)
{
    const std::vector<std::uint8_t> good = WriteQ3dModel(SampleModel());
    // Every cut of a valid file is refused by the length checks, not by whatever fails later.
    EXPECT_EQ(ReadError({}), "Incorrect q3D version: Models/bad.q3d, 0.000 expected 1.100");
    // Cuts start after the version float and step by 37 bytes, so they fall in the headers, the
    // texts and the triangle records alike.
    for (std::size_t cut = 4; cut < good.size(); cut += 37) {
        const std::vector<std::uint8_t> truncated(good.begin(), good.begin() + std::ptrdiff_t(cut));
        const std::string error = ReadError(truncated);
        EXPECT_EQ(error.rfind("Corrupt q3D file Models/bad.q3d: ", 0), 0u) << "cut at " << cut << ": " << error;
        // Nodes finished before the failure are removed so the next cut starts from an empty
        // parent.
        DeleteChildren();
    }
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint32_t value;
        const char* expected;
    };
    // Byte layout of the sample file: version and object count take 8 bytes, then a 256-byte name
    // and a length-prefixed property text ("collide solid" is 13 bytes). Next come nine rotation
    // floats, three position floats and three scale floats, then a material count and two 792-byte
    // materials. A triangle count follows, then 112-byte triangles made of three 36-byte vertices
    // and a material index at byte 108.
    const std::size_t objectStart = 8;
    const std::size_t propertyLength = objectStart + 256;
    const std::size_t afterProperties = propertyLength + 4 + 13;
    const std::size_t materialCount = afterProperties + 9 * 4 + 3 * 4 + 3 * 4;
    const std::size_t triangleCount = materialCount + 4 + 2 * 792;
    const std::size_t firstTriangle = triangleCount + 4;
    const std::size_t firstIndex = firstTriangle + 108;
    // The hull has two materials, so index 2 is already out of range. The vertex cases hit
    // position x and z at bytes 0 and 8, uv0 u at 16, and uv1 v at 28 of the second triangle's
    // first vertex.
    const Case cases[] = {
        {"object count", 4, 0xFFFFFFFFu, "Corrupt q3D file Models/bad.q3d: 4294967295 objects cannot fit"},
        {"property length", propertyLength, 0x7FFFFFFFu, "Corrupt q3D file Models/bad.q3d: a property text runs past"},
        {"material count", materialCount, 0x10000000u, "Corrupt q3D file Models/bad.q3d: 268435456 materials cannot"},
        {"triangle count", triangleCount, 0x00FFFFFFu, "Corrupt q3D file Models/bad.q3d: 16777215 triangles cannot"},
        {"material index", firstIndex, 2u, "Corrupt q3D file Models/bad.q3d: triangle 0 uses material 2 of 2"},
        {"NaN rotation", afterProperties + 4 * 4, 0x7FC00000u, "Corrupt q3D file Models/bad.q3d: a rotation is not a finite"},
        {"infinite position", afterProperties + 9 * 4 + 8, 0x7F800000u,
         "Corrupt q3D file Models/bad.q3d: a position is not a finite number"},
        {"NaN scale", afterProperties + 12 * 4, 0xFFC00000u, "Corrupt q3D file Models/bad.q3d: a scale is not a finite"},
        {"NaN vertex x", firstTriangle, 0x7FC00000u,
         "Corrupt q3D file Models/bad.q3d: triangle 0 has a position that is not a finite number"},
        {"infinite vertex z", firstTriangle + 36 + 8, 0xFF800000u,
         "Corrupt q3D file Models/bad.q3d: triangle 0 has a position that is not a finite"},
        {"NaN u", firstTriangle + 72 + 16, 0x7FC00001u, "Corrupt q3D file Models/bad.q3d: triangle 0 has a uv that is"},
        {"infinite second v", firstTriangle + 112 + 28, 0x7F800000u,
         "Corrupt q3D file Models/bad.q3d: triangle 1 has a second uv that is not a finite"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[c.offset + std::size_t(i)] = std::uint8_t(c.value >> (8 * i));
        const std::string error = ReadError(bytes);
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.what << ": " << error;
        DeleteChildren();
    }

    // A bad second triangle: the node keeps its mesh with the first one, nothing is rolled back.
    std::vector<std::uint8_t> bytes = good;
    // Sets the second triangle's material index, 112 bytes after the first's, to 7.
    bytes[firstIndex + 112] = 7;
    EXPECT_EQ(ReadError(bytes).rfind("Corrupt q3D file Models/bad.q3d: triangle 1 uses material 7 of 2", 0), 0u);
    auto* hull = dynamic_cast<MeshNode*>(parent->FindChild("hull"));
    ASSERT_NE(hull, nullptr);
    ASSERT_NE(hull->GetMesh(), nullptr);
    ASSERT_EQ(hull->GetMesh()->GetPrimCount(), 1);
    // The first triangle was already placed when the second failed, leaving one prim of three
    // vertices.
    EXPECT_EQ(hull->GetMesh()->prims[0]->GetVertexCount(true), 3);
    EXPECT_STREQ(hull->GetMesh()->prims[0]->material->name, "used");
    DeleteChildren();
}

TEST_F(Q3dReaderTest, NamesWithoutTerminatorAreCut)
{
    Q3dObject object;
    object.name = std::string(300, 'n');
    std::vector<std::uint8_t> bytes = WriteQ3dModel({object});
    // The last byte of the 256-byte name field is now a letter, leaving no terminator inside the
    // field.
    bytes[8 + 255] = 'n'; // no terminator inside the 256-byte field
    q3DModelReader reader;
    reader.ReadMemory(device, bytes.data(), bytes.size(), "Models/long.q3d", parent, nullptr);
    ASSERT_EQ(parent->GetChildCount(), 1);
    // The name is cut to 255 characters.
    EXPECT_EQ(std::strlen(parent->GetChild(0)->GetName()), 255u);
    DeleteChildren();
}

TEST_F(Q3dReaderTest, BoundsGatheredWhileReadingEqualTheMeshsOwnBitForBit)
{
    // Two materials interleaved over several prims each: the prims' order is not the file's. The
    // smallest x is a zero met as -0 in the file first but as +0 first in the prims' order, and
    // one corner lies far below the rest; the box keeps what a pass over the prims keeps.
    Q3dObject object;
    object.name = "zeros";
    object.materials.resize(2);
    for (int t = 0; t < 1500; ++t) {
        // Even triangles carry -0 and go to material 1; odd ones carry +0 and go to material 0.
        // Across the prims, +0 is met first, so the box's min x is +0 even though the file starts
        // with -0.
        const float zero = t % 2 == 0 ? -0.0f : 0.0f;
        // Triangle 700 has one corner at y = -3e38, far below the rest.
        const float y = t == 700 ? -3.0e38f : float(t % 37) - 18.0f;
        object.triangles.push_back(Q3dTriangle{{V(zero, y, 1), V(float(t), 0, -0.0f), V(3, 0.5f, float(t % 5))},
                                               std::uint32_t(t % 2 == 0 ? 1 : 0)});
    }
    const std::vector<std::uint8_t> bytes = WriteQ3dModel({object});
    q3DModelReader reader;
    reader.ReadMemory(device, bytes.data(), bytes.size(), "Models/zeros.q3d", parent, nullptr);
    auto* node = dynamic_cast<MeshNode*>(parent->GetChild(0));
    ASSERT_NE(node, nullptr);
    qMesh* mesh = node->GetMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_GT(mesh->GetPrimCount(), 2);
    const BoundingBox read = mesh->GetBoundingBox();
    const float radius = mesh->GetRadius();
    // Recomputes the bounds from the prims; the memcmp checks below compare them bit for bit, zero
    // signs included, with what the reader stored.
    mesh->ComputeBounds();
    const BoundingBox computed = mesh->GetBoundingBox();
    EXPECT_EQ(std::memcmp(&read, &computed, sizeof read), 0);
    EXPECT_EQ(std::memcmp(&radius, &mesh->radius, sizeof radius), 0);
    EXPECT_FALSE(std::signbit(read.min.x));
    EXPECT_EQ(read.max.x, 1499.0f);
    DeleteChildren();
}

TEST_F(Q3dReaderTest, TriangleRecordIs112BytesWithReservedVertexBytes)
{
    Q3dObject object;
    object.name = "t";
    object.materials.resize(1);
    object.triangles.push_back(Q3dTriangle{{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, 0});
    std::vector<std::uint8_t> one = WriteQ3dModel({object});
    object.triangles.push_back(object.triangles[0]);
    const std::vector<std::uint8_t> two = WriteQ3dModel({object});
    // One more triangle adds exactly one 112-byte record.
    EXPECT_EQ(two.size() - one.size(), 112u);
    // The reserved bytes of each vertex are ignored when read, and neither they nor a white
    // colour are taken for floats: all bits set would be a NaN.
    const std::size_t triangle = one.size() - 112;
    for (int v = 0; v < 3; ++v)
        for (int b : {12, 13, 14, 15, 32, 33, 34, 35})
            one[triangle + std::size_t(v) * 36 + std::size_t(b)] = 0xFF;
    q3DModelReader reader;
    reader.ReadMemory(device, one.data(), one.size(), "Models/t.q3d", parent, nullptr);
    auto* node = dynamic_cast<MeshNode*>(parent->GetChild(0));
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->GetMesh(), nullptr);
    ASSERT_EQ(node->GetMesh()->GetPrimCount(), 1);
    float y;
    // Byte 88 starts the third vertex, V(0, 1, 0); its y at byte 4 must still read 1.
    std::memcpy(&y, static_cast<const std::uint8_t*>(node->GetMesh()->prims[0]->GetVertices(false, true)) + 88 + 4, 4);
    EXPECT_EQ(y, 1.0f);
    std::uint32_t colour;
    // The first vertex's colour now reads back as white.
    std::memcpy(&colour, static_cast<const std::uint8_t*>(node->GetMesh()->prims[0]->GetVertices(false, true)) + 24, 4);
    EXPECT_EQ(colour, 0xFFFFFFFFu);
    DeleteChildren();
}

TEST_F(Q3dReaderTest, DemoModelsLoad)
{
    // The build generates the demo data before the tests run; its absence is a failure.
    const std::string data = BEXAL_DATA_DIR;
    ASSERT_TRUE(std::filesystem::exists(data + "/GameData/Models/Props/tent.q3d")) << "no demo data in " << data;
    // The model's relative texture paths resolve from the data folder.
    std::filesystem::current_path(data);
    q3DModelReader reader;
    reader.ReadFile(device, "GameData/Models/Props/tent.q3d", parent, nullptr);
    // The working folder is restored before the assertions below, so a failed ASSERT cannot return
    // with it still changed.
    std::filesystem::current_path(folder);
    ASSERT_EQ(parent->GetChildCount(), 2);
    // A cylinder wall of 8 sides with both caps, and a cone roof with its bottom cap.
    struct Expected {
        const char* name;
        int triangles;
        float top;
        const char* properties;
    };
    // Wall: 8 sides × 2 triangles plus two 8-triangle caps = 32. Roof: 8 cone sides plus an
    // 8-triangle bottom cap = 16.
    for (const Expected& e : {Expected{"wall", 32, 1.0f, nullptr}, Expected{"roof", 16, 1.2f, "collide"}}) {
        auto* node = dynamic_cast<MeshNode*>(parent->FindChild(e.name));
        ASSERT_NE(node, nullptr) << e.name;
        ASSERT_NE(node->GetMesh(), nullptr) << e.name;
        EXPECT_EQ(TrianglesOf(*node->GetMesh()).size(), std::size_t(e.triangles)) << e.name;
        EXPECT_FLOAT_EQ(node->GetMesh()->GetBoundingBox().min.y, 0.0f) << e.name;
        EXPECT_FLOAT_EQ(node->GetMesh()->GetBoundingBox().max.y, e.top) << e.name;
        if (e.properties)
            EXPECT_STREQ(node->properties, e.properties);
        else
            EXPECT_EQ(node->properties, nullptr);
    }
    DeleteChildren();
}

// A texture already loaded from a folder answers for that folder in any spelling, without a look
// on disk: here its file is gone and a file of the same name waits in a later folder.
TEST_F(Q3dReaderTest, ATextureAlreadyLoadedIsTakenWithoutLookingOnDisk)
{
    std::filesystem::create_directories("Shared");
    WriteFile("Shared/skin.tga", WriteTga(TgaImage(4, 4, 0xFF00FF00u), 24));
    const std::vector<std::uint8_t> bytes = WriteQ3dModel(SampleModel());
    const auto textureOfHull = [&]() -> std::string {
        auto* hull = dynamic_cast<MeshNode*>(parent->FindChild("hull"));
        if (!hull || !hull->GetMesh() || hull->GetMesh()->prims.empty())
            return "<no hull>";
        D3DBitmap* texture = hull->GetMesh()->prims[0]->material->texture[0];
        return texture && texture->GetName() ? texture->GetName() : "<no texture>";
    };
    // A separate node keeps the first read's bitmap alive while each loop pass deletes parent's
    // children.
    SceneNode* first = new SceneNode();
    q3DModelReader firstReader;
    firstReader.ReadMemory(device, bytes.data(), bytes.size(), "Models/ship.q3d", first, "Shared/");
    // After this removal only the already loaded bitmap can answer for Shared/. Models/skin.tga,
    // written in SetUp, would give another name.
    std::filesystem::remove("Shared/skin.tga");
    // The folder is spelled with different case and slash direction; each spelling must resolve to
    // the loaded Shared/skin.tga.
    for (const char* folder : {"Shared/", "SHARED\\", "shared/"}) {
        q3DModelReader reader;
        reader.ReadMemory(device, bytes.data(), bytes.size(), "Models/ship.q3d", parent, folder);
        EXPECT_EQ(textureOfHull(), "Shared/skin.tga") << folder;
        DeleteChildren();
    }
    // The first read's nodes belong to this test, not to the fixture's parent.
    while (first->GetChildCount() > 0)
        delete first->GetChild(0);
    delete first;
}
