// TNavigatorHandlers: the shared handlers of every navigator tree, which the
// data module implements under their historic names (the planner tree's,
// which every section's tree uses). The tree and its model call them to
// initialise a node, load its children, get its texts, fonts, pictures and
// background, sort siblings, and to report a collapse and a change of the
// selected node; the section windows embed the tree and never copy them.
// Lower code cannot include the data module, so the data module registers
// itself here when it is made (SetNavigatorHandlers) and every tree made
// afterwards asks it.
#pragma once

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
};

// The handlers new trees take; null until the data module registers itself.
void SetNavigatorHandlers(TNavigatorHandlers* Handlers);
TNavigatorHandlers* NavigatorHandlers();
