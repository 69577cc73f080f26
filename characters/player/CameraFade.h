#pragma once

#include "engine/core/Vector.h"

class World;

// Map geometry between the camera and the soldier it follows is drawn see-through: each frame the
// faded list of the "camalphafade" effect is emptied and given the world position of every small
// map prim that the camera's segment crosses.
//
// A prim is faded when its material has a texture to carry the effect, is not an opaque
// alpha-tested one (drawn at once, never blended) and its box, carried into the world, has a
// diagonal shorter than the segment: a wall larger than the camera's distance stays solid. Its
// texture gets the effect, its vertices the fade colour at full alpha, and an opaque material is
// switched to alpha blending so that the effect's alpha shows. Answers how many prims are listed.
int FadeMapBetweenCameraAndSoldier(World& world, const Vector3& origin, const Vector3& direction, float length);

// Nothing is faded (the view is not a camera behind the soldier).
void ClearCameraFade();
