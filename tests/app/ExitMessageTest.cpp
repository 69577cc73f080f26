/*
 * Checks what ShowExitMessage prints to standard error for the exit message and title held in the
 * program state. It prints nothing for an empty message and "title: message" otherwise, but a
 * texture error naming out-of-video-memory is replaced by a fixed video-settings text. ShownFor
 * sets both fields, captures stderr around the call, then empties the message and restores the
 * default title.
 */
#include "app/program/Program.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string ShownFor(const char* exitMessage, const char* title = "Message")
{
    Program().exitMessageTitle = title;
    char* buffer = Program().exitMessage;
    std::strncpy(buffer, exitMessage, ProgramState::ExitMessageSize - 1);
    testing::internal::CaptureStderr();
    ShowExitMessage();
    std::string shown = testing::internal::GetCapturedStderr();
    buffer[0] = '\0';
    Program().exitMessageTitle = "Message";
    return shown;
}

} // namespace

TEST(ExitMessageTest, ShownAtExitWhenThereIsOne)
{
    EXPECT_EQ(ShownFor(""), "");
    EXPECT_EQ(ShownFor("You were kicked from the server."), "Message: You were kicked from the server.\n");
    EXPECT_EQ(ShownFor("Error creating texture: D3DERR_OUTOFVIDEOMEMORY"),
              "Not enough video ram: Error setting video mode.  You must re-run the game and lower the Resolution, "
              "Bit Depth or Anti-Aliasing settings on the Options screen in order to run the game.\n");
    // A warning keeps the title it was given.
    EXPECT_EQ(ShownFor("Lower the resolution.", "Warning"), "Warning: Lower the resolution.\n");
}
