/*
 * Splits a configuration text held in memory into useful lines and reads numbers from them. Next
 * walks forward from a stored position one raw line per pass. It drops empty and comment lines,
 * trims the rest and moves past the line break, so successive calls return successive lines. Load
 * only fills a string, from which a ConfigText is then built.
 */
#include "campaign/files/ConfigText.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/filesystem/TextLines.h"

bool ConfigText::Load(const char* path, std::string& text)
{
    return ReadDataText(path, text);
}

bool ConfigText::Next(std::string& line, std::size_t maxLength)
{
    line.clear();
    while (position < text.size()) {
        std::size_t end = text.find('\n', position);
        if (end == std::string::npos)
            end = text.size();
        std::string_view raw(text.data() + position, end - position);
        // Moves past the '\n'. On a last line without one, position becomes size() + 1, which
        // still ends the loop and makes AtEnd true.
        position = end + 1;
        if (raw.size() > MaxLine)
            raw = raw.substr(0, MaxLine);
        // Tested before any trimming, so a line of only blanks, or with "//" after leading blanks,
        // is not skipped and comes back as an empty line with true.
        if (raw.empty() || raw[0] == '\r' || (raw.size() >= 2 && raw[0] == '/' && raw[1] == '/'))
            continue;
        while (!raw.empty() && (raw.back() == '\r' || raw.back() == '\n'))
            raw.remove_suffix(1);
        const std::size_t comment = raw.find("//");
        if (comment != std::string_view::npos)
            raw = raw.substr(0, comment);
        // A zero byte ends a line as it ends the reader's buffer.
        const std::size_t zero = raw.find('\0');
        if (zero != std::string_view::npos)
            raw = raw.substr(0, zero);
        while (!raw.empty() && (raw.back() == '\t' || raw.back() == ' ' || raw.back() == ','))
            raw.remove_suffix(1);
        if (raw.size() > maxLength)
            raw = raw.substr(0, maxLength);
        line.assign(raw);
        return true;
    }
    return false;
}

bool ParseInt(std::string_view line, long& value)
{
    // strtol needs a terminated string, which a string_view need not be.
    const std::string copy(line);
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(copy.c_str(), &end, 10);
    // Trailing text is ignored, so "12 soldiers" gives 12; errno was cleared above so that ERANGE
    // belongs to this call.
    if (end == copy.c_str() || errno == ERANGE)
        return false;
    value = parsed;
    return true;
}

bool ParseFloat(std::string_view line, double& value)
{
    const std::string copy(line);
    char* end = nullptr;
    const double parsed = std::strtod(copy.c_str(), &end);
    // Overflow, "inf" and "nan" parse but give non-finite values and are refused.
    if (end == copy.c_str() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}
