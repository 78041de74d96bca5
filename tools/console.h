// The tool's voice on stderr: one line per message, and a progress bar on a terminal that the
// messages interrupt and that comes back after them. Any thread may speak.
#pragma once

#include <string>

namespace mistvale::tools {

namespace console {

// "mistvale-render: TEXT" on a line of its own.
void say(const std::string& text);

// Draws the progress bar in place (on stderr, which the caller knows to be a terminal).
void drawBar(const std::string& text);
// Clears the bar for good, leaving the line empty.
void clearBar();

// What an interrupt says after "interrupted": which outputs were left as they were.
void setInterruptNote(const std::string& note);
// For handleInterrupts: ends the bar's line (it stays as it was), then says what happened.
void interrupted(int signal);

}  // namespace console

}  // namespace mistvale::tools
