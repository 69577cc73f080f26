/*
 * Tests the props that keyword lines attach to map objects, along with the wind and noise state
 * those props read. AddProp parses one line and either fills a free prop slot or leaves the slots
 * alone. It also sets the flags that put the object into the pre-draw, post-draw, near-camera and
 * update passes. Most tests load a map through the WorldTest fixture, add objects with
 * world->AddObject, and drive them with CallPreDraw/CallPostDraw, world->Update or a full render
 * frame. Each test then removes its objects, so the update list and the light list are expected to
 * end empty.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/mesh/qMesh.h"
#include "engine/core/q3DError.h"
#include "engine/material/Material.h"
#include "tests/world/WorldFixture.h"
#include "world/props/CollisionProps.h"
#include "world/environment/WindEffect.h"

namespace {

using PropsTest = WorldTest;

// One keyword line and the state a fresh object should be in after AddProp reads it.
struct PropCase {
    const char* line;
    bool accepted;     // AddProp's result
    PropFactory kept;  // the kind left in slot 0, or null
    // Expected flags after the line. These are only checked when the line was accepted.
    bool preDraw, postDraw, nearCamera, updateList, hidden;
};

// Being accepted is not the same as getting a prop. "invisible", a zero speed, a non-finite
// number, an unknown keyword and the empty line all keep the object but leave slot 0 empty. Only a
// few malformed lines, such as "rotate Y 0", a bare "drawdist" and "drawdist inf other", are
// rejected. Two light lines show the flags can differ for the same kind: "light 10 2 0.5 -1" marks
// nearCamera, while "light 0 1 1 1" does not.
TEST_F(PropsTest, KeywordLinesAttachTheirProps)
{
    MapFile file = Terrain();
    // Entry 1, named "other", is the name the drawdist and lod lines must give to get a prop.
    // "box" and "nobody" leave slot 0 empty in the table.
    file.entries.push_back({"box2.q3d", "other", {}, 0, 0});
    Load(file);
    const PropCase cases[] = {
        {"SWAY 0.3", true, nullptr, false, false, false, false, false},
        {"sway Y 1 -5 5", true, SwayPropFactory, true, true, false, false, false},
        {"sway Y 0 -5 5", true, nullptr, false, false, false, false, false},
        {"invisible", true, nullptr, false, false, false, false, true},
        {"light 10 2 0.5 -1", true, LightPropFactory, false, false, true, false, false},
        {"light 0 1 1 1", true, LightPropFactory, false, false, false, false, false},
        {"light 10 1", true, LightPropFactory, false, false, false, false, false},
        {"lamp 10 1", true, nullptr, false, false, false, false, false},
        {"rotate Q 1", true, RotatePropFactory, true, false, false, false, false},
        {"rotate Y 0", false, nullptr, false, false, false, false, false},
        {"drawdist", false, nullptr, false, false, false, false, false},
        {"drawdist 50 other", true, DrawDistPropFactory, false, true, false, false, false},
        {"move 5 once", true, MovePropFactory, false, false, false, true, false},
        {"move", true, nullptr, false, false, false, false, false},
        {"ybob 1 2", true, YBobPropFactory, true, false, false, false, false},
        {"ybob 0 2", true, nullptr, false, false, false, false, false},
        {"lod other 10 20", true, LodPropFactory, true, true, false, false, false},
        {"lod box 10 20", true, nullptr, false, false, false, false, false},
        {"lod nobody 10 20", true, nullptr, false, false, false, false, false},
        {"detail 3", true, nullptr, false, false, false, false, false},
        {"takeshadow", true, TakeShadowPropFactory, false, false, false, false, false},
        {"swayprox", true, SwayProxPropFactory, true, true, false, false, false},
        {"fullbright", true, nullptr, false, false, false, false, false},
        {"banana 1", true, nullptr, false, false, false, false, false},
        // A number that is not finite counts as missing; one too large is clamped and kept.
        {"sway Y nan -5 5", true, nullptr, false, false, false, false, false},
        {"sway Y 1 -inf 5", true, nullptr, false, false, false, false, false},
        {"sway Y 1 -1e39 1e39", true, SwayPropFactory, true, true, false, false, false},
        {"rotate Y inf", false, nullptr, false, false, false, false, false},
        {"rotate Y 1e39", true, RotatePropFactory, true, false, false, false, false},
        {"ybob nan 2", true, nullptr, false, false, false, false, false},
        {"ybob 1 -inf", true, nullptr, false, false, false, false, false},
        {"move nan", true, nullptr, false, false, false, false, false},
        {"drawdist inf other", false, nullptr, false, false, false, false, false},
        {"lod other 10 nan", true, nullptr, false, false, false, false, false},
        {"detail 300", true, nullptr, false, false, false, false, false},
        {"", true, nullptr, false, false, false, false, false},
    };
    for (const PropCase& c : cases) {
        SCOPED_TRACE(c.line);
        // Each case uses a new object from library entry 0 at the same spot, so flags set by an
        // earlier line cannot carry over.
        MapObject* object = world->AddObject(0, Vector3(-50, 10, 50), Matrix3(), 1.0f);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->AddProp(c.line), c.accepted);
        // A rejected line is only checked for its result; its object is removed straight away.
        if (!c.accepted) {
            world->RemoveObject(object);
            continue;
        }
        // Each object gets exactly one line, so slot 0 is the only slot that can hold its prop.
        EXPECT_EQ(object->props[0] ? object->props[0]->kind : nullptr, c.kept);
        EXPECT_EQ(object->hasPreDrawProps, c.preDraw);
        EXPECT_EQ(object->hasPostDrawProps, c.postDraw);
        EXPECT_EQ(object->hasNearCameraProps, c.nearCamera);
        EXPECT_EQ(object->onUpdateList, c.updateList);
        EXPECT_EQ(object->hidden, c.hidden);
        world->RemoveObject(object); // detaches every prop, a light-less light prop too
        // "move 5 once" put its object on the update list; removing the object must take it off
        // again.
        EXPECT_TRUE(world->updateList.empty());
    }
    // Every light prop made in the loop must have been unregistered by RemoveObject.
    EXPECT_TRUE(world->lights.empty());
}

// Attach stops reading entry texts at the first empty one. Entry 0's texts begin with "", so its
// "invisible" is never read.
TEST_F(PropsTest, AttachReadsTheEntryTextsUntilTheFirstEmptyOne)
{
    MapFile file = Terrain();
    file.entries[0].propTexts = {"", "invisible", "", "", ""};
    file.entries.push_back({"box.q3d", "five", {"takeshadow", "takeshadow", "takeshadow", "takeshadow", "takeshadow"}, 0, 0});
    file.placements = {At(-50, 10, 50, 0), At(50, 10, 50, 1)};
    Load(file);
    // The object list starts with the last placement, so the head is the entry-1 object with five
    // props.
    MapObject* five = world->GetFirstObject();
    MapObject* none = five->next;
    EXPECT_FALSE(none->hidden);
    EXPECT_EQ(none->props[0], nullptr);
    // All five slots hold a prop; the "takeshadow" added next has no free slot left.
    for (Prop* prop : five->props)
        EXPECT_NE(prop, nullptr);
    // A sixth prop is dropped while the call still succeeds.
    EXPECT_TRUE(five->AddProp("takeshadow"));
    // FindProp writes the slot it found. On a miss it writes 5, the slot count, as the light
    // lookup shows.
    int slot = -1;
    EXPECT_NE(five->FindProp(TakeShadowPropFactory, &slot), nullptr);
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(five->FindProp(LightPropFactory, &slot), nullptr);
    EXPECT_EQ(slot, 5);
    // HasPropText compares the stored line text with case, so the upper-case form finds nothing.
    EXPECT_NE(five->HasPropText("takeshadow"), nullptr);
    EXPECT_EQ(five->HasPropText("TAKESHADOW"), nullptr);
}

TEST_F(PropsTest, AmbonlyInLowerCaseStillGetsNormals)
{
    MapFile file = Terrain();
    file.entries[0].propTexts[0] = "ambonly";
    file.placements = {At(-50, 10, 50)};
    Load(file);
    // The keyword lookup with "AMBONLY" finds the prop that was attached from the lower-case line.
    EXPECT_NE(world->GetFirstObject()->FindProp(world->FindPropKeyword("AMBONLY")), nullptr);
}

TEST_F(PropsTest, RotateAndSwayTurnTheObject)
{
    MapFile file = Terrain();
    file.placements = {At(-50, 10, 50)};
    Load(file);
    MapObject* object = world->GetFirstObject();
    // 1.5707964 rad/s over a 1 s pre-draw turns the object a quarter about Y. Row 0, column 2 then
    // has magnitude 1.
    ASSERT_TRUE(object->AddProp("rotate Y 1.5707964"));
    object->CallPreDraw(1.0f);
    const Matrix3 rotation = object->GetRotation();
    EXPECT_NEAR(std::fabs(rotation(0, 2)), 1.0f, 1e-4f);
    MapObject* swaying = world->AddObject(0, Vector3(50, 10, 50), Matrix3(), 1.0f);
    ASSERT_TRUE(swaying->AddProp("sway Z 1.5707964 0 90"));
    swaying->CallPreDraw(1.0f); // sin = 1: the maximum angle
    EXPECT_NEAR(std::fabs(swaying->GetRotation()(0, 1)), 1.0f, 1e-4f);
    // Post-draw with zero time puts the rotation back to identity, so the sway applies only to the
    // draw in between.
    swaying->CallPostDraw(0.0f);
    EXPECT_NEAR(swaying->GetRotation()(0, 0), 1.0f, 1e-5f);
}

TEST_F(PropsTest, NumbersBeyondAFloatStillTurnTheObjectFinitely)
{
    MapFile file = Terrain();
    Load(file);
    // 1e39 is past the float range and -1e300 is far past it. Each line is accepted, and one
    // pre-draw must still give a matrix with every entry finite.
    for (const char* line : {"rotate Y 1e39", "rotate X -1e300", "sway Z 1e39 -1e39 1e39", "sway X 1 -1e39 1e39"}) {
        SCOPED_TRACE(line);
        MapObject* object = world->AddObject(0, Vector3(-50, 10, 50), Matrix3(), 1.0f);
        ASSERT_TRUE(object->AddProp(line));
        ASSERT_NE(object->props[0], nullptr);
        object->CallPreDraw(0.016f);
        const Matrix3 rotation = object->GetRotation();
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                EXPECT_TRUE(std::isfinite(rotation(row, column)));
        world->RemoveObject(object);
    }
}

TEST_F(PropsTest, MovePropsStopWrapOrReturnAtTheEdge)
{
    MapFile file = Terrain();
    Load(file);
    struct Case {
        const char* line;
        float expectedZ;
        bool hidden;
    };
    // Facing +z (identity rotation); the edge is z = 160.
    const Case cases[] = {{"move 100 once", 150.0f, true}, {"move 100 random", -160.0f, false}, {"move 100", 150.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        MapObject* object = world->AddObject(0, Vector3(0, 10, 150), Matrix3(), 1.0f);
        ASSERT_TRUE(object->AddProp(c.line));
        world->Update(0.2f);
        EXPECT_NEAR(object->GetPosition().z, c.expectedZ, 1e-3f);
        EXPECT_EQ(object->hidden, c.hidden);
        world->RemoveObject(object);
    }
}

// A moving object steps along its forward row as it stands: one of twice the size steps twice as
// far.
TEST_F(PropsTest, MoveStepsAlongTheScaledForwardRow)
{
    Load(Terrain());
    // With "move 10" and a 1 s update, the step is 10 x scale along z: 10 at scale 1, 20 at scale
    // 2.
    for (const float scale : {1.0f, 2.0f}) {
        MapObject* object = world->AddObject(0, Vector3(0, 10, 0), Matrix3(), scale);
        ASSERT_TRUE(object->AddProp("move 10"));
        world->Update(1.0f);
        EXPECT_NEAR(object->GetPosition().z, 10.0f * scale, 1e-3f) << scale;
        world->RemoveObject(object);
    }
}

// The bob and the distance scale of pre-draw props reach the drawn matrix over the object's own
// transform, its turn of the same frame kept; the next draw without them is the plain transform.
TEST_F(PropsTest, BobAndDistanceScaleReachTheDrawnMatrix)
{
    Load(Terrain());
    // The camera is about 112 units from the object. The scale s below depends on that distance
    // and on the camera's far plane.
    LookFrom(Vector3(0, 10, -100), Vector3(0, 10, 0));
    MapObject* object = world->AddObject(0, Vector3(20, 10, 50), Matrix3(), 1.0f);
    for (const char* line : {"rotate Y 1.5707964", "ybob 2 1.5707964", "distscale 0.5"})
        ASSERT_TRUE(object->AddProp(line)) << line;
    object->CallPreDraw(1.0f);
    world->DrawObject(object);
    const float d = camera->world.GetTranslation().Distance(object->GetPosition());
    // Expected distance scale, 0.5 + (1 - d / far) x 0.5 clamped to [0.01, 1]. For example, d
    // equal to half of far gives 0.75.
    const float s = std::clamp(0.5f + (1.0f - d / camera->GetFar()) * 0.5f, 0.01f, 1.0f);
    // s must be below 1, otherwise the scale check below would pass without any scaling.
    ASSERT_LT(s, 1.0f);
    const Matrix4& drawn = world->drawNode->local;
    EXPECT_NEAR(drawn.m[13], 8.0f, 1e-4f); // 10 - sin(pi / 2) x 2
    EXPECT_NEAR(drawn.m[12], 20.0f, 1e-4f);
    EXPECT_NEAR(drawn.m[14], 50.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(drawn.m[2]), s, 1e-4f); // turned a quarter about y, then scaled
    EXPECT_NEAR(drawn.m[0], 0.0f, 1e-4f);
    // A second draw with no pre-draw in between shows the plain transform: y back at 10 and no
    // scale.
    world->DrawObject(object);
    EXPECT_NEAR(world->drawNode->local.m[13], 10.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(world->drawNode->local.m[2]), 1.0f, 1e-4f);
    world->RemoveObject(object);
}

TEST_F(PropsTest, SwayproxFactorFollowsTheModelHeight)
{
    Load(Terrain());
    // The box is 4 units tall: h = 4 x scale / 15.
    for (const auto& [scale, factor] : {std::pair{1.0f, 2.0f - 4.0f / 15.0f}, {7.5f, 0.0f}, {9.0f, 0.1f}}) {
        MapObject* object = world->AddObject(0, Vector3(-50, 10, 50), Matrix3(), scale);
        ASSERT_TRUE(object->AddProp("swayprox 3"));
        const auto* prop = static_cast<SwayProxProp*>(object->FindProp(SwayProxPropFactory));
        ASSERT_NE(prop, nullptr);
        EXPECT_NEAR(prop->maximumAngle, factor * 0.049087387f, 1e-5f) << scale;
        EXPECT_FLOAT_EQ(prop->radius, 3.0f);
        world->RemoveObject(object);
    }
}

TEST_F(PropsTest, SwayproxSwaysWhenItsLevelsWatchedPointMovesWithinReach)
{
    // The watched point belongs to the level: a level loaded later watches nothing until told.
    struct Case {
        const char* name;
        bool watch;
        Vector3 offset; // of the watched point from the object
        float amplitude;
    } cases[] = {
        {"moved within reach", true, Vector3(0, 0, 2), 1.0f},
        {"moved out of reach", true, Vector3(0, 0, 4), 0.0f},
        {"nothing watched in this level", false, Vector3(0, 0, 2), 0.0f},
    };
    for (const Case& c : cases) {
        Load(Terrain());
        MapObject* object = world->AddObject(0, Vector3(-50, 10, 50), Matrix3(), 1.0f);
        ASSERT_TRUE(object->AddProp("swayprox 3"));
        auto* prop = static_cast<SwayProxProp*>(object->FindProp(SwayProxPropFactory));
        ASSERT_NE(prop, nullptr);
        // Each level's first frame finds the point moved from where nothing was.
        Vector3 watched = object->GetPosition() + c.offset;
        // SetWatchedPoint is static. Because each case loads a fresh level, the case that skips it
        // has no point to watch.
        if (c.watch)
            SwayProxProp::SetWatchedPoint(&watched);
        // One pre-draw/post-draw pair at zero time is enough to set the amplitude: 1 when the
        // watched point moved within the radius, 0 otherwise.
        prop->PreDraw(object, 0.0f);
        prop->PostDraw(object, 0.0f);
        EXPECT_FLOAT_EQ(prop->amplitude, c.amplitude) << c.name;
        world->RemoveObject(object);
    }
}

TEST_F(PropsTest, WindAndSwayAdvanceWithTheFrame)
{
    Load(Terrain());
    // Strength 5 gives a sway amplitude of 0.2 and damping of 1 - 0.115.
    world->SetWind(Vector3(0, 0, 1), 5.0f);
    EXPECT_FLOAT_EQ(world->swayAmplitude, 0.2f);
    EXPECT_NEAR(world->damping, 1.0f - 0.115f, 1e-6f);
    // After 0.5 s the wind has only blended halfway to the requested direction, z = 0.5. After 1.1
    // s in total it reaches 1.
    world->Update(0.5f);
    EXPECT_NEAR(world->wind.z, 0.5f, 1e-5f);
    // The same wind asked for again every frame keeps blending and swaying.
    const float sway = world->swayTimer;
    // Asking for the same wind again must not reset swayTimer.
    world->SetWind(Vector3(0, 0, 1), 5.0f);
    EXPECT_FLOAT_EQ(world->swayTimer, sway);
    world->Update(0.6f);
    EXPECT_NEAR(world->wind.z, 1.0f, 1e-5f);
    // A strength of 50 gives damping 0.1 and sway amplitude 10.
    world->SetWind(Vector3(1, 0, 0), 50.0f);
    EXPECT_FLOAT_EQ(world->damping, 0.1f);
    EXPECT_FLOAT_EQ(world->swayAmplitude, 10.0f);
}

TEST_F(PropsTest, NoiseTableIsTheFixedSequence)
{
    const float* noise = World::GetNoiseTable();
    // The table must match this generator. The seed is multiplied by 16807 with 32-bit wraparound,
    // and each entry is (seed % 64000) x 0.000015625. Since 64000 x 0.000015625 is 1, every entry
    // is in [0, 1).
    std::uint32_t seed = 1u << 20;
    for (int i = 0; i < World::kNoiseSize; ++i) {
        seed *= 16807u;
        ASSERT_FLOAT_EQ(noise[i], float(seed % 64000u) * 0.000015625f) << i;
        ASSERT_GE(noise[i], 0.0f);
        ASSERT_LT(noise[i], 1.0f);
    }
}

} // namespace

namespace {

// Collision props keep what collision queries need: flags, a mesh taken from the library, and the
// materials whose alpha is ignored.
TEST_F(PropsTest, CollisionPropsCarryWhatTheQueryReads)
{
    Load(Terrain());
    MapObject* object = world->AddObject(0, Vector3(-50, 10, 50), Matrix3(), 1.0f);
    ASSERT_TRUE(object->AddProp("nocollision"));
    ASSERT_TRUE(object->AddProp("ALWAYSCOLLIDE"));
    // A model no library entry holds is not read: the line rejects its object.
    EXPECT_FALSE(object->AddProp("colmesh box2.q3d"));
    EXPECT_FALSE(object->AddProp("colmesh missing.q3d"));
    ASSERT_TRUE(object->AddProp("colmesh box.q3d"));
    EXPECT_FALSE(object->AddProp("colmesh")); // no model: the object is refused
    // Material names match without case. "Material" matches the box's material and "nothing"
    // matches none.
    ASSERT_TRUE(object->AddProp("nocollisionalpha material nothing"));
    EXPECT_NE(object->FindProp(NoCollisionPropFactory), nullptr);
    EXPECT_NE(object->FindProp(AlwaysCollidePropFactory), nullptr);
    const auto* colmesh = static_cast<ColMeshProp*>(object->FindProp(ColMeshPropFactory));
    ASSERT_NE(colmesh, nullptr);
    ASSERT_NE(colmesh->mesh, nullptr);
    // The colmesh prop keeps library entry 0's mesh itself, not a copy that was loaded separately.
    EXPECT_EQ(colmesh->mesh, world->GetLibraryObject(0)->mesh);
    const auto* alpha = static_cast<NoCollisionAlphaProp*>(object->FindProp(NoCollisionAlphaPropFactory));
    ASSERT_NE(alpha, nullptr);
    ASSERT_EQ(alpha->materials.size(), 1u); // the box's one material is named "Material"
    EXPECT_STRCASEEQ(alpha->materials[0]->name, "Material");
    // At most four matches are kept, however many the line names.
    MapObject* many = world->AddObject(0, Vector3(-40, 10, 50), Matrix3(), 1.0f);
    // All six names match the same material, yet only MaterialLimit matches are kept.
    ASSERT_TRUE(many->AddProp("nocollisionalpha material MATERIAL material material material material"));
    const auto* limited = static_cast<NoCollisionAlphaProp*>(many->FindProp(NoCollisionAlphaPropFactory));
    ASSERT_NE(limited, nullptr);
    EXPECT_EQ(limited->materials.size(), NoCollisionAlphaProp::MaterialLimit);
    world->RemoveObject(many);
    world->RemoveObject(object);
}

} // namespace

namespace {

TEST_F(PropsTest, VisualPropsLoadTheirFilesOrFailAsTheySay)
{
    // A 16 x 16, 32-bit TGA image that both the glow and shadowtex lines load.
    WriteFile("glow.tga", WriteTga(TgaImage(16, 16, 0x80FFFFFFu), 32));
    Load(Terrain());
    MapObject* object = world->AddObject(0, Vector3(-50, 10, 50), Matrix3(), 1.0f);
    // A bare "glow" is accepted but attaches nothing.
    EXPECT_TRUE(object->AddProp("glow"));
    EXPECT_EQ(object->props[0], nullptr);
    EXPECT_TRUE(object->AddProp("glow glow.tga 0 3 0"));
    EXPECT_NE(object->FindProp(GlowPropFactory), nullptr);
    EXPECT_TRUE(object->hasPostDrawProps);
    EXPECT_FALSE(object->AddProp("shadowtex")); // no texture: the object is refused
    // A missing shadow texture throws a q3DError with this text. A bare "shadowtex" only returns
    // false.
    try {
        object->AddProp("shadowtex missing.tga");
        FAIL() << "no error";
    } catch (const q3DError& error) {
        EXPECT_STREQ(error.GetText(), "Can't load shadow texture missing.tga");
    }
    EXPECT_TRUE(object->AddProp("shadowtex glow.tga 2 2"));
    EXPECT_NE(object->FindProp(ShadowTexPropFactory), nullptr);
    // A missing particle file throws unless the world is frozen. When frozen, the line succeeds,
    // no prop is kept and loadError is set.
    EXPECT_THROW(object->AddProp("particle missing.par"), q3DError);
    world->frozen = true; // while frozen a missing particle file only drops the prop
    EXPECT_TRUE(object->AddProp("particle missing.par"));
    EXPECT_TRUE(world->loadError);
    // Drawing a frame runs the glow's visibility test and the shadow quad.
    LookFrom(Vector3(-50, 40, 0), Vector3(-50, 10, 50));
    device->BeginFrame(true, true);
    world->CollectVisible();
    world->RenderTerrain();
    world->RenderObjects();
    device->EndFrame(true, true);
    world->RemoveObject(object);
}

} // namespace

namespace {

TEST_F(PropsTest, NoSortObjectsShareOneCentreAndDrawOnce)
{
    MapFile file = Terrain();
    file.entries[0].propTexts[0] = "nosort";
    file.placements = {At(-50, 10, 50), At(-40, 10, 60)};
    Load(file);
    LibraryObject* library = world->GetLibraryObject(0);
    // Entry 0's userData[0] holds state shared by the nosort objects placed from it.
    ASSERT_NE(library->userData[0], nullptr);
    MapObject* first = world->GetFirstObject();
    // The box is opaque, so its centre is the middle of its box.
    LookFrom(Vector3(-45, 30, 20), Vector3(-45, 10, 55));
    device->BeginFrame(true, true);
    world->CollectVisible();
    world->RenderTerrain();
    world->RenderObjects();
    device->EndFrame(true, true);
    EXPECT_EQ(world->visibleCount, 2);
    EXPECT_EQ(world->drawnObjectCount, 2); // each drawn once, by its prop
    EXPECT_FALSE(first->hidden);
    // The shared state outlives the first removal and is cleared only when the last nosort object
    // goes.
    world->RemoveObject(first);
    EXPECT_NE(library->userData[0], nullptr);
    world->RemoveObject(world->GetFirstObject());
    EXPECT_EQ(library->userData[0], nullptr);
}

TEST_F(PropsTest, WindEffectBendsTheUpAxisAndRestoresIt)
{
    Load(Terrain());
    // Two seconds of wind along +x gives the effect a non-zero lean to apply.
    world->SetWind(Vector3(1, 0, 0), 5.0f);
    world->Update(2.0f);
    Effect* effect = WindEffectFactory("wind", nullptr, nullptr);
    ASSERT_NE(effect, nullptr);
    const Matrix4 identity;
    device->SetWorldTransform(&identity);
    // Apply tilts the up row (m[4], m[5], m[6]) toward the wind but keeps it unit length. Restore
    // puts back the transform that was set before.
    effect->Apply(device, nullptr);
    Matrix4 bent;
    device->GetWorldTransform(&bent);
    EXPECT_GT(bent.m[4], 0.0f); // leaning along +x
    EXPECT_NEAR(Vector3(bent.m[4], bent.m[5], bent.m[6]).Length(), 1.0f, 1e-4f);
    effect->Restore(device, nullptr);
    Matrix4 restored;
    device->GetWorldTransform(&restored);
    EXPECT_EQ(restored, identity);
    // Calling the factory with a null name and the effect's address releases the effect and nulls
    // the pointer.
    WindEffectFactory(nullptr, nullptr, &effect);
    EXPECT_EQ(effect, nullptr);
}

} // namespace
