// The section window's frame kept in the shape a desktop user expects while
// the section adds its own menus and toolbars around the frame's: one menu
// bar in which each title appears once ("File", "Edit", "View", the section's
// own menus, "Tools", "Help" last), and the section's toolbars on rows of
// their own under the program's toolbar, so their first commands are in view.
// TBaseSubForm runs both whenever its menus or its width change; sections
// keep adding menus and toolbars the way they always did.
#pragma once

#include <QList>

class QMainWindow;
class QMenuBar;
class QToolBar;

// Folds every top-level menu of Bar whose title (ignoring "&" and case)
// repeats another's into that one: into the menu marked as the frame's
// (property "frameMenu") when there is one, else the first. The folded
// menu's entries follow the frame's entries after a separator ("File": they
// come first, so "Exit" stays last) and are taken afresh each time the menu
// opens; the folded menu's title is hidden. Then orders the titles "File",
// "Edit", "View", the others as they stand, "Tools", "Help". Running it again
// changes nothing unless the bar changed.
void MergeMenuBar(QMenuBar* Bar);

// Places the visible toolbars of Window's top area other than Program on
// rows of their own under Program, as many on a row as fit in Width pixels.
// Each such toolbar's overflow popup closes once one of its commands ran.
void ArrangeSectionToolbars(QMainWindow* Window, QToolBar* Program, int Width);

// Toolbars that sit in a pane of Window rather than in a row of its Frame (a
// folder tree's own commands, say) drop their captions while the pane is
// too narrow for them, so every command shows as its picture (its caption
// stays the tooltip); a folder tree's own toolbar ("tbNavigator...") then
// shrinks its pictures to 16 pixels and, when even that is too wide, widens
// its pane, so none of its commands hides behind the overflow arrow; all of
// it comes back once the pane is wide enough.
void FitPaneToolbars(QWidget* Window, QMainWindow* Frame);
