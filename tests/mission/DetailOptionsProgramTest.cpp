// The graphics options a level reads as it loads, through the real program on the demo mission:
// a low view distance thins the map's optional objects (the scrub with "density", the rim trees
// with "drawdistdensity"), the far detail view shows objects with a draw distance at any
// distance, "Compress Textures" sets the device's texture compression; a host of a network game
// keeps every object and shows them at any distance whatever his own settings.
#include "tests/multiplayer/program/ProgramCopies.h"

#include "app/framework/Options.h"
#include "app/program/Program.h"
#include "mission/MissionState.h"
#include "renderer/Device.h"
#include "world/map/MapDescription.h"
#include "world/map/MapObject.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

int CountDetailObjects(World& world, const char* name)
{
    int count = 0;
    for (MapObject* object = world.GetFirstObject(); object; object = object->next)
        if (const LibraryObject* library = object->GetLibraryEntry(); library && std::strcmp(library->entry->objectName, name) == 0)
            ++count;
    return count;
}

class DetailOptionsProgramTest : public ::testing::Test, protected programrun::ProgramCopies {
protected:
    void TearDown() override { EndCopyHere(); }
};

TEST_F(DetailOptionsProgramTest, ALevelTakesItsDensityDrawDistanceAndCompressionFromTheOptions)
{
    const struct {
        const char* what;
        const char* switches;
        int viewDistance, detailDistance, compress;
        int scrub, rimTrees, drawDistanceMode;
    } cases[] = {
        {"high view distance", "", 1, 0, 1, 12, 8, 1},
        {"low view distance, far detail view", "", 0, 1, 0, 6, 4, 2},
        {"host of a network game with low settings", "-s 8 -port 0 -name Host ", 0, 0, 1, 12, 8, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        programrun::RunFolder folder(true);
        ASSERT_NO_FATAL_FAILURE(StartHere(folder, std::string(c.switches) + "-skipmenu -straightin -map Maps/Demo/Demo.mis"));
        // As the options screen left them before the mission began.
        Options* options = Options::Instance();
        options->SetOption(Options::ViewDistance, c.viewDistance);
        options->SetOption(Options::DetailObjectViewDistance, c.detailDistance);
        options->SetOption(Options::CompressTextures, c.compress);
        MissionState* mission = Program().mission;
        ASSERT_TRUE(programrun::TurnMainLoopUntil([&] { return mission->roster.controlledCharacter != nullptr; }))
            << programrun::ReadFile("q3D.log");
        World& world = *mission->level.world;
        EXPECT_EQ(CountDetailObjects(world, "Scrub"), c.scrub);
        EXPECT_EQ(CountDetailObjects(world, "RimTree"), c.rimTrees);
        EXPECT_EQ(world.drawDistanceMode, c.drawDistanceMode);
        EXPECT_EQ(Program().device->GetTextureCompression(), c.compress == 1);
        EndCopyHere();
    }
}

} // namespace
