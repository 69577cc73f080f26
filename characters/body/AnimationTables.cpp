/*
 * Reads the two text tables a body's animations use: the list of animation names, and the option
 * files that give each animation file a loop count and an optional speed. Both are read whole
 * through the pack-file layer and split into lines. Names are cut to kAnimationNameMax and capped
 * at the caller's count. Option lines without a valid loop count are logged and skipped. Lookups
 * match file names ignoring case, and VariationFileName builds "<name><two digits>.gr2" for one
 * variation.
 */
#include "characters/body/AnimationTables.h"

#include <cctype>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFile.h"

namespace {

// Splits text into lines at '\n', dropping a '\r' before it; the last line may lack its newline.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool hasNewline = end != std::string_view::npos;
        if (!hasNewline)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // The visitor returns false to stop early; hasNewline lets it tell a final line that has
        // no newline from an empty line in the middle.
        if (!visit(line, hasNewline))
            return;
        // Steps past the '\n'; when none was found, end is text.size(), so the loop ends. Example:
        // "a\r\nb" visits "a" with true, then "b" with false.
        start = end + 1;
    }
}

bool ReadWholeFile(const char* path, std::string& text)
{
    std::vector<std::uint8_t> bytes;
    if (!PackFileReadAll(path, bytes))
        return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Repeated calls walk a line's fields, because everything up to the field's end is removed from
// rest; an empty result means no fields are left.
std::string_view NextField(std::string_view& rest)
{
    std::size_t begin = 0;
    while (begin < rest.size() && IsBlank(rest[begin]))
        ++begin;
    std::size_t end = begin;
    while (end < rest.size() && !IsBlank(rest[end]))
        ++end;
    std::string_view field = rest.substr(begin, end - begin);
    rest.remove_prefix(end);
    return field;
}

bool ParseInt(std::string_view field, int& value)
{
    if (field.empty())
        return false;
    // strtol needs a terminated string, so the field is copied; the parse fails unless every
    // character is used, so "12x" is rejected.
    const std::string copy(field);
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(copy.c_str(), &end, 10);
    // ERANGE covers values too big for long; the INT32 bounds also reject values that fit a wider
    // long but not an int.
    if (end != copy.c_str() + copy.size() || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

bool ParseFloat(std::string_view field, float& value)
{
    if (field.empty())
        return false;
    const std::string copy(field);
    char* end = nullptr;
    const float parsed = std::strtof(copy.c_str(), &end);
    // Also rejects infinities and NaN, so "1e50", which overflows a float, fails.
    if (end != copy.c_str() + copy.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

std::vector<std::string> ParseAnimationNames(std::string_view text, std::size_t maxCount, const char* source)
{
    std::vector<std::string> names;
    std::size_t surplus = 0;
    ForEachLine(text, [&](std::string_view line, bool hasNewline) {
        // An empty line that ends with its newline is skipped; only the end of the text stops.
        if (line.empty() && hasNewline)
            return true;
        // Lines starting with '/' are comments; a line that still starts with '\r' after the
        // strip, as from "\r\r\n", is skipped too.
        if (!line.empty() && (line.front() == '\r' || line.front() == '/'))
            return true;
        // The name runs up to the first comma or '\r', so "walk,12" gives "walk"; a line starting
        // with a comma gives an empty name and ends the reading.
        std::string_view name = line.substr(0, line.find_first_of(",\r"));
        if (name.empty())
            return false;
        if (name.size() > kAnimationNameMax)
            name = name.substr(0, kAnimationNameMax);
        // Names past maxCount are only counted, so a single log line reports them all.
        if (names.size() < maxCount)
            names.emplace_back(name);
        else
            ++surplus;
        return true;
    });
    if (surplus > 0)
        LogToEngine("%s: %zu animation names beyond the %zu the controller holds were ignored", source, surplus,
                    maxCount);
    return names;
}

std::vector<std::string> ReadAnimationNames(const char* path, std::size_t maxCount)
{
    std::string text;
    // Unlike an options file, a names file that cannot be read is an error.
    if (!ReadWholeFile(path, text))
        throw q3DError("Can't load %s", path);
    return ParseAnimationNames(text, maxCount, path);
}

std::vector<AnimationOption> ParseAnimationOptions(std::string_view text, const char* source)
{
    std::vector<AnimationOption> options;
    ForEachLine(text, [&](std::string_view line, bool) {
        std::string_view rest = line;
        const std::string_view fileName = NextField(rest);
        // A line with no first field (blank or only spaces) is skipped without a log line.
        if (fileName.empty())
            return true;
        AnimationOption option;
        option.fileName.assign(fileName);
        // A missing, malformed or negative loop count drops the whole line; fields after the speed
        // are never read.
        if (!ParseInt(NextField(rest), option.loopCount) || option.loopCount < 0) {
            LogToEngine("%s: no loop count for %s, line ignored", source, option.fileName.c_str());
            return true;
        }
        const std::string_view speed = NextField(rest);
        // No speed leaves hasSpeed false; a malformed one keeps the line but resets the speed to
        // 1.0.
        if (!speed.empty()) {
            option.hasSpeed = ParseFloat(speed, option.speed);
            if (!option.hasSpeed) {
                option.speed = 1.0f;
                LogToEngine("%s: bad speed for %s, speed ignored", source, option.fileName.c_str());
            }
        }
        options.push_back(std::move(option));
        return true;
    });
    return options;
}

void ReadAnimationOptions(const char* path, std::vector<AnimationOption>& options)
{
    std::string text;
    // An unreadable file leaves options unchanged; read options are appended, so several files can
    // feed one list.
    if (!ReadWholeFile(path, text))
        return;
    std::vector<AnimationOption> read = ParseAnimationOptions(text, path);
    options.insert(options.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
}

const AnimationOption* FindAnimationOption(const std::vector<AnimationOption>& options, std::string_view fileName)
{
    // The first match wins, so a later duplicate file name is never found.
    for (const AnimationOption& option : options)
        if (EqualIgnoringCase(option.fileName, fileName))
            return &option;
    return nullptr;
}

int ListedLoopCount(const std::vector<AnimationOption>& options, std::string_view fileName)
{
    return ListedLoopCount(FindAnimationOption(options, fileName));
}

int ListedLoopCount(const AnimationOption* option)
{
    // A listed count of 0 is treated like a missing option and gives -1.
    if (option == nullptr || option->loopCount == 0)
        return -1;
    return option->loopCount;
}

void AppendVariationSuffix(std::string& name, int variation)
{
    // Two digits at least, as "%02d" writes them.
    char number[16];
    char* end = std::to_chars(number, number + sizeof number, variation).ptr;
    // Pads 0 to 9 with one zero, so 7 gives "07.gr2" and 12 gives "12.gr2"; other values are
    // written as they are.
    if (variation >= 0 && variation < 10)
        name += '0';
    name.append(number, end);
    name += ".gr2";
}

std::string VariationFileName(std::string_view animationName, int variation)
{
    std::string name;
    name.reserve(animationName.size() + 8);
    name = animationName;
    AppendVariationSuffix(name, variation);
    return name;
}
