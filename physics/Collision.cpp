/*
 * Moves one body, an ellipsoid or a box, through the scene for one step. A single shared
 * CollisionQuery holds the settings passed through the CollisionSet functions. Each move places
 * the body in its frame, gathers the nearby terrain cells and object meshes into the shape's
 * triangle sink, then asks that sink for the result. An ellipsoid slides or stops and reports its
 * new position. A box stays where it is and only collects contacts, which CollisionGetContacts
 * reads. The settings come first, then CollisionSetMove, then CollisionMove.
 */
#include "physics/Collision.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/mesh/MeshNode.h"
#include "engine/mesh/qMesh.h"
#include "engine/octree/OctreeMesh.h"

namespace {

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A zero on any axis fails as well as a value that is not a number.
bool PositiveFinite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && v.x > 0.0f && v.y > 0.0f &&
           v.z > 0.0f;
}

// The box of a world-space box seen from a frame (corners transformed, then bounded).
BoundingBox TransformedBox(const BoundingBox& box, const Matrix4& transform)
{
    BoundingBox out;
    for (int corner = 0; corner < 8; ++corner) {
        // Bits 0, 1 and 2 of the index pick max or min on x, y and z. For example, 5 (binary 101)
        // is (max.x, min.y, max.z).
        const Vector3 p(corner & 1 ? box.max.x : box.min.x, corner & 2 ? box.max.y : box.min.y,
                        corner & 4 ? box.max.z : box.min.z);
        out.AddTransformedPoint(p, transform);
    }
    return out;
}

} // namespace

CollisionObject CollisionObjectOf(const MeshNode& node, const MapObject* owner)
{
    CollisionObject object;
    object.object = owner;
    object.world = node.world;
    object.mesh = node.GetMesh();
    // A hidden object is skipped by GatherScene unless it is marked to always collide.
    object.hidden = !node.visible;
    return object;
}

CollisionQuery& CollisionQuery::Instance()
{
    // One instance serves every call, so settings persist from one move to the next.
    static CollisionQuery query;
    return query;
}

void CollisionQuery::SetMove(float x, float y, float z, const float newOrientation[9], float vx, float vy, float vz)
{
    start = Vector3(x, y, z);
    // A null orientation keeps the previous one.
    if (newOrientation)
        std::memcpy(orientation, newOrientation, sizeof(orientation));
    velocity = Vector3(vx, vy, vz);
    // Each new move clears the box contacts, so GetContacts reports only the latest box run.
    box.ClearContacts();
}

bool CollisionQuery::Begin()
{
    // With the sink cleared, a move rejected here leaves Finish returning the start position.
    slideExhausted = false;
    sink = nullptr;
    // A body without size (or with a size that is not a number) cannot be placed, nor can a move
    // that is not a number: it stays put.
    if (!PositiveFinite(ShapeSizes()) || !Finite(start) || !Finite(velocity))
        return false;
    if (shape == ShapeEllipsoid) {
        // The nine values are the frame's rows and the start is its translation. toFrame is the
        // inverse, and a matrix that cannot be inverted cancels the move.
        fromFrame = Matrix4(Vector4(orientation[0], orientation[1], orientation[2], 0.0f),
                            Vector4(orientation[3], orientation[4], orientation[5], 0.0f),
                            Vector4(orientation[6], orientation[7], orientation[8], 0.0f), Vector4(start, 1.0f));
        toFrame = fromFrame;
        if (!toFrame.Invert())
            return false;
        // The rows are the mover's axes, so the components along them are the frame's.
        const Matrix3 axes = Matrix3().FromMatrix4(fromFrame);
        frameVelocity = axes.Transpose().Transform(velocity);
        // The ellipsoid gets the world up direction in its own frame and starts at the origin,
        // because the frame already carries the start.
        ellipsoid.Begin(radii, toFrame.TransformDirection(Vector3(0.0f, 1.0f, 0.0f)));
        ellipsoid.SetMove(Vector3(), frameVelocity);
        ellipsoid.SetTransform(toFrame);
        sink = &ellipsoid;
        return true;
    }
    if (shape == ShapeBox) {
        // A box works in world space: both frames are identity and the velocity passes through
        // unchanged.
        toFrame.SetIdentity();
        fromFrame.SetIdentity();
        frameVelocity = velocity;
        box.Begin(boxSizes);
        box.SetMove(velocity);
        sink = &box;
        return true;
    }
    // Any other shape value makes no move.
    return false;
}

void CollisionQuery::GatherScene(CollisionTriangleSink& target, const MapObject* ignored)
{
    // Without a scene, no triangles are gathered and nothing blocks the move.
    if (!scene)
        return;
    const float moveLength = velocity.Length();
    const float extent = LargestExtent();

    int rows = 0, columns = 0;
    float cellSize = 0.0f;
    // Terrain is read only when the scene reports a grid with a finite, positive cell size.
    if (scene->GetTerrainGrid(rows, columns, cellSize) && cellSize > 0.0f && std::isfinite(cellSize)) {
        const Vector3 end = start + velocity;
        int row = 0, column = 0;
        // The cell search is centred on the end of the move, not its start.
        scene->WorldToCell(end.x, end.z, row, column);
        // The reach counts the body's size as well as the move, so a body near a cell border still
        // meets the next cell's triangles.
        const double reach = std::min(std::trunc(double(moveLength + extent) / double(cellSize)),
                                      double(std::max(rows, columns)) + 1.0);
        // A reach that is not finite falls back to the larger grid dimension plus one. For
        // example, a move of 3 and an extent of 2 over cells of 2 give trunc(2.5) = 2 cells.
        const int cells = std::isfinite(reach) ? int(reach) : std::max(rows, columns) + 1;
        // Wide arithmetic: a cell far off the grid must not wrap around into it.
        const auto clampTo = [](long long value, int count) { return int(std::clamp<long long>(value, -1, count)); };
        // Rows and columns from cells + 1 below the end cell to cells + 1 above it are scanned,
        // within the grid. For example, row 10 with 2 cells scans 7 to 13. An end cell far off the
        // grid gives first after last, so nothing is scanned.
        const int rowFirst = std::max(0, clampTo(static_cast<long long>(row) - cells - 1, rows));
        const int rowLast = std::min(rows - 1, clampTo(static_cast<long long>(row) + cells + 1, rows));
        const int columnFirst = std::max(0, clampTo(static_cast<long long>(column) - cells - 1, columns));
        const int columnLast = std::min(columns - 1, clampTo(static_cast<long long>(column) + cells + 1, columns));
        // Terrain corners are in world coordinates, so only the world-to-frame matrix applies.
        target.SetTransform(toFrame);
        for (int r = rowFirst; r <= rowLast; ++r)
            for (int c = columnFirst; c <= columnLast; ++c) {
                if (!IsOpaqueMaterial(scene->GetCellMaterial(r, c)))
                    continue;
                Vector3 corners[6];
                scene->GetCellTriangles(r, c, corners);
                // Each cell gives two triangles from its six corners. A full sink ends the whole
                // gathering, objects included.
                if (!target.AddTriangle(corners[0], corners[1], corners[2], frameVelocity, true) ||
                    !target.AddTriangle(corners[3], corners[4], corners[5], frameVelocity, true))
                    return;
            }
    }

    objects.clear();
    // Objects are sought within the move length plus the body's largest extent of the start.
    scene->GatherObjectsInRadius(start, moveLength + extent, objects);
    BoundingBox region;
    // The region around the start and end of the move, grown by the extent on every side, limits
    // what octree meshes yield.
    region.AddPoint(start);
    region.AddPoint(start + velocity);
    region.min -= Vector3(extent, extent, extent);
    region.max += Vector3(extent, extent, extent);
    for (const CollisionObject& object : objects) {
        // An object equal to ignored, one marked noCollision, or a hidden one not marked
        // alwaysCollide is skipped.
        if ((ignored && object.object == ignored) || object.noCollision || (object.hidden && !object.alwaysCollide))
            continue;
        qMesh* mesh = object.collisionMesh ? object.collisionMesh : object.mesh;
        if (!mesh)
            continue;
        // Mesh vertices are in the object's space, so the sink gets the object's world matrix
        // combined with toFrame.
        target.SetTransform(object.world * toFrame);
        const BoundingBox* meshRegion = nullptr;
        BoundingBox local;
        // Only an octree mesh gets the region, moved into the object's space. If the world matrix
        // cannot be inverted, the mesh is read without a region.
        if (dynamic_cast<OctreeMesh*>(mesh)) {
            Matrix4 toObject = object.world;
            if (toObject.Invert()) {
                local = TransformedBox(region, toObject);
                meshRegion = &local;
            }
        }
        // A false from the gatherer stops the walk over the remaining objects.
        if (!gatherer.AddMesh(*mesh, object.alphaList, frameVelocity, target, meshRegion))
            break;
    }
    // The list is emptied again so no objects are held between moves.
    objects.clear();
}

void CollisionQuery::Finish(Vector3* outPosition, float outOrientation[9])
{
    // Without a matching sink and response, the position returned is the start.
    Vector3 position = start;
    if (shape == ShapeEllipsoid && sink == &ellipsoid) {
        if (response == ResponseSlide) {
            // The ellipsoid's result is in its frame and is taken back to world space. Only the
            // slide response reports exhaustion.
            position = fromFrame.TransformPoint(ellipsoid.Slide());
            slideExhausted = ellipsoid.SlideExhausted();
        } else if (response == ResponseStop) {
            position = fromFrame.TransformPoint(ellipsoid.Stop());
        }
    } else if (shape == ShapeBox && sink == &box && response == ResponseBoxContacts) {
        // A box is not moved: Run only fills the contacts, and the position stays at the start.
        box.Run();
    }
    // Both sinks drop their triangles so none carry over to the next move.
    ellipsoid.ClearTriangles();
    box.ClearTriangles();
    if (outPosition)
        *outPosition = position;
    if (outOrientation)
        std::memcpy(outOrientation, orientation, sizeof(orientation));
}

void CollisionQuery::Move(Vector3* outPosition, float outOrientation[9], const MapObject* ignored)
{
    // Finish runs even when Begin fails, so the outputs then receive the start.
    if (Begin())
        GatherScene(*sink, ignored);
    Finish(outPosition, outOrientation);
}

void CollisionQuery::MoveThrough(Vector3* outPosition, float outOrientation[9], const TriangleFeed& feed)
{
    // The caller's feed supplies the triangles instead of the scene; an empty feed gathers
    // nothing.
    if (Begin() && feed)
        feed(*sink, frameVelocity);
    Finish(outPosition, outOrientation);
}

bool CollisionQuery::GetContacts(Vector3** normals, float** values, float** depths, Vector3** points, int* count)
{
    // Nothing is reported unless the latest box run kept a contact. The pointers lead into the
    // box's own arrays, which the next SetMove empties.
    if (box.ContactCount() <= 0)
        return false;
    if (normals)
        *normals = box.Normals();
    if (values)
        *values = box.Values();
    if (depths)
        *depths = box.Depths();
    if (points)
        *points = box.Points();
    if (count)
        *count = box.ContactCount();
    return true;
}

// Each of these functions forwards to the single shared query.
void CollisionSetScene(CollisionScene* scene) { CollisionQuery::Instance().SetScene(scene); }
void CollisionSetMode(int shape, int response) { CollisionQuery::Instance().SetMode(shape, response); }
void CollisionSetEllipsoid(float radiusX, float radiusY, float radiusZ)
{
    CollisionQuery::Instance().SetEllipsoid(radiusX, radiusY, radiusZ);
}
void CollisionSetBoxSizes(float sizeX, float sizeY, float sizeZ)
{
    CollisionQuery::Instance().SetBoxSizes(sizeX, sizeY, sizeZ);
}
void CollisionSetBox(const Vector3 corners[16]) { CollisionQuery::Instance().SetBox(corners); }
void CollisionSetBoxOwner(const double* worldMatrix) { CollisionQuery::Instance().SetBoxOwner(worldMatrix); }
void CollisionSetMove(float x, float y, float z, const float orientation[9], float velocityX, float velocityY,
                      float velocityZ)
{
    CollisionQuery::Instance().SetMove(x, y, z, orientation, velocityX, velocityY, velocityZ);
}
void CollisionMove(Vector3* outPosition, float outOrientation[9], const MapObject* ignored)
{
    CollisionQuery::Instance().Move(outPosition, outOrientation, ignored);
}
bool CollisionGetContacts(Vector3** normals, float** values, float** depths, Vector3** points, int* count)
{
    return CollisionQuery::Instance().GetContacts(normals, values, depths, points, count);
}
bool CollisionSlideExhausted() { return CollisionQuery::Instance().SlideExhausted(); }
