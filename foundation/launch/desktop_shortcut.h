// Desktop shortcuts to items: a desktop entry "<Title>.desktop" in the user's
// desktop folder that starts the program with the database file, "-go" and the
// item's link, so the running program opens the item (a second start hands
// its arguments over). The entry's icon is a picture of the program's item
// icons, written once into the data folder from the program's resources.
#pragma once

#include <QString>

// The item icon for a link: 19 "financesheet://", 9 "financetrans://",
// 16 "planner://", 14 "mindscapeblock://", 11 "journal://", 13 "emailer://",
// 18 "resource://", 12 "urlbookmark://", 7 "calendar://", 8 "contact://",
// 20 "task://", 15 "plennick://" (the first the link contains), else 4.
int ShortcutIconIndex(const QString& Link);

// The resource name ("ICON" type) of item icon Index: "ITEMICON_0004".
QString ShortcutIconResourceName(int Index);

// The shortcut's file title: the trimmed text without the characters file
// names may not hold (and without control characters); "Shortcut to Zentavo
// Item" when that leaves nothing, ".", or "..".
QString ShortcutTitle(const QString& Text);

// The text of the desktop entry: Exec the program file and, with a link, the
// database file, "-go" and the link, each quoted by the Desktop Entry rules.
QString DesktopShortcutText(const QString& Title, const QString& Link, const QString& DatabaseFile,
                            const QString& ProgramPath, const QString& IconPath);

// LinkAndTitle is the item's link, a blank and its title. Writes the entry
// (replacing one of that name), executable for the user as desktops require
// of launchers. False with error when a link holds control characters, the
// icon or the entry cannot be written.
bool CreateItemDesktopShortcut(const QString& LinkAndTitle, const QString& DatabaseFile, QString& error);
