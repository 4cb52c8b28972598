// The ruler above a rich-text editor: a scale in pixels, inches or
// centimetres from the editor's left edge, the page margins shaded, the
// caret paragraph's first-line, left and right indent markers, the default
// tab stops, and the column borders of a table at the caret. Dragging an
// indent marker changes the caret's paragraphs as one undo step; dragging a
// column border changes the widths of the two columns beside it as one undo
// step and raises onTableColumnMoved once. Colours and font are set by the
// host; the host shows and hides it. Place it right above the editor with
// the same left edge.
#pragma once

#include "platform/richtext/document/style_sheet.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class RichEdit;

enum class RulerUnits { Pixels, Inches, Centimetres };

class RichRuler : public QWidget {
public:
    explicit RichRuler(QWidget* parent = nullptr);

    void setEditor(RichEdit* edit);
    RichEdit* editor() const { return edit_; }
    void setUnits(RulerUnits units);
    RulerUnits units() const { return units_; }
    // The default tab width shown (pixels; the sheet's tab width by default
    // when 0).
    int tabWidth = 0;
    // Colours of the host (palette colours by default) and the markers'.
    TColor backColor = clBtnFace, marginColor = clBtnShadow, textColor = clWindowText, markerColor = RGBColor(0, 0, 128);

    // Marker places in ruler pixels, for the host and tests; nothing without
    // an editor.
    struct Markers {
        int firstIndent = 0, leftIndent = 0, rightIndent = 0;
        int marginLeft = 0, marginRight = 0;
        std::vector<int> columnBorders;  // between the table's columns, left to right
    };
    std::optional<Markers> markers() const;

    std::function<void()> onTableColumnMoved;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Drag { None, First, Left, Right, Column };
    void finishDrag(int x);

    QPointer<RichEdit> edit_;
    RulerUnits units_ = RulerUnits::Centimetres;
    Drag drag_ = Drag::None;
    int dragColumn_ = -1;  // the border's index in columnBorders
    int dragStart_ = 0, dragNow_ = 0;
};
