// Which of the demo valley's mines the real program draws: the field shows only while the leader
// or a member of his squad stands within the leader's sight of the explosives plus half the
// field's side of its centre, and no mine behind the camera is drawn.
#include "tests/mission/DemoProgramFixture.h"
#include "tests/mission/LooseItems.h"

#include "characters/player/Player.h"
#include "items/ItemServices.h"
#include "items/explosives/MineFieldItem.h"

#include <cmath>
#include <vector>

namespace {

class MineFieldDrawProgramTest : public DemoProgramFixture {
protected:
    MineFieldItem* Field() const
    {
        return looseitems::First<MineFieldItem>(play.mission->level.looseItems);
    }

    // Another member of the leader's squad, or null.
    Character* SquadMate() const
    {
        for (Character* character : play.mission->level.characters)
            if (character != play.Leader() && ItemsLocalSquadIndex(character) >= 0)
                return character;
        return nullptr;
    }

    // Puts the character on the ground at (x, z).
    void Place(Character* character, float x, float z) const
    {
        const float ground = play.mission->GetGroundHeight(Vector3(x, 1000.0f, z));
        character->MoveTo(x, ground + 4.0f, z);
    }
};

TEST_F(MineFieldDrawProgramTest, TheFieldShowsNearTheSquadAndNeverBehindTheCamera)
{
    MineFieldItem* field = Field();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->Grid().visibleMines);
    Player* leader = play.Leader();
    Character* mate = SquadMate();
    ASSERT_NE(mate, nullptr);
    leader->health = 100;
    const float sight = 40.0f * ItemsGetSkill(leader, 5);
    const float half = field->Grid().halfSize;
    ASSERT_GT(sight, 10.0f);
    const Vector3 centre = field->position;
    // Out along the diagonal towards the field's corner, V + 1.2 S from its centre: the corner
    // mines lie within the leader's sight, the centre beyond sight and half the side.
    const float out = (sight + 1.2f * half) / std::sqrt(2.0f);
    const float x = centre.x - out, z = centre.z - out;
    const float mateFar = sight + 3.0f * half;

    struct Case {
        const char* what;
        bool mateAtCentre;
        bool facing;
        bool drawn;
    };
    const Case cases[] = {
        {"alone beyond the reach, facing the field", false, true, false},
        {"a squad mate at the centre, facing the field", true, true, true},
        {"a squad mate at the centre, the field behind the camera", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int frame = 0; frame < 40; ++frame) {
            Place(leader, x, z);
            if (c.mateAtCentre)
                Place(mate, centre.x, centre.z);
            else
                Place(mate, centre.x - mateFar, centre.z - mateFar);
            const Vector3 away = leader->position * 2.0f - centre;
            play.FrameTowards(c.facing ? centre : away, false);
        }
        EXPECT_EQ(field->DrawnMines() > 0, c.drawn) << field->DrawnMines() << " drawn";
    }
    for (std::uint8_t goneOff : field->GoneOff())
        EXPECT_EQ(goneOff, 0) << "no mine went off";
}

} // namespace
