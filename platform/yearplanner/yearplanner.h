// TYearPlanner: the year planner control. It shows a year, a half, a quarter
// or a month of the year as rows of days (TYearPlannerLayout) in its colours,
// with the items of its item source as coloured bars, and lets the user
// select a span of days by dragging, select items by clicking (Ctrl adds),
// move an item by whole days, drag either end of it, and type on a selected
// span to make a new item (Enter). Each of those changes is reported through
// the item source's save report; in read-only mode none is possible. The
// year strip at the top steps the year (1900 to 2100).
//
// Colours are the stored 32-bit values (0x00BBGGRR or a system colour
// reference), resolved when painting. Main thread only.
#pragma once

#include "foundation/controls/palette.h"
#include "platform/yearplanner/yearplanner_items.h"
#include "platform/yearplanner/yearplanner_layout.h"

#include <QString>
#include <QWidget>

class QPainter;

#include <array>
#include <functional>
#include <vector>

// One event type: its fill, its text colour and its name.
struct TYearPlannerEventType {
    TColor BackColor = 0x00D6D6D6;
    TColor FontColor = 0;
    QString Name;
};

struct TYearPlannerColors {
    TColor Background = clBtnFace;     // behind and between the day cells
    TColor EvenMonth = clWindow;       // rows of February, April, ...
    TColor OddMonth = clWindow;        // rows of January, March, ...
    TColor MonthBorder = clBtnShadow;
    TColor WeekEnd = clBtnFace;
    TColor WeekEndFont = clBtnShadow;
    TColor DayHeadings = clBtnFace;
    TColor MonthHeadings = clBtnFace;
    TColor Outside = 0x00F3F3F3;       // the year strip and below the last row
};

class TYearPlanner : public QWidget {
public:
    static constexpr int kMinYear = 1900;
    static constexpr int kMaxYear = 2100;
    static constexpr int kTypeCount = 16;

    explicit TYearPlanner(QWidget* Parent = nullptr);
    ~TYearPlanner() override;

    // The source whose items are shown; not owned. Null shows none.
    void SetItemSource(TYearPlannerItemSource* Source);
    TYearPlannerItemSource* ItemSource() const { return FSource; }

    int Year() const { return FYear; }
    // A year outside 1900 to 2100 is refused with the message "Invalid year
    // value" (the common message dialog) and False.
    bool SetYear(int Year);
    bool PriorYear() { return SetYear(FYear - 1); }
    bool NextYear() { return SetYear(FYear + 1); }
    // The raw view number the program keeps with the control, and the
    // months shown (first 1 .. 12, count 1 .. 12).
    int View() const { return FView; }
    void SetView(int View) { FView = View; }
    int FirstMonth() const { return FFirstMonth; }
    int MonthCount() const { return FMonthCount; }
    void SetMonths(int FirstMonth, int MonthCount);
    // 1 Sunday .. 7 Saturday (0 counts as Monday).
    void SetStartOfWeek(int Day);

    TYearPlannerColors Colors;
    std::array<TYearPlannerEventType, kTypeCount> EventTypes;
    // After changing Colors or EventTypes.
    void ColorsChanged() { update(); }
    // The display switches, all on at creation: event bars, month names and
    // day cells shaded from their colour, day numbers in the cells, event
    // bars casting a shadow. Repaint after changing them.
    bool ItemGradient = true;
    bool MonthGradient = true;
    bool DaysGradient = true;
    bool ShowDayDates = true;
    bool EventShadows = true;

    // The planner as a page shows it: laid out anew for Size (pixels of
    // Painter's device) and drawn without the selection or typed text.
    void RenderPage(QPainter& Painter, const QSize& Size) const;

    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool ReadOnly);
    // The link text of the items the control makes.
    QString NewItemLink;

    // The fill and text colour an item is drawn in (see yearplanner_items.h).
    void ItemColors(const TYearPlannerItem& Item, QColor& Back, QColor& Font) const;

    // ---- Selection.
    // The selected span: the first cell's day and the day after the last
    // cell's; -1 for both when no day cell is selected.
    TDateTime SelectionStart() const { return FSpanFirst; }
    TDateTime SelectionEnd() const { return FSpanFirst < 0 ? -1 : FSpanLast + 1; }
    // Selects the day cells of First to the day before End.
    void SelectSpan(TDateTime First, TDateTime End);
    int SelectedCount() const { return int(FSelected.size()); }
    TYearPlannerItem* SelectedItem(int Index) const { return FSelected[size_t(Index)]; }
    // Selects Item (Add: beside the others, as Ctrl does); null clears.
    void SelectItem(TYearPlannerItem* Item, bool Add = false);
    void ClearSelection();

    // ---- The gestures as the mouse makes them, for scripts and tests:
    // Item moved by Days, or one of its ends; reported as a save. False in
    // read-only mode or when nothing would change.
    bool MoveItem(TYearPlannerItem* Item, int Days);
    bool StretchItem(TYearPlannerItem* Item, bool StartEnd, int Days);
    // Text typed on the selected span and Enter: the new item, or null.
    TYearPlannerItem* TypeNewItem(const QString& Text);

    const TYearPlannerLayout& Layout() const { return FLayout; }
    // Lays the items out again (after the program changed them).
    void Relayout();

    // After every change of the selection (span or items).
    std::function<void()> OnSelectionChange;
    // A mouse button released over the control, once the control has done
    // its part (selection, gesture, year strip); client pixels.
    std::function<void(Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers, int X, int Y)> OnMouseUp;
    std::function<void()> OnDblClick;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    enum class TDrag { None, Span, Item };
    void selectionChanged();
    // Interactive: the control's own painting (the selection, the typed
    // text and the year arrows drawn); a page draws none of them.
    void paintGrid(QPainter& Painter, const TYearPlannerLayout& Layout, bool Interactive) const;
    void paintItems(QPainter& Painter, const TYearPlannerLayout& Layout, bool Interactive) const;
    TYearPlannerParams params(const QSize& Size) const;
    std::vector<TYearPlannerSpan> spans() const;
    // The day a point stands for while dragging, counted on past the
    // month's last day and before its first; False outside the rows.
    bool dayNear(const QPoint& Point, TDateTime& Day) const;
    bool applyDrag(TYearPlannerItem* Item, TYearPlannerPart Part, int Days, bool Report);

    TYearPlannerItemSource* FSource = nullptr;
    TYearPlannerLayout FLayout;
    int FYear = 2026;
    int FView = 6;
    int FFirstMonth = 1;
    int FMonthCount = 12;
    int FStartOfWeek = 2;
    bool FReadOnly = false;
    TDateTime FSpanFirst = -1, FSpanLast = -1, FSpanAnchor = -1;
    std::vector<TYearPlannerItem*> FSelected;
    TDrag FDrag = TDrag::None;
    TYearPlannerItem* FDragItem = nullptr;
    TYearPlannerPart FDragPart = TYearPlannerPart::None;
    TDateTime FDragFrom = 0;
    int FDragDays = 0;
    QString FTyped;
};
