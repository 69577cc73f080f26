#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The chat filter: masks the listed words and phrases of a chat line before it is shown. The list
// is "GameData/prof.dat", one word or phrase a line; a blank in an entry stands for a word
// boundary, so " darn " masks "darn" as a whole word only, at the start and at the end of a line
// too. Every letter of a match becomes one of "!@#$%^&*"; the line keeps its length.
class ProfanityFilter {
public:
    // The longest list file read; a longer one is refused whole, as a list that big is no list.
    static constexpr std::size_t kMaxListBytes = 1 << 20;
    // The longest entry kept: no chat line is longer, so a longer entry could never match.
    static constexpr std::size_t kMaxEntryLength = 500;
    static constexpr const char* kListPath = "GameData/prof.dat";

    // Reads the list through the pack files. A missing, unreadable or oversized file leaves the
    // list empty, with a line in the engine log. The filter starts on.
    ProfanityFilter();
    // The list from the bytes a list file holds; `source` names them in log lines.
    explicit ProfanityFilter(std::string_view listBytes, const char* source = kListPath);

    // The program's filter, made (and its list read from the working folder) on first use.
    static ProfanityFilter& Instance();
    // The switch of the program's filter, as the command line, the options and the multiplayer
    // menus set it.
    static void Enable();
    static void Disable();
    static bool IsEnabled();

    void SetOn(bool on) { on_ = on; }
    bool IsOn() const { return on_; }

    // 'a' to 'z' and 'A' to 'Z' only: bytes of other code pages are never letters.
    static bool IsLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

    // Masks the listed words of a zero-terminated chat line in place, drawing the symbols from the
    // shared generator (randomMT). Nothing happens when the filter is off, the list is empty or
    // there is no text.
    void Filter(char* text) const;

    // The entries in list order, letters in lower case.
    const std::vector<std::string>& GetEntries() const { return entries; }

private:
    void Read(std::string_view listBytes, const char* source);
    void Index();
    static constexpr std::size_t kNoMatch = static_cast<std::size_t>(-1);
    // The length of the text the entry matches at `at`, or kNoMatch. `atStart`: the entry's
    // leading blank stands for the start of the text. `boundary`: how many characters at the end
    // of the match were word boundaries.
    static std::size_t Match(const std::string& entry, const unsigned char* at, bool atStart, std::size_t& boundary);

    bool on_ = true;
    std::vector<std::string> entries;
    // Entry numbers in list order, by the first character an entry needs of the text: entries
    // that begin with a character by it; entries that begin with a blank by the character after
    // the blank; the rest (blanks only, or two blanks first) are tried at every boundary.
    std::array<std::vector<std::uint32_t>, 256> byFirst;
    std::array<std::vector<std::uint32_t>, 256> byAfterBlank;
    std::vector<std::uint32_t> blanksFirst;
};
