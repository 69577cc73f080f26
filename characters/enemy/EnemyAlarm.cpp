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
        if (IsNetworkServerActive()) {
            LevelSession().Send(AlarmRecordOf(alarm), protocol::Direction::Clients());
        } else if (IsNetworkGame()) {
            // The host sounds it and tells every machine, this one too: it sounds here then, at
            // the same moment as everywhere else.
            LevelSession().Send(AlarmRecordOf(alarm), protocol::Direction::Server());
            return;
        }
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
