#pragma once

// A network role the test sets and that stays as set.

#include "app/framework/NetworkRole.h"

namespace multiplayertest {

struct FixedRole : NetworkRoleSource {
    FixedRole() = default;
    explicit FixedRole(NetworkRole role) : role(role) {}
    NetworkRole Role() const override { return role; }
    NetworkRole role = NetworkRole::SinglePlayer;
};

} // namespace multiplayertest
