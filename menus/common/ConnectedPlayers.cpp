/*
 * Builds, draws and measures the line that names connected players. All three use the same courier
 * measure, 0.8 scale and 640-pixel limit, so the measured box matches the drawn text.
 * ConnectedPlayersShown keeps the last drawn line so that it is logged only when it changes.
 */
#include "menus/common/ConnectedPlayers.h"

#include "app/framework/Application.h"
#include "app/framework/PlayerSlotTable.h"
#include "engine/core/EngineLog.h"
#include "engine/font/BitmapFont.h"
#include "multiplayer/NetworkServer.h"

namespace {

constexpr float Scale = 0.8f;
constexpr int MaxWidth = 640;

// The width of a text in the line's font and scale; 0 without the font.
std::function<int(const std::string&)> CourierMeasure(Application& application)
{
    // The font is looked up once, when the measure is made, and captured in it.
    return [font = application.GetFont(Application::Courier)](const std::string& text) {
        return font ? int(float(font->GetTextWidth(text.c_str())) * Scale) : 0;
    };
}

} // namespace

std::string ConnectedPlayersLine(const PlayerSlotTable* slots, const std::function<int(const std::string&)>& measure,
                                 int maxWidth)
{
    std::string names;
    for (int slot = 0; slots && slot < Application::PlayerSlotCount; ++slot) {
        const char* name = slots->InUse(slot) ? slots->Name(slot) : nullptr;
        // The width is checked before a name is added, so the last name may push the line past
        // maxWidth. Once the limit is reached, no later name is added.
        if (!name || measure("Connected Players: " + names) >= maxWidth)
            continue;
        names += (names.empty() ? "" : ", ") + std::string(name);
    }
    return "Connected Players: " + (names.empty() ? std::string("None") : names);
}

std::string DrawConnectedPlayers(Application& application, bool hostingOnly, bool clientConnected, int x, int y)
{
    if (!NetworkServer::IsActive() && (hostingOnly || !clientConnected))
        return {};
    BitmapFont* font = application.GetFont(Application::Courier);
    if (!font || !application.GetDevice())
        return {};
    const std::string line = ConnectedPlayersLine(application.GetPlayerSlotTable(), CourierMeasure(application), MaxWidth);
    font->DrawText(application.GetDevice(), x, y, Scale, line.c_str());
    return line;
}

void ConnectedPlayersShown::Draw(bool clientConnected)
{
    std::string drawn = DrawConnectedPlayers(application, false, clientConnected);
    // An unchanged line is neither stored nor logged. An empty line is stored but not logged, so
    // the same players showing up again are logged anew.
    if (drawn == line)
        return;
    line = std::move(drawn);
    if (!line.empty())
        LogToEngine("%s", line.c_str());
}

ConnectedPlayersBox MeasureConnectedPlayers(Application& application)
{
    BitmapFont* font = application.GetFont(Application::Courier);
    if (!font)
        return {};
    const auto measure = CourierMeasure(application);
    const std::string line = ConnectedPlayersLine(application.GetPlayerSlotTable(), measure, MaxWidth);
    // The height is rounded up: a line height of 17 at scale 0.8 is 13.6, and adding 0.999 gives
    // 14.599, which truncates to 14.
    return {measure(line), int(float(font->GetLineHeight()) * Scale + 0.999f)};
}
