#include "tests/fuzz/ReaderEntries.h"
#include "tests/fuzz/ReaderChecks.h"

#include <cmath>
#include <span>

#include "platform/skeleton/BasisConversion.h"
#include "platform/skeleton/FileReader.h"

namespace readers {

// The skeleton format's names reach this file's checks only, never the entries compiled with it.
namespace skeletonfile {

namespace {

using namespace platform::skeleton;
using checks::Finite;

// What a mesh the reader accepted promises: indices below its vertex count, groups inside its
// index list, known materials, one to kMaxBones bones that every vertex's influences name, and
// finite numbers.
std::string CheckMesh(const File& file, const Mesh& mesh)
{
    if (mesh.bones.empty() || mesh.bones.size() > std::size_t(kMaxBones))
        return "a mesh with " + std::to_string(mesh.bones.size()) + " bones";
    if (mesh.indices.size() % 3 != 0)
        return "an index list that is not whole triangles";
    for (std::uint32_t index : mesh.indices)
        if (index >= mesh.vertices.size())
            return "an index past the vertices";
    for (const MeshVertex& vertex : mesh.vertices) {
        if (!Finite(vertex.position) || !Finite(vertex.normal) || !std::isfinite(vertex.u) || !std::isfinite(vertex.v))
            return "a vertex that is not finite";
        for (int i = 0; i < 4; ++i)
            if (!std::isfinite(vertex.weights[i]) || (vertex.weights[i] > 0.0f && vertex.bones[i] >= mesh.bones.size()))
                return "an influence of a bone the mesh does not have";
    }
    for (const TriangleGroup& group : mesh.groups) {
        if (group.material < -1 || group.material >= int(file.materials.size()))
            return "a group of an unknown material";
        GroupIndices indices;
        // A group outside the list or too wide is refused, never read past.
        if (mesh.CopyGroupIndices(group, indices) && indices.indices.size() != std::size_t(group.triangleCount) * 3)
            return "a group copied with the wrong number of indices";
    }
    std::vector<DeformedVertex> drawn(mesh.vertices.size());
    if (!mesh.CopyVertices(drawn))
        return "vertices that do not copy into their own count";
    return {};
}

std::string CheckCurve(const Curve& curve, std::size_t width)
{
    if (curve.values.size() != curve.times.size() * width)
        return "a curve whose values do not match its keys";
    for (std::size_t i = 0; i < curve.times.size(); ++i)
        if (!std::isfinite(curve.times[i]) || (i > 0 && !(curve.times[i] > curve.times[i - 1])))
            return "key times that do not rise";
    for (float value : curve.values)
        if (!std::isfinite(value))
            return "a key that is not finite";
    return {};
}

std::string CheckFile(const File& file)
{
    for (const Skeleton& skeleton : file.skeletons) {
        if (skeleton.bones.size() > std::size_t(kMaxBones))
            return "a skeleton of too many bones";
        for (std::size_t i = 0; i < skeleton.bones.size(); ++i)
            if (skeleton.bones[i].parent < -1 || skeleton.bones[i].parent >= int(i))
                return "a bone whose parent does not come before it";
    }
    for (const platform::skeleton::Material& material : file.materials)
        if (material.colourTexture < -1 || material.colourTexture >= int(file.textures.size()))
            return "a material of an unknown texture";
    for (const Mesh& mesh : file.meshes)
        if (std::string broken = CheckMesh(file, mesh); !broken.empty())
            return broken;
    for (const Model& model : file.models) {
        if (model.skeleton < -1 || model.skeleton >= int(file.skeletons.size()))
            return "a model of an unknown skeleton";
        for (int mesh : model.meshes)
            if (mesh < 0 || mesh >= int(file.meshes.size()))
                return "a model of an unknown mesh";
    }
    for (const Animation& animation : file.animations) {
        if (!std::isfinite(animation.duration) || animation.duration < 0.0f)
            return "an animation of no real length";
        for (const BoneTrack& track : animation.tracks) {
            for (const auto& [curve, width] : {std::pair{&track.translation, 3u}, std::pair{&track.rotation, 4u},
                                               std::pair{&track.scale, 3u}})
                if (std::string broken = CheckCurve(*curve, width); !broken.empty())
                    return broken;
            // Sampled at its ends and between them, as a playing animation is.
            for (float time : {0.0f, animation.duration * 0.5f, animation.duration})
                (void)track.Sample(time);
        }
    }
    return {};
}

} // namespace

} // namespace skeletonfile

std::string ReadSkeletonFileBytes(const std::uint8_t* data, std::size_t size)
{
    using namespace platform::skeleton;
    using namespace skeletonfile;
    std::string error;
    std::unique_ptr<File> file = ReadFile(std::span<const std::uint8_t>(data, size), error);
    if (!file)
        return error.empty() ? "a file refused without a reason" : std::string();
    if (std::string broken = CheckFile(*file); !broken.empty())
        return broken;
    // The engine's basis is taken before anything is drawn; the promises hold after it too.
    // A file whose numbers leave the range of floats in that basis is refused there.
    if (!TransformFile(*file, EngineBasisConversion()))
        return {};
    if (std::string broken = CheckFile(*file); !broken.empty())
        return "in the engine's basis: " + broken;
    return {};
}

} // namespace readers
