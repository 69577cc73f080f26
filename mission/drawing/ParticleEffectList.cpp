/*
 * Keeps a newest-first list of particle effects, each with a keep flag. Update draws every entry
 * that is kept or still running; for each spent, unkept entry it clears the device material, takes
 * it off the list and deletes it. Remove hands an effect back detached and undeleted, while Clear
 * detaches every entry and deletes only the unkept ones. The saved-game section written here
 * always holds a count of zero.
 */
#include "mission/drawing/ParticleEffectList.h"

#include "engine/particle/qParticle.h"
#include "engine/serial/SaveStream.h"
#include "renderer/Device.h"

void ParticleEffectList::Add(qParticle* effect, SceneNode* parent, bool keep)
{
    if (!effect)
        return;
    // Inserting at the front keeps the list newest first, so Update draws the newest effect first.
    entries.insert(entries.begin(), Entry{effect, keep});
    effect->SetParent(parent);
}

bool ParticleEffectList::IsFinished(const qParticle& effect)
{
    if (!effect.active)
        return true;
    // A live particle, or a start delay not yet passed, keeps it running: with startDelay 0.5, a
    // time of 0.4 returns false.
    if (effect.GetLiveCount() > 0 || effect.GetTimeSinceStart() <= effect.startDelay)
        return false;
    // A paused emitter adds nothing more; one that does not recycle stops once its pool is used.
    if (effect.emissionPaused)
        return true;
    // A non-recycling pool with maxParticles 10 is spent once 10 particles have died; a
    // maxParticles below 1 is never spent by this test.
    return !effect.recycle && effect.maxParticles >= 1 && effect.GetDiedCount() >= effect.maxParticles;
}

void ParticleEffectList::Update(Device* device)
{
    for (std::size_t i = 0; i < entries.size();) {
        // The entry is copied so that its effect can still be deleted after the erase has shifted
        // the vector.
        Entry entry = entries[i];
        if (entry.keep || !IsFinished(*entry.effect)) {
            if (device)
                entry.effect->Draw(device);
            // i only advances past an entry that stays; after an erase, the next entry has already
            // moved into slot i.
            ++i;
            continue;
        }
        if (device)
            device->SetMaterial(nullptr);
        entries.erase(entries.begin() + std::ptrdiff_t(i));
        delete entry.effect;
    }
}

void ParticleEffectList::Remove(qParticle* effect)
{
    if (!effect)
        return;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].effect == effect) {
            entries.erase(entries.begin() + std::ptrdiff_t(i));
            effect->Detach();
            return;
        }
}

void ParticleEffectList::Clear()
{
    std::vector<Entry> taken;
    // The list is emptied before any effect is touched, so it is already empty while effects are
    // detached and deleted.
    taken.swap(entries);
    for (const Entry& entry : taken) {
        entry.effect->Detach();
        if (!entry.keep)
            delete entry.effect;
    }
}

bool ParticleEffectList::Contains(const qParticle* effect) const
{
    for (const Entry& entry : entries)
        if (entry.effect == effect)
            return true;
    return false;
}

void ParticleEffectList::SaveRunning(SaveStream& stream) const
{
    // The count of effects kept by index is always 0, so no per-effect blocks follow it.
    stream.WriteInt32(0);
}

void ParticleEffectList::LoadRunning(SaveStream& stream)
{
    // An effect's index and block take at least 4 bytes.
    stream.ReadCount(0, "running effects", 4);
}
