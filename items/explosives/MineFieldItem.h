#pragma once

#include <memory>
#include <string>
#include <vector>

#include "items/Item.h"
#include "items/explosives/ExplosiveRules.h"

class Camera;

class Sound3D;

// A square of buried mines the level lays ("Mine Field"): a grid around the item's position, each
// mine jittered by the world's noise table, drawn (visible mines) or hidden until it has gone off,
// when its crater shows. The local player's character sets a mine off within 2 units of it; the
// blast hurts every character within 40 units, one blast per update.
//
// Its block behind the Item block is the MineFieldBlock.
class MineFieldItem : public Item {
public:
    explicit MineFieldItem(const ItemDefinition& definition);
    ~MineFieldItem() override;

    void UpdateTransform(float elapsed) override;
    void Load(SaveStream* stream) override;
    void Save(SaveStream* stream) override;
    void Draw(Device* device) override;
    bool IntersectRay(HitResult& hit) override { (void)hit; return false; }

    // Half the side of the square; a bad size (not finite, negative, beyond the limit) is logged
    // and lays no field. Every mine is intact again.
    void SetSize(float halfSize);
    void SetVisibleMines(bool visible);
    const MineFieldGrid& Grid() const { return grid; }
    const std::vector<std::uint8_t>& GoneOff() const { return goneOff; }
    // What a mine that has gone off is drawn with; none when the definition names no crater.
    const SharedMeshNode* GetCrater() const { return crater.get(); }
    bool ExplosionPending() const { return pending; }
    // The mines and craters the last draw put on screen.
    int DrawnMines() const { return drawnMines; }

    // Where each mine of the grid lies, row by row, with the turn fraction of each.
    void LayOut(std::vector<Vector3>& points, std::vector<float>* turns = nullptr) const;
    // Sets off the first intact mine the local soldier sees (as the draw does) within 2 units of
    // him, when no blast is pending; true when one went off.
    bool TriggerBy(Character* local);

private:
    void Blast();
    // Whether the local character or a member of the local player's squad stands within reach of
    // the field's centre: the field is drawn only then.
    bool SquadWithin(Character* local, float reach) const;
    // Whether mine k is drawn for a soldier at the eye with this sight: not behind the camera, and
    // within sight (60 units for a crater).
    bool InSight(const Camera* camera, std::size_t k, const Vector3& eye, float sight) const;

    MineFieldGrid grid;
    std::vector<std::uint8_t> goneOff;
    Vector3 explosionPoint;
    bool pending = false;
    std::unique_ptr<Sound3D> explosionSound;
    std::unique_ptr<SharedMeshNode> crater;
    ItemModelRecord* craterRecord = nullptr;
    std::string soundBase;
    std::vector<Vector3> points; // the layout, kept between frames
    std::vector<float> turns;
    int drawnMines = 0;
};
