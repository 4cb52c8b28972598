// The "richview" command: the data module's rich-text popup menu over a
// read-only pane of the open windows, found by its object name (rveContact,
// rveTasksDet, rvMail, ...).
//
//   richview NAME menu [ITEM]      opens the menu on top-level item ITEM (0):
//                                  "RVMENU <item> enabled=<0|1> visible=<0|1> text=<caption>"
//                                  for each item, submenus' items as "<submenu>/<item>"
//   richview NAME select-all       selects the whole document
//   richview NAME select ITEM FROM TO   selects characters FROM..TO of top-level item ITEM
//   richview NAME run ACTION [ITEM]     opens the menu on ITEM and chooses ACTION (an
//                                  item's name); "RVRUN ACTION done|disabled|hidden",
//                                  then "CLIPBOARD <text>" (line breaks as "\n")
//   richview NAME export FILTER FILE    "Export as..." answered with FILE under
//                                  filter FILTER (1 to 6); "EXPORTED <file written>"
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/rich_view_menu.h"
#include "foundation/dialogs/file_dialog.h"
#include "platform/richtext/view/rich_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>

namespace {

RichView* findRichPane(const QString& Name)
{
    RichView* found = nullptr;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* view = dynamic_cast<RichView*>(widget); view && view->objectName() == Name) {
            if (view->isVisible())
                return view;
            found = view;
        }
    return found;
}

// Opens the menu over Pane on Item without showing it.
void openRichPaneMenu(RichView& Pane, int Item)
{
    const auto popup = dm->PopupRichViewMenu;
    dm->PopupRichViewMenu = [](QMenu*, const QPoint&) {};
    dm->OpenRichViewMenu(&Pane, RichViewItemPoint(Pane, Item));
    dm->PopupRichViewMenu = popup;
}

void printRichMenu(TDriveContext& Context, QMenu& Menu, const QString& Prefix)
{
    for (QAction* action : Menu.actions()) {
        if (action->isSeparator())
            continue;
        Context.Print(QStringLiteral("RVMENU %1%2 enabled=%3 visible=%4 text=%5")
                          .arg(Prefix, action->objectName())
                          .arg(int(action->isEnabled()))
                          .arg(int(action->isVisible()))
                          .arg(QString(action->text()).replace(QLatin1Char('\n'), QLatin1String("\\n"))));
        if (action->menu())
            printRichMenu(Context, *action->menu(), action->objectName() + QLatin1Char('/'));
    }
}

QAction* findRichMenuAction(QMenu& Menu, const QString& Name)
{
    for (QAction* action : Menu.actions()) {
        if (action->objectName() == Name && !action->menu())
            return action;
        if (action->menu())
            if (QAction* inner = findRichMenuAction(*action->menu(), Name))
                return inner;
    }
    return nullptr;
}

int richItemNumber(const QString& Text, bool* Ok)
{
    if (Text.isEmpty()) {
        *Ok = true;
        return 0;
    }
    return Text.toInt(Ok);
}

}  // namespace

ZT_DRIVE_COMMAND(richview)
{
    const QStringList words = Argument.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 2)
        return Context.Fail(QStringLiteral("richview needs a pane and menu|select-all|select|run|export"));
    if (!dm)
        return Context.Fail(QStringLiteral("richview: no data module"));
    RichView* pane = findRichPane(words[0]);
    if (!pane)
        return Context.Fail(QStringLiteral("richview: no rich-text pane named %1").arg(words[0]));
    const QString& verb = words[1];
    bool ok = false;
    if (verb == QLatin1String("menu")) {
        const int item = richItemNumber(words.value(2), &ok);
        if (!ok)
            return Context.Fail(QStringLiteral("richview menu takes an item number"));
        openRichPaneMenu(*pane, item);
        return printRichMenu(Context, *dm->RichViewMenu(), QString());
    }
    if (verb == QLatin1String("select-all")) {
        pane->selectAll();
        return Context.Print(QStringLiteral("RVSELECTED %1").arg(pane->selectedText().size()));
    }
    if (verb == QLatin1String("select")) {
        bool itemOk = false, fromOk = false, toOk = false;
        const int item = words.value(2).toInt(&itemOk), from = words.value(3).toInt(&fromOk),
                  to = words.value(4).toInt(&toOk);
        if (!itemOk || !fromOk || !toOk)
            return Context.Fail(QStringLiteral("richview select needs ITEM FROM TO"));
        if (!pane->selectRange(pane->document().items, item, from, item, to))
            return Context.Fail(QStringLiteral("richview select: no such place"));
        return Context.Print(QStringLiteral("RVSELECTED %1").arg(pane->selectedText()));
    }
    if (verb == QLatin1String("run")) {
        const int item = richItemNumber(words.value(3), &ok);
        if (words.size() < 3 || !ok)
            return Context.Fail(QStringLiteral("richview run needs an item name and takes an item number"));
        openRichPaneMenu(*pane, item);
        QAction* action = findRichMenuAction(*dm->RichViewMenu(), words[2]);
        if (!action)
            return Context.Fail(QStringLiteral("richview run: the menu has no item %1").arg(words[2]));
        if (!action->isVisible() || !action->isEnabled()) {
            Context.Print(QStringLiteral("RVRUN %1 %2").arg(words[2], action->isVisible() ? "disabled" : "hidden"));
            return;
        }
        action->trigger();
        Context.Print(QStringLiteral("RVRUN %1 done").arg(words[2]));
        QString copied = QApplication::clipboard()->text();
        copied.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        return Context.Print(QStringLiteral("CLIPBOARD %1").arg(copied));
    }
    if (verb == QLatin1String("export")) {
        const int filter = words.value(2).toInt(&ok);
        if (!ok || filter < 1 || filter > 6 || words.size() != 4)
            return Context.Fail(QStringLiteral("richview export needs a filter (1 to 6) and a file"));
        // The file answers the dialog the driver's way; its filter is set on top.
        Context.Files.push_back(words[3]);
        const size_t queued = Context.Files.size();
        const TFileDialogPresenter answer = SetFileDialogPresenter({});
        SetFileDialogPresenter([answer, filter](TFileDialog& Dialog) {
            if (!answer || !answer(Dialog))
                return false;
            Dialog.FilterIndex = filter;
            return true;
        });
        openRichPaneMenu(*pane, 0);
        dm->pmiExport->trigger();
        SetFileDialogPresenter(answer);
        if (Context.Files.size() == queued && !Context.Files.empty())
            Context.Files.pop_back();
        return Context.Print(QStringLiteral("EXPORTED %1").arg(dm->sd.FileName));
    }
    Context.Fail(QStringLiteral("richview: unknown verb %1").arg(verb));
}
