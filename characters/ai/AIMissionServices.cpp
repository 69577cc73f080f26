/*
 * Reads mission values for the AI through the running level: a statistic found by key, a frame
 * counter kept in a function-local static, and the difficulty option.
 */
#include "characters/ai/AIMissionServices.h"

#include "app/framework/Options.h"
#include "characters/ai/AILevelView.h"
#include "characters/ai/AIStats.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/RunningLevel.h"

float MissionAIStat(const char* key, float fallback)
{
    const AIStats* stats = RunningLevel::AI().Stats();
    if (!stats || !stats->entries)
        return fallback;
    const int index = stats->FindIndex(key);
    return index < 0 ? fallback : stats->entries[index].value;
}

int& EnemyGroundQueryCount()
{
    static int count = 0;
    return count;
}

int MissionDifficulty()
{
    const Options* options = RunningLevel::Settings();
    // Without options the difficulty reads 1, the medium setting.
    return options ? options->GetOption(0) : 1;
}
