// The busy bar (see busy_bar.h).
#include "tools/search/busy_bar.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

TBusyBarFrames::TBusyBarFrames(const QRect& StripRect) : FArea(StripRect.adjusted(1, 1, -1, -1))
{
    // A strip 162 pixels wide leaves an area of 160 and a step of 10.
    FStep = std::max(0, FArea.width()) / 16;
}

// Each phase moves one edge and clamps it where the next phase begins. With width 160 and step 10,
// phase 0 takes 17 calls, because Right must go past 160 before it is clamped; the other phases
// take 16 each. With step 0 the bar stays empty in phase 0.
TBusyBarFrame TBusyBarFrames::Next()
{
    const int width = std::max(0, FArea.width());
    TBusyBarFrame& f = FFrame;
    switch (f.Phase) {
    case 0:
        f.Right += FStep;
        if (f.Right > width) {
            f.Right = width;
            f.Phase = 1;
        }
        break;
    case 1:
        f.Left += FStep;
        if (f.Left >= f.Right) {
            f.Left = f.Right;
            f.Phase = 2;
        }
        break;
    case 2:
        f.Left -= FStep;
        if (f.Left <= 0) {
            f.Left = 0;
            f.Phase = 3;
        }
        break;
    default:
        f.Right -= FStep;
        if (f.Right <= 0) {
            f.Right = 0;
            f.Phase = 0;
        }
        break;
    }
    // Set after the switch, so the call that ends phase 1 already answers with the gradient
    // turned.
    f.FaceAtLeft = f.Phase <= 1;
    return f;
}

TBusyBar::TBusyBar(QWidget* Parent) : QWidget(Parent), FTimer(new QTimer(this))
{
    // Qt no longer clears the background, so paintEvent must fill the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(FTimer, &QTimer::timeout, this, [this] { StepFrame(); });
    hide();
}

void TBusyBar::Start(int Delay, const QColor& BarColor, const QColor& BackColor, const QColor& FaceColor)
{
    FBarColor = BarColor;
    FBackColor = BackColor;
    FFaceColor = FaceColor;
    FFrames = TBusyBarFrames(rect());
    FFrameCount = 0;
    show();
    FTimer->start(Delay);
}

void TBusyBar::Stop()
{
    FTimer->stop();
    hide();
}

bool TBusyBar::Running() const { return FTimer->isActive(); }

void TBusyBar::StepFrame()
{
    // After a resize the old step and edges no longer fit, so the bar starts again from empty at
    // the new width.
    if (FFrames.BarArea() != rect().adjusted(1, 1, -1, -1))
        FFrames = TBusyBarFrames(rect());
    FFrames.Next();
    ++FFrameCount;
    update();
}

void TBusyBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), FBackColor);
    const TBusyBarFrame& frame = FFrames.Current();
    const QRect area = FFrames.BarArea();
    if (FFrames.Step() == 0 || frame.Right <= frame.Left)
        return;
    const QRect bar(area.left() + frame.Left, area.top(), frame.Right - frame.Left, area.height());
    QLinearGradient gradient(bar.topLeft(), bar.topRight());
    gradient.setColorAt(0, frame.FaceAtLeft ? FFaceColor : FBarColor);
    gradient.setColorAt(1, frame.FaceAtLeft ? FBarColor : FFaceColor);
    painter.fillRect(bar, gradient);
}
