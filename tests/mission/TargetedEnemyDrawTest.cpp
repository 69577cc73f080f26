// An enemy that one of the squad aims at is drawn whole even while the camera looks away from
// him (his skin deformed, his flames drawn); any other enemy out of the view is skipped.
#include "tests/mission/DemoLevelFixture.h"

#include "characters/player/Player.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/camera/Camera.h"
#include "renderer/Device.h"

TEST_F(DemoLevelTest, AnEnemyTheSquadAimsAtIsDrawnOutOfTheCamerasView)
{
    MissionState* mission = Load(1);
    Enemy* enemy = LoneEnemyOnFoot(mission, 0.0f, 0.0f);
    Player* member = mission->roster.localSquad->GetMember(1);
    ASSERT_TRUE(enemy && member);
    enemy->roles &= ~Character::Inactive;
    Camera* camera = mission->level.camera;
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(device->GetCamera(), camera);
    // Twenty units south of him and looking north: he stands behind the camera.
    camera->position = enemy->position + Vector3(0.0f, 4.0f, 20.0f);
    camera->rotation = Matrix3();
    camera->UpdateTransform(0.0f);
    // A few frames with the camera near him: his body animates and has its bounds.
    for (int i = 0; i < 5; ++i)
        mission->level.root->Update(frame);

    struct Case {
        const char* name;
        Character* aimedAt;
        bool drawn;
    };
    const Case cases[] = {
        {"behind the camera", nullptr, false},
        {"behind the camera, aimed at by a mate", enemy, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        member->target.target = c.aimedAt;
        device->BeginFrame(true, true);
        camera->UpdateTransform(0.0f);
        EXPECT_EQ(enemy->Draw(device), c.drawn);
        EXPECT_EQ(enemy->GetModel()->frustumCull, !c.drawn) << "the body's own view test";
        device->EndFrame(true, true);
    }
    member->target.target = nullptr;
}
