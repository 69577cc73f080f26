/*
 * Converts between the transport's ServerSettings record and GameRules. Rules fetches a fresh
 * record on every call and maps its fields across. WriteOptionRules writes the difficulty, the
 * realism setting and the two permissions back into a given record.
 */
#include "multiplayer/ServerGameRules.h"

#include "multiplayer/ServerSettings.h"
#include "multiplayer/senders/SessionTransport.h"

#include <algorithm>
#include <cstring>

GameRules ServerGameRules::Rules()
{
    ServerSettings settings;
    transport.GetServerSettings(settings);
    GameRules rules;
    rules.gameType = settings.gameType;
    rules.teamCount = settings.teamCount;
    rules.lives = settings.lives;
    rules.timeLimitMinutes = settings.mapCycleTime;
    rules.scoreLimit = settings.cycleScore;
    rules.rounds = settings.rounds;
    rules.intermissionSeconds = settings.intermission;
    // Most flags read any nonzero value as on. autobalanceTeams and friendlyFire are on only when
    // they equal 1, so a 2 reads as off.
    rules.bothLimits = settings.bothLimits != 0;
    rules.autobalanceTeams = settings.autobalanceTeams == 1;
    rules.friendlyFire = settings.friendlyFire == 1;
    rules.friendlyAreaDamage = settings.friendlyFireAreaDamage != 0;
    rules.noThirdPerson = settings.noThirdPerson != 0;
    rules.difficulty = settings.difficulty;
    rules.damageRealism = settings.damageRealism;
    // permissions[0] is names over heads and permissions[1] is enemy direction arrows.
    // WriteOptionRules uses the same two places.
    rules.namesOverHeads = settings.permissions[0] != 0;
    rules.enemyDirectionArrows = settings.permissions[1] != 0;
    rules.noEnemies = settings.noEnemies != 0;
    // The record's texts need not be terminated.
    rules.serverName.assign(settings.serverName, strnlen(settings.serverName, sizeof settings.serverName));
    rules.messageOfTheDay.assign(settings.messageOfTheDay,
                                 strnlen(settings.messageOfTheDay, sizeof settings.messageOfTheDay));
    return rules;
}

void ServerGameRules::WriteOptionRules(const GameRules& chosen, ServerSettings* settings)
{
    // A null record is left alone.
    if (!settings)
        return;
    // Kept to what a client's record check accepts, so that no joiner refuses the host's record.
    settings->difficulty = std::uint8_t(std::clamp(chosen.difficulty, 0, 2));
    settings->damageRealism = chosen.damageRealism != 0 ? 1 : 0;
    settings->permissions[0] = chosen.namesOverHeads ? 1 : 0;
    settings->permissions[1] = chosen.enemyDirectionArrows ? 1 : 0;
}
