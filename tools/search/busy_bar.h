// The busy bar of the search window's header strip: a gradient bar that
// grows from the left to the full width, shrinks to the right edge, grows
// back to the left and shrinks to nothing, over and over, while a search
// runs. Qt paints widgets on the GUI thread only, so the bar is a widget
// stepped by a 25 ms timer of that thread; the searches let the event loop
// run between the rows they read, so the timer fires and the bar moves.
// The frame arithmetic is the plain class TBusyBarFrames.
#pragma once

#include <QColor>
#include <QRect>
#include <QWidget>

class QTimer;

// One frame of the bar: the filled span [Left, Right) of the bar area and
// which way the gradient runs.
struct TBusyBarFrame {
    int Left = 0;
    int Right = 0;
    int Phase = 0;
    bool FaceAtLeft = true;  // phases 0 and 1: face colour at the left
};

class TBusyBarFrames {
public:
    // Area: the strip's client rectangle inset by 1 pixel on every side.
    explicit TBusyBarFrames(const QRect& StripRect);
    const QRect& BarArea() const { return FArea; }
    // Width div 16; 0 for a strip narrower than 16 pixels, whose bar never
    // shows.
    int Step() const { return FStep; }
    // Advances one frame and answers it.
    TBusyBarFrame Next();
    const TBusyBarFrame& Current() const { return FFrame; }

private:
    QRect FArea;
    int FStep = 0;
    TBusyBarFrame FFrame;
};

// The strip's bar. Start shows it and steps a frame every Delay
// milliseconds; Stop ends the stepping and hides it.
class TBusyBar : public QWidget {
public:
    explicit TBusyBar(QWidget* Parent = nullptr);
    void Start(int Delay, const QColor& BarColor, const QColor& BackColor, const QColor& FaceColor);
    void Stop();
    bool Running() const;
    // Frames painted since the last Start.
    int FrameCount() const { return FFrameCount; }
    // One timer step (the timer calls it; tests may too).
    void StepFrame();

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    QTimer* FTimer;
    TBusyBarFrames FFrames{QRect()};
    QColor FBarColor, FBackColor, FFaceColor;
    int FFrameCount = 0;
};
