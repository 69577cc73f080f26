/*
 * Turns a HostConfig into the line-based text of "host.cfg" and back. Writer and the reading
 * functions walk the same order: version, server name, message, game type, dedicated flag and
 * player limit; then, for each game type, seven flags, eight numbers, the playlist, the
 * both-limits flag, start delay and games per map; then the listing and duplicate-names flags and
 * the item table. Reader hands out one line at a time and collects notes, each tagged with its
 * line number. ReadHostConfig fills a copy and hands it over only when the whole text has been
 * read. SaveHostConfig and LoadHostConfig add the file handling.
 */
#include "menus/host/HostConfig.h"

#include "engine/core/FolderPath.h"

#include "platform/os/File.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// An empty text is written as "None", and a line reading "None" is read back as empty, so a name
// that is literally "None" comes back empty.
constexpr const char* NoText = "None";

// The seven flags and eight numbers of a game type, in the file's order.
bool HostRules::*const flagLines[] = {&HostRules::allowThirdPerson,   &HostRules::blockRespawnMining,
                                      &HostRules::indiscriminateMines, &HostRules::friendlyFire,
                                      &HostRules::explosionsHitAll,    &HostRules::autoBalanceTeams,
                                      &HostRules::disableEnemies};
// The writer and the reader both walk these two arrays, so reordering either one changes the file
// layout for both; ReadHostConfig notices such a change only through the version number.
int HostRules::*const numberLines[] = {&HostRules::timeLimit,   &HostRules::scoreLimit,     &HostRules::respawnTime,
                                       &HostRules::playerLives, &HostRules::teamCount,      &HostRules::squadMembers,
                                       &HostRules::itemDeletionTime, &HostRules::enemyLives};

class Writer {
public:
    void Line(const std::string& text) { out += text + "\r\n"; }
    void Number(long value) { Line(std::to_string(value)); }
    void Flag(bool value) { Number(value ? 1 : 0); }
    void Text(const std::string& text, std::size_t field)
    {
        // The field size counts the terminator of the settings record, so a 30-byte field keeps 29
        // characters.
        const std::string cut = text.substr(0, field - 1);
        Line(cut.empty() ? NoText : cut);
    }
    std::string out;
};

// The file's lines, each without its end and cut to 259 characters.
class Reader {
public:
    explicit Reader(const std::string& text) : text(text) {}

    // The last line is read even without a closing '\n'; an empty text gives no line at all. The
    // line number is counted before trimming, so notes name the line as it stands in the file.
    bool Line(std::string& line)
    {
        if (at >= text.size())
            return false;
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        // Files written by WriteHostConfig end each line with CR LF; stripping the '\r' here lets
        // files with bare LF ends read the same.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (line.size() > HostConfig::LineSize - 1) {
            line.resize(HostConfig::LineSize - 1);
            notes.push_back("line " + std::to_string(number) + " is longer than 259 characters; the rest is ignored");
        }
        return true;
    }

    // A whole-number line; false (with the reason) at the end or for anything else.
    bool Number(long& value, const char* what)
    {
        std::string line;
        if (!Line(line))
            return Fail(std::string("the file ends before the ") + what);
        char* end = nullptr;
        errno = 0;
        // strtol skips leading blanks itself, and the loop below lets trailing spaces and tabs
        // through. "12x" fails because end stops at 'x', and an empty line fails because end stays
        // at the start. errno is cleared first so that ERANGE can only come from this call.
        value = std::strtol(line.c_str(), &end, 10);
        while (end && (*end == ' ' || *end == '\t'))
            ++end;
        if (end == line.c_str() || *end)
            return Fail(std::string("the ") + what + " \"" + line + "\" is no number");
        // No value of the file comes near a million: a larger one is damage, not a setting.
        if (errno == ERANGE || value < -1000000 || value > 1000000)
            return Fail(std::string("the ") + what + " " + line + " is far out of range");
        return true;
    }

    bool Flag(bool& value, const char* what)
    {
        long number = 0;
        if (!Number(number, what))
            return false;
        // Any number other than zero counts as set, for example "2".
        value = number != 0;
        return true;
    }

    // A text line cut to its field; "None" stands for an empty text.
    bool Text(std::string& value, std::size_t field, const char* what)
    {
        if (!Line(value))
            return Fail(std::string("the file ends before the ") + what);
        if (value == NoText)
            value.clear();
        // The text was already cut to 259 characters by Line; this cut to the field is the one
        // that can make a note. For example, a 40-character server name becomes 29 characters.
        if (value.size() > field - 1) {
            value.resize(field - 1);
            Note(std::string("the ") + what + " is cut to " + std::to_string(field - 1) + " characters");
        }
        return true;
    }

    // The line number is that of the line read last, which is the one the note is about.
    void Note(const std::string& text) { notes.push_back("line " + std::to_string(number) + ": " + text); }
    bool Fail(const std::string& text)
    {
        Note(text);
        return false;
    }

    std::vector<std::string> notes;
    int number = 0;

private:
    const std::string& text;
    std::size_t at = 0;
};

// A count outside 0 to 256 fails the whole read. A map with a bad path has already had both of its
// lines read, so leaving it out does not shift the lines that follow.
bool ReadPlaylist(Reader& in, std::vector<PlaylistEntry>& playlist)
{
    long count = 0;
    if (!in.Number(count, "playlist count"))
        return false;
    if (count < 0 || count > long(HostConfig::MaxPlaylist))
        return in.Fail("a playlist of " + std::to_string(count) + " maps (at most 256)");
    playlist.clear();
    for (long i = 0; i < count; ++i) {
        PlaylistEntry entry;
        if (!in.Text(entry.path, PlaylistEntry::PathSize, "map path") ||
            !in.Text(entry.title, PlaylistEntry::TitleSize, "map title"))
            return false;
        // Paths that are empty, start with a slash or backslash, or that StaysInsideFolder rejects
        // are dropped with a note.
        if (entry.path.empty() || entry.path[0] == '/' || entry.path[0] == '\\' || !StaysInsideFolder(entry.path.c_str()))
            in.Note("the map \"" + entry.path + "\" lies outside the data folder; it is left out");
        else
            playlist.push_back(entry);
    }
    return true;
}

// Reads one game type's block in the order WriteHostConfig writes it. The first unreadable line
// ends the read. Values that read but fall out of range are settled by SettleRanges; a non-empty
// text from it names what it replaced, and that text becomes a note.
bool ReadGameType(Reader& in, HostRules& rules, std::vector<PlaylistEntry>& playlist, int gameType)
{
    for (bool HostRules::*flag : flagLines)
        if (!in.Flag(rules.*flag, "rule flag"))
            return false;
    for (int HostRules::*number : numberLines) {
        long value = 0;
        if (!in.Number(value, "rule value"))
            return false;
        // Number has already limited the value to plus or minus a million, so it fits an int.
        rules.*number = int(value);
    }
    if (!ReadPlaylist(in, playlist))
        return false;
    long delay = 0, games = 0;
    if (!in.Flag(rules.bothLimits, "both-limits flag") || !in.Number(delay, "game start delay") ||
        !in.Number(games, "games per map"))
        return false;
    rules.gameStartDelay = int(delay);
    rules.gamesPerMap = int(games);
    const std::string replaced = rules.SettleRanges(gameType);
    if (!replaced.empty())
        in.Note(std::string(GameTypeName(gameType)) + " values out of range take their defaults: " + replaced);
    return true;
}

} // namespace

// Item names are written unchanged: Add has already cut them to 29 characters and refuses empty
// ones.
std::string WriteHostConfig(const HostConfig& config)
{
    Writer out;
    out.Number(HostConfig::Version);
    out.Text(config.serverName, HostConfig::ServerNameSize);
    out.Text(config.message, HostConfig::MessageSize);
    out.Number(config.gameType);
    out.Flag(config.dedicated);
    out.Number(config.maxPlayers);
    for (int type = 0; type < HostRules::GameTypeCount; ++type) {
        const HostRules& rules = config.rules[type];
        for (bool HostRules::*flag : flagLines)
            out.Flag(rules.*flag);
        for (int HostRules::*number : numberLines)
            out.Number(rules.*number);
        const std::vector<PlaylistEntry>& playlist = config.playlists[type];
        // A playlist longer than 256 entries is written with only its first 256, which is exactly
        // what ReadPlaylist accepts.
        const std::size_t count = std::min(playlist.size(), HostConfig::MaxPlaylist);
        out.Number(long(count));
        for (std::size_t i = 0; i < count; ++i) {
            out.Line(playlist[i].path.substr(0, PlaylistEntry::PathSize - 1));
            out.Line(playlist[i].title.substr(0, PlaylistEntry::TitleSize - 1));
        }
        out.Flag(rules.bothLimits);
        out.Number(rules.gameStartDelay);
        out.Number(rules.gamesPerMap);
    }
    out.Flag(config.listed);
    out.Flag(config.allowDuplicateNames);
    out.Number(long(config.items.Count()));
    for (const AllowedItems::Item& item : config.items.Items()) {
        out.Line(item.name);
        out.Flag(item.allowed);
    }
    return out.out;
}

// Every value is read into a copy, and config is replaced only at the end, so a read that fails
// partway leaves config untouched.
bool ReadHostConfig(const std::string& text, HostConfig& config, std::vector<std::string>& notes)
{
    Reader in(text);
    HostConfig read = config;
    long version = 0, gameType = 0, maxPlayers = 0, itemCount = 0;
    bool good = in.Number(version, "version");
    // A version other than 21 stops the read before anything else is taken.
    if (good && version != HostConfig::Version)
        good = in.Fail("version " + std::to_string(version) + ", not " + std::to_string(HostConfig::Version));
    good = good && in.Text(read.serverName, HostConfig::ServerNameSize, "server name") &&
           in.Text(read.message, HostConfig::MessageSize, "server message") && in.Number(gameType, "game type") &&
           in.Flag(read.dedicated, "dedicated flag") && in.Number(maxPlayers, "player limit");
    if (good) {
        read.gameType = int(gameType);
        // An unknown game type and an out-of-range player limit are replaced and noted, and the
        // read goes on. For example, a limit of 40 becomes 32.
        if (gameType < 0 || gameType >= HostRules::GameTypeCount) {
            in.Note("game type " + std::to_string(gameType) + " is unknown; deathmatch is taken");
            read.gameType = HostRules::Deathmatch;
        }
        read.maxPlayers = int(maxPlayers);
        if (maxPlayers < HostConfig::MinPlayers || maxPlayers > HostConfig::MaxPlayers) {
            in.Note("a player limit of " + std::to_string(maxPlayers) + " (2 to 32); 32 is taken");
            read.maxPlayers = HostConfig::MaxPlayers;
        }
    }
    // The loop stops at the first game type whose block fails to read.
    for (int type = 0; good && type < HostRules::GameTypeCount; ++type)
        good = ReadGameType(in, read.rules[type], read.playlists[type], type);
    good = good && in.Flag(read.listed, "listing flag") && in.Flag(read.allowDuplicateNames, "duplicate-names flag") &&
           in.Number(itemCount, "item count");
    if (good && (itemCount < 0 || itemCount > long(AllowedItems::MaxItems)))
        good = in.Fail("a table of " + std::to_string(itemCount) + " items (at most 50)");
    if (good) {
        read.items.Clear();
        for (long i = 0; good && i < itemCount; ++i) {
            std::string name;
            bool allowed = true;
            // The item name's field is NameLength + 1, that is 30 bytes, matching the record, so
            // Text cuts it to 29 characters just as Add would.
            good = in.Text(name, AllowedItems::NameLength + 1, "item name") && in.Flag(allowed, "item flag");
            if (good && !read.items.Add(name, allowed))
                in.Note("the item \"" + name + "\" is empty or listed twice; it is left out");
        }
    }
    // The notes are passed on before the result is checked, so a caller that is refused still
    // learns why.
    notes.insert(notes.end(), in.notes.begin(), in.notes.end());
    if (!good)
        return false;
    config = std::move(read);
    return true;
}

// Writes in binary mode, so the CR LF ends go into the file as they are.
bool SaveHostConfig(const char* path, const HostConfig& config)
{
    std::FILE* file = platform::os::OpenFile(path, "wb");
    if (!file)
        return false;
    const std::string text = WriteHostConfig(config);
    // Line by line: a failed write leaves the lines before it.
    bool written = true;
    for (std::size_t at = 0; written && at < text.size();) {
        // Every line WriteHostConfig makes ends in '\n', so find always succeeds here and each
        // pass writes one whole line.
        const std::size_t end = text.find('\n', at) + 1;
        written = std::fwrite(text.data() + at, 1, end - at, file) == end - at;
        at = end;
    }
    // The result of fclose is checked as well, because a buffered write can fail only when the
    // file is closed.
    return std::fclose(file) == 0 && written;
}

// A missing file gives false with no note. ReadHostConfig's notes explain any other refusal.
bool LoadHostConfig(const char* path, HostConfig& config, std::vector<std::string>& notes)
{
    std::FILE* file = platform::os::OpenFile(path, "rb");
    if (!file)
        return false;
    std::string text;
    char buffer[4096];
    // A file far beyond any the screen writes is no host.cfg.
    constexpr std::size_t Limit = 4u << 20;
    std::size_t got = 0;
    // The size is checked after a chunk has been appended, so the text can pass 4 MB by up to one
    // 4096-byte chunk; the check below then refuses it.
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < Limit)
        text.append(buffer, got);
    std::fclose(file);
    if (text.size() >= Limit) {
        notes.push_back("the file is larger than 4 MB");
        return false;
    }
    return ReadHostConfig(text, config, notes);
}
