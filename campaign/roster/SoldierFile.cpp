/*
 * Turns the text of a soldier file into a whole SoldierRecord, one line per field in a fixed
 * order: rank, name, bio, model name, the items of slots 1 to 5, the ten skills, morale, health
 * and voice. The model and item names are checked through the callbacks of the SoldierFileContext,
 * so the caller decides what exists. The record is built in a local copy and handed out only after
 * every line has passed, and the first fault ends the parse with its message.
 */
#include "campaign/roster/SoldierFile.h"

#include <cstdio>

#include "campaign/files/ConfigText.h"
#include "campaign/files/FixedText.h"
#include "engine/core/FormatText.h"
#include "items/ItemDefinition.h"

bool ParseSoldierFile(std::string_view text, const char* path, const SoldierFileContext& context,
                      SoldierRecord& out, std::string& error)
{
    ConfigText lines{std::string(text)};
    std::string line;
    SoldierRecord record;
    record.Clear();
    char message[1400];
    auto fail = [&](std::string text) {
        error = std::move(text);
        return false;
    };

    // The limit is one less than the field, so the line always fits with its terminator.
    if (!lines.Next(line, SoldierRecord::RankSize - 1))
        return fail(FormatText(message, "Error reading rank in %s.", path));
    CopyToField(record.rank, line);
    if (!lines.Next(line, SoldierRecord::NameSize - 1))
        return fail(FormatText(message, "Error reading name in %s.", path));
    CopyToField(record.name, line);
    if (!lines.Next(line, SoldierRecord::BioSize - 1))
        return fail(FormatText(message, "Error reading bio in %s.", path));
    // The file holds one field per line, so a bio marks its line breaks with '^'.
    for (char& c : line)
        if (c == '^')
            c = '\n';
    CopyToField(record.bio, line);

    if (!lines.Next(line))
        return fail(FormatText(message, "Error reading model name in %s.", path));
    // Without a findModel callback every model counts as unknown and the file fails.
    const int model = context.findModel ? context.findModel(line.c_str()) : -1;
    if (model < 0) {
        // The name is cut so the message keeps both the name and the path.
        return fail(FormatText(message, "Can't find model %.200s specified in %s.", line.c_str(), path));
    }
    record.modelIndex = model;
    FormatText(record.iconPath, "GameData/Menus/SoldierIcons/%s.tga", line.c_str());
    // Slot 0 always holds the knife; the file lists only slots 1 to 5.
    CopyToField(record.itemNames[0], "Knife");

    for (int slot = 1; slot < SoldierRecord::SlotCount; ++slot) {
        if (!lines.Next(line))
            return fail(FormatText(message, "Error reading item %i in %s.", slot, path));
        const ItemDefinition* definition = context.findItem ? context.findItem(line.c_str()) : nullptr;
        if (line.empty() || !definition)
            return fail(FormatText(message, "Unknown item %.200s at index %i in %s.", line.c_str(), slot, path));
        if (!SoldierRecord::FitsSlot(definition->kind, slot))
            return fail(FormatText(message, "Invalid item type %.200s for slot %i in %s.", line.c_str(), slot, path));
        // The definition's own name is stored, not the line as written.
        CopyToField(record.itemNames[slot], definition->name);
    }
    for (int skill = 0; skill < SoldierRecord::SkillCount; ++skill) {
        double value = 0.0;
        if (!lines.Next(line) || !ParseFloat(line, value))
            return fail(FormatText(message, "Error reading skill %i in %s.", skill + 1, path));
        // Skills are kept above zero and at most 1: -3 becomes 0.0001 and 1.7 becomes 1.
        record.skills[skill] = value <= 0.0 ? 0.0001f : (value > 1.0 ? 1.0f : float(value));
    }
    double morale = 0.0;
    if (!lines.Next(line) || !ParseFloat(line, morale))
        return fail(FormatText(message, "Error reading morale in %s.", path));
    record.morale = morale <= 0.0 ? 0.0001f : (morale > 10.0 ? 10.0f : float(morale));
    long health = 0;
    if (!lines.Next(line) || !ParseInt(line, health))
        return fail(FormatText(message, "Error reading starting health in %s.", path));
    // Health is clamped to 1 to 100, so a soldier read from a file is never dead; a voice out of
    // range is refused instead of clamped.
    record.health = health <= 0 ? 1 : (health > 100 ? 100 : int(health));
    long voice = 0;
    if (!lines.Next(line) || !ParseInt(line, voice) || voice < 0 || voice > 1000)
        return fail(FormatText(message, "Error reading voice index in %s.", path));
    record.voiceIndex = int(voice);

    for (int& medal : record.medals)
        medal = 0;
    for (int i = 0; i < SoldierRecord::SlotCount; ++i)
        record.ammoFirst[i] = record.ammoSecond[i] = -1;
    record.fieldFlag = 0;
    record.status = SoldierRecord::Ready;
    out = record;
    return true;
}
