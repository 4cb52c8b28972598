// The program entry of Zentavo: from the first instruction to the running
// message loop and back out. It installs the user's locale for date texts,
// checks the installation, makes sure one instance runs per user (a later
// start hands its arguments to the running one and ends), reads the settings
// needed before any window, may offer the default mail client registration,
// shows the splash, creates the data module and the MiniBar (the main form)
// and runs the loop. The exit code is 0.
#pragma once

#include <QString>

#include <functional>

class TSmallMain;
class TSplashForm;

int ZentavoMain(int argc, char** argv);

// Writes this start's arguments as App/LastParams, then takes the single
// instance lock. True for the first instance (now listening for later
// starts). False when another instance runs (it has been handed the arguments)
// or when the lock could not be set up (the user has been told why).
bool CheckSingleInstance();

// Drops the lock and stops listening; nothing when not held.
void ReleaseSingleInstance();

// True when the process runs as root.
bool IsUserAdmin();

// Offers, while CheckDefaultMailClient is set, to make Zentavo the user's
// default mail client, and registers it on consent. Never asks when it already is.
void RegisterAsDefaultMailClient();

// Registers the tool windows the data module's actions show (the encryption
// and decryption windows), each keeping its settings in the settings file.
// ZentavoMain does it before the data module is created.
void RegisterToolWindows();

// Observation points of the start-up, for hosts that run it (tests). Each is
// optional; events are "splash shown", "data module created", "main form
// created", "loop ended", "main form destroyed", "data module destroyed",
// "splash closed", "instance released".
struct TStartupHooks {
    std::function<void(const QString& event)> onEvent;
    std::function<void(TSplashForm&)> onSplashCreated;
    std::function<void(TSmallMain&)> onMainFormCreated;
};
void SetStartupHooks(TStartupHooks hooks);
