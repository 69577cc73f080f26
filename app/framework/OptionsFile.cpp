/*
 * Reads and writes the binary options record and the text key file for the Options class, without
 * touching Options itself. The record is a 4-byte little-endian version, 33 little-endian 32-bit
 * options, then the player name and model name fields at their full sizes. Reading stops at the
 * first field that cannot be read whole and reports in OptionsRecordRead how far it got, so the
 * caller can keep the parts it has. The key file is comment lines followed by "Name; key" lines.
 * ReadKeysFile returns the bindings it found and one problem text per rejected line.
 */
#include "app/framework/OptionsFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int KeysLineSize = 256;  // lines of up to 255 characters

bool ReadBytes(std::FILE* file, void* out, std::size_t size)
{
    return std::fread(out, 1, size, file) == size;
}

// Bytes are assembled low byte first whatever the host's byte order. For example, bytes 01 02 00
// 00 give 0x0201 = 513.
bool ReadUint32(std::FILE* file, std::uint32_t& value)
{
    unsigned char bytes[4];
    if (!ReadBytes(file, bytes, sizeof bytes))
        return false;
    value = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
            std::uint32_t(bytes[3]) << 24;
    return true;
}

bool WriteUint32(std::FILE* file, std::uint32_t value)
{
    // The reverse of ReadUint32: the low byte is written first.
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    return std::fwrite(bytes, 1, sizeof bytes, file) == sizeof bytes;
}

// Writes the field in its full size: the text, cut to Size - 1 characters, then zeros.
template <std::size_t Size>
bool WriteTextField(std::FILE* file, const char (&text)[Size])
{
    static_assert(Size > 0);
    // The buffer starts zeroed and the copy takes at most Size - 1 characters, so each field
    // written ends with at least one zero byte.
    char field[Size] = {};
    std::memcpy(field, text, strnlen(text, Size - 1));
    return std::fwrite(field, 1, Size, file) == Size;
}

// Reads a line as fgets does (up to size - 1 bytes, the line break kept), but returns how many
// bytes it read: a NUL byte inside the line must not shorten it. 0 at the end of the file.
std::size_t ReadLine(std::FILE* file, char* line, std::size_t size)
{
    std::size_t length = 0;
    // The loop leaves room for the terminator, so a full buffer holds size - 1 bytes.
    while (length + 1 < size) {
        const int c = std::getc(file);
        if (c == EOF)
            break;
        line[length++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    line[length] = '\0';
    return length;
}

bool IsDelimiter(char c)
{
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

} // namespace

OptionsRecordRead ReadOptionsRecord(std::FILE* file, OptionsRecord& record)
{
    OptionsRecordRead read;
    // Each flag and count is set only after its field has been read whole, so a short file reports
    // exactly what it holds.
    if (!ReadUint32(file, record.versionBits))
        return read;
    read.versionRead = true;
    for (int i = 0; i < OptionCount; ++i) {
        std::uint32_t value;
        if (!ReadUint32(file, value))
            return read;
        // The unsigned bits convert back to the same signed value, so negative options written by
        // WriteOptionsRecord read back unchanged.
        record.options[i] = std::int32_t(value);
        read.optionsRead = i + 1;
    }
    char name[OptionsRecord::PlayerNameSize];
    if (!ReadBytes(file, name, sizeof name))
        return read;
    std::memcpy(record.playerName, name, sizeof name);
    read.playerNameRead = true;
    char model[OptionsRecord::ModelNameSize];
    if (!ReadBytes(file, model, sizeof model))
        return read;
    std::memcpy(record.modelName, model, sizeof model);
    read.modelNameRead = true;
    // One more byte is read to find out whether the file runs past the record.
    read.trailingBytes = std::fgetc(file) != EOF;
    return read;
}

bool WriteOptionsRecord(std::FILE* file, const OptionsRecord& record)
{
    bool written = WriteUint32(file, record.versionBits);
    for (std::int32_t value : record.options)
        written = written && WriteUint32(file, std::uint32_t(value));
    written = written && WriteTextField(file, record.playerName);
    written = written && WriteTextField(file, record.modelName);
    return written;
}

KeysFileRead ReadKeysFile(std::FILE* file)
{
    KeysFileRead result;
    char line[KeysLineSize];
    // Only lines that start fresh are counted, so the pieces of an overlong line do not move the
    // line numbers in the messages.
    int number = 0;
    bool continuation = false;
    while (const std::size_t length = ReadLine(file, line, sizeof line)) {
        // A line is complete when it ends in a line break.
        const bool complete = length > 0 && line[length - 1] == '\n';
        // The rest of a line that did not fit belongs to the line already looked at.
        if (continuation) {
            continuation = !complete;
            continue;
        }
        ++number;
        // A last line without a break is complete once the end of the file has been reached.
        // Otherwise it filled the buffer, and the pieces that follow are skipped.
        if (!complete && !std::feof(file)) {
            result.problems.push_back("keys.cfg line " + std::to_string(number) + " is longer than 255 characters, skipped");
            continuation = true;
            continue;
        }
        // The check searches by the count ReadLine returned, since a NUL would hide the rest of
        // the line from the string functions below.
        if (std::memchr(line, '\0', length)) {
            result.problems.push_back("keys.cfg line " + std::to_string(number) + " holds a NUL byte, skipped");
            continue;
        }
        // Empty lines and lines starting with '/' are skipped, which covers the two "//" lines
        // WriteKeysFile puts at the top.
        if (line[0] == '\n' || line[0] == '/' || line[0] == '\r')
            continue;
        char* separator = std::strchr(line, ';');
        if (!separator) {
            result.problems.push_back("keys.cfg line " + std::to_string(number) + " has no ';', skipped");
            continue;
        }
        *separator = '\0';
        const int action = FindAction(line);
        if (action < 0) {
            result.problems.push_back("keys.cfg line " + std::to_string(number) + " names no action (\"" +
                                      std::string(line) + "\"), skipped");
            continue;
        }
        // The key code is the first word after the ';'. Anything after that word is cut off.
        char* token = separator + 1;
        while (*token && IsDelimiter(*token))
            ++token;
        char* end = token;
        while (*end && !IsDelimiter(*end))
            ++end;
        *end = '\0';
        char* parsedEnd = nullptr;
        // errno is cleared so an ERANGE left by an earlier call does not reject this line.
        errno = 0;
        // A number as atoi reads one: its leading digits, whatever follows them ("17x" is 17).
        const long key = *token ? std::strtol(token, &parsedEnd, 10) : 0;
        if (!*token || parsedEnd == token || errno == ERANGE) {
            result.problems.push_back("keys.cfg line " + std::to_string(number) + " has no key code for \"" +
                                      std::string(line) + "\", skipped");
            continue;
        }
        // -1 is accepted as "no key", which WriteKeysFile writes for an unbound action. Other
        // codes must lie within 0..KeyCount - 1, so "Jump; 600" is rejected.
        if (key != -1 && (key < 0 || key >= KeyCount)) {
            result.problems.push_back("keys.cfg line " + std::to_string(number) + " has the key code " +
                                      std::to_string(key) + ", outside 0..511, skipped");
            continue;
        }
        result.bindings.push_back({action, int(key)});
    }
    return result;
}

bool WriteKeysFile(std::FILE* file, const std::int32_t (&actionToKey)[ActionCount])
{
    bool written = std::fputs("// This is the key config file for the game.\n", file) >= 0 &&
                   std::fputs("// Best not to change it outside of the options menu.\n", file) >= 0;
    for (int action = 0; action < ActionCount && written; ++action)
        written = std::fprintf(file, "%s; %d\n", GetActionName(action), int(actionToKey[action])) > 0;
    return written;
}
