// DrawText flags on QPainter, and gradients; see text_drawing.h.
#include "foundation/winutils/text_drawing.h"

#include "foundation/controls/drawing.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRect>

// Translates DrawText format bits into Qt text flags, then measures or paints text with them, and
// fills gradients. DrawTextWide calls QtTextFlags first, shortens the text if asked, and then
// either stores the measured size in the caller's rectangle or paints and reports a height. The
// bits are tested in a fixed order, so DT_CENTER wins over DT_RIGHT, and DT_SINGLELINE over
// DT_WORDBREAK.
int QtTextFlags(unsigned Format)
{
    int flags = 0;
    if (Format & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else if (Format & DT_RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    // Vertical placement applies to single lines only, as with DrawText.
    if ((Format & DT_SINGLELINE) && (Format & DT_VCENTER))
        flags |= Qt::AlignVCenter;
    else if ((Format & DT_SINGLELINE) && (Format & DT_BOTTOM))
        flags |= Qt::AlignBottom;
    else
        flags |= Qt::AlignTop;
    if (Format & DT_SINGLELINE)
        flags |= Qt::TextSingleLine;
    else if (Format & DT_WORDBREAK)
        flags |= Qt::TextWordWrap;
    if (Format & DT_EXPANDTABS)
        flags |= Qt::TextExpandTabs;
    if (Format & DT_NOCLIP)
        flags |= Qt::TextDontClip;
    flags |= (Format & DT_NOPREFIX) ? 0 : Qt::TextShowMnemonic;
    return flags;
}

int DrawTextWide(QPainter& Canvas, const QString& Text, QRect& Rect, unsigned Format)
{
    const int flags = QtTextFlags(Format);
    const QFontMetrics metrics(Canvas.font());
    QString text = Text;
    // Shortening comes before the DT_CALCRECT branch, so measuring sees the elided text too. The
    // mnemonic flag keeps a hidden "&" out of the width.
    if ((Format & DT_END_ELLIPSIS) && (Format & DT_SINGLELINE))
        text = metrics.elidedText(Text, Qt::ElideRight, Rect.width(), flags & Qt::TextShowMnemonic);
    if (Format & DT_CALCRECT) {
        // Without word wrap the trial rectangle is 1 << 20 wide, so its edge does not limit the
        // text. Alignment is removed because only the size is wanted.
        const QRect bounds = Canvas.boundingRect(
            QRect(Rect.left(), Rect.top(), (Format & DT_WORDBREAK) ? Rect.width() : 1 << 20, 1 << 20),
            flags & ~(Qt::AlignVCenter | Qt::AlignBottom | Qt::AlignHCenter | Qt::AlignRight), text);
        if (!(Format & DT_WORDBREAK) || (Format & DT_SINGLELINE))
            Rect.setWidth(bounds.width());
        Rect.setHeight(bounds.height());
        return bounds.height();
    }
    Canvas.save();
    Canvas.setBackgroundMode(Qt::TransparentMode);
    QRect drawn;
    // QRect::bottom() is the last row inside. With Rect.top() at 10 and drawn covering rows 40 to
    // 55, a bottom-aligned line returns 55 + 1 - 10 = 46, not 16.
    Canvas.drawText(Rect, flags, text, &drawn);
    Canvas.restore();
    // Placed lower than the top, the height counts from the rectangle's top.
    if ((Format & DT_SINGLELINE) && (Format & (DT_VCENTER | DT_BOTTOM)))
        return drawn.bottom() + 1 - Rect.top();
    return drawn.height();
}

void GradientRect(QPainter& Canvas, const QRect& Rect, TColor FromColor, bool Horizontal, TColor ToColor)
{
    // FillGradient's last argument has the opposite sense, hence the negation.
    FillGradient(Canvas, Rect, FromColor, ToColor, !Horizontal);
}
