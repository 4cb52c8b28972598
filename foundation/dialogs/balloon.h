// TBalloon: the speech-balloon hint that the MiniBar and the section windows
// point at list items and calendar events. A frameless, always-on-top window
// that never takes the focus, shaped as a rounded rectangle with a tail whose
// tip pixel lands on the given screen point, with an icon, a bold title and a
// wrapped text; it hides itself after a number of seconds. The geometry is
// computed by the plain functions below, which the window only applies.
#pragma once

#include <QRect>
#include <QRegion>
#include <QWidget>

class QLabel;
class QTimer;

// Where everything goes for a balloon whose labels measure titleSize and
// textSize, pointing at (X, Y), kept inside available (the available area of
// the screen that holds X, Y).
struct TBalloonLayout {
    QRect Window;     // screen geometry of the window
    QPoint TitlePos;  // in window coordinates
    QRect TextRect;
    QPoint IconPos;
    QPoint TailTip;   // the tail's tip pixel, in window coordinates
    QRegion Shape;    // the window's shape, in window coordinates
};

// Placement 0: tail at the bottom near the right edge; 1: bottom, left;
// 2: top, right; 3: top, left. Other values count as 0.
TBalloonLayout LayoutBalloon(int X, int Y, QSize titleSize, QSize textSize, int Placement, const QRect& available);

// The rounded rectangle (9 x 9 corner ellipses) and the 20-pixel tail of a
// W x H balloon. tailTip receives the tip pixel.
QRegion BalloonShape(int W, int H, int Placement, QPoint* tailTip = nullptr);

// The one-pixel frame along the outline of shape: its pixels that touch a
// pixel outside it.
QRegion BalloonFrame(const QRegion& shape);

// The text label's size for text: its natural width kept between 200 and 450
// pixels, word-wrapped within it, at most 400 high.
QSize BalloonTextSize(const QFontMetrics& metrics, const QString& text);

class TBalloon : public QWidget {
public:
    explicit TBalloon(QWidget* Owner = nullptr);

    // Shows the balloon pointing at X, Y (screen pixels) with Title and Text
    // and the picture of Kind (0 "INFO", 1 "ERROR", 2 "WARNING", any other
    // "INFO"); hides it after Seconds (0 keeps it up). Never takes the focus.
    // A second call re-lays out the same window and restarts the timer.
    void ShowBalloon(int X, int Y, const QString& Title, const QString& Text, int Kind, int Seconds, int Placement);
    // Hides the balloon and stops the timer.
    void HideBalloon();

    // The resource name of Kind's picture.
    static QString KindPicture(int Kind);

    QLabel* TitleLabel;
    QLabel* TextLabel;
    QLabel* IconImage;
    QTimer* HideTimer;
    QString CurrentPicture;  // the resource shown by IconImage

protected:
    void paintEvent(class QPaintEvent* event) override;
    void changeEvent(class QEvent* event) override;

private:
    QRegion frame_;
};
