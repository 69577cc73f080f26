/*
 * Keeps a capped list of upper-cased words and the last typed text, and reports the first listed
 * word found anywhere in that text. A hit clears the text, so the same typing cannot match again
 * on the next call.
 */
#include "mission/commands/TypedWordDetector.h"

#include <cctype>
#include <cstring>

TypedWordDetector::TypedWordDetector(int capacity) : capacity(capacity > 0 ? capacity : 0)
{
    words.reserve(std::size_t(this->capacity));
}

int TypedWordDetector::AddWord(const char* word)
{
    // A null word, a full list or a word over LongestWord characters gets -1. A duplicate is
    // accepted, but only the earlier copy can ever match.
    if (!word || int(words.size()) >= capacity || std::strlen(word) > std::size_t(LongestWord))
        return -1;
    std::string upper(word);
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    words.push_back(std::move(upper));
    return int(words.size()) - 1;
}

void TypedWordDetector::SetText(const char* typed)
{
    // Null becomes empty. strnlen stops at TextSize - 1 characters, so longer typing keeps only
    // its start.
    text.assign(typed ? typed : "", typed ? strnlen(typed, TextSize - 1) : 0);
}

int TypedWordDetector::Match()
{
    for (std::size_t i = 0; i < words.size(); ++i)
        if (text.find(words[i]) != std::string::npos) {
            text.clear();
            return int(i);
        }
    return -1;
}
