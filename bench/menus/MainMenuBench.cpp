// Frames per second of the main menu (the Application's Update and Draw with the main menu
// current: backdrop, version text, the photo collage fading in and out, nine buttons, cursor)
// against an empty frame (BeginFrame with clear, EndFrame) on the same headless device, in one
// run. The ratio of the two rates is printed at the end.
#include "app/program/ScreenTable.h"
#include "bench/support/ScreenFrameBench.h"
#include "engine/core/RandomMT.h"
#include "menus/front/MainMenu.h"

int main(int argc, char** argv)
{
    return RunScreenFrameBench(argc, argv,
        {"bexal-menus-bench", "MainMenuFrame", "main menu", [](ScreenTable& screens) -> GameState* { return screens.Get<MainMenu>(); },
         [](Application& application) {
             // The collage is random: one seed for every run, and a fixed frame time so that it
             // changes as it does on screen at 60 frames a second.
             seedMT(1);
             application.SetFrameClock([] { return 1.0f / 60.0f; });
         }});
}
