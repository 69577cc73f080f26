#pragma once

#include <memory>
#include <string>
#include <vector>

class MeshNode;

// The prepared parts (scaled, bounded, whitened) of each vehicle model a level has read, so that a
// further vehicle of the model copies them instead of reading and preparing the file again. Owned
// by the level's vehicles and made afresh for each level load; the record keeps copies of its own,
// so it outlives any vehicle it was taken from. A vehicle set up without one reads its model.
class VehiclePartsMemo {
public:
    VehiclePartsMemo();
    ~VehiclePartsMemo();
    VehiclePartsMemo(const VehiclePartsMemo&) = delete;
    VehiclePartsMemo& operator=(const VehiclePartsMemo&) = delete;

    // Fresh copies of the parts recorded for the model path, in the order recorded; false (and
    // nothing added) when the model was not recorded. Throws q3DError when a copy cannot be made.
    bool Copy(const std::string& modelPath, std::vector<std::unique_ptr<MeshNode>>& parts) const;
    // Keeps copies of a model's prepared parts, in the order given; a model already recorded keeps
    // its first record. Throws q3DError when a copy cannot be made, recording nothing.
    void Record(const std::string& modelPath, const std::vector<const MeshNode*>& parts);
    // How many models were recorded.
    int Models() const { return static_cast<int>(models.size()); }

private:
    struct Model {
        std::string path;
        std::vector<std::unique_ptr<MeshNode>> parts;
    };
    // A node with the part's name, properties, placement and a copy of its mesh.
    static std::unique_ptr<MeshNode> CopyPart(const MeshNode& part);

    std::vector<Model> models;
};
