// The painter of the message list's group header rows: every cell of the
// row filled with a vertical gradient from the face colour lightened by 16
// to the window colour under a one-pixel line in the shadow colour; in the
// grouping column an open or closed branch mark, the column's image, the
// group text in the link colour and the count text after it. Message rows
// are painted as any list row.
#pragma once

#include <QStyledItemDelegate>

#include <functional>

class TMailGroupHeaderDelegate : public QStyledItemDelegate {
public:
    explicit TMailGroupHeaderDelegate(QObject* Parent = nullptr) : QStyledItemDelegate(Parent) {}

    // Whether the group of the header at Row shows its rows.
    std::function<bool(int Row)> Expanded;
    // The grouping column, whose image the header shows.
    int GroupColumn = -1;
    // The width of the branch mark at the row's left edge (a click there
    // opens or closes the group).
    static constexpr int kBranchWidth = 18;

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
};
