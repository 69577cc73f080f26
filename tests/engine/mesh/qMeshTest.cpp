/*
 * Tests the geometry kept by qMesh and ModelMesh: bounds and radius, normal smoothing, welding
 * into one prim per material, deep copying, sphere building, ray picking, material listing and
 * debug line drawing, plus the PositionSums table. Most tests build prims with the fixture's
 * MakePrim, hand them to a qMesh through MeshOf, then read results back through MeshVertices and
 * MeshIndices. Welding and ModelMesh normals are also checked bit for bit against a plain
 * re-implementation run on random inputs. Those inputs come from fixed seeds, so a failure repeats
 * on every run. Debug drawing is observed through RecordingDevice, which records the draw calls
 * made on it.
 */
#include <cmath>
#include <cstring>
#include <random>

#include "engine/core/Geometry.h"
#include "engine/mesh/ModelMesh.h"
#include "engine/mesh/PositionKey.h"
#include "tests/engine/mesh/MeshFixture.h"
#include "tests/engine/mesh/RecordingDevice.h"
#include "tests/support/ErrorText.h"

namespace {

class qMeshTest : public MeshTestBase {
protected:
    // A mesh that owns the given prims.
    qMesh* MeshOf(std::vector<D3DPrim*> prims)
    {
        // The prim pointers are moved into the mesh's prims; each test then holds the mesh through
        // unique_ptr or deletes it itself.
        auto* mesh = new qMesh(device, 0);
        mesh->prims = std::move(prims);
        return mesh;
    }
};

} // namespace

TEST_F(qMeshTest, BoundsCoverEveryVertexAndRadiusIsTheFarthestFromTheOrigin)
{
    auto* material = new Material();
    std::unique_ptr<qMesh> mesh(MeshOf({
        MakePrim({{{1, 2, 3}}, {{-4, 0, 1}}, {{0, -1, 0}}}, material),
        MakePrim({{{0, 0, 6}}, {{2, 2, 2}}, {{0, 5, -2}}}, material),
    }));
    mesh->ComputeBounds();
    ExpectNear(mesh->GetBoundingBox().min, Vector3(-4, -1, -2));
    ExpectNear(mesh->GetBoundingBox().max, Vector3(2, 5, 6));
    // The radius is measured from the origin, not the box centre: (0, 0, 6) is 6 away, while the
    // next farthest, (0, 5, -2), is only about 5.39.
    EXPECT_FLOAT_EQ(mesh->GetRadius(), 6.0f);

    // With no prims the box stays empty, min.x keeps 3.4e38 and the radius stays 0.
    qMesh empty(device, 0);
    empty.ComputeBounds();
    EXPECT_TRUE(empty.GetBoundingBox().IsEmpty());
    EXPECT_EQ(empty.GetBoundingBox().min.x, 3.4e38f);
    EXPECT_EQ(empty.GetRadius(), 0.0f);
}

TEST_F(qMeshTest, NormalsAreSmoothedAcrossPrimsByExactPosition)
{
    auto* material = new Material();
    // Two faces meeting at the edge (0,0,0)-(0,1,0): one facing -z, one facing -x; and a
    // collinear prim whose lone far vertex has no other face.
    std::unique_ptr<qMesh> mesh(MeshOf({
        MakePrim({{{0, 0, 0}}, {{0, 1, 0}}, {{1, 0, 0}}}, material),
        MakePrim({{{0, 0, 0}}, {{0, 0, 1}}, {{0, 1, 0}}}, material),
        MakePrim({{{5, 5, 5}}, {{6, 6, 6}}, {{7, 7, 7}}}, material),
    }));
    mesh->ComputeNormals();
    const float d = 1.0f / std::sqrt(2.0f);
    const std::vector<Vector3> first = Normals(mesh->prims[0]);
    const std::vector<Vector3> second = Normals(mesh->prims[1]);
    // Face one, (0,0,0) (0,1,0) (1,0,0), faces -z; face two faces -x. At their shared positions
    // the sum (-1, 0, -1) normalises to (-d, 0, -d).
    ExpectNear(first[0], Vector3(-d, 0, -d));
    ExpectNear(second[0], Vector3(-d, 0, -d));
    ExpectNear(first[1], Vector3(-d, 0, -d));
    ExpectNear(second[2], Vector3(-d, 0, -d));
    // Corners whose position belongs to one face only keep that face's normal.
    ExpectNear(first[2], Vector3(0, 0, -1));
    ExpectNear(second[1], Vector3(-1, 0, 0));
    // The collinear prim's face normal is zero and no other face shares its positions, so its
    // normals stay zero.
    for (const Vector3& n : Normals(mesh->prims[2]))
        EXPECT_EQ(n, Vector3());

    // The same two faces as one prim of loose triangles: each face counts, as in two prims.
    std::unique_ptr<qMesh> loose(MeshOf({MakePrim(
        {{{0, 0, 0}}, {{0, 1, 0}}, {{1, 0, 0}}, {{0, 0, 0}}, {{0, 0, 1}}, {{0, 1, 0}}}, new Material())}));
    loose->ComputeNormals();
    const std::vector<Vector3> both = Normals(loose->prims[0]);
    for (int i = 0; i < 3; ++i) {
        ExpectNear(both[std::size_t(i)], first[std::size_t(i)]);
        ExpectNear(both[std::size_t(3 + i)], second[std::size_t(i)]);
    }
}

TEST_F(qMeshTest, WeldingMergesVerticesEqualInPositionAndBothUvSets)
{
    struct Case {
        const char* name;
        TestVertex secondA, secondB; // the second triangle's copies of the shared edge
        int vertices;
    };
    const Case cases[] = {
        {"identical edge", {{1, 0, 0}, 1, 0}, {{0, 1, 0}, 0, 1}, 4},
        {"within 0.001", {{1.0005f, 0, 0}, 1, 0}, {{0, 1, 0.0004f}, 0, 1.0003f}, 4},
        {"different uvs", {{1, 0, 0}, 0.5f, 0}, {{0, 1, 0}, 0, 0.5f}, 6},
        {"apart by 0.002", {{1.002f, 0, 0}, 1, 0}, {{0, 1, 0}, 0, 1}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* material = new Material();
        std::strcpy(material->name, "skin");
        qMesh* source = MeshOf({
            MakePrim({{{0, 0, 0}, 0, 0}, {{0, 1, 0}, 0, 1}, {{1, 0, 0}, 1, 0}}, material),
            MakePrim({c.secondA, c.secondB, {{1, 1, 0}, 1, 1}}, material),
        });
        // The source's radius is computed here so the welded mesh's radius can be compared with
        // it.
        source->ComputeBounds();
        ModelMesh welded(*source);
        ASSERT_EQ(welded.GetPrimCount(), 1);
        D3DPrim* prim = welded.prims[0];
        EXPECT_EQ(prim->GetVertexCount(true), c.vertices);
        EXPECT_EQ(prim->GetIndexCount(true), 6);
        EXPECT_EQ(welded.welded, 1);
        EXPECT_EQ(welded.GetRadius(), source->GetRadius());
        // The welded prim has a copy of the material, not the source's.
        ASSERT_NE(prim->material, nullptr);
        EXPECT_NE(prim->material, material);
        EXPECT_STREQ(prim->material->name, "skin");
        // Every corner still names its own position.
        MeshIndices indices(prim, false);
        MeshVertices vertices(prim, false);
        // indices[2] and indices[5] are the third corners of the two triangles; they must still
        // resolve to their own positions, so welding keeps the corner order.
        EXPECT_EQ(vertices.Position(indices[2]), Vector3(1, 0, 0));
        EXPECT_EQ(vertices.Position(indices[5]), Vector3(1, 1, 0));
        // Plain delete, since the mesh is created inside the loop for each case.
        delete source;
    }
}

namespace {

// One corner as the welding reads it.
struct WeldCorner {
    Vector3 position;
    float uv0[2];
    float uv1[2];
};

// Welding by its definition: each corner in turn against every vertex collected so far, the first
// whose position and both uv sets each lie within 0.001 taking it.
void WeldByDefinition(const std::vector<WeldCorner>& corners, std::vector<WeldCorner>& vertices,
                      std::vector<int>& indices)
{
    // Squared distances are compared with 0.001 squared, so no square root is taken. The test is
    // strict, so corners exactly 0.001 apart stay separate. Any comparison with NaN is false, so a
    // uv holding NaN never matches and its corner always becomes a new vertex.
    const float limit = 0.001f * 0.001f;
    const auto near = [&](const float* a, const float* b) {
        const float du = a[0] - b[0], dv = a[1] - b[1];
        return du * du + dv * dv < limit;
    };
    for (const WeldCorner& c : corners) {
        int found = -1;
        // Vertices are scanned in the order they were collected, and the first match wins even
        // when a later vertex is nearer.
        for (std::size_t i = 0; i < vertices.size() && found < 0; ++i)
            if (vertices[i].position.DistanceSquared(c.position) < limit && near(vertices[i].uv0, c.uv0) &&
                near(vertices[i].uv1, c.uv1))
                found = int(i);
        // A corner with no match is appended, so vertices are numbered in first-use order and keep
        // that corner's exact values, not an average.
        if (found < 0) {
            found = int(vertices.size());
            vertices.push_back(c);
        }
        indices.push_back(found);
    }
}

} // namespace

TEST_F(qMeshTest, WeldingEqualsTheDefinitionOnSharedNearAndDistinctCorners)
{
    // Corners drawn from a small pool and repeated exactly, nudged within the weld distance (so
    // that chains form whose first vertex is not the nearest), nudged beyond it, with the sign
    // of a zero flipped, with a uv that is not a number, at infinity, and moved along one axis
    // by just under or just over the weld distance.
    std::mt19937 random(7);
    // kind draws 11 outcomes: four of them (0 to 3) repeat a pool corner unchanged, and each
    // remaining outcome applies one variation.
    std::uniform_int_distribution<int> pick(0, 39), kind(0, 10), axis(0, 2);
    std::uniform_real_distribution<float> nudge(-0.0007f, 0.0007f), edge(0.00097f, 0.00103f);
    std::vector<WeldCorner> pool;
    // Pool x values step 0.0015, beyond the weld distance, while y values step 0.0009, within it.
    // Neighbouring pool corners in y can therefore weld, forming chains. Every seventh corner's z
    // is -0.
    for (int i = 0; i < 40; ++i)
        pool.push_back({Vector3(float(i % 4) * 0.0015f, float(i / 4 % 3) * 0.0009f, i % 7 == 0 ? -0.0f : 0.0f),
                        {float(i % 2), 0.5f},
                        {0.25f, float(i % 3) * 0.0006f}});
    std::vector<WeldCorner> corners;
    for (int n = 0; n < 3000; ++n) {
        WeldCorner c = pool[std::size_t(pick(random))];
        switch (kind(random)) {
        case 0: case 1: case 2: case 3: break;
        // Two axes each nudged by up to 0.0007 put the corner at most about 0.00099 from its pool
        // corner, inside the weld distance. Two nudged copies can still be up to about 0.002
        // apart.
        case 4: c.position.x += nudge(random); c.position.z += nudge(random); break;
        case 5: c.uv0[0] += nudge(random); c.uv1[1] += nudge(random); break;
        case 6: c.position.y += 0.003f; break;
        // Flips +0 to -0 and anything else to +0; -0 and +0 compare equal, so a sign flip alone
        // must not block a weld.
        case 7: c.position.z = c.position.z == 0.0f && !std::signbit(c.position.z) ? -0.0f : 0.0f; break;
        // NaN goes in only on every fiftieth corner, and infinity in case 9 only on every
        // hundredth, so most corners of those kinds pass unchanged.
        case 8: c.uv1[0] = n % 50 == 0 ? std::nanf("") : c.uv1[0]; break;
        case 9: c.position.x = n % 100 == 0 ? INFINITY : c.position.x; break;
        default: {
            const float moved = n % 2 ? edge(random) : -edge(random);
            (axis(random) == 0 ? c.position.x : axis(random) == 1 ? c.position.y : c.position.z) += moved;
            break;
        }
        }
        corners.push_back(c);
    }
    std::vector<WeldCorner> expectedVertices;
    std::vector<int> expectedIndices;
    WeldByDefinition(corners, expectedVertices, expectedIndices);
    // The expected result must merge well under half the corners yet keep over 20 vertices, so the
    // comparison below exercises both welding and distinct corners.
    ASSERT_LT(expectedVertices.size(), corners.size() / 2); // the case welds, and not everything
    ASSERT_GT(expectedVertices.size(), 20u);

    // Loose triangles split over two prims of the same material.
    auto* material = new Material();
    std::vector<D3DPrim*> prims;
    // The 3000 corners become two prims of 1500 loose vertices sharing one material, so welding
    // must merge across prims into a single prim. MakePrim takes only the first uv set; the second
    // is written afterwards through a MeshVertices opened for writing.
    for (std::size_t half = 0; half < 2; ++half) {
        const std::size_t first = half * 1500;
        std::vector<TestVertex> vertices;
        for (std::size_t i = first; i < first + 1500; ++i)
            vertices.push_back({corners[i].position, corners[i].uv0[0], corners[i].uv0[1]});
        D3DPrim* prim = MakePrim(vertices, material, {}, PrimSystemMemory);
        MeshVertices access(prim, true);
        for (std::size_t i = first; i < first + 1500; ++i)
            access.SetTexCoord(1, int(i - first), corners[i].uv1[0], corners[i].uv1[1]);
        prims.push_back(prim);
    }
    std::unique_ptr<qMesh> source(MeshOf(prims));
    ModelMesh welded(*source);
    ASSERT_EQ(welded.GetPrimCount(), 1);
    MeshVertices vertices(welded.prims[0], false);
    MeshIndices indices(welded.prims[0], false);
    // Counts, each index and each vertex's bytes must match the definition. memcmp tells -0 from
    // +0, which shows the kept vertex is the first matching corner's exact copy.
    ASSERT_EQ(vertices.Count(), int(expectedVertices.size()));
    ASSERT_EQ(indices.Count(), int(expectedIndices.size()));
    for (int i = 0; i < indices.Count(); ++i)
        ASSERT_EQ(indices[i], expectedIndices[std::size_t(i)]) << "corner " << i;
    for (int i = 0; i < vertices.Count(); ++i) {
        const WeldCorner& e = expectedVertices[std::size_t(i)];
        WeldCorner got{vertices.Position(i), {}, {}};
        vertices.TexCoord(0, i, got.uv0);
        vertices.TexCoord(1, i, got.uv1);
        EXPECT_EQ(std::memcmp(&got.position, &e.position, sizeof e.position), 0) << "vertex " << i;
        EXPECT_EQ(std::memcmp(got.uv0, e.uv0, sizeof e.uv0), 0) << "vertex " << i;
        EXPECT_EQ(std::memcmp(got.uv1, e.uv1, sizeof e.uv1), 0) << "vertex " << i;
        // Every welded vertex carries the diffuse 0xFF808080.
        EXPECT_EQ(vertices.Diffuse(i), 0xFF808080u);
    }
}

TEST_F(qMeshTest, WeldingMakesOnePrimPerMaterialInFirstUseOrder)
{
    auto* red = new Material();
    auto* blue = new Material();
    std::strcpy(red->name, "red");
    std::strcpy(blue->name, "blue");
    std::unique_ptr<qMesh> source(MeshOf({
        MakePrim({{{0, 0, 0}}, {{0, 1, 0}}, {{1, 0, 0}}}, red),
        MakePrim({{{0, 0, 1}}, {{0, 1, 1}}, {{1, 0, 1}}}, blue),
        MakePrim({{{0, 0, 2}}, {{0, 1, 2}}, {{1, 0, 2}}}, red),
    }));
    ModelMesh welded(*source);
    // Three prims with two materials give two welded prims, red first because it is used first;
    // red's two triangles are joined, giving 6 indices.
    ASSERT_EQ(welded.GetPrimCount(), 2);
    EXPECT_STREQ(welded.prims[0]->material->name, "red");
    EXPECT_EQ(welded.prims[0]->GetIndexCount(true), 6);
    EXPECT_STREQ(welded.prims[1]->material->name, "blue");
    EXPECT_EQ(welded.prims[1]->GetIndexCount(true), 3);
}

TEST_F(qMeshTest, WeldingRefusesMoreVerticesThanSixteenBitIndicesReach)
{
    // One system-memory prim of distinct triangles: 21845 of them need exactly 65535 vertices.
    for (const int triangles : {21845, 21846}) {
        std::vector<TestVertex> vertices;
        for (int t = 0; t < triangles; ++t) {
            const float x = float(t);
            vertices.push_back({{x, 0, 0}});
            vertices.push_back({{x, 1, 0}});
            vertices.push_back({{x + 0.5f, 0, 0}});
        }
        std::unique_ptr<qMesh> source(MeshOf({MakePrim(vertices, new Material(), {}, PrimSystemMemory)}));
        // ErrorText returns whatever error text the callback raised; an empty string means none
        // was raised.
        const std::string error = ErrorText([&] { ModelMesh welded(*source); });
        if (triangles == 21845)
            EXPECT_EQ(error, "");
        else
            EXPECT_NE(error.find("Can't create prim:"), std::string::npos) << error;
    }
}

TEST_F(qMeshTest, ModelMeshNormalsFallBackToTheFaceWhereSmoothingCancels)
{
    // Two faces back to back at the same positions: their sum is zero, so each corner takes its
    // own face's normal. The plain qMesh rule keeps zero there.
    auto* material = new Material();
    std::unique_ptr<qMesh> source(MeshOf({MakePrim(
        {{{0, 0, 0}}, {{0, 1, 0}}, {{1, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, {{0, 0, 0}}}, material, {0, 1, 2, 3, 4, 5})}));
    // The two triangles reverse each other's winding at the same three positions, giving face
    // normals (0,0,-1) and (0,0,1).
    ModelMesh copy(*source, true);
    copy.ComputeNormals();
    const std::vector<Vector3> normals = Normals(copy.prims[0]);
    for (int i = 0; i < 3; ++i)
        ExpectNear(normals[std::size_t(i)], Vector3(0, 0, -1));
    for (int i = 3; i < 6; ++i)
        ExpectNear(normals[std::size_t(i)], Vector3(0, 0, 1));

    qMesh plain(device, 0);
    plain.CopyFrom(*source);
    plain.ComputeNormals();
    // One triangle per prim: only the first face counts, at every vertex on its positions.
    for (const Vector3& n : Normals(plain.prims[0]))
        ExpectNear(n, Vector3(0, 0, -1));
}

TEST_F(qMeshTest, ModelMeshNormalsEqualTheDefinitionBitForBit)
{
    // Two indexed prims whose vertices repeat a few positions (with both signs of zero), with
    // triangles that are degenerate or back to back and vertices no triangle uses. By definition
    // each vertex sums, in prim, triangle and corner order, the face normal of every corner at
    // its position (as float ==); each triangle then gives its corners its face normal where the
    // sum vanished or turned away from it; then the normal is normalized.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> pick(0, 11), corner(0, 29);
    std::vector<Vector3> pool;
    for (int i = 0; i < 12; ++i)
        pool.push_back(Vector3(float(i % 3), float(i / 3 % 2) * 0.5f, i % 5 == 0 ? -0.0f : float(i / 6)));
    pool[11] = Vector3(0.0f, 0.0f, 0.0f); // the same position as pool[0], -0 against +0
    auto* material = new Material();
    std::vector<std::vector<TestVertex>> vertices(2);
    std::vector<std::vector<std::uint16_t>> indices(2);
    for (std::size_t p = 0; p < 2; ++p) {
        for (int i = 0; i < 30; ++i)
            vertices[p].push_back({pool[std::size_t(pick(random))], float(i), 0.0f});
        // 24 random triangles, each of the four with t a multiple of 6 followed by its reverse,
        // make 28 triangles. Corners drawn from 0 to 29 can repeat within a triangle, giving
        // degenerate ones, and some vertices end up unused.
        for (int t = 0; t < 24; ++t) {
            const std::uint16_t a = std::uint16_t(corner(random)), b = std::uint16_t(corner(random)),
                                c = std::uint16_t(corner(random));
            indices[p].insert(indices[p].end(), {a, b, c});
            if (t % 6 == 0)
                indices[p].insert(indices[p].end(), {c, b, a}); // its back face
        }
    }
    std::unique_ptr<qMesh> source(MeshOf({MakePrim(vertices[0], material, indices[0]),
                                          MakePrim(vertices[1], material, indices[1])}));
    ModelMesh mesh(*source, true);
    mesh.ComputeNormals();

    std::vector<std::vector<Vector3>> expected(2);
    for (std::size_t p = 0; p < 2; ++p)
        for (const TestVertex& v : vertices[p]) {
            Vector3 sum;
            // Both prims are summed for every vertex because smoothing matches positions across
            // prims.
            for (std::size_t q = 0; q < 2; ++q)
                for (std::size_t t = 0; t + 2 < indices[q].size(); t += 3) {
                    const Vector3 n = TriangleNormal(vertices[q][indices[q][t]].position,
                                                     vertices[q][indices[q][t + 1]].position,
                                                     vertices[q][indices[q][t + 2]].position);
                    for (std::size_t c = 0; c < 3; ++c)
                        if (vertices[q][indices[q][t + c]].position == v.position)
                            sum += n;
                }
            expected[p].push_back(sum);
        }
    for (std::size_t p = 0; p < 2; ++p) {
        for (std::size_t t = 0; t + 2 < indices[p].size(); t += 3) {
            const Vector3 n = TriangleNormal(vertices[p][indices[p][t]].position,
                                             vertices[p][indices[p][t + 1]].position,
                                             vertices[p][indices[p][t + 2]].position);
            // The zero test runs before the facing test, and each test reads the value as it is by
            // then. A corner used by several triangles ends with the last face normal that
            // replaced it.
            for (std::size_t c = 0; c < 3; ++c)
                if (expected[p][indices[p][t + c]].LengthSquared() < 0.0001f)
                    expected[p][indices[p][t + c]] = n;
            for (std::size_t c = 0; c < 3; ++c)
                if (expected[p][indices[p][t + c]].Dot(n) < 0.0f)
                    expected[p][indices[p][t + c]] = n;
        }
        for (Vector3& n : expected[p])
            n.Normalize();
        const std::vector<Vector3> got = Normals(mesh.prims[p]);
        ASSERT_EQ(got.size(), expected[p].size());
        // Comparing bytes means the additions must happen in the same order as the definition,
        // since float sums depend on order.
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(std::memcmp(&got[i], &expected[p][i], sizeof(Vector3)), 0)
                << "prim " << p << " vertex " << i << ": " << got[i].x << " " << got[i].y << " " << got[i].z;
    }
}

TEST_F(qMeshTest, CopyFromIsDeepAndKeepsSharedMaterialsShared)
{
    auto* shared = new Material();
    std::strcpy(shared->name, "shared");
    // The bitmap is made through the material's first texture slot; Create returning 1 means it
    // was created.
    D3DBitmap* texture = device->CreateBitmap(&shared->texture[0]);
    ASSERT_EQ(texture->Create("copytex", 4, 4, FormatA8R8G8B8, 0), 1);
    std::unique_ptr<qMesh> source(MeshOf({
        MakePrim({{{0, 0, 0}}, {{0, 1, 0}}, {{1, 0, 0}}}, shared),
        MakePrim({{{0, 0, 1}}, {{0, 1, 1}}, {{1, 0, 1}}, {{2, 2, 2}}}, shared, {0, 1, 2, 1, 3, 2}),
    }));
    source->ComputeBounds();
    qMesh copy(device, 0);
    copy.CopyFrom(*source);
    ASSERT_EQ(copy.GetPrimCount(), 2);
    EXPECT_NE(copy.prims[0], source->prims[0]);
    // One source material shared by two prims becomes one copied material shared by both copies,
    // with its own new texture, so GetMaterials lists one entry.
    EXPECT_EQ(copy.prims[0]->material, copy.prims[1]->material);
    EXPECT_NE(copy.prims[0]->material, shared);
    EXPECT_STREQ(copy.prims[0]->material->name, "shared");
    EXPECT_NE(copy.prims[0]->material->texture[0], nullptr);
    EXPECT_NE(copy.prims[0]->material->texture[0], texture);
    EXPECT_EQ(Positions(copy.prims[1]), Positions(source->prims[1]));
    // The second prim is indexed: four vertices, six indices, and the copy keeps both.
    EXPECT_EQ(copy.prims[1]->GetIndexCount(true), 6);
    EXPECT_EQ(copy.GetRadius(), source->GetRadius());
    EXPECT_EQ(copy.GetMaterials().size(), 1u);

    // Changing the copy leaves the source alone; releasing the source leaves the copy whole.
    copy.Scale(2.0f);
    EXPECT_EQ(Positions(source->prims[0])[1], Vector3(0, 1, 0));
    source.reset();
    EXPECT_EQ(Positions(copy.prims[0])[1], Vector3(0, 2, 0));
}

TEST_F(qMeshTest, SphereHasTheAskedTrianglesOnTheUnitSphere)
{
    for (const int subdivisions : {1, 3, 6}) {
        qMesh sphere;
        sphere.CreateSphere(device, subdivisions);
        ASSERT_EQ(sphere.GetPrimCount(), 1);
        // Triangles are 8 × 4^(s − 1): 8 for s = 1, 128 for s = 3, 8192 for s = 6. Each triangle
        // has its own 3 vertices.
        const int triangles = 8 * (1 << (2 * (subdivisions - 1)));
        EXPECT_EQ(sphere.prims[0]->GetVertexCount(true), 3 * triangles);
        MeshVertices vertices(sphere.prims[0], false);
        float largestU = -1.0f;
        for (int i = 0; i < vertices.Count(); ++i) {
            EXPECT_NEAR(vertices.Position(i).Length(), 1.0f, 1e-5f);
            EXPECT_EQ(vertices.Normal(i), vertices.Position(i));
            float uv[2];
            vertices.TexCoord(0, i, uv);
            EXPECT_GE(uv[1], 0.05f - 1e-5f);
            EXPECT_LE(uv[1], 0.95f + 1e-5f);
            largestU = std::max(largestU, uv[0]);
        }
        EXPECT_NEAR(largestU, 0.95f, 1e-5f);
        // Seen from outside every face is a front face: a ray from afar hits the facets just
        // inside the unit sphere.
        sphere.ComputeBounds();
        HitResult hit;
        hit.origin = Vector3(0.1f, 0.05f, -5);
        hit.direction = Vector3(0, 0, 1);
        // The unit sphere itself would be met at 5 − √(1 − 0.0125), about 4.006. Facets lie inside
        // it, so the hit is a little farther, and 4.15 bounds the coarsest sphere.
        EXPECT_TRUE(sphere.IntersectRay(hit, nullptr));
        EXPECT_GE(hit.distance, 4.0f - 1e-4f);
        EXPECT_LE(hit.distance, 4.15f + 1e-4f);
    }
    qMesh sphere;
    // 0 and 7 lie just outside the range 1 to 6 that the loop above builds, and both give the same
    // error text.
    for (const int refused : {0, 7})
        EXPECT_EQ(ErrorText([&] { sphere.CreateSphere(device, refused); }),
                  "Invalid number of subdivisions in qMesh::CreateSphere");
}

TEST_F(qMeshTest, PickTakesTheNearestTriangleAndReportsItsMaterial)
{
    auto* nearMaterial = new Material();
    auto* farMaterial = new Material();
    // Two squares facing -z (towards the ray) at z = 5 and z = 3, listed far first.
    std::unique_ptr<qMesh> mesh(MeshOf({
        MakePrim({{{-1, -1, 5}}, {{-1, 1, 5}}, {{1, -1, 5}}}, farMaterial),
        MakePrim({{{-1, -1, 3}}, {{-1, 1, 3}}, {{1, -1, 3}}}, nearMaterial),
    }));
    mesh->ComputeBounds();

    HitResult hit;
    hit.origin = Vector3(-0.5f, -0.5f, 0);
    hit.direction = Vector3(0, 0, 1);
    ASSERT_TRUE(mesh->IntersectRay(hit, nullptr));
    EXPECT_FLOAT_EQ(hit.distance, 3.0f);
    ExpectNear(hit.hitPoint, Vector3(-0.5f, -0.5f, 3));
    EXPECT_EQ(hit.hitObject, nearMaterial);
    // The reported normal is the unnormalised cross product: the edges (0, 2, 0) and (2, 0, 0)
    // give (0, 0, -4).
    ExpectNear(hit.normal, Vector3(0, 0, -4));
    // Two counts: the far triangle, listed first, beats the untouched record, then the near one
    // beats the far.
    EXPECT_EQ(hit.hitCount, 2); // the far one was nearer than nothing first

    // A record that already holds something nearer is not changed.
    HitResult nearer;
    nearer.origin = hit.origin;
    nearer.direction = hit.direction;
    nearer.distance = 2.0f;
    // A preset distance of 2 is nearer than either triangle, so the call returns false and the
    // count stays 0.
    EXPECT_FALSE(mesh->IntersectRay(nearer, nullptr));
    EXPECT_EQ(nearer.distance, 2.0f);
    EXPECT_EQ(nearer.hitCount, 0);

    // Missing the bounding sphere touches nothing.
    HitResult miss;
    miss.origin = Vector3(50, 0, 0);
    miss.direction = Vector3(0, 0, 1);
    EXPECT_FALSE(mesh->IntersectRay(miss, nullptr));
    // The untouched record keeps its starting distance of 3.4e38 and a zero hit point.
    EXPECT_EQ(miss.distance, 3.4e38f);
    EXPECT_EQ(miss.hitPoint, Vector3());
    EXPECT_EQ(miss.hitCount, 0);
}

TEST_F(qMeshTest, MaterialsAreListedOnceAndSortingGroupsThem)
{
    auto* a = new Material();
    auto* b = new Material();
    std::unique_ptr<qMesh> mesh(MeshOf({
        MakePrim({{{0, 0, 0}}, {{0, 1, 0}}, {{1, 0, 0}}}, a),
        MakePrim({{{0, 0, 0}}, {{0, 1, 0}}, {{1, 0, 0}}}, b),
        MakePrim({{{0, 0, 0}}, {{0, 1, 0}}, {{1, 0, 0}}}, a),
    }));
    // Materials are listed in first-use order with the repeat of a dropped.
    EXPECT_EQ(mesh->GetMaterials(), (std::vector<Material*>{a, b}));
    mesh->SortPrims();
    // With a, b, a, grouping the two a prims in either order makes some neighbouring pair share a
    // material.
    EXPECT_TRUE(mesh->prims[0]->material == mesh->prims[1]->material ||
                mesh->prims[1]->material == mesh->prims[2]->material);
    mesh->SetVertexColor(0x80112233u);
    MeshVertices vertices(mesh->prims[2], false);
    // SetVertexColor reaches every prim, the last one included.
    EXPECT_EQ(vertices.Diffuse(1), 0x80112233u);
}

TEST_F(qMeshTest, DebugLinesAreWhiteLineListsDrawnWithoutFog)
{
    RecordingDevice recorder(device);
    auto* material = new Material();
    std::unique_ptr<qMesh> mesh(MeshOf({MakePrim({{{0, 0, 0}}, {{0, 1, 0}}, {{1, 0, 0}}}, material)}));
    mesh->ComputeBounds();
    mesh->ComputeNormals();
    // Fog is switched on and a material is set beforehand, so the checks show lines drawn without
    // fog and the fog state restored afterwards.
    recorder.SetFogEnable(true);
    recorder.SetMaterial(material);

    struct Case {
        const char* name;
        std::uint8_t box, face, vertex;
        int lineVertices;
    };
    const Case cases[] = {
        {"none", 0, 0, 0, 0},
        {"box", 1, 0, 0, 24},
        {"face normal", 0, 1, 0, 2},
        {"vertex normals", 0, 0, 1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.userDraws.clear();
        recorder.primDraws.clear();
        mesh->showBox = c.box;
        mesh->showFaceNormals = c.face;
        mesh->showVertexNormals = c.vertex;
        mesh->Draw(&recorder);
        EXPECT_EQ(recorder.primDraws.size(), 1u);
        if (c.lineVertices == 0) {
            EXPECT_TRUE(recorder.userDraws.empty());
            continue;
        }
        ASSERT_EQ(recorder.userDraws.size(), 1u);
        const RecordingDevice::UserDraw& lines = recorder.userDraws[0];
        EXPECT_EQ(lines.primitiveType, PrimLineList);
        EXPECT_EQ(lines.vertexCount, c.lineVertices);
        EXPECT_EQ(lines.Word(0, lines.layout.offsets[VertexLayout::Diffuse]), 0xFFFFFFFFu);
        EXPECT_FALSE(lines.fog);
        EXPECT_TRUE(recorder.GetFogEnable());
        EXPECT_EQ(recorder.GetMaterial(), nullptr);
    }
    // The face normal starts at the centre and is the unnormalised cross product.
    mesh->showBox = mesh->showVertexNormals = 0;
    mesh->showFaceNormals = 1;
    recorder.userDraws.clear();
    mesh->Draw(&recorder);
    const RecordingDevice::UserDraw& lines = recorder.userDraws[0];
    // Float reads the vertex's x, y and z at byte offsets 0, 4 and 8. The line starts at the
    // centroid (1/3, 1/3, 0) and ends one cross product further on: edges (0,1,0) and (1,0,0) give
    // (0,0,-1).
    ExpectNear(Vector3(lines.Float(0, 0), lines.Float(0, 4), lines.Float(0, 8)), Vector3(1.0f / 3, 1.0f / 3, 0));
    ExpectNear(Vector3(lines.Float(1, 0), lines.Float(1, 4), lines.Float(1, 8)), Vector3(1.0f / 3, 1.0f / 3, -1));
}

TEST(PositionSums, GrowBeyondTheirExpectedSizeAndKeepEveryPositionsSum)
{
    // An expected size of 1 with 100 distinct positions forces the table to grow while keeping
    // every sum.
    PositionSums sums(1);
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 100; ++i)
            sums.Add(Vector3(float(i), i % 2 ? -0.0f : 0.0f, 0.5f), Vector3(1.0f, float(round), float(i)));
    for (int i = 0; i < 100; ++i) {
        const Vector3* sum = sums.Find(Vector3(float(i), 0.0f, 0.5f)); // -0 and +0 are one position
        ASSERT_NE(sum, nullptr) << i;
        // Three rounds add x 1 + 1 + 1 = 3, y 0 + 1 + 2 = 3 and z 3i. Odd i were added with -0 and
        // are found with +0.
        EXPECT_EQ(*sum, Vector3(3.0f, 3.0f, 3.0f * float(i))) << i;
    }
    // Positions never added, including one differing only in z, are not found.
    EXPECT_EQ(sums.Find(Vector3(100.0f, 0.0f, 0.5f)), nullptr);
    EXPECT_EQ(sums.Find(Vector3(0.0f, 0.0f, 0.25f)), nullptr);
}
