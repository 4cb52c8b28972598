// Barwright's start: the application titled "MiniBar Editor", the program's
// pictures, the gray theme and the one window, run until it closes.
#pragma once

inline constexpr const char* kBarwrightTitle = "MiniBar Editor";

int BarwrightMain(int argc, char** argv);
