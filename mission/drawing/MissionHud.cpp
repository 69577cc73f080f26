#include "mission/drawing/MissionHud.h"

#include "engine/mesh/MeshNode.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteNode.h"

#include <strings.h>

// Out of line, where the sprites' and meshes' types are complete.
MissionHud::MissionHud() = default;
MissionHud::~MissionHud() = default;

void MissionHud::SelectFormation(const char* name)
{
    currentFormation = 0;
    for (int i = 0; name && i < formationIconCount && i < MaximumFormationIcons; ++i)
        if (strcasecmp(formationIcons[i].name, name) == 0) {
            currentFormation = i;
            return;
        }
}
