#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class CarriedItem;
struct WeaponDefinitionBlock;

// The largest count a definition or a saved weapon may hold (magazines, cartridges, units).
constexpr std::int32_t kMaxDefinitionCount = 10000;

// One item kind as read from its ".idf" text file: fourteen common lines, then the lines of the
// item's own class, which start at classDataOffset.
struct ItemDefinition {
    char path[256] = {};            // the file path as opened
    char name[40] = {};             // line 1; the key of the definition list
    char displayText[256] = {};     // line 2
    char iconPath[256] = {};        // line 3; empty when the line starts with "-" (no icon)
    float totalWeight = 0.0f;       // baseWeight + unitCount x unitWeight
    float baseWeight = 0.0f;        // line 4
    float unitWeight = 0.0f;        // line 5
    std::int32_t unitCount = 0;     // line 6; -1 = unlimited
    std::int32_t kind = 0;          // line 7: equipment slot class
    std::int32_t restriction = 0;   // line 8
    char keyword[40] = {};          // line 9: selects the item class
    char animationSet[256] = {};    // line 10
    char killMessage[256] = {};     // line 11
    char teamKillMessage[256] = {}; // line 12
    char suicideMessage[256] = {};  // line 13
    char worldModel[256] = {};      // line 14; "N/A" = none
    std::int32_t classDataOffset = 0;
    std::int32_t freed = 0;
    // Its holder may not drop it with the drop key. No line of the ".idf" file sets it; a
    // definition the program makes for itself may.
    bool notDroppable = false;

    bool HasIcon() const { return iconPath[0] != '\0'; }
};

// Whether a player may drop the item with the drop key: not a vehicle, which its driver leaves
// through its exit, nor an item whose definition is marked not droppable. An item without a
// definition may be dropped.
bool DroppableByHand(const CarriedItem& item, const ItemDefinition* definition);

// Fills the record from the whole text of a file. Only the first token of each line counts: the
// text up to the first ',', '\r' or '\n'. Missing lines leave empty texts and zero numbers; a
// value longer than its field is cut to the field with its terminator.
void ParseItemDefinition(std::string_view text, const char* path, ItemDefinition& definition);

// Reads one ".idf" file through the pack-file layer (so a file inside an archive reads too).
// False when it cannot be opened: the caller skips it.
bool LoadItemDefinition(const char* path, ItemDefinition& definition);

// The item definition files a running level has read again for their class lines, each kept
// whole, so that every item of a kind takes its lines from one read, and the weapon blocks parsed
// from them, so that every weapon of a kind takes its numbers from one parse. Its owner clears it
// when the level goes, so the next level reads and parses them again.
class ItemDefinitionTexts {
public:
    ItemDefinitionTexts();
    ~ItemDefinitionTexts();
    ItemDefinitionTexts(const ItemDefinitionTexts&) = delete;
    ItemDefinitionTexts& operator=(const ItemDefinitionTexts&) = delete;

    // The file's text up to its first zero byte, read now on the first ask; null (nothing kept)
    // when the file cannot be opened.
    const std::string* Text(const char* path);
    // The weapon block of the definition's file from its class lines, parsed now on the first ask
    // (again when asked from another offset); null (nothing kept) when the file cannot be opened.
    const WeaponDefinitionBlock* WeaponBlock(const ItemDefinition& definition);
    void Clear();
    std::size_t Size() const { return texts.size(); }
    std::size_t WeaponBlockCount() const { return weaponBlocks.size(); }

private:
    // Looked up by the definition's path without making a string of it.
    struct PathHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view path) const { return std::hash<std::string_view>{}(path); }
    };
    template <class T>
    using ByPath = std::unordered_map<std::string, T, PathHash, std::equal_to<>>;

    ByPath<std::string> texts;
    // With the class-data offset each was parsed from.
    ByPath<std::pair<std::int32_t, std::unique_ptr<WeaponDefinitionBlock>>> weaponBlocks;
};

// The first tokens of count lines of the definition's file text from the byte offset (missing
// lines are empty). The text is read again through the pack-file layer, up to its first zero
// byte: once per running level, through the level's ItemDefinitionTexts, else at every call.
// Throws q3DError "Can't load %s!" when the file cannot be opened.
std::vector<std::string> ReadDefinitionLines(const ItemDefinition& definition, std::int32_t offset, int count);
// The next count values from the byte offset as a configuration file gives them (blank and "//"
// lines skipped, a trailing "//" comment and trailing tabs, blanks and commas dropped), each cut to
// length - 1 characters; missing values are empty. Read as ReadDefinitionLines reads.
std::vector<std::string> ReadDefinitionConfigLines(const ItemDefinition& definition, std::int32_t offset, int count,
                                                   int length);

// The definitions of every item kind, sorted by name in ascending byte order.
class ItemDefinitionList {
public:
    // Throws q3DError "Duplicate item name for item %s" when the name is already present.
    ItemDefinition& Insert(std::unique_ptr<ItemDefinition> definition);
    // The definition whose name matches without regard to case over the first kLookupLength
    // characters; null when absent.
    const ItemDefinition* Find(const char* name) const;
    static constexpr std::size_t kLookupLength = 40;
    std::size_t Count() const { return definitions.size(); }
    const ItemDefinition& At(std::size_t index) const { return *definitions.at(index); }
    // Deletes the definitions of one kind (4: those added while a level runs).
    void RemoveKind(std::int32_t kind);
    void Clear() { definitions.clear(); }

private:
    std::vector<std::unique_ptr<ItemDefinition>> definitions;
};

// Reads every ".idf" file of "GameData/Items/" into the list (a networked client that does not
// host reads the copies the server sent, under "MultiTXT/"). A file that cannot be opened is
// skipped; a duplicate name throws q3DError "Duplicate item name for item %s". Returns the
// number of definitions added.
int LoadItemDefinitionFolder(ItemDefinitionList& list, bool networkClient);
