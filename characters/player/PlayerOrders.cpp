/*
 * Turns the human's keys, mouse buttons and wheel into squad orders and member switches for the
 * controlled soldier. Input enters through OnKeyDown, OnMouseButton, OnCommandClick and
 * OnMouseWheel. Outside the command view (viewMode 2) it is mapped to an action and tried by
 * HandleAction, and what that does not take is handed to the held item through the controls, whose
 * answer (true when unused) is returned. In the command view, keys go to ApplyCommandKey for the
 * selected members, and clicks select members or send them to a ground point. Each order helper
 * changes the member locally and, in a network game, sends a record to the host;
 * SwitchToSquadMember moves the human's controller to another member and repairs formation
 * leadership.
 */
#include <cmath>
#include <cstring>

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "characters/ai/AILevelView.h"
#include "characters/objects/CarriedItem.h"
#include "characters/ai/Formation.h"
#include "characters/level/LevelScene.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/WeaponQueries.h"
#include "characters/player/Player.h"
#include "characters/level/RunningLevel.h"
#include "characters/player/PlayerVoices.h"
#include "characters/level/RunningLevel.h"
#include "characters/ai/WaypointGraph.h"
#include "characters/ai/AIMissionServices.h"
#include "characters/player/SquadCommandView.h"
#include "characters/player/PlayerControls.h"
#include "characters/player/SquadRecords.h"
#include "characters/player/GameModeNotices.h"
#include "media/Sound2D.h"

namespace {

constexpr int kShiftKey = 0x10;
constexpr int kEscapeKey = 0x1B;
constexpr int kFirstMemberKey = 0x70; // F1
// Reaches in world units around the ordering soldier; ChooseMembers squares them before comparing
// them with squared distances.
constexpr float kOrderReach = 120.0f;
constexpr float kPickedReach = 200.0f;
constexpr float kAttackReachSquared = 518400.0f; // 720 units

// Maps a key code to its bound action through the options, or gives -1 when no options are loaded
// or the key lies outside 0..KeyCount-1.
int ActionForKey(int key)
{
    const Options* options = RunningLevel::Settings();
    return options && key >= 0 && key < Options::KeyCount ? options->GetActionForKey(key) : -1;
}

// True while the key bound to the action is held; an action with no key (0 or below), or no
// options at all, counts as not held. The 0x8000 bit of the key state is read as held.
bool IsActionKeyDown(int action)
{
    const Options* options = RunningLevel::Settings();
    const int key = options ? options->GetKeyForAction(action) : -1;
    return key > 0 && (Application::Instance()->GetKeyState(key) & 0x8000) != 0;
}

bool IsShiftDown() { return (Application::Instance()->GetKeyState(kShiftKey) & 0x8000) != 0; }

void Message(int ms, const char* format, const std::string& name)
{
    Application::Instance()->ShowMessage(ms, format, name.c_str());
}

float DistanceSquared(const Vector3& a, const Vector3& b) { return (a - b).LengthSquared(); }

// An order given on a client is carried out by the host, who runs the squad's computer-driven
// members for everyone.
template <class R>
void TellHost(const R& record)
{
    if (IsNetworkGame())
        RunningLevel::Network().Send(record, protocol::Direction::Server());
}

// The follow order names the soldier followed and whether the member joined his formation.
void TellFollow(Player* member)
{
    Character* leader = RunningLevel::Scene().CurrentPlayer();
    // With no current player the leader field carries -1 truncated to 65535; value is 1 only when
    // the member ended up linked to a formation.
    TellHost(protocol::FollowRecord{.soldier = std::uint16_t(member->GetID()),
                                    .leader = std::uint16_t(leader ? leader->GetID() : -1),
                                    .value = std::uint8_t(member->formationLink != nullptr ? 1 : 0)});
}

// Counts members with health above zero; a null roster or empty member slots add nothing.
int CountLivingMembers(const SquadRoster* roster)
{
    int living = 0;
    for (int i = 0; roster && i < roster->GetMemberCount(); ++i) {
        const Character* member = roster->GetMember(i);
        living += member && member->health > 0;
    }
    return living;
}

// A character the squad fights: neither one of the squads' soldiers nor a villager, and hostile.
bool IsEnemySide(Character* soldier, Character* picked)
{
    return picked->kind != Character::SquadKind && picked->kind != Character::NeutralKind &&
           RunningLevel::Scene().AreHostile(soldier, picked);
}

// True when the held item's actionLock is set; member switches are refused while it is.
bool ItemLocked(const Character* soldier)
{
    const CarriedItem* held = soldier->GetHeldItem();
    return held && held->actionLock;
}

} // namespace

// Orders need more than one living member in the current roster, the orderer alive, and no vehicle
// item in hand; otherwise HandleAction swallows the order without a word.
bool Player::CanIssueOrder()
{
    const CarriedItem* held = GetHeldItem();
    return CountLivingMembers(RunningLevel::Command().CurrentSquadRoster()) > 1 && health > 0 &&
           !(held && held->category == CarriedItem::Vehicle);
}

// Picks who hears an order. For actions 21 and 22 without action 26's key, every living member
// within 120 units is chosen; with it, only the member under the crosshair, and then within 200.
// For 23 and 24 the crosshair's member is chosen at any distance, plus, without the key, every
// member within 120. Example: a member 150 away under the crosshair, key held, is chosen for 21
// (150 < 200) and for 23.
std::vector<Player*> Player::ChooseMembers(int action)
{
    std::vector<Player*> chosen;
    SquadRoster* roster = RunningLevel::Command().CurrentSquadRoster();
    Character* picked = RunningLevel::Command().CharacterUnderCrosshair(SquadKind);
    const bool modifier = IsActionKeyDown(26);
    const bool movement = action == 21 || action == 22;
    for (int i = 0; roster && i < roster->GetMemberCount(); ++i) {
        Player* member = AsPlayer(roster->GetMember(i));
        if (!member || member->health <= 0)
            continue;
        const float d = DistanceSquared(member->position, position);
        if (movement) {
            const float reach = modifier && member == picked ? kPickedReach : kOrderReach;
            if (d < reach * reach && (!modifier || member == picked))
                chosen.push_back(member);
        } else if ((d < kOrderReach * kOrderReach && !modifier) || member == picked) {
            chosen.push_back(member);
        }
    }
    return chosen;
}

// The current player keeps his formation; any other member leaves it before holding. SetOrder
// writes the order again and drops the ground marker when no other member still moves to a point.
void Player::OrderHold(Player* member, bool message)
{
    if (member != RunningLevel::Scene().CurrentPlayer())
        member->LeaveFormation();
    member->order = OrderHoldPosition;
    member->SetOrder(OrderHoldPosition);
    TellHost(protocol::HoldPositionRecord{.soldier = std::uint16_t(member->GetID())});
    if (message)
        Message(2000, "%s: Holding position", RunningLevel::Records().PlayerName(member->squadSlot));
}

// A member with no formation link joins the current player's formation only when the current
// player is an AI; the follow record then tells the host whether he is linked.
void Player::OrderFollowMe(Player* member, bool message)
{
    member->order = OrderFollow;
    member->SetOrder(OrderFollow);
    Character* current = RunningLevel::Scene().CurrentPlayer();
    if (!member->formationLink && member != current) {
        if (auto* leader = dynamic_cast<AI*>(current))
            member->JoinFormationOf(leader);
    }
    TellFollow(member);
    if (message)
        Message(2000, "%s: Following", RunningLevel::Records().PlayerName(member->squadSlot));
}

// Any mode other than HoldFire is reported to the host and to the player as firing at will.
void Player::OrderFireMode(Player* member, int mode)
{
    member->fireMode = mode;
    if (mode == HoldFire) {
        TellHost(protocol::HoldFireRecord{.soldier = std::uint16_t(member->GetID())});
        Message(2000, "%s: Holding fire", RunningLevel::Records().PlayerName(member->squadSlot));
    } else {
        TellHost(protocol::FireAtWillRecord{.soldier = std::uint16_t(member->GetID())});
        Message(2000, "%s: Firing at will", RunningLevel::Records().PlayerName(member->squadSlot));
    }
}

void Player::OrderMoveThere(Player* member, const Vector3& point)
{
    // The others plan the same route: the member runs there everywhere.
    TellHost(protocol::SquadMoveOrderRecord{.soldier = std::uint16_t(member->GetID()), .position = point, .value = 1});
    member->OrderMoveTo(point);
}

// The rating of 10000 given to SetTarget marks an ordered target; the move-order action later
// skips members whose target rating has reached it. The range warning compares squared distance
// with the weapon's squared range and is shown only when rangeMessage asks for it.
void Player::OrderAttack(Player* member, Character* targetCharacter, int messageMs, bool rangeMessage)
{
    TellHost(protocol::SquadTargetRecord{.soldier = std::uint16_t(member->GetID()),
                                         .target = std::uint16_t(targetCharacter->GetID())});
    member->fireMode = AttackOrderedTarget;
    member->SetTarget(targetCharacter, 10000.0f, true);
    const float d = DistanceSquared(targetCharacter->position, member->position);
    if (rangeMessage && d >= member->GetWeaponRangeSquared())
        Message(messageMs, "%s: Target out of weapon range", RunningLevel::Records().PlayerName(member->squadSlot));
    else
        Message(messageMs, "%s: Attacking your target", RunningLevel::Records().PlayerName(member->squadSlot));
}

// Returns true when the action was consumed, even when an order was refused, so the caller does
// not pass it on to the held item; false sends it on.
bool Player::HandleAction(int action)
{
    const int set = GetVoiceSet();
    switch (action) {
    case 19:
        // Zoom toggles only in view mode 1; in other modes the key is still consumed.
        if (viewMode == 1)
            zoomed = zoomed ? 0 : 1;
        return true;
    case 20:
        ChangeActivePlayer();
        return true;
    case 21:
    case 22:
    case 23:
    case 24: {
        if (!CanIssueOrder())
            return true;
        // Indexed by action - 21, so actions 21..24 pick the hold, follow, hold fire and fire at
        // will voices.
        static constexpr int kCategories[] = {PlayerVoices::HoldPos, PlayerVoices::Follow, PlayerVoices::HoldFire,
                                              PlayerVoices::FireAtWill};
        Sound2D* voice = PlayerVoices::Pick2D(kCategories[action - 21], set);
        if (action == 22) {
            // A follow order clears holdPositions on the current player's own formation before the
            // members are chosen.
            if (auto* current = dynamic_cast<AI*>(RunningLevel::Scene().CurrentPlayer());
                current && current->formationLink && current->formationLink->formation)
                current->formationLink->formation->holdPositions = 0;
        }
        for (Player* member : ChooseMembers(action)) {
            if (action == 21)
                OrderHold(member, true);
            else if (action == 22)
                OrderFollowMe(member, true);
            else
                OrderFireMode(member, action == 23 ? HoldFire : FireAtWill);
        }
        // The voice was picked before the orders were given; PlayOrderVoice may still keep it
        // silent.
        PlayOrderVoice(voice);
        return true;
    }
    case 25: {
        if (!CanIssueOrder())
            return true;
        Sound2D* voice = PlayerVoices::Pick2D(PlayerVoices::Attack, set);
        // Every living member within 720 units of the orderer attacks, whatever his standing
        // order, and the picked enemy is marked as the order target.
        Character* picked = RunningLevel::Command().CharacterUnderCrosshair(EnemyKind);
        if (!picked) {
            Application::Instance()->ShowMessageText(2000, "Sir! I see nothing to attack, Sir!");
        } else if (picked->health <= 0) {
            Application::Instance()->ShowMessageText(2000, "Sir! He is already dead, Sir!");
        } else if (SquadRoster* roster = RunningLevel::Command().CurrentSquadRoster()) {
            RunningLevel::Command().SelectOrderTarget(picked);
            for (int i = 0; i < roster->GetMemberCount(); ++i) {
                Player* member = AsPlayer(roster->GetMember(i));
                if (member && member->health > 0 && DistanceSquared(member->position, position) < kAttackReachSquared)
                    OrderAttack(member, picked, 3000, true);
            }
        }
        PlayOrderVoice(voice);
        return true;
    }
    case 27: {
        if (!CanIssueOrder())
            return true;
        Vector3 point;
        Character* picked = nullptr;
        // PickMoveTarget's result selects the branch: 1 with a character in picked, 2, or 3 with a
        // ground point in point.
        const int kindHit = RunningLevel::Command().PickMoveTarget(&point, &picked);
        if (kindHit == 1 && picked)
            RunningLevel::Command().SelectOrderTarget(picked);
        Character* current = RunningLevel::Scene().CurrentPlayer();
        SquadRoster* roster = RunningLevel::Command().CurrentSquadRoster();
        if (kindHit == 1 && picked && picked->kind == SquadKind) {
            Player* soldier = AsPlayer(picked);
            if (soldier && soldier->order == OrderHoldPosition) {
                // Pointing at a mate who holds releases him: he follows again, as the host's
                // copy of him does once the follow record arrives.
                Sound2D* follow = PlayerVoices::Pick2D(PlayerVoices::Follow, set);
                soldier->order = OrderFollow;
                soldier->SetOrder(OrderFollow);
                if (soldier != current) {
                    if (auto* leader = dynamic_cast<AI*>(current))
                        soldier->JoinFormationOf(leader);
                }
                TellFollow(soldier);
                PlayOrderVoice(follow);
                return true;
            }
            // A picked mate who is not holding is told to hold, without a message.
            if (soldier)
                OrderHold(soldier, false);
        } else if (kindHit == 1 && picked && IsEnemySide(this, picked)) {
            if (picked->health > 0) {
                for (int i = 0; roster && i < roster->GetMemberCount(); ++i) {
                    Player* member = AsPlayer(roster->GetMember(i));
                    if (member && member->health > 0 && member->order != OrderHoldPosition &&
                        member->target.rating < 10000.0f && member != current &&
                        DistanceSquared(member->position, position) < kAttackReachSquared)
                        OrderAttack(member, picked, 2000, false);
                }
            } else {
                Application::Instance()->ShowMessageText(2000, "Sir! He is already dead, Sir!");
            }
        } else if (kindHit == 2) {
            Application::Instance()->ShowMessageText(1000, "TODO - item on the ground");
        } else if (kindHit == 3) {
            Vector3 marker;
            // Clicking within 3 units (squared 9) of the existing ground marker cancels the move
            // for every living member other than the current player, holding or not. Otherwise,
            // members that are not holding and are within 720 units of the clicked point move
            // there.
            const bool cancel = RunningLevel::Command().GetGroundMarker(&marker) && DistanceSquared(point, marker) < 9.0f;
            for (int i = 0; roster && i < roster->GetMemberCount(); ++i) {
                Player* member = AsPlayer(roster->GetMember(i));
                if (!member || member->health <= 0 || member == current)
                    continue;
                const std::int16_t id = std::int16_t(member->GetID());
                if (cancel) {
                    if (IsNetworkGame())
                        RunningLevel::Network().Send(protocol::CancelMoveCall{.member = std::uint16_t(id)},
                                                     protocol::Direction::Server());
                    member->SetOrder(OrderFollow);
                    Application::Instance()->ShowMessageText(1000, "Cancelling move to");
                } else if (member->order != OrderHoldPosition &&
                           DistanceSquared(member->position, point) < kAttackReachSquared) {
                    OrderMoveThere(member, point);
                }
            }
        }
        // Every branch of the move order that gets this far plays the attack voice.
        PlayOrderVoice(PlayerVoices::Pick2D(PlayerVoices::Attack, set));
        return true;
    }
    case 30:
        // Zoomed in, the key is not the command mode's: it goes on to the held item (the
        // scope's night vision).
        if (RunningLevel::Controls().CameraFieldOfView() != normalFieldOfView && viewMode != 2)
            return false;
        EnterOrLeaveCommandMode();
        return true;
    default:
        return false;
    }
}

// Returns false when SwitchToSquadMember refuses. The switch record is sent only in a network game
// and only when there was a current player before the switch.
bool Player::SendSwitch(SquadRoster* roster, int member)
{
    // The soldier left is named before the switch hands him to the computer.
    Character* left = RunningLevel::Scene().CurrentPlayer();
    if (!SwitchToSquadMember(member, roster, false))
        return false;
    if (IsNetworkGame() && left)
        if (Character* taken = roster->GetMember(member))
            // Its flag byte says the switch is not forced.
            RunningLevel::Network().Send(protocol::SwitchMemberRecord{.time = RunningLevel::Network().Time(),
                                                                      .character = std::uint16_t(left->GetID()),
                                                                      .value = 0,
                                                                      .member = std::uint16_t(taken->GetID())},
                                         protocol::Direction::Server());
    return true;
}

// Cycles through the roster, forward or backward with Shift, to the next living member who is not
// an Ally; refused while the held item is locked or the roster has one member. When the current
// player is not in the roster, i becomes size, so the walk starts at index 0 going forward or at
// size-1 going backward.
void Player::ChangeActivePlayer()
{
    if (ItemLocked(this))
        return;
    SquadRoster* roster = RunningLevel::Command().CurrentSquadRoster();
    if (!roster || roster->GetMemberCount() <= 1)
        return;
    const int size = roster->GetMemberCount();
    int i = roster->IndexOf(RunningLevel::Scene().CurrentPlayer());
    if (i < 0)
        i = size;
    const int step = IsShiftDown() ? -1 : 1;
    int j = i + step;
    // At most one pass: without a current member the start is never reached again.
    for (int tries = 0; tries < size; ++tries, j += step) {
        if (j >= size)
            j = 0;
        if (j < 0)
            j = size - 1;
        if (j == i)
            return;
        const Character* member = roster->GetMember(j);
        if (member && member->health > 0 && !(member->roles & Ally)) {
            SendSwitch(roster, j);
            return;
        }
    }
}

// Toggles the command view, only with more than one roster member and the camera at its normal
// field of view. Leaving sets leavingCommandMode rather than restoring previousViewMode here.
void Player::EnterOrLeaveCommandMode()
{
    SquadRoster* roster = RunningLevel::Command().CurrentSquadRoster();
    if (!roster || roster->GetMemberCount() <= 1 || RunningLevel::Controls().CameraFieldOfView() != normalFieldOfView)
        return;
    Application* application = Application::Instance();
    if (viewMode == 2) {
        leavingCommandMode = 1;
        RunningLevel::Command().SetCommandView(false);
        application->ClearMessages();
        return;
    }
    previousViewMode = viewMode;
    viewMode = 2;
    RunningLevel::Command().SetCommandView(true);
    // Entering starts the overhead camera at 55, inside the wheel's 20..70 range, and clears every
    // selection in his own squad.
    commandCameraHeight = 55.0f;
    if (squad) {
        for (int i = 0; i < squad->GetMemberCount(); ++i) {
            if (Character* member = squad->GetMember(i))
                member->selected = false;
        }
    }
    application->ClearMessages();
    application->ShowMessageText(9000, "Move mouse to left/right screen edges to rotate view");
    application->ShowMessageText(9000, "Move Mouse to top/bottom screen edges or use mouse wheel to zoom");
    application->ShowMessageText(9000, "Use standard movement keys to move active squad member");
    application->ShowMessageText(9000, "Click on a squad member to select him");
}

// Action 30 goes to HandleAction to leave the command view; any other action applies to each
// selected member of the current roster.
void Player::ApplyCommandKey(int action)
{
    SquadRoster* roster = RunningLevel::Command().CurrentSquadRoster();
    if (action == 30) {
        HandleAction(30);
        return;
    }
    for (int i = 0; roster && i < roster->GetMemberCount(); ++i) {
        Player* member = AsPlayer(roster->GetMember(i));
        if (!member || !member->selected)
            continue;
        switch (action) {
        case 7:
        case 8:
        case 9: {
            // Posture keys first make the member hold; then 7 stands him, and 8 and 9 toggle
            // between standing and crouching or prone. Example: a crouching member given 8 stands
            // up; a standing one given 9 goes prone.
            OrderHold(member, false);
            int posture = Standing;
            if (action == 8)
                posture = member->posture == Crouching ? Standing : Crouching;
            else if (action == 9)
                posture = member->posture == Prone ? Standing : Prone;
            member->SetPosture(posture);
            break;
        }
        case 21: OrderHold(member, true); break;
        case 22: OrderFollowMe(member, true); break;
        case 23: OrderFireMode(member, HoldFire); break;
        case 24: OrderFireMode(member, FireAtWill); break;
        default: break;
        }
    }
}

// Returns false when the input was used and true when nothing took it. In the command view every
// key is consumed by ApplyCommandKey.
bool Player::OnKeyDown(int key)
{
    const int action = ActionForKey(key);
    if (viewMode == 2) {
        ApplyCommandKey(action);
        return false;
    }
    // F1..F4 switch to roster members 0..3, not while the held item is locked; the new member's
    // voice plays only when the switch happened.
    if (key >= kFirstMemberKey && key < kFirstMemberKey + 4) {
        if (ItemLocked(this))
            return false;
        SquadRoster* roster = RunningLevel::Command().CurrentSquadRoster();
        if (SendSwitch(roster, key - kFirstMemberKey)) {
            if (Player* now = AsPlayer(roster->GetMember(key - kFirstMemberKey)))
                now->PlayOrderVoice(PlayerVoices::Pick2D(PlayerVoices::Switch, now->GetVoiceSet()));
        }
        return false;
    }
    if (HandleAction(action))
        return false;
    const Options* options = RunningLevel::Settings();
    // In move mode 2, Escape or the key bound to action 14, when HandleAction did not take it,
    // goes to the vehicle, or to the held item when there is no vehicle.
    if (moveMode == 2 && (key == kEscapeKey || (options && key == options->GetKeyForAction(14)))) {
        // A mounted gunner rides no vehicle: the item he mans takes the key.
        CarriedItem* vehicle = GetVehicle() ? GetVehicle() : GetHeldItem();
        return vehicle ? RunningLevel::Controls().HeldItemInput(vehicle, 0, key) : true;
    }
    return GetHeldItem() ? RunningLevel::Controls().HeldItemInput(GetHeldItem(), 0, key) : true;
}

// Mouse buttons are looked up as key codes button + 1. In the command view a press only records
// the drag start that OnCommandClick reads on release.
bool Player::OnMouseButton(int button, int x, int y, int extra)
{
    (void)extra;
    if (viewMode == 2) {
        dragStartX = x;
        dragStartY = y;
        return false;
    }
    if (HandleAction(ActionForKey(button + 1)))
        return false;
    return GetHeldItem() ? RunningLevel::Controls().HeldItemInput(GetHeldItem(), 1, button) : true;
}

// Handles a button release. Outside the command view it goes to the held item as kind 2. In the
// command view a release far enough from the press is a box selection; anything else is a click
// that toggles the squad member under the pointer or sends the selected members to the ground
// point.
int Player::OnCommandClick(int x, int y, int button)
{
    if (viewMode != 2)
        return GetHeldItem() ? RunningLevel::Controls().HeldItemInput(GetHeldItem(), 2, button) : true;
    bool anySelected = false;
    for (int i = 0; squad && i < squad->GetMemberCount(); ++i) {
        if (Character* member = squad->GetMember(i))
            anySelected = anySelected || member->selected;
    }
    // A drag needs more than 10 pixels on both axes, and dragStartX of -1 means no press was
    // recorded. Example: press at (100,100), release at (130,105): dx is 30 but dy only 5, so it
    // is a click.
    const bool drag = dragStartX != -1 && std::abs(x - dragStartX) > 10 && std::abs(y - dragStartY) > 10;
    if (!drag) {
        if (Character* picked = RunningLevel::Command().CharacterUnderPointer(x, y, SquadKind)) {
            // Without Shift the click replaces the selection; with Shift it adds or removes just
            // this member.
            if (!IsShiftDown()) {
                for (int i = 0; squad && i < squad->GetMemberCount(); ++i) {
                    if (Character* member = squad->GetMember(i))
                        member->selected = false;
                }
            }
            picked->selected = !picked->selected;
        } else {
            Vector3 point;
            if (RunningLevel::Command().PickGroundUnderPointer(x, y, &point)) {
                for (int i = 0; squad && i < squad->GetMemberCount(); ++i) {
                    Player* member = AsPlayer(squad->GetMember(i));
                    if (member && member != this && member->selected && member->health > 0)
                        OrderMoveThere(member, point);
                }
            }
        }
    } else {
        const int left = std::min(x, dragStartX), right = std::max(x, dragStartX);
        const int top = std::min(y, dragStartY), bottom = std::max(y, dragStartY);
        for (int i = 0; squad && i < squad->GetMemberCount(); ++i) {
            Player* member = AsPlayer(squad->GetMember(i));
            if (!member)
                continue;
            if (!IsShiftDown())
                member->selected = false;
            // Members are tested by their screen anchor strictly inside the box; the soldier
            // himself is never selected this way.
            const int ax = int(member->screenAnchor[0]), ay = int(member->screenAnchor[1]);
            if (member != this && ax > left && ax < right && ay > top && ay < bottom)
                member->selected = true;
        }
    }
    bool selectedNow = false;
    for (int i = 0; squad && i < squad->GetMemberCount(); ++i) {
        if (Character* member = squad->GetMember(i))
            selectedNow = selectedNow || member->selected;
    }
    // The hint appears only when the selection goes from empty to non-empty.
    if (!anySelected && selectedNow) {
        Application::Instance()->ClearMessages();
        Application::Instance()->ShowMessageText(5000,
                                                 "Left-click on the ground to have the selected squad members move there");
    }
    // Reset so that a later release without a recorded press counts as a click.
    dragStartX = dragStartY = -1;
    return false;
}

// Outside the command view the wheel goes to the held item. In it, direction 1 raises and 0 lowers
// the camera by 5, or by 20 while action 6's key is held, clamped to 20..70. Example: at 68 a fast
// raise gives 88, clamped to 70.
int Player::OnMouseWheel(int direction, int a, int b)
{
    (void)a;
    (void)b;
    if (viewMode != 2)
        return GetHeldItem() ? RunningLevel::Controls().HeldItemInput(GetHeldItem(), 3, direction) : true;
    const float step = IsActionKeyDown(6) ? 20.0f : 5.0f;
    if (direction == 1)
        commandCameraHeight += step;
    else if (direction == 0)
        commandCameraHeight -= step;
    commandCameraHeight = std::clamp(commandCameraHeight, 20.0f, 70.0f);
    return false;
}

// Plays only with at least two living members in the roster. It stays silent when a living
// non-squad character is within 100 units (squared 10000) and none of those nearby is alerted;
// with an alerted one near, or nobody near, it plays.
void Player::PlayOrderVoice(Sound2D* sample)
{
    if (!sample || CountLivingMembers(RunningLevel::Command().CurrentSquadRoster()) < 2)
        return;
    {
        bool near = false, alert = false;
        for (Character* other : RunningLevel::Scene().Characters()) {
            if (other && other->kind != SquadKind && other->health > 0 &&
                DistanceSquared(other->position, position) < 10000.0f) {
                near = true;
                alert = alert || other->alerted;
            }
        }
        if (near && !alert)
            return;
    }
    sample->Play(PlayerVoices::Volume());
}

// Hands control to member n. Unless forced, a dead member, one whose previousAction is 39, or an
// Ally is refused. The current holder is the first roster member whose controller is not the
// computer; choosing him again returns false.
bool Player::SwitchToSquadMember(int n, SquadRoster* toSquad, bool forced)
{
    if (!toSquad || n < 0 || n >= toSquad->GetMemberCount())
        return false;
    Player* next = AsPlayer(toSquad->GetMember(n));
    if (!next)
        return false;
    if (!forced && (next->health <= 0 || next->previousAction == 39 || (next->roles & Ally)))
        return false;
    int i = -1;
    for (int k = 0; k < toSquad->GetMemberCount(); ++k) {
        Character* member = toSquad->GetMember(k);
        if (member && member->GetController() != kComputer) {
            i = k;
            break;
        }
    }
    if (i == n)
        return false;
    Player* old = i >= 0 ? AsPlayer(toSquad->GetMember(i)) : nullptr;
    // Without a human member the new one takes the local human's controller.
    int handedController = kLocalHuman;
    if (old) {
        // A held non-weapon item is put away and the default item selected; a held weapon is only
        // stopped.
        if (old->GetHeldItem()) {
            const bool weapon = old->GetHeldItem()->IsWeapon();
            old->StopUsingHeldItem();
            if (!weapon)
                old->SelectDefaultItem();
        }
        if (old->viewMode == 0)
            old->CycleViewMode();
        handedController = old->controller;
        old->controller = kComputer;
        if (old->health > 0)
            old->position.y += 1.0f;
    }
    next->controller = handedController;

    Formation* formation = old && old->formationLink ? old->formationLink->formation : nullptr;
    // When the old member led his formation, leadership passes to the new one, the old one rejoins
    // as a follower unless he holds, and the formation holds its positions.
    if (formation && formation->leaderLink == old->formationLink) {
        next->LeaveFormation();
        Formation::ChangeLeader(formation, &old->formationLink, &next->formationLink, next);
        next->UpdateFormationAnchor();
        if (old->order != OrderHoldPosition)
            old->JoinFormationOf(next);
        formation->holdPositions = 1;
    } else if (!next->LeadsFormation()) {
        // No formation led by the old member: the new one leads one of the first loaded
        // definition, or goes without when none is loaded.
        next->LeaveFormation();
        if (old)
            old->LeaveFormation();
        if (const FormationDefinition* first = PtrListOf<FormationDefinition>::ItemOf(Formation::GetDefinitions().GetHead())) {
            next->SetFormation(first->fileName.c_str());
            if (old && old->order != OrderHoldPosition)
                old->JoinFormationOf(next);
            if (next->formationLink && next->formationLink->formation)
                next->formationLink->formation->holdPositions = 1;
        }
    }

    // The old member, now computer-driven, replans from where he stands at a walk, with his goal
    // node the waypoint nearest to him.
    if (old) {
        old->destination.replan = 1;
        old->destination.run = 0;
        old->goalPosition = old->position;
        if (WaypointGraph* graph = RunningLevel::AI().Waypoints())
            old->goalNode = graph->FindNearestNode(old->position.x, old->position.y, old->position.z);
    }
    if (next->order != OrderHoldPosition)
        next->SetOrder(OrderFollow);
    for (int k = 0; k < toSquad->GetMemberCount(); ++k) {
        Player* member = AsPlayer(toSquad->GetMember(k));
        if (!member || member == next || member->order == OrderHoldPosition)
            continue;
        // Members not holding and more than 85 units (squared 7225) from the new member are left
        // behind: they hold and leave the formation.
        if (DistanceSquared(member->position, next->position) > 7225.0f) {
            member->order = OrderHoldPosition;
            member->LeaveFormation();
        }
    }
    // Camera and control change only when the switch is within the current roster; a forced switch
    // shows no message.
    if (toSquad == RunningLevel::Command().CurrentSquadRoster()) {
        if (next->GetHeldItem())
            next->StopUsingHeldItem();
        RunningLevel::Command().TakeControl(next);
        // A route the computer was walking him along is no longer his to follow.
        next->pathFollower.Start(next->patrolPath);
        if (!forced)
            Application::Instance()->ShowMessage(3000, "Switching to %s", RunningLevel::Records().PlayerName(next->squadSlot).c_str());
        next->underFire = 0;
    }
    return true;
}

// Sets this member's order and asks for a fresh plan, then clears the ground marker unless another
// member of his squad still moves to a point. Does nothing without a squad.
void Player::SetOrder(int newOrder)
{
    if (!squad)
        return;
    destination.replan = 1;
    destination.run = 0;
    order = newOrder;
    for (int i = 0; i < squad->GetMemberCount(); ++i) {
        Player* member = AsPlayer(squad->GetMember(i));
        if (member && member != this && member->order == OrderMoveToPoint)
            return;
    }
    RunningLevel::Command().SetGroundMarker(nullptr);
}

// A true result from PlanRouteTo is taken as failure and recorded in behaviourFlag. A route of
// fewer than two points also fails, leaving the order and the marker untouched; on success the
// member runs to the point, which the marker shows.
bool Player::OrderMoveTo(const Vector3& point)
{
    const bool failed = PlanRouteTo(point, nullptr);
    behaviourFlag = failed ? 1 : 0;
    if (failed || !routePath || routePath->GetCount() < 2)
        return false;
    destination.destination = point;
    destination.lastGoal = point;
    destination.replan = 0;
    destination.run = 1;
    RunningLevel::Command().SetGroundMarker(&point);
    order = OrderMoveToPoint;
    return true;
}

// Drops only items this soldier owns; dropping a Flag item is reported to the game mode with his
// squad number and team before the base class drops it.
void Player::DropItem(CarriedItem* item, const Vector3& point)
{
    if (!item || !OwnsItem(item))
        return;
    if (item->category == CarriedItem::Flag)
        RunningLevel::GameMode().MissionItemDropped(this, item, squadNumber, team);
    Character::DropItem(item, point);
}

// Drops every item but the knife, walking a copy of the inventory taken before any drop. Each
// dropped item lands 3 units away, the direction turning 1.2566371 radians (72 degrees) each time,
// so five items form a ring and a sixth lands where the first did.
void Player::DropAllItems()
{
    float angle = 0.0f;
    const std::vector<CarriedItem*> items = inventory;
    for (CarriedItem* item : items) {
        if (!item || std::strcmp(item->name, "Knife") == 0)
            continue;
        const Vector3 forward(std::sin(angle), 0.0f, std::cos(angle));
        DropItem(item, position + forward * 3.0f);
        angle += 1.2566371f;
    }
}

// A held vehicle item counts first; otherwise the scene says which vehicle he rides, if any.
CarriedItem* Player::GetVehicle()
{
    CarriedItem* held = GetHeldItem();
    if (held && held->category == CarriedItem::Vehicle)
        return held;
    return RunningLevel::Scene().RidingVehicle(this);
}

bool Player::IsHiddenInVehicle()
{
    return VehicleTypeOf(GetVehicle()) == 1;
}
