#pragma once

#include <memory>

class Bullet;
struct SaveStream;

// An empty projectile of a saved game's type code, for its Load; the caller owns it. Throws
// q3DError "Unknown projectile type %d in saved game" for a code this build cannot read (bullets
// and rockets in flight are never saved).
Bullet* CreateSavedProjectile(int typeCode);

// A projectile as a saved game holds it: its type code (int32), then its own block.
void SaveTaggedProjectile(Bullet& projectile, SaveStream& stream);
// The counterpart: a new projectile of the stored type code with its block read; the caller owns
// it. An unknown code or a bad block raises q3DError, and nothing is left made.
std::unique_ptr<Bullet> LoadTaggedProjectile(SaveStream& stream);
