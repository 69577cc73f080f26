#include "mission/rules/WorldObjectDamage.h"

#include "characters/level/NetworkSession.h"
#include "characters/objects/GameObject.h"
#include "mission/session/MissionNetwork.h"
#include "protocol/CombatRecords.h"

#include <cmath>
#include <cstdint>

bool DamageWorldObject(GameObject& object, int damage, const Vector3& point, const Vector3& direction, NetworkRole role,
                       MissionNetwork* network)
{
    // The host deals the blast's damage to loose items and vehicles and tells the clients: each
    // one working it out itself would part the copies (an armour that holds on one, a wreck on another).
    if (IsRemoteClient(role))
        return false;
    const float length = direction.Length();
    const Vector3 unit = length > 0.0f && std::isfinite(length) ? direction * (1.0f / length) : Vector3();
    if (!object.ApplyDamage(damage, point, unit))
        return false;
    if (IsHost(role) && network)
        network->Session().Send(protocol::WorldObjectDamageRecord{.object = std::uint16_t(object.GetID()),
                                                                  .damage = damage,
                                                                  .point = point,
                                                                  .direction = unit},
                                protocol::Direction::Clients());
    return true;
}
