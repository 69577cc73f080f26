#pragma once

#include "mission/modes/DeathmatchGameMode.h"

#include <memory>
#include <vector>

class CaptureFlag;

// A deathmatch played for the flags that stand at the map's flag spawns: a soldier takes an enemy
// flag with the use action and scores by bringing it to his own team's flag while that stands at
// home (or, for a team without a flag, to his team's start points). A soldier who takes up his own
// team's flag sends it home. A flag falls where its carrier dies.
class CaptureFlagGameMode : public DeathmatchGameMode {
public:
    // How near to his base the carrier of a flag must come to capture it.
    static constexpr float CaptureRadius = 10.0f;
    // The item definition a flag is made from.
    static constexpr const char* FlagItemName = "Flag";

    // Places a flag at every flag spawn of the level; throws q3DError when the flag item is unknown.
    explicit CaptureFlagGameMode(const GameModeParts& parts);
    ~CaptureFlagGameMode() override;

    // Whether the loaded level has flag spawns.
    static bool MapHasFlagSpawns();

    // Also captures, on the machine that decides (not a client of another's server).
    void Update() override;
    // The flag of no team, when the map has one.
    CaptureFlag* GetFlag() const override;
    void FlagTaken(CarriedItem* item, Character* character) override;
    void FlagDropped(Character* soldier, CarriedItem* item) override;
    // A flag in a leaving character's hands goes home without a word: on the host his player's
    // name is already gone, and every machine removes him alike.
    void CharacterLeaving(Character& character) override;
    // Each flag takes up the level's flag item that is its own: the one lying at its home, else
    // one carried by an enemy of its team, else the nearest one lying elsewhere.
    void OnGameLoaded() override;

    // His own team's flag is refused while it stands at home, and otherwise sent home at once, the
    // return scored for his player; another flag is refused while he carries a flag already.
    FlagRule PickUpRule(CaptureFlag& flag, Character& character) override;
    // A flag taken or returned earns the character's player 3 points a opponent, at most 15, and
    // as many to his team, where the flag's points are counted; the computer's soldiers score
    // nothing, as in a capture.
    void ScoreFlagPlay(const CaptureFlag& flag, const Character& character) override;

    std::span<const std::unique_ptr<CaptureFlag>> Flags() const override { return flags; }
    CaptureFlag* FindFlag(const CarriedItem* item) const override;
    // Whether the carrier of the flag stands at his base.
    bool IsAtBase(const CaptureFlag& flag) const override;

private:
    std::vector<std::unique_ptr<CaptureFlag>> flags;
};
