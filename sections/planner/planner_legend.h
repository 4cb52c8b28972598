// TPlannerLegend: the band of the fifteen event types below the planner
// (PlannerLegendCell gives its cells). Each cell shows its type's name in
// the type's colours; the selected type, the one the next new event takes,
// has a highlight frame. A button released over a cell selects its type; a
// double click runs OnDblClick.
#pragma once

#include <QWidget>

#include <functional>

class TYearPlanner;

class TPlannerLegend : public QWidget {
public:
    TPlannerLegend(const TYearPlanner& Types, QWidget* Parent);

    int SelectedType() const { return FSelected; }
    void SetSelectedType(int Type);
    std::function<void()> OnDblClick;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;

private:
    const TYearPlanner& FTypes;
    int FSelected = 0;
};
