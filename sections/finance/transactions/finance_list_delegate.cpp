// The transaction list's painting (see finance_list_delegate.h).
#include "sections/finance/transactions/finance_list_delegate.h"

#include "app/navigator/item_roles.h"
#include "foundation/controls/palette.h"
#include "sections/finance/transactions/finance_list_model.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

// Paints the list in layers over the rating bar delegate: an unselected group row first gets its
// gradient and top line, the base then draws the cell, and the row count from the model goes last
// into the room left beside the text. The base's importance callback is handed just an int, so
// paint passes it the cell through FPainting.
TFinanceListDelegate::TFinanceListDelegate(QObject* Parent, TFinanceListModel* Model,
                                           std::function<QColor(int Importance)> BandColor)
    : TRatingBarDelegate(
          Parent, kFinanceImportanceColumn,
          [this](int) {
              // FModel is set after the base is constructed, so this may run only later, from
              // within paint, while FPainting holds the cell.
              const TFinanceListNode* node = FModel->NodeOf(FPainting);
              return node ? node->Importance : -1;
          },
          std::move(BandColor)),
      FModel(Model)
{
}

QString TFinanceListDelegate::displayText(const QVariant& Value, const QLocale& Locale) const
{
    const QString text = TRatingBarDelegate::displayText(Value, Locale);
    return text.isEmpty() ? text : text + QLatin1Char(' ');
}

void TFinanceListDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const
{
    const TFinanceListNode* node = FModel->NodeOf(Index);
    const bool selected = Option.state & QStyle::State_Selected;
    if (node && node->IsGroup() && !selected && Index.column() != kFinanceImportanceColumn) {
        const QRect r = Option.rect;
        QLinearGradient gradient(r.topLeft(), r.bottomLeft());
        gradient.setColorAt(0, ToQColor(ShiftColor(ThemePalette.BtnFace, 16)));
        gradient.setColorAt(1, ToQColor(ThemePalette.Window));
        Painter->fillRect(r, gradient);
        Painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), ToQColor(ThemePalette.BtnShadow));
    }
    // Held only across the base call and cleared after it, so that no index is kept past a model
    // reset.
    FPainting = Index;
    TRatingBarDelegate::paint(Painter, Option, Index);
    FPainting = QModelIndex();
    const QString extra = Index.data(kStaticTextRole).toString();
    if (extra.isEmpty())
        return;
    // The static text follows the cell's own text.
    QStyleOptionViewItem option = Option;
    initStyleOption(&option, Index);
    const int used = option.icon.isNull() ? 0 : option.decorationSize.width() + 4;
    const int textWidth = QFontMetrics(option.font).horizontalAdvance(option.text);
    // With an icon 16 pixels wide and a text of 100, used is 20 and the count starts 126 pixels
    // in.
    QRect room = option.rect.adjusted(used + textWidth + 6, 0, 0, 0);
    if (room.width() <= 0)
        return;
    Painter->save();
    Painter->setPen(selected ? option.palette.color(QPalette::HighlightedText) : QColor(0, 0, 128));
    Painter->drawText(room, int(Qt::AlignLeft | Qt::AlignVCenter), extra);
    Painter->restore();
}
