#pragma once

// Every record of the message table, for the senders that build them.
#include "protocol/CombatRecords.h"
#include "protocol/ItemRecords.h"
#include "protocol/MovementRecords.h"
#include "protocol/ProcedureRecords.h"
#include "protocol/SquadRecords.h"
#include "protocol/VehicleRecords.h"
#include "protocol/WorldRecords.h"
