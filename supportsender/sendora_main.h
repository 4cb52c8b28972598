// Sendora's start: the application titled "Velm - VLM" with its own pictures
// and the gray theme, the one window, and the message loop until the window
// closes. A termination request (SIGTERM, as at the end of a desktop
// session) closes the window the ordinary way, so its settings are saved.
#pragma once

// The program's main; returns the exit code.
int SendoraMain(int argc, char** argv);
