// The planner's legend (see planner_legend.h).
#include "sections/planner/planner_legend.h"

#include "foundation/controls/palette.h"
#include "platform/yearplanner/yearplanner.h"
#include "sections/planner/planner_data.h"

#include <QMouseEvent>
#include <QPainter>

// Draws one cell per event type and turns mouse input into a selection. Painting and hit testing
// both derive the cells from the current width and height, so a click selects the cell drawn under
// it. The selection is a single index, which mouse releases and callers change through
// SetSelectedType and paintEvent reads. The types are held by reference, so the planner passed in
// must outlive the widget, and nothing here repaints when its types change.
TPlannerLegend::TPlannerLegend(const TYearPlanner& Types, QWidget* Parent) : QWidget(Parent), FTypes(Types)
{
    setObjectName(QStringLiteral("pb"));
}

void TPlannerLegend::SetSelectedType(int Type)
{
    // An index outside the types leaves the selection as it was.
    if (Type < 0 || Type >= kPlannerTypeCount)
        return;
    FSelected = Type;
    update();
}

void TPlannerLegend::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(ThemePalette.BtnFace));
    QFont small = font();
    small.setPixelSize(11);
    painter.setFont(small);
    for (int type = 0; type < kPlannerTypeCount; ++type) {
        const QRect cell = PlannerLegendCell(width(), height(), type);
        const TYearPlannerEventType& look = FTypes.EventTypes[size_t(type)];
        painter.setPen(ToQColor(ThemePalette.BtnShadow));
        // drawRect with a thin pen covers one pixel more than the rectangle's size, hence the -1.
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        QRect inside = cell.adjusted(1, 1, -1, -1);
        if (type == FSelected) {
            painter.setPen(ToQColor(ThemePalette.Highlight));
            painter.drawRect(inside.adjusted(0, 0, -1, -1));
            inside.adjust(1, 1, -1, -1);
        }
        painter.fillRect(inside, ToQColor(look.BackColor));
        painter.setPen(ToQColor(look.FontColor));
        const QRect text = cell.adjusted(2, 0, -2, 0);
        // The name as typed: "&" is no mnemonic here.
        painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine,
                         painter.fontMetrics().elidedText(look.Name, Qt::ElideRight, text.width()));
    }
}

void TPlannerLegend::mouseReleaseEvent(QMouseEvent* Event)
{
    const int type = PlannerLegendTypeAt(width(), height(), Event->position().toPoint());
    // A negative type means that no cell was hit.
    if (type >= 0)
        SetSelectedType(type);
    QWidget::mouseReleaseEvent(Event);
}

void TPlannerLegend::mouseDoubleClickEvent(QMouseEvent* Event)
{
    if (OnDblClick)
        OnDblClick();
    QWidget::mouseDoubleClickEvent(Event);
}
