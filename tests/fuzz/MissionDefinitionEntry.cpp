/*
 * Writes the fuzz bytes to a scratch mission file and loads it as a mission definition. A load
 * that throws must give a reason and leave the definition reset. A written file that Load merely
 * returns false for counts as broken. A taken mission must have a version of at least 1 and
 * objectives that match their count and fit in the file. Every fixed text field must be
 * terminated, and its header must write, read into a fresh definition and write again as the same
 * bytes.
 */
#include "tests/fuzz/ReaderEntries.h"

#include <cstring>
#include <string>

#include "engine/core/q3DError.h"
#include "mission/files/MissionDefinition.h"
#include "tests/fuzz/ScratchFile.h"

namespace readers {

namespace {

// The size comes from the array type, so each field is searched to its own length only.
template <std::size_t N>
bool Terminated(const char (&text)[N])
{
    return std::memchr(text, '\0', N) != nullptr;
}

} // namespace

std::string ReadMissionDefinitionBytes(const std::uint8_t* data, std::size_t size)
{
    const ScratchFile file("mission-fuzz", ".mis", data, size);
    // An input that could not be written is skipped, not reported.
    if (!file.written)
        return {};
    MissionDefinition mission;
    try {
        // Refusal is expected as a thrown q3DError, not as a false result.
        if (!mission.Load(file.path.c_str()))
            return "a written mission file does not open";
    } catch (const q3DError& error) {
        if (!error.GetText()[0])
            return "a refused mission gives no reason";
        // After a refusal, the fields must be back at their defaults: the current version, no
        // objectives, and an empty title and map path.
        if (mission.version != MissionDefinition::CurrentVersion || !mission.objectives.empty() ||
            mission.objectiveCount != 0 || mission.title[0] || mission.mapPath[0])
            return "a refused mission is not reset";
        return {};
    }
    if (mission.version < 1)
        return "the version is below 1";
    if (mission.objectiveCount < 0 || std::size_t(mission.objectiveCount) != mission.objectives.size())
        return "the objectives do not match their count";
    // Each objective is a RecordSize record of the file, so with a RecordSize of 100, three
    // objectives need at least 300 input bytes.
    if (mission.objectives.size() * MissionObjective::RecordSize > size)
        return "more objectives than the file holds";
    // The && short-circuits, so checking stops at the first unterminated field.
    bool terminated = Terminated(mission.title) && Terminated(mission.mapPath) && Terminated(mission.followUpMap) &&
                      Terminated(mission.briefingImage) && Terminated(mission.carriedPath2) &&
                      Terminated(mission.artImage) && Terminated(mission.carriedPath3) &&
                      Terminated(mission.overallObjective) && Terminated(mission.briefingMovie) &&
                      Terminated(mission.aiStatsFile) && Terminated(mission.musicFile1) &&
                      Terminated(mission.musicFile2) && Terminated(mission.voiceFolder);
    for (const auto& name : mission.soldierNames)
        terminated = terminated && Terminated(name);
    for (const auto& model : mission.soldierModels)
        terminated = terminated && Terminated(model);
    for (const auto& items : mission.soldierItems)
        for (const auto& item : items)
            terminated = terminated && Terminated(item);
    for (const auto& page : mission.briefingTexts)
        terminated = terminated && Terminated(page);
    for (const MissionObjective& objective : mission.objectives)
        terminated = terminated && Terminated(objective.text) && Terminated(objective.completionText) &&
                     Terminated(objective.soundFile);
    if (!terminated)
        return "a text is not terminated";
    // What a loaded definition writes reads back as the same header.
    std::string header(MissionDefinition::HeaderSize, '\0');
    mission.WriteHeader(reinterpret_cast<std::uint8_t*>(header.data()));
    // A fresh definition, so only what the header bytes carry is read back.
    MissionDefinition again;
    again.ReadHeader(reinterpret_cast<const std::uint8_t*>(header.data()));
    std::string rewritten(MissionDefinition::HeaderSize, '\0');
    again.WriteHeader(reinterpret_cast<std::uint8_t*>(rewritten.data()));
    // The two writes are compared, not the input, so loading may normalise fields as long as a
    // write, read and write gives the same bytes.
    if (rewritten != header)
        return "a loaded header does not write back as read";
    return {};
}

} // namespace readers
