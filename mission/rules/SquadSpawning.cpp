// Squads of the running mission: building them from their set-up, placing, removing and
// respawning them, and the queries the rest of the game asks about them.
#include "engine/core/LocalRandom.h"
#include "engine/core/RandomMT.h"
#include "mission/rules/MissionSquads.h"
#include "mission/rules/SquadsHost.h"
#include "mission/modes/GameMode.h"
#include "mission/drawing/MissionHud.h"
#include "mission/loading/MissionLevel.h"
#include "mission/rules/MissionRoster.h"
#include "mission/session/MissionResult.h"
#include "mission/session/MissionSession.h"
#include "mission/services/MissionVehicles.h"

#include "characters/objects/CarriedItem.h"
#include "characters/body/Character.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/RunningLevel.h"
#include "engine/core/EngineLog.h"
#include "characters/ai/Formation.h"
#include "characters/body/AnimationController.h"
#include "characters/player/Player.h"
#include "characters/ai/WaypointGraph.h"
#include "engine/camera/Camera.h"
#include "engine/core/HitResult.h"
#include "engine/core/q3DError.h"
#include "items/Item.h"
#include "world/PickResult.h"
#include "world/map/MapDescription.h"
#include "world/map/MapObject.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr float NoGround = 3.4e38f;
// Nearer than this a soldier crowds a spawn point as much as at this distance.
constexpr float NearestCrowd = 1.0f;
// A spawn keeps this far from the others across the ground, and counts those within a soldier's
// height or so above or below him (a newcomer is put a few units above the ground).
constexpr float SpawnClearance = 3.0f;
constexpr float SpawnReachUpDown = 8.0f;

// A map ally that joined a squad: out of the squad's own play, never the squad's to delete.
bool IsJoinedAlly(const Character* member) { return (member->roles & Character::Ally) != 0; }

// A player's squad: made for his slot, or loaded from a game whose members carry the slot as their
// squad number.
bool OwnedBySlot(const Squad& squad, int slot)
{
    const Player* first = squad.GetLeader();
    return squad.playerSlot == slot || (first && first->squadNumber == slot);
}

// A fixed-size name field of the set-up as text (it need not be terminated).
std::string FieldText(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

// A soldier brought back looks ahead along his heading: death tilted his view down at the body,
// and a view left there looks down on him with his weapon raised.
void LookAhead(Character* character)
{
    character->SetYaw(character->GetYaw() + character->torsoYaw);
    character->torsoYaw = 0.0f;
    character->pitch = 0.0f;
    character->GetAimNode().rotation = Matrix3();
}

} // namespace

void MissionSquads::EquipFromSetup(Player* soldier, const SquadSetup& setup, int member)
{
    if (!soldier || member < 0 || member >= SquadSetup::MemberCount)
        return;
    // He comes back with his set-up's items and nothing else: a soldier brought back alive (a
    // forced respawn) would otherwise carry two sets, and the host's items named to a client
    // that made only one set would no longer match his. A vehicle he drives and a flag he
    // carries belong to the level and its game mode: they are left on the ground, not deleted.
    for (CarriedItem* item : std::vector<CarriedItem*>(soldier->GetInventory())) {
        if (!item || std::strcmp(item->name, "Knife") == 0)
            continue;
        soldier->DropItem(item, soldier->position);
        if (item->category != CarriedItem::Vehicle && item->category != CarriedItem::Flag && !soldier->OwnsItem(item))
            host.DeleteItem(item);
    }
    // A soldier who died kept only his knife: that one is not made twice.
    const auto hasKnife = [soldier] {
        for (CarriedItem* item : soldier->GetInventory())
            if (item && std::strcmp(item->name, "Knife") == 0)
                return true;
        return false;
    };
    bool knife = false;
    for (int k = 0; k < SquadSetup::ItemsPerMember && k < Character::kLoadoutCount; ++k) {
        const std::string name = FieldText(setup.itemNames[member][k], SquadSetup::ItemNameSize);
        if (name.empty())
            continue;
        if (name == "Knife") {
            if (knife || hasKnife())
                continue;
            knife = true;
        }
        Item* item = nullptr;
        try {
            item = host.CreateItem(name.c_str());
        } catch (const q3DError& error) {
            LogToEngine("Can't make item %s for the squad: %s", name.c_str(), error.GetText());
        }
        if (!item) {
            LogToEngine("Unknown item \"%s\" in the squad set-up skipped", name.c_str());
            continue;
        }
        if (!soldier->PickUpItem(item, true))
            delete item;
    }
    if (!knife && !hasKnife())
        if (Item* item = host.CreateItem("Knife"); item && !soldier->PickUpItem(item, true))
            delete item;
    soldier->SelectDefaultItem();
}

Squad* MissionSquads::CreateSquad(bool networked, const SquadSetup& setup, bool create)
{
    (void)create; // a squad made for a saved game is told of as one made for a request
    if (!Formation::FindDefinition("Wedge.for")) {
        LogToEngine("Could not load Wedge.for, fatal error");
        throw q3DError("Could not load Wedge.for, fatal error");
    }
    auto owned = std::make_unique<Squad>();
    Squad* squad = owned.get();
    squad->setup = setup;
    squad->team = session.IsNetworkGame() ? setup.team : 2;
    roster.squads.push_back(std::move(owned));
    if (!networked)
        roster.localSquad = squad;

    Player* leader = nullptr;
    for (int i = 0; i < SquadSetup::MemberCount; ++i) {
        if (setup.members[i] == SquadSetup::EmptyMember)
            continue;
        const std::string modelName = session.IsNetworkGame() ? FieldText(setup.text, sizeof setup.text)
                                                  : FieldText(level.definition.soldierModels[i], sizeof level.definition.soldierModels[i]);
        const std::string model = "GameData/Models/" + modelName;
        std::string names[SquadSetup::ItemsPerMember];
        const char* loadout[Character::kLoadoutCount] = {};
        for (int k = 0; k < SquadSetup::ItemsPerMember && k < Character::kLoadoutCount; ++k) {
            names[k] = FieldText(setup.itemNames[i][k], SquadSetup::ItemNameSize);
            loadout[k] = names[k].c_str();
        }
        // The leader is a player: this machine's, or (a networked squad) another's, whose
        // movement records drive it here.
        const int controller = leader ? Player::kComputer : networked ? Player::kRemoteHuman : Player::kLocalHuman;
        auto member = std::make_unique<Player>(i, controller, squad, loadout, model.c_str());
        if (!squad->AddMember(member.get()))
            continue; // the roster logged the refusal
        Player* soldier = member.release();
        soldier->SetTeam(squad->team);
        soldier->health = setup.health[i] > 0 ? setup.health[i] : 100;
        level.characters.push_back(soldier);
        if (level.root)
            soldier->SetParent(level.root.get());

        EquipFromSetup(soldier, setup, i);

        if (!leader) {
            leader = soldier;
            soldier->SetFormation("Wedge.for");
        } else {
            soldier->JoinFormationOf(leader);
        }
    }
    if (!networked) {
        // A new local squad marches in the wedge, whatever the last one chose.
        hud.SelectFormation("Wedge");
        hud.portraits.ReleaseAll();
        for (int i = 0; i < squad->GetMemberCount(); ++i)
            hud.portraits.Make(host.RenderDevice(), i);
    }
    // A client of another machine's game tells its host of every squad it made.
    if (IsRemoteClient(session.Role()))
        RunningLevel::Network().Send(protocol::IdOnlyRecord<protocol::AutoSaveLoaded>{}, protocol::Direction::Server());
    return squad;
}

Squad* MissionSquads::AddSquad(const SquadSetup& setup, const Vector3& at, const Matrix3& orientation, bool networked)
{
    Squad* squad = CreateSquad(networked, setup, true);
    Player* leader = squad->GetLeader();
    if (!leader)
        return squad;
    float ground = host.GetGroundHeight(at + Vector3(0.0f, 6.0f, 0.0f));
    if (ground >= NoGround)
        ground = at.y;
    const Vector3 leaderAt(at.x, ground + 4.0f, at.z);
    for (int i = 0; i < squad->GetMemberCount(); ++i) {
        Player* member = squad->GetMember(i);
        member->rotation = orientation;
        Vector3 place = leaderAt;
        if (i > 0) {
            if (leader->formationLink && member->formationLink)
                Formation::GetSlotPosition(place, leaderAt, orientation, member->formationLink);
            const float floor = host.GetGroundHeight(place + Vector3(0.0f, 6.0f, 0.0f));
            if (floor < NoGround)
                place.y = floor + 4.0f;
        }
        member->SetPosition(place.x, place.y, place.z);
        member->PlaceAt(place.x, place.y, place.z);
        if (session.IsNetworkGame())
            SpreadSpawn(member);
    }
    if (leader->formationLink && leader->formationLink->formation) {
        Formation* formation = leader->formationLink->formation;
        formation->anchor = leader->position;
        formation->orientation = formation->previousOrientation = orientation;
    }
    return squad;
}

Squad* MissionSquads::CreatePlayerSquad(bool local, const SquadSetup& setup, int slot)
{
    for (const std::unique_ptr<Squad>& squad : roster.squads)
        for (int i = 0; i < squad->GetMemberCount(); ++i)
            if (squad->GetMember(i)->squadNumber == slot)
                return nullptr;
    Vector3 at;
    GetSpawnPoint(at, setup.team);
    const Matrix3 facing = Matrix3().FromEulerAngles(0.0f, level.map ? level.map->startRotation.y : 0.0f, 0.0f);
    Squad* squad = AddSquad(setup, at, facing, !local);
    squad->playerSlot = slot;
    for (int i = 0; i < squad->GetMemberCount(); ++i)
        squad->GetMember(i)->squadNumber = std::int16_t(slot);
    if (slot >= 0 && slot < 32)
        roster.teams[slot] = setup.team;
    if (local)
        roster.localTeam = setup.team;
    if (setup.team >= 1 && setup.team <= 8) {
        squad->team = setup.team;
        for (int i = 0; i < squad->GetMemberCount(); ++i)
            squad->GetMember(i)->SetTeam(setup.team);
    }
    return squad;
}

Squad* MissionSquads::AddRemoteSquad(bool local, const SquadSetup& setup, int slot, const std::uint16_t* ids,
                                    int idCount)
{
    Squad* squad = CreatePlayerSquad(local, setup, slot);
    if (!squad)
        return nullptr;
    for (int i = 0; ids && i < idCount && i < squad->GetMemberCount(); ++i)
        squad->GetMember(i)->SetID(ids[i]);
    if (local) {
        roster.joinRequested = false;
        roster.spectating = false;
        roster.firstSpawned = true;
        if (Player* leader = squad->GetLeader()) {
            TakeControl(leader);
            host.ResetViewState();
            if (leader->formationLink && leader->formationLink->formation)
                leader->formationLink->formation->anchor = leader->position;
        }
    }
    return squad;
}

void MissionSquads::DeleteSquadMembers(Squad* squad)
{
    std::vector<Player*> leaving;
    for (int i = 0; i < squad->GetMemberCount(); ++i)
        leaving.push_back(squad->GetMember(i));
    // The formations the members lead go with them.
    std::vector<Formation*> led;
    for (Player* member : leaving)
        if (member->formationLink && member->formationLink->formation &&
            member->formationLink->formation->leaderLink == member->formationLink)
            led.push_back(member->formationLink->formation);
    for (Player* member : leaving) {
        // Out of his vehicle first: the vehicle he drove stays in the level instead of going
        // with his inventory.
        if (level.vehicles)
            level.vehicles->TakeOut(*member);
        member->LeaveFormation();
        if (IsJoinedAlly(member))
            continue; // out of play: not the mission's to delete
        // Whoever aims at the member forgets it first.
        for (Character* other : level.characters)
            if (other != member && (other->kind == Character::SquadKind || other->kind == Character::EnemyKind))
                if (auto* soldier = dynamic_cast<Soldier*>(other); soldier && soldier->target.target == member)
                    soldier->target.Clear();
        level.characters.erase(std::remove(level.characters.begin(), level.characters.end(), member), level.characters.end());
        if (roster.controlledCharacter == member) {
            roster.controlledCharacter = nullptr;
            if (level.camera && level.root)
                level.camera->SetParent(level.root.get());
        }
        member->DeleteInventory();
        delete member; // leaves the roster on its way
    }
    for (Formation* formation : led)
        if (formation->members.GetCount() == 0 && !formation->leaderLink)
            Formation::Destroy(formation);
}

void MissionSquads::RemoveSquadAt(std::size_t index)
{
    Squad* squad = roster.squads[index].get();
    // The mode takes back what a leaving member carries for it (a flag) while he still holds it.
    if (GameMode* mode = host.Mode())
        for (int i = 0; i < squad->GetMemberCount(); ++i)
            if (!IsJoinedAlly(squad->GetMember(i)))
                mode->CharacterLeaving(*squad->GetMember(i));
    DeleteSquadMembers(squad);
    if (squad == roster.localSquad) {
        hud.portraits.ReleaseAll();
        roster.localSquad = nullptr;
        roster.controlledCharacter = nullptr;
        if (level.camera && level.root) {
            level.camera->SetParent(level.root.get());
            if (level.map)
                level.camera->position = level.map->startPosition + Vector3(0.0f, 6.0f, 0.0f);
        }
    }
    roster.squads.erase(roster.squads.begin() + std::ptrdiff_t(index));
}

void MissionSquads::RemovePlayerSquads(int slot)
{
    for (std::size_t i = 0; i < roster.squads.size();) {
        if (OwnedBySlot(*roster.squads[i], slot))
            RemoveSquadAt(i);
        else
            ++i;
    }
}

void MissionSquads::RemoveLocalSquad()
{
    roster.spectating = true;
    roster.joinRequested = false;
    if (const Squad* local = roster.localSquad; local && local->playerSlot >= 0) {
        RemovePlayerSquads(local->playerSlot);
    } else if (local) {
        // A local squad without a player slot goes alone: the other squads without one are not
        // this player's. Without a local squad no squad goes.
        for (std::size_t i = 0; i < roster.squads.size(); ++i)
            if (roster.squads[i].get() == local) {
                RemoveSquadAt(i);
                break;
            }
    }
    if (level.camera && level.root && level.map) {
        level.camera->SetParent(level.root.get());
        level.camera->position = level.map->startPosition + Vector3(0.0f, 6.0f, 0.0f);
        level.camera->rotation = Matrix3().FromEulerAngles(0.0f, level.map->startRotation.y, 0.0f);
    }
}

void MissionSquads::TakeControl(Character* member)
{
    if (!member)
        return;
    roster.controlledCharacter = member;
    if (level.camera) {
        level.camera->position = Vector3();
        level.camera->rotation = Matrix3();
        member->AttachToModel(level.camera);
    }
    level.outcomeCountdown = 0.0f;
}

// --- queries ---

int MissionSquads::GetSquadSize(const Squad* squad) const
{
    const Squad* which = squad ? squad : roster.localSquad;
    return which ? which->GetMemberCount() : 0;
}

Player* MissionSquads::GetSquadMember(int index, const Squad* squad) const
{
    const Squad* which = squad ? squad : roster.localSquad;
    return which ? which->GetMember(index) : nullptr;
}

int MissionSquads::CountLivingMembers(const Squad* squad) const
{
    int living = 0;
    for (int i = 0; squad && i < squad->GetMemberCount(); ++i)
        living += squad->GetMember(i)->health > 0;
    return living;
}

bool MissionSquads::IsSquadDefeated(const Squad* squad) const
{
    for (int i = 0; squad && i < squad->GetMemberCount(); ++i) {
        const Player* member = squad->GetMember(i);
        if (member->health > 0 && !IsJoinedAlly(member))
            return false;
    }
    return true;
}

bool MissionSquads::IsSquadReadyToRespawn(const Squad* squad) const
{
    const Squad* which = squad ? squad : roster.localSquad;
    const GameMode* mode = host.Mode();
    if (!which || !mode || !mode->CanRespawn())
        return false; // respawning is a rule of the game modes
    bool lives = false;
    for (int i = 0; i < which->GetMemberCount(); ++i) {
        const Player* member = which->GetMember(i);
        if (IsJoinedAlly(member))
            continue;
        if (member->health > 0)
            return false;
        lives = lives || member->GetLives() > 0;
    }
    return lives;
}

int MissionSquads::GetSquadLives(int slot) const
{
    for (const std::unique_ptr<Squad>& squad : roster.squads) {
        const Player* leader = squad->GetLeader();
        // The player's slot, not the leader's soldier record (slot 0's record matched every
        // player's squad led by the first soldier of the roster).
        if (!leader || !OwnedBySlot(*squad, slot))
            continue;
        if (leader->GetLives() == 255)
            return 255;
        int total = 0;
        for (int i = 0; i < squad->GetMemberCount(); ++i)
            total += squad->GetMember(i)->GetLives() + 1;
        total -= 1;
        return total == 255 ? total : total + 1;
    }
    return -1;
}

Player* MissionSquads::FindNearestSquadMember(const Vector3& point, float* distanceSquared) const
{
    Player* nearest = nullptr;
    float best = 3.4e38f;
    for (const std::unique_ptr<Squad>& squad : roster.squads)
        for (int i = 0; i < squad->GetMemberCount(); ++i) {
            Player* member = squad->GetMember(i);
            const float d = member->position.DistanceSquared(point);
            if (d < best) {
                best = d;
                nearest = member;
            }
        }
    if (distanceSquared)
        *distanceSquared = best;
    return nearest;
}

void MissionSquads::SetTeam(int team, Squad* squad, bool alsoLocal, int slot)
{
    // 0 is no team, which a player may be granted as well.
    if (team < 0 || team > 8)
        return;
    if (slot >= 0 && slot < 32)
        roster.teams[slot] = std::uint8_t(team);
    if (alsoLocal)
        roster.localTeam = std::uint8_t(team);
    if (!squad)
        return;
    squad->team = std::uint8_t(team);
    for (int i = 0; i < squad->GetMemberCount(); ++i)
        squad->GetMember(i)->SetTeam(team);
}

// --- spawning ---

bool MissionSquads::FindSpawnPoint(Vector3& position, int type)
{
    const Vector3 start = level.map ? level.map->startPosition : Vector3();
    if (!session.IsNetworkGame() || type == MissionSquads::SpawnAtStart || !level.world) {
        position = start;
        return true;
    }
    if (type == MissionSquads::SpawnNearObjective) {
        Vector3 objective;
        if (!LastCompletedObjectivePoint(objective) || !NearestCharacterMarker(objective, position))
            position = start;
        return true;
    }
    // The multistart points of the team (of every team for type 12), the least crowded first.
    struct Scored {
        Vector3 point;
        float score;
    };
    std::vector<Scored> points;
    for (MapObject* object = level.world->GetFirstObject(); object; object = object->next) {
        const char* line = object->HasPropText("multistart");
        if (!line)
            continue;
        Scored scored{object->GetPosition(), 3.4e38f};
        if (type == MissionSquads::SpawnAtAnyMultistart || MultistartTeamCode(line) == type) {
            scored.score = 0.0f;
            // A soldier who has not moved from the point stands on it: he crowds it the most,
            // never not at all.
            for (const std::unique_ptr<Squad>& squad : roster.squads)
                for (int i = 0; i < squad->GetMemberCount(); ++i)
                    scored.score += 3.0f / std::max((squad->GetMember(i)->position - scored.point).Length(), NearestCrowd);
        }
        points.push_back(scored);
    }
    float lowest = 3.4e38f;
    for (const Scored& scored : points)
        lowest = std::min(lowest, scored.score);
    std::vector<Vector3> candidates;
    for (const Scored& scored : points)
        if (scored.score < 3.4e38f && scored.score <= lowest + 0.15f && candidates.size() < 10)
            candidates.push_back(scored.point);
    if (candidates.empty())
        return false;
    // The host and the clients that make the same squad pick the same of the equal points.
    RunningLevel::Network().SyncRandomSeed();
    position = candidates[randomMT() % candidates.size()];
    return true;
}

bool MissionSquads::GetSpawnPoint(Vector3& position, int team)
{
    if (GameMode* mode = host.Mode(); mode && team >= 0)
        return mode->GetSpawnPoint(position, team);
    position = level.map ? level.map->startPosition : Vector3();
    return true;
}

bool MissionSquads::LastCompletedObjectivePoint(Vector3& point) const
{
    for (auto objective = level.definition.objectives.rbegin(); objective != level.definition.objectives.rend(); ++objective) {
        if (objective->kind != 0 || !objective->completed)
            continue;
        for (const TriggerRecord& record : level.triggers)
            if (record.triggerID == objective->targets[0]) {
                point = Vector3(record.x, record.y, record.z);
                return true;
            }
        return false;
    }
    return false;
}

bool MissionSquads::NearestCharacterMarker(const Vector3& point, Vector3& marker) const
{
    float best = 3.4e38f;
    for (MapObject* object = level.world ? level.world->GetFirstObject() : nullptr; object; object = object->next) {
        if (!object->HasPropText("enemy") && !object->HasPropText("ally") && !object->HasPropText("animal"))
            continue;
        if (const float d = object->GetPosition().DistanceSquared(point); d < best) {
            best = d;
            marker = object->GetPosition();
        }
    }
    return best < 3.4e38f;
}

int MissionSquads::MultistartTeamCode(const char* line)
{
    char token[32] = {};
    if (std::sscanf(line, "%*s %31s", token) != 1)
        return 0;
    if (strncasecmp(token, "team", 4) == 0 && token[4] >= '1' && token[4] <= '8' && token[5] == '\0')
        return token[4] - '0';
    if (strcasecmp(token, "mis1") == 0)
        return 9;
    if (strcasecmp(token, "mis2") == 0)
        return 10;
    return 0;
}

void MissionSquads::SpreadSpawn(Character* character)
{
    if (!character)
        return;
    const auto random = [this] { return roster.spawnRandom ? roster.spawnRandom() : float(LocalRandom()) / float(RAND_MAX) * 2.0f - 1.0f; };
    // Bounded: a crowd that never clears must not hang the spawn.
    for (int attempt = 0; attempt < 50; ++attempt) {
        // Across the ground: one put on another's head is as crowded as one put inside him, and
        // a vehicle parked on the spawn point stands in the way as a soldier does.
        bool crowded = false;
        const auto near = [character](const Vector3& at) {
            const Vector3 apart = at - character->position;
            return apart.x * apart.x + apart.z * apart.z < SpawnClearance * SpawnClearance &&
                   std::fabs(apart.y) < SpawnReachUpDown;
        };
        for (Character* other : level.characters)
            crowded = crowded || (other != character && near(other->position));
        for (CarriedItem* item : level.looseItems)
            crowded = crowded || (item && item->category == CarriedItem::Vehicle && near(item->position));
        if (!crowded)
            break;
        character->position.x += random() * 3.0f;
        character->position.z += random() * 3.0f;
    }
    AdjustSpawnPosition(character->position);
    character->SetPosition(character->position.x, character->position.y, character->position.z);
}

void MissionSquads::AdjustSpawnPosition(Vector3& position)
{
    if (!level.world)
        return;
    constexpr float Beyond = 10000.0f;
    // Up in steps of 4 while there is no ground under the point, then 4 more.
    const auto raise = [this](Vector3& point) {
        for (int steps = 0; host.GetGroundHeight(point) > Beyond && point.y < Beyond && steps < 10000; ++steps)
            point.y += 4.0f;
        point.y += 4.0f;
    };
    // The first solid thing along the ray within the reach; kNoHit for none.
    const auto freeDistance = [this](const Vector3& from, const Vector3& direction, float reach) {
        HitResult ray;
        ray.origin = from;
        ray.direction = direction;
        PickResult hit;
        return level.world->Pick(ray, &hit, reach, nullptr) ? hit.distance : kNoHit;
    };
    // The goal a buried point walks towards: the waypoint node nearest to it (counted 4 lower),
    // else the map's start.
    const auto goalFor = [this](const Vector3& point) {
        Vector3 goal = level.map ? level.map->startPosition : Vector3();
        const Vector3 probe(point.x, point.y - 4.0f, point.z);
        float best = 3.4e38f;
        const WaypointGraph* graph = level.waypointGraph.get();
        for (std::uint32_t i = 0; graph && i < graph->GetNodeCount(); ++i) {
            const Vector3& centre = graph->GetNodes()[i].centre;
            if (const float d = centre.DistanceSquared(probe); d < best) {
                best = d;
                goal = centre;
            }
        }
        return goal;
    };
    static const Vector3 sides[4] = {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f}, {1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}};

    bool endedEarly = false;
    Vector3 goal;
    for (int pass = 0; pass < 10; ++pass) {
        raise(position);
        bool blocked = false;
        for (const Vector3& side : sides)
            blocked = blocked || freeDistance(position + side * 4.0f, side * -1.0f, 8.0f) < 8.0f;
        if (!blocked && position.y < Beyond)
            return;
        goal = goalFor(position);
        Vector3 toGoal = goal - position;
        const float distance = toGoal.Length();
        if (distance <= 0.0f) {
            endedEarly = true;
            break;
        }
        toGoal = toGoal * (1.0f / distance);
        const float free = freeDistance(position, toGoal, distance);
        const float step = (free < distance ? free : distance) - 4.0f;
        if (step <= 4.0f) {
            endedEarly = true;
            break;
        }
        position = position + toGoal * step;
    }
    if (!endedEarly)
        return;
    position = goal;
    raise(position);
    const float floor = host.GetGroundHeight(position);
    if (floor < Beyond)
        position.y = floor + 4.0f;
}

bool MissionSquads::RespawnCharacter(Character* character, bool tellNetwork, bool force)
{
    if (!character)
        return false;
    if (character->IsAboutToRespawn() && !force && character->GetRespawnTime() != 0)
        return false;
    if (character->GetLives() == 0 && !force)
        return false;
    if (character->GetLives() > 0 && character->GetLives() != 255)
        character->UseLife();
    // What a dead soldier carried stays where he fell: a soldier killed while the game stood
    // still never ran the update that drops it, and would carry it to where he comes back.
    if (auto* soldier = dynamic_cast<Player*>(character); soldier && character->health <= 0)
        soldier->DropAllItems();
    character->ResetHealth();
    // A soldier who burned to death does not come back on fire.
    character->Extinguish();
    character->SetPostureImmediate(Character::Standing);
    character->StartAction(0, true);
    LookAhead(character);
    character->ResetPosition();
    // Death took his collision and his fall: without them a soldier brought back hangs where he
    // was put, 3 units up, and a player who joins later sees him standing on the ground.
    if (character->kind == Character::SquadKind)
        character->collides = character->gravity = true;
    if (character == roster.controlledCharacter) {
        TakeControl(character);
        // Death turned the view to third person: the new life goes back to the level's chosen view.
        host.RestoreChosenViewMode();
        host.SetMissionResult(MissionResult::Running);
        hud.hudDisplayFlags[0] = hud.hudDisplayFlags[1] = true;
    }
    if (tellNetwork && IsHost(session.Role())) {
        // Off whoever stands on his spawn point, which stays where it was for his next life; the
        // clients learn where he stands with his squad.
        const Vector3 spawnPoint = character->lastSetPosition;
        SpreadSpawn(character);
        character->lastSetPosition = spawnPoint;
        // A squad soldier comes back with his set-up's items, here and on every client (which
        // does the same on the host's word); a player's squad out of step with its own client
        // would stand on the host and lie dead on his machine.
        auto* soldier = dynamic_cast<Player*>(character);
        if (const Squad* squad = soldier ? roster.FindSquadOf(soldier) : nullptr)
            EquipFromSetup(soldier, squad->setup, soldier->GetSquadSlot());
        // Every client does the same; the session tells his squad again after it.
        RunningLevel::Network().Send(protocol::RespawnCharacterRecord{.character = std::uint16_t(character->GetID())},
                                     protocol::Direction::Clients());
    }
    return true;
}

void MissionSquads::RespawnSquad(Squad* squad)
{
    if (!squad || !squad->GetLeader())
        return;
    Vector3 at;
    GetSpawnPoint(at, squad->team);
    if (GameMode* mode = host.Mode())
        mode->OnSquadRespawn();
    Player* leader = squad->GetLeader();
    // The map's allies who joined the squad stay behind on the map: the new life is the squad's own.
    std::vector<Player*> allies;
    for (int i = 0; i < squad->GetMemberCount(); ++i)
        if (Player* member = squad->GetMember(i); member != leader && IsJoinedAlly(member))
            allies.push_back(member);
    for (Player* ally : allies)
        ally->LeaveSquad();
    // Every member starts the new life facing as the level starts, in his place around the leader.
    const Matrix3 facing = Matrix3().FromEulerAngles(0.0f, level.map ? level.map->startRotation.y : 0.0f, 0.0f);
    for (int i = 0; i < squad->GetMemberCount(); ++i) {
        Player* member = squad->GetMember(i);
        if (member->health < 1) {
            member->ResetHealth();
            member->Extinguish();
            member->collides = member->gravity = true;
            // Nothing the body played at its death carries into the new life, the hands' channel included.
            if (AnimationController* animation = member->GetAnimation())
                animation->StopAll(-1.0f);
            member->SetPostureImmediate(Character::Standing);
            member->StartAction(0, true);
            LookAhead(member);
            member->SetOrder(OrderFollow);
            EquipFromSetup(member, squad->setup, member->GetSquadSlot());
            if (member == roster.controlledCharacter) {
                TakeControl(member);
                host.RestoreChosenViewMode();
                host.SetMissionResult(MissionResult::Running);
                level.outcomeCountdown = 0.0f;
                hud.hudDisplayFlags[0] = hud.hudDisplayFlags[1] = true;
            }
        }
        if (member != leader)
            member->JoinFormationOf(leader);
        member->rotation = facing;
        Vector3 place(at.x, at.y + 4.0f, at.z);
        if (member != leader && member->formationLink)
            Formation::GetSlotPosition(place, place, facing, member->formationLink);
        member->SetPosition(place.x, place.y, place.z);
    }
    // A person playing the squad takes its leader again, handed over as a switch of soldiers is.
    int leaderIndex = -1;
    bool played = false;
    for (int i = 0; i < squad->GetMemberCount(); ++i) {
        if (squad->GetMember(i) == leader)
            leaderIndex = i;
        played = played || squad->GetMember(i)->GetController() != Player::kComputer;
    }
    if (played && leaderIndex >= 0)
        leader->SwitchToSquadMember(leaderIndex, squad, true);
    for (int i = 0; i < squad->GetMemberCount(); ++i)
        SpreadSpawn(squad->GetMember(i));
    // The squad's formation starts where its leader now stands, not moving.
    leader->UpdateFormationAnchor();
}

void MissionSquads::RemoveAllSquads()
{
    if (level.camera && level.root && level.camera->GetParent() != level.root.get())
        level.camera->SetParent(level.root.get());
    while (!roster.squads.empty()) {
        DeleteSquadMembers(roster.squads.back().get());
        roster.squads.pop_back();
    }
    hud.portraits.ReleaseAll();
    roster.localSquad = nullptr;
    roster.controlledCharacter = nullptr;
}
