// The driver's commands for the mail list's views (see drive.h), on the
// open mail window, each going through the menu item or tab a user clicks.
// COLUMN is a column's caption ("From Sender") or number.
//   mailview group COLUMN|none  "Group Messages by" → that column ("Do Not
//                               Group" for none)
//   mailview sort COLUMN|ascending|descending  "Sort Messages by" → that item
//   mailview filter N           "Filter Messages by" → the item of tab N
//   mailview tab N              a click on the date filter tab N
//   mailview groupmenu          "GROUPITEM caption checked" per item
//   mailview sortmenu           "SORTITEM caption checked" per item ("More..."
//                               items prefixed "More.../")
//   mailview toggle ROW         the group header at list row ROW opened or closed
//   mailview rows               per list row: "GROUP text | count | open|closed"
//                               or "ROW subject | text of the grouping column |
//                               shown|hidden"; then "COLUMNS" with the visual
//                               order of the visible columns' captions
//   mailview listwidth N        the list area N pixels wide (the splitter
//                               between the list and the preview moved)
//   mailview headerrects        "HEADERRECT x y width height" per header row
//                               on screen, in the coordinates of the list's
//                               top-level window (the screenshot's)
//   mailview marks              "MARK subject image" per row (the sender mark
//                               image of "From Sender", -1 none)
//   mailview info               "FILTERINFO shown|hidden tab label" and
//                               "FILTERBOUNDS from to" (none for "ALL")
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "foundation/controls/tabset/tabset.h"
#include "base/datetime/datetime_format.h"
#include "sections/mail/window/mail_grouping.h"
#include "sections/mail/window/mail_list_model.h"
#include "sections/mail/window/mails_form.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTreeView>

namespace {

int columnOf(const QString& Text)
{
    bool number = false;
    const int column = Text.toInt(&number);
    if (number)
        return column;
    for (int n = 0; n < mail::kMailColumnCount; ++n)
        if (mail::MailColumnCaption(n).compare(Text, Qt::CaseInsensitive) == 0)
            return n;
    return -2;
}

// The item of Menu (or of its submenus) whose data is Tag.
QAction* menuItem(QMenu* Menu, int Tag)
{
    for (QAction* item : Menu->actions()) {
        if (item->menu())
            if (QAction* inner = menuItem(item->menu(), Tag))
                return inner;
        if (!item->isSeparator() && item->data().isValid() && item->data().toInt() == Tag)
            return item;
    }
    return nullptr;
}

void listMenu(TDriveContext& Context, QMenu* Menu, const QString& Kind, const QString& Prefix)
{
    for (QAction* item : Menu->actions()) {
        if (item->isSeparator())
            continue;
        if (item->menu()) {
            item->menu()->aboutToShow();
            listMenu(Context, item->menu(), Kind, Prefix + item->text() + QLatin1Char('/'));
            continue;
        }
        Context.Print(QStringLiteral("%1 %2%3 %4").arg(Kind, Prefix, item->text(), item->isChecked() ? "1" : "0"));
    }
}

bool chooseMenuItem(TDriveContext& Context, QMenu* Menu, int Tag)
{
    Menu->aboutToShow();
    QAction* item = menuItem(Menu, Tag);
    if (!item) {
        Context.Fail(QStringLiteral("mailview: no item %1 in \"%2\"").arg(Tag).arg(Menu->title()));
        return false;
    }
    item->trigger();
    QApplication::processEvents();
    return true;
}

QString moment(TDateTime Value) { return QString::fromStdString(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", Value)); }

}  // namespace

ZT_DRIVE_COMMAND(mailview)
{
    TMailsForm* window = MailsForm();
    if (!window || !dm)
        return Context.Fail(QStringLiteral("mailview: the mail window is not open"));
    const QStringList words = Argument.trimmed().split(QLatin1Char(' '));
    const QString verb = words.value(0);
    const QString rest = words.mid(1).join(QLatin1Char(' ')).trimmed();
    TMailListModel* model = window->ListModel();

    if (verb == QLatin1String("group")) {
        const int column = rest == QLatin1String("none") ? -1 : columnOf(rest);
        if (column < -1)
            return Context.Fail(QStringLiteral("mailview group: no column \"%1\"").arg(rest));
        chooseMenuItem(Context, window->smGroupBy, column);
    } else if (verb == QLatin1String("sort")) {
        const int tag = rest == QLatin1String("ascending")    ? -1
                        : rest == QLatin1String("descending") ? -2
                                                              : columnOf(rest);
        if (tag < -2)
            return Context.Fail(QStringLiteral("mailview sort: no column \"%1\"").arg(rest));
        chooseMenuItem(Context, window->smSortBy, tag);
    } else if (verb == QLatin1String("filter")) {
        chooseMenuItem(Context, window->smFilterBy, rest.toInt());
    } else if (verb == QLatin1String("tab")) {
        window->FilterJumpBar->SetTabIndex(rest.toInt());
        QApplication::processEvents();
    } else if (verb == QLatin1String("groupmenu")) {
        window->smGroupBy->aboutToShow();
        listMenu(Context, window->smGroupBy, QStringLiteral("GROUPITEM"), {});
    } else if (verb == QLatin1String("sortmenu")) {
        window->smSortBy->aboutToShow();
        listMenu(Context, window->smSortBy, QStringLiteral("SORTITEM"), {});
    } else if (verb == QLatin1String("toggle")) {
        const int row = rest.toInt();
        window->SetGroupExpanded(row, !window->GroupExpanded(row));
        QApplication::processEvents();
    } else if (verb == QLatin1String("rows")) {
        const int group = window->GroupByColumn();
        for (int row = 0; row < model->Count(); ++row) {
            const mail::TMailNodeData& data = *model->RowAt(row);
            if (mail::IsGroupHeader(data)) {
                Context.Print(QStringLiteral("GROUP %1 | %2 | %3")
                                  .arg(model->index(row, 0).data(mail::kGroupTextRole).toString(),
                                       model->index(row, 0).data(mail::kGroupCountRole).toString(),
                                       window->GroupExpanded(row) ? QStringLiteral("open") : QStringLiteral("closed")));
                continue;
            }
            const QString text = group >= 0 ? model->index(row, group).data(Qt::ToolTipRole).toString() : QString();
            Context.Print(QStringLiteral("ROW %1 | %2 | %3")
                              .arg(data.Subject, text,
                                   window->vstMailsList->isRowHidden(row, {}) ? QStringLiteral("hidden")
                                                                              : QStringLiteral("shown")));
        }
        QStringList columns;
        QHeaderView* header = window->vstMailsList->header();
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (!header->isSectionHidden(logical))
                columns << mail::MailColumnCaption(logical);
        }
        Context.Print(QStringLiteral("COLUMNS ") + columns.join(QLatin1String(", ")));
    } else if (verb == QLatin1String("listwidth")) {
        const QList<int> sizes = window->SplitterMailsDet->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        const int width = std::clamp(rest.toInt(), 0, total);
        window->SplitterMailsDet->setSizes({width, total - width});
        QApplication::processEvents();
    } else if (verb == QLatin1String("headerrects")) {
        QTreeView* list = window->vstMailsList;
        for (int row = 0; row < model->Count(); ++row) {
            if (!mail::IsGroupHeader(*model->RowAt(row)))
                continue;
            const QRect rect = list->visualRect(model->index(row, list->header()->logicalIndex(0)));
            if (!rect.isValid() || !list->viewport()->rect().intersects(rect))
                continue;
            const QPoint at = list->viewport()->mapTo(list->window(), QPoint(0, rect.top()));
            Context.Print(QStringLiteral("HEADERRECT %1 %2 %3 %4")
                              .arg(at.x())
                              .arg(at.y())
                              .arg(list->viewport()->width())
                              .arg(rect.height()));
        }
    } else if (verb == QLatin1String("marks")) {
        for (int row = 0; row < model->Count(); ++row) {
            mail::TMailNodeData& data = *model->RowAt(row);
            if (mail::IsGroupHeader(data))
                continue;
            const int image = model->SenderMarkImage ? model->SenderMarkImage(data) : -1;
            Context.Print(QStringLiteral("MARK %1 %2").arg(data.Subject).arg(image));
        }
    } else if (verb == QLatin1String("info")) {
        Context.Print(QStringLiteral("FILTERINFO %1 %2 %3")
                          .arg(window->PanelFilterInfo->isVisibleTo(window) ? "shown" : "hidden")
                          .arg(window->DateFilterIndex())
                          .arg(window->LabelFilter->text()));
        mail::TDateBounds bounds;
        if (window->DateFilterBounds(bounds))
            Context.Print(QStringLiteral("FILTERBOUNDS %1 %2").arg(moment(bounds.From), moment(bounds.To)));
        else
            Context.Print(QStringLiteral("FILTERBOUNDS none"));
    } else {
        Context.Fail(QStringLiteral("mailview: unknown command \"%1\"").arg(verb));
    }
}
