// TvelmPanel: a panel that paints its own bevels (in shades of its own colour),
// a solid or vertical-gradient background and a vertically centred caption.
// TvelmBevel: a bevel line or frame in the palette's shadow and highlight.
#pragma once

#include "foundation/controls/palette.h"

#include <QWidget>

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TBorderStyle { bsNone, bsSingle };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

class TvelmPanel : public QWidget {
public:
    explicit TvelmPanel(QWidget* parent = nullptr);

    // The panel's own colour. ParentColor panels take the parent's face colour.
    void SetColor(TColor color);
    TColor Color() const;
    void SetParentColor(bool value);
    bool ParentColor() const { return parentColor_; }

    // The fields below are read at paint time: after changing one on a visible
    // panel, call update().
    TColor Color2 = clBtnFace;        // end colour of the gradient background
    int BackgroundPaintStyle = 0;     // 0 solid Color, 1 vertical gradient Color -> Color2
    TBevelCut BevelInner = bvNone;
    TBevelCut BevelOuter = bvRaised;
    int BevelWidth = 1;
    TAlignment Alignment = taCenter;

    // A single border is a two-pixel frame outside the client area.
    void SetBorderStyle(TBorderStyle style);
    TBorderStyle BorderStyle() const { return borderStyle_; }

    void SetCaption(const QString& caption);
    QString Caption() const { return caption_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintBevel(class QPainter& painter, QRect& r, TBevelCut cut) const;

    TColor color_ = clBtnFace;
    bool parentColor_ = true;
    TBorderStyle borderStyle_ = bsNone;
    QString caption_;
};

enum TBevelStyle { bsLowered, bsRaised };
enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };

class TvelmBevel : public QWidget {
public:
    explicit TvelmBevel(QWidget* parent = nullptr);

    void SetStyle(TBevelStyle style);
    TBevelStyle Style() const { return style_; }
    void SetShape(TBevelShape shape);
    TBevelShape Shape() const { return shape_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TBevelStyle style_ = bsLowered;
    TBevelShape shape_ = bsBox;
};
