// The scrolling wrappers of standard controls: a list box, a check-list box,
// a report-style list view, an owner-drawn grid, a memo and the program's
// trees. Each is the Qt control with its own scroll bars covered by palette
// in-place bars (inplace_scroll_bar.h), a themed two-pixel frame and
// middle-button panning; the per-class differences are the scroll mapping,
// the frame lines and corner square, and the colour at creation.
//
// The memo needs no buffered repaint (Qt paints it without flicker). The
// rich-text view, editor and print preview wrappers live in
// platform/richwrappers, beside the rich-text layer they wrap.
#pragma once

#include "foundation/controls/panel.h"
#include "foundation/controls/scrolling/inplace_scroll_bar.h"

#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>

// The frame of a wrapper: paints PaintBorder into the control's frame area
// (the whole rectangle grown by 2 pixels when BorderStyle is none, so no frame
// shows), clipped to leave the control's content alone.
void PaintWrapperFrame(QAbstractScrollArea& Control, TBorderStyle BorderStyle,
                       const std::function<void(QPainter&, const QRect&)>& PaintBorder);

// The frame kinds of the wrappers' PaintBorder. RichView: the read-only
// rich-text view (inner top-left line BtnFace); RichViewClient: the same view
// filling its parent (inner top-left line DkShadow3D); RichViewEdit: the
// rich-text editor and print preview (palette corner, inner lines BtnFace).
enum class TWrapperFrame { ListBox, ListView, DrawGrid, Memo, RichView, RichViewClient, RichViewEdit };

// Paints one wrapper frame kind on R: corner square, outer and inner lines.
// Color is the control's own colour (filled inside the list view's frame);
// BothBars tells the grid whether it shows its corner square.
void PaintWrapperBorder(QPainter& Canvas, const QRect& R, TWrapperFrame Kind, TColor Color, bool BothBars);

// Sets a wrapper's frame (two pixels for bsSingle, none for bsNone) and colour.
void SetWrapperBorderStyle(QAbstractScrollArea& Control, TBorderStyle BorderStyle);
void SetWrapperColor(QAbstractScrollArea& Control, TColor Color);
TColor WrapperColor(const QAbstractScrollArea& Control);

// What every wrapper shares: the sub-scroll-bar made at construction and
// detached at destruction, the frame painting and the palette steps.
template <class Base>
class TvelmScrollWrapper : public Base {
public:
    TvelmScrollWrapper(QWidget* parent, TScrollMapping Mapping, TColor Color) : Base(parent)
    {
        SetWrapperBorderStyle(*this, bsSingle);
        SetWrapperColor(*this, Color);
        FSubScrollBar = new TvelmSubScrollBar(
            this, Mapping, [this](QWidget* Owner) { return CreateScrollBar(Owner); });
    }
    ~TvelmScrollWrapper() override
    {
        FSubScrollBar->SetControl(nullptr);
        delete FSubScrollBar;
    }
    TvelmScrollWrapper(const TvelmScrollWrapper&) = delete;
    TvelmScrollWrapper& operator=(const TvelmScrollWrapper&) = delete;

    TvelmSubScrollBar* SubScrollBar() const { return FSubScrollBar; }

    void SetBorderStyle(TBorderStyle Value)
    {
        FBorderStyle = Value;
        SetWrapperBorderStyle(*this, Value);
    }
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetColor(TColor Value) { SetWrapperColor(*this, Value); }
    TColor Color() const { return WrapperColor(*this); }

    // The palette's look step: the in-place bars take its style and colours.
    void UpdateScrollBarStyle() { FSubScrollBar->UpdateScrollBarStyle(); }
    // Lays the in-place bars over the control's own bars again.
    void AlignScrollBars() { FSubScrollBar->Synchronise(); }

protected:
    // Makes the range bar of an in-place bar.
    virtual TRangeBar* CreateScrollBar(QWidget* Owner) { return new TRangeBar(Owner); }
    // Paints the frame lines and corner square on R.
    virtual void PaintBorder(QPainter& Canvas, const QRect& R) = 0;

    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            PaintWrapperFrame(*this, FBorderStyle, [this](QPainter& Canvas, const QRect& R) { PaintBorder(Canvas, R); });
            return true;
        }
        return Base::event(event);
    }

private:
    TvelmSubScrollBar* FSubScrollBar = nullptr;
    TBorderStyle FBorderStyle = bsSingle;
};

class TvelmListBox : public TvelmScrollWrapper<QListWidget> {
public:
    explicit TvelmListBox(QWidget* parent = nullptr);
    // The first visible item.
    int TopIndex() const;
    void SetTopIndex(int Index);

protected:
    void PaintBorder(QPainter& Canvas, const QRect& R) override;
};

class TvelmCheckListBox : public TvelmListBox {
public:
    explicit TvelmCheckListBox(QWidget* parent = nullptr);
    // Appends an item with a check box.
    void AddItem(const QString& Text, bool Checked = false);
    bool Checked(int Index) const;
    void SetChecked(int Index, bool Value);
};

// The report view of a list view: columns with a header, one row per item.
class TvelmListView : public TvelmScrollWrapper<QTreeWidget> {
public:
    explicit TvelmListView(QWidget* parent = nullptr);

protected:
    void PaintBorder(QPainter& Canvas, const QRect& R) override;
};

// A grid whose cells OnDrawCell paints.
class TvelmDrawGrid : public TvelmScrollWrapper<QTableWidget> {
public:
    explicit TvelmDrawGrid(QWidget* parent = nullptr);

    // Paints cell (ACol, ARow) into Rect; unset: the cells stay empty.
    std::function<void(QPainter& Canvas, int ACol, int ARow, const QRect& Rect)> OnDrawCell;

    int TopRow() const;
    void SetTopRow(int Row);
    int LeftCol() const;
    // Rows that fit in the view.
    int VisibleRowCount() const;
    // Both bars may show (the grid's ScrollBars is both).
    bool BothScrollBars() const;

protected:
    void PaintBorder(QPainter& Canvas, const QRect& R) override;
};

class TvelmMemo : public TvelmScrollWrapper<QPlainTextEdit> {
public:
    explicit TvelmMemo(QWidget* parent = nullptr);
    // The first line in view.
    int FirstVisibleLine() const;

protected:
    void PaintBorder(QPainter& Canvas, const QRect& R) override;
};

// The program's trees: item views over models, with the list view's mapping.
class TvelmTreeView : public TvelmScrollWrapper<QTreeView> {
public:
    explicit TvelmTreeView(QWidget* parent = nullptr);

protected:
    void PaintBorder(QPainter& Canvas, const QRect& R) override;
};

class TvelmTreeWidget : public TvelmScrollWrapper<QTreeWidget> {
public:
    explicit TvelmTreeWidget(QWidget* parent = nullptr);

protected:
    void PaintBorder(QPainter& Canvas, const QRect& R) override;
};
