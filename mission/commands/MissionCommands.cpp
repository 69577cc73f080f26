/*
 * Parses the chat line's commands and cheat words for a running mission and carries them out.
 * Execute tries the groups in a fixed order: host administration, network player commands,
 * commands for either side, then anywhere, AI statistics and cheats. The first group that claims
 * the text wins, so an earlier group's word hides a later one. A handler returns true once it has
 * consumed the text, even when it only showed a usage notice. Network effects go out as protocol
 * records through the session when one exists. The cheat switches persist in this object and act
 * on the level through ApplyCheats.
 */
#include "mission/commands/MissionCommands.h"

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "app/framework/PlayerSlotTable.h"
#include "characters/level/NetworkSession.h"
#include "characters/body/Character.h"
#include "mission/commands/CheatEffects.h"
#include "mission/commands/CommandNetwork.h"
#include "mission/commands/DeveloperSwitches.h"
#include "mission/drawing/MissionHud.h"
#include "mission/input/ChatAudience.h"
#include "mission/input/MissionControls.h"
#include "mission/loading/MissionLevel.h"
#include "mission/modes/GameModeHost.h"
#include "mission/rules/MissionRoster.h"
#include "mission/save/NetworkGameSaves.h"
#include "mission/session/MissionMatch.h"
#include "mission/session/MissionResult.h"
#include "mission/session/MissionSession.h"
#include "mission/session/SessionLife.h"
#include "mission/modes/GameMode.h"
#include "mission/rules/Squad.h"
#include "items/Item.h"
#include "mission/session/MissionNetwork.h"
#include "protocol/SessionRecords.h"
#include "platform/net/NetClock.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Notice durations in milliseconds, handed to ShowMessageText through Say.
constexpr int Short = 2000, Medium = 4000, Normal = 5000, Long = 8000;
// The most characters kept of a message of the day and of a server name; longer typed text is cut
// to these lengths by strnlen.
constexpr int MessageOfTheDaySize = 49;
constexpr int ServerNameSize = 29;

// The printf format attribute lets the compiler check each call's arguments against its format
// string.
void Say(int ms, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Say(int ms, const char* format, ...)
{
    // Formatted text longer than 1023 characters is truncated by vsnprintf rather than overflowing
    // the buffer.
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    Application::Instance()->ShowMessageText(ms, text);
}

// The cast keeps negative char values, such as bytes above 127, out of isdigit, where they would
// be undefined behaviour.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The rest of the text after a command word that may take an argument: the word must be followed
// by a digit, a blank or the end. Null when the text is not this word.
const char* Word(const char* text, const char* word)
{
    const std::size_t length = std::strlen(word);
    if (std::strncmp(text, word, length) != 0)
        return nullptr;
    const char next = text[length];
    // For the word "kick", "kick 3" gives " 3" and "kick3" gives "3", while "kickid 3" gives null
    // because 'i' follows; this keeps longer words from matching shorter ones.
    return next == '\0' || next == ' ' || IsDigit(next) ? text + length : nullptr;
}

// Exact whole-text match, for commands that take no argument.
bool Is(const char* text, const char* word) { return std::strcmp(text, word) == 0; }

const char* SlotName(int slot)
{
    return Application::Instance()->GetPlayerName(slot);
}

void NotFound(const char* name, int index)
{
    // An index of 2 or more means the nth player of that name was asked for, so the notice
    // mentions the count.
    if (index >= 2)
        Say(Long,
            "%s not found or bad index value.  Name must be entered correctly and there must be at least %i people "
            "with that name.",
            name, index);
    else
        Say(Long, "%s not found.  Name must be entered with the same case, spelling, and spacing.", name);
}

// The slot named by a name argument ("<i> <name>" or " <name>"): -1 with the not-found notice;
// -2 when the text is not the name form.
int NamedSlot(const char* argument)
{
    // The first player with the name is meant when no index is typed.
    int index = 1;
    const char* name = MissionCommands::ParseNameIndex(argument, index);
    if (!name)
        return -2;
    const int slot = MissionCommands::FindPlayerSlotByName(name, index);
    if (slot < 0)
        NotFound(name, index);
    return slot;
}

// Commands that change the match act only while the mission is the current screen.
bool InGame(const CommandedMission& mission) { return mission.life.IsCurrentScreen(); }

bool LocalPlayerLives(const CommandedMission& mission)
{
    // True only while a controlled character exists, has health left and the player is not
    // spectating.
    const Character* controlled = mission.roster.controlledCharacter;
    return controlled && controlled->health > 0 && !mission.roster.spectating;
}

// A player's request for a vote: open to every team, for the time a vote runs.
protocol::VoteRequestRecord VoteRequest(int type, int target)
{
    // The target is narrowed to 16 bits for the record.
    return {.type = type,
            .duration = std::int32_t(VoteBox::RequestDuration),
            .target = std::uint16_t(target),
            .team = protocol::VoteRequestRecord::EveryTeam};
}

} // namespace

// Indexed by the cheat enumerators: Cheats compares the match index with Plumbquart and reads
// CheatWords[cheat], and RunCheat switches on it, so this order must follow the enumeration.
const char* const MissionCommands::CheatWords[CheatCount] = {
    "plumbquart", "vorpa",   "bristle",    "gatepost", "flib",       "quon",        "zop",   "mezzo",
    "gantry",     "treblejig", "ulmar",    "qj",       "wq",         "hobnails",    "crumpletoe", "waxwing",
    "sporklette", "drizzlebank", "kelpy",  "mungle",   "vump",       "vix",         "fennelcask", "gobbets"};

MissionCommands::MissionCommands()
{
    // Cheats relies on the matcher's index for a word being its position in CheatWords.
    for (const char* word : CheatWords)
        cheatWords.AddWord(word);
    // The votes take the network time and slot occupancy through these callbacks.
    votes.world.now = [] { return platform::net::GetTime(); };
    votes.world.slotInUse = [](int slot) { return Application::Instance()->IsPlayerSlotInUse(slot); };
}

int MissionCommands::ParseId(const char* argument)
{
    // Accepts only a blank followed by one or two digits and nothing after, so the result lies in
    // 0 to 99: " 7" gives 7 and " 12" gives 12, while " 123", "7" and " 1x" give -1.
    if (!argument || argument[0] != ' ' || !IsDigit(argument[1]))
        return -1;
    if (argument[2] == '\0')
        return argument[1] - '0';
    if (IsDigit(argument[2]) && argument[3] == '\0')
        return (argument[1] - '0') * 10 + (argument[2] - '0');
    return -1;
}

const char* MissionCommands::ParseNameIndex(const char* argument, int& index)
{
    // Text shorter than two characters cannot hold both a blank or digit and a name.
    if (!argument || std::strlen(argument) < 2)
        return nullptr;
    // The " name" form always means the first player of that name.
    if (argument[0] == ' ') {
        index = 1;
        return argument + 1;
    }
    if (!IsDigit(argument[0]))
        return nullptr;
    // "2 Bob" sets index 2 and returns "Bob"; "2 " with nothing after, "x Bob" and "123 Bob" give
    // null, the last because a third digit stands where the blank must be.
    int digits = IsDigit(argument[1]) ? 2 : 1;
    if (argument[digits] != ' ' || argument[digits + 1] == '\0')
        return nullptr;
    index = std::atoi(std::string(argument, std::size_t(digits)).c_str());
    return argument + digits + 1;
}

int MissionCommands::FindPlayerSlotByName(const char* name, int index)
{
    // Without a slot table or a name, nobody is found.
    const PlayerSlotTable* table = Application::Instance()->GetPlayerSlotTable();
    if (!table || !name)
        return -1;
    int found = 0;
    // Counts exact, case-sensitive matches among slots in use, in slot order, and returns the slot
    // of the index-th; an index below 2 means the first. With players named Bob in slots 3 and 9,
    // index 2 gives 9 and index 3 gives -1.
    for (int slot = 0; slot < PlayerSlots; ++slot) {
        const char* slotName = table->InUse(slot) ? table->Name(slot) : nullptr;
        if (slotName && std::strcmp(slotName, name) == 0 && ++found >= (index < 2 ? 1 : index))
            return slot;
    }
    return -1;
}

bool MissionCommands::IsActivePlayer(int slot)
{
    // The protocol's player slots are 0 to 31; 32 names nobody.
    return slot >= 0 && slot < PlayerSlots && Application::Instance()->IsPlayerSlotInUse(slot);
}

std::string MissionCommands::CleanName(const char* typed)
{
    std::string name;
    const char* at = typed && typed[0] == ' ' ? typed + 1 : (typed ? typed : "");
    for (; *at; ++at)
        if (*at != ' ' || (!name.empty() && name.back() != ' '))
            name += *at;
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

void MissionCommands::ApplyCheats(const MissionSession& session, MissionLevel& level, const MissionRoster& roster)
{
    // The switches act on the level only once the session has cheats enabled.
    if (session.cheats)
        cheateffects::Apply(level, roster.controlledCharacter, cheats);
}

bool MissionCommands::Execute(CommandedMission& mission, const char* text)
{
    if (!text)
        return false;
    // Without a network the commands still run their notices, but kicks, bans, settings and
    // records are skipped.
    MissionNetwork* game = mission.life.GetNetwork();
    CommandNetwork* network = game ? game->Commands() : nullptr;
    NetworkSession* players = game ? &game->Session() : nullptr;
    // Only the host's role reaches the administration words; anyone else falls through to the
    // groups below.
    if (IsHost(mission.session.Role()) && Host(mission, text, network, players))
        return true;
    // The player and either-side groups run only in network games, so in a single-player mission
    // words such as "tell" or "cyanide" reach only the groups that follow.
    if (mission.session.IsNetworkGame() && Player(mission, text, players))
        return true;
    if (mission.session.IsNetworkGame() && Either(mission, text))
        return true;
    // The groups that work in any game come last, and cheats are tried only when nothing else
    // matched.
    return Anywhere(mission, text) || Statistics(mission, text) || Cheats(mission, text);
}

bool MissionCommands::Host(CommandedMission& mission, const char* text, CommandNetwork* network, NetworkSession* players)
{
    if (Is(text, "nextmap")) {
        if (!InGame(mission))
            return false;
        // The counter past every round of the map: the cycle goes on to the next map, never to
        // another round here.
        mission.match.SetMissionCounter(MissionMatch::SkipRounds);
        mission.match.AdvanceMapCycle();
        return true;
    }
    if (Is(text, "restartgame") || Is(text, "endgame")) {
        if (!InGame(mission))
            return false;
        // When the host cannot save, restartgame and endgame are consumed without effect or
        // notice.
        if (!mission.host.CanSave())
            return true;
        if (Is(text, "restartgame")) {
            // The match starts again from the save made as the map began, here and on every client.
            mission.networkSaves.LoadMultiplayerAutoSave(true);
            if (players)
                players->Send(protocol::LoadAutoSaveRecord{.value = std::uint16_t(mission.match.MissionCounter()),
                                                           .flag = 1},
                              protocol::Direction::Clients());
        } else {
            // Without a game mode, ending the game counts as lost.
            mission.life.SetMissionResult(mission.gameMode ? mission.gameMode->DecideResult() : MissionResult::Lost);
            if (players)
                players->Send(protocol::IdOnlyRecord<protocol::SetFlag>{}, protocol::Direction::Clients());
        }
        return true;
    }
    // Only the name forms are read here; text after "spectate" that is not a name form, or a
    // spectate outside the game, falls through to the later commands.
    if (const char* rest = Word(text, "spectate"); rest && InGame(mission)) {
        const int slot = NamedSlot(rest);
        if (slot == -2)
            return false;
        if (slot >= 0) {
            if (players)
                players->Send(protocol::ForceSpectatorRecord{.slot = std::uint16_t(slot)},
                              protocol::Direction::Clients());
            Say(Normal, "Force to spectator mode of %s successful.", SlotName(slot));
        }
        return true;
    }
    if (const char* rest = Word(text, "setelapsedtime")) {
        // A sign is read so that a negative time sets the clock to its start.
        const char* number = rest[0] == ' ' ? rest + 1 : rest;
        char* end = nullptr;
        const bool digitFirst = IsDigit(number[0]) || (number[0] == '-' && IsDigit(number[1]));
        // strtod runs only when a blank precedes a digit, or a minus and a digit; otherwise end
        // stays null and the format notice shows. " 90.5" gives 90.5 seconds, while " abc" and
        // "setelapsedtime90" give the notice.
        double seconds = digitFirst && rest[0] == ' ' ? std::strtod(number, &end) : 0.0;
        // A value such as 1e999 overflows to infinity and is refused here.
        if (!end || !std::isfinite(seconds)) {
            Say(Long, "Set elapsed time - invalid format.  Enter as /setelapsedtime <integer>{.<integer>}");
            return true;
        }
        // Clamped to zero and, when a time limit is set, to that limit: with a 600 second limit,
        // -5 gives 0 and 900 gives 600.
        seconds = std::max(seconds, 0.0);
        if (const int limit = mission.match.GetSettingsTimeLimit(); limit > 0)
            seconds = std::min(seconds, double(limit));
        mission.match.SetGameClock(float(seconds));
        if (players)
            players->Send(protocol::ElapsedTimeRecord{.milliseconds = std::uint32_t(std::lround(seconds * 1000.0))},
                          protocol::Direction::Clients());
        Say(Long, "Elapsed mission time set to %.1f seconds.", seconds);
        return true;
    }
    // The ID forms come before the name forms they begin like.
    struct Removal {
        const char* idWord;
        const char* nameWord;
        int kind; // 0 kick, 1 subnet ban, 2 ban
        // done takes the player's name through %s, noPlayer the typed ID through %i.
        const char* done;
        const char* noPlayer;
        const char* badForm;
    };
    static const Removal removals[] = {
        {"kickid", "kick", 0, "Kick of %s successful.", "Cannot kick player with ID %i - no such player.",
         "Invalid command format.  Use /kickid <x> where x is the one or two digit ID of the player you want to kick."},
        {"bansubnetid", "bansubnet", 1, "Kick/ISP Ban of %s successful.  Edit Banned.txt to undo or modify.",
         "Cannot subnet ban player with ID %i - no such player.",
         "Invalid command format.  Use /bansubnetid <x> where x is the one or two digit ID of the player you want to "
         "subnet ban."},
        {"banid", "ban", 2, "Kick/Ban of %s successful.  Edit Banned.txt to undo or modify.",
         "Cannot ban player with ID %i - no such player.",
         "Invalid command format.  Use /banid <x> where x is the one or two digit ID of the player you want to ban."},
    };
    for (const Removal& removal : removals) {
        int slot = -1;
        // Within each removal the ID word is tried before its name word.
        if (const char* rest = Word(text, removal.idWord)) {
            const int id = ParseId(rest);
            if (id < 0) {
                Say(Long, "%s", removal.badForm);
                return true;
            }
            if (!IsActivePlayer(id)) {
                Say(Long, removal.noPlayer, id);
                return true;
            }
            slot = id;
        } else if (const char* named = Word(text, removal.nameWord)) {
            slot = NamedSlot(named);
            // Text after the name word that is not a name form lets the next removal try.
            if (slot == -2)
                continue;
            // A name form that names nobody is consumed after the not-found notice.
            if (slot < 0)
                return true;
        } else {
            continue;
        }
        // The name is read before the kick or ban is issued, for the success notice.
        const std::string name = SlotName(slot);
        // Without a network the success notice still shows. With one, a kick reports success only
        // when KickPlayer returns true, while a ban always reports it.
        bool done = true;
        if (network && removal.kind == 0)
            done = network->KickPlayer(slot);
        else if (network)
            network->BanPlayer(slot, removal.kind == 2);
        if (done)
            Say(Normal, removal.done, name.c_str());
        return true;
    }
    // Needs a blank after the word; the text after it, cut to MessageOfTheDaySize characters,
    // becomes the message.
    if (const char* rest = Word(text, "motd"); rest && rest[0] == ' ') {
        const std::string message(rest + 1, strnlen(rest + 1, MessageOfTheDaySize));
        if (network)
            network->SetMessageOfTheDay(message.c_str());
        Say(Long, "Message of the day changed to %s", message.c_str());
        return true;
    }
    // As with motd, a blank must follow the word, and the name is cut to ServerNameSize
    // characters.
    if (const char* rest = Word(text, "servername"); rest && rest[0] == ' ') {
        const std::string name(rest + 1, strnlen(rest + 1, ServerNameSize));
        if (network)
            network->SetServerName(name.c_str());
        Say(Long, "Server name changed to %s", name.c_str());
        return true;
    }
    return false;
}

bool MissionCommands::Player(CommandedMission& mission, const char* text, NetworkSession* players)
{
    if (const char* rest = Word(text, "team")) {
        // Changing teams is refused while the local player lives and plays.
        if (LocalPlayerLives(mission)) {
            Say(Long, "You must be either dead or in spectator mode to change teams.");
            return true;
        }
        const int team = ParseId(rest);
        // ParseId allows two digits, so rest[2] must end the text: " 3" is team 3, while " 05" is
        // refused though it parses as 5, and " 9" lies outside 1 to 8.
        if (team < 1 || team > 8 || rest[2] != '\0') {
            Say(Long, "Invalid command format.  Use /team <x> where x is the one digit team number you want to join.");
            return true;
        }
        // A match with no teams is free-for-all.
        if (mission.match.GetNumTeams() == 0) {
            Say(Long, "You cannot change teams in FFA mode");
            return true;
        }
        Squad* squad = mission.roster.localSquad;
        if (players)
            players->Send(protocol::TeamChangeRecord{.team = std::uint8_t(team),
                                                     .character = std::uint16_t(squad ? squad->GetID() : -1)},
                          protocol::Direction::Server());
        return true;
    }
    // Only Kick uses "votekick"; every later type up to KickBan uses "voteban".
    for (int type = VoteBox::Kick; type <= VoteBox::KickBan; ++type) {
        const char* rest = Word(text, type == VoteBox::Kick ? "votekick" : "voteban");
        if (!rest)
            continue;
        const int id = ParseId(rest);
        if (id < 0)
            Say(Long, type == VoteBox::Kick ? "Invalid command format.  Use /votekick <x> where x is the one or two "
                                              "digit ID of the player you want to kick."
                                            : "Invalid command format.  Use /voteban <x> where x is the one or two "
                                              "digit ID of the player you want to ban.");
        else if (!IsActivePlayer(id))
            Say(Long, "No active player with that index.");
        else {
            Say(Medium, type == VoteBox::Kick ? "Requesting vote to kick %s." : "Requesting vote to ban %s.", rest + 1);
            if (players)
                players->Send(VoteRequest(type, id), protocol::Direction::Server());
        }
        // Every votekick or voteban form is consumed, valid or not.
        return true;
    }
    if (Is(text, "votenextmap")) {
        Say(Medium, "Requesting vote to go to the next map.");
        if (players)
            players->Send(VoteRequest(VoteBox::NextMap, 0), protocol::Direction::Server());
        return true;
    }
    if (const char* rest = Word(text, "name"); rest && rest[0] == ' ') {
        // Blanks are collapsed and trimmed before the length check, so "  Al  " counts as two
        // characters.
        const std::string name = CleanName(rest);
        // A name of blanks only is not consumed and falls through to the later groups.
        if (name.empty())
            return false;
        if (int(name.size()) > LongestName) {
            Say(Long, "Name change refused: Name too long.");
            return true;
        }
        Say(Long, "Name changed to %s.", name.c_str());
        Options::Instance()->SetPlayerName(name.c_str(), true);
        return true;
    }
    struct Answer {
        const char* word;
        int type;
        bool yes;
        const char* said;
        const char* none;
    };
    // Each answer names its vote type; nothing is sent when the local vote box shows no such vote
    // in progress.
    static const Answer answers[] = {
        {"nextmapyes", VoteBox::NextMap, true, "Voting yes to switch maps", "No map change vote currently in progress"},
        {"nextmapno", VoteBox::NextMap, false, "Voting no to switch maps", "No map change vote currently in progress"},
        {"kickyes", VoteBox::Kick, true, "Voting yes to kick %s.", "No kick vote currently in progress"},
        {"kickno", VoteBox::Kick, false, "Voting no to kick %s.", "No kick vote currently in progress"},
        {"banyes", VoteBox::KickBan, true, "Voting yes to kick/ban %s.", "No kick/ban vote currently in progress"},
        {"banno", VoteBox::KickBan, false, "Voting no to kick/ban %s.", "No kick/ban vote currently in progress"},
    };
    for (const Answer& answer : answers) {
        if (!Is(text, answer.word))
            continue;
        if (!votes.Get(answer.type)->IsActive()) {
            Say(Medium, "%s", answer.none);
            return true;
        }
        // Only the kick and ban answers name the vote's target player in their notice.
        if (answer.type == VoteBox::NextMap)
            Say(Short, "%s", answer.said);
        else
            Say(Short, answer.said, SlotName(votes.Target(answer.type)));
        if (players)
            players->Send(protocol::VoteCastRecord{.choice = std::uint8_t(answer.yes ? 1 : 0), .voter = -1,
                                                   .type = answer.type},
                          protocol::Direction::Server());
        return true;
    }
    if (Is(text, "cyanide")) {
        Character* controlled = mission.roster.controlledCharacter;
        // Only a living controlled character is killed; with none, or a dead one, only a notice
        // shows.
        if (!controlled)
            Say(Medium, "You have grim thoughts.");
        else if (controlled->health <= 0)
            Say(Medium, "You can't use cyanide if you are already dead!");
        else
            controlled->Die(true, controlled->GetID(), 0, "Cyanide");
        return true;
    }
    return false;
}

bool MissionCommands::Either(CommandedMission& mission, const char* text)
{
    if (const char* rest = Word(text, "ignore")) {
        // An ID is tried first, and text that is not an ID form is read as a name.
        int slot = ParseId(rest);
        if (slot >= 0) {
            if (!IsActivePlayer(slot)) {
                Say(Long, "%i is not an active player ID", slot);
                return true;
            }
        } else if ((slot = NamedSlot(rest)) < 0) {
            // A name form that names nobody is consumed after its notice; text that is no name
            // form falls through.
            return slot != -2;
        }
        // The chat's own record of whom this player ignores, which the received lines consult.
        const bool ignore = !mission.chat.IsIgnored(slot);
        mission.chat.SetIgnored(slot, ignore);
        Say(Normal, "%s%s", ignore ? "Ignoring " : "Listening to ", SlotName(slot));
        return true;
    }
    const char* rest = Word(text, "tell");
    if (!rest)
        return false;
    int slot = -1;
    std::string name, message;
    // Only the first word after "tell" is tried as an ID, so " 7 hello" gives ID 7 and the message
    // "hello", and " 7" alone gives an empty message.
    if (const int id = ParseId(std::string(rest).substr(0, std::string(rest).find(' ', 1)).c_str()); id >= 0) {
        // "/tell <ID> <message>" or the ID alone.
        if (!IsActivePlayer(id)) {
            Say(Long, "%i is not an active player ID", id);
            return true;
        }
        slot = id;
        name = SlotName(id);
        const char* after = std::strchr(rest + 1, ' ');
        message = after ? after + 1 : "";
    } else {
        int index = 1;
        const char* typed = ParseNameIndex(rest, index);
        if (!typed)
            return false;
        // The longest run of words that names a player; the rest is the message.
        const std::string line(typed);
        // Starts with the whole line as the name and cuts one word at a time from the end until a
        // slot matches: for "Big Al hi there" it tries "Big Al hi there", "Big Al hi", then "Big
        // Al". The first word alone is tried last.
        for (std::size_t end = line.size(); end > 0 && slot < 0; end = line.rfind(' ', end - 1)) {
            if (end != line.size() && line[end] != ' ')
                continue;
            const std::string candidate = line.substr(0, end);
            if ((slot = FindPlayerSlotByName(candidate.c_str(), index)) >= 0) {
                name = candidate;
                message = end < line.size() ? line.substr(end + 1) : "";
            }
            // The loop stops once no blank is left before the current end, after the first word
            // has been tried.
            if (end == 0 || line.rfind(' ', end - 1) == std::string::npos)
                break;
        }
        if (slot < 0) {
            // A line with blanks gets the hint to send the name first, since no leading run of its
            // words named anyone.
            if (line.find(' ') != std::string::npos)
                Say(Long, "%s not found.  Hit enter after the name, and then your message.", line.c_str());
            else
                NotFound(line.c_str(), index);
            return true;
        }
    }
    tellTarget = name;
    if (chat)
        chat->SetPrivateTarget(slot);
    // With no message the chat line stays open, prefilled with "/tell <name> ", so the next entry
    // carries the message.
    if (message.empty()) {
        Say(Short, "Enter private message to %s:", name.c_str());
        if (chat)
            chat->KeepOpenForTell("/tell " + name + " ");
    } else if (chat) {
        chat->SendPrivate(message.c_str(), slot);
    }
    return true;
}

bool MissionCommands::Anywhere(CommandedMission& mission, const char* text)
{
    if (Is(text, "clearchatmessages"))
        Application::Instance()->ClearChatLines();
    else if (Is(text, "help")) {
        // The help takes the scoreboard's place.
        mission.controls.helpShown = !mission.controls.helpShown;
        mission.controls.scoreboardShown = false;
    }
    else if (Is(text, "loc"))
        mission.hud.locationShown = !mission.hud.locationShown;
    else if (Is(text, "vorpa"))
        mission.hud.statisticsShown = !mission.hud.statisticsShown;
    else
        return false;
    return true;
}

bool MissionCommands::Statistics(CommandedMission& mission, const char* text)
{
    // The level's AI statistics, looked up by name and written in place.
    AIStats& stats = mission.level.aiStats;
    // The text after a blank, or null when the blank or anything after it is missing.
    auto argument = [](const char* rest) -> const char* { return rest && rest[0] == ' ' && rest[1] ? rest + 1 : nullptr; };
    if (Is(text, "liststats")) {
        for (int i = 0; i < stats.count; ++i)
            Say(Long, "%s = %.3f\n", stats.entries[i].name.c_str(), double(stats.entries[i].value));
        return true;
    }
    if (const char* rest = Word(text, "get")) {
        const char* name = argument(rest);
        if (!name)
            Say(Long, "Missing parameter - Usage: /get <stat name>");
        else if (const int i = stats.FindIndex(name); i >= 0)
            Say(Long, "%s = %.3f", stats.entries[i].name.c_str(), double(stats.entries[i].value));
        else
            Say(Long, "Stat %s not found", name);
        return true;
    }
    if (const char* rest = Word(text, "set")) {
        const char* name = argument(rest);
        // The value is whatever follows the first blank inside the argument, so a stat name holds
        // no blanks: "set speed 2.5" sets "speed" to 2.5.
        const char* value = name ? std::strchr(name, ' ') : nullptr;
        char* end = nullptr;
        const double number = value ? std::strtod(value + 1, &end) : 0.0;
        // end equal to value + 1 means strtod read no number, as in "set speed fast".
        if (!value || end == value + 1 || !std::isfinite(number)) {
            Say(Long, "Missing parameter - Usage: /set <stat name> <stat value>");
            return true;
        }
        // The key spans from the name's start up to the blank before the value.
        const std::string key(name, value);
        if (const int i = stats.FindIndex(key.c_str()); i >= 0) {
            stats.entries[i].value = float(number);
            Say(Long, "%s = %.3f", stats.entries[i].name.c_str(), number);
        } else {
            Say(Long, "Stat %s not found", key.c_str());
        }
        return true;
    }
    if (const char* rest = Word(text, "describe")) {
        const char* name = argument(rest);
        if (!name)
            Say(Long, "Missing parameter - Usage: /describe <stat name>");
        else if (const int i = stats.FindIndex(name); i >= 0)
            Say(Long, "%s %s", stats.entries[i].name.c_str(), stats.entries[i].text.c_str());
        else
            Say(Long, "Stat %s not found", name);
        return true;
    }
    // Load and save share the argument check; "aistats" is the only module, and its file comes
    // from the level's definition.
    for (const bool load : {true, false}) {
        const char* rest = Word(text, load ? "load" : "save");
        if (!rest)
            continue;
        const char* module = argument(rest);
        if (!module) {
            Say(Long, load ? "Missing parameter - Usage: /load <stat module name>"
                           : "Missing parameter - Usage: /save <stat module name>");
            return true;
        }
        if (std::strcmp(module, "aistats") != 0) {
            Say(Long, "No such stat module");
            return true;
        }
        const char* file = mission.level.definition.aiStatsFile;
        // A failed load or save throws; its message becomes the notice, and the command still
        // counts as handled.
        try {
            if (load)
                stats.Load(file);
            else
                stats.Save(file);
            Say(Long, load ? "Stats loaded from file \"%s\"" : "Stats saved to file \"%s\"", file);
        } catch (const std::exception& error) {
            Say(Long, "%s", error.what());
        }
        return true;
    }
    return false;
}

bool MissionCommands::Cheats(CommandedMission& mission, const char* text)
{
    // The matcher is given an upper-cased copy of the text.
    std::string upper(text);
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    cheatWords.SetText(upper.c_str());
    const int cheat = cheatWords.Match();
    if (cheat < 0)
        return false;
    // Plumbquart enables cheats for the session and is the only cheat word that works before that;
    // repeating it keeps cheats on without a notice.
    if (cheat == Plumbquart) {
        if (!mission.session.cheats)
            Say(1000, "Cheats Enabled");
        mission.session.cheats = true;
        return true;
    }
    // Until cheats are enabled, every other cheat word falls through unhandled.
    if (!mission.session.cheats)
        return false;
    // What follows the word, as typed (item names keep their case).
    std::string word(CheatWords[cheat]);
    for (char& c : word)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    // Finds the upper-cased word in the upper-cased copy and takes the same offset in the
    // original, so "vump Rifle" gives the argument " Rifle" with its case kept.
    const char* argument = text + upper.find(word) + word.size();
    RunCheat(mission, cheat, argument);
    return true;
}

void MissionCommands::RunCheat(CommandedMission& mission, int cheat, const char* argument)
{
    // Flips the flag and shows the notice for its new state; a null text skips the notice.
    auto toggle = [](bool& flag, const char* on, const char* off) {
        flag = !flag;
        if (on)
            Say(Normal, "%s", flag ? on : off);
    };
    switch (cheat) {
    case Bristle: toggle(cheats.godMode, "God mode enabled", "God mode disabled"); break;
    case Gatepost: toggle(cheats.spawnPoints, "Showing spawn points", "Not showing spawn points"); break;
    case Flib: toggle(cheats.unlimitedAmmunition, "Unlimited ammo on", "Unlimited ammo off"); break;
    case Quon: toggle(developer.sensorDebug, "Showing fields of view", "Not showing fields of view"); break;
    case Zop: toggle(cheats.flying, "Fly mode on", "Fly mode off"); break;
    case Mezzo: toggle(cheats.invisible, "Invisible Mode On", "Invisible Mode Off"); break;
    case Gantry: toggle(mission.hud.pathGraphShown, "Rendering waypoints", "Not rendering waypoints"); break;
    case Treblejig:
        toggle(cheats.waypointConnections, "Rendering waypoint connections", "Not rendering waypoint connections");
        break;
    case Ulmar:
        toggle(cheats.developerFlag, nullptr, nullptr);
        // The AI senses go off while Ulmar's flag is set and back on when it is cleared.
        cheateffects::SetAISenses(!cheats.developerFlag);
        break;
    case Qj:
        // Qj sets the three switches on rather than toggling, so repeating it leaves them on.
        cheats.godMode = cheats.unlimitedAmmunition = cheats.flying = true;
        Say(Normal, "God mode, unlimited ammo and fly mode on");
        break;
    case Hobnails: toggle(mission.hud.patrolPathsShown, "Rendering Patrol Paths", "Not Rendering Patrol Paths"); break;
    case Crumpletoe: toggle(developer.aiDebugDraw, "Developer mode on", "Developer mode off"); break;
    // Sporklette and Drizzlebank end the mission as won and lost.
    case Sporklette: mission.life.SetMissionResult(MissionResult::Won); break;
    case Drizzlebank: mission.life.SetMissionResult(MissionResult::Lost); break;
    case Kelpy: toggle(developer.routeDebug, "Rendering A* paths", "Not rendering A* paths"); break;
    case Mungle: toggle(cheats.coverNodes, "Rendering cover nodes", "Not rendering cover nodes"); break;
    case Vump: {
        // The item name may follow the word with or without a blank.
        const char* name = argument[0] == ' ' ? argument + 1 : argument;
        Character* controlled = mission.roster.controlledCharacter;
        // With no controlled character nothing is created, and the no-item notice shows.
        Item* item = controlled ? mission.host.CreateItem(name) : nullptr;
        if (!item) {
            Say(Normal, "No item with that name");
            break;
        }
        // The item passes to the character only on a successful pick-up; otherwise it is deleted
        // here.
        if (!controlled->PickUpItem(item, false)) {
            delete item;
            Say(Normal, "You must drop something to get another item");
        }
        break;
    }
    case Vix: {
        static const char* const times[] = {"DAY", "NIGHT", "DAWN/DUSK", "DAY WEATHER", "NIGHT WEATHER"};
        const char* digit = argument[0] == ' ' ? argument + 1 : argument;
        // Only the five times of day exist: anything else would index past them.
        if (digit[0] < '0' || digit[0] > '4' || (digit[1] != '\0' && digit[1] != ' ')) {
            Say(Normal, "Time of day must be 0 to 4");
            break;
        }
        // The digit indexes times, so "vix 2" sets time of day 2 and names it "DAWN/DUSK" in the
        // notice.
        cheats.timeOfDay = digit[0] - '0';
        cheateffects::SetTimeOfDay(mission.level, cheats.timeOfDay);
        Say(Normal, "Changing time of day to: %s", times[cheats.timeOfDay]);
        break;
    }
    case Fennelcask:
        toggle(cheats.aiMessages, "showAIMessages enabled for all characters",
               "showAIMessages disabled for all characters");
        // Every AI character's messages follow the new switch state.
        cheateffects::SetAIMessages(mission.level, cheats.aiMessages);
        break;
    case Gobbets: {
        bool on = false;
        // on comes back telling which way the character's messages were toggled; a null result
        // means nobody was under the crosshair.
        if (!cheateffects::ToggleAIMessagesUnderCrosshair(mission.picks, mission.roster.controlledCharacter, on))
            Say(Normal, "No characters under cursor");
        else
            Say(Normal, "%s", on ? "showAIMessages enabled for that dude" : "Disabling showAIMessages for that dude");
        break;
    }
    // Hands the camera to the next character in the list, without a notice.
    case Wq: cheateffects::MoveCameraToNextCharacter(mission.level); break;
    default: break; // Waxwing: nothing further
    }
}
