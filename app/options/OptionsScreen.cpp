/*
 * The options screen shows five pages of option labels with their current values, plus a
 * key-binding page split into five action groups. Enter builds the backdrop, labels, page buttons,
 * crosshair sprites and test sounds, and pauses the mission when the escape menu opened the
 * screen. ScreenDraw draws the values each frame. MouseUp and ScreenKeyDown send input to page
 * switching, key capture, name editing or ChangeOption, which writes straight into the shared
 * Options record before Apply pushes it out. State shared across calls is page, keyGroup,
 * capturedAction (-1 when no key is awaited) and editingName. Leave saves both files, frees
 * everything and lifts the pause.
 */
#include "app/options/OptionsScreen.h"

#include "app/framework/Options.h"

#include "app/framework/Application.h"
#include "app/framework/Buzzer.h"
#include "app/framework/ImageButton.h"
#include "app/framework/TextLabel.h"
#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "engine/font/BitmapFont.h"
#include "engine/sprite/Sprite.h"
#include "media/Sound2D.h"
#include "media/SoundSystem.h"
#include "menus/common/TrimSpaces.h"
#include "menus/common/TypedCharacter.h"
#include "menus/flow/EscMenu.h"
#include "menus/front/MainMenu.h"
#include "menus/host/HostGame.h"
#include "menus/multiplayer/WaitingForHost.h"
#include "mission/RunningMission.h"
#include "mission/loading/LevelSetup.h"
#include "characters/level/NetworkSession.h"
#include "mission/session/MissionNetwork.h"
#include "mission/session/SessionLife.h"
#include "multiplayer/ProfanityFilter.h"
#include "multiplayer/RemoteProcedures.h"
#include "multiplayer/ServerSettings.h"
#include "protocol/SessionRecords.h"
#include "platform/os/File.h"
#include "platform/os/Keyboard.h"
#include "platform/os/VirtualKeys.h"
#include "renderer/Device.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* menuFolder = "GameData/Menus/Options/";
constexpr const char* wideBackdropPath = "GameData/Menus/Options/backdrop.tga";
constexpr const char* narrowBackdropPath = "GameData/Menus/Options/backdrop2.tga";
constexpr const char* pressKeyPath = "GameData/Menus/Options/presskey.tga";
constexpr const char* crosshairPattern = "GameData/CrossHairs/CrossHair%02d.tga";
constexpr const char* soundCheckPath = "Sound/soundCheck.wav";
constexpr const char* voiceCheckPath = "Sound/voiceCheck.wav";
constexpr const char* notAllowedText = "The server will not let you set this to true.";
constexpr const char* clientsNotAllowedText = "Clients are not allowed to change this option.";
constexpr const char* providerFailedText = "Fatal Error: Couldn't set old provider when testing new provider!";

constexpr float LabelScale = 0.7058824f;
constexpr float DescriptionScale = 0.8235294f;
constexpr std::uint32_t LabelColour = 0xFF000000;
constexpr std::uint32_t LabelHoverColour = 0xFFD42121;
constexpr int LabelHeight = 14;
constexpr const char* KeyConfigText = "Key Config";
constexpr int RowSpacing = 15;
// The sound page leaves room below the provider for its name and "[Apply]".
constexpr int ProviderGap = 45;
constexpr int MaxNameLength = 22;
constexpr int MaxNameWidth = 300;

const char* const headingTexts[OptionsScreen::HeadingCount] = {"[Movement]", "[Actions]", "[Squad]", "[Misc.]", "[Items]"};
// The first action of each key group, and one past the last.
const int keyGroupStarts[OptionsScreen::HeadingCount + 1] = {0, 10, 20, 31, 39, ActionCount};
// The first option of each page, and one past the last.
const int pageStarts[OptionsScreen::PageCount + 1] = {0, 9, 19, 24, 29, OptionCount};

// Button images are found by name in the menu folder. The positions are within an 800 x 600 layout
// that Enter shifts to centre it.
struct ButtonPlace {
    const char* name;
    int x, y;
};
// In Options::Button order.
const ButtonPlace buttonPlaces[OptionsScreen::ButtonCount] = {
    {"Continue", 362, 561}, {"Controls", 542, 177}, {"Graphics", 542, 107},
    {"Multiplayer", 542, 212}, {"Sound", 542, 142}, {"Gameplay", 542, 72},
};
// The button of each page.
const int pageButtons[OptionsScreen::PageCount] = {OptionsScreen::GameplayButton, OptionsScreen::GraphicsButton, OptionsScreen::SoundButton,
                                             OptionsScreen::ControlsButton, OptionsScreen::MultiplayerButton};

int PageOf(int option)
{
    // For example, option 21 is not below 9 or 19 but is below 24, so it falls on page 2, the
    // sound page. Anything past the last start counts as the multiplayer page.
    for (int page = 0; page < OptionsScreen::PageCount; ++page)
        if (option < pageStarts[page + 1])
            return page;
    return OptionsScreen::MultiplayerPage;
}

int KeyGroupOf(int action)
{
    for (int group = 0; group < OptionsScreen::HeadingCount; ++group)
        if (action < keyGroupStarts[group + 1])
            return group;
    return OptionsScreen::HeadingCount - 1;
}

// Steps a value within lowest..highest, wrapping at both ends.
int Wrap(int value, int lowest, int highest)
{
    if (value > highest)
        return lowest;
    if (value < lowest)
        return highest;
    return value;
}

D3DBitmap* LoadBackdropBitmap(Device* device, const char* path)
{
    D3DBitmap* bitmap = nullptr;
    if (device)
        device->CreateRenderTargetBitmap(&bitmap);
    // Without a device the bitmap stays null, so that case throws here as well.
    if (!bitmap)
        throw q3DError("Can't load %s", path);
    D3DBitmap* backBuffer = device->GetBackBuffer();
    // The image is loaded in the back buffer's format so it can be copied straight onto it. A
    // failed load destroys the bitmap before throwing.
    if (bitmap->Load(path, backBuffer ? backBuffer->GetFormat() : 0, 0) < 0) {
        bitmap->Destroy();
        throw q3DError("Can't load %s", path);
    }
    return bitmap;
}

} // namespace

OptionsScreen::OptionsScreen(const ScreenContext& context) : MenuScreen(context), settings(*Options::Instance()) {}

OptionsScreen::~OptionsScreen()
{
    // Frees whatever Enter made if Leave has not already freed it.
    FreeScreen();
}

bool OptionsScreen::FromEscMenu() const
{
    return Application::Instance()->GetPreviousState() == context.flow.Get<EscMenu>();
}

TextLabel* OptionsScreen::GetOptionTextLabel(int option) const
{
    return option >= 0 && option < OptionCount ? optionLabels[option].get() : nullptr;
}

TextLabel* OptionsScreen::GetActionLabel(int action) const
{
    return action >= 0 && action < ActionCount ? actionLabels[action].get() : nullptr;
}

TextLabel* OptionsScreen::GetHeadingLabel(int group) const
{
    return group >= 0 && group < HeadingCount ? headingLabels[group].get() : nullptr;
}

ImageButton* OptionsScreen::GetButton(int button) const
{
    return button >= 0 && button < ButtonCount ? buttons[button].get() : nullptr;
}

int OptionsScreen::RowY(int firstRow, int option) const
{
    // For example, option 21 is row 2 of the sound page. It sits at firstRow + 30, plus the extra
    // 30 of the provider gap, so firstRow + 60.
    const int row = option - pageStarts[PageOf(option)];
    int y = firstRow + row * RowSpacing;
    if (option > Options::SoundProvider && PageOf(option) == SoundPage)
        y += ProviderGap - RowSpacing;
    return y;
}

int OptionsScreen::Enter()
{
    Application* application = Application::Instance();
    Device* device = application->GetDevice();
    const int targetWidth = device ? device->GetTargetWidth() : 800;
    const int targetHeight = device ? device->GetTargetHeight() : 600;
    // Targets wider than 640 get the wide backdrop and wider margins.
    const bool wide = targetWidth > 640;
    // These offsets centre the 800 x 600 layout. At 1024 x 768 they are 112 and 84; at 640 x 480
    // they are -80 and -60, so labels start at x 140.
    const int ox = (targetWidth - 800) / 2, oy = (targetHeight - 600) / 2;
    const int labelX = ox + (wide ? 300 : 220);
    const int firstRow = oy + (wide ? 75 : 15);

    backdrop = LoadBackdropBitmap(device, wide ? wideBackdropPath : narrowBackdropPath);
    pressKeyOverlay = application->AddOverlayImage(pressKeyPath);
    Sprite* pressKey = pressKeyOverlay->sprite.get();
    pressKey->x = (targetWidth - pressKey->GetDrawnTextureWidth()) / 2;
    pressKey->y = (targetHeight - pressKey->GetDrawnTextureHeight()) / 2;
    pressKeyOverlay->visible = false;

    BitmapFont* font = application->GetFont(Application::CourierMedium);
    // Each label is registered with the application for hit testing, while the screen's unique_ptr
    // keeps ownership. The height is forced to 14 after SetScale has measured it.
    auto makeLabel = [&](int x, int y, const char* text) {
        auto label = std::make_unique<TextLabel>(x, y, font, text);
        label->SetScale(LabelScale);
        label->normalColour = LabelColour;
        label->hoverColour = LabelHoverColour;
        label->height = LabelHeight;
        application->AddWidget(label.get());
        return label;
    };
    for (int option = 0; option < OptionCount; ++option)
        optionLabels[option] = makeLabel(labelX, RowY(firstRow, option), GetOptionLabel(option));
    // The key configuration's texts stay left of the page buttons: a heading that would run into
    // them starts a second row under the first, and "[Reset To Default]" moves left to end before
    // them, yet right of "Key Config".
    const int buttonsLeft = ox + buttonPlaces[ControlsButton].x - 8;
    // A label measures its text at the size it is drawn.
    const auto drawnWidth = [](const TextLabel& label) { return label.width; };
    int headingX = labelX, headingY = firstRow + 120;
    for (int group = 0; group < HeadingCount; ++group) {
        headingLabels[group] = makeLabel(headingX, headingY, headingTexts[group]);
        TextLabel& heading = *headingLabels[group];
        // The heading.x > labelX test keeps a heading that already starts a row from being wrapped
        // again.
        if (heading.x > labelX && heading.x + drawnWidth(heading) > buttonsLeft) {
            headingY += RowSpacing;
            heading.x = labelX;
            heading.y = headingY;
        }
        headingX = heading.x + drawnWidth(heading) + 15;
    }
    keyConfigX = labelX;
    keyConfigY = firstRow + 100;
    // "Key Config" is drawn directly rather than as a label, so its right end is measured here at
    // the label scale.
    const int keyConfigRight = keyConfigX + (font ? int(float(font->GetTextWidth(KeyConfigText)) * LabelScale) : 0);
    resetLabel = makeLabel(labelX + 120, firstRow + 100, "[Reset To Default]");
    // Reset is moved left until it ends at the buttons, but never closer than 10 pixels to "Key
    // Config".
    if (resetLabel->x + drawnWidth(*resetLabel) > buttonsLeft)
        resetLabel->x = std::max(keyConfigRight + 10, buttonsLeft - drawnWidth(*resetLabel));
    const TextLabel& provider = *optionLabels[Options::SoundProvider];
    // Right of the provider's label by its text's full-size width.
    const int providerWidth = font ? font->GetTextWidth(provider.GetText()) : provider.width;
    applyLabel = makeLabel(provider.x + providerWidth + 20, provider.y, "[Apply]");
    applyLabel->clickSound = true;
    applyLabel->SetTooltip("Hit this to set the selected sound provider");
    for (int action = 0; action < ActionCount; ++action) {
        const int row = action - keyGroupStarts[KeyGroupOf(action)];
        actionLabels[action] = makeLabel(labelX, firstRow + 150 + row * RowSpacing, GetActionName(action));
    }
    // The capture, name editing and caret state start afresh each time the screen is entered.
    keyGroup = 0;
    capturedAction = -1;
    editingName = false;
    caretTimer = 0.0f;
    ShowPage(GameplayPage);
    // SelectKeyGroup calls ShowPage again, so the action labels of group 0 become the visible
    // ones.
    SelectKeyGroup(0);

    // Crosshair images are numbered from 1; a missing or unreadable one is left out.
    crosshairs.clear();
    crosshairNumbers.clear();
    for (int number = 1; number <= MaxCrosshairs; ++number) {
        char path[64];
        std::snprintf(path, sizeof path, crosshairPattern, number);
        if (std::FILE* file = platform::os::OpenFile(path, "rb"))
            std::fclose(file);
        else
            continue;
        try {
            auto sprite = std::make_unique<Sprite>();
            sprite->Load(device, path);
            crosshairs.push_back(std::move(sprite));
            // Numbers are kept in step with the sprites, so gaps in the file numbering still map
            // each sprite to its crosshair option.
            crosshairNumbers.push_back(number);
        } catch (const q3DError& error) {
            if (device)
                device->Log("%s", error.GetText());
        }
    }

    // The label spells out the current filter state, because ChangeOption rewrites this text on
    // each toggle.
    optionLabels[Options::ProfanityFilterOn]->SetText(settings.GetOption(Options::ProfanityFilterOn) ? "Profanity Filter: On"
                                                                          : "Profanity Filter: Off");
    // SetText measured the height from the font again, so it is reset to the row height.
    optionLabels[Options::ProfanityFilterOn]->height = LabelHeight;

    // In a network game a pause record with flag 1 goes to the clients instead of pausing locally.
    // A single-player mission pauses its sounds and itself, unless it is already paused. Leave
    // undoes this with flag 0.
    if (FromEscMenu()) {
        RunningMission& mission = context.mission.running;
        if (mission.IsNetworkGame()) {
            if (MissionNetwork* network = context.mission.life.GetNetwork())
                network->Session().Send(protocol::PauseRecord{.flag = 1}, protocol::Direction::Clients());
        } else if (!mission.IsPaused()) {
            if (SoundSystem* sound = application->GetSoundSystem())
                sound->PauseAll();
            mission.SetPaused(true);
        }
    }

    soundCheck = std::make_unique<Sound2D>();
    soundCheck->Create(application->GetSoundSystem(), soundCheckPath);
    voiceCheck = std::make_unique<Sound2D>();
    voiceCheck->Create(application->GetSoundSystem(), voiceCheckPath);
    // A handle of 0 means no voice test has been played yet.
    voiceHandle = 0;
    for (int button = 0; button < ButtonCount; ++button) {
        const ButtonPlace& place = buttonPlaces[button];
        const std::string base = std::string(menuFolder) + place.name;
        // Each button takes three images from its base name: the name with "D", the name with "O",
        // and the plain name.
        buttons[button] = std::make_unique<ImageButton>(ox + place.x, oy + place.y, device, (base + "D.tga").c_str(),
                                                        (base + "O.tga").c_str(), (base + ".tga").c_str());
        application->AddWidget(buttons[button].get());
    }
    return 0;
}

void OptionsScreen::FreeScreen()
{
    // Leave and the destructor both call this. Each release below clears its pointer, so a second
    // call finds nothing and returns here.
    const bool anything = backdrop || pressKeyOverlay || optionLabels[0] || buttons[0] || soundCheck || !crosshairs.empty();
    if (!anything)
        return;
    Application* application = Application::Instance();
    soundCheck.reset();
    voiceCheck.reset();
    crosshairs.clear();
    crosshairNumbers.clear();
    // A widget is removed from the application before it is deleted, so the application keeps no
    // pointer to freed memory.
    auto drop = [application](auto& widget) {
        if (widget) {
            application->RemoveWidget(widget.get());
            widget.reset();
        }
    };
    for (auto& label : optionLabels)
        drop(label);
    for (auto& label : headingLabels)
        drop(label);
    drop(resetLabel);
    drop(applyLabel);
    for (auto& label : actionLabels)
        drop(label);
    for (auto& button : buttons)
        drop(button);
    if (pressKeyOverlay)
        application->RemoveOverlayImage(pressKeyOverlay);
    pressKeyOverlay = nullptr;
    if (backdrop)
        backdrop->Destroy();
    backdrop = nullptr;
}

int OptionsScreen::Leave()
{
    Application* application = Application::Instance();
    soundCheck.reset();
    voiceCheck.reset();
    // A provider index of -1 (none open) is never stored.
    if (SoundSystem* sound = application->GetSoundSystem())
        if (sound->GetOpenProviderIndex() >= 0)
            settings.SetOption(Options::SoundProvider, sound->GetOpenProviderIndex());
    // Saved before anything is freed, with the provider that is actually open stored into the
    // settings.
    settings.SaveConfig();
    FreeScreen();
    capturedAction = -1;
    editingName = false;
    RunningMission& mission = context.mission.running;
    if (FromEscMenu()) {
        if (mission.IsNetworkGame()) {
            if (MissionNetwork* network = context.mission.life.GetNetwork())
                network->Session().Send(protocol::PauseRecord{.flag = 0}, protocol::Direction::Clients());
        } else if (mission.IsPaused()) {
            if (SoundSystem* sound = application->GetSoundSystem())
                sound->ResumeAll();
            mission.SetPaused(false);
        }
    }
    // The mission takes the option values after the pause has been lifted.
    mission.KeepOptionValues(settings);
    return 0;
}

void OptionsScreen::ShowPage(int newPage)
{
    if (newPage < 0 || newPage >= PageCount)
        return;
    page = newPage;
    // An option label is visible only on its own page. Headings and reset show only on the
    // controls page, Apply only on the sound page, and action labels only on the controls page for
    // the selected group.
    for (int option = 0; option < OptionCount; ++option)
        if (optionLabels[option])
            optionLabels[option]->visible = PageOf(option) == page;
    for (auto& heading : headingLabels)
        if (heading)
            heading->visible = page == ControlsPage;
    if (resetLabel)
        resetLabel->visible = page == ControlsPage;
    if (applyLabel)
        applyLabel->visible = page == SoundPage;
    for (int action = 0; action < ActionCount; ++action)
        if (actionLabels[action])
            actionLabels[action]->visible = page == ControlsPage && KeyGroupOf(action) == keyGroup;
}

void OptionsScreen::SelectKeyGroup(int group)
{
    if (group < 0 || group >= HeadingCount)
        return;
    keyGroup = group;
    for (int i = 0; i < HeadingCount; ++i)
        if (headingLabels[i])
            headingLabels[i]->forcedHoverColour = i == group;
    // ShowPage is called again so the newly selected group's action labels become the visible
    // ones.
    ShowPage(page);
}

void OptionsScreen::StartCapture(int action)
{
    capturedAction = action;
    if (pressKeyOverlay)
        pressKeyOverlay->visible = true;
}

void OptionsScreen::EndCapture()
{
    capturedAction = -1;
    if (pressKeyOverlay)
        pressKeyOverlay->visible = false;
}

void OptionsScreen::ScreenUpdate()
{
    // Opened from the escape menu, the running mission's screen keeps updating underneath.
    if (FromEscMenu())
        context.mission.screen.Update();
    // The button of the current page stays latched.
    for (int i = 0; i < PageCount; ++i)
        if (buttons[pageButtons[i]])
            buttons[pageButtons[i]]->latched = i == page;
}

void OptionsScreen::ScreenDraw()
{
    Application* application = Application::Instance();
    Device* device = application->GetDevice();
    BitmapFont* font = application->GetFont(Application::CourierMedium);
    if (!device || !backdrop)
        return;
    // Round a backdrop smaller than the window the target is black, as under the main menu: the
    // colour the frame was cleared with is a running game's sky when the escape menu opened us.
    std::uint32_t clearColour = 0;
    // The clear colour is saved, set to black for one clear, then restored for the game's own
    // frames.
    device->GetClearColor(&clearColour);
    device->SetClearColor(0xFF000000u);
    device->Clear(true, false, false, nullptr);
    device->SetClearColor(clearColour);
    // The value columns below are placed from the backdrop's centred corner, not from Enter's
    // layout offsets.
    const int x0 = device->GetTargetWidth() / 2 - backdrop->GetWidth() / 2;
    const int y0 = device->GetTargetHeight() / 2 - backdrop->GetHeight() / 2;
    backdrop->CopyTo(x0, y0, device->GetBackBuffer());
    // The overlay's visibility is set from the capture state on every frame.
    if (pressKeyOverlay)
        pressKeyOverlay->visible = capturedAction >= 0;
    if (!font)
        return;
    const float savedRed = font->red, savedGreen = font->green, savedBlue = font->blue;
    font->red = font->green = font->blue = 0.0f;

    // Each option on the page shows its value name, or a number when it has none. A percentage
    // option shows 80 as "80%", and a value named "-" shows nothing.
    for (int option = pageStarts[page]; option < pageStarts[page + 1]; ++option) {
        const char* name = GetOptionValueName(option, settings.GetOption(option));
        char text[64];
        if (!name)
            std::snprintf(text, sizeof text, IsPercentOption(option) ? "%d%%" : "%d", int(settings.GetOption(option)));
        else if (std::strcmp(name, "-") == 0)
            continue;
        else
            std::snprintf(text, sizeof text, "%s", name);
        font->DrawText(device, x0 + 550, y0 + RowY(75, option), LabelScale, text);
    }

    if (page == GameplayPage) {
        for (std::size_t i = 0; i < crosshairs.size(); ++i) {
            // Crosshair files are numbered from 1, so option value 0 shows the sprite loaded from
            // number 1.
            if (crosshairNumbers[i] != settings.GetOption(Options::CrosshairType) + 1)
                continue;
            crosshairs[i]->x = x0 + 550;
            crosshairs[i]->y = y0 + 118;
            device->SetFilter(0, 2);
            crosshairs[i]->Draw(device);
            device->SetFilter(1, 2);
        }
    }
    if (page == SoundPage) {
        SoundSystem* sound = application->GetSoundSystem();
        const char* name = nullptr;
        // The provider's name is drawn only when the stored index lies within the provider list
        // and the name lookup succeeds.
        if (sound && settings.GetOption(Options::SoundProvider) >= 0 && settings.GetOption(Options::SoundProvider) < sound->GetProviderCount() &&
            sound->Get3DProviderAttribute(settings.GetOption(Options::SoundProvider), "Name", &name) == 0 && name)
            font->DrawText(device, x0 + 360, y0 + 91, LabelScale, name);
    }
    if (page == MultiplayerPage) {
        std::string name = settings.GetPlayerName();
        // The timer is kept within 0..1 second. While editing, the caret shows during the first
        // half of each second.
        caretTimer += application->GetFrameTime();
        while (caretTimer >= 1.0f)
            caretTimer -= 1.0f;
        if (editingName && caretTimer < 0.5f)
            name += "_";
        font->DrawText(device, x0 + 395, optionLabels[Options::PlayerNameOption] ? optionLabels[Options::PlayerNameOption]->y : 0,
                       LabelScale, name.c_str());
    }
    if (page == ControlsPage) {
        font->DrawText(device, keyConfigX, keyConfigY, LabelScale, KeyConfigText);
        for (int action = keyGroupStarts[keyGroup]; action < keyGroupStarts[keyGroup + 1]; ++action) {
            const int key = settings.GetKeyForAction(action);
            // An action without a key shows "---".
            const char* name = key >= 0 ? settings.GetKeyName(key) : "---";
            if (actionLabels[action])
                font->DrawText(device, x0 + KeyNameX, actionLabels[action]->y, LabelScale, name);
        }
    } else {
        // On the other pages, hovering over an option label shows that option's description.
        int cursorX = 0, cursorY = 0;
        application->GetCursorPos(&cursorX, &cursorY);
        Widget* hovered = application->FindWidgetAt(cursorX, cursorY, 0);
        for (int option = 0; option < OptionCount; ++option)
            if (hovered && hovered == optionLabels[option].get())
                font->DrawText(device, x0 + 230, y0 + 445, DescriptionScale, GetOptionDescription(option));
    }
    font->red = savedRed;
    font->green = savedGreen;
    font->blue = savedBlue;
}

void OptionsScreen::MouseUp(int button, int x, int y, float)
{
    Application* application = Application::Instance();
    if (capturedAction >= 0) {
        // While a key is awaited, any mouse button binds as key button + 1. For example, button 0
        // binds key 1.
        settings.BindKey(button + 1, capturedAction);
        EndCapture();
        return;
    }
    // Any click ends name editing. wasEditing lets a click on the name label turn editing off
    // again instead of back on.
    const bool wasEditing = editingName;
    editingName = false;
    Widget* widget = application->FindWidgetAt(x, y, 0);
    if (!widget)
        return;

    // Buttons and the page's own labels; leaving the screen frees every widget, so nothing
    // after a button is touched.
    if (widget == buttons[ContinueButton].get()) {
        // Continue acts as the Return key, leaving the screen the same way.
        KeyDown(platform::os::VK_RETURN);
        return;
    }
    for (int i = 0; i < PageCount; ++i) {
        if (widget == buttons[pageButtons[i]].get()) {
            ShowPage(i);
            return;
        }
    }
    for (int group = 0; group < HeadingCount; ++group) {
        if (widget == headingLabels[group].get()) {
            SelectKeyGroup(group);
            return;
        }
    }
    if (widget == resetLabel.get()) {
        settings.ResetKeys();
        return;
    }
    if (widget == applyLabel.get()) {
        // The provider cannot be swapped while a mission is open under the escape menu.
        if (!FromEscMenu())
            ApplySoundProvider();
        return;
    }
    for (int action = 0; action < ActionCount; ++action) {
        if (widget == actionLabels[action].get()) {
            StartCapture(action);
            return;
        }
    }
    for (int option = 0; option < OptionCount; ++option) {
        if (widget != optionLabels[option].get())
            continue;
        if (option == Options::PlayerNameOption) {
            // Clicking the name label toggles editing and sends the name as it stands.
            editingName = !wasEditing;
            settings.SetPlayerName(settings.GetPlayerName(), true);
        } else if (button == 0 || button == 1) {
            // Button 0 passes left as true and button 1 as false. Other buttons change nothing,
            // but Apply still runs.
            ChangeOption(option, button == 0);
        }
        // The options are applied after every option click, so each change takes effect at once.
        settings.Apply();
        return;
    }
}

void OptionsScreen::ApplySoundProvider()
{
    Application* application = Application::Instance();
    SoundSystem* sound = application->GetSoundSystem();
    if (!sound || sound->GetProviderCount() == 0)
        return;
    // The open provider is remembered so it can be reopened if the chosen one fails.
    const int remembered = sound->GetOpenProviderIndex();
    sound->Close3DProvider();
    if (settings.GetOption(Options::SoundProvider) >= 0 && settings.GetOption(Options::SoundProvider) < sound->GetProviderCount() &&
        sound->Open3DProvider(settings.GetOption(Options::SoundProvider), 64) >= 0)
        return;
    // The new provider does not work here: back to the one that did.
    if (remembered >= 0)
        settings.SetOption(Options::SoundProvider, remembered);
    sound->Close3DProvider();
    // If no provider can be reopened, the failure is logged and the program quits.
    if (remembered < 0 || sound->Open3DProvider(remembered, 64) < 0) {
        settings.Log("%s", providerFailedText);
        application->Quit(providerFailedText);
    }
}

void OptionsScreen::StepCrosshair(bool forward)
{
    if (crosshairNumbers.empty())
        return;
    const int count = int(crosshairNumbers.size());
    int index = -1;
    for (int i = 0; i < count; ++i)
        if (crosshairNumbers[std::size_t(i)] == settings.GetOption(Options::CrosshairType) + 1)
            index = i;
    // An unknown current crosshair steps forward to the first entry or back to the last. Index -1
    // plus 1 gives 0, and 0 minus 1 plus the count gives count - 1.
    if (index < 0)
        index = forward ? -1 : 0;
    index = (index + (forward ? 1 : -1) + count) % count;
    settings.SetOption(Options::CrosshairType, crosshairNumbers[std::size_t(index)] - 1);
}

void OptionsScreen::StepResolution(bool forward)
{
    int index = settings.GetOption(Options::ResolutionIndex);
    // Index 0 (640 x 480) is never offered.
    for (int attempt = 0; attempt < 6; ++attempt) {
        index = Wrap(index + (forward ? 1 : -1), 1, ResolutionCount - 1);
        const Resolution& mode = Resolutions[index];
        if (settings.IsDisplayModeAvailable(mode.width, mode.height, settings.GetOption(Options::BitDepth) == 1 ? 32 : 16)) {
            settings.SetOption(Options::ResolutionIndex, index);
            return;
        }
        if (settings.IsDisplayModeAvailable(mode.width, mode.height, 16)) {
            settings.SetOption(Options::ResolutionIndex, index);
            settings.SetOption(Options::BitDepth, 0);
            return;
        }
    }
}

void OptionsScreen::ChangeOption(int option, bool left)
{
    Application* application = Application::Instance();
    const bool escMenu = FromEscMenu();
    const NetworkRole role = context.mission.running.Role();
    const bool client = IsRemoteClient(role);
    // The host's rules as this machine knows them: its own server's when hosting, else the copy
    // the host sent this client.
    ServerSettings serverSettings;
    // Used only for the permission test on the two display options below.
    WaitingForHost::ReadSettings(context.network, serverSettings);
    // left true gives +1 and false gives -1. Volumes subtract the step, so left lowers them.
    const int step = left ? 1 : -1;
    std::int32_t value = settings.GetOption(option);
    // Every change goes into the record at once, before anything that reads it.
    auto set = [&](std::int32_t newValue) {
        value = newValue;
        settings.SetOption(option, newValue);
    };

    switch (option) {
    case Options::Difficulty:
        // A client cannot change difficulty, and gets no message.
        if (client)
            return;
        set(Wrap(value + step, 0, 2));
        // Host-side settings are published after each change.
        context.flow.Get<HostGame>()->PublishSettings();
        return;
    case Options::DamageRealism:
        if (client) {
            application->ShowMessage(5000, "%s", clientsNotAllowedText);
            return;
        }
        set(!value);
        context.flow.Get<HostGame>()->PublishSettings();
        return;
    case Options::ShowFiringEnemyDirection:
    case Options::ShowNamesOverHeads: {
        // Names over heads needs both permission entries, and the firing direction needs entry 1.
        // A client may always turn these off, but may turn them on only with permission.
        const bool allowed = option == Options::ShowNamesOverHeads ? serverSettings.permissions[0] && serverSettings.permissions[1]
                                                          : serverSettings.permissions[1] != 0;
        if (client && !value && !allowed) {
            application->ShowMessage(5000, "%s", notAllowedText);
            return;
        }
        set(!value);
        context.flow.Get<HostGame>()->PublishSettings();
        return;
    }
    case Options::CameraMode:
    case Options::FriendlyFire:
    case Options::ViewDistance:
    case Options::DetailObjects:
    case Options::DetailObjectViewDistance:
    case Options::TerrainTextureResolution:
    case Options::CompressTextures:
        // These change only outside the escape menu, so they stay fixed while a mission is open.
        if (!escMenu)
            set(!value);
        return;
    case 4:
    case 5:
    case 6:
    case Options::Fog:
    case 24:
    case 25:
    case 26:
        set(!value);
        return;
    case Options::CrosshairType:
        StepCrosshair(left);
        if (escMenu)
            context.mission.setup.LoadCrosshair();
        return;
    case Options::ResolutionIndex:
        if (!escMenu)
            StepResolution(left);
        return;
    case Options::BitDepth: {
        if (escMenu)
            return;
        set(!value);
        // The bit depth flips and is tested at the current resolution, or at index 1 when the
        // index is out of range, as CheckDisplayMode does. If that mode is missing, it flips back.
        const int index = settings.GetOption(Options::ResolutionIndex) >= 0 && settings.GetOption(Options::ResolutionIndex) < ResolutionCount
                              ? settings.GetOption(Options::ResolutionIndex)
                              : 1;
        if (!settings.IsDisplayModeAvailable(Resolutions[index].width, Resolutions[index].height, value ? 32 : 16))
            set(!value);
        return;
    }
    case Options::Brightness:
        set(Wrap(value + step, 1, 31));
        return;
    case Options::PixelShaderWater:
        return;
    case Options::SoundProvider: {
        SoundSystem* sound = application->GetSoundSystem();
        if (escMenu || !sound || sound->GetProviderCount() == 0)
            return;
        set(Wrap(value + step, 0, sound->GetProviderCount() - 1));
        return;
    }
    case Options::MasterVolume:
    case Options::SpeechVolume:
    case Options::MusicVolume:
        // Right raises, left lowers.
        set(Wrap(value - step * 10, 0, 100));
        if (option == Options::MasterVolume && soundCheck)
            soundCheck->Play();
        if (option == Options::SpeechVolume && voiceCheck) {
            // Any earlier voice test is stopped first, so tests do not overlap.
            if (voiceHandle && voiceCheck->IsPlaying(voiceHandle))
                voiceCheck->Stop(voiceHandle);
            voiceHandle = voiceCheck->Play(float(value) * 0.01f);
        }
        return;
    case Options::SpeakerConfiguration:
        set(value + step);
        if (value == 2)
            set(value + step);
        if (value < 0)
            set(5);
        if (value > 5)
            set(0);
        return;
    case 27:
    case 28:
        set(Wrap(value + step, 0, 9));
        return;
    case Options::ProfanityFilterOn:
        set(!value);
        if (optionLabels[option]) {
            optionLabels[option]->SetText(value ? "Profanity Filter: On" : "Profanity Filter: Off");
            optionLabels[option]->height = LabelHeight;
        }
        // The filter follows the new value at once, without waiting for Apply.
        if (value)
            ProfanityFilter::Enable();
        else
            ProfanityFilter::Disable();
        return;
    case Options::ChatLines:
        set(Wrap(value + step, 0, 6));
        return;
    default:
        return;
    }
}

bool OptionsScreen::ScreenKeyDown(int code)
{
    using namespace platform::os;
    Application* application = Application::Instance();

    // While a key is awaited, every key is swallowed. Refused keys buzz, Escape cancels, and a key
    // that has a name is bound. Any other key leaves the capture running.
    if (capturedAction >= 0) {
        const bool refused = code == VK_PAUSE || (code >= VK_F1 && code <= VK_F4) || code == VK_F11 || code == VK_F12;
        if (refused) {
            // The refusal sounds when it can: a missing sound must not end the program over a key.
            try {
                context.buzzer.PlayOnce();
            } catch (const q3DError& error) {
                LogToEngine("%s", error.GetText());
            }
            return true;
        }
        if (code == VK_ESCAPE) {
            EndCapture();
            return true;
        }
        if (code >= 0 && code < KeyCount && settings.HasKeyName(code)) {
            settings.BindKey(code, capturedAction);
            EndCapture();
        }
        return true;
    }

    if (editingName) {
        // The name is edited in a local copy. Each change is stored with send false, so the server
        // hears only the finished name.
        char name[Options::PlayerNameSize];
        std::snprintf(name, sizeof name, "%s", settings.GetPlayerName());
        std::size_t length = std::strlen(name);
        if (code == VK_BACK) {
            if (length > 0) {
                name[length - 1] = '\0';
                settings.SetPlayerName(name, false);
            }
            return true;
        }
        if (code == VK_RETURN || code == VK_ESCAPE) {
            FinishNameEditing();
            return true;
        }
        BitmapFont* font = application->GetFont(Application::CourierMedium);
        // Typing stops once the name is longer than 22 characters or wider than 300 pixels at full
        // font size. Because the test comes before the new character, a 22-character name still
        // takes one more.
        if (length > std::size_t(MaxNameLength) || (font && font->GetTextWidth(name) > MaxNameWidth))
            return true;
        const char character = TypedCharacter(code, application->GetKeyState(VK_SHIFT) != 0);
        // The buffer size is a second bound, always leaving room for the end.
        if (character && length + 1 < sizeof name) {
            name[length] = character;
            name[length + 1] = '\0';
            settings.SetPlayerName(name, false);
        }
        return true;
    }

    // Back, Return and Escape leave the screen. They return to the escape menu when it opened the
    // screen, otherwise they quit or go to the main menu.
    if (code == VK_BACK || code == VK_RETURN || code == VK_ESCAPE) {
        // Started on its own from the command line, the program ends here rather than go on to
        // a main menu it was not asked for.
        if (application->GetPreviousState() == context.flow.Get<EscMenu>())
            context.flow.GoTo(ScreenId::EscMenu);
        else if (application->GetQuitOnLeave())
            application->Quit(nullptr);
        else
            context.flow.GoTo(ScreenId::MainMenu);
        return true;
    }
    // Other keys are left to the caller.
    return false;
}

void OptionsScreen::FinishNameEditing()
{
    editingName = false;
    char name[Options::PlayerNameSize];
    std::snprintf(name, sizeof name, "%s", settings.GetPlayerName());
    // Leading and trailing spaces are trimmed before the final name is sent.
    TrimSpaces(name);
    settings.SetPlayerName(name, true);
}
