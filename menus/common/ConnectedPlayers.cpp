#include "menus/common/ConnectedPlayers.h"

#include "app/framework/Application.h"
#include "app/framework/PlayerSlotTable.h"
#include "engine/core/EngineLog.h"
#include "engine/font/BitmapFont.h"
#include "multiplayer/NetworkServer.h"

namespace {

constexpr float Scale = 0.8f;
constexpr int MaxWidth = 640;

int MeasureCourier(const std::string& text)
{
    BitmapFont* font = Application::Instance()->GetFont(Application::Courier);
    return font ? int(float(font->GetTextWidth(text.c_str())) * Scale) : 0;
}

} // namespace

std::string ConnectedPlayersLine(const PlayerSlotTable* slots, int (*measure)(const std::string&), int maxWidth)
{
    std::string names;
    for (int slot = 0; slots && slot < Application::PlayerSlotCount; ++slot) {
        const char* name = slots->InUse(slot) ? slots->Name(slot) : nullptr;
        if (!name || measure("Connected Players: " + names) >= maxWidth)
            continue;
        names += (names.empty() ? "" : ", ") + std::string(name);
    }
    return "Connected Players: " + (names.empty() ? std::string("None") : names);
}

std::string DrawConnectedPlayers(bool hostingOnly, bool clientConnected, int x, int y)
{
    if (!NetworkServer::IsActive() && (hostingOnly || !clientConnected))
        return {};
    Application* application = Application::Instance();
    BitmapFont* font = application->GetFont(Application::Courier);
    if (!font || !application->GetDevice())
        return {};
    const std::string line = ConnectedPlayersLine(application->GetPlayerSlotTable(), MeasureCourier, MaxWidth);
    font->DrawText(application->GetDevice(), x, y, Scale, line.c_str());
    return line;
}

void ConnectedPlayersShown::Draw(bool clientConnected)
{
    std::string drawn = DrawConnectedPlayers(false, clientConnected);
    if (drawn == line)
        return;
    line = std::move(drawn);
    if (!line.empty())
        LogToEngine("%s", line.c_str());
}

ConnectedPlayersBox MeasureConnectedPlayers()
{
    Application* application = Application::Instance();
    BitmapFont* font = application->GetFont(Application::Courier);
    if (!font)
        return {};
    const std::string line = ConnectedPlayersLine(application->GetPlayerSlotTable(), MeasureCourier, MaxWidth);
    return {MeasureCourier(line), int(float(font->GetLineHeight()) * Scale + 0.999f)};
}
