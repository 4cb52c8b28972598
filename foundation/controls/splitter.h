// TVelmSplitter: a splitter between a control and its neighbour that can
// collapse ("shrink") the neighbour to one pixel with a click on a small button
// painted on the splitter, and restore it with the next click. The neighbour is
// the first sibling with the same alignment; alignment is kept per widget with
// SetControlAlign because Qt widgets carry none of their own.
#pragma once

#include <QRect>
#include <QWidget>

#include <functional>

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

void SetControlAlign(QWidget* control, TAlign align);
TAlign ControlAlign(const QWidget* control);

// The button rectangle of a splitter with the given alignment and client size:
// at the bottom end of a vertical splitter, at the right end of a horizontal
// one, empty for other alignments.
QRect ShrinkButtonRectFor(TAlign align, int clientWidth, int clientHeight);

// The direction the neighbour moves on the next click: 0 left, 1 right, 2 up, 3 down.
int ArrowDirectionFor(TAlign align, bool shrunken);

class TVelmSplitter : public QWidget {
public:
    explicit TVelmSplitter(QWidget* parent = nullptr);

    void SetAlign(TAlign align);
    TAlign Align() const { return ControlAlign(this); }

    bool ShrinkButton = true;  // paint the button; clicks work either way
    int MinSize = 30;          // smallest neighbour size a drag leaves
    std::function<void()> OnMoved;

    QWidget* Neighbour() const;
    QRect ShrinkButtonRect() const;
    QRect HitArea() const;  // ShrinkButtonRect grown by 2 pixels
    int ArrowDirection() const;
    bool Shrunken() const { return shrunken_; }
    void SetShrunken(bool value);
    // The neighbour size the next restore gives back (taken when it
    // collapses); a host restoring a stored layout sets it while collapsed.
    int RestoreSize() const { return restoreSize_; }
    void SetRestoreSize(int size) { restoreSize_ = size; }

protected:
    void mousePressEvent(class QMouseEvent* event) override;
    void mouseMoveEvent(class QMouseEvent* event) override;
    void mouseReleaseEvent(class QMouseEvent* event) override;
    void paintEvent(class QPaintEvent* event) override;

private:
    bool vertical() const;  // aligned left or right
    int neighbourSize(const QWidget* n) const;
    void setNeighbourSize(QWidget* n, int size) const;
    void placeAgainstNeighbour();
    void stopSizing();

    const int shrunkenSize_ = 1;
    bool shrunken_ = false;
    int restoreSize_ = 0;
    int sizeAtMouseDown_ = 0;
    bool dragging_ = false;
    int dragStart_ = 0;
    Qt::CursorShape savedCursor_ = Qt::ArrowCursor;
    bool cursorSaved_ = false;
};
