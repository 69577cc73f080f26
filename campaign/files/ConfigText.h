#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A configuration text read whole and walked as the configuration-line reader walks a file:
// empty lines and lines beginning "//" are skipped; the line break, anything from "//" on and
// trailing blanks, tabs and commas are cut. Reading the whole file first lets a parser be fed
// from memory (tests, the fuzz target) exactly as from the pack-file layer.
class ConfigText {
public:
    static constexpr std::size_t MaxLine = 2000;

    explicit ConfigText(std::string text) : text(std::move(text)) {}
    // Reads the file through the pack-file layer; false when it cannot be opened.
    static bool Load(const char* path, std::string& text);

    // The next useful line, cut to maxLength characters; false (and an empty line) at the end.
    bool Next(std::string& line, std::size_t maxLength = MaxLine);
    bool AtEnd() const { return position >= text.size(); }

private:
    std::string text;
    std::size_t position = 0;
};

// Whole-line numbers as the files hold them: strtol/strtod of the line's start, false when the
// line does not start with a number (leading blanks allowed).
bool ParseInt(std::string_view line, long& value);
bool ParseFloat(std::string_view line, double& value);
