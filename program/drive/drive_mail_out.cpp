// The driver's commands for handing messages to the rest of the program
// (see drive.h), on the open mail window. SUBJECTS is one or more subjects
// joined by "|", selected together (the first focused).
//   mailout contacts SUBJECTS   "Add Sender To Contacts..." (its questions
//                               answered as "answer" queues them, its folder
//                               chooser as "choosefolder" does)
//   mailout locate SUBJECT      "Locate Contact..." on that row
//   mailout marks               "MARK <subject> known=<0|1>" per row (rows
//                               whose contact lookup was not done read 0)
//   mailout contactswindow      "CONTACTSWINDOW section=<code> folder=<id>
//                               focused=<id> selected=<id,...>" of the open
//                               contacts window ("CONTACTSWINDOW none")
//   mailout print list|messages preview|print [SUBJECTS]  "Print Preview" or
//                               "Print" > "List of Mails..." or "Mail
//                               Messages..." (answer the preview with
//                               "preview", the print dialog with "printto")
//   mailout header on|off      "Show Message Header" set so; "MESSAGEHEADER on|off"
//   mailout printmarks on|off   the printed list puts "* " before known
//                               contacts' senders without the sender icons
//   mailout export list comma|tab PATH  "Export" > "List of Mails" with the
//                               save dialog's filter index left at 1 or 2
//                               and PATH chosen
//   mailout export messages text|eml PATH SUBJECTS  "Export" > "Mail
//                               Messages..." with the save dialog answered by
//                               PATH and that filter ("FILE: ..." is printed)
#include "program/drive/drive.h"
#include "program/drive/drive_mail_rows.h"

#include "app/datamodule/dm.h"
#include "app/navigator/item_roles.h"
#include "app/navigator/navigator_tree.h"
#include "app/sections/section_window.h"
#include "foundation/dialogs/file_dialog.h"
#include "sections/mail/window/mail_list_model.h"
#include "sections/mail/window/mails_form.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QTreeView>

namespace {

void runMailAction(TDriveContext& Context, TMailsForm& Window, QAction* Action)
{
    Window.UpdateMailActions();
    Context.Print(QStringLiteral("ACTION %1 %2").arg(Action->objectName(),
                                                   Action->isEnabled() ? QStringLiteral("enabled")
                                                                       : QStringLiteral("disabled")));
    if (Action->isEnabled())
        Action->trigger();
    QApplication::processEvents();
}

void printContactsWindow(TDriveContext& Context)
{
    TSectionWindow* window = AsSectionWindow(dm->SectionWindow(2));
    if (!window || !window->ItemList()) {
        Context.Print(QStringLiteral("CONTACTSWINDOW none"));
        return;
    }
    QAbstractItemView* list = window->ItemList();
    const TNavNode* node = window->NavigatorTree() ? window->NavigatorTree()->FocusedNode() : nullptr;
    QStringList selected;
    if (list->selectionModel())
        for (const QModelIndex& index : list->selectionModel()->selectedRows(0))
            selected << index.data(kItemIdRole).toString();
    Context.Print(QStringLiteral("CONTACTSWINDOW section=%1 folder=%2 focused=%3 selected=%4")
                      .arg(dm->CurrentSection())
                      .arg(node && node->Data() ? node->Data()->Id : -1)
                      .arg(list->currentIndex().isValid() ? list->currentIndex().data(kItemIdRole).toString()
                                                          : QStringLiteral("none"),
                           selected.join(QLatin1Char(','))));
}

}  // namespace

ZT_DRIVE_COMMAND(mailout)
{
    TMailsForm* window = MailsForm();
    if (!window || !dm)
        return Context.Fail(QStringLiteral("mailout: the mail window is not open"));
    const QStringList words = Argument.simplified().split(QLatin1Char(' '));
    const QString& verb = words.front();
    // The subjects from word From on, selected; False after the failure.
    auto select = [&](int From) {
        QString missing;
        const bool found = SelectMailSubjects(*window, words.mid(From).join(QLatin1Char(' ')), missing);
        if (!found)
            Context.Fail(QStringLiteral("mailout: no row \"%1\"").arg(missing));
        return found;
    };

    if (verb == QLatin1String("contacts") || verb == QLatin1String("locate")) {
        if (!select(1))
            return;
        runMailAction(Context, *window,
                      verb == QLatin1String("contacts") ? window->actAddSenderToContacts : window->actLocateContact);
    } else if (verb == QLatin1String("marks")) {
        for (const mail::TMailNodeData& row : window->ListModel()->Rows())
            Context.Print(QStringLiteral("MARK %1 known=%2").arg(row.Subject).arg(row.IsKnownContact ? 1 : 0));
    } else if (verb == QLatin1String("contactswindow")) {
        printContactsWindow(Context);
    } else if (verb == QLatin1String("header")) {
        // "Show Message Header" until it is as asked.
        if (dm->Options.MailPreviewMsgHeaderVisible != (words.value(1) == QLatin1String("on")))
            window->actMsgHdrVisible->trigger();
        Context.Print(QStringLiteral("MESSAGEHEADER %1").arg(dm->Options.MailPreviewMsgHeaderVisible ? "on" : "off"));
    } else if (verb == QLatin1String("printmarks")) {
        window->SetMarkKnownContactsWhenPrinting(words.value(1) == QLatin1String("on"));
    } else if (verb == QLatin1String("print")) {
        const bool list = words.value(1) == QLatin1String("list");
        const bool preview = words.value(2) == QLatin1String("preview");
        if ((!list && words.value(1) != QLatin1String("messages")) ||
            (!preview && words.value(2) != QLatin1String("print")))
            return Context.Fail(QStringLiteral("mailout print: list|messages preview|print [SUBJECTS]"));
        if (words.size() > 3 && !select(3))
            return;
        QAction* action = list ? (preview ? window->actPrintPreview : window->actPrint)
                               : (preview ? window->actPrintPreviewMessages : window->actPrintMessages);
        runMailAction(Context, *window, action);
    } else if (verb == QLatin1String("export") && words.value(1) == QLatin1String("list")) {
        if (words.value(2) != QLatin1String("comma") && words.value(2) != QLatin1String("tab"))
            return Context.Fail(QStringLiteral("mailout export list comma|tab PATH"));
        dm->sd.FilterIndex = words.value(2) == QLatin1String("tab") ? 2 : 1;
        Context.Files.push_back(words.mid(3).join(QLatin1Char(' ')));
        runMailAction(Context, *window, window->actExportList);
    } else if (verb == QLatin1String("export") && words.value(1) == QLatin1String("messages")) {
        const bool eml = words.value(2) == QLatin1String("eml");
        if ((!eml && words.value(2) != QLatin1String("text")) || words.size() < 5)
            return Context.Fail(QStringLiteral("mailout export messages text|eml PATH SUBJECTS"));
        if (!select(4))
            return;
        const QString path = words.value(3);
        // The save dialog answered here with the filter the user picks in it.
        TFileDialogPresenter before;
        before = SetFileDialogPresenter([&Context, path, eml](TFileDialog& Dialog) {
            Context.Print(QStringLiteral("FILE: %1|%2|%3").arg(Dialog.Title, path, Dialog.Filter));
            Dialog.FileName = path;
            Dialog.FilterIndex = eml ? 2 : 1;
            return true;
        });
        runMailAction(Context, *window, window->actExportMessages);
        SetFileDialogPresenter(before);
    } else {
        Context.Fail(QStringLiteral("mailout: unknown command \"%1\"").arg(verb));
    }
}
