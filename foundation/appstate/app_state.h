// Process-wide start-up state: the switches the program start-up sets before
// the first window exists, read later by the splash, the progress windows, the
// sign-in rights, the browser windows and the settings. Main thread only.
#pragma once

// Show the splash window; cleared by "-nosplash" or WantSplashGraphic = 0.
extern bool WantSplash;
// Settings values App/WantSplashGraphic and App/ShowOrganizerMiniBar as the
// start-up read them (both default True); the settings keep them.
extern bool WantSplashGraphic;
extern bool ShowOrganizerMiniBar;
// Reading order of the application: 0 left to right, 1 right to left.
extern int BiDiSetting;
// Offer to become the default mail client at start; the settings keep it.
extern bool CheckDefaultMailClient;
// True while the splash window is on screen; progress windows open lower then.
extern bool SplashVisible;
// Switches for the Pocket PC and Outlook transfer rights; set by the start-up.
extern bool PocketPCEnabled;
extern bool OutlookSyncEnabled;
// Settings value App/WantGecko, and whether browser windows use that engine.
extern bool WantGecko;
extern bool UseGeckoBrowser;
