// How anything the user clicks that is not an internal item link leaves the
// program: web addresses go to the outside browser (or the program's own
// browser through the registered TLaunchHost), mail addresses to the mail
// client, files and folders to the program the desktop associates with them,
// note documents and database files into the program itself, and phone
// numbers to the desktop's dialer. Everything reaches the desktop through
// xdg-open with the target as one argument (foundation/desktop), never through
// a shell. Links never start programs: executables, scripts and desktop
// entries are refused whatever the switches say. Questions go through the
// common message dialog (foundation/dialogs), so tests answer them with a
// presenter.
#pragma once

#include <QString>

// LaunchLink(Link, False).
void LaunchUrl(const QString& Link);

// Opens Link, asking first as the switches of launch_switches.h say:
// "zthelp://" + topic shows the help topic; "file:///" links become paths;
// web addresses (IsURL) go to a browser, "http://" put before those without
// "://"; mail addresses to the mail client as "mailto:" links; anything else
// is a file or folder: ".ztn" note documents and ".zt3" databases are handed
// to the data module (a database after the host's own database question,
// never the file question), other files to the desktop, whose failures are shown
// as an Error message. NoOwnBrowser keeps web addresses away from the
// program's own browser. Empty or blank links do nothing.
void LaunchLink(const QString& Link, bool NoOwnBrowser);

// The file question of LaunchLink: asks whether Link is to be opened when
// "AskBeforeLaunchingFile" is on (a tick on "Don't show this again." clears
// it). True when the file may be opened.
bool ConfirmFileLink(const QString& Link);

// Browsers reached by DDE do not exist here: always False.
bool DdeOpenUrl(const QString& Service, const QString& URL);

// "ztBrowser": the address the program's own browser shows (through the
// launch host); empty for every outside browser, which cannot be asked.
QString GetBrowserURL(const QString& BrowserName);

// Dials Number through the desktop: a "tel:" link with UseSystemDefaultDialer,
// else a "callto://" link, after the confirmation when AskBeforeStartingDialer.
// When nothing on the system handles such links, shows the Error "Dialling
// phone numbers is not available on this system."
void DialPhoneNumber(const QString& Number);

// Starts Program with Args split into arguments by the command-line rules
// (ParseNextParam), without a shell, and does not wait. False when it could
// not be started.
bool RunProgramWithArgs(const QString& Program, const QString& Args);

// The text shown for a failure code of opening a file (2 file not found, 3
// path not found, 5 access denied, 31 no associated program, ...); empty for
// codes the table does not list.
QString ShellOpenErrorText(int Code);

// Why the desktop could not open the file or folder at Path: 0 when it can,
// else the code of ShellOpenErrorText (2, 3, 5 or 31).
int DesktopOpenFailureCode(const QString& Path);

// True when the file at Path (after following links) is a program, a script
// or a desktop entry: an executable bit on a regular file, a "#!" start, an
// executable, library, shell-script or desktop-entry type, or a ".desktop"
// name. Folders are never programs.
bool IsProgramFile(const QString& Path);

// For a link that names a local program file (a path or a "file:///" link,
// IsProgramFile; note documents and databases excepted): tells the user that
// links never start programs and returns True. False for every other link,
// which is left to LaunchLink. Windows showing content call it before they
// hand a link on, so such a link goes no further.
bool RefuseProgramLink(const QString& Link);
