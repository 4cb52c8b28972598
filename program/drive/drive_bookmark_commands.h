// The driver's bookmark commands and the bookmark editor's "editor"
// commands (drive_bookmark_commands.cpp), on the open bookmarks window:
//   bookmarks new                 "Add Bookmark": a new editor; "EDITOR new"
//   bookmarks edit ID             bookmark ID selected, "Edit Bookmark";
//                                 "EDITOR edit ID" or "EDITOR none"
//   bookmarks delete              "Delete Bookmark" on the selected bookmarks
//   bookmarks move FOLDER-ID      "Move to..." with the chooser answered
//   bookmarks paste TEXT          TEXT on the clipboard ("\n" a line break),
//                                 then "Paste Plain URLs as New Records";
//                                 "PASTED n" (the bookmarks added)
//   bookmarks open-all            "Open All Selected in zt-Browser"; "TABS n"
//   bookmarks check               the status check of every listed bookmark:
//                                 "STATUS <id> <value>" as each answers, then
//                                 "CHECKED n"
//   bookmarks add-from-browser    the data module's "Add Bookmark" (the
//                                 program's browser asked first); "EDITOR new"
//                                 or "EDITOR none"
// And on the newest bookmark editor:
//   editor set NAME TEXT          URL, Title, Mail, Keywords, Username,
//                                 Password, Reference, Visits, Rating (-1
//                                 unrated), Status, Flag, Folder, or a line
//                                 edit of that object name
//   editor save                   "EDITOR saved ID" or "EDITOR not-saved"
//   editor close                  "EDITOR closed" or "EDITOR open"
//   editor show                   "CAPTION", "FIELD name=text" lines (the
//                                 password as stars), "THUMBNAIL WxH"
//   editor reveal                 "PASSWORD <text>": the password box as it
//                                 shows while "Show" is held down
#pragma once

#include <QString>

#include <functional>

class TBookmarksForm;
class TDriveContext;

// True when Verb is one of the commands above (done or failed). Select
// selects bookmarks by their ids as "bookmarks select" does; False when one
// is not listed.
bool RunBookmarkCommand(TDriveContext& Context, TBookmarksForm& Window, const QString& Verb, const QString& Rest,
                        const std::function<bool(const QString& Ids)>& Select);
