// Definition files read again for their class lines, through the running level's kept texts:
// apart from the readers of the text, which the fuzzing builds compile without the level's
// services.
#include "items/DefinitionLines.h"
#include "items/ItemDefinition.h"
#include "items/ItemServices.h"
#include "items/WeaponDefinitionBlock.h"

#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFile.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The text of a definition file up to its first zero byte; false when it cannot be opened.
bool ReadDefinitionText(const char* path, std::string& text)
{
    std::vector<std::uint8_t> bytes;
    if (!PackFileReadAll(path, bytes))
        return false;
    const auto zero = std::find(bytes.begin(), bytes.end(), std::uint8_t(0));
    text.assign(bytes.begin(), zero);
    return true;
}

} // namespace

const std::string* ItemDefinitionTexts::Text(const char* path)
{
    if (const auto kept = texts.find(path); kept != texts.end())
        return &kept->second;
    std::string text;
    if (!ReadDefinitionText(path, text))
        return nullptr;
    return &texts.emplace(path, std::move(text)).first->second;
}

std::string DefinitionFileText(const ItemDefinition& definition)
{
    std::string text;
    if (ItemDefinitionTexts* level = LevelItemServices().DefinitionTexts()) {
        if (const std::string* kept = level->Text(definition.path))
            return *kept;
    } else if (ReadDefinitionText(definition.path, text)) {
        return text;
    }
    throw q3DError("Can't load %s!", definition.path);
}

std::vector<std::string> ReadDefinitionLines(const ItemDefinition& definition, std::int32_t offset, int count)
{
    const std::string file = DefinitionFileText(definition);
    const std::string_view text(file);
    const std::size_t start = offset < 0 ? text.size() : std::min(std::size_t(offset), text.size());
    DefinitionLines lines{text, start};
    std::vector<std::string> values;
    for (int i = 0; i < count; ++i)
        values.push_back(lines.Next());
    return values;
}

void ReadWeaponDefinitionBlock(const ItemDefinition& definition, WeaponDefinitionBlock& block)
{
    ParseWeaponDefinitionBlock(DefinitionFileText(definition), definition.classDataOffset, block, definition.path);
}
