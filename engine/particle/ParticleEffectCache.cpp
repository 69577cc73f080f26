/*
 * Caches loaded particle definitions by a normalized path and hands out fresh effects copied from
 * them. A failed load is cached as well: its message is stored, and each later request for that
 * path throws it again without reading the file.
 */
#include "engine/particle/ParticleEffectCache.h"

#include "engine/core/q3DError.h"

std::unique_ptr<qParticle> ParticleEffectCache::Create(Device* device, const char* path)
{
    if (!path)
        throw q3DError("%s not found", "(null)");
    // Data paths open in any letter case and with either slash, so one file is one definition
    // however its users spell it.
    std::string key = path;
    // For example, "FX\Smoke.PAR" and "fx/smoke.par" give the same key.
    for (char& c : key)
        c = c == '\\' ? '/' : (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    auto [at, added] = definitions.try_emplace(std::move(key));
    Definition& definition = at->second;
    if (added) {
        auto loaded = std::make_unique<qParticle>();
        try {
            loaded->Load(device, path);
            definition.loaded = std::move(loaded);
        } catch (const q3DError& error) {
            definition.error = error.GetText();
        }
    }
    if (!definition.loaded)
        throw q3DError("%s", definition.error.c_str());
    auto effect = std::make_unique<qParticle>();
    effect->CopyDefinition(*definition.loaded);
    return effect;
}

std::unique_ptr<qParticle> CreateParticleEffect(ParticleEffectCache* cache, Device* device, const char* path)
{
    // Without a cache, each call reads the file itself.
    if (cache)
        return cache->Create(device, path);
    auto effect = std::make_unique<qParticle>();
    effect->Load(device, path);
    return effect;
}
