/*
 * Keeps deep copies of each vehicle model's prepared mesh nodes, found by exact path in a list
 * searched from the front. Record copies a model's parts in once per path, and Copy hands out
 * fresh copies of them, so no caller shares a node or a mesh with the record. Both build every
 * copy before touching the list or the caller's vector, so a copy that throws partway changes
 * neither.
 */
#include "items/vehicles/VehiclePartsMemo.h"

#include <cstring>

#include "engine/mesh/MeshNode.h"
#include "engine/mesh/qMesh.h"

VehiclePartsMemo::VehiclePartsMemo() = default;
VehiclePartsMemo::~VehiclePartsMemo() = default;

std::unique_ptr<MeshNode> VehiclePartsMemo::CopyPart(const MeshNode& part)
{
    auto copy = std::make_unique<MeshNode>();
    copy->SetName(part.GetName());
    if (part.properties != nullptr) {
        // The length plus one takes the terminating null along.
        const std::size_t length = std::strlen(part.properties);
        copy->properties = new char[length + 1];
        std::memcpy(copy->properties, part.properties, length + 1);
    }
    copy->rotation = part.rotation;
    copy->position = part.position;
    copy->scale = part.scale;
    if (const qMesh* mesh = part.GetMesh()) {
        // The node owns the mesh before it is filled, so that a failed copy leaves nothing behind.
        auto* meshCopy = new qMesh();
        copy->SetMesh(meshCopy);
        meshCopy->CopyFrom(*mesh);
        meshCopy->welded = mesh->welded;
    }
    return copy;
}

bool VehiclePartsMemo::Copy(const std::string& modelPath, std::vector<std::unique_ptr<MeshNode>>& parts) const
{
    // A model recorded with no parts still returns true and adds nothing.
    for (const Model& model : models) {
        if (model.path != modelPath)
            continue;
        std::vector<std::unique_ptr<MeshNode>> copies;
        for (const std::unique_ptr<MeshNode>& part : model.parts)
            copies.push_back(CopyPart(*part));
        for (std::unique_ptr<MeshNode>& copy : copies)
            parts.push_back(std::move(copy));
        return true;
    }
    return false;
}

void VehiclePartsMemo::Record(const std::string& modelPath, const std::vector<const MeshNode*>& parts)
{
    for (const Model& model : models)
        if (model.path == modelPath)
            return;
    Model model{modelPath, {}};
    for (const MeshNode* part : parts)
        model.parts.push_back(CopyPart(*part));
    models.push_back(std::move(model));
}
