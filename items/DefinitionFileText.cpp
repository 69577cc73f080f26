// Definition files read again for their class lines, through the running level's kept texts:
// apart from the readers of the text, which the fuzzing builds compile without the level's
// services.
#include "items/DefinitionLines.h"
#include "items/ItemDefinition.h"
#include "items/ItemServices.h"
#include "items/WeaponDefinitionBlock.h"

#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFile.h"
#include "engine/filesystem/TextLines.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The text of a definition file up to its first zero byte; false when it cannot be opened.
bool ReadDefinitionText(const char* path, std::string& text)
{
    // The whole file is read into memory first; a failed read leaves text untouched and reports
    // false.
    std::vector<std::uint8_t> bytes;
    if (!PackFileReadAll(path, bytes))
        return false;
    // The text ends at the first zero byte, or at the end of the file when it has none.
    const auto zero = std::find(bytes.begin(), bytes.end(), std::uint8_t(0));
    text.assign(bytes.begin(), zero);
    return true;
}

} // namespace

ItemDefinitionTexts::ItemDefinitionTexts() = default;
ItemDefinitionTexts::~ItemDefinitionTexts() = default;

// Texts are kept by path. The first call reads the file and keeps it, and later calls return the
// kept copy. A file that cannot be read is not kept, so each later call tries it again. Pointers
// returned here stop being valid after Clear.
const std::string* ItemDefinitionTexts::Text(const char* path)
{
    if (const auto kept = texts.find(std::string_view(path)); kept != texts.end())
        return &kept->second;
    std::string text;
    if (!ReadDefinitionText(path, text))
        return nullptr;
    return &texts.emplace(path, std::move(text)).first->second;
}

const WeaponDefinitionBlock* ItemDefinitionTexts::WeaponBlock(const ItemDefinition& definition)
{
    auto kept = weaponBlocks.find(std::string_view(definition.path));
    // A kept block is reused only when it was parsed from the same class-data offset. A different
    // offset for the same path parses again and replaces the kept block.
    if (kept != weaponBlocks.end() && kept->second.first == definition.classDataOffset)
        return kept->second.second.get();
    const std::string* text = Text(definition.path);
    if (!text)
        return nullptr;
    auto block = std::make_unique<WeaponDefinitionBlock>();
    ParseWeaponDefinitionBlock(*text, definition.classDataOffset, *block, definition.path);
    // A new path gets an entry with an empty block first; the assignment below then fills old and
    // new entries alike.
    if (kept == weaponBlocks.end())
        kept = weaponBlocks.emplace(definition.path, std::pair(definition.classDataOffset, nullptr)).first;
    kept->second = {definition.classDataOffset, std::move(block)};
    return kept->second.second.get();
}

void ItemDefinitionTexts::Clear()
{
    weaponBlocks.clear();
    texts.clear();
}

namespace {

// The definition's file text: the level's kept copy, else read into the caller's storage.
// Throws q3DError "Can't load %s!" when the file cannot be opened.
std::string_view DefinitionFileView(const ItemDefinition& definition, std::string& storage)
{
    // With a level running, a file that cannot be opened throws without any direct read. Without a
    // level, the returned view points into storage, so storage must outlive it.
    if (ItemDefinitionTexts* level = LevelItemServices().DefinitionTexts()) {
        if (const std::string* kept = level->Text(definition.path))
            return *kept;
    } else if (ReadDefinitionText(definition.path, storage)) {
        return storage;
    }
    throw q3DError("Can't load %s!", definition.path);
}

} // namespace

std::vector<std::string> ReadDefinitionLines(const ItemDefinition& definition, std::int32_t offset, int count)
{
    std::string storage;
    const std::string_view text = DefinitionFileView(definition, storage);
    // A negative offset starts at the end of the text. An offset past the end is clamped, so a
    // 100-byte text read from offset 500 starts at 100.
    const std::size_t start = offset < 0 ? text.size() : std::min(std::size_t(offset), text.size());
    DefinitionLines lines{text, start};
    std::vector<std::string> values;
    // A count of zero or less reserves nothing and reads no lines.
    values.reserve(std::size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        values.push_back(lines.Next());
    return values;
}

std::vector<std::string> ReadDefinitionConfigLines(const ItemDefinition& definition, std::int32_t offset, int count,
                                                   int length)
{
    std::string storage;
    const std::string_view text = DefinitionFileView(definition, storage);
    const std::size_t start = offset < 0 ? text.size() : std::min(std::size_t(offset), text.size());
    // The value length is reduced by one and floored at zero: length 256 passes 255, and length 0
    // passes 0.
    return ConfigLineValues(text.substr(start), std::size_t(std::max(count, 0)), std::size_t(std::max(length - 1, 0)));
}

// The reference returned points either to the level's kept block or to the caller's storage. The
// storage is only filled when no level texts exist.
const WeaponDefinitionBlock& WeaponDefinitionBlockOf(const ItemDefinition& definition, WeaponDefinitionBlock& storage)
{
    if (ItemDefinitionTexts* level = LevelItemServices().DefinitionTexts()) {
        if (const WeaponDefinitionBlock* kept = level->WeaponBlock(definition))
            return *kept;
        throw q3DError("Can't load %s!", definition.path);
    }
    std::string text;
    if (!ReadDefinitionText(definition.path, text))
        throw q3DError("Can't load %s!", definition.path);
    ParseWeaponDefinitionBlock(text, definition.classDataOffset, storage, definition.path);
    return storage;
}
