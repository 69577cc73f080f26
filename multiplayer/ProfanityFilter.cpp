/*
 * Masks listed words and phrases in chat lines in place. The list is read once, its letters are
 * folded to lower case, and each entry's number is filed under the first character it needs. Each
 * constructor runs Read and then Index. Filter walks the line, and at each position it merges up
 * to three candidate lists in list order and takes the first entry that Match accepts. Instance is
 * a single shared filter, and the static Enable, Disable and IsEnabled switch it.
 */
#include "multiplayer/ProfanityFilter.h"

#include "engine/core/EngineLog.h"
#include "engine/core/RandomMT.h"
#include "engine/filesystem/PackFile.h"

#include <limits>

namespace {

// randomMT() & 7 yields 0 to 7, one index for each of these eight symbols.
constexpr char kSymbols[] = "!@#$%^&*";

// Case folds for 'A' to 'Z' only, so that no locale changes what matches.
unsigned char Fold(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// The file's bytes, or false (after a log line) when it is missing, unreadable or too big.
bool ReadListFile(std::string& bytes)
{
    const char* path = ProfanityFilter::kListPath;
    PackFileHandle file(PackFileOpen(path, "rb"));
    if (!file) {
        LogToEngine("%s not found: chat lines are shown unfiltered", path);
        return false;
    }
    // The size comes from seeking with origin 2 and reading the position, then seeking back with
    // origin 0 before reading. A failure in either seek refuses the file.
    long size = -1;
    if (PackFileSeek(file.get(), 0, 2) == 0)
        size = PackFileTell(file.get());
    if (size < 0 || PackFileSeek(file.get(), 0, 0) != 0) {
        LogToEngine("%s: its size cannot be read: chat lines are shown unfiltered", path);
        return false;
    }
    // A negative size is ruled out just above, so the cast cannot wrap here.
    if (std::size_t(size) > ProfanityFilter::kMaxListBytes) {
        LogToEngine("%s is %ld bytes, more than the %zu a word list may have: chat lines are shown unfiltered",
                    path, size, ProfanityFilter::kMaxListBytes);
        return false;
    }
    bytes.resize(std::size_t(size));
    // Resized to the count actually read, so a short read leaves fewer bytes rather than trailing
    // zeros.
    bytes.resize(PackFileRead(bytes.data(), 1, bytes.size(), file.get()));
    return true;
}

} // namespace

// If the file is refused the list stays empty. Index still runs, and Filter then returns at once
// because there are no entries.
ProfanityFilter::ProfanityFilter()
{
    std::string bytes;
    if (ReadListFile(bytes)) {
        Read(bytes, kListPath);
        LogToEngine("%s: %zu words and phrases to mask in chat", kListPath, entries.size());
    }
    Index();
}

ProfanityFilter::ProfanityFilter(std::string_view listBytes, const char* source)
{
    Read(listBytes, source);
    Index();
}

ProfanityFilter& ProfanityFilter::Instance()
{
    // A function-local static, so it is built, and the list file read, on the first call only.
    static ProfanityFilter filter;
    return filter;
}

void ProfanityFilter::Enable()
{
    Instance().SetOn(true);
}

void ProfanityFilter::Disable()
{
    Instance().SetOn(false);
}

bool ProfanityFilter::IsEnabled()
{
    return Instance().IsOn();
}

void ProfanityFilter::Read(std::string_view listBytes, const char* source)
{
    // Every run of characters from 32 up (bytes above 127 included) is an entry; any character
    // below 32 ends one.
    std::size_t line = 1, controls = 0, tooLong = 0, firstTooLong = 0;
    std::string entry;
    // Closes the current run. An empty run, such as a blank line or the gap in "\r\n", adds
    // nothing. An oversized run is counted and dropped, with the line it was on remembered for the
    // log.
    const auto finish = [&] {
        if (entry.size() > kMaxEntryLength) {
            // Only the first oversized entry records its line, because the count is 0 only on that
            // first pass.
            if (tooLong++ == 0)
                firstTooLong = line;
        } else if (!entry.empty()) {
            entries.push_back(entry);
        }
        entry.clear();
    };
    for (const char byte : listBytes) {
        const auto c = static_cast<unsigned char>(byte);
        if (c >= 32) {
            // Letters are stored folded so that Match can compare folded text against them
            // directly.
            entry += static_cast<char>(Fold(c));
            continue;
        }
        finish();
        // In "\r\n" the '\r' ends the entry and the '\n' counts the line. Neither one counts as a
        // stray control character.
        if (c == '\n')
            ++line;
        else if (c != '\r')
            ++controls;
    }
    // Closes a last entry that has no line end after it.
    finish();
    if (tooLong)
        LogToEngine("%s: %zu entries longer than %zu characters (the first on line %zu) are skipped: no chat line "
                    "is that long",
                    source, tooLong, kMaxEntryLength, firstTooLong);
    if (controls)
        LogToEngine("%s holds %zu control characters other than line ends; each ends an entry", source, controls);
}

void ProfanityFilter::Index()
{
    // Read never keeps an empty entry, so entry[0] exists. Numbers are pushed in rising order,
    // which leaves each list sorted, as Filter's merge needs. For example, "darn" is filed under
    // byFirst['d'], " darn " under byAfterBlank['d'], and " " under blanksFirst.
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        const std::string& entry = entries[i];
        const auto first = static_cast<unsigned char>(entry[0]);
        if (first != ' ')
            byFirst[first].push_back(i);
        else if (entry.size() > 1 && entry[1] != ' ')
            byAfterBlank[static_cast<unsigned char>(entry[1])].push_back(i);
        else
            blanksFirst.push_back(i);
    }
}

// Walks the entry and the text together. A blank in the entry needs a non-letter in the text and
// adds to `boundary`, and a letter resets it, so `boundary` ends as the count of trailing boundary
// characters. For " darn " at the space in "a darn!", the space, d, a, r and n match and '!' meets
// the final blank, giving 6 with boundary 1.
std::size_t ProfanityFilter::Match(const std::string& entry, const unsigned char* at, bool atStart,
                                   std::size_t& boundary)
{
    const unsigned char* text = at;
    boundary = 0;
    // With `atStart` the leading blank is skipped, because the start of the text plays its part.
    for (std::size_t i = atStart ? 1 : 0; i < entry.size(); ++i) {
        const auto wanted = static_cast<unsigned char>(entry[i]);
        // A blank still wanted at the text's end is met by the end itself. A letter still wanted
        // means no match.
        if (*text == 0) {
            // The end of the text is a word boundary; letters still wanted are not there.
            for (; i < entry.size(); ++i)
                if (entry[i] != ' ')
                    return kNoMatch;
            break;
        }
        if (wanted == ' ') {
            if (IsLetter(*text))
                return kNoMatch;
            ++boundary;
        } else {
            if (Fold(*text) != wanted)
                return kNoMatch;
            boundary = 0;
        }
        ++text;
    }
    // Counts text characters consumed, not entry characters. For " darn " on the line "darn" at
    // the start, 4 characters are consumed and boundary stays 0, since the end of the text met the
    // trailing blank.
    return std::size_t(text - at);
}

void ProfanityFilter::Filter(char* text) const
{
    if (!on_ || entries.empty() || !text)
        return;
    auto* line = reinterpret_cast<unsigned char*>(text);
    std::size_t at = 0;
    while (line[at]) {
        const unsigned char c = line[at];
        const bool letter = IsLetter(c);
        // A blank that opens an entry also stands for the start of a text that begins with a letter.
        const bool atStart = at == 0 && letter;
        const std::vector<std::uint32_t>* lists[3];
        int count = 0;
        // Entries that begin with this very character, which may be a symbol as well as a letter.
        if (!byFirst[Fold(c)].empty())
            lists[count++] = &byFirst[Fold(c)];
        // Blank-led entries are tried where the current character can stand for the blank, that is
        // a non-letter, or at the start, where the text start stands for it.
        if (!letter || atStart) {
            // At the start, the character the blank must be followed by is the current one and not
            // the one after it.
            const unsigned char next = atStart ? c : line[at + 1];
            // Skipped at the last character, where nothing follows the blank.
            if (next && !byAfterBlank[Fold(next)].empty())
                lists[count++] = &byAfterBlank[Fold(next)];
            if (!blanksFirst.empty())
                lists[count++] = &blanksFirst;
        }
        // The candidates in list order: the first entry that matches wins.
        std::size_t heads[3] = {0, 0, 0};
        std::size_t matched = kNoMatch, boundary = 0;
        // Each pass takes the lowest entry number at the heads of all lists, so candidates are
        // tried in the list's order. An earlier entry wins even when a later one would match more
        // text.
        while (matched == kNoMatch) {
            int best = -1;
            std::uint32_t bestEntry = std::numeric_limits<std::uint32_t>::max();
            for (int i = 0; i < count; ++i)
                if (heads[i] < lists[i]->size() && (*lists[i])[heads[i]] < bestEntry) {
                    best = i;
                    bestEntry = (*lists[i])[heads[i]];
                }
            if (best < 0)
                break;
            ++heads[best];
            const std::string& entry = entries[bestEntry];
            // `atStart` is passed only to blank-led entries. An entry that begins with a letter at
            // position 0 is compared from its first character.
            matched = Match(entry, line + at, atStart && entry[0] == ' ', boundary);
        }
        if (matched == kNoMatch) {
            ++at;
            continue;
        }
        // The trailing boundary characters are left out, and within the span only letters change.
        // Blanks and punctuation stay, so the line keeps its length.
        const std::size_t masked = matched - boundary;
        for (std::size_t i = at; i < at + masked; ++i)
            if (IsLetter(line[i]))
                line[i] = static_cast<unsigned char>(kSymbols[randomMT() & 7]);
        // The scan goes on after the whole match, the boundary that closed it included.
        at += matched > 0 ? matched : 1;
    }
}
