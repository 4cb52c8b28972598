// What the driver's tree commands share (drive_navigator.cpp,
// drive_navigator_edit.cpp).
#pragma once

#include <QString>

#include <functional>

class QAction;
class TDriveContext;
class TNavNode;
class TNavigatorTree;

// The current section's folder tree, made the active window and focused as
// a user's click in it would; null (and the run failed, naming Command) for
// a section without one.
TNavigatorTree* currentNavigatorTree(TDriveContext& Context, const char* Command);

// The node of a path of folder names ("Vault/Bank"), the first name that
// of a root; the children on the way are loaded. Null when a name is not
// found.
TNavNode* NodeOfPath(TNavigatorTree& Tree, const QString& Path);
// Runs AddFolder (Update first, as a menu would) beside the focused folder
// (the first root when none is focused) and types Name into the caption
// editor it opens, then Enter; the new node, or null (and the run failed,
// naming Command) when no editor opened.
TNavNode* AddNamedFolder(TDriveContext& Context, TNavigatorTree& Tree, QAction* AddFolder,
                         const std::function<void()>& Update, const QString& Name, const char* Command);
// Prints "FOLDER <path>" for every folder below Node, depth first, each
// path Path and the names down to it joined by "/" (the children on the
// way are loaded).
void PrintFolderPaths(TDriveContext& Context, TNavigatorTree& Tree, TNavNode* Node, const QString& Path);
