/*
 * Draws the mission's heads-up display each frame. DrawHUD gathers the device, picture size, fonts
 * and controlled character into a HudFrame and hands it to helper drawers: scoreboard, accuracy
 * marks, squad panel, health and item, character sheet, formation chooser and item panel. Hud's
 * static functions work out texts, labels and line geometry apart from any drawing. DrawHUD also
 * advances timed state: the incoming-fire mark, the formation chooser, whose expiry changes the
 * squad's formation, and the pending item choice, which is selected and sent to the other
 * machines. Sprites are found by file name in the hud's sprite list. Their size or alpha is
 * borrowed around a draw and then given back.
 */
#include "mission/drawing/Hud.h"
#include "mission/drawing/IntermissionList.h"
#include "mission/session/MissionNetwork.h"

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "characters/ai/AI.h"
#include "characters/objects/CarriedItem.h"
#include "characters/body/Character.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/RunningLevel.h"
#include "characters/player/CharacterLabel.h"
#include "characters/player/Player.h"
#include "engine/camera/Camera.h"
#include "engine/core/RenderTypes.h"
#include "engine/font/BitmapFont.h"
#include "engine/material/Material.h"
#include "engine/material/VertexLayout.h"
#include "engine/mesh/qMesh.h"
#include "engine/sprite/Sprite.h"
#include "items/Item.h"
#include "items/MagazineMerge.h"
#include "items/WeaponItem.h"
#include "items/vehicles/PassengerVehicleItem.h"
#include "mission/drawing/HudCommandHelp.h"
#include "mission/drawing/ModeTexts.h"
#include "mission/drawing/NamesOverHeads.h"
#include "mission/MissionState.h"
#include "mission/modes/GameMode.h"
#include "mission/input/UseTarget.h"
#include "mission/services/CampaignLink.h"
#include "mission/services/MissionVehicles.h"
#include "mission/props/AlarmProp.h"
#include "mission/props/DoorProp.h"
#include "mission/drawing/Scoreboard.h"
#include "mission/drawing/SoldierLabel.h"
#include "renderer/Device.h"
#include "world/map/MapDescription.h"
#include "world/map/MapObject.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>

namespace {

constexpr int CharacterSheetKey = 0xC0;
constexpr int PlayerSlots = 32;
constexpr int AccuracyIndicatorsOption = 6;
constexpr int SkillCount = 10;
// Entry k names skill k, the index the character sheet passes to GetSkill.
constexpr const char* SkillNames[SkillCount] = {"Hand-To-Hand", "Sidearms", "Small Arms", "Heavy Weapons", "Grenades",
                                                "Explosives", "Fieldcraft", "Toughness", "Infiltration", "Medicine"};

struct LineVertex {
    float x, y, z, rhw;
    std::uint32_t colour;
    float u, v;
};
// The vertex layout DrawLines hands the device: screen position with rhw, a colour and texture
// coordinates, packed into 28 bytes.
static_assert(sizeof(LineVertex) == 28);

// The level's interface sprite made from the image of that file name (the n-th when the loader
// made several), null when the loader could not make it.
Sprite* FindHudSprite(const std::vector<std::unique_ptr<Sprite>>& sprites, const char* fileName, int occurrence = 0)
{
    const std::size_t length = std::strlen(fileName);
    for (const std::unique_ptr<Sprite>& sprite : sprites) {
        D3DBitmap* texture = sprite->material.texture[0];
        const char* name = texture ? texture->GetName() : nullptr;
        if (!name)
            continue;
        const std::size_t nameLength = std::strlen(name);
        // Matches the file name at the end of the texture's name, ignoring case, and only at a
        // path boundary. For "item.tga", "hud/item.tga" matches but "hud/bigitem.tga" does not.
        // occurrence counts down only on matches, so occurrence 1 returns the second matching
        // sprite.
        if (nameLength >= length && strcasecmp(name + nameLength - length, fileName) == 0 &&
            (nameLength == length || name[nameLength - length - 1] == '/' || name[nameLength - length - 1] == '\\') &&
            occurrence-- == 0)
            return sprite.get();
    }
    return nullptr;
}

void DrawSpriteAt(Device* device, Sprite* sprite, int x, int y)
{
    if (!sprite)
        return;
    // The position stays set after the draw; each caller places the sprite again before drawing
    // it.
    sprite->x = x;
    sprite->y = y;
    sprite->Draw(device);
}

// What taking the loose item would do for the character: magazines for a weapon it carries,
// a place in its weapon slot, or a place among its items.
Hud::ItemOffer OfferFor(CarriedItem* item, Character* character)
{
    // With this many items already carried, a non-weapon-slot item gets no Take offer.
    constexpr std::size_t mostItemsCarried = 8;
    if (item->IsWeapon())
        if (CarriedItem* carried = character->FindItemByName(item->name); carried && carried != item) {
            auto* own = dynamic_cast<WeaponItem*>(carried);
            auto* picked = dynamic_cast<WeaponItem*>(item);
            if (!own || !picked)
                return Hud::ItemOffer::Nothing;
            // Full and Merged decide the offer; Separate falls through to the slot rules below.
            switch (CheckMagazineMerge(*own, *picked)) {
            case MagazineMerge::Full:
                return Hud::ItemOffer::AmmunitionFull;
            case MagazineMerge::Merged:
                // A merge with an empty picked weapon is still offered, labelled as having no
                // ammunition.
                return item->GetMagazines() > 0 ? Hud::ItemOffer::Ammunition : Hud::ItemOffer::NoAmmunition;
            case MagazineMerge::Separate:
                break;
            }
        }
    const int slot = item->GetSlotKind();
    // Slot kinds 0 and 1 map to the primary and secondary weapon. An empty slot is offered as
    // Take, an occupied one as Swap.
    if (item->IsWeapon() && (slot == 0 || slot == 1))
        return (slot == 0 ? character->GetPrimaryWeapon() : character->GetSecondaryWeapon()) ? Hud::ItemOffer::Swap
                                                                                              : Hud::ItemOffer::Take;
    return character->GetInventory().size() < mostItemsCarried ? Hud::ItemOffer::Take : Hud::ItemOffer::Nothing;
}

// What every step of the HUD's drawing reads: the device, the picture's size, the fonts and the
// controlled character.
struct HudFrame {
    Application* application;
    Device* device;
    int width, height;
    BitmapFont* courier;
    BitmapFont* courierMedium;
    Character* controlled;
    const Options* options; // the key bindings and the indicator switch
};

// The scoreboard of a network game, while its key is held.
void DrawScoreboard(MissionState& mission, const HudFrame& frame, bool hosting, bool connected, int minimumTop)
{
    Application* application = frame.application;
    ScoreboardData data;
    data.hosting = hosting;
    data.connected = connected;
    data.teamCount = mission.match.GetNumTeams();
    data.gameType = mission.match.GetGameType();
    data.timeLimitSeconds = mission.match.GetSettingsTimeLimit(); // already in seconds
    data.gameClockSeconds = mission.match.GameClock();
    data.scoreLimit = mission.match.GetScoreLimit();
    data.gamesPerMap = mission.match.GetRoundsPerMap();
    data.gamesPlayed = mission.match.MissionCounter();
    // In a team game a player changes teams with the T key or "/team" once dead or spectating.
    data.teamChangesAllowed = data.teamCount > 0;
    const GameRules rules = mission.match.Rules();
    data.serverName = rules.serverName;
    data.messageOfTheDay = rules.messageOfTheDay;
    if (mission.level.map)
        data.mapTitle.assign(mission.level.map->title, strnlen(mission.level.map->title, sizeof mission.level.map->title));
    MissionNetwork* network = mission.GetNetwork();
    for (int slot = 0; slot < PlayerSlots; ++slot) {
        if (!application->IsPlayerSlotInUse(slot))
            continue;
        data.rows.push_back({slot, application->GetPlayerName(slot) ? application->GetPlayerName(slot) : "",
                             mission.squads.GetSquadLives(slot), mission.roster.teams[slot], mission.roster.GetKills(slot),
                             mission.roster.GetDeaths(slot), network ? network->PlayerPing(slot) : 0});
        // Set by any row, so the roster is asked for a top score only when at least one slot is in
        // use.
        data.hasTopScore = true;
    }
    data.topScore = data.hasTopScore ? mission.roster.GetTopScore(mission.match.GetNumTeams()) : 0;
    // Teams are numbered from 1, so a team count of 0 lists no teams.
    for (int team = 1; team <= data.teamCount; ++team)
        data.teams.push_back({team, mission.roster.CountSquadsPerTeam(team)});
    // DrawHUD passes the intermission list's bottom here, so the scoreboard starts below that
    // list.
    data.minimumTop = minimumTop;
    Scoreboard::Draw(frame.device, frame.courier, data);
}

// Accuracy marks, and the side the last shot came from.
void DrawAccuracyMarks(MissionState& mission, const HudFrame& frame, float frameTime)
{
    Application* application = frame.application;
    Character* controlled = frame.controlled;
    const int width = frame.width, height = frame.height;
    if (controlled) {
        // Hits taken before he came under the player's command are not marked; a hit without a
        // direction (fire) leaves the mark as it is.
        const bool newHit = controlled == mission.hud.incomingFireTarget &&
                            controlled->hitCount != mission.hud.incomingHitsSeen;
        // Recorded every frame. A switch of controlled character therefore takes his current hit
        // count as seen, and marks nothing.
        mission.hud.incomingFireTarget = controlled;
        mission.hud.incomingHitsSeen = controlled->hitCount;
        if (newHit && (controlled->lastHitDirection.x != 0.0f || controlled->lastHitDirection.z != 0.0f)) {
            // The hit is kept in the soldier's own frame; the view's forward is in the world's.
            Vector3 travel = controlled->world.TransformDirection(controlled->lastHitDirection);
            // The flag reverses the stored direction before the side is judged.
            if (controlled->lastHitPointsBack)
                travel = travel * -1.0f;
            const Camera* camera = mission.level.camera;
            mission.hud.incomingFireSide =
                camera ? Hud::IncomingSide(travel, Vector3(camera->world.m[8], 0.0f, camera->world.m[10])) : -1;
            mission.hud.incomingFireTimer = Hud::IncomingFireSeconds;
        }
        // The timer counts down by the frame time. At 0 the side returns to -1, which draws no
        // mark.
        mission.hud.incomingFireTimer = std::max(0.0f, mission.hud.incomingFireTimer - frameTime);
        if (mission.hud.incomingFireTimer <= 0.0f)
            mission.hud.incomingFireSide = -1;
    }
    // Marks are drawn only while HUD flag 0 is set, the player is not spectating, this mission is
    // the application's current state and the crosshair is shown.
    if (mission.hud.hudDisplayFlags[0] && !mission.roster.spectating && controlled && application->GetState() == &mission && mission.hud.crosshairShown) {
        const Options* options = frame.options;
        // Without options the indicators count as on. When off, AccuracyDistance gives a fixed
        // distance.
        const bool indicators = !options || options->GetOption(AccuracyIndicatorsOption) != 0;
        // At most 10 entries are filled: two per side, plus two for a marked side.
        float points[20][2];
        std::uint32_t colours[20];
        const int count = Hud::AccuracyMarks(width, height, Hud::AccuracyDistance(controlled->steadiness, indicators),
                                             mission.hud.incomingFireSide, points, colours);
        Hud::DrawLines(frame.device, points, colours, count);
    }
}

// The sprite drawn with its alpha lowered by the factor (a member out of play), then given back.
void DrawSpriteDimmed(Device* device, Sprite* sprite, int x, int y, float dim)
{
    if (!sprite)
        return;
    // Alpha is given back, so the next row that draws the same sprite sees it at full strength.
    const float alpha = sprite->alpha;
    sprite->alpha = alpha * dim;
    DrawSpriteAt(device, sprite, x, y);
    sprite->alpha = alpha;
}

// Squad panel: a row per member down the right edge: his order (or dead, or riding), his damage,
// his face, the item in his hands and his posture; the controlled member framed, members out of
// play dimmed.
void DrawSquadPanel(MissionState& mission, const HudFrame& frame)
{
    if (!mission.roster.localSquad)
        return;
    Device* device = frame.device;
    const int width = frame.width;
    Character* controlled = frame.controlled;
    BitmapFont* courierMedium = frame.courierMedium;
    // Indexed by the value PanelState returns.
    Sprite* states[Hud::PanelStateCount] = {};
    for (int k = 0; k < Hud::PanelStateCount; ++k)
        states[k] = FindHudSprite(mission.hud.hudSprites, Hud::PanelStateImages[k]);
    Sprite* holdFire = FindHudSprite(mission.hud.hudSprites, "holdFire.tga");
    Sprite* selector = FindHudSprite(mission.hud.hudSprites, "selector.tga");
    Sprite* damage = FindHudSprite(mission.hud.hudSprites, "damage.tga");
    // Columns run right to left: the order icon at the right edge, the portrait to its left, then
    // the item icon a gap further left. The posture text ends a gap left of the item.
    const int stateX = width - Hud::PanelIconWidth;
    const int portraitX = stateX - Hud::PanelPortraitWidth;
    const int itemX = portraitX - Hud::PanelGap - Hud::PanelItemWidth;
    for (int i = 0; i < mission.squads.GetSquadSize(mission.roster.localSquad); ++i) {
        Player* member = mission.squads.GetSquadMember(i, mission.roster.localSquad);
        if (!member)
            continue;
        const int y = Hud::PanelTop + i * Hud::PanelRowHeight;
        const bool alive = member->health > 0;
        const bool riding = mission.links.ridingVehicleObject && mission.links.ridingVehicleObject(member);
        // Members who cannot be targeted are drawn dimmed.
        const float dim = member->IsTargetable() ? 1.0f : Hud::PanelDimming;
        Sprite* state = states[Hud::PanelState(alive, riding, member->order)];
        DrawSpriteDimmed(device, state, stateX, y, dim);
        if (holdFire && alive && member->fireMode == HoldFire) {
            // Held fire is shown beside the order, in the order icon's lower corner.
            const int w = holdFire->width, h = holdFire->height;
            // Drawn at half its texture size. The original size is put back after the draw for the
            // sprite's other uses.
            holdFire->width = holdFire->GetDrawnTextureWidth() / 2;
            holdFire->height = holdFire->GetDrawnTextureHeight() / 2;
            DrawSpriteDimmed(device, holdFire, stateX + Hud::PanelIconWidth - holdFire->width - 2, y + 32 - holdFire->height, dim);
            holdFire->width = w, holdFire->height = h;
        }
        if (damage && alive && member->health < 100) {
            const int full = state ? state->GetDrawnTextureHeight() : 32;
            // Height shrinks as health rises. At health 70 with a 32-pixel state icon, the overlay
            // is 32 * 30 / 100 = 9 pixels tall.
            damage->height = full * (100 - member->health) / 100;
            DrawSpriteAt(device, damage, stateX, y);
            damage->height = -1;
        }
        if (Sprite* portrait = mission.hud.portraits.Get(i))
            DrawSpriteDimmed(device, portrait, portraitX, y, alive ? dim : Hud::PanelDimming);
        if (selector && member == controlled)
            DrawSpriteAt(device, selector, stateX - 1, y - 1);
        Item* held = alive ? dynamic_cast<Item*>(member->GetHeldItem()) : nullptr;
        if (Sprite* icon = held ? held->GetIcon() : nullptr) {
            // The item's own icon, shrunk into the row; the item box keeps its full size.
            const int w = icon->width, h = icon->height;
            icon->width = Hud::PanelItemWidth;
            // Width is fixed at PanelItemWidth and height follows the texture's aspect. With a
            // width of 32, a 64 by 32 texture is drawn 32 by 16. The max(1, ...) keeps a
            // zero-width texture from dividing by zero.
            icon->height = Hud::PanelItemWidth * icon->GetDrawnTextureHeight() / std::max(1, icon->GetDrawnTextureWidth());
            // (32 - height) / 2 centres the icon in a 32-pixel band of the row.
            DrawSpriteDimmed(device, icon, itemX, y + (32 - icon->height) / 2, dim);
            icon->width = w, icon->height = h;
        }
        if (courierMedium && alive) {
            const char* posture = Hud::PostureName(member->posture);
            // The text is drawn at scale 0.6, so its width is the unscaled width times 0.6. It is
            // right-aligned to end one gap left of the item icon.
            const int textWidth = int(float(courierMedium->GetTextWidth(posture)) * 0.6f);
            courierMedium->DrawText(device, itemX - Hud::PanelGap - textWidth, y + 10, 0.6f, posture);
        }
    }
}

// Health, and the held item with its icon and its own figures (ammunition, grenades).
void DrawHealthAndItem(MissionState& mission, const HudFrame& frame)
{
    Device* device = frame.device;
    const int width = frame.width, height = frame.height;
    // controlled is never checked here; DrawHUD calls this only when a character is controlled.
    Character* controlled = frame.controlled;
    if (Sprite* health = FindHudSprite(mission.hud.hudSprites, "health.tga")) {
        const int full = health->width;
        // Width is proportional to health clamped to 0..100. Health 45 on a 200-pixel texture
        // draws 90 pixels.
        health->width = health->GetDrawnTextureWidth() * std::clamp(controlled->health, 0, 100) / 100;
        health->Draw(device);
        health->width = full;
    }
    if (BitmapFont* arial = frame.application->GetFont(Application::Arial))
        arial->DrawTextScaledf(device, mission.hud.healthTextX, height - 30, 0.8f, "%d", std::max(0, controlled->health));
    Sprite* box = FindHudSprite(mission.hud.hudSprites, "item.tga");
    if (box)
        DrawSpriteAt(device, box, width - Hud::ItemBoxRight, height - Hud::ItemBoxBottom);
    if (Item* held = dynamic_cast<Item*>(controlled->GetHeldItem())) {
        if (Sprite* icon = held->GetIcon()) {
            // The icon is placed inside the item box at the inset before the item draws it.
            icon->x = width - Hud::ItemBoxRight + Hud::ItemIconInset;
            icon->y = height - Hud::ItemBoxBottom + Hud::ItemIconInset;
        }
        held->DrawIcon(device);
        // The item draws its own figures, such as ammunition.
        held->DrawHUD(device);
    }
}

// The character sheet while its key is held: the controlled member's name, health and skills.
void DrawCharacterSheet(MissionState& mission, const HudFrame& frame)
{
    Device* device = frame.device;
    Character* controlled = frame.controlled;
    BitmapFont* courierMedium = frame.courierMedium;
    if (Sprite* backdrop = mission.hud.screenOverlay) {
        const int w = backdrop->width, h = backdrop->height;
        // The backdrop is sized 142 by 212 for the sheet, then given back its own size.
        backdrop->width = 142, backdrop->height = 212;
        DrawSpriteAt(device, backdrop, 0, 0);
        backdrop->width = w, backdrop->height = h;
    }
    int entry = 0;
    // The name entry is the controlled member's place in the squad, capped at the last entry;
    // entry 0 when he is not found.
    for (int i = 0; i < mission.squads.GetSquadSize(mission.roster.localSquad); ++i)
        if (mission.squads.GetSquadMember(i, mission.roster.localSquad) == controlled)
            entry = std::min(i, MissionLevel::NameEntryCount - 1);
    courierMedium->DrawText(device, 0, 0, 0.7f, mission.level.nameEntries[entry]);
    courierMedium->DrawTextScaledf(device, 0, 17, 0.7f, "Health: %d", controlled->health);
    for (int skill = 0; skill < SkillCount; ++skill) {
        // Rows sit 17 pixels apart below the name and health lines: skill 0 at y 34, skill 9 at y
        // 187.
        const int y = 34 + skill * 17;
        courierMedium->DrawText(device, 0, y, 0.7f, SkillNames[skill]);
        // Only AI characters have skills here; anyone else shows 0.
        AI* soldier = dynamic_cast<AI*>(controlled);
        courierMedium->DrawTextScaledf(device, 120, y, 0.7f, "%.0f", double(soldier ? soldier->GetSkill(skill) : 0.0f));
    }
}

// The formation chooser at the bottom right: the highlighted formation's name and its points.
void DrawFormationChooser(MissionState& mission, const HudFrame& frame)
{
    Device* device = frame.device;
    const int width = frame.width, height = frame.height;
    BitmapFont* courier = frame.courier;
    // The index is in range because this is called only when RunFormationChooser returns true, and
    // it clamps the index before returning true.
    const FormationIcon& icon = mission.hud.formationIcons[mission.controls.formationDisplayIndex];
    if (Sprite* backdrop = FindHudSprite(mission.hud.hudSprites, "formation.tga")) {
        const int x = width - Hud::FormationChooserRight - backdrop->GetDrawnTextureWidth();
        const int y = height - backdrop->GetDrawnTextureHeight();
        DrawSpriteAt(device, backdrop, x, y);
        if (courier) {
            const bool current = mission.controls.formationDisplayIndex == mission.hud.currentFormation;
            // The formation in use is drawn in white, any other with its blue lowered. The font is
            // reset to white afterwards for its other users.
            courier->red = 1.0f, courier->green = 1.0f, courier->blue = current ? 1.0f : 0.3f;
            courier->DrawText(device, x + 6, y + 4, 1.0f, icon.name);
            courier->red = courier->green = courier->blue = 1.0f;
        }
        if (Sprite* dot = FindHudSprite(mission.hud.hudSprites, "formationDot.tga"))
            for (int p = 0; p < std::min(icon.pointCount, FormationIcon::MaximumPoints); ++p)
                DrawSpriteAt(device, dot, x + icon.points[p][0], y + icon.points[p][1]);
    }
}

// The item panel: the controlled character's items with the pending one marked.
void DrawItemPanel(MissionState& mission, const HudFrame& frame)
{
    Device* device = frame.device;
    const int width = frame.width;
    Character* controlled = frame.controlled;
    Sprite* left = FindHudSprite(mission.hud.hudSprites, "itemSelLeft.tga");
    Sprite* right = FindHudSprite(mission.hud.hudSprites, "itemSelRight.tga");
    // Starts below four squad-panel rows.
    int y = Hud::PanelTop + 4 * Hud::PanelRowHeight + 8;
    const int x = width - Hud::PanelIconWidth - 8 - Hud::ItemIconWidth - 40;
    for (CarriedItem* carried : controlled->GetInventory()) {
        Item* item = dynamic_cast<Item*>(carried);
        Sprite* icon = item ? item->GetIcon() : nullptr;
        if (!icon)
            continue;
        DrawSpriteAt(device, icon, x, y);
        if (carried == mission.controls.pendingItem) {
            // The selection arrows sit either side of the pending item, centred on its icon's
            // middle.
            DrawSpriteAt(device, left, x - 34, y + icon->GetDrawnTextureHeight() / 2 - 32);
            DrawSpriteAt(device, right, x + icon->GetDrawnTextureWidth() + 2, y + icon->GetDrawnTextureHeight() / 2 - 32);
        }
        // Icons stack downward with 4 pixels between them.
        y += icon->GetDrawnTextureHeight() + 4;
    }
}

} // namespace

// ------------------------------------------------------------------------------------------------
// Hud

const char* Hud::PostureName(int posture)
{
    // Any posture other than prone or crouching reads as standing.
    switch (posture) {
    case Character::Prone: return "Prone";
    case Character::Crouching: return "Crouch";
    default: return "Standing";
    }
}

int Hud::PanelState(bool alive, bool riding, int order)
{
    // Index into the panel state images: 0 dead, 4 riding, then one per handled order, and 1 for
    // any other order. Death outranks riding, and riding outranks the order.
    if (!alive)
        return 0;
    if (riding)
        return 4;
    switch (order) {
    case OrderHoldPosition: return 2;
    case OrderMoveToPoint: return 5;
    case OrderMoveFinished: return 6;
    default: return 1;
    }
}

std::string Hud::ItemLabel(const char* name, ItemOffer offer, bool near)
{
    const std::string item = name ? name : "";
    // At a distance only the name is shown. Near, the offer sets the wording: Swap on an item
    // named "Rifle" reads "Swap with Rifle".
    if (!near)
        return item;
    switch (offer) {
    case ItemOffer::Take: return "Get " + item;
    case ItemOffer::Ammunition: return "Get " + item + " Ammo";
    case ItemOffer::AmmunitionFull: return "Ammo Full";
    case ItemOffer::NoAmmunition: return item + " (No Ammo)";
    case ItemOffer::Swap: return "Swap with " + item;
    case ItemOffer::Nothing: break;
    }
    return item;
}

std::string Hud::MoraleText(CampaignLink* campaign, const Character* controlled)
{
    const Player* soldier = controlled && controlled->kind == Character::SquadKind ? dynamic_cast<const Player*>(controlled) : nullptr;
    // The campaign's records are those of the squad's four soldiers.
    if (!campaign || !soldier || soldier->GetSquadSlot() < 0 || soldier->GetSquadSlot() > 3)
        return "";
    char text[32];
    std::snprintf(text, sizeof text, "Morale: %.0f", double(campaign->GetMorale(soldier->GetSquadSlot())));
    return text;
}

std::string Hud::FallenSoldierHint(const char* fallen, const char* keyName, const char* next)
{
    // A null or empty name falls back to "Your soldier". Without a key name, the player is told to
    // bind one.
    std::string text = fallen && fallen[0] ? std::string(fallen) + " is down." : std::string("Your soldier is down.");
    if (keyName && keyName[0])
        return text + " Press " + keyName + " to take command of " + next + ".";
    return text + " Bind a key to \"Change Active Player\" in the options to take command of " + next + ".";
}

std::string Hud::VehicleLabel(const char* name, int riders, int seats, bool near)
{
    char text[160];
    // Near a vehicle named "Truck" with 2 of its 6 seats taken, this reads "Use Truck (2/6)".
    std::snprintf(text, sizeof text, near ? "Use %s (%d/%d)" : "%s (%d/%d)", name ? name : "", riders, seats);
    return text;
}

std::string Hud::MapObjectLabel(const MapObject& object, bool near)
{
    // An alarm with a state wins over a door. A running alarm timer offers to disable, otherwise
    // the label offers to enable.
    if (const auto* alarm = static_cast<const AlarmProp*>(object.FindProp(AlarmPropFactory)); alarm && alarm->state) {
        if (!near)
            return "Alarm";
        return alarm->state->timer > 0.0f ? "Disable Alarms" : "Enable Alarm";
    }
    if (object.FindProp(DoorPropFactory))
        return near ? "Use Door" : "Door";
    // Objects with neither prop get no label.
    return "";
}

bool Hud::WaitsForSquadAtExit(const Vector3& controlled, const std::vector<Vector3>& livingMembers,
                              const Vector3& centre, float radius)
{
    // Inside as the exit rule counts it: nearer than the radius.
    const auto inside = [&](const Vector3& at) { return at.DistanceSquared(centre) < radius * radius; };
    // True only when the controlled character is inside and at least one living member is outside;
    // an empty list gives false.
    if (!inside(controlled))
        return false;
    return std::any_of(livingMembers.begin(), livingMembers.end(), [&](const Vector3& at) { return !inside(at); });
}

const char* Hud::EdgeWarning(float x, float z, const float rectangle[4])
{
    // The rectangle holds west x, south z, east x and north z. The edges are checked in that
    // order, so at a corner the west or east warning wins.
    if (x - rectangle[0] < EdgeWarningDistance)
        return "Approaching Western area exit";
    if (rectangle[2] - x < EdgeWarningDistance)
        return "Approaching Eastern area exit";
    if (z - rectangle[1] < EdgeWarningDistance)
        return "Approaching Southern area exit";
    if (rectangle[3] - z < EdgeWarningDistance)
        return "Approaching Northern area exit";
    return nullptr;
}

float Hud::AccuracyDistance(float accuracy, bool indicatorsOn)
{
    if (!indicatorsOn)
        return FixedAccuracyDistance;
    // Marks close in as accuracy rises. Accuracy 0.75 puts them at a quarter of AccuracyReach;
    // accuracy 1 puts them at the centre.
    return (1.0f - std::clamp(accuracy, 0.0f, 1.0f)) * AccuracyReach;
}

int Hud::IncomingSide(const Vector3& shotDirection, const Vector3& viewForward)
{
    // The shot came from where it travels away from.
    const float fromX = -shotDirection.x, fromZ = -shotDirection.z;
    float forwardX = viewForward.x, forwardZ = viewForward.z;
    const float fromLength = std::sqrt(fromX * fromX + fromZ * fromZ);
    const float forwardLength = std::sqrt(forwardX * forwardX + forwardZ * forwardZ);
    // A shot with no horizontal direction, or a view looking straight up or down, gives -1.
    if (fromLength < 1e-6f || forwardLength < 1e-6f)
        return -1;
    forwardX /= forwardLength, forwardZ /= forwardLength;
    const float ahead = (fromX * forwardX + fromZ * forwardZ) / fromLength;
    // Right of the view in a left-handed world with y up: (forward.z, -forward.x).
    const float right = (fromX * forwardZ - fromZ * forwardX) / fromLength;
    // The larger component picks the side, and a tie goes to ahead or behind. The sides are 0
    // ahead, 1 right, 2 behind and 3 left, matching AccuracyMarks' screen sides. With forward (0,
    // 1), a shot from the left has from = (-1, 0), so right = -1 and the side is 3.
    if (std::fabs(ahead) >= std::fabs(right))
        return ahead >= 0.0f ? 0 : 2;
    return right >= 0.0f ? 1 : 3;
}

int Hud::AccuracyMarks(int renderWidth, int renderHeight, float distance, int markedSide, float (*points)[2],
                       std::uint32_t* colours)
{
    // The centre uses integer halves, so a width of 801 gives 400.
    const float cx = float(renderWidth / 2), cy = float(renderHeight / 2);
    // Sides in screen terms: 0 above the centre, 1 right, 2 below, 3 left.
    static constexpr float directions[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    int count = 0;
    // Each call adds two points, from inner to inner + AccuracyMarkLength along the side's
    // direction.
    auto line = [&](int side, float inner, std::uint32_t colour) {
        const float dx = directions[side][0], dy = directions[side][1];
        points[count][0] = cx + dx * inner, points[count][1] = cy + dy * inner;
        colours[count++] = colour;
        points[count][0] = cx + dx * (inner + AccuracyMarkLength), points[count][1] = cy + dy * (inner + AccuracyMarkLength);
        colours[count++] = colour;
    };
    for (int side = 0; side < 4; ++side) {
        if (side == markedSide) {
            // A second line beside the mark, one pixel further in along the side's normal.
            const float nx = directions[side][1], ny = directions[side][0];
            line(side, distance, IncomingFireColour);
            // points[count - 2] is the start of the line just added, so the copy is that line
            // shifted by the offset.
            points[count][0] = points[count - 2][0] + nx, points[count][1] = points[count - 2][1] + ny;
            colours[count++] = IncomingFireColour;
            points[count][0] = points[count - 2][0] + nx, points[count][1] = points[count - 2][1] + ny;
            colours[count++] = IncomingFireColour;
        } else {
            line(side, distance, AccuracyColour);
        }
    }
    // 8 points with no marked side, 10 with one.
    return count;
}

void Hud::DrawLines(Device* device, const float (*points)[2], const std::uint32_t* colours, int pointCount)
{
    if (!device || pointCount < 2)
        return;
    LineVertex vertices[32];
    // Capped at the 32-vertex buffer and rounded down to even, since each line takes two vertices.
    // 11 points draw 5 lines.
    pointCount = std::min(pointCount, 32) & ~1;
    for (int i = 0; i < pointCount; ++i)
        vertices[i] = LineVertex{points[i][0], points[i][1], 0.0f, 1.0f, colours[i], 0.0f, 0.0f};
    VertexLayout layout;
    layout.InitScreenTextured();
    Material material;
    material.SetBlendMode(13);
    material.lightingMode = 0;
    device->DrawUserPrimitives(PrimLineList, vertices, pointCount, &layout, nullptr, 0, &material);
}

// ------------------------------------------------------------------------------------------------
// MissionState

int MissionState::HudItemColumn() const
{
    Device* device = Application::Instance()->GetDevice();
    // Without a device, an 800-pixel-wide target is assumed.
    const int width = device ? device->GetTargetWidth() : 800;
    return width - Hud::ItemBoxRight + Hud::ItemIconInset * 2 + Hud::ItemIconWidth;
}

void MissionState::DrawHUD()
{
    Application* application = Application::Instance();
    Device* device = application->GetDevice();
    // With no device nothing is drawn, and the chooser, item panel and incoming-fire timers do not
    // advance this frame.
    if (!device)
        return;
    const HudFrame frame{application,
                         device,
                         device->GetTargetWidth(),
                         device->GetTargetHeight(),
                         application->GetFont(Application::Courier),
                         application->GetFont(Application::CourierMedium),
                         roster.controlledCharacter,
                         Options::Instance()};
    const int width = frame.width, height = frame.height;
    // The mission's own clock, so the choosers' timers keep step with the game's frames.
    const float frameTime = FrameTime();
    // hosting and connected gate the displays that belong to network games only: the intermission
    // list and the scoreboard.
    const bool hosting = IsHost(session.Role());
    const bool connected = ::OwnClientConnected(session.Role(), links.network);
    BitmapFont* courier = frame.courier;
    Character* controlled = frame.controlled;

    // The game mode's countdowns and limits, and the corner's pause, time of day or time left;
    // the votes show their own status.
    if (gameMode) {
        ShowModeTexts(*application, *gameMode);
        HudClock::State corner;
        corner.paused = match.IsPaused();
        corner.intermission = match.IsIntermission();
        corner.timeLimitSeconds = match.GetSettingsTimeLimit();
        corner.gameClockSeconds = match.GameClock();
        // Local wall-clock time for the corner. If localtime fails, hour and minute keep their
        // defaults.
        const std::time_t today = std::time(nullptr);
        if (const std::tm* local = std::localtime(&today)) {
            corner.hour = local->tm_hour;
            corner.minute = local->tm_min;
        }
        corner.width = width;
        corner.height = height;
        hud.clock.Draw(device, application->GetFont(Application::Arial), corner, frameTime);
    }
    // While the game waits for its players to load, who has.
    if (match.Start().waitingToStart)
        for (int slot = 0; slot < Application::PlayerSlotCount; ++slot)
            if (application->IsPlayerSlotInUse(slot))
                application->ShowMessage(-1, match.Start().loaded[slot] ? "%s loaded and waiting." : "%s loading.",
                                         application->GetPlayerName(slot) ? application->GetPlayerName(slot) : "");
    // Drawn every frame, whether or not a game mode exists.
    DrawVoteStatus();

    // The ready list of the intermission between two maps; a scoreboard asked for stands below it.
    int listBottom = 0;
    if (match.IsIntermission() && (hosting || connected)) {
        IntermissionData data;
        data.connected = links.network && links.network->IsClientConnected();
        for (int slot = 0; slot < Application::PlayerSlotCount; ++slot)
            if (application->IsPlayerSlotInUse(slot))
                data.rows.push_back({application->GetPlayerName(slot) ? application->GetPlayerName(slot) : "",
                                     session.ready[slot], roster.GetScore(slot)});
        for (int team = 1; team <= match.GetNumTeams(); ++team)
            data.teams.push_back({team, roster.GetTeamScore(team), roster.CountSquadsPerTeam(team)});
        // The list's bottom becomes the scoreboard's minimum top, so both can be open together.
        // Outside an intermission it stays 0.
        listBottom = IntermissionList::Draw(device, application->GetFont(Application::ArialSmall), data);
    }

    if (hud.overheadMap) {
        // Under the objectives screen the map stands in that screen's frame, not in the corner
        // over the objectives' text as well.
        const std::uint8_t shown = hud.overheadMap->shown;
        if (ObjectivesScreenShown())
            hud.overheadMap->shown = 0;
        hud.overheadMap->Draw(MapSources());
        // Restored, so the map's own setting outlives the frame.
        hud.overheadMap->shown = shown;
    }

    if (controls.helpShown)
        HudCommandHelp::Draw(device, application->GetFont(Application::ArialSmall), courier, hosting, connected);

    if (controls.scoreboardShown && (hosting || connected))
        DrawScoreboard(*this, frame, hosting, connected, listBottom);
    // Called every frame, even while the marks are hidden, so the incoming-fire timer keeps
    // running.
    DrawAccuracyMarks(*this, frame, frameTime);

    // The label of the nearer of the character and the loose item under the crosshair.
    if (controlled && !roster.spectating && courier) {
        std::string label = ObjectLabel(controlled);
        if (!label.empty())
            courier->DrawText(device, (width - courier->GetTextWidth(label.c_str())) / 2, height / 2 + Hud::LabelOffset, 1.0f,
                              label.c_str());
    }

    DrawSquadPanel(*this, frame);
    if (controlled)
        DrawHealthAndItem(*this, frame);
    // Under the squad panel, right-aligned as its posture texts are.
    if (const std::string morale = Hud::MoraleText(ActiveCampaign(), controlled); !morale.empty() && frame.courierMedium) {
        const int rows = squads.GetSquadSize(roster.localSquad);
        const int textWidth = int(float(frame.courierMedium->GetTextWidth(morale.c_str())) * 0.6f);
        // Placed just below the last squad-panel row.
        frame.courierMedium->DrawText(frame.device, frame.width - 6 - textWidth, Hud::PanelTop + rows * Hud::PanelRowHeight + 4,
                                      0.6f, morale.c_str());
    }

    if (courier)
        if (const char* warning = Area().EdgeWarning())
            courier->DrawText(device, (width - courier->GetTextWidth(warning)) / 2, height / 2 + 60, 1.0f, warning);

    // A single mission's exit zone is left by the whole squad at once.
    if (controlled && !session.IsNetworkGame() && courier)
        if (const char* warning = SquadExitWarning())
            courier->DrawText(device, (width - courier->GetTextWidth(warning)) / 2, height / 2 + 60, 1.0f, warning);

    // A fallen controlled soldier leaves the player nothing to steer: the notice says who is down
    // and which key takes command of the next living squad member.
    const bool singlePlayerRunning = !session.IsNetworkGame() && missionResult == MissionResult::Running;
    if (courier)
        if (const std::string hint = Hud::FallenSoldierHint(level, roster, squads, singlePlayerRunning, frame.options);
            !hint.empty()) {
            // Wrapped to the screen width less 40, but never narrower than 100 pixels, then drawn
            // centred line by line.
            const std::string lines = Hud::WrapText(courier, hint.c_str(), std::max(width - 40, 100));
            int y = height / 2 + 60;
            // The loop runs while start <= size, so the text after the last newline is drawn; a
            // trailing newline yields a final empty line.
            for (std::size_t start = 0; start <= lines.size();) {
                std::size_t end = lines.find('\n', start);
                if (end == std::string::npos)
                    end = lines.size();
                const std::string line = lines.substr(start, end - start);
                courier->DrawText(device, (width - courier->GetTextWidth(line.c_str())) / 2, y, 1.0f, line.c_str());
                y += courier->GetLineHeight();
                start = end + 1;
            }
        }

    // The character sheet while its key is held.
    if (controlled && !session.IsNetworkGame() && application->GetKeyState(CharacterSheetKey) && frame.courierMedium)
        DrawCharacterSheet(*this, frame);
    // Posted as a message every frame while the location display is on.
    if (controlled && hud.locationShown)
        application->ShowMessage(-1, "Your location is x=%.02f, y=%.02f, z=%.02f", double(controlled->position.x),
                                 double(controlled->position.y), double(controlled->position.z));

    // The formation chooser: shown while its timer runs, its choice made when the timer runs out.
    if (RunFormationChooser(frameTime))
        DrawFormationChooser(*this, frame);
    // Converted to whole milliseconds for the panel's integer timers: a half-second frame counts
    // as 500, and fractions are dropped. It runs even with no controlled character, so a pending
    // item is dropped once no one is controlled.
    if (RunItemPanel(int(frameTime * 1000.0f)) && controlled)
        DrawItemPanel(*this, frame);
}

const char* MissionState::SquadExitWarning() const
{
    const Character* controlled = roster.controlledCharacter;
    if (!controlled)
        return nullptr;
    // Positions of the living members, the controlled one included while alive.
    std::vector<Vector3> living;
    for (int i = 0; i < squads.GetSquadSize(roster.localSquad); ++i)
        if (const Character* member = squads.GetSquadMember(i, roster.localSquad); member && member->health > 0)
            living.push_back(member->position);
    for (const MapObject* zone : level.exitZones) {
        if (!zone)
            continue;
        const LibraryObject* library = zone->GetLibraryEntry();
        // The zone's radius is its mesh's radius times its scale. Without a mesh the radius is 0,
        // and no one counts as inside.
        const float radius = (library && library->mesh ? library->mesh->GetRadius() : 0.0f) * zone->GetScale();
        // The first zone where the controlled character waits for others gives the warning.
        if (Hud::WaitsForSquadAtExit(controlled->position, living, zone->GetPosition(), radius))
            return Hud::SquadNotAtExitText;
    }
    return nullptr;
}

std::string Hud::FallenSoldierHint(const MissionLevel& level, const MissionRoster& roster, const MissionSquads& squads,
                                   bool singlePlayerRunning, const Options* options)
{
    const Squad* squad = roster.localSquad;
    const Character* controlled = roster.controlledCharacter;
    // Only in a running single-player mission, and only while the controlled character is dead.
    if (!controlled || controlled->health > 0 || !singlePlayerRunning)
        return "";
    const int size = squads.GetSquadSize(squad);
    int fallen = -1;
    // fallen stays -1 when the controlled character is not in the local squad.
    for (int i = 0; i < size; ++i)
        if (squads.GetSquadMember(i, squad) == controlled)
            fallen = i;
    // The member the change of active player takes next: the first living one after him.
    int next = -1;
    for (int step = 1; step < size && next < 0; ++step) {
        // The search wraps around the squad: with fallen 2 in a squad of 4 it tries 3, 0 and 1.
        // With fallen -1 it starts at member 0. The dead and allies are skipped.
        const int i = ((fallen < 0 ? -1 : fallen) + step + size) % size;
        const Character* member = squads.GetSquadMember(i, squad);
        if (member && member != controlled && member->health > 0 && !(member->roles & Character::Ally))
            next = i;
    }
    // With no living non-ally member to take over, there is no hint.
    if (next < 0)
        return "";
    // Without options, or with no key bound, the key name stays null and the hint asks for a
    // binding.
    const int key = options ? options->GetKeyForAction(Hud::ChangeActivePlayerAction) : -1;
    const char* keyName = key >= 0 && options ? options->GetKeyName(key) : nullptr;
    // Squad places beyond NameEntryCount use the last name entry.
    return FallenSoldierHint(fallen >= 0 ? level.nameEntries[std::min(fallen, MissionLevel::NameEntryCount - 1)] : "",
                                  keyName, level.nameEntries[std::min(next, MissionLevel::NameEntryCount - 1)]);
}

bool MissionState::RunFormationChooser(float elapsed)
{
    // Nothing runs while the display time is spent or no formation icons are loaded.
    if (controls.formationDisplay <= 0.0f || hud.formationIconCount <= 0)
        return false;
    controls.formationDisplayIndex = std::clamp(controls.formationDisplayIndex, 0, hud.formationIconCount - 1);
    // Counts down by the frame time; while it stays positive the chooser is shown.
    controls.formationDisplay -= elapsed;
    if (controls.formationDisplay > 0.0f)
        return true;
    // Expiring on the formation already in use changes nothing and shows no message.
    if (controls.formationDisplayIndex == hud.currentFormation)
        return false;
    hud.currentFormation = controls.formationDisplayIndex;
    const char* name = hud.formationIcons[hud.currentFormation].name;
    char file[FormationIcon::NameSize + 8];
    // The file name is the icon's name plus ".for"; the buffer is sized for the name and that
    // suffix.
    std::snprintf(file, sizeof file, "%s.for", name);
    if (AI* leader = roster.localSquad ? dynamic_cast<AI*>(roster.localSquad->GetLeader()) : nullptr) {
        leader->ChangeFormation(file);
        // The other machines' copies of the squad take it up too.
        if (session.IsNetworkGame() && hud.currentFormation >= 0 && hud.currentFormation <= 0xFFFF)
            RunningLevel::Network().Send(protocol::FormationRecord{.soldier = std::uint16_t(leader->GetID()),
                                                                   .formation = std::uint16_t(hud.currentFormation)},
                                         protocol::Direction::Server());
    }
    Application* application = Application::Instance();
    application->ShowMessage(2000, "%s formation!", name);
    // The reply is shown only when more than one squad member is alive.
    if (squads.CountLivingMembers(roster.localSquad) > 1)
        application->ShowMessage(2500, "Sir yes Sir!");
    // Returns false on expiry, so the chooser is not drawn on the frame its choice is made.
    return false;
}

bool MissionState::RunItemPanel(int elapsedMilliseconds)
{
    Character* controlled = roster.controlledCharacter;
    // A pending item is dropped when no one is controlled or the controlled character no longer
    // owns it.
    if (controls.pendingItem && (!controlled || !controlled->OwnsItem(controls.pendingItem)))
        controls.pendingItem = nullptr;
    bool shown = false;
    bool closed = false;
    if (controls.pendingItemDisplayTime > 0) {
        // The display time counts down and stops at 0. The panel shows while that time and a
        // pending item remain; reaching 0 this frame closes it.
        controls.pendingItemDisplayTime = std::max(0, controls.pendingItemDisplayTime - elapsedMilliseconds);
        shown = controls.pendingItem != nullptr && controls.pendingItemDisplayTime > 0;
        closed = controls.pendingItemDisplayTime == 0;
    }
    if (!controls.pendingItem)
        return shown;
    // The choice is taken when the panel closes on it, or sooner when its delay runs out or the
    // key that chose it comes up.
    controls.pendingItemDelay = std::max(0, controls.pendingItemDelay - elapsedMilliseconds);
    if (!closed && controls.pendingItemDelay > 0 && !controls.switchPendingNow)
        return shown;
    // The others are told first, so that what selecting it sends reaches them after it. Asked of
    // the running level, as the send goes through it.
    if (::IsNetworkGame())
        RunningLevel::Network().Send(protocol::SelectItemRecord{.character = std::uint16_t(controlled->GetID()),
                                                                .item = std::uint16_t(controls.pendingItem->GetID())},
                                     protocol::Direction::Server());
    // The item is selected locally only after the record is sent. The pending state is then
    // cleared, so the choice is made once.
    controlled->SelectItem(controls.pendingItem);
    controls.pendingItem = nullptr;
    controls.pendingItemDisplayTime = 0;
    controls.switchPendingNow = false;
    return false;
}

std::string MissionState::ObjectLabel(Character* viewer)
{
    if (!viewer)
        return "";
    // What the use key would act on, so that a label offering an action offers what it does.
    const UseTarget target = FindUseTarget(*this, level, *viewer, 0x3E); // every kind, alive or dead
    // In a seat or behind a mounted launcher the use key gets him out: nothing is offered.
    const bool useOffered = viewer->moveMode != 2;
    if (const PassengerVehicleItem* vehicle = target.vehicle) {
        // A vehicle owned by someone hostile gets the enemy label instead of its seats.
        if (vehicle->owner && AreHostile(viewer, vehicle->owner))
            return Hud::EnemyVehicleLabel;
        return Hud::VehicleLabel(vehicle->name, vehicle->GetSeatedCount(), vehicle->maxPassengers,
                                 target.inReach && useOffered);
    }
    if (const MapObject* object = target.object)
        return Hud::MapObjectLabel(*object, target.distance < Hud::LabelActionDistance && useOffered);
    if (CarriedItem* item = target.item)
        return Hud::ItemLabel(item->name, OfferFor(item, viewer), target.distance < Hud::LabelActionDistance && useOffered);
    Character* character = target.character;
    // Someone seen through a vehicle's window: an enemy's vehicle is named as such.
    if (const PassengerVehicleItem* ridden = character && level.vehicles ? level.vehicles->RidingVehicle(character) : nullptr)
        if (ridden->owner && AreHostile(viewer, ridden->owner))
            return Hud::EnemyVehicleLabel;
    // No character, or a hostile one, gets no label.
    if (!character || AreHostile(viewer, character))
        return "";
    // A friendly character gets his soldier label.
    return SoldierLabels{*Application::Instance(), level, roster, squads, session}.Of(*character);
}
