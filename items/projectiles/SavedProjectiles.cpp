/*
 * Connects the saved type codes to empty projectile objects. Saving writes an int32 code followed
 * by the projectile's own block. Loading reads the code, creates the matching empty projectile,
 * and lets its Load fill it in.
 */
#include "items/projectiles/SavedProjectiles.h"

#include "engine/core/q3DError.h"
#include "engine/serial/SaveStream.h"
#include "items/explosives/TimedBomb.h"
#include "items/projectiles/GasProjectiles.h"
#include "items/projectiles/GrenadeProjectile.h"

Bullet* CreateSavedProjectile(int typeCode)
{
    switch (typeCode) {
    case Bullet::GrenadeType:
        return new GrenadeProjectile();
    case Bullet::SmokeType:
        return new SmokeProjectile();
    case Bullet::TeargasType:
        return new TeargasProjectile();
    case Bullet::TimedBombType:
        return new TimedBomb();
    default:
        // Any other code stops the load.
        throw q3DError("Unknown projectile type %d in saved game", typeCode);
    }
}

void SaveTaggedProjectile(Bullet& projectile, SaveStream& stream)
{
    stream.WriteInt32(projectile.GetType());
    projectile.Save(&stream);
}

std::unique_ptr<Bullet> LoadTaggedProjectile(SaveStream& stream)
{
    // The new projectile is owned by a unique_ptr before Load runs, so if Load throws, the
    // projectile is deleted.
    std::unique_ptr<Bullet> projectile(CreateSavedProjectile(stream.ReadInt32()));
    projectile->Load(&stream);
    return projectile;
}
