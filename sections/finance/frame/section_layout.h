// The part of a section window's settings that the data module keeps for
// every window with a navigator: its toolbars' layout ("ToolbarOptions")
// and the expanded folders of its tree, written when the window closes.
#pragma once

#include <QString>

class TBaseSubForm;
class TNavigatorTree;

// Writes Window's toolbar layout and Tree's expanded nodes under
// ExpandedNodesKey. A toolbar layout that cannot be written is logged with
// WindowName ("contacts") and never stops a close. Nothing without a data
// module.
void SaveToolbarsAndExpandedNodes(TBaseSubForm* Window, TNavigatorTree* Tree, const QString& ExpandedNodesKey,
                                  const QString& WindowName);
