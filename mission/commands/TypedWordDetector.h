#pragma once

#include <array>
#include <string>
#include <vector>

// Finds fixed words inside typed text: the words are kept upper-cased in the order they were
// added, and the first of them found anywhere in the text wins.
class TypedWordDetector {
public:
    static constexpr int TextSize = 5000;
    static constexpr int WordSize = 64;
    static constexpr int LongestWord = WordSize - 2;

    explicit TypedWordDetector(int capacity);

    // The word's index, or -1 when the list is full or the word is longer than LongestWord.
    int AddWord(const char* word);
    // Replaces the typed text (cut to fit its buffer).
    void SetText(const char* text);
    // The index of the first word (in the order added) that occurs in the text, which is then
    // cleared; -1 without a hit, the text kept. Letter case counts.
    int Match();

    int WordCount() const { return int(words.size()); }
    const std::string& Text() const { return text; }

private:
    int capacity;
    std::vector<std::string> words;
    std::string text;
};
