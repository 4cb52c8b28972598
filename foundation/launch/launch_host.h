// What launching links needs of the data module: note documents and item
// links go to its link dispatcher, database files switch the open database,
// and web addresses may go to the program's own browser windows. Foundation
// code cannot reach up into app/, so the data module registers an object of
// this interface when it is created (and clears it when it goes); tests
// register a recording one. Without a registered host those requests do
// nothing and web addresses open in the outside browser.
#pragma once

#include <QString>

class TLaunchHost {
public:
    virtual ~TLaunchHost() = default;

    // Tdm.OpenLink: dispatches an internal link ("ztnote://" + a file name).
    virtual void OpenLink(const QString& URL, bool CountVisit) = 0;

    // The file name of the open database; empty when none is open.
    virtual QString CurrentDatabaseFile() = 0;
    // The opening progress window (Tdm.ShowOpenProgress / CloseOpenProgress).
    virtual void ShowOpenProgress(const QString& Caption, int Max, int Position) = 0;
    virtual void CloseOpenProgress() = 0;
    // Tdm.ConfirmOpenDatabaseLink: the one question before a link replaces
    // the open database by FileName, which also refuses files that are not
    // databases. True when the switch may go ahead.
    virtual bool ConfirmDatabaseLink(const QString& FileName) = 0;
    // Tdm.CloseDatabase and Tdm.OpenDatabaseFile (True on success).
    virtual void CloseDatabase() = 0;
    virtual bool OpenDatabaseFile(const QString& FileName) = 0;
    // Remembers FileName as the current database file and puts it on top of
    // the recent-databases list.
    virtual void RememberDatabaseFile(const QString& FileName) = 0;

    // Opens URL in the program's own browser (the current section's embedded
    // browser or a stand-alone browser window). False when the program has no
    // browser window to offer, so the caller uses the outside browser.
    virtual bool OpenInOwnBrowser(const QString& URL) = 0;
    // GetBrowserURL("ztBrowser"): the address the own browser shows, or empty.
    virtual QString OwnBrowserURL() = 0;
};

// The registered host, or null. The host must outlive its registration.
TLaunchHost* LaunchHost();
// Registers host (null clears it); returns the one registered before.
TLaunchHost* SetLaunchHost(TLaunchHost* host);
