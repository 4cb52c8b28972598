// TNavigatorHandlers: the shared handlers of every navigator tree, which the
// data module implements under their historic names (the planner tree's,
// which every section's tree uses). The tree and its model call them to
// initialise a node, load its children, get its texts, fonts, pictures and
// background, sort siblings, and to report a collapse and a change of the
// selected node; the section windows embed the tree and never copy them.
// Lower code cannot include the data module, so the data module registers
// itself here when it is made (SetNavigatorHandlers) and every tree made
// afterwards asks it.
//
// The second group covers what a user does to a node other than selecting
// it: renaming it in place, dragging it or dropping onto it, keys and the
// mouse over its flag marker and picture. Each has a default that refuses or
// does nothing, so a tree without them is a plain read-only tree.
#pragma once

#include "app/navigator/navigator_drag.h"

#include <Qt>

class QColor;
class QFont;
class QPainter;
class QRect;
class QString;
class TNavigatorTree;
class TNavNode;

enum class TNavImageKind { State, Normal, Selected };

class TNavigatorHandlers {
public:
    virtual ~TNavigatorHandlers() = default;

    // Decides whether Node gets an expand arrow (Node->SetCanExpand).
    virtual void vstPlannersTreeInitNode(TNavigatorTree* Tree, TNavNode* Node) = 0;
    // Adds Node's children (TNavigatorModel::AddChild), read when it is first
    // expanded.
    virtual void vstPlannersTreeInitChildren(TNavigatorTree* Tree, TNavNode* Node) = 0;
    // The caption (Static false) or the static text after it.
    virtual void vstPlannersTreeGetText(TNavigatorTree* Tree, TNavNode* Node, bool Static, QString& Text) = 0;
    // Adjusts the font and colour of the caption or of the static text.
    virtual void vstPlannersTreePaintText(TNavigatorTree* Tree, TNavNode* Node, bool Static, bool Selected,
                                          QFont& Font, QColor& Color) = 0;
    // The node's height in pixels for its font (also fills the record's
    // picture size).
    virtual int vstPlannersTreeMeasureItem(TNavigatorTree* Tree, TNavNode* Node, const QFont& Font) = 0;
    // The picture index: of the flag marker list for State, of the folder
    // list otherwise; -1 for none.
    virtual int vstPlannersTreeGetImageIndex(TNavigatorTree* Tree, TNavNode* Node, TNavImageKind Kind) = 0;
    // Paints the background and dividers of Node's cell.
    virtual void vstPlannersTreeBeforeCellPaint(TNavigatorTree* Tree, TNavNode* Node, QPainter& Painter,
                                                const QRect& CellRect) = 0;
    // Below 0 when A comes before B, 0 when equal.
    virtual int vstPlannersTreeCompareNodes(TNavigatorTree* Tree, const TNavNode* A, const TNavNode* B) = 0;
    // Node was just collapsed.
    virtual void vstPlannersTreeCollapsed(TNavigatorTree* Tree, TNavNode* Node) = 0;
    // Node became the selected node (null: none).
    virtual void vstPlannersTreeChange(TNavigatorTree* Tree, TNavNode* Node) = 0;

    // ---- Renaming, dragging, keys and the mouse.
    // Whether Node's caption may be edited in place (asked before an editor
    // opens).
    virtual void vstPlannersTreeEditing(TNavigatorTree* /*Tree*/, TNavNode* /*Node*/, bool& Allowed)
    {
        Allowed = false;
    }
    // The text the user typed into Node's editor.
    virtual void vstPlannersTreeNewText(TNavigatorTree* /*Tree*/, TNavNode* /*Node*/, const QString& /*NewText*/) {}
    // Whether Node (the focused node) may be dragged.
    virtual void vstPlannersTreeDragAllowed(TNavigatorTree* /*Tree*/, TNavNode* /*Node*/, bool& Allowed)
    {
        Allowed = false;
    }
    // Whether Source may be dropped at Mode of Target (null: no node under
    // the mouse).
    virtual void vstPlannersTreeDragOver(TNavigatorTree* /*Tree*/, const TNavDragItems& /*Source*/,
                                         TNavDropMode /*Mode*/, TNavNode* /*Target*/, bool& Accept)
    {
        Accept = false;
    }
    // Source was dropped at Mode of Target (asked only after DragOver
    // accepted it there).
    virtual void vstPlannersTreeDragDrop(TNavigatorTree* /*Tree*/, const TNavDragItems& /*Source*/,
                                         TNavDropMode /*Mode*/, TNavNode* /*Target*/)
    {
    }
    // A key was released in the tree (a Qt key code); setting Key to 0
    // consumes it.
    virtual void vstPlannersTreeKeyUp(TNavigatorTree* /*Tree*/, int& /*Key*/, Qt::KeyboardModifiers /*Shift*/) {}
    // The mouse moved over the tree's viewport (X, Y in its pixels) with
    // Buttons held, and a button was released there.
    virtual void vstPlannersTreeMouseMove(TNavigatorTree* /*Tree*/, Qt::MouseButtons /*Buttons*/, int /*X*/,
                                          int /*Y*/)
    {
    }
    virtual void vstPlannersTreeMouseUp(TNavigatorTree* /*Tree*/, Qt::MouseButton /*Button*/,
                                        Qt::KeyboardModifiers /*Shift*/, int /*X*/, int /*Y*/)
    {
    }
};

// The handlers new trees take; null until the data module registers itself.
void SetNavigatorHandlers(TNavigatorHandlers* Handlers);
TNavigatorHandlers* NavigatorHandlers();
