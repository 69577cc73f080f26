/*
 * Runs the demo data generator: given one output folder, it builds an identity for this executable
 * and stops at once if the folder's record says the set is current for it. Otherwise it runs every
 * generator in turn into one writer, then records the identity.
 */
#include "tools/demodata/DemoData.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

namespace {

// Which build of the generator this is: a rebuilt generator writes the set again.
std::string GeneratorIdentity()
{
    // The error_code overloads report failures instead of throwing; only a failed symlink read
    // falls back to "unknown".
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return "unknown";
    const auto size = std::filesystem::file_size(self, error);
    // The identity combines the executable's size and modification time, so a rebuild that changes
    // either makes it differ.
    const auto time = std::filesystem::last_write_time(self, error).time_since_epoch().count();
    return "bexal-demodata " + std::to_string(size) + " " + std::to_string(time);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        // Exit code 2 marks wrong usage, 1 a generator failure.
        return 2;
    }
    try {
        const std::string generator = GeneratorIdentity();
        if (DemoDataIsUpToDate(argv[1], generator))
            return 0;
        std::printf("Writing the demo data set to %s\n", argv[1]);
        const DemoDataWriter out(argv[1]);
        GenerateMenuImages(out);
        GenerateArchives(out);
        GenerateAnimatedModels(out);
        GenerateSoundsAndMovies(out);
        GenerateModels(out);
        GenerateFonts(out);
        GenerateParticleEffects(out);
        GenerateOctreeMeshes(out);
        GenerateOptionsScreenArt(out);
        GenerateDemoMap(out);
        GenerateDemoSoldiers(out);
        GenerateDemoAI(out);
        GenerateDemoItems(out);
        GenerateDemoMission(out);
        GenerateDemoMenus(out);
        GenerateDemoCampaignMenus(out);
        GenerateDemoCampaign(out);
        GenerateDemoHud(out);
        GenerateDemoTutorials(out);
        GenerateDemoMultiplayer(out);
        GenerateDemoEffects(out);
        GenerateDemoMissionWeather(out);
        GenerateDemoCampaignMaps(out);
        GenerateDemoPlayer(out);
        GenerateDemoEnemyVoices(out);
        GenerateDemoMusic(out);
        GenerateDemoBriefing(out);
        GenerateDemoHostGame(out);
        GenerateDemoProfanityList(out);
        GenerateDemoMultiplayerMenus(out);
        // The record is written only after every generator has returned; an exception skips it, so
        // a failed run leaves no record.
        WriteDemoDataRecord(out, generator);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bexal-demodata: %s\n", e.what());
        return 1;
    }
    return 0;
}
