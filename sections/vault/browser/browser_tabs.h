// The browser panel's rules that need no window: which tab is current after
// a close or a step, how long a tab's caption may be on a bar of a given
// width, the web search address, the site icon's cache file and the saved
// tab list of section "BrowserTabs" + suffix in the settings file. The panel
// (browser_form.h) calls these; tests check them headless.
#pragma once

#include <QString>
#include <QStringList>

class TvelmRegistry;

// The caption limit of the tab bar's rebuild: with ItemCount items on the bar
// before it is cleared (its two buttons included) and a bar BarWidth pixels
// wide, (BarWidth + 27 * ItemCount) div ItemCount div CharWidth, or
// (BarWidth + 27) div CharWidth without items. 0 for a CharWidth below 1.
int RebuildCaptionLimit(int BarWidth, int ItemCount, int CharWidth);
// The same for the caption refresh, which counts the items as the bar is and
// gives 0 when it has none.
int RefreshCaptionLimit(int BarWidth, int ItemCount, int CharWidth);

// A tab's caption: Name, else URL; longer than MaxChars it becomes its first
// MaxChars + 2 characters and "..."; "Blank" when both are empty.
QString TabCaption(const QString& Name, const QString& URL, int MaxChars);
// A tab's hint: Name, a line break and URL, trimmed.
QString TabHint(const QString& Name, const QString& URL);

// The tab current after closing tab Closed of Count tabs (Count counted
// before the close): the one before it when it was the last, else the one
// that moves into its place.
int TabAfterClose(int Closed, int Count);
// "Next Tab" and "Previous Tab" of Count tabs, wrapping around.
int NextTab(int Current, int Count);
int PreviousTab(int Current, int Count);
// Current made a valid index of Count tabs (0 when there are none).
int ValidTab(int Current, int Count);

// The address of a web search for Text on SearchHost (an address such as
// "https://www.example.com"; "https://" is put before a bare host name):
// SearchHost + "/search?ie=UTF-8&oe=utf-8&q=" + Text percent-encoded as a
// query value (UTF-8), so "&", "#", blanks and any letters arrive as typed.
QString WebSearchAddress(const QString& SearchHost, const QString& Text);

// The file name a site's icon is cached under in the download cache: the
// site's host and port as FaviconFileName keeps them, then ".ico". Empty
// for an address without a host.
QString FaviconCacheName(const QString& URL);
// The download cache folder: "downloadcache" in the data folder (the
// program folder when that is writable).
QString DownloadCacheFolder();

// The tab list as it is kept in section "BrowserTabs" + Suffix.
struct TSavedTabs {
    QStringList URLs;      // the addresses, in tab order
    int Current = 0;       // CurrentPageTab
    bool HasCurrent = false;
};

// Writes URLs (one per tab, empty for a tab without an address) into the
// section: the section is emptied first, then "Tab.<n>" for each address
// that is not empty, "Count" and "CurrentPageTab" (the index of tab Current
// among the tabs written; the last written when Current itself had none).
void WriteTabList(TvelmRegistry& Registry, const QString& Suffix, const QStringList& URLs, int Current);
// Reads the section without creating it: the addresses of "Tab.1" ..
// "Tab.<Count>" that exist and are not blank, and CurrentPageTab when it
// exists. Nothing for a section that is not there.
TSavedTabs ReadTabList(TvelmRegistry& Registry, const QString& Suffix);
