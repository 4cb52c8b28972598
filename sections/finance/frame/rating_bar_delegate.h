// The painting of the item-section lists: each cell's background from the
// model's background role (the item colour, else the window colour darkened
// by 8 on odd rows), and in the rating column the rating bar (rating_bands.h):
// a rounded frame (corner 3, one-pixel pen in the shadow colour) and inside
// it a vertical gradient from the band colour lightened by 16 to the band
// colour, whether or not the text follows the bands. The text is drawn
// over it as the model gives it.
#pragma once

#include <QStyledItemDelegate>

#include <functional>

class TRatingBarDelegate : public QStyledItemDelegate {
public:
    // RatingOf answers the rating of a row (-1 none); BandColor its colour.
    TRatingBarDelegate(QObject* Parent, int RatingColumn, std::function<int(int Row)> RatingOf,
                       std::function<QColor(int Rating)> BandColor);

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;

protected:
    // The background is painted before the bar, so the text pass leaves it.
    void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override;

private:
    int FRatingColumn;
    std::function<int(int)> FRatingOf;
    std::function<QColor(int)> FBandColor;
};
