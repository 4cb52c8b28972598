// The lists' cell painting (see rating_bar_delegate.h).
#include "sections/finance/frame/rating_bar_delegate.h"

#include "foundation/controls/palette.h"
#include "sections/finance/frame/rating_bands.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

// Paints a list cell in layers: the model's background, then the rating bar in the rating column,
// then the text through the base class. The base paint calls initStyleOption, which removes the
// background brush so that this last pass does not cover the bar.
TRatingBarDelegate::TRatingBarDelegate(QObject* Parent, int RatingColumn, std::function<int(int Row)> RatingOf,
                                       std::function<QColor(int Rating)> BandColor)
    : QStyledItemDelegate(Parent), FRatingColumn(RatingColumn), FRatingOf(std::move(RatingOf)),
      FBandColor(std::move(BandColor))
{
}

void TRatingBarDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const
{
    const QVariant background = Index.data(Qt::BackgroundRole);
    // A selected cell skips this fill and leaves its background to the style's selection.
    if (background.canConvert<QColor>() && !(Option.state & QStyle::State_Selected))
        Painter->fillRect(Option.rect, background.value<QColor>());
    if (Index.column() == FRatingColumn && FRatingOf) {
        const int rating = FRatingOf(Index.row());
        const QRect bar = RatingBarRect(Option.rect, rating);
        if (!bar.isEmpty()) {
            const QColor band = FBandColor ? FBandColor(rating) : QColor(Qt::gray);
            // Pen, brush and render hint are changed below; restoring them keeps them out of the
            // text pass.
            Painter->save();
            Painter->setRenderHint(QPainter::Antialiasing, false);
            QPainterPath frame;
            // The half-pixel inset centres the one-pixel pen on the pixels of the bar's edge.
            frame.addRoundedRect(QRectF(bar).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
            QLinearGradient gradient(bar.topLeft(), bar.bottomLeft());
            const int lift = 16;
            // Each channel stops at 255, the most QColor accepts: 250 plus 16 becomes 255, not
            // 266.
            gradient.setColorAt(0, QColor(std::min(255, band.red() + lift), std::min(255, band.green() + lift),
                                          std::min(255, band.blue() + lift)));
            gradient.setColorAt(1, band);
            // The fill stays one pixel inside, leaving the edge to the frame drawn next.
            Painter->fillRect(bar.adjusted(1, 1, -1, -1), gradient);
            Painter->setPen(QPen(ToQColor(ThemePalette.BtnShadow), 1));
            Painter->setBrush(Qt::NoBrush);
            Painter->drawPath(frame);
            Painter->restore();
        }
    }
    QStyledItemDelegate::paint(Painter, Option, Index);
}

void TRatingBarDelegate::initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const
{
    QStyledItemDelegate::initStyleOption(Option, Index);
    // The base call has just set this brush from the model's background role, so it must be
    // cleared afterwards.
    Option->backgroundBrush = Qt::NoBrush;
}
