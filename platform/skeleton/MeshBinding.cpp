/*
 * Maps each mesh bone to the first skeleton bone of the same name, ignoring letter case, and looks
 * names up in a NameIndex rather than scanning the skeleton.
 */
#include "platform/skeleton/MeshBinding.h"

#include "platform/skeleton/NameIndex.h"

namespace platform::skeleton {

MeshBinding::MeshBinding(const Mesh& mesh, const Skeleton& skeleton) : mesh(&mesh), skeleton(&skeleton)
{
    const auto boneName = [&skeleton](std::size_t i) -> std::string_view { return skeleton.bones[i].name; };
    const NameIndex index(skeleton.bones.size(), boneName);
    boneMap.reserve(mesh.bones.size());
    for (const MeshBone& bone : mesh.bones) {
        int found = index.Find(bone.name, boneName);
        if (found < 0) {
            // The bone still gets a slot, bound to bone 0, so boneMap stays parallel to
            // mesh.bones.
            ++unmatched;
            found = 0;
        }
        boneMap.push_back(found);
    }
}

} // namespace platform::skeleton
