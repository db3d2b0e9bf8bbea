#pragma once
/// @file ChannelOutputWait.h
/// @brief The window's side of writing out the scripts' channels at exit:
/// the writing goes on as readers take it while the window keeps painting.

namespace qor::gui {

class TPendingChannelOutput;

/// @brief Runs the window's loop until output is done: the window paints,
/// the user's input is not taken, and closing the main window gives up what
/// is left to write (a reader that never reads would hold the program).
void gWaitForChannelOutput(TPendingChannelOutput& output);

} // namespace qor::gui
