// TvelmEdit: the library's single-line text edit. A QLineEdit in the palette's
// window colour with the themed sunken two-pixel frame, a text alignment and
// typed access to its text (whole number, real, date, string). The typed
// setters leave text and caret alone when the value is already the same.
// TvelmComboBox (velm_combo_box.h) builds on it.
#pragma once

#include "foundation/controls/palette.h"
#include "foundation/controls/panel.h"
#include "base/datetime/datetime.h"

#include <QLineEdit>

class TvelmEdit : public QLineEdit {
public:
    explicit TvelmEdit(QWidget* parent = nullptr);

    // The background colour (the palette's Window at creation).
    void SetColor(TColor Value);
    TColor Color() const { return FColor; }

    void SetTextAlign(TAlignment Value);
    TAlignment TextAlign() const { return FTextAlign; }

    // bsSingle (at creation) keeps two pixels round the text for the frame;
    // bsNone paints no frame.
    void SetBorderStyle(TBorderStyle Value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }

    // The text as a whole number (0 when it is none, see EditTextToInteger).
    int asinteger() const;
    void setAsinteger(int Value);
    // The text as a real (0 when it is none), written by FloatToEditText.
    double asfloat() const;
    void setAsfloat(double Value);
    // The text as a date in the user's short date format (0 when unreadable).
    TDateTime asdate() const;
    void setAsdate(TDateTime Value);
    QString asstring() const { return text(); }
    void setAsstring(const QString& Value);

protected:
    // Paints the frame on Rect, the whole control (grown by 2 pixels when the
    // border style is none, so nothing shows).
    virtual void PaintBorder(QPainter& Canvas, const QRect& Rect);

    void paintEvent(QPaintEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Room the frame and the subclasses keep free at the right of the text.
    void SetRightTextMargin(int Margin);

private:
    void applyMargins();

    TColor FColor;
    TAlignment FTextAlign = taLeftJustify;
    TBorderStyle FBorderStyle = bsSingle;
    int FRightMargin = 0;
};
