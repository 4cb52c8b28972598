// TDateNavigator: the month calendar widget over a TDateNavigatorModel
// (date_navigator_model.h). It shows as many months as fit its size, each
// with its caption (the first and last caption carry the arrows that move
// the months by one), the weekday letters, the week numbers when they are
// on and six weeks of days; today is framed, selected days are filled in
// the palette's selection colour, the days of the months around the shown
// ones are grey.
//
// The mouse: a click selects a day (the current date too), Ctrl adds or
// takes away one, Shift selects the days from the last clicked one, and a
// drag over days selects them (with Ctrl, in addition). The keys: the
// arrows move the current date by a day or a week (Shift extends the
// selection), Page Up and Page Down by a month, Home goes to today.
//
// The owner hears the selection and period changes and may paint a
// month's days area or a day's cell itself (it reports whether it did);
// drags onto the widget are offered to it with the day under the point.
// Colours come from the program's palette. Main thread only.
#pragma once

#include "platform/scheduler/date_navigator_model.h"

#include <QWidget>

#include <functional>

class QPainter;

// A month's days area to paint (OnCustomDrawContent).
struct TDateNavigatorContentDraw {
    QPainter* Canvas = nullptr;
    QRect Rect;
    int MonthIndex = 0;
    TDateTime Month = 0;  // its first day
    // Set by the owner when it painted the area's background (the days
    // are painted over it either way).
    bool Done = false;
};

// A day's cell to paint (OnCustomDrawDayNumber).
struct TDateNavigatorDayDraw {
    QPainter* Canvas = nullptr;
    QRect Rect;
    TDateTime Day = 0;
    bool Selected = false;
    bool InMonth = true;  // false for a day of the month before or after
    // The owner painted the cell's background: the navigator draws only the
    // number on it.
    bool BackgroundDone = false;
    // The owner painted everything: the navigator draws nothing more.
    bool Done = false;
};

class TDateNavigator : public QWidget {
public:
    explicit TDateNavigator(QWidget* Parent = nullptr);

    TDateNavigatorModel& Model() { return FModel; }
    const TDateNavigatorModel& Model() const { return FModel; }

    // Integer kept for the owner (the journals window keeps its view mode).
    int Tag = 0;

    // The first and last dates shown, the current date.
    TDateTime FirstDate() const { return FModel.FirstDate(); }
    TDateTime LastDate() const { return FModel.LastDate(); }
    TDateTime Date() const { return FModel.Date(); }
    // The current date set (and selected alone, its month brought into
    // view); OnSelectionChanged and OnPeriodChanged hear what changed.
    void SetDate(TDateTime Day);
    // The selection replaced (whole days, any order); OnSelectionChanged.
    void SetSelection(const std::vector<TDateTime>& Days);
    // The months moved by Count; OnPeriodChanged.
    void ScrollMonths(int Count);

    // Week settings (see TDateNavigatorModel); the layout follows.
    void SetStartOfWeek(int Value);
    void SetFirstWeekOfYear(int Value);
    void SetShowWeekNumbers(bool Value);

    // Lays the months out again for the current font and, once shown, the
    // current size; repaints.
    void LayoutChanged();
    // A fixed grid of Columns by Rows months (each at least 1) whatever the
    // size; the size hint follows it. Without one (at first) the widget
    // shows as many months as fit.
    void SetFixedGrid(int Columns, int Rows);
    bool FixedGrid() const { return FFixedGrid; }
    // The marked days are written in bold (the calendar's days with events).
    bool BoldMarkedDays = false;
    // The day under a point of the widget, when there is one.
    std::optional<TDateTime> HitTest(const QPoint& Point) const { return FModel.HitTest(Point); }

    // ---- The owner's part.
    std::function<void()> OnSelectionChanged;
    std::function<void()> OnPeriodChanged;
    // A drag over the widget: Source is the drag's source widget (null from
    // another program); True accepts it.
    std::function<bool(QObject* Source, const QPoint& At)> OnDragOver;
    // The drop of an accepted drag at At.
    std::function<void(QObject* Source, const QPoint& At)> OnDragDrop;
    std::function<void(TDateNavigatorContentDraw& Draw)> OnCustomDrawContent;
    std::function<void(TDateNavigatorDayDraw& Draw)> OnCustomDrawDayNumber;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private:
    void measure();
    void fit();
    void paintMonth(QPainter& Painter, int Index);
    void paintDay(QPainter& Painter, int Index, int Cell);
    bool arrowAt(const QPoint& Point, int& Direction) const;
    QRect arrowRect(int Index, int Direction) const;
    void selectionMaybeChanged(const std::vector<TDateTime>& Before);
    void periodMaybeChanged(TDateTime FirstMonthBefore, int CountBefore);

    TDateNavigatorModel FModel;
    bool FFixedGrid = false;
    bool FDragging = false;
    std::vector<TDateTime> FSelectionAtPress;
    std::optional<TDateTime> FLastDragDay;
};
