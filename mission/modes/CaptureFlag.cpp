/*
 * Keeps one capture-the-flag flag's state (its item, its carrier, its home and whether it is at
 * home) and tells the local player what happens to it through centre-screen messages. Steal, Drop,
 * ReturnHome, Capture and CarrierLost move the flag between carried, lying and at home. Dropping a
 * carried flag goes through the carrier's own DropItem while releasing is set, so the mission can
 * tell that drop from his own. Capture scores go to the roster only where ScoresHere holds.
 */
#include "mission/modes/CaptureFlag.h"

#include "app/framework/Application.h"
#include "app/framework/NetworkRole.h"
#include "characters/body/Character.h"
#include "characters/objects/CarriedItem.h"
#include "characters/player/Player.h"
#include "mission/modes/GameModeHost.h"
#include "mission/rules/MissionRoster.h"

CaptureFlag::CaptureFlag(GameModeHost& host, MissionRoster& roster, CarriedItem* item, const Vector3& home, int team)
    : host(host), roster(roster), item(item), home(home), team(team)
{
    // There is no carrier yet, so this puts the item upright at home and marks it at home.
    Drop(home, false);
}

int CaptureFlag::LocalTeam() const { return roster.localTeam; }

bool CaptureFlag::LocalIsCarrier() const { return carrier && carrier == roster.controlledCharacter; }

bool CaptureFlag::ScoresHere() const { return !IsRemoteClient(host.Role()); }

std::string CaptureFlag::CarrierName() const { return NameOf(carrier); }

std::string CaptureFlag::NameOf(const Character* character) const
{
    const Player* player = dynamic_cast<const Player*>(character);
    // A character that is not a Player, or one the computer controls, gets the generic name.
    if (!player || player->controller == Player::kComputer)
        return "an AI controlled player";
    return host.PlayerName(player->squadNumber);
}

void CaptureFlag::Announce(const std::string& text, int milliseconds) const
{
    Application::Instance()->ShowCenterMessage(1.0f, 1.0f, 1.0f, text.c_str(), milliseconds);
}

void CaptureFlag::Refuse(const Character& character, const char* why) const
{
    // A refusal is short news: it goes before the player tries again.
    if (&character == roster.controlledCharacter)
        Announce(why, 3000);
}

void CaptureFlag::TellRecovered(const Character& character) const
{
    if (LocalTeam() == team)
        Announce("Your team's flag has been recovered by " + NameOf(&character) + "!");
}

Vector3 CaptureFlag::Position() const
{
    if (carrier)
        return carrier->position;
    return item ? item->position : home;
}

void CaptureFlag::Steal(Character* character)
{
    carrier = character;
    atHome = false;
    counters[0] = counters[1] = 0;
    // The thief himself is told nothing; a null character only clears the carrier and leaves the
    // flag not at home.
    if (!character || LocalIsCarrier())
        return;
    if (LocalTeam() == character->team)
        Announce(CarrierName() + " has stolen the enemy flag!");
    else if (team == LocalTeam())
        Announce("Your team's flag has been stolen by " + CarrierName() + "!");
}

void CaptureFlag::Rebind(CarriedItem* flagItem, bool home)
{
    item = flagItem;
    carrier = item ? item->owner : nullptr;
    // A flag held by its item's owner never counts as at home, whatever home says.
    atHome = home && !carrier;
    if (item)
        item->category = CarriedItem::Flag;
}

void CaptureFlag::CarrierLost(bool announce)
{
    if (!carrier)
        return;
    // A carrier who is the local player is told nothing here.
    if (announce && !LocalIsCarrier()) {
        if (LocalTeam() == carrier->team)
            Announce(CarrierName() + " has lost the enemy flag.");
        else if (team == LocalTeam())
            Announce(CarrierName() + " has dropped our flag.");
    }
    carrier = nullptr;
}

void CaptureFlag::Drop(const Vector3& position, bool announce)
{
    if (carrier) {
        Character* from = carrier;
        // The carrier is forgotten before the item leaves his hands, and the item is dropped only
        // if he still owns it; in this branch atHome is left as it was.
        CarrierLost(announce);
        // The carrier's own drop tells the mission, which must not take it for his doing.
        releasing = true;
        if (item && item->owner == from)
            from->DropItem(item, position);
        releasing = false;
        return;
    }
    if (item) {
        item->position = position;
        item->rotation = Matrix3();
    }
    atHome = true;
}

bool CaptureFlag::ReturnHome()
{
    if (atHome)
        return true;
    // The first Drop only takes the flag from the carrier, dropping it at home without marking it
    // there; the second, now with no carrier, places it upright at home and sets atHome.
    if (carrier)
        Drop(home, false); // out of the carrier's hands first
    Drop(home, false);
    return false;
}

void CaptureFlag::Capture()
{
    if (!carrier)
        return;
    const int carrierTeam = carrier->team;
    // The carrier hears his own message, the carrier's team and the flag's team hear the other
    // one, and anyone else hears nothing.
    if (LocalIsCarrier()) {
        if (team == NoTeam)
            Announce("You have captured a flag!  Good job.");
        else
            Announce(std::string("You have captured ") + MissionRoster::GetTeamName(team) + "'s flag!  Good job.");
    } else if (LocalTeam() == carrierTeam || LocalTeam() == team) {
        Announce(CarrierName() + " has captured the enemy flag.");
    }
    // Only a human player's capture scores, and only on a machine that counts the points.
    if (const Player* player = dynamic_cast<const Player*>(carrier);
        player && player->controller != Player::kComputer && ScoresHere())
        roster.AddCaptureScore(player->squadNumber, carrierTeam);
    // After Steal the flag is not at home, so a capture normally sends it home through the
    // carrier's drop and then the placement there.
    if (!atHome)
        ReturnHome();
}
