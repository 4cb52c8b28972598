// In-place bars and panning (see inplace_scroll_bar.h).
#include "foundation/controls/scrolling/inplace_scroll_bar.h"

#include "foundation/controls/scrolling/bar_drawing.h"
#include "foundation/controls/scrolling/scroll_bar_info.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QFontInfo>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Shows themed range bars in place of a scroll area's own bars and keeps both in step.
// TvelmSubScrollBar watches the control through event filters and bar signals and calls
// Synchronise, which copies place, range and position to each TvelmInplaceScrollBar. A user's move
// travels back through UserChange to the QScrollBar, whose signal leads to Synchronise again.
// TScrollMapping decides the units, so the two directions must convert alike. The middle button
// starts a timer that reports the pointer's offset to OnPan.
constexpr int kPanInterval = 100;  // ms

// The memo's line height: the font's pixel height plus 2.
int memoLineHeight(const QAbstractScrollArea& control)
{
    return QFontInfo(control.font()).pixelSize() + 2;
}

int memoLineCount(const QAbstractScrollArea& control)
{
    // Only a plain text edit has a line count; any other control gives 0, and so an empty memo
    // range.
    if (const auto* memo = qobject_cast<const QPlainTextEdit*>(&control))
        return memo->document()->lineCount();
    return 0;
}

// A point of a watched widget (the control or one of its children) in the
// control's coordinates.
QPoint toControlPoint(QWidget* control, QObject* watched, const QPoint& point)
{
    auto* widget = static_cast<QWidget*>(watched);
    return widget == control ? point : widget->mapTo(control, point);
}

// The vertical step of a control scrolled in steps; 1 for any other.
int verticalStep(const QAbstractScrollArea& control)
{
    const auto* stepped = dynamic_cast<const TStepScrolledControl*>(&control);
    // At least 1, because UserChange divides by it.
    return stepped != nullptr ? std::max(1, stepped->VerticalScrollStep()) : 1;
}

QScrollBar* ownBar(QAbstractScrollArea& control, TScrollBarKind kind)
{
    return kind == sbVertical ? control.verticalScrollBar() : control.horizontalScrollBar();
}

}  // namespace

TScrollInfo OwnScrollInfo(const QScrollBar& Bar)
{
    TScrollInfo info;
    info.nMin = Bar.minimum();
    // Qt's maximum is the last reachable position, while nMax also counts the page: maximum 80
    // with page 20 gives 100.
    info.nMax = Bar.maximum() + Bar.pageStep();
    info.nPage = Bar.pageStep();
    info.nPos = Bar.value();
    return info;
}

TvelmInplaceScrollBar::TvelmInplaceScrollBar(TScrollMapping Mapping, const TScrollBarFactory& Factory)
    : QWidget(nullptr), FMapping(Mapping)
{
    // Installed before the bar exists, so that its first flat painting already finds the painter.
    InstallPaletteRangeBars();
    setAttribute(Qt::WA_OpaquePaintEvent);
    FBar = Factory ? Factory(this) : new TRangeBar(this);
    // Makes a factory's bar a child too, so it is destroyed with this widget. Changing the parent
    // hides a widget, hence the show at the end.
    FBar->setParent(this);
    FBar->SetKind(sbVertical);
    RestyleFromPalette(*FBar);
    FBar->OnUserChange = [this](TRangeBar&) { UserChange(); };
    FBar->show();
}

void TvelmInplaceScrollBar::SetKind(TScrollBarKind Kind)
{
    FBar->SetKind(Kind);
}

void TvelmInplaceScrollBar::resizeEvent(QResizeEvent* event)
{
    // The bar fills this widget completely, which the opaque paint attribute counts on.
    FBar->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void TvelmInplaceScrollBar::Synchronise()
{
    if (FControl == nullptr)
        return;
    const bool vertical = Kind() == sbVertical;
    TScrollBarInfo info;
    GetScrollBarInfoSafe(FControl, vertical ? OBJID_VSCROLL : OBJID_HSCROLL, info);
    QWidget* parent = parentWidget();
    if ((info.rgstate[0] & STATE_SYSTEM_INVISIBLE) != 0 || parent == nullptr) {
        hide();
        return;
    }
    // The rectangle is in screen coordinates, and this widget is placed in the control's parent,
    // beside the control.
    setGeometry(QRect(parent->mapFromGlobal(info.rcScrollBar.topLeft()), info.rcScrollBar.size()));
    show();

    const QScrollBar& own = *ownBar(*FControl, Kind());
    const TScrollInfo si = OwnScrollInfo(own);
    FBar->setEnabled(FControl->isEnabled());
    // The button colour tells which palette the bar was last coloured from, so a changed theme is
    // picked up here.
    if (FBar->ButtonColor != ThemePalette.BtnFace)
        RestyleFromPalette(*FBar);

    int range = si.nMax, window = si.nPage, increment = own.singleStep(), position = si.nPos;
    bool setWindow = true;
    switch (FMapping) {
    case TScrollMapping::Memo:
        if (vertical) {
            const int lh = memoLineHeight(*FControl);
            range = lh * memoLineCount(*FControl);
            window = lh * si.nPage;
            increment = lh;
            position = lh * si.nPos;
        }
        break;
    case TScrollMapping::ListBox:
        if (vertical)
            increment = 1;
        break;
    case TScrollMapping::Grid:
        increment = 1;
        break;
    case TScrollMapping::ListView:
        // Only the vertical bar ends here; a horizontal one is treated like Other.
        if (vertical) {
            increment = si.nPage;
            break;
        }
        [[fallthrough]];
    case TScrollMapping::Other:
    case TScrollMapping::PrintPreview:
        range = si.nMax + 2;
        // The bar keeps the window it already has.
        setWindow = false;
        increment = si.nPage;
        break;
    case TScrollMapping::Tree:
        increment = si.nPage;
        break;
    case TScrollMapping::RichView: {
        // Range: the steps beyond the client area times the step, plus the
        // client area; the position in pixels.
        const int step = verticalStep(*FControl);
        const QSize client = FControl->viewport()->size();
        increment = step;
        if (vertical) {
            // The view's own bar counts steps. With step 10, maximum 50 and a client height of 300
            // the range is 800, and the last position, 500, plus the window reaches exactly its
            // end.
            range = own.maximum() * step + client.height();
            window = client.height();
            position = own.value() * step;
        } else {
            range = own.maximum() + client.width();
            window = client.width();
            position = own.value();
        }
        break;
    }
    }
    if (FBar->Range() != range)
        FBar->SetRange(range);
    if (setWindow && FBar->Window() != window)
        FBar->SetWindow(window);
    FBar->SetIncrement(increment);
    if (FSyncPosition && FBar->Position() != position)
        FBar->SetPosition(position);
    FBar->update();
}

void TvelmInplaceScrollBar::UserChange()
{
    if (FControl == nullptr)
        return;
    FSyncPosition = false;
    QScrollBar& own = *ownBar(*FControl, Kind());
    const int p = FBar->Position();
    if (FMapping == TScrollMapping::Memo && Kind() == sbVertical) {
        const int lh = memoLineHeight(*FControl);
        // Goes to the nearest line: at 16 pixels a line, 85 gives 5 and 90 gives 6.
        const int line = static_cast<int>(std::lround(static_cast<double>(p) / lh));
        own.setValue(own.value() + (line - own.value()));
    } else if (FMapping == TScrollMapping::RichView && Kind() == sbVertical) {
        own.setValue(p / verticalStep(*FControl));
    } else if (FMapping == TScrollMapping::PrintPreview) {
        own.setValue(p / verticalStep(*FControl));
    } else if (FMapping == TScrollMapping::ListView || FMapping == TScrollMapping::Tree) {
        const int delta = p - OwnScrollInfo(own).nPos;
        if (delta != 0)
            own.setValue(own.value() + delta);
    } else {
        own.setValue(p);
    }
    FSyncPosition = true;
}

TvelmSubScrollBar::TvelmSubScrollBar(QAbstractScrollArea* Control, TScrollMapping Mapping,
                                     const TScrollBarFactory& Factory)
    : FVertBar(new TvelmInplaceScrollBar(Mapping, Factory)), FHorzBar(new TvelmInplaceScrollBar(Mapping, Factory))
{
    FVertBar->SetKind(sbVertical);
    FHorzBar->SetKind(sbHorizontal);
    FPanTimer.setInterval(kPanInterval);
    connect(&FPanTimer, &QTimer::timeout, this, [this] { panTick(); });
    // Last, because it synchronises at once and needs both bars with their kinds set.
    SetControl(Control);
}

TvelmSubScrollBar::~TvelmSubScrollBar()
{
    // Set first, so that events caused by deleting the bars no longer reach Synchronise or the
    // filter's cases.
    FDestroying = true;
    delete FVertBar.data();
    delete FHorzBar.data();
}

void TvelmSubScrollBar::watch(QAbstractScrollArea* control)
{
    control->installEventFilter(this);
    // Mouse and wheel input arrives at the viewport, not at the control itself.
    control->viewport()->installEventFilter(this);
    for (QScrollBar* bar : {control->verticalScrollBar(), control->horizontalScrollBar()}) {
        bar->installEventFilter(this);
        // A scroll area may keep its bars in a container widget, whose showing and moving matter
        // as well.
        if (bar->parentWidget() != nullptr && bar->parentWidget() != control)
            bar->parentWidget()->installEventFilter(this);
        // Catches scrolling from the keyboard, the wheel or code, not just from the themed bars.
        connect(bar, &QScrollBar::valueChanged, this, [this] { Synchronise(); });
        connect(bar, &QScrollBar::rangeChanged, this, [this] { Synchronise(); });
    }
}

void TvelmSubScrollBar::SetControl(QAbstractScrollArea* Control)
{
    if (FDestroying)
        return;
    FControl = Control;
    // The bars must know the control before SetParent below synchronises them.
    for (TvelmInplaceScrollBar* bar : {FVertBar.data(), FHorzBar.data()})
        if (bar != nullptr)
            bar->SetControl(Control);
    if (Control == nullptr) {
        for (TvelmInplaceScrollBar* bar : {FVertBar.data(), FHorzBar.data()})
            if (bar != nullptr && bar->parentWidget() != nullptr) {
                bar->hide();
                // Without a parent the bars are no longer destroyed along with the old control's
                // window.
                bar->setParent(nullptr);
            }
        return;
    }
    watch(Control);
    SetParent(Control->parentWidget());
}

void TvelmSubScrollBar::SetParent(QWidget* Parent)
{
    // A control without a parent has no place for the bars yet; the ParentChange event brings them
    // in later.
    if (Parent == nullptr)
        return;
    for (TvelmInplaceScrollBar* bar : {FVertBar.data(), FHorzBar.data()})
        if (bar != nullptr && bar->parentWidget() != Parent) {
            bar->setParent(Parent);
            // Stays hidden until Synchronise has found its place and shows it.
            bar->hide();
        }
    Synchronise();
    // The bars are siblings of the control and would otherwise lie beneath it.
    raiseBars();
}

void TvelmSubScrollBar::Synchronise()
{
    if (FDestroying || FControl == nullptr)
        return;
    for (TvelmInplaceScrollBar* bar : {FVertBar.data(), FHorzBar.data()})
        if (bar != nullptr)
            bar->Synchronise();
}

void TvelmSubScrollBar::raiseBars()
{
    for (TvelmInplaceScrollBar* bar : {FVertBar.data(), FHorzBar.data()})
        if (bar != nullptr)
            bar->raise();
}

void TvelmSubScrollBar::UpdateScrollBarStyle()
{
    // Restyles right away, without waiting for the next Synchronise to notice the new palette.
    for (TvelmInplaceScrollBar* bar : {FVertBar.data(), FHorzBar.data()})
        if (bar != nullptr)
            RestyleFromPalette(*bar->Bar());
}

bool TvelmSubScrollBar::eventFilter(QObject* watched, QEvent* event)
{
    if (FDestroying || FControl == nullptr)
        return false;
    switch (event->type()) {
    // The bars live in the control's parent, so they move along with it.
    case QEvent::ParentChange:
        if (watched == FControl)
            SetParent(FControl->parentWidget());
        break;
    case QEvent::ZOrderChange:
    case QEvent::Show:
        Synchronise();
        if (watched == FControl)
            raiseBars();
        break;
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Paint:
    case QEvent::EnabledChange:
    case QEvent::LayoutRequest:
        // Repaints of the viewport are left out: they come with every change of content and say
        // nothing about the bars.
        if (!(watched == FControl->viewport() && event->type() == QEvent::Paint))
            Synchronise();
        break;
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A second press while panning keeps the first starting point.
        if (mouse->button() == Qt::MiddleButton && !FPanning) {
            // Press and move may come from different watched widgets, so both are brought into the
            // control's coordinates before they are subtracted.
            const QPoint p = toControlPoint(FControl, watched, mouse->position().toPoint());
            FPanStartX = FPanX = p.x();
            FPanStartY = FPanY = p.y();
            FPanning = true;
            FPanTimer.start();
        }
        break;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint p = toControlPoint(FControl, watched, mouse->position().toPoint());
        // Starts equal to the starting point, so a tick before any move reports an offset of zero.
        FPanX = p.x();
        FPanY = p.y();
        if (FPanning)
            updatePanCursor();
        break;
    }
    case QEvent::MouseButtonRelease:
        // Releasing any button ends the panning.
        FPanning = false;
        FPanTimer.stop();
        break;
    default:
        break;
    }
    // The filter only observes; each event still reaches its widget.
    return false;
}

void TvelmSubScrollBar::panTick()
{
    if (!FPanning || FVertBar == nullptr || FHorzBar == nullptr)
        return;
    if (OnPan)
        OnPan(FPanX - FPanStartX, FPanY - FPanStartY);
    updatePanCursor();
}

void TvelmSubScrollBar::updatePanCursor()
{
    FPanCursorName = ChoosePanCursor(FPanStartX, FPanStartY, FPanX, FPanY);
    if (FControl != nullptr)
        FControl->viewport()->setCursor(PanCursorShape(FPanCursorName));
}

QString ChoosePanCursor(int StartX, int StartY, int X, int Y)
{
    // From a start at (100, 100), a pointer at (130, 95) gives VT_MOVEE, since 5 pixels up is too
    // little for a diagonal; (130, 80) gives VT_MOVENE. Under 8 pixels both ways counts as no
    // direction.
    const int dx = X - StartX;
    const int dy = Y - StartY;
    if (std::abs(dx) < 8 && std::abs(dy) < 8)
        return QStringLiteral("VT_MOVEALL");
    if (dx < -8)
        return dy < -8 ? QStringLiteral("VT_MOVENW") : dy > 8 ? QStringLiteral("VT_MOVESW") : QStringLiteral("VT_MOVEW");
    if (dx > 8)
        return dy < -8 ? QStringLiteral("VT_MOVENE") : dy > 8 ? QStringLiteral("VT_MOVESE") : QStringLiteral("VT_MOVEE");
    return Y < StartY ? QStringLiteral("VT_MOVEN") : QStringLiteral("VT_MOVES");
}

Qt::CursorShape PanCursorShape(const QString& Name)
{
    // Opposite directions share one two-headed shape; VT_MOVEALL and unknown names end at the
    // four-way cursor.
    if (Name == QLatin1String("VT_MOVEN") || Name == QLatin1String("VT_MOVES"))
        return Qt::SizeVerCursor;
    if (Name == QLatin1String("VT_MOVEE") || Name == QLatin1String("VT_MOVEW"))
        return Qt::SizeHorCursor;
    if (Name == QLatin1String("VT_MOVENE") || Name == QLatin1String("VT_MOVESW"))
        return Qt::SizeBDiagCursor;
    if (Name == QLatin1String("VT_MOVENW") || Name == QLatin1String("VT_MOVESE"))
        return Qt::SizeFDiagCursor;
    return Qt::SizeAllCursor;
}
