#pragma once

// A network role that stays what the test made it, for the running level of a test that plays a
// client or the host without a session.
#include "app/framework/NetworkRole.h"

struct FixedRole : NetworkRoleSource {
    explicit FixedRole(NetworkRole role) : role(role) {}
    NetworkRole Role() const override { return role; }
    NetworkRole role;
};
