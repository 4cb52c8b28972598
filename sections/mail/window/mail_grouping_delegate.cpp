/*
 * Draws the message list's header rows cell by cell and leaves message rows to the base delegate.
 * A header cell gets its fill and top line first; only the cell in GroupColumn goes on to the
 * branch mark, image, group text and count, placed left to right from a running x. The two texts
 * come from the model through the kGroupTextRole and kGroupCountRole roles, so nothing here looks
 * at the rows themselves. Whether a group is open is asked from Expanded at paint time.
 */
#include "sections/mail/window/mail_grouping_delegate.h"

#include "app/navigator/item_roles.h"
#include "foundation/controls/palette.h"
#include "sections/mail/window/mail_grouping.h"

#include <QApplication>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>

namespace {

bool isHeader(const QModelIndex& Index) { return Index.data(kItemIdRole).toInt() == mail::kGroupHeaderId; }

}  // namespace

void TMailGroupHeaderDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option,
                                     const QModelIndex& Index) const
{
    if (!isHeader(Index)) {
        QStyledItemDelegate::paint(Painter, Option, Index);
        return;
    }
    Painter->save();
    const QRect rect = Option.rect;
    const bool selected = Option.state & QStyle::State_Selected;
    if (selected) {
        Painter->fillRect(rect, Option.palette.brush(QPalette::Highlight));
    } else {
        QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
        gradient.setColorAt(0, ToQColor(ShiftColor(ThemePalette.BtnFace, 16)));
        gradient.setColorAt(1, ToQColor(ThemePalette.Window));
        Painter->fillRect(rect, gradient);
    }
    Painter->setPen(ToQColor(ThemePalette.BtnShadow));
    Painter->drawLine(rect.topLeft(), rect.topRight());
    // The other cells of the row carry the fill only.
    if (Index.column() != GroupColumn) {
        // This early way out must undo the save() above too, or the painter's state stack would
        // stay one deeper after the cell.
        Painter->restore();
        return;
    }

    QStyleOption branch;
    branch.rect = QRect(rect.left(), rect.top(), kBranchWidth, rect.height());
    branch.palette = Option.palette;
    branch.state = QStyle::State_Children | QStyle::State_Item | QStyle::State_Enabled;
    // Without an Expanded callback the group is drawn open.
    if (!Expanded || Expanded(Index.row()))
        branch.state |= QStyle::State_Open;
    const QWidget* widget = Option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, Painter, widget);

    int x = rect.left() + kBranchWidth + 2;
    const QIcon icon =
        GroupColumn >= 0 ? Index.sibling(Index.row(), GroupColumn).data(Qt::DecorationRole).value<QIcon>() : QIcon();
    // Text starts 20 pixels in (18 for the mark and 2 of gap), or 40 when an image takes its 16
    // pixels and 4 of gap.
    if (!icon.isNull()) {
        icon.paint(Painter, QRect(x, rect.top() + (rect.height() - 16) / 2, 16, 16));
        x += 20;
    }
    const QString text = Index.data(mail::kGroupTextRole).toString();
    const QString count = Index.data(mail::kGroupCountRole).toString();
    QFont font = Option.font;
    font.setBold(false);
    Painter->setFont(font);
    const QRect textRect(x, rect.top(), std::max(0, rect.right() - x), rect.height());
    Painter->setPen(selected ? Option.palette.color(QPalette::HighlightedText) : ToQColor(ThemePalette.Hyperlink));
    QRect used;
    Painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text, &used);
    // The count follows the width the text really took; a group with an empty text, such as
    // messages without a flag marker, has no such width, so x is used.
    const int countLeft = (text.isEmpty() ? x : used.right()) + 8;
    Painter->setPen(selected ? Option.palette.color(QPalette::HighlightedText)
                             : Option.palette.color(QPalette::Text));
    Painter->drawText(QRect(countLeft, rect.top(), std::max(0, rect.right() - countLeft), rect.height()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, count);
    Painter->restore();
}

QSize TMailGroupHeaderDelegate::sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const
{
    QSize size = QStyledItemDelegate::sizeHint(Option, Index);
    // A header is taller than a message row: a base height of 18 with a font height of 16 gives
    // max(18, 20) + 6 = 26.
    if (isHeader(Index))
        size.setHeight(std::max(size.height(), Option.fontMetrics.height() + 4) + 6);
    return size;
}
