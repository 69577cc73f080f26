#pragma once

#include "app/framework/NetworkRole.h"
#include "engine/core/Vector.h"

class GameObject;
class MissionNetwork;

// A blast's damage to a loose item or a vehicle: none on a client (the host's word comes with
// record 180); elsewhere the object takes it and, hosting with a network, every client is told.
// Whether the object took a hit.
bool DamageWorldObject(GameObject& object, int damage, const Vector3& point, const Vector3& direction, NetworkRole role,
                       MissionNetwork* network);
