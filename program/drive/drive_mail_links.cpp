// The driver's command for the mail window's record tabs (see drive.h):
//   mailtabs              "MAILTABS tab=<position> first=<first position shown>
//                         page=<name> position=<0..3>
//                         panel=<w>x<h> strip=<w>x<h> tabs=<caption>|..."
//                         (hidden tabs in brackets), then "MAILCURRENT
//                         folder=<id> message=<id> focused=<row id>
//                         preview=<subject shown>"
//   mailtabs select N     the tab at position N chosen as a click does
//   mailtabs toggle N     "Show or Hide Record Tabs": item N of the menu
//                         (1 the first tab after "&Message")
//   mailtabs position N   "Record Tabs Position": 0 top, 1 bottom, 2 left,
//                         3 right
// Each prints the MAILTABS and MAILCURRENT lines afterwards. "Link to..."
// and "Import from Outlook..." are section actions (sectionaction), the
// links list is the links command's, a message link the link command's.
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "foundation/controls/tabset/tabset.h"
#include "sections/mail/window/mail_list_model.h"
#include "sections/mail/window/mails_form.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStackedWidget>
#include <QTreeView>

namespace {

QString sizeText(const QWidget* Widget)
{
    return QStringLiteral("%1x%2").arg(Widget->width()).arg(Widget->height());
}

void printMailTabs(TDriveContext& Context, TMailsForm& Window)
{
    QApplication::processEvents();
    QStringList captions;
    TTabCollection* tabs = Window.RecordTabs->TabItems();
    for (int i = 0; i < tabs->Count(); ++i)
        captions << (tabs->Items(i)->Visible() ? tabs->Items(i)->Caption()
                                               : QLatin1Char('[') + tabs->Items(i)->Caption() + QLatin1Char(']'));
    const QWidget* page = Window.RecordPages->currentWidget();
    Context.Print(QStringLiteral("MAILTABS tab=%1 first=%7 page=%2 position=%3 panel=%4 strip=%5 tabs=%6")
                      .arg(Window.RecordTabs->TabIndex())
                      .arg(page ? page->objectName() : QString())
                      .arg(Window.RecordTabsPosition())
                      .arg(sizeText(Window.PanelRecordTabs), sizeText(Window.RecordTabs),
                           captions.join(QLatin1Char('|')))
                      .arg(Window.RecordTabs->FirstIndex()));
    int folder = 0;
    if (TNavNode* node = Window.vstMailsTree->FocusedNode(); node && node->HasData())
        folder = node->Data()->Id;
    QString subject;
    for (const auto& [label, value] : Window.Preview().HeaderLines)
        if (label == QLatin1String("Subject:"))
            subject = value;
    int focused = 0;
    if (const mail::TMailNodeData* row = Window.ListModel()->RowAt(Window.vstMailsList->currentIndex()))
        focused = row->Id;
    Context.Print(QStringLiteral("MAILCURRENT folder=%1 message=%2 focused=%3 preview=%4")
                      .arg(folder)
                      .arg(dm ? dm->DatabaseState.CurrentMailID : -1)
                      .arg(focused)
                      .arg(subject));
}

} // namespace

ZT_DRIVE_COMMAND(mailtabs)
{
    TMailsForm* window = MailsForm();
    if (!window)
        return Context.Fail(QStringLiteral("mailtabs: the mail window is not open"));
    const QStringList words = Argument.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString verb = words.value(0);
    bool number = false;
    const int n = words.value(1).toInt(&number);
    if (verb.isEmpty()) {
    } else if (verb == QLatin1String("select") && number) {
        if (n < 0 || n >= window->RecordTabs->TabCount())
            return Context.Fail(QStringLiteral("mailtabs select: no tab at %1").arg(n));
        window->RecordTabs->SetTabIndex(n);
    } else if (verb == QLatin1String("toggle") && number) {
        // The menu as the pop-up builds it; its item is what the user clicks.
        emit window->SpTBXSubmenuItem7->aboutToShow();
        const QList<QAction*> items = window->SpTBXSubmenuItem7->actions();
        if (n < 1 || n > items.size() || items[n - 1]->isSeparator())
            return Context.Fail(QStringLiteral("mailtabs toggle: no item %1").arg(n));
        if (!items[n - 1]->isEnabled()) {
            Context.Print(QStringLiteral("MAILTABS item %1 disabled").arg(n));
        } else {
            items[n - 1]->trigger();
        }
    } else if (verb == QLatin1String("position") && number) {
        if (n < 0 || n > 3)
            return Context.Fail(QStringLiteral("mailtabs position: 0 to 3"));
        window->SetRecordTabsPosition(n);
    } else {
        return Context.Fail(QStringLiteral("mailtabs needs nothing, select N, toggle N or position N"));
    }
    printMailTabs(Context, *window);
}
