/*
 * Reads a data file whole through the pack-file layer, then splits the text into lines and picks
 * configuration values out of them. ConfigLineValues builds on ForEachTextLine and
 * ConfigLineValue.
 */
#include "engine/filesystem/TextLines.h"

#include <cstdint>
#include <vector>

#include "engine/filesystem/PackFile.h"

bool ReadDataText(const char* path, std::string& text)
{
    std::vector<std::uint8_t> bytes;
    if (!path || !PackFileReadAll(path, bytes))
        return false;
    text.append(bytes.begin(), bytes.end());
    return true;
}

void ForEachTextLine(std::string_view text, std::size_t maxLength,
                     const std::function<bool(std::string_view line)>& visit)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // next is taken before end is replaced, so a last line without '\n' moves start to
        // text.size() and ends the loop.
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        // The CR goes before the cut, so it never counts toward maxLength.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() > maxLength)
            line = line.substr(0, maxLength);
        if (!visit(line))
            return;
        start = next;
    }
}

bool ConfigLineValue(std::string_view line, std::string_view& value)
{
    if (line.empty() || line[0] == '\r' || line.substr(0, 2) == "//")
        return false;
    if (const std::size_t comment = line.find("//"); comment != std::string_view::npos)
        line = line.substr(0, comment);
    // For example, "12, \t// note" becomes "12, \t" after the comment cut, then "12".
    const std::size_t last = line.find_last_not_of("\t ,");
    value = last == std::string_view::npos ? std::string_view() : line.substr(0, last + 1);
    return true;
}

std::vector<std::string> ConfigLineValues(std::string_view text, std::size_t count, std::size_t maxLength)
{
    std::vector<std::string> values;
    values.reserve(count);
    if (count > 0)
        ForEachTextLine(text, std::string_view::npos, [&](std::string_view line) {
            std::string_view value;
            if (ConfigLineValue(line, value))
                values.emplace_back(value.substr(0, maxLength));
            return values.size() < count;
        });
    // Pads with empty strings when fewer than count lines give values.
    values.resize(count);
    return values;
}
