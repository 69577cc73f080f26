/*
 * A fuzzing entry for the campaign's readers. The first byte modulo 6 picks a reader: the campaign
 * file, random events, terrain types, a soldier text file, a binary soldier record, or the saved
 * campaign blocks. The remaining bytes are handed to that reader as text. A reader may refuse by
 * throwing q3DError, whose text must not be empty, and what it accepts is checked against its
 * ranges. The saved-block case needs a small campaign on disk, which WriteFuzzCampaign writes once
 * per process. The entry returns an empty string, or the first promise broken.
 */
#include "tests/fuzz/ReaderEntries.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "campaign/events/RandomEvents.h"
#include "campaign/files/CampaignFile.h"
#include "campaign/model/CampaignModel.h"
#include "campaign/roster/SoldierFile.h"
#include "engine/core/q3DError.h"
#include "engine/serial/SaveStream.h"
#include "items/ItemDefinition.h"

namespace readers {

namespace {

// The text counts as terminated when a zero byte lies somewhere within its field's size, so
// reading it as a C string stays inside the array.
bool Terminated(const char* text, std::size_t size)
{
    return std::memchr(text, 0, size) != nullptr;
}

// A tiny campaign on disk that the campaign block reloads its random events from.
void WriteFuzzCampaign()
{
    // The static flag writes the files only once per process. The paths are relative, so they land
    // under the current working directory.
    static bool written = false;
    if (written)
        return;
    written = true;
    std::filesystem::create_directories("Maps/Fuzz/Map");
    auto write = [](const char* path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; };
    // This is an 18-byte header of the TGA image format: type 2 at byte 2, width 4 at byte 12,
    // height 4 at byte 14 and 24 bits per pixel at byte 16. It is followed by 4 × 4 × 3 = 48 bytes
    // of pixels.
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = 4;
    tga[14] = 4;
    tga[16] = 24;
    tga += std::string(48, '\0');
    write("Maps/Fuzz/Map/Map.tga", tga);
    write("Maps/Fuzz/Map/Intelligence1.tga", tga);
    write("Maps/Fuzz/Map/TerrainSpeed.raw", std::string(16, '\x80'));
    write("Maps/Fuzz/Map/TerrainType.raw", std::string(16, '\x01'));
    write("Maps/Fuzz/Map/EnemyDensity1.raw", std::string(16, '\x40'));
    write("Maps/Fuzz/campaign.txt", "1\nNone\nMaps/Fuzz/Map\n30\n60\n60\n120\n180\n240\n480\n2880\n1\n2\n3\n1\n"
                                    "Brief\nIntel\n1\n0\n0\n1 1 1 LZ Here\n2 2 2 Maps/x.mis I.tga None None Go\n");
    write("Maps/Fuzz/RandomEvents.txt", "10\n20\n0\n0\n0\n0\n0\nNone\nNone\n3\n1\n1\n1\n1\n1\n");
}

// Each comparison is written as the negation of the range held, so a NaN skill or morale fails as
// well as one outside its range.
std::string CheckModel(const CampaignModel& model)
{
    for (int i = 0; i < CampaignModel::RosterSize; ++i) {
        const SoldierRecord& record = model.Roster().GetSoldier(i);
        if (!Terminated(record.name, sizeof record.name) || !Terminated(record.bio, sizeof record.bio) ||
            !Terminated(record.rank, sizeof record.rank) || !Terminated(record.iconPath, sizeof record.iconPath))
            return "a soldier record's text is not terminated";
        if (record.status < 0 || record.status > SoldierRecord::InTraining)
            return "a soldier record's status is out of range";
        for (float skill : record.skills)
            if (!(skill >= 0.0f && skill <= 1.0f))
                return "a skill is outside 0 to 1";
        if (!(record.morale >= 0.0f && record.morale <= 10.0f))
            return "morale is outside 0 to 10";
    }
    // The travel clock and the squad's position must be finite after any load the model accepted.
    if (!std::isfinite(model.Travel().GetClock()) || !std::isfinite(model.Travel().GetSquadX()) || !std::isfinite(model.Travel().GetSquadY()))
        return "the clock or the squad is not finite";
    return "";
}

} // namespace

std::string ReadCampaignFilesBytes(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return "";
    // The text is built with an explicit length of size minus 1, so zero bytes inside the input
    // stay part of it.
    const int kind = data[0] % 6;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        switch (kind) {
        case 0: {
            const CampaignFile file = ParseCampaignFile(text, nullptr);
            // Writing the speed checks as "not greater than 0" also rejects NaN speeds.
            if (!(file.minSpeed > 0.0f) || !(file.maxSpeed > 0.0f) || file.maxRainTime < file.minRainTime ||
                file.maxSunTime < file.minSunTime || file.briefing.size() > CampaignFile::MaxText)
                return "an accepted campaign file breaks its ranges";
            for (const MapPoint& point : file.events)
                if (point.type < MapPoint::LZ || point.type > MapPoint::ResupplyPoint || point.x < 0 || point.y < 0 ||
                    !Terminated(point.text, sizeof point.text) || !Terminated(point.name, sizeof point.name))
                    return "an accepted waypoint event breaks its ranges";
            break;
        }
        case 1: {
            RandomEvents events;
            // The number source passed in returns 12345 every time, so a given input always meets
            // the same numbers and a failure repeats.
            events.Parse(text, [] { return 12345u; });
            for (const RandomEvents::Event& event : events.GetEvents())
                for (int weight : event.weights)
                    if (weight < 0)
                        return "a random event keeps a negative weight";
            break;
        }
        case 2: {
            CampaignModel model([] { return 7u; });
            model.Travel().ParseTerrainTypes(text);
            // A terrain name longer than 13 characters is taken as having run past its field.
            for (int t = 0; t < CampaignTravel::TerrainTypeCount; ++t)
                if (const char* name = model.Travel().GetTerrainTypeName(t); name && std::strlen(name) > 13)
                    return "a terrain name is longer than its field";
            break;
        }
        case 3: {
            ItemDefinition rifle;
            std::strcpy(rifle.name, "Rifle");
            SoldierFileContext context;
            // The context knows only the model "Rifleman", at index 0, and the item "Rifle". Any
            // other name comes back as -1 or null, which exercises the reader's path for names it
            // cannot find.
            context.findModel = [](const char* name) { return std::strcmp(name, "Rifleman") == 0 ? 0 : -1; };
            context.findItem = [&](const char* name) { return std::strcmp(name, "Rifle") == 0 ? &rifle : nullptr; };
            SoldierRecord record;
            std::string error;
            if (ParseSoldierFile(text, "Fuzz.txt", context, record, error)) {
                if (!Terminated(record.bio, sizeof record.bio) || record.health < 1 || record.health > 100)
                    return "an accepted soldier file breaks its ranges";
            } else if (error.empty()) {
                return "a refused soldier file gives no reason";
            }
            break;
        }
        case 4: {
            std::uint8_t bytes[SoldierRecord::RecordBytes] = {};
            // Short input is zero-padded and long input is cut, so Read always sees exactly
            // RecordBytes bytes.
            std::memcpy(bytes, text.data(), std::min(text.size(), sizeof bytes));
            SoldierRecord record;
            record.Read(bytes);
            if (!Terminated(record.name, sizeof record.name) || !Terminated(record.rank, sizeof record.rank))
                return "a read soldier record's text is not terminated";
            break;
        }
        case 5: {
            WriteFuzzCampaign();
            CampaignModel model([] { return 3u; });
            model.Travel().ParseTerrainTypes("1\nGrass\n");
            std::vector<std::uint8_t> bytes(text.begin(), text.end());
            SaveStream stream = SaveStream::OnMemory(bytes.data(), std::uint32_t(bytes.size()));
            // The first byte says whether the planning block leads, or only the campaign block
            // follows a planning block already loaded.
            if (!bytes.empty() && (bytes[0] & 1)) {
                // Setting the campaign first stands in for the planning block already loaded.
                // Position 1 then skips the selector byte, while LoadBlocks in the other branch
                // reads from offset 0, that byte included.
                model.GetPlan().SetCampaign("Fuzz", false, model.GetRandom());
                stream.position = 1;
                model.LoadBlock(stream);
            } else {
                model.LoadBlocks(stream);
            }
            return CheckModel(model);
        }
        }
    } catch (const q3DError& error) {
        // Any q3DError is an accepted refusal as long as it carries text; exceptions of other
        // types are not caught here.
        if (!error.GetText()[0])
            return "a refusal gives no reason";
    }
    return "";
}

} // namespace readers
