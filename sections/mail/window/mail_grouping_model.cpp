// What the message list's model answers for a group header row: the group
// text in the grouping column (and, for the header painter, under its own
// roles with the count text), the link colour, regular weight, the images of
// the grouping column only, and the gradient the Part of the window paints.
#include "app/navigator/item_roles.h"
#include "foundation/controls/palette.h"
#include "sections/mail/window/mail_grouping.h"
#include "sections/mail/window/mail_list_model.h"

#include <QFont>
#include <QLinearGradient>

using namespace mail;

int TMailListModel::FindGroupRow(int Column, const QString& Text) const
{
    return mail::FindGroupRow(FRows, Column, Text, FContext);
}

QVariant TMailListModel::groupHeaderData(const TMailNodeData& Row, int RowIndex, int Column, int Role) const
{
    switch (Role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return Column == GroupColumn ? MailGroupText(Row, Column, FContext) : QString();
    case kGroupTextRole:
        return MailGroupText(Row, GroupColumn, FContext);
    case kGroupCountRole:
        return MailGroupCountText(GroupChildCount(FRows, RowIndex));
    case Qt::ForegroundRole:
        return ToQColor(ThemePalette.Hyperlink);
    case Qt::FontRole:
        return QFont();
    case Qt::DecorationRole:
        return Column == GroupColumn && Column != mcSubject ? decoration(Row, Column) : QVariant();
    case Qt::BackgroundRole: {
        const QColor face = ToQColor(ShiftColor(ThemePalette.BtnFace, 16));
        QLinearGradient gradient(0, 0, 0, 1);
        gradient.setCoordinateMode(QGradient::ObjectMode);
        gradient.setColorAt(0, face);
        gradient.setColorAt(1, ToQColor(ThemePalette.Window));
        return QBrush(gradient);
    }
    case kItemIdRole:
        return Row.Id;
    default:
        return {};
    }
}
