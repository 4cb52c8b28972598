// The launching switches; see launch_switches.h.
#include "foundation/launch/launch_switches.h"

#include "foundation/launch/launch_host.h"

namespace {

struct Switches {
    bool askUrl = true;
    bool askMail = true;
    bool askFile = true;
    bool askDialer = true;
    bool systemDialer = true;
    bool ownBrowser = false;
};

Switches switches;
TLaunchHost* host = nullptr;

} // namespace

bool AskBeforeLaunchingURL() { return switches.askUrl; }
void SetAskBeforeLaunchingURL(bool value) { switches.askUrl = value; }
bool AskBeforeLaunchingMail() { return switches.askMail; }
void SetAskBeforeLaunchingMail(bool value) { switches.askMail = value; }
bool AskBeforeLaunchingFile() { return switches.askFile; }
void SetAskBeforeLaunchingFile(bool value) { switches.askFile = value; }
bool AskBeforeStartingDialer() { return switches.askDialer; }
void SetAskBeforeStartingDialer(bool value) { switches.askDialer = value; }
bool UseSystemDefaultDialer() { return switches.systemDialer; }
void SetUseSystemDefaultDialer(bool value) { switches.systemDialer = value; }
bool LaunchURLsInOwnBrowser() { return switches.ownBrowser; }
void SetLaunchURLsInOwnBrowser(bool value) { switches.ownBrowser = value; }

void ResetLaunchSwitches() { switches = Switches{}; }

TLaunchHost* LaunchHost() { return host; }

TLaunchHost* SetLaunchHost(TLaunchHost* newHost)
{
    TLaunchHost* old = host;
    host = newHost;
    return old;
}
