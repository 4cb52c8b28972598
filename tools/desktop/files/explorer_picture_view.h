// The Files Explorer's picture preview (ivDoodle): one picture at a scale
// on a plain or checkered background, with an optional frame and its
// dimensions written above it, and a selection rectangle in picture pixels.
// The wheel and the middle button zoom; the left button pans the picture
// (mouse mode 2) or draws and moves the selection (mouse mode 0); the arrow
// keys move a shown selection; Enter asks for the full-size preview. The
// scale rules are explorer_rules.h's.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QRectF>

#include <functional>

class TExplorerPictureView : public QAbstractScrollArea {
public:
    explicit TExplorerPictureView(QWidget* Parent = nullptr);

    // The picture shown (a null picture empties the view); the selection is
    // dropped, and fitted when FitToWindow is on.
    void SetImage(const QImage& Image);
    const QImage& Image() const { return image_; }
    bool HasImage() const { return !image_.isNull(); }

    double Scale() const { return scale_; }
    // Sets the scale; it does not change fitting (the commands turn it off).
    void SetScale(double Scale);
    // "Always Fit to Window": fitting on, and the picture fitted (scale 1
    // when it fits already).
    void FitNow();
    bool FitToWindow = true;

    // 0: the left button draws or moves the selection; 2: it pans.
    int MouseMode() const { return mouseMode_; }
    void SetMouseMode(int Mode);
    // The selection in picture pixels; shown only in mouse mode 0.
    QRectF Selection() const { return selection_; }
    bool SelectionShown() const { return selectionShown_ && mouseMode_ == 0 && !selection_.isEmpty(); }
    void SetSelection(const QRectF& Selection);
    // "Select Whole Image".
    void SelectAll();

    // Display options and colours (ARGB).
    bool ShowCheckered = false;
    bool ShowBorder = false;
    bool ShowDimensions = false;
    QRgb BackColor1 = 0xFFFFFFFF;
    QRgb BackColor2 = 0xFFEAEAEA;
    QRgb BorderColor = 0xFF000000;
    // 0 nearest neighbour, 1 linear, 2 the smoothest the painter has.
    int ResizeQuality = 0;

    // Told when the status text should change (mouse mode, selection), when
    // the scale changes, and when Enter asks for the full-size preview.
    std::function<void()> OnStatusChange;
    std::function<void()> OnScaleChange;
    std::function<void()> OnExpand;

    // The picture's top-left corner in the viewport.
    QPoint ImageOrigin() const;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void scrollContentsBy(int Dx, int Dy) override;

private:
    QSize scaledSize() const;
    void updateBars();
    void scaleChanged();
    QPointF toPicture(const QPoint& ViewPoint) const;

    QImage image_;
    double scale_ = 1;
    int mouseMode_ = 2;
    QRectF selection_;
    bool selectionShown_ = false;
    QPoint last_;
    QPointF anchor_;
    enum class TDrag { None, Pan, Zoom, Draw, Move } drag_ = TDrag::None;
};
