// The driver's related-links command (see drive.h), on the current
// section window's "Related Links" list:
//   links                 one line per header ("HEADER <caption> (n) <url>")
//                         and row ("  ROW <name> | <details> | <date> <url>")
//   links show            the list's page brought to the front
//   links add TYPE ID     a link from the current item to item ID of link
//                         type TYPE, then every list refreshed
//   links files P1|P2...  the paths linked to the current item as a drop does
//   links drop P1|P2...   the files dragged from the desktop and dropped on the list
//   links locate|open|remove H R   row R (0 first; -1 the header itself) of
//                         header H focused and that menu command run
// Each command but the first prints the list afterwards.
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "app/links/related_links_list.h"
#include "app/sections/section_window.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/forms/section/base_sub_form.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>
#include <QStackedLayout>
#include <QStringList>

namespace {

TRelatedLinksList* currentLinksList()
{
    if (!dm)
        return nullptr;
    TSectionWindow* window = AsSectionWindow(dm->SectionWindow(dm->CurrentSection()));
    return window ? window->RelatedLinksList() : nullptr;
}

void printLinks(TDriveContext& Context, TRelatedLinksList& List)
{
    for (int h = 0; h < List.HeaderCount(); ++h) {
        const TRelatedLinkData& header = *List.Header(h);
        QString count = TRelatedLinksList::StaticText(header);
        Context.Print(QStringLiteral("HEADER %1%2 <%3>%4")
                          .arg(header.Title, count.isEmpty() ? QString() : QLatin1Char(' ') + count, header.URL,
                               List.IsHeaderExpanded(h) ? QString() : QStringLiteral(" collapsed")));
        for (int r = 0; r < List.RowCount(h); ++r) {
            const TRelatedLinkData& row = *List.Row(h, r);
            Context.Print(QStringLiteral("  ROW %1 | %2 | %3 <%4>")
                              .arg(List.CellText(row, 0), List.CellText(row, 1), List.CellText(row, 2), row.URL));
        }
    }
    Context.Print(QStringLiteral("LINKS %1 headers").arg(List.HeaderCount()));
}

// "Related Links", also as the mail window's "All Related Links" and with
// the count some windows show behind it.
bool isRelatedLinksCaption(QString Caption)
{
    Caption.remove(QLatin1Char('&'));
    Caption.remove(QRegularExpression(QStringLiteral(" \\(\\d+\\)$")));
    return Caption == QLatin1String("Related Links") || Caption == QLatin1String("All Related Links");
}

// The window's record tab of the related links is chosen, and every page
// of a stack on the way up to the window shows the list.
void bringListForward(TRelatedLinksList& List)
{
    if (auto* tabs = List.window()->findChild<TvelmTabset*>(QStringLiteral("RecordTabs")))
        for (int position = 0; position < tabs->TabCount(); ++position)
            if (isRelatedLinksCaption(tabs->DisplayText(position)))
                tabs->SetTabIndex(position);
    for (QWidget* page = &List; page && page->parentWidget(); page = page->parentWidget())
        if (auto* stack = qobject_cast<QStackedLayout*>(page->parentWidget()->layout()))
            stack->setCurrentWidget(page);
}

} // namespace

ZT_DRIVE_COMMAND(links)
{
    TRelatedLinksList* list = currentLinksList();
    if (!list)
        return Context.Fail(QStringLiteral("the current section shows no related links"));
    const QStringList words = Argument.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString command = words.value(0);
    if (command == QLatin1String("show")) {
        bringListForward(*list);
    } else if (command == QLatin1String("add") && words.size() == 3) {
        int fromType = 0, fromId = 0;
        if (dm->GetCurrentLinkTarget(fromType, fromId) == 0)
            return Context.Fail(QStringLiteral("the current section has no current item"));
        if (!dm->AddLinkRecord(fromType, fromId, words[2].toInt(), words[1].toInt()))
            return Context.Fail(QStringLiteral("the link was not stored"));
        dm->RefreshAllRelatedLinks();
    } else if (command == QLatin1String("drop") && words.size() >= 2) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& path : Argument.mid(Argument.indexOf(QLatin1Char(' ')) + 1).split(QLatin1Char('|')))
            urls << QUrl::fromLocalFile(path);
        mime.setUrls(urls);
        const QPoint at = list->viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &drop);
        if (!(list = currentLinksList()))
            return Context.Fail(QStringLiteral("the current section shows no related links"));
    } else if (command == QLatin1String("files") && words.size() >= 2) {
        dm->LinkFilesToCurrentItem(Argument.mid(Argument.indexOf(QLatin1Char(' ')) + 1).split(QLatin1Char('|')));
    } else if ((command == QLatin1String("locate") || command == QLatin1String("open") ||
                command == QLatin1String("remove")) &&
               words.size() == 3) {
        const int header = words[1].toInt(), row = words[2].toInt();
        if (header < 0 || header >= list->HeaderCount() || row < -1 || row >= list->RowCount(header))
            return Context.Fail(QStringLiteral("no such row of the related links"));
        const QModelIndex headerIndex = list->model()->index(header, 0);
        list->setCurrentIndex(row < 0 ? headerIndex : list->model()->index(row, 0, headerIndex));
        dm->pmLinksListPopup(list);
        const int tag = command == QLatin1String("locate") ? 0 : command == QLatin1String("open") ? 1 : 2;
        const QAction* item = tag == 0 ? dm->tbiLocateGoSelectedItem : tag == 1 ? dm->tbiOpenSelectedItem : dm->tbiRemovelink;
        if (!item->isEnabled()) {
            Context.Print(QStringLiteral("LINKS command disabled"));
            return;
        }
        dm->tbiOpenSelectedItemClick(tag);
        if (!(list = currentLinksList()))
            return Context.Print(QStringLiteral("LINKS section %1").arg(dm->CurrentSection()));
    } else if (!command.isEmpty()) {
        return Context.Fail(QStringLiteral("links needs show, add TYPE ID, files PATHS, drop PATHS, locate|open|remove H R"));
    }
    printLinks(Context, *list);
}
