#pragma once

#include "engine/core/Vector.h"

#include <cstdint>
#include <string>

class CarriedItem;
class Character;
class GameModeHost;
class MissionRoster;

// A flag of a capture-the-flag game: an item that stands at its flag spawn (its home), that
// characters steal, carry, drop, return and capture. Team 1 to 8 owns it; 9 is a flag of no team.
// The messages go to the local player by three team numbers: his, the carrier's and the flag's.
class CaptureFlag {
public:
    static constexpr int NoTeam = 9;

    // The item lies in the level's loose items (the level owns it); it is put at home. The roster
    // tells the local player's team and control, and takes the capture's score.
    CaptureFlag(GameModeHost& host, MissionRoster& roster, CarriedItem* item, const Vector3& home, int team);

    // The character has picked the flag up.
    void Steal(Character* character);
    // A carrier drops the flag at the position (announced when asked); a flag without carrier is
    // put there upright and counts as at home.
    void Drop(const Vector3& position, bool announce);
    // Back home unless it is; whether it already was.
    bool ReturnHome();
    // The carrier brought the flag to his base: messages, his capture score (where the points
    // are counted), the flag home.
    void Capture();
    // The carrier let go of the flag by himself (a drop or his death): it lies where he leaves it.
    void CarrierLost(bool announce);
    // The flag is now this item (null for none), carried by its owner or lying, at home or not;
    // nothing is announced.
    void Rebind(CarriedItem* flagItem, bool home);

    Character* Carrier() const { return carrier; }
    CarriedItem* Item() const { return item; }
    const Vector3& Home() const { return home; }
    int Team() const { return team; }
    bool IsAtHome() const { return atHome; }
    // The flag itself is taking the item from its carrier: the drop is not the carrier's doing.
    bool IsReleasing() const { return releasing; }
    // Where the flag is: in its carrier's hands, or lying.
    Vector3 Position() const;
    // The name messages give the carrier: his player's, or "an AI controlled player".
    std::string CarrierName() const;
    // The name messages give any character, by the same rule.
    std::string NameOf(const Character* character) const;
    // Why the character may not take the flag up, told to him when he is the local player.
    void Refuse(const Character& character, const char* why) const;
    // The character sent the flag home: told to the flag's team.
    void TellRecovered(const Character& character) const;
    // Whether this machine counts the points of the flags' play: the host, or a game alone. A
    // client of another's server has them from the host's score table, which may reach it before
    // the play's own record (or before the frame in which a dead carrier lets go of the flag):
    // counted there too, they would count twice.
    bool ScoresHere() const;

private:
    void Announce(const std::string& text, int milliseconds = 5000) const;
    int LocalTeam() const;
    bool LocalIsCarrier() const;

    GameModeHost& host;
    MissionRoster& roster;
    CarriedItem* item;
    Character* carrier = nullptr;
    Vector3 home;
    int team;
    bool atHome = true;
    bool releasing = false;
    // Cleared whenever the flag is stolen.
    int counters[2] = {};
};
