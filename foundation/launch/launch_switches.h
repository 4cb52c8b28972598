// The six process-wide switches of launching: whether links, mail addresses,
// files and the dialer ask first, how numbers are dialled and whether web
// addresses open in the program's own browser. They live here in memory with
// their defaults; the settings catalogue of the data module loads and saves
// them in section "App" of the settings file under the keys named below, and a
// tick on "Don't show this again." clears a switch through its setter.
#pragma once

// "AskBeforeLaunchingURL", default True.
bool AskBeforeLaunchingURL();
void SetAskBeforeLaunchingURL(bool value);
// "AskBeforeLaunchingMail", default True.
bool AskBeforeLaunchingMail();
void SetAskBeforeLaunchingMail(bool value);
// "AskBeforeLaunchingFile", default True.
bool AskBeforeLaunchingFile();
void SetAskBeforeLaunchingFile(bool value);
// "AskBeforeStartingDialer", default True.
bool AskBeforeStartingDialer();
void SetAskBeforeStartingDialer(bool value);
// "UseSystemDefaultDialer", default True: dial through a "tel:" link, else a
// "callto://" link.
bool UseSystemDefaultDialer();
void SetUseSystemDefaultDialer(bool value);
// "Browser.LaunchURLsInztBrowser", default False.
bool LaunchURLsInOwnBrowser();
void SetLaunchURLsInOwnBrowser(bool value);

// Puts all six back to their defaults (start of a run, tests).
void ResetLaunchSwitches();
