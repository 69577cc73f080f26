// A vehicle's placed object is given the prop that makes it collide while hidden, once, and an
// object with no free prop slot for it stops the level with the error that names its entry.
#include "tests/mission/MapPropsFixture.h"

#include "engine/core/q3DError.h"
#include "mission/props/MissionProps.h"
#include "world/props/CollisionProps.h"

#include <algorithm>
#include <string>

namespace {

int AlwaysCollideProps(const MapObject& object)
{
    return int(std::count_if(std::begin(object.props), std::end(object.props),
                             [](const Prop* prop) { return prop && prop->kind == &AlwaysCollidePropFactory; }));
}

} // namespace

TEST_F(MapPropsTest, AVehicleObjectCollidesWhileHiddenAndNeedsAFreePropSlotForIt)
{
    struct Case {
        const char* name;
        int nocollisionProps; // slots taken before
        bool alreadyCollides; // one of them is the always-collide prop
        bool throws;
    };
    const Case cases[] = {
        {"a free object", 0, false, false},
        {"four slots taken", 4, false, false},
        {"already colliding", 2, true, false},
        {"all five slots taken", 5, false, true},
        {"all five taken, one of them colliding", 4, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestObject& object = Object("DemoTank");
        for (int i = 0; i < c.nocollisionProps; ++i)
            object.Add<Prop>(NoCollisionPropFactory, "nocollision");
        if (c.alreadyCollides)
            object.Add<Prop>(AlwaysCollidePropFactory, "alwayscollide");
        if (c.throws) {
            try {
                GiveVehicleCollision(object);
                ADD_FAILURE() << "no error";
            } catch (const q3DError& error) {
                EXPECT_EQ(std::string(error.GetText()),
                          "Can't add ALWAYSCOLLIDE prop to DemoTank, vehicles need one free prop to initialize");
            }
            EXPECT_EQ(AlwaysCollideProps(object), 0);
            continue;
        }
        GiveVehicleCollision(object);
        EXPECT_EQ(AlwaysCollideProps(object), 1);
        EXPECT_NE(object.FindProp(AlwaysCollidePropFactory), nullptr);
    }
}
