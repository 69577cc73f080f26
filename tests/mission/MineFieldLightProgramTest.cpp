// The demo valley's mine field through the real program: a crater takes the ground's light under
// the ambient light of the time of day, and fades out towards the 60 units beyond which it is not
// drawn (the intact mines take the same colour on their own model).
#include "tests/mission/DemoProgramFixture.h"
#include "tests/mission/LooseItems.h"

#include "characters/player/Player.h"
#include "engine/mesh/MeshVertices.h"
#include "engine/mesh/qMesh.h"
#include "items/explosives/MineFieldItem.h"
#include "world/World.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

class MineFieldLightProgramTest : public DemoProgramFixture {
protected:
    MineFieldItem* Field() const
    {
        return looseitems::First<MineFieldItem>(play.mission->level.looseItems);
    }

    // The colour the last frame gave the mesh (every vertex gets the same).
    static std::uint32_t DrawnColour(const qMesh* mesh)
    {
        if (!mesh || mesh->GetPrimCount() == 0)
            return 0;
        MeshVertices vertices(mesh->prims[0], false);
        return vertices.Count() > 0 ? vertices.Diffuse(0) : 0;
    }

    static int Alpha(std::uint32_t colour) { return int(colour >> 24); }
    static int Brightness(std::uint32_t colour)
    {
        return int((colour >> 16) & 0xFF) + int((colour >> 8) & 0xFF) + int(colour & 0xFF);
    }

    // The leader stands `distance` units east of the point, on the ground, and a frame is drawn.
    void StandBeside(const Vector3& point, float distance)
    {
        Player* leader = play.Leader();
        leader->health = 100;
        leader->MoveTo(point.x + distance, point.y + 4.0f, point.z);
        play.Turn(2);
    }
};

TEST_F(MineFieldLightProgramTest, CratersAndMinesTakeTheGroundsLightAndFadeWithDistance)
{
    MineFieldItem* field = Field();
    ASSERT_NE(field, nullptr);
    std::vector<Vector3> mines;
    field->LayOut(mines);
    ASSERT_FALSE(mines.empty());
    // Set off the first mine, then look at its crater from near by day, near by night and far.
    StandBeside(mines[0], 1.0f);
    ASSERT_EQ(field->GoneOff()[0], 1);
    ASSERT_NE(field->GetCrater(), nullptr);
    const qMesh* crater = field->GetCrater()->GetMesh();
    ASSERT_NE(crater, nullptr);
    StandBeside(mines[0], 8.0f);
    const std::uint32_t day = DrawnColour(crater);
    EXPECT_EQ(Alpha(day), 255);
    std::uint32_t ground = 0;
    ASSERT_TRUE(play.mission->level.world->GetTerrainLight(mines[0], &ground));
    EXPECT_LT(Brightness(day), Brightness(ground)) << "the day's ambient light dims the ground's";
    EXPECT_GT(Brightness(day), 0);

    play.mission->level.world->SetTimeOfDay(1);
    StandBeside(mines[0], 8.0f);
    EXPECT_LT(Brightness(DrawnColour(crater)), Brightness(day)) << "darker at night";
    play.mission->level.world->SetTimeOfDay(0);

    StandBeside(mines[0], 40.0f);
    const int middle = Alpha(DrawnColour(crater));
    StandBeside(mines[0], 58.0f);
    const int far = Alpha(DrawnColour(crater));
    EXPECT_GT(far, 0);
    EXPECT_LT(far, middle);
    EXPECT_LT(far, 255);
}

} // namespace
