// What the driver's tree commands share (drive_navigator.cpp,
// drive_navigator_edit.cpp).
#pragma once

class TDriveContext;
class TNavigatorTree;

// The current section's folder tree, made the active window and focused as
// a user's click in it would; null (and the run failed, naming Command) for
// a section without one.
TNavigatorTree* currentNavigatorTree(TDriveContext& Context, const char* Command);
