// The reader's notebook board as a widget: the board rules of board_model.h,
// painted into a QImage (canvas colour, background picture in modes 0 to 3,
// cells with their cached blurred shadows, borders, title bars, icons,
// pictures and descriptions, the selection frame), with two QScrollBar
// children and the press/move/release handling. The reader's main window
// fills it and handles OnDoubleClick and OnMouseUp.
#pragma once

#include "reader/views/board_model.h"

#include <QWidget>

#include <functional>

class QScrollBar;
class TVelmPngImageList;

namespace reader {

class TMindscape : public QWidget, public TMindscapeModel {
public:
    explicit TMindscape(QWidget* Owner = nullptr);
    ~TMindscape() override;

    TVelmPngImageList* IconList = nullptr;  // not owned; the contents tree's list

    std::function<void()> OnDoubleClick;
    std::function<void()> OnMouseUp;
    std::function<void()> OnFocusedCellChanged;
    std::function<void()> OnScroll;

    // Empties the board and updates the view.
    void Clear();
    // Repaints, recomputes the content extent and updates the scroll bars.
    void UpdateView();
    // The whole view as painted now (scroll bars not included).
    QImage RenderBoard();

    QScrollBar* HorizontalScrollBar() const { return horizontal_; }
    QScrollBar* VerticalScrollBar() const { return vertical_; }

    // The height of a cell's title bar: 20, or the height of "Wy" when larger.
    static int TitleBarHeight(const TmmObjectBase& Cell);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    void updateScrollBars();
    void placeScrollBars();
    void scrolledByUser();

    QScrollBar* horizontal_;
    QScrollBar* vertical_;
    bool updatingBars_ = false;
};

}  // namespace reader
