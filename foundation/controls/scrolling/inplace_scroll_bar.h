// In-place bars for standard Qt scroll areas (lists, grids, memos, trees).
// Such a control keeps its own Qt scroll bars, which decide when a bar shows
// and where; a TvelmInplaceScrollBar, a sibling of the control in the
// control's parent, lies exactly over each own bar, shows the palette look and
// is kept in step with the control in both directions: whatever scrolls the
// control moves the in-place bar, and moving the in-place bar scrolls the
// control. TvelmSubScrollBar holds the two in-place bars of one control,
// watches the control's events for them, keeps them above the control and in
// its parent, and runs middle-button panning.
//
// How a control's scroll state maps onto a bar differs by control
// (TScrollMapping); the wrappers in wrappers.h choose theirs.
#pragma once

#include "foundation/controls/scrolling/velm_control.h"
#include "foundation/rangebar/range_bar.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

class QAbstractScrollArea;
class QScrollBar;

// How the in-place bars follow a control.
enum class TScrollMapping {
    Memo,      // lines: both the vertical bar's values times the line height
    ListBox,   // vertical: items, top index
    Grid,      // vertical: rows, top row; horizontal: columns, left column
    ListView,  // vertical: Range nMax, Window nPage, Increment nPage; horizontal as Other
    Tree,      // both bars as the list view's vertical bar
    Other,     // Range nMax + 2, Window unchanged, Increment nPage
    RichView,  // vertical: steps of the control's vertical step; horizontal: pixels
    PrintPreview,  // as Other; a moved bar scrolls to its position / the vertical step
};

// A control whose own vertical bar counts steps of a number of pixels (the
// rich-text views). The RichView mapping reads the step from it.
class TStepScrolledControl {
public:
    virtual ~TStepScrolledControl() = default;
    // Pixels per step of the vertical bar (at least 1).
    virtual int VerticalScrollStep() const = 0;
};

// The scroll state of one of the control's own bars, in the desktop's terms:
// nMax is the extent (the last position plus the page), nPage the page.
TScrollInfo OwnScrollInfo(const QScrollBar& Bar);

// Makes the range bar of an in-place bar, with Owner as its parent.
using TScrollBarFactory = std::function<TRangeBar*(QWidget* Owner)>;

class TvelmInplaceScrollBar : public QWidget {
public:
    TvelmInplaceScrollBar(TScrollMapping Mapping, const TScrollBarFactory& Factory);

    void SetKind(TScrollBarKind Kind);
    TScrollBarKind Kind() const { return FBar->Kind(); }
    void SetControl(QAbstractScrollArea* Control) { FControl = Control; }
    QAbstractScrollArea* Control() const { return FControl; }
    TRangeBar* Bar() const { return FBar; }

    // Covers the control's own bar of this kind (hidden while that bar does
    // not show) and takes the control's scroll state into the range bar.
    void Synchronise();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void UserChange();

    TRangeBar* FBar;
    QPointer<QAbstractScrollArea> FControl;
    TScrollMapping FMapping;
    bool FSyncPosition = true;
};

class TvelmSubScrollBar : public QObject {
public:
    TvelmSubScrollBar(QAbstractScrollArea* Control, TScrollMapping Mapping, const TScrollBarFactory& Factory);
    ~TvelmSubScrollBar() override;

    // Both in-place bars take Parent as their parent (nothing for null).
    void SetParent(QWidget* Parent);
    // The watched control; null detaches both bars from their parent.
    void SetControl(QAbstractScrollArea* Control);

    TvelmInplaceScrollBar* VertBar() const { return FVertBar; }
    TvelmInplaceScrollBar* HorzBar() const { return FHorzBar; }

    // Brings both bars to the control's state and place.
    void Synchronise();
    // Both bars take the palette's style and colours.
    void UpdateScrollBarStyle();

    // Panning: whether a middle-button pan runs, its timer, and the cursor name
    // chosen last (empty before the first).
    bool Panning() const { return FPanning; }
    bool PanTimerActive() const { return FPanTimer.isActive(); }
    QString PanCursorName() const { return FPanCursorName; }
    // Called every 100 ms while panning with the offset from the start; the
    // rich-text views scroll by it, other controls only show the cursor.
    std::function<void(int dx, int dy)> OnPan;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QAbstractScrollArea* control);
    void raiseBars();
    void updatePanCursor();
    void panTick();

    QPointer<QAbstractScrollArea> FControl;
    QPointer<TvelmInplaceScrollBar> FVertBar;
    QPointer<TvelmInplaceScrollBar> FHorzBar;
    QTimer FPanTimer;
    bool FPanning = false;
    int FPanStartX = 0, FPanStartY = 0, FPanX = 0, FPanY = 0;
    QString FPanCursorName;
    bool FDestroying = false;
};

// The pan cursor for a pan from (StartX, StartY) to (X, Y): "VT_MOVEALL"
// within 8 pixels, else one of "VT_MOVEN", "VT_MOVENE", "VT_MOVEE",
// "VT_MOVESE", "VT_MOVES", "VT_MOVESW", "VT_MOVEW", "VT_MOVENW".
QString ChoosePanCursor(int StartX, int StartY, int X, int Y);
// The Qt cursor shape nearest to a pan cursor name.
Qt::CursorShape PanCursorShape(const QString& Name);
