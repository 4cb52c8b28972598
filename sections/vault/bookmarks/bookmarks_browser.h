// The bookmarks window's embedded browser, made anew for every layout
// inside PanelBrowser. Until the program's own browser panel is part of
// the program, the page says so and web addresses leave through the link
// launcher (the desktop's browser); the window asks only these calls, so
// the panel takes the stand-in's place without the window changing.
#pragma once

#include <QString>

class QWidget;

// A new embedded browser inside Parent.
QWidget* MakeBookmarksBrowser(QWidget* Parent);
// Closes Browser's pages before it is freed.
void CloseBookmarksBrowser(QWidget* Browser);
// The browser's tabs of the last session under the key suffix ("Zire").
void LoadBookmarksBrowserTabs(QWidget* Browser, const QString& Suffix);
void SaveBookmarksBrowserTabs(QWidget* Browser, const QString& Suffix);
