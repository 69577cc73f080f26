/*
 * Converts the server list's saved state to and from five newline-separated lines: address,
 * setting, game type, then the show-empty and show-full flags. Writing leaves the first line empty
 * when IsTypable rejects the address. Reading clips overlong lines and records each rejected value
 * in notes instead of failing. Load and Save wrap these with the platform file calls.
 */
#include "menus/multiplayer/ClientConfig.h"

#include "menus/multiplayer/AddressField.h"
#include "platform/os/File.h"

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>

namespace {

std::string LineName(int line)
{
    return "client.cfg line " + std::to_string(line) + ": ";
}

// The number the line starts with, as atoi reads it (blanks, a sign, digits; whatever follows is
// ignored, a line without digits reads 0); false for a number outside int.
bool ReadNumber(const std::string& text, int& value)
{
    // strtol only sets errno on overflow, so errno is cleared first; a leftover ERANGE from an
    // earlier call would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long read = std::strtol(text.c_str(), &end, 10);
    // The explicit bounds catch values that fit a long but not an int: where long is 64 bits,
    // 3000000000 parses without ERANGE and is still refused here.
    if (errno == ERANGE || read < -2147483647L - 1 || read > 2147483647L)
        return false;
    value = int(read);
    return true;
}

} // namespace

std::string WriteClientConfig(const ClientConfig& config)
{
    const std::string address = addressfield::IsTypable(config.address) ? config.address : std::string();
    return address + "\n" + std::to_string(config.setting) + "\n" + std::to_string(config.gameType) + "\n" +
           (config.showEmpty ? "1" : "0") + "\n" + (config.showFull ? "1" : "0") + "\n";
}

void ReadClientConfig(const std::string& text, ClientConfig& config, std::vector<std::string>& notes)
{
    std::size_t at = 0;
    for (int line = 1; line <= 5 && at < text.size(); ++line) {
        const std::size_t end = text.find('\n', at);
        std::string value = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        // Everything from the first carriage return on is dropped, so files with CRLF endings read
        // the same as LF ones.
        value = value.substr(0, value.find('\r'));
        // No address is written as an empty first line: the filters after it still count.
        if (value.empty() && line > 1)
            return;
        // LineSize - 2 = 510 characters leaves room for the newline and the terminator in a
        // 512-byte line buffer.
        if (value.size() > ClientConfig::LineSize - 2) {
            notes.push_back(LineName(line) + "longer than " + std::to_string(ClientConfig::LineSize - 2) +
                            " characters; cut");
            value.resize(ClientConfig::LineSize - 2);
        }
        if (line == 1) {
            // A rejected address leaves config.address as it was; the note quotes at most 40
            // characters of the bad text.
            if (value.size() > addressfield::MaxLength || !addressfield::IsTypable(value))
                notes.push_back(LineName(line) + "\"" + value.substr(0, 40) +
                                "\" is not a server address (dotted IPv4); none is kept");
            else
                config.address = value;
            continue;
        }
        int number = 0;
        if (!ReadNumber(value, number)) {
            notes.push_back(LineName(line) + "\"" + value.substr(0, 40) + "\" is out of range; the default is kept");
            continue;
        }
        switch (line) {
        case 2:
            config.setting = number;
            break;
        case 3:
            // Game types 0 to AllGameTypes (2) are kept; 2 means every game type is listed.
            if (number < 0 || number > ClientConfig::AllGameTypes)
                notes.push_back(LineName(line) + "the game type " + std::to_string(number) +
                                " is out of range; all game types are shown");
            else
                config.gameType = number;
            break;
        case 4:
            // Any nonzero number counts as true, so a line holding "5" turns the filter on just
            // like "1".
            config.showEmpty = number != 0;
            break;
        default:
            config.showFull = number != 0;
            break;
        }
    }
}

void LoadClientConfig(const char* path, ClientConfig& config, std::vector<std::string>& notes)
{
    std::vector<std::uint8_t> bytes;
    if (!platform::os::ReadWholeFile(path, bytes))
        return;
    ReadClientConfig(std::string(bytes.begin(), bytes.end()), config, notes);
}

bool SaveClientConfig(const char* path, const ClientConfig& config)
{
    std::FILE* file = platform::os::OpenFile(path, "wt");
    if (!file)
        return false;
    const std::string text = WriteClientConfig(config);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose runs even when fwrite wrote too little, so the file is closed either way; true needs
    // both the full write and a clean close.
    return std::fclose(file) == 0 && written;
}
