// The reader's doodle view: a drawing of a rich-text note shown at its scale,
// centred where it is smaller than the view, with two scroll bars and panning
// by mouse. It never draws on the picture. The rich-text control creates it
// from the stored properties ("Data", "Scale", "Color") and calls Loaded.
#pragma once

#include "reader/views/doodle_layout.h"

#include <QColor>
#include <QImage>
#include <QWidget>

class QByteArray;
class QScrollBar;

namespace reader {

class TVelmPaint : public QWidget {
public:
    explicit TVelmPaint(QWidget* Owner = nullptr);
    ~TVelmPaint() override;

    // Decodes a stored "Data" block into the picture; a refused block leaves
    // the view empty and returns false.
    bool SetBitmapData(const QByteArray& Data);
    const QImage& Bitmap() const { return bitmap_; }
    void SetScale(float Scale);
    float Scale() const { return layout_.Scale; }
    QColor Color;  // the system window colour by default
    int DrawingTool = 2;  // pan, the only tool of the reader

    // After the document reader has set the properties: repaint, update the
    // bars, centre the view on the picture's centre.
    void Loaded();

    const TDoodleLayout& Layout() const { return layout_; }
    QScrollBar* HorizontalScrollBar() const { return horizontal_; }
    QScrollBar* VerticalScrollBar() const { return vertical_; }
    // The view as painted now (scroll bars not included).
    QImage RenderPicture() const;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    void updateScrollBars();
    void scrollAction(bool Horizontal, int Action);

    QImage bitmap_;
    TDoodleLayout layout_;
    QScrollBar* horizontal_;
    QScrollBar* vertical_;
    bool mouseDown_ = false;
    QPoint lastPoint_;
    bool updatingBars_ = false;
};

}  // namespace reader
