/*
 * Keeps a stack of running levels linked through previous, with Current() at the top. Each
 * constructor pushes its level, and each destructor unlinks it wherever it sits. A service lookup
 * walks from the top down and takes the first non-null pointer, so an inner level can replace some
 * services and inherit the rest. Missing services fall back to NoLevel, except Items and Settings,
 * which can return null.
 */
#include "characters/level/RunningLevel.h"

#include "characters/level/NoLevel.h"

// previous records the old top before the body makes this level current.
RunningLevel::RunningLevel(const Services& services) : services(services), previous(Current())
{
    Current() = this;
}

RunningLevel::~RunningLevel()
{
    // Levels end in the reverse order they began; one ending out of turn still leaves the chain whole.
    RunningLevel** link = &Current();
    // Walks the links to the one that points at this. For the chain C→B→A, destroying B moves from
    // Current (C) to C's previous link and sets it to A. If this level is not in the chain,
    // nothing changes.
    while (*link && *link != this)
        link = &(*link)->previous;
    if (*link)
        *link = previous;
}

RunningLevel*& RunningLevel::Current()
{
    static RunningLevel* current = nullptr;
    return current;
}

template <typename Service>
Service* RunningLevel::Find(Service* Services::*service)
{
    // For the chain C→B→A, where only A supplies the service, the search passes over the null
    // pointers in C and B and returns A's.
    for (RunningLevel* level = Current(); level; level = level->previous)
        if (Service* found = level->services.*service)
            return found;
    return nullptr;
}

template <typename Service>
Service& RunningLevel::FindOrNoLevel(Service* Services::*service)
{
    Service* found = Find(service);
    return found ? *found : NoLevel::Answers();
}

WeaponQueries& RunningLevel::Weapons() { return FindOrNoLevel(&Services::weapons); }

NetworkSession& RunningLevel::Network() { return FindOrNoLevel(&Services::network); }

const NetworkRoleSource& RunningLevel::Role() { return FindOrNoLevel(&Services::role); }

LevelScene& RunningLevel::Scene() { return FindOrNoLevel(&Services::scene); }

AnimationSets& RunningLevel::Animations() { return FindOrNoLevel(&Services::animations); }

BodySounds& RunningLevel::Sounds() { return FindOrNoLevel(&Services::sounds); }

AILevelView& RunningLevel::AI() { return FindOrNoLevel(&Services::ai); }

EnemyEvents& RunningLevel::Enemies() { return FindOrNoLevel(&Services::enemies); }

SquadCommandView& RunningLevel::Command() { return FindOrNoLevel(&Services::command); }

PlayerControls& RunningLevel::Controls() { return FindOrNoLevel(&Services::controls); }

SquadRecords& RunningLevel::Records() { return FindOrNoLevel(&Services::records); }

CampaignStatistics& RunningLevel::Statistics() { return FindOrNoLevel(&Services::statistics); }

GameModeNotices& RunningLevel::GameMode() { return FindOrNoLevel(&Services::gameMode); }

// Unlike the other services, Items has no NoLevel answer, so callers must handle null.
ItemServices* RunningLevel::Items()
{
    return Find(&Services::items);
}

const Options* RunningLevel::Settings()
{
    return Find(&Services::options);
}
