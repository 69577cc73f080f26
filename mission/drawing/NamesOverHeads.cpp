/*
 * Turns the squads of a network game into labels over their members' heads, and draws them.
 * CollectNamesOverHeads picks the viewer, which is the controlled character or, when none is
 * controlled, the camera. It tests every other member with Shown and builds each label with Text.
 * DrawNamesOverHeads collects anew each frame, projects every label onto the render target and
 * draws it centred. The font's tint is shared state, set per name and set back to white at the
 * end.
 */
#include "mission/drawing/NamesOverHeads.h"

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "characters/player/Player.h"
#include "engine/font/BitmapFont.h"
#include "engine/camera/Camera.h"
#include "mission/drawing/MissionHud.h"
#include "mission/drawing/ScreenProjection.h"
#include "mission/loading/MissionLevel.h"
#include "mission/rules/MissionRoster.h"
#include "mission/rules/Squad.h"
#include "mission/session/MissionSession.h"
#include "renderer/Device.h"

namespace {

// The name's height above the member's head, in world units: above the squad marker.
constexpr float NameRise = 2.2f;

} // namespace

namespace namesoverheads {

bool Shown(float distanceSquared, bool teammate, bool secondHudFlag)
{
    // With these constants, a member 20 units away (400) is named for anyone, one 100 away (10000)
    // for teammates only, and one 250 away (62500) for teammates only while the flag is clear.
    if (distanceSquared <= NearSquared)
        return true;
    if (distanceSquared <= FarSquared)
        return teammate;
    return teammate && !secondHudFlag;
}

std::string Text(const std::string& playerName, int slot, bool computerControlled)
{
    // For slot 2 and a computer-controlled member this gives "<name> (2; - AI)".
    return playerName + " (" + std::to_string(slot) + (computerControlled ? "; - AI)" : ")");
}

} // namespace namesoverheads

std::vector<NameOverHead> CollectNamesOverHeads(const NamesOverHeadsSource& mission)
{
    std::vector<NameOverHead> names;
    Camera* camera = mission.level.camera;
    if (!camera || !mission.session.IsNetworkGame() || !Options::Instance()->GetOption(Options::ShowNamesOverHeads))
        return names;
    Character* controlled = mission.roster.controlledCharacter;
    const Vector3 viewer = controlled ? controlled->position : camera->world.GetTranslation();
    // Without a controlled character the team is the roster's local team, so teammates are still
    // named at the far range.
    const int viewerTeam = controlled ? controlled->team : mission.roster.localTeam;
    const Application* application = Application::Instance();
    for (const std::unique_ptr<Squad>& squad : mission.roster.squads) {
        // Team 0 is never a teammate, even when the viewer's team is also 0.
        const bool teammate = squad->team != 0 && squad->team == viewerTeam;
        const char* known = squad->playerSlot >= 0 ? application->GetPlayerName(squad->playerSlot) : nullptr;
        // A negative slot, or a slot the application has no name for, falls back to the session's
        // name for that slot.
        const std::string playerName = known ? known : mission.session.PlayerName(squad->playerSlot);
        for (int i = 0; i < squad->GetMemberCount(); ++i) {
            Player* member = squad->GetMember(i);
            if (member == controlled ||
                !namesoverheads::Shown((member->position - viewer).LengthSquared(), teammate,
                                       mission.hud.hudDisplayFlags[1]))
                continue;
            NameOverHead name;
            member->GetHeadPosition(&name.at);
            name.at.y += NameRise;
            name.text = namesoverheads::Text(playerName, squad->playerSlot, member->GetController() == Player::kComputer);
            name.teammate = teammate;
            names.push_back(std::move(name));
        }
    }
    return names;
}

void DrawNamesOverHeads(const NamesOverHeadsSource& mission)
{
    Application* application = Application::Instance();
    Device* device = application->GetDevice();
    BitmapFont* font = application->GetFont(Application::ArialSmall);
    Camera* camera = mission.level.camera;
    if (!device || !font || !camera)
        return;
    const int width = device->GetTargetWidth(), height = device->GetTargetHeight();
    for (const NameOverHead& name : CollectNamesOverHeads(mission)) {
        int x = 0, y = 0;
        if (!ProjectToScreen(*camera, width, height, name.at, x, y))
            continue;
        // Teammates in green, the others in red.
        font->red = name.teammate ? 0.4f : 1.0f;
        font->green = name.teammate ? 1.0f : 0.4f;
        font->blue = 0.4f;
        // Centred by shifting left by half the text's width.
        font->DrawText(device, x - font->GetTextWidth(name.text.c_str()) / 2, y, 1.0f, name.text.c_str());
    }
    // Set back to white so that text drawn later with this shared font is not left tinted.
    font->red = font->green = font->blue = 1.0f;
}
