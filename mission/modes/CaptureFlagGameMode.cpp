/*
 * Places one flag at each flag spawn that has a map object, and steers pick-ups, drops and leaving
 * characters to the flag whose item is involved, as found through FindFlag. The flags vector is
 * the shared state. Each flag is bound to an item that the constructor also puts among the level's
 * loose items, and OnGameLoaded binds each flag to an item again after a load. Update runs the
 * deathmatch update first. Then, except on a remote client, it sends a capture record and captures
 * every enemy flag whose carrier stands at his base.
 */
#include "mission/modes/CaptureFlagGameMode.h"

#include "app/framework/Application.h"
#include "characters/body/Character.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/RunningLevel.h"
#include "characters/objects/CarriedItem.h"
#include "characters/player/Player.h"
#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "items/Item.h"
#include "mission/loading/MissionLevel.h"
#include "mission/rules/MissionRoster.h"
#include "mission/modes/CaptureFlag.h"
#include "mission/props/CharacterProps.h"
#include "world/map/MapObject.h"

#include <algorithm>
#include <cstring>

namespace {

// A flag spawn's number is its flag's team; a number outside the teams makes a flag of no team.
int FlagTeam(int number) { return number >= 1 && number <= GameRules::MostTeams ? number : CaptureFlag::NoTeam; }

// Distance squared on the ground plane, with height ignored, so it is compared against squared
// radii and needs no root: (0,5,0) to (3,0,4) gives 9 + 16 = 25.
float FlatDistanceSquared(const Vector3& a, const Vector3& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

} // namespace

CaptureFlagGameMode::CaptureFlagGameMode(const GameModeParts& parts) : DeathmatchGameMode(parts)
{
    // The list is copied so that it can be walked backwards.
    std::vector<FlagSpawnProp*> spawns;
    for (FlagSpawnProp* spawn : FlagSpawnPropList())
        spawns.push_back(spawn);
    // The list holds the props last read first: the map's order is the other way round.
    for (auto spawn = spawns.rbegin(); spawn != spawns.rend(); ++spawn) {
        // A spawn without a map object has no position and gets no flag; MapHasFlagSpawns skips it
        // alike.
        if (!(*spawn)->object)
            continue;
        Item* item = host.CreateItem(FlagItemName);
        // With no item definition of that name the mode cannot be made at all, and the throw
        // leaves the flags made so far to the unique pointers.
        if (!item)
            throw q3DError("Can't place the map's flags: no item \"%s\" is defined", FlagItemName);
        item->category = CarriedItem::Flag;
        // Each item goes to the front, so after the loop the flags' items stand first among the
        // loose items, in the list's order.
        level.looseItems.insert(level.looseItems.begin(), item);
        // The home is fixed at the object's position now. The team comes from FlagTeam: spawn
        // number 2 gives team 2, and 0 gives a flag of no team.
        flags.push_back(std::make_unique<CaptureFlag>(host, roster, item, (*spawn)->object->GetPosition(), FlagTeam((*spawn)->number)));
    }
}

CaptureFlagGameMode::~CaptureFlagGameMode() = default;

// Static, so that Make can ask before any mode exists: a map whose flag spawns all lack objects
// plays plain deathmatch.
bool CaptureFlagGameMode::MapHasFlagSpawns()
{
    for (const FlagSpawnProp* spawn : FlagSpawnPropList())
        if (spawn->object)
            return true;
    return false;
}

CaptureFlag* CaptureFlagGameMode::GetFlag() const
{
    // The first flag of no team in the spawns' order; null when every flag has a team.
    for (const std::unique_ptr<CaptureFlag>& flag : flags)
        if (flag->Team() == CaptureFlag::NoTeam)
            return flag.get();
    return nullptr;
}

CaptureFlag* CaptureFlagGameMode::FindFlag(const CarriedItem* item) const
{
    for (const std::unique_ptr<CaptureFlag>& flag : flags)
        if (item && flag->Item() == item)
            return flag.get();
    return nullptr;
}

void CaptureFlagGameMode::FlagTaken(CarriedItem* item, Character* character)
{
    CaptureFlag* flag = FindFlag(item);
    if (!flag || !character)
        return;
    // Read before Steal, so the recovery message depends on where the flag stood before this
    // pick-up.
    const bool wasHome = flag->IsAtHome();
    flag->Steal(character);
    // An enemy's flag (or one of no team) stays in the taker's hands.
    if (flag->Team() != character->team)
        return;
    // One's own flag is not carried off: it goes home, and a recovery is told to its team.
    if (!wasHome && roster.localTeam == flag->Team())
        Application::Instance()->ShowCenterMessage(1.0f, 1.0f, 1.0f,
                                                   ("Your team's flag has been recovered by " + flag->CarrierName() + "!").c_str(), 5000);
    // One's own flag goes home even when it stood at home already; only then is no message shown.
    flag->ReturnHome();
}

CaptureFlagGameMode::FlagRule CaptureFlagGameMode::PickUpRule(CaptureFlag& flag, Character& character)
{
    // One's own flag is judged first, so a soldier carrying an enemy flag may still return his
    // own.
    if (flag.Team() == character.team) {
        if (flag.IsAtHome()) {
            flag.Refuse(character, "You cannot pick up your own team's flags.");
            return FlagRule::Refused;
        }
        // Telling, sending home and scoring happen in that order, so a return is scored for the
        // player who took it up.
        flag.TellRecovered(character);
        flag.ReturnHome();
        ScoreFlagPlay(flag, character);
        return FlagRule::Returned;
    }
    if (character.FindFlag()) {
        flag.Refuse(character, "You cannot carry more than one flag at a time.");
        return FlagRule::Refused;
    }
    return FlagRule::Take;
}

void CaptureFlagGameMode::ScoreFlagPlay(const CaptureFlag& flag, const Character& character)
{
    // With ScoresHere false nothing is added. A character that is no Player, or a
    // computer-controlled player, earns nothing either.
    if (!flag.ScoresHere())
        return;
    if (const Player* player = dynamic_cast<const Player*>(&character); player && player->controller != Player::kComputer)
        roster.AddPointsPerOpponent(player->squadNumber, player->team);
}

void CaptureFlagGameMode::FlagDropped(Character* soldier, CarriedItem* item)
{
    CaptureFlag* flag = FindFlag(item);
    // Only the recorded carrier's drop counts, and a flag already releasing is ignored.
    if (!flag || flag->IsReleasing() || flag->Carrier() != soldier)
        return;
    // A flag let go costs its carrier the points of his opponents.
    if (const Player* player = dynamic_cast<const Player*>(soldier); player && flag->ScoresHere())
        roster.SubtractPointsPerOpponent(player->squadNumber, player->team);
    // Points are taken before CarrierLost runs. A soldier who is no Player loses no points, but
    // the flag still falls.
    flag->CarrierLost(true);
}

void CaptureFlagGameMode::CharacterLeaving(Character& character)
{
    // Every flag this character carries goes home, not only the first.
    for (const std::unique_ptr<CaptureFlag>& flag : flags)
        if (flag->Carrier() == &character)
            flag->ReturnHome();
}

void CaptureFlagGameMode::OnGameLoaded()
{
    // A loaded game whose lying items differ from the level's makes them all anew: the flags'
    // items may be gone, and a flag carried when the game was saved lies in its carrier's hands.
    std::vector<CarriedItem*> lying, carried;
    // Candidates are picked by the item's name alone: lying ones from the loose items, and carried
    // ones from every character's inventory.
    for (CarriedItem* item : level.looseItems)
        if (item && std::strcmp(item->name, FlagItemName) == 0)
            lying.push_back(item);
    for (Character* character : level.characters)
        for (CarriedItem* item : character ? character->GetInventory() : std::vector<CarriedItem*>())
            if (item && std::strcmp(item->name, FlagItemName) == 0)
                carried.push_back(item);
    // Taking an item removes it from its pool, so no item is bound to two flags.
    const auto take = [](std::vector<CarriedItem*>& from, std::vector<CarriedItem*>::iterator at) {
        CarriedItem* item = *at;
        from.erase(at);
        return item;
    };
    std::vector<CaptureFlag*> unbound;
    for (const std::unique_ptr<CaptureFlag>& flag : flags) {
        // First pass: an item lying within 1 unit of the home on the ground plane (squared
        // distance at most 1) binds with the flag at home.
        const auto home = std::find_if(lying.begin(), lying.end(), [&](CarriedItem* item) {
            return FlatDistanceSquared(item->position, flag->Home()) <= 1.0f;
        });
        if (home != lying.end())
            flag->Rebind(take(lying, home), true);
        else
            unbound.push_back(flag.get());
    }
    // Walks a copy, since a bound flag is erased from unbound inside the loop.
    for (CaptureFlag* flag : std::vector<CaptureFlag*>(unbound)) {
        const auto held = std::find_if(carried.begin(), carried.end(), [&](CarriedItem* item) {
            // Second pass: an item held by an owner whose team differs from the flag's team.
            return item->owner && item->owner->team != flag->Team();
        });
        if (held == carried.end())
            continue;
        flag->Rebind(take(carried, held), false);
        std::erase(unbound, flag);
    }
    // Third pass: the nearest item still lying; the strict comparison keeps the earlier of two
    // equally near items.
    for (CaptureFlag* flag : unbound) {
        auto nearest = lying.end();
        for (auto at = lying.begin(); at != lying.end(); ++at)
            if (nearest == lying.end() ||
                FlatDistanceSquared((*at)->position, flag->Home()) < FlatDistanceSquared((*nearest)->position, flag->Home()))
                nearest = at;
        if (nearest != lying.end()) {
            flag->Rebind(take(lying, nearest), false);
            continue;
        }
        LogToEngine("The loaded game has no item for the flag of team %d: it is out of play", flag->Team());
        // A flag left with no item is bound to null, and FindFlag never finds it afterwards.
        flag->Rebind(nullptr, false);
    }
}

bool CaptureFlagGameMode::IsAtBase(const CaptureFlag& flag) const
{
    const Character* carrier = flag.Carrier();
    if (!carrier)
        return false;
    // Radius 10 gives a reach of 100: a carrier 6 and 8 units off on the ground (36 + 64) is
    // within it.
    const float reach = CaptureRadius * CaptureRadius;
    bool teamHasFlag = false;
    // The carried flag itself is skipped. When the carrier's team has a flag, only that flag
    // standing at home counts as base, and start markers are never consulted.
    for (const std::unique_ptr<CaptureFlag>& own : flags) {
        if (own.get() == &flag || own->Team() != carrier->team)
            continue;
        teamHasFlag = true;
        if (own->IsAtHome() && FlatDistanceSquared(own->Home(), carrier->position) <= reach)
            return true;
    }
    if (teamHasFlag)
        return false;
    // Only a team with no flag of its own falls back on its start markers, and each marker must
    // have an object.
    for (const MultiStartProp* marker : MultiStartPropList())
        if (marker->object && marker->teamCode == carrier->team &&
            FlatDistanceSquared(marker->object->GetPosition(), carrier->position) <= reach)
            return true;
    return false;
}

void CaptureFlagGameMode::Update()
{
    // The base update comes first, so the forced-cycle timing runs on every machine, clients
    // included.
    DeathmatchGameMode::Update();
    if (IsRemoteClient(host.Role()))
        return; // the host decides captures
    // Only a carrier of another team's flag can capture, and the record goes out before Capture
    // runs.
    for (const std::unique_ptr<CaptureFlag>& flag : flags)
        if (flag->Carrier() && flag->Carrier()->team != flag->Team() && IsAtBase(*flag)) {
            // The clients capture on the host's word, while their copy still names the carrier.
            RunningLevel::Network().Send(protocol::FlagCapturedRecord{.character = std::uint16_t(flag->Carrier()->GetID()),
                                                                      .flag = std::uint16_t(flag->Item()->GetID())},
                                         protocol::Direction::Server());
            flag->Capture();
        }
}
