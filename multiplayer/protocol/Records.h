#pragma once

// Every record of the message table, for the senders that build them.
#include "multiplayer/protocol/CombatRecords.h"
#include "multiplayer/protocol/ItemRecords.h"
#include "multiplayer/protocol/MovementRecords.h"
#include "multiplayer/protocol/ProcedureRecords.h"
#include "multiplayer/protocol/SquadRecords.h"
#include "multiplayer/protocol/VehicleRecords.h"
#include "multiplayer/protocol/WorldRecords.h"
