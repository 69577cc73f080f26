#include "characters/enemy/EnemyAlarm.h"

#include "characters/ai/AI.h"
#include "characters/enemy/EnemyEvents.h"
#include "characters/enemy/EnemyMissionServices.h"
#include "characters/level/LevelScene.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/RunningLevel.h"

namespace {

// An alarm pulled, stamped with the session's clock.
protocol::AlarmRecord AlarmRecordOf(GameObject* alarm)
{
    return {.alarm = std::uint16_t(alarm->GetID()), .value = 1, .time = LevelSession().Time()};
}

} // namespace

void TriggerAlarm(GameObject* alarm, bool notify)
{
    if (!alarm)
        return;
    if (notify) {
        // Sounded here at once; the host passes a player's alarm on to the others.
        if (IsNetworkServerActive())
            LevelSession().Send(AlarmRecordOf(alarm), protocol::Direction::Clients());
        else if (IsNetworkGame())
            LevelSession().Send(AlarmRecordOf(alarm), protocol::Direction::Server());
    }
    {
        for (Character* character : RunningLevel::Scene().Characters()) {
            if (!character || character->kind != Character::EnemyKind ||
                character->position.DistanceSquared(alarm->position) >= kAlarmCallRadius * kAlarmCallRadius)
                continue;
            if (auto* ai = dynamic_cast<AI*>(character))
                ai->alarmTarget = alarm;
            character->roles &= ~Character::AlarmResponder;
        }
    }
    RunningLevel::Enemies().SoundAlarm(alarm);
}
