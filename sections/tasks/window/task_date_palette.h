// TTaskDatePalette: the day palette of the tasks list's "Schedule Task Due
// Date" and "Schedule Task Start Date" submenus: seven columns and four rows
// of 24 by 18 pixel cells, the cell in row r and column c standing for
// r * 7 + c + 1 days from the base date. The cell whose day is today is
// drawn in the highlight colour; a cell's hint is its day in the long date
// form. A click, or Return on the cell chosen with the arrow keys, sends the
// cell's days to OnChoose.
#pragma once

#include "base/datetime/datetime.h"

#include <QWidget>

#include <functional>

class TTaskDatePalette : public QWidget {
public:
    static constexpr int kColumns = 7;
    static constexpr int kRows = 4;
    static constexpr int kCellWidth = 24;
    static constexpr int kCellHeight = 18;

    explicit TTaskDatePalette(QWidget* Parent = nullptr);

    // The day the cells count from, and today (both midnight).
    void SetDates(TDateTime Base, TDateTime Today);
    TDateTime BaseDate() const { return FBase; }
    // The cell under Point (-1 none) and its days; its hint text.
    int CellAt(const QPoint& Point) const;
    QString CellHint(int Days) const;
    // The cell of Days (1 to 28) is today's.
    bool IsTodayCell(int Days) const;

    std::function<void(int Days)> OnChoose;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    bool event(QEvent* Event) override;

private:
    QRect cellRect(int Days) const;

    TDateTime FBase = 0;
    TDateTime FToday = 0;
    int FKeyCell = 1;
};
