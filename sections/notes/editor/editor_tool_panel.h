// The rich-text editor window's tools beside the document: the right-hand
// panel's Table page (the properties of the table at the caret, each control
// applied as one undo step) and Hyperlinks page (every link of the document,
// with Launch, Locate, Copy and Refresh), and the text colour bar below the
// editor (a click colours the selection).
//
// The values and rules live in plain parts (editor_table_tools.h for the
// Table page, editor_link_rules.h for the link rows, TColorBarGeometry for
// the bar's cells); the widgets here only show them. Owned by the editor
// window (base_rich_edit_form.h), which calls UpdateTableTools and
// RefreshHyperlinkList by name.
#pragma once

#include "app/links/editor_link_rules.h"
#include "sections/notes/editor/editor_table_tools.h"

#include <QObject>
#include <QStringList>
#include <QWidget>

#include <vector>

class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QSpinBox;
class QToolBar;
class QToolButton;
class QTreeWidget;
class TBaseRichEditForm;
struct TNamedColor;

// The colour bar's cells: 14 pixels apart from the first visible entry; a
// click hits a cell only in its first 12 pixels; drawing stops where the
// next cell would reach within 28 pixels of the right edge.
struct TColorBarGeometry {
    static constexpr int kStep = 14;
    static constexpr int kHitWidth = 12;
    static constexpr int kRightReserve = 28;
    // The entry a click at X hits, -1 between cells or past the drawn ones.
    static int HitEntry(int X, int FirstVisible, int Count, int Width);
    // How many cells are drawn from FirstVisible.
    static int DrawnCount(int FirstVisible, int Count, int Width);
};

class TColorBar : public QWidget {
public:
    TColorBar(const std::vector<TNamedColor>& Colors, QWidget* Parent);
    // The index of the first visible entry (the paint box's tag).
    int FirstVisible = 0;
    // The last text colour used, framed in white.
    std::function<TColor()> CurrentColor;
    std::function<void(TColor Color, bool Background)> OnPick;
    int DrawnCount() const;
    const std::vector<TNamedColor>& Colors() const { return FColors; }
    // The entry at a point's X (the tooltip names it).
    int EntryAt(int X) const;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    bool event(QEvent* Event) override;

private:
    const std::vector<TNamedColor>& FColors;
};

class TEditorToolPanel : public QObject {
public:
    TEditorToolPanel(TBaseRichEditForm& Form, QWidget* Panel, QWidget* BottomDock);

    // ---- the tab set ----
    // 0 Table, 1 Hyperlinks (2 and 3 name pages that do not exist).
    void ShowTab(int Index);
    int CurrentTab() const { return FTab; }
    // Places the pages below the tab strip.
    void Layout(int Width, int Height);

    // ---- the Hyperlinks page ----
    QWidget* PanelTools_Hyperlinks = nullptr;
    QTreeWidget* vstHyperlinks = nullptr;
    QToolBar* tbHyperlinksList = nullptr;
    QAction* tnaHLaunch = nullptr;
    QAction* tnaHFindHyperlink = nullptr;
    QAction* tnaHCopyHyperlink = nullptr;
    QAction* tnaFillHyperlinksList = nullptr;
    void RefreshHyperlinkList();
    // The rows as the page shows them (kind, text), in order.
    const std::vector<THyperlinkRow>& Rows() const { return FRows; }
    QStringList RowTexts() const;
    void LaunchFocused();
    // Selects the hyperlink item of the focused row; false when not found.
    bool LocateFocused();
    void CopySelected();
    void UpdateHyperlinkActions();

    // ---- the Table page ----
    QWidget* PanelTools_Table = nullptr;
    QSpinBox* speCellHeight = nullptr;
    QSpinBox* speCellWidth = nullptr;
    QSpinBox* speCellBdrWidth = nullptr;
    QSpinBox* speCellPadding = nullptr;
    QSpinBox* speCellSpacingH = nullptr;
    QSpinBox* speCellSpacingV = nullptr;
    QSpinBox* speTableWidth = nullptr;
    QSpinBox* speTableBorderWidth = nullptr;
    QSpinBox* speTableSpacingH = nullptr;
    QSpinBox* speTableSpacingV = nullptr;
    QToolButton* cpbCellBdrColor = nullptr;
    QToolButton* cpbCellColor = nullptr;
    QToolButton* cpbTableBdrColor = nullptr;
    QToolButton* cpbTableColor = nullptr;
    QToolButton* btnTableProperties = nullptr;
    QMenu* miCellBackImage = nullptr;
    QMenu* miTableBackImage = nullptr;
    // The background entries by tag (editor_table_tools.h).
    QAction* BackImageAction(int Tag) const;
    void UpdateTableTools();
    // What the page shows now (the last fill).
    const TTableToolValues& Values() const { return FValues; }
    // A control's change applied (tests call it as a control does).
    void ApplyProperty(TTableProperty Property, int Value);
    void ApplyColor(TTableProperty Property, TColor Color);
    // Runs a background entry by tag; Picture answers the load question
    // (tests, the driver), else the picture-open dialog asks.
    void RunBackImage(int Tag);
    std::function<QString(const QString& Title)> AskPictureFile;
    std::function<QString(const QString& Title, const QString& Suffix)> AskSaveFile;

    // ---- the colour bar ----
    QWidget* twNoteTextColors = nullptr;
    TColorBar* pbColorsDraw = nullptr;
    QToolButton* pbColorsButtLeft = nullptr;
    QToolButton* pbColorsButtRight = nullptr;
    void ScrollColors(int By);
    void UpdateColorButtons();

private:
    void showPage(int Index);
    void makeHyperlinksPage();
    void makeTablePage();
    void makeColorBar(QWidget* BottomDock);
    QMenu* colorMenu(TTableProperty Property);
    void showValues();
    QSpinBox* spinFor(TTableProperty Property) const;
    std::pair<int, bool> shownWidth(TTableProperty Property) const;

    TBaseRichEditForm& FForm;
    QWidget* FPanel;
    int FTab = 0;
    std::vector<THyperlinkRow> FRows;
    TTableToolValues FValues;
    std::vector<std::pair<int, QAction*>> FBackActions;
    bool FShowing = false;
};

// The image of a bullet or hotspot the editors draw and export (the data
// module's note bullet pictures), null without one.
QImage EditorListImage(const QString& ImageList, int Index);
// The resources the editors' views draw with.
struct RichViewResources;
RichViewResources EditorViewResources();
