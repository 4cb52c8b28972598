// The data module's bookmark slice: "Add Bookmark" for the page the
// program's browser shows (with a thumbnail of it when the setting says
// so), the editor opened for a new bookmark of an address and title, and
// the page description the editor's "&Meta Desc" fetches. Installed beside
// the data module at start-up (InstallBookmarkServices), which sets the
// module's hooks: actAddBookmark runs actAddBookmarkExecute, and the
// MiniBar's and the window's drops reach AddBookmarkFromBrowser.
//
// Only the program's own browser can be asked on this system: other
// browsers' windows are never searched or captured, so the browser kinds
// 1 to 9 never answer.
#pragma once

#include <QString>

class QWidget;
class Tdm;

inline constexpr int kOwnBrowserKind = 10;

// Algorithms of "Add Bookmark": the pending address and title emptied, the
// own browser asked (its newest stand-alone window, else the bookmarks or
// mail window's browser when that section was shown last), then
// AddBookmarkFromBrowser with what it answered (kind 10), or with nothing
// (kind 0).
void BookmarkAddExecute(Tdm& Module);
// The thumbnail decision for Kind 1 .. 10 ("GetBrowserImagefromWindowType"
// 1 or 4 capture, 3 asks, else none; only kind 10 can be captured), then a
// new editor with the address (or "http://www."), "Date added" now, the
// title and, for an address, one visit. Null when the question was closed
// without an answer (no editor opens).
QWidget* AddBookmarkFromBrowser(Tdm& Module, const QString& URL, const QString& Title, int Kind);
// The description of the page at URL from the first read (at most 4,096
// bytes) of its body, fetched into a file of a private temporary folder
// that is removed afterwards. False when the page gave neither 200 nor 302.
bool GetPageDescription(const QString& URL, QString& Description);
// The own browser's view that a kind-10 capture takes (null when none).
QWidget* OwnBrowserCaptureWindow(Tdm& Module);

void InstallBookmarkServices(Tdm& Module);
