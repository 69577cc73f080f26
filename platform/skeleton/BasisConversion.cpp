/*
 * Moves a loaded skeleton file into another basis made of a uniform scale and a rotation or
 * mirror. ComputeBasisConversion builds the matrix from three axis vectors and inverts it through
 * its transpose. TransformFile then passes every bone pose, vertex, bone box and animation key
 * through one Converter, which works out once the form each kind of value needs: the matrix for
 * points, its inverse transpose for normals, a signed axis map for quaternions and weights for
 * scales. The file is changed in place, and the finiteness check runs only after all of it has
 * been rewritten.
 */
#include "platform/skeleton/BasisConversion.h"

#include <algorithm>
#include <cmath>

namespace platform::skeleton {

namespace {

// Cofactor expansion along the first row; only its sign is used, to tell whether the conversion
// mirrors.
float Determinant(const Matrix3& m)
{
    return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) - m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
           m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

// Puts a 3x3 linear part into a Matrix4 through SetRotation, so it can multiply the file's 4x4
// bone matrices.
Matrix4 Expand(const Matrix3& m)
{
    Matrix4 r;
    r.SetRotation(m);
    return r;
}

// Holds the conversion in each form a kind of value needs, worked out once per file, so each
// vertex or key then costs one matrix-vector product.
class Converter {
public:
    explicit Converter(const BasisConversion& c)
        : linear(c.linear), inverseLinear(c.inverseLinear), linear4(Expand(c.linear)),
          inverseLinear4(Expand(c.inverseLinear)), normalMatrix(c.inverseLinear.Transpose()),
          mirrors(Determinant(c.linear) < 0.0f)
    {
        // The conversion is s Q with Q orthogonal, so a rotation matrix M goes to Q^T M Q: the
        // same angle about the axis n x Q, turned round when Q mirrors. A quaternion's axis part
        // goes the same way and its angle part stays, with no round trip through a matrix. The
        // rows of s Q are each s long.
        const float scale = std::sqrt(c.linear(0, 0) * c.linear(0, 0) + c.linear(0, 1) * c.linear(0, 1) +
                                      c.linear(0, 2) * c.linear(0, 2));
        // For the engine basis (rows of length 0.1, determinant -0.001) factor is -10, and axisMap
        // becomes diag(-1, -1, 1): an axis (x, y, z) goes to (-x, -y, z), which is the mirrored
        // axis (x, y, -z) negated because a mirror reverses the turn. A zero scale gives a zero
        // map.
        const float factor = scale > 0.0f ? (mirrors ? -1.0f : 1.0f) / scale : 0.0f;
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col)
                axisMap(r, col) = c.linear(r, col) * factor;
        // scaleWeights[i][k] is the coefficient of s_k in diagonal entry i; for the engine basis
        // it is the identity (10 x 0.1 and -10 x -0.1), so scales pass through unchanged.
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                scaleWeights[i][k] = c.inverseLinear(i, k) * c.linear(k, i);
    }

    Vector3 Point(const Vector3& p) const { return linear.Transform(p); }

    // Normals go through the inverse transpose, which also divides them by the scale (engine: (0,
    // 0, 1) becomes (0, 0, -10)), so the result is brought back to unit length.
    Vector3 Normal(const Vector3& n) const
    {
        Vector3 r = normalMatrix.Transform(n);
        return r.Normalize();
    }

    // Row vectors: a new-basis point is taken back by inverseLinear, through m, then forward by
    // linear, so a bone matrix keeps its meaning between points of the new basis.
    Matrix4 Conjugate(const Matrix4& m) const { return inverseLinear4 * m * linear4; }

    Quaternion Rotation(const Quaternion& q) const
    {
        // Only the axis part is mapped; the scalar part w stays, as a change of basis keeps the
        // angle of a turn.
        const Vector3 axis = axisMap.Transform(Vector3(q.x, q.y, q.z));
        Quaternion result(axis.x, axis.y, axis.z, q.w);
        // Keep the sign of the original, so neighbouring keys stay on one side.
        if (result.x * q.x + result.y * q.y + result.z * q.z + result.w * q.w < 0.0f)
            result = Quaternion(-result.x, -result.y, -result.z, -result.w);
        return result;
    }

    // The diagonal of inverseLinear * diag(s) * linear.
    Vector3 Scale(const Vector3& s) const
    {
        const float d[3] = {s.x, s.y, s.z};
        float r[3];
        for (int i = 0; i < 3; ++i)
            r[i] = scaleWeights[i][0] * d[0] + scaleWeights[i][1] * d[1] + scaleWeights[i][2] * d[2];
        return Vector3(r[0], r[1], r[2]);
    }

    Transform Local(const Transform& t) const
    {
        Transform r;
        r.translation = Point(t.translation);
        r.rotation = Rotation(t.rotation);
        r.scale = Scale(t.scale);
        return r;
    }

    // All eight corners are moved, not just the two extremes, because a mirror swaps them (engine:
    // z from -1..2 becomes -0.2..0.1) and the bounds must be taken again.
    void Box(Vector3& boxMin, Vector3& boxMax) const
    {
        Vector3 lo(3.4e38f, 3.4e38f, 3.4e38f);
        Vector3 hi(-3.4e38f, -3.4e38f, -3.4e38f);
        // Bits 0, 1 and 2 of corner choose the x, y and z end, giving every combination once.
        for (int corner = 0; corner < 8; ++corner) {
            const Vector3 p((corner & 1) ? boxMax.x : boxMin.x, (corner & 2) ? boxMax.y : boxMin.y,
                            (corner & 4) ? boxMax.z : boxMin.z);
            const Vector3 q = Point(p);
            lo = Vector3(std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z));
            hi = Vector3(std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z));
        }
        boxMin = lo;
        boxMax = hi;
    }

    // Works through whole keys of components values; only four-value keys are rewritten, as
    // quaternions, and a trailing partial key is left as it is.
    void Keys(Curve& curve, int components) const
    {
        for (std::size_t i = 0; i + static_cast<std::size_t>(components) <= curve.values.size();
             i += static_cast<std::size_t>(components)) {
            float* v = &curve.values[i];
            if (components == 4) {
                const Quaternion q = Rotation(Quaternion(v[0], v[1], v[2], v[3]));
                v[0] = q.x; v[1] = q.y; v[2] = q.z; v[3] = q.w;
            }
        }
    }

    // Each whole three-value key is either mapped as a scale or moved as a point; the conversion
    // is linear, so translation keys need nothing more.
    void Vectors(Curve& curve, bool isScale) const
    {
        for (std::size_t i = 0; i + 3 <= curve.values.size(); i += 3) {
            float* v = &curve.values[i];
            const Vector3 r = isScale ? Scale(Vector3(v[0], v[1], v[2])) : Point(Vector3(v[0], v[1], v[2]));
            v[0] = r.x; v[1] = r.y; v[2] = r.z;
        }
    }

    bool Mirrors() const { return mirrors; }

private:
    Matrix3 linear;
    Matrix3 inverseLinear;
    Matrix4 linear4;
    Matrix4 inverseLinear4;
    Matrix3 normalMatrix;
    bool mirrors;
    Matrix3 axisMap;
    float scaleWeights[3][3];
};

} // namespace

// The axis vectors become the rows of linear. Up and back must have the squared length of right,
// and all three must be pairwise perpendicular, each within 1e-4 of the scale squared; the engine
// axes (length 0.1) allow an error of 1e-6.
bool ComputeBasisConversion(const Vector3& right, const Vector3& up, const Vector3& back, BasisConversion& out)
{
    const float scale = right.Length();
    // The negated comparison also rejects NaN.
    if (!(scale > 0.0f) || !std::isfinite(scale))
        return false;
    const float tolerance = 1e-4f * scale * scale;
    if (std::fabs(up.LengthSquared() - scale * scale) > tolerance ||
        std::fabs(back.LengthSquared() - scale * scale) > tolerance || std::fabs(Dot(right, up)) > tolerance ||
        std::fabs(Dot(right, back)) > tolerance || std::fabs(Dot(up, back)) > tolerance)
        return false;
    Matrix3 m;
    const Vector3 rows[3] = {right, up, back};
    for (int r = 0; r < 3; ++r) {
        m(r, 0) = rows[r].x;
        m(r, 1) = rows[r].y;
        m(r, 2) = rows[r].z;
    }
    out.linear = m;
    // An orthogonal basis scaled by s inverts as its transpose over s squared.
    out.inverseLinear = m.Transpose();
    // Engine example: the transpose diag(0.1, 0.1, -0.1) divided by 0.01 gives diag(10, 10, -10).
    for (float& v : out.inverseLinear.m)
        v /= scale * scale;
    return true;
}

BasisConversion EngineBasisConversion()
{
    BasisConversion c;
    // The result is not looked at: these three axes are equal in length and perpendicular, so the
    // call succeeds.
    ComputeBasisConversion(Vector3(0.1f, 0.0f, 0.0f), Vector3(0.0f, 0.1f, 0.0f), Vector3(0.0f, 0.0f, -0.1f), c);
    return c;
}

namespace {

bool Finite(float value) { return std::isfinite(value); }
bool Finite(const Vector3& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
bool Finite(const Quaternion& q) { return Finite(q.x) && Finite(q.y) && Finite(q.z) && Finite(q.w); }
bool Finite(const Transform& t) { return Finite(t.translation) && Finite(t.rotation) && Finite(t.scale); }
bool Finite(const Matrix4& m)
{
    for (float value : m.m)
        if (!Finite(value))
            return false;
    return true;
}
bool Finite(const Curve& curve)
{
    for (float value : curve.values)
        if (!Finite(value))
            return false;
    return true;
}

// Whether every value the conversion writes is finite.
bool AllFinite(const File& file)
{
    for (const Skeleton& skeleton : file.skeletons)
        for (const Bone& bone : skeleton.bones)
            if (!Finite(bone.rest) || !Finite(bone.inverseWorld))
                return false;
    for (const Mesh& mesh : file.meshes) {
        for (const MeshVertex& v : mesh.vertices)
            if (!Finite(v.position) || !Finite(v.normal))
                return false;
        for (const MeshBone& bone : mesh.bones)
            if (!Finite(bone.boxMin) || !Finite(bone.boxMax))
                return false;
    }
    for (const Animation& animation : file.animations)
        for (const BoneTrack& track : animation.tracks)
            if (!Finite(track.constant) || !Finite(track.translation) || !Finite(track.rotation) || !Finite(track.scale))
                return false;
    return true;
}

} // namespace

// Every value is rewritten before the check, so a false result leaves the whole file in the new
// basis with infinities in it.
bool TransformFile(File& file, const BasisConversion& conversion)
{
    const Converter c(conversion);
    for (Skeleton& skeleton : file.skeletons) {
        for (Bone& bone : skeleton.bones) {
            bone.rest = c.Local(bone.rest);
            bone.inverseWorld = c.Conjugate(bone.inverseWorld);
        }
    }
    for (Mesh& mesh : file.meshes) {
        for (MeshVertex& v : mesh.vertices) {
            v.position = c.Point(v.position);
            v.normal = c.Normal(v.normal);
        }
        // Swapping the second and third index of each triangle reverses its winding; one or two
        // indices left over at the end are not touched.
        if (c.Mirrors()) {
            for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
                std::swap(mesh.indices[i + 1], mesh.indices[i + 2]);
        }
        for (MeshBone& bone : mesh.bones)
            c.Box(bone.boxMin, bone.boxMax);
    }
    for (Animation& animation : file.animations) {
        for (BoneTrack& track : animation.tracks) {
            // The constant transform stands for the pose parts no curve keys, so it goes through
            // the same conversion as a rest pose.
            track.constant = c.Local(track.constant);
            c.Vectors(track.translation, false);
            c.Keys(track.rotation, 4);
            c.Vectors(track.scale, true);
        }
    }
    return AllFinite(file);
}

} // namespace platform::skeleton
