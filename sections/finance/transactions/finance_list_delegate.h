// The painting of the finance window's transaction list, over the lists'
// rating bar (rating_bar_delegate.h): the importance bar in the band
// colours in column 10 of every row, a group row's background a vertical
// gradient from the face colour lightened by 16 to the window colour with a
// one-pixel line in the shadow colour along its top (in the other columns),
// a row's own colour, and after a group row's text its number of rows in
// navy. Bold group rows and negative amounts in the alert colour come from
// the model (finance_list_model.h); a selected row's text takes the
// selection's text colour.
#pragma once

#include "sections/finance/frame/rating_bar_delegate.h"

#include <QPersistentModelIndex>

#include <functional>

class TFinanceListModel;

class TFinanceListDelegate : public TRatingBarDelegate {
public:
    TFinanceListDelegate(QObject* Parent, TFinanceListModel* Model, std::function<QColor(int Importance)> BandColor);

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
    // A shown text keeps a blank after it, clear of the next column.
    QString displayText(const QVariant& Value, const QLocale& Locale) const override;

private:
    TFinanceListModel* FModel;
    // The cell being painted: the bar asks its row's importance.
    mutable QModelIndex FPainting;
};
