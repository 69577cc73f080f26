/*
 * Finds contact points between an oriented box and triangles given to it in the box's frame. Begin
 * derives from the 16 points set by SetBox the eight corner-to-corner sweeps, the oriented box and
 * the edge sampling step. AddTriangle fills a fixed list, and Run consumes that list. Run tests
 * each triangle facing against the move in two ways: by sampling the triangle's edges inside the
 * box, and by crossing the sweeps through its plane. Contacts go into fixed arrays, and a contact
 * is kept only by raising contactCount. Terrain triangles count only while the box is tilted.
 */
#include "physics/BoxContacts.h"

#include <algorithm>
#include <cmath>

namespace {

// The corners whose sweeps are tried, in order; terrain uses sweeps 0, 2, 4 and 7 only.
constexpr int kSweepCorners[8] = {0, 2, 4, 7, 1, 3, 6, 5};
// Indexed by sweep, not by corner: the true entries are the sweeps from corners 0, 4, 1 and 5.
constexpr bool kTerrainSweep[8] = {true, false, true, false, true, false, false, true};

Vector3d ToDouble(const Vector3& v) { return {v.x, v.y, v.z}; }
Vector3 ToFloat(const Vector3d& v) { return {float(v.x), float(v.y), float(v.z)}; }

} // namespace

BoxContacts::BoxContacts()
{
    // The list is allocated once at full capacity. Count, not the vector's size, tells how many
    // triangles are in use.
    triangles.resize(kCollisionTriangleCapacity);
}

void BoxContacts::SetBox(const Vector3 corners[16])
{
    // Begin reads the first eight points as the sweep ends and the last eight as their starts.
    std::copy(corners, corners + 16, description);
}

void BoxContacts::Begin(const Vector3& sizes)
{
    // A new move empties the triangle list but leaves contactCount as it is.
    count = 0;
    transform.SetIdentity();
    for (int i = 0; i < 8; ++i) {
        const int corner = kSweepCorners[i];
        sweepStart[i] = description[corner + 8];
        sweepEnd[i] = description[corner];
    }
    // With an owner matrix, each axis is the first three of a group of four doubles (elements 0-2,
    // 4-6, 8-10); without one, the world axes are used. Each extent is half the size, so a size of
    // 4 gives 2.
    for (int axis = 0; axis < 3; ++axis) {
        box.axes[axis] = owner ? Vector3d(owner[4 * axis], owner[4 * axis + 1], owner[4 * axis + 2])
                               : Vector3d(axis == 0, axis == 1, axis == 2);
        box.extents[axis] = 0.5 * double(sizes[axis]);
    }
    // Points 0 and 7 are taken as opposite corners. Edges are sampled at a quarter of that
    // diagonal, so a diagonal of 8 gives a step of 2.
    box.centre = (ToDouble(description[0]) + ToDouble(description[7])) * 0.5;
    sampleStep = 0.25f * description[0].Distance(description[7]);

    // The box counts as tilted when the unit direction from point 2 to point 0 has y below 0.5,
    // meaning it leans more than 60 degrees from the y axis.
    Vector3 tilt = description[0] - description[2];
    tilt.Normalize();
    tilted = tilt.y < 0.5f;
}

bool BoxContacts::AddTriangle(const Vector3& v0, const Vector3& v1, const Vector3& v2, const Vector3& velocity,
                              bool terrain)
{
    // False tells the caller the list is full, so it stops adding triangles.
    if (count >= kCollisionTriangleCapacity)
        return false;
    // An upright box never tests terrain: the wheels stand on it. Such triangles take no room.
    if (terrain && !tilted)
        return true;
    // Vertices are moved by the transform the caller last set, which is identity after Begin.
    triangles[std::size_t(count)].Set(transform.TransformPoint(v0), transform.TransformPoint(v1),
                                      transform.TransformPoint(v2), terrain);
    ++count;
    return true;
}

// Write only fills the slot at contactCount. The caller keeps it by raising the count; otherwise
// the next write overwrites it.
bool BoxContacts::Write(const Vector3& point, const Vector3& normal, float depth, float value)
{
    // The list is fixed; contacts beyond it are dropped rather than written past its end.
    if (contactCount >= kContactCapacity)
        return false;
    points[contactCount] = point;
    normals[contactCount] = normal;
    depths[contactCount] = depth;
    values[contactCount] = value;
    return true;
}

void BoxContacts::EdgeSamples(const CollisionTriangle& triangle)
{
    // Only the deepest inside sample over all three edges becomes a contact, so a triangle adds at
    // most one contact here.
    double bestDepth = -1.0;
    Vector3d bestPoint, bestNormal;
    // Only samples within the box's bounding sphere can lie inside it; the ones skipped here are
    // the same samples the full walk would have found outside.
    const double reach =
        std::sqrt(box.extents[0] * box.extents[0] + box.extents[1] * box.extents[1] + box.extents[2] * box.extents[2]);
    for (int e = 0; e < 3; ++e) {
        const Vector3d start = ToDouble(triangle.v[e]);
        const Vector3d edge = ToDouble(triangle.v[(e + 1) % 3]) - start;
        const double length = Length(edge);
        long first = 0;
        long last = 0;
        const double step = sampleStep;
        Vector3d direction;
        // An edge no longer than one step, or a zero step, keeps first = last = 0 and tests only
        // its start vertex.
        if (length > step && step > 0.0) {
            direction = edge / length;
            const double along = Dot(box.centre - start, direction);
            const double limit = std::floor(length / step);
            // The window covers the sample indices within reach of the centre's projection,
            // widened by one on each side. For example, with step 1, length 10, along 5 and reach
            // 2, it runs from 2 to 8. A box past either end of the edge makes first exceed last,
            // and nothing is tested.
            first = long(std::clamp(std::ceil((along - reach) / step) - 1.0, 0.0, limit + 1.0));
            last = long(std::clamp(std::floor((along + reach) / step) + 1.0, -1.0, limit));
        }
        for (long k = first; k <= last; ++k) {
            // Each sample is rounded to float precision, the precision the contact is written in.
            const Vector3d sample = ToDouble(ToFloat(start + direction * (double(k) * step)));
            Vector3d normal;
            double depth = 0.0;
            if (PointInOrientedBox(sample, box, normal, depth) != 0 && depth > bestDepth) {
                bestDepth = depth;
                bestPoint = sample;
                bestNormal = normal;
            }
        }
    }
    // The contact carries the reversed box normal and uses the triangle's constant as its value.
    if (bestDepth > -1.0 && Write(ToFloat(bestPoint), ToFloat(-bestNormal), float(bestDepth), triangle.constant))
        ++contactCount;
}

void BoxContacts::Sweeps(const CollisionTriangle& triangle)
{
    for (int i = 0; i < 8; ++i) {
        // Terrain triangles are tried only with the four sweeps that kTerrainSweep marks.
        if (triangle.terrain && !kTerrainSweep[i])
            continue;
        const Vector3 d = sweepEnd[i] - sweepStart[i];
        float t = 0.0f;
        if (!SegmentCrossesPlane(sweepStart[i], d, triangle, t))
            continue;
        const Vector3 x = sweepStart[i] + d * t;
        if (!PointInProjectedTriangle(x, triangle))
            continue;
        // Depth is the part of the sweep past the crossing. For example, a sweep of length 4
        // crossing at t = 0.25 gives 3. Once the arrays are full, no more sweeps are tried.
        if (!Write(x, triangle.unitNormal, d.Length() - (d * t).Length(), triangle.constant))
            return;
        // Only contacts on the leading side of the box count; a trailing one is overwritten.
        const Vector3d offset = ToDouble(x) - box.centre;
        if (Dot(offset, ToDouble(moveVelocity)) >= 0.0)
            ++contactCount;
    }
}

int BoxContacts::Run()
{
    for (int i = 0; i < count; ++i) {
        const CollisionTriangle& triangle = triangles[std::size_t(i)];
        // Triangles whose normal has a positive dot with the move face away and are skipped. A
        // triangle at right angles to the move is still tested.
        if (triangle.unitNormal.Dot(moveVelocity) > 0.0f)
            continue;
        if (triangle.terrain && !tilted)
            continue;
        EdgeSamples(triangle);
        Sweeps(triangle);
    }
    // Contacts stay for the caller to read after the triangle list is emptied.
    count = 0;
    return contactCount;
}

// Solves n·(s + d·t) = n·v0 for t. A zero segment, a zero normal or a segment parallel to the
// plane gives no crossing. For example, s.y = 2, d.y = -4 and the plane y = 0 give t = 0.5, which
// counts only because it lies within [0, 1].
bool SegmentCrossesPlane(const Vector3& s, const Vector3& d, const CollisionTriangle& triangle, float& t)
{
    const Vector3& n = triangle.unitNormal;
    const float along = d.Dot(n);
    if (d == Vector3() || n == Vector3() || along == 0.0f)
        return false;
    t = (n.Dot(triangle.v[0]) - n.Dot(s)) / along;
    return t >= 0.0f && t <= 1.0f;
}

bool PointInProjectedTriangle(const Vector3& x, const CollisionTriangle& triangle)
{
    // Drops the axis of the normal's largest component, with ties going to the earlier axis. Then,
    // for each edge, x must lie on the side of the opposite vertex or within 0.02 of the edge's
    // line.
    constexpr float kTolerance = 0.02f;
    const Vector3& n = triangle.unitNormal;
    int dropped = 0;
    if (std::fabs(n.y) > std::fabs(n.x))
        dropped = 1;
    if (std::fabs(n.z) > std::fabs(n[dropped]))
        dropped = 2;
    // The kept axes are in increasing order: dropping 0 keeps 1 and 2, dropping 1 keeps 0 and 2,
    // and dropping 2 keeps 0 and 1.
    const int axisA = dropped == 0 ? 1 : 0;
    const int axisB = dropped == 2 ? 1 : 2;

    for (int e = 0; e < 3; ++e) {
        const Vector3& a = triangle.v[e];
        const Vector3& b = triangle.v[(e + 1) % 3];
        const Vector3& reference = triangle.v[(e + 2) % 3];
        float referenceOffset = 0.0f;
        float offset = 0.0f;
        bool sameSide = false;
        // An edge with no extent along axisA is vertical in the projection, so sides are compared
        // along axisA alone. Otherwise the offset is measured along axisB from the edge's line.
        if (a[axisA] == b[axisA]) {
            referenceOffset = reference[axisA] - a[axisA];
            offset = x[axisA] - a[axisA];
            sameSide = (reference[axisA] < a[axisA]) == (x[axisA] < a[axisA]);
        } else {
            const float slope = (b[axisB] - a[axisB]) / (b[axisA] - a[axisA]);
            referenceOffset = a[axisB] + slope * (reference[axisA] - a[axisA]) - reference[axisB];
            offset = a[axisB] + slope * (x[axisA] - a[axisA]) - x[axisB];
            sameSide = (referenceOffset < 0.0f) == (offset < 0.0f);
        }
        // A triangle whose opposite vertex lies within 0.02 of an edge's line is thin in this
        // projection and contains no point.
        if (std::fabs(referenceOffset) < kTolerance)
            return false;
        if (!(std::fabs(offset) < kTolerance || sameSide))
            return false;
    }
    return true;
}
