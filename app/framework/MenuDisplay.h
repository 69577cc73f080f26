#pragma once

class Application;

// The menus are laid out for 800 x 600: a full-screen display that a level switched to its own
// mode goes back to 800 x 600 at 16 bits when a menu comes up, the fonts and the cursor made
// again for it. A windowed game keeps its window. A failed switch is logged and the menus stay
// centred in the mode there is; false then.
bool SwitchToMenuDisplay(Application& application);
