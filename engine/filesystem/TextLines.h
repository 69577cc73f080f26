#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The small text files of the AI (tables, sensors, formations) are read whole through the
// pack-file layer and then walked line by line, so that a file in an archive, a CRLF file and a
// last line without its newline all read alike.

// Appends the bytes of a data file (plain file or archive member) to text; false when it can't
// be opened.
bool ReadDataText(const char* path, std::string& text);

// Calls visit with every line of text, without its "\n" or "\r\n"; a last line without a newline
// counts, an empty text has no lines. A line longer than maxLength is cut there (the rest of that
// line is dropped, never read as a line of its own). visit returns false to stop the walk.
void ForEachTextLine(std::string_view text, std::size_t maxLength,
                     const std::function<bool(std::string_view line)>& visit);

// The value of one line of a configuration file, given without its line break: false for a line
// that is skipped (empty, or starting "//" or with a CR); otherwise value is the text before any
// "//", without trailing tabs, blanks and commas (it may then be empty).
bool ConfigLineValue(std::string_view line, std::string_view& value);

// The values of the first count lines of text that are not skipped, each cut to maxLength
// characters; lines missing at the end read as empty values.
std::vector<std::string> ConfigLineValues(std::string_view text, std::size_t count, std::size_t maxLength);
