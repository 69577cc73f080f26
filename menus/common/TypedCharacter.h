#pragma once

// The typed character moved to the framework, where the chat line below the menus reaches it.
#include "app/framework/TypedCharacter.h"
