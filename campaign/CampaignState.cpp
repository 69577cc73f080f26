/*
 * Connects the campaign model to the mission layer. The constructor installs a link with the
 * missions whose callbacks fill loadouts and report a finished mission, and the destructor
 * withdraws that same link. Going out, CopySquadToMission or PlaceSoldier writes roster soldiers
 * into the local squad setup, BeginPendingEvent picks a map and StartMission starts it. Coming
 * back, OnMissionFinished records who took part, writes health and carried items back to the
 * roster, then hands the result to the model. The tookPart array joins the two directions: it is
 * filled while the squad is packed and read in that same packing order when the squad is stored.
 */
#include "campaign/CampaignState.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "campaign/files/FixedText.h"
#include "characters/player/Player.h"
#include "engine/core/EngineLog.h"
#include "engine/core/FormatText.h"
#include "engine/core/q3DError.h"
#include "items/ItemRegistry.h"
#include "items/WeaponItem.h"
#include "mission/CampaignMissions.h"
#include "mission/rules/Squad.h"
#include "mission/rules/SquadSetup.h"
#include "mission/save/SaveGameReader.h"
#include "world/World.h"

namespace {

// Items are matched by these names; a first aid kit missing from the registry is handed on as an
// empty name.
constexpr const char* firstAidKit = "First Aid Kit";
constexpr const char* knife = "Knife";

} // namespace

CampaignState::CampaignState(CampaignMissions& missions, Application& application, ItemRegistry& items)
    : missions(missions), application(application), items(items)
{
    // The in-game state outlives this object: the link is taken back from a living object.
    missions.InstallCampaign(&link);
    // Every slot is filled from the roster's default loadout before stripping, so in a network
    // game the blanked slots end up empty.
    link.fillLoadout = [this](char (*names)[SoldierRecord::ItemNameSize]) {
        for (int slot = 0; slot < SoldierRecord::SlotCount; ++slot)
            CopyToField(names[slot], model.Roster().GetDefaultLoadout(slot));
        StripWeaponsFromLoadout(names);
    };
    link.missionFinished = [this] { OnMissionFinished(); };
    // Looks the kit up anew on every call.
    model.firstAidName = [this] {
        const ItemDefinition* kit = this->items.LoadAndFind(firstAidKit);
        return std::string(kit ? kit->name : "");
    };
}

// Withdraws the same link the constructor installed, so the missions never call into a destroyed
// object.
CampaignState::~CampaignState() { missions.WithdrawCampaign(&link); }

void CampaignState::StripWeaponsFromLoadout(char (*names)[SoldierRecord::ItemNameSize])
{
    if (!missions.IsNetworkGame())
        return;
    for (int slot = 0; slot < SoldierRecord::SlotCount; ++slot) {
        // Empty and unknown names are left alone; items of kind 0 or 1 are blanked by zeroing
        // their first character.
        const ItemDefinition* definition = names[slot][0] ? items.LoadAndFind(names[slot]) : nullptr;
        if (definition && (definition->kind == 0 || definition->kind == 1))
            names[slot][0] = '\0';
    }
}

void CampaignState::LoadCampaignData()
{
    model.EnsureConstructionFiles();
}

SoldierFileContext CampaignState::GetSoldierFileContext()
{
    SoldierFileContext context;
    // Both lambdas capture this, so the context must not outlive this object.
    context.findModel = [this](const char* name) { return model.Roster().FindModelExact(name); };
    context.findItem = [this](const char* name) { return items.LoadAndFind(name); };
    return context;
}

// A soldier file's fault is shown for ten seconds; the recruit that replaces him goes on.
std::function<void(const char*)> CampaignState::ShowSoldierError()
{
    return [this](const char* text) { application.ShowMessageText(10000, text); };
}

// Construction files are ensured and item definitions freed before the roster is read, and the
// mission is restarted only after the roster has loaded.
void CampaignState::LoadRoster()
{
    LoadCampaignData();
    items.Free();
    model.LoadRoster(GetSoldierFileContext(), ShowSoldierError());
    RestartMission();
}

bool CampaignState::ReadSoldierFile(const char* path, int i)
{
    LoadCampaignData();
    return model.Roster().ReadSoldierFile(path, i, GetSoldierFileContext(), ShowSoldierError());
}

void CampaignState::RefillSquad(bool all)
{
    const ItemDefinition* kit = items.LoadAndFind(firstAidKit);
    model.Roster().Refill(all, kit ? kit->name : "");
}

void CampaignState::RestartMission()
{
    const ItemDefinition* kit = items.LoadAndFind(firstAidKit);
    model.RestartMission(kit ? kit->name : "");
}

const char* CampaignState::GetMenuPath(const char* file)
{
    // Rotates over five buffers, so up to five returned paths stay valid at once and the sixth
    // call overwrites the first; "/x" and "x" both give "Maps/<campaign>/Menus/Campaign/x", a null
    // file gives the folder with a trailing slash, and each path is cut at 256 bytes.
    char* path = menuPaths[nextMenuPath];
    nextMenuPath = (nextMenuPath + 1) % 5;
    const char* campaign = model.GetPlan().GetCampaignName();
    if (file && (file[0] == '/' || file[0] == '\\'))
        std::snprintf(path, 256, "Maps/%s/Menus/Campaign%s", campaign, file);
    else
        std::snprintf(path, 256, "Maps/%s/Menus/Campaign/%s", campaign, file ? file : "");
    return path;
}

void CampaignState::PlaceSoldier(const SoldierRecord& record, int slot)
{
    const int place = model.PlaceSoldier(record, slot);
    // An empty record or an active campaign recopies the whole squad; otherwise only setup entry 0
    // takes the placed soldier, with health clamped so 130 becomes 100 and -5 becomes 0.
    if (record.status == SoldierRecord::Empty || model.IsActive()) {
        CopySquadToMission();
        return;
    }
    SquadSetup& setup = missions.LocalSetup();
    const SoldierRecord& placed = model.Roster().GetSoldier(place);
    setup.members[0] = std::uint8_t(place);
    setup.health[0] = std::uint8_t(std::clamp(placed.health, 0, 100));
    for (int i = 0; i < SoldierRecord::SlotCount; ++i)
        CopyToField(setup.itemNames[0][i], placed.itemNames[i]);
}

void CampaignState::CopySquadToMission()
{
    SquadSetup& setup = missions.LocalSetup();
    int next = 0;
    // Available soldiers with health above zero are packed to the front in roster order: with
    // place 1 dead, setup entry 0 is place 0 and entry 1 is place 2, and tookPart is true only for
    // the places copied.
    for (int i = 0; i < CampaignModel::SquadSize; ++i) {
        const SoldierRecord& record = model.Roster().GetSoldier(i);
        tookPart[i] = false;
        if (record.health <= 0 || !record.IsAvailable())
            continue;
        setup.members[next] = std::uint8_t(i);
        setup.health[next] = std::uint8_t(record.health > 100 ? 100 : record.health);
        // The soldier goes in as himself: his name, his model (the mission's when the campaign
        // has no soldier models) and his voice.
        missions.SetSoldier(next, record.name, model.Roster().GetModelName(record.modelIndex), record.voiceIndex);
        for (int slot = 0; slot < SoldierRecord::SlotCount; ++slot)
            CopyToField(setup.itemNames[next][slot], record.itemNames[slot]);
        tookPart[i] = true;
        ++next;
    }
    // Entries left unfilled are marked empty; their health and item names are not touched.
    for (; next < CampaignModel::SquadSize; ++next)
        setup.members[next] = SquadSetup::EmptyMember;
}

void CampaignState::NoteWhoTookPart()
{
    // A mission loaded from a saved game was never started here: only its squad, as it was made
    // and saved, still says which places it came from.
    const Squad* squad = missions.LocalSquad();
    // Without a local squad, tookPart keeps what CopySquadToMission set.
    if (!squad)
        return;
    std::fill(std::begin(tookPart), std::end(tookPart), false);
    // Only places below the squad size are marked, so an out-of-range byte in the saved setup is
    // ignored.
    for (const std::uint8_t place : squad->setup.members)
        if (place != SquadSetup::EmptyMember && place < CampaignModel::SquadSize)
            tookPart[place] = true;
}

void CampaignState::StoreSquadFromMission()
{
    const Squad* squad = missions.LocalSquad();
    int member = 0;
    // The member index advances for every place that took part, even with no player, so the nth
    // squad member matches the nth place in the same packing order CopySquadToMission used.
    for (int i = 0; i < CampaignModel::SquadSize; ++i) {
        if (!tookPart[i])
            continue;
        Player* player = squad ? squad->GetMember(member) : nullptr;
        ++member;
        if (!player)
            continue;
        // A soldier killed outright has his overkill below zero; the record keeps 0.
        model.Roster().GetSoldier(i).health = std::max(0, int(player->health));
        // A fallen soldier's kit stays where he fell, his knife aside, even when the shot that
        // killed him ended the mission before his body let it go.
        if (player->health > 0)
            StoreCarriedItems(*player, i);
        else
            model.Roster().StoreItemsBrought(i, {});
    }
}

void CampaignState::StoreCarriedItems(const Character& soldier, int place)
{
    std::vector<CampaignRoster::ItemBrought> brought;
    // Null items and the knife are skipped, as are names the registry does not hold.
    for (CarriedItem* item : soldier.GetInventory()) {
        if (!item || std::strcmp(item->name, knife) == 0)
            continue;
        // What the level itself lent (its vehicles, its mission objects) stays with the level.
        const ItemDefinition* definition = items.Find(item->name);
        if (!definition || definition->kind == 4)
            continue;
        CampaignRoster::ItemBrought back;
        back.name = item->name;
        back.kind = definition->kind;
        // Only weapons record cartridges and magazines; other items keep the defaults of
        // ItemBrought.
        if (auto* weapon = dynamic_cast<WeaponItem*>(item)) {
            back.ammoFirst = weapon->GetCartridges();
            back.ammoSecond = weapon->GetMagazines();
        }
        brought.push_back(std::move(back));
    }
    // Always stores, so an empty list replaces whatever the place held before.
    model.Roster().StoreItemsBrought(place, brought);
}

void CampaignState::StartMission(int kind, int timeOfDay, bool raining)
{
    // Rain is kept in a member that the request reads later, while the time of day is captured by
    // value.
    missionRaining = raining;
    missions.TakeCampaignRequests(
        kind, model.Events().GetPendingEventType(), [this] { return missionRaining; }, [timeOfDay] { return timeOfDay; });
    application.SetState(&missions.MissionScreen());
    // A q3DError from starting the level is logged and quits the application with its text; any
    // other exception propagates to the caller.
    try {
        missions.BeginCampaignLevel();
        if (World* world = missions.LevelWorld())
            world->SetTimeOfDay(timeOfDay);
    } catch (const q3DError& error) {
        LogToEngine("%s\n", error.GetText());
        application.Quit(error.GetText());
    }
}

bool CampaignState::BeginPendingEvent()
{
    // The prompt is cleared before a map is chosen, so it is gone even when no mission starts.
    CampaignModel::ScreenState& screen = model.screen;
    const int prompt = screen.promptKind;
    const int pending = model.Events().GetPendingEventType();
    screen.promptShown = false;
    screen.promptKind = CampaignModel::NoPrompt;
    screen.promptImage.clear();

    std::string path;
    int kind = CampaignModel::ObjectiveMission;
    // An LZ names its own mission, but the squad lands by a helicopter map of the LZ's heat.
    const bool named = !screen.pendingMission.empty() && strcasecmp(screen.pendingMission.c_str(), "None") != 0;
    if (named && prompt != CampaignModel::AtLZPrompt) {
        path = screen.pendingMission;
    } else if (prompt == CampaignModel::AtLZPrompt || prompt == CampaignModel::FlareCallPrompt) {
        path = model.Travel().PickLZMap(model.Travel().IsLZHot(model.GetPlan()));
        kind = prompt == CampaignModel::AtLZPrompt ? CampaignModel::LZMap : CampaignModel::FlareCallLanding;
        // After a flare-call landing the squad may change its equipment.
        if (kind == CampaignModel::FlareCallLanding)
            model.Travel().SetAtOrigin(true);
    } else if (pending >= 6 && pending <= 8) {
        path = model.Travel().PickBattleMap(model.GetPlan());
        kind = CampaignModel::BattleMap;
        if (path.empty())
            throw q3DError("Can't find a battle map for the terrain under the squad");
    }
    // The pending mission is cleared whether or not a path was found.
    screen.pendingMission.clear();
    if (path.empty())
        return false;
    // The missions are reset before the file is set; only a path that names a mission file is
    // loaded, a failed load throws, and the squad is copied after that load.
    missions.ResetForCampaignMission();
    // A mission file is read with its squad; a battle map is a map path of its own.
    missions.SetMissionFile(path.c_str());
    if (NamesMissionFile(path.c_str()) && !missions.LoadCampaignMission(path.c_str()))
        throw q3DError("Can't load %s", path.c_str());
    CopySquadToMission();
    StartMission(kind, model.Travel().GetMissionTimeOfDay(model.GetPlan()), model.Travel().IsRaining());
    return true;
}

void CampaignState::OnMissionFinished()
{
    // Finished missions are ignored while the campaign is inactive; tookPart must be settled
    // before the squad is stored, and both before the model gets the result.
    if (!model.IsActive())
        return;
    NoteWhoTookPart();
    StoreSquadFromMission();
    model.OnMissionEnded(missions.CampaignMissionResult(), missions.CampaignMissionKind(), tookPart);
    const int pending = model.Events().GetPendingEventType();
    // Pending events 6 to 9 are cleared here, one more than the 6 to 8 that BeginPendingEvent
    // turns into a battle map.
    if (pending >= 6 && pending <= 9)
        model.Events().ClearPendingEvent();
}
