// Frames per second of the options screen (the Application's Update and Draw with the options
// screen current: backdrop, values, 33 labels, six buttons, cursor) against an empty frame
// (BeginFrame with clear, EndFrame) on the same headless device, in one run. The ratio of the
// two rates is printed at the end.
#include "app/options/OptionsScreen.h"
#include "app/program/ScreenTable.h"
#include "bench/support/ScreenFrameBench.h"

int main(int argc, char** argv)
{
    return RunScreenFrameBench(argc, argv,
        {"bexal-app-bench", "OptionsScreenFrame", "options screen",
         [](ScreenTable& screens) -> GameState* { return screens.Get<OptionsScreen>(); }, {}});
}
