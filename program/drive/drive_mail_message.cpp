// The driver's commands of the message window on stored messages (see
// drive.h); "message open" and "message forward" act on the mail window's
// row, the rest on the message window they opened last:
//   message compose         "Compose Mail Message" of the data module
//   message open ID         the row of message ID selected in the mail window
//                           (its folder shown) and "Open Message";
//                           "MESSAGE caption mode=N"
//   message forward ID      the row selected and the list's "Forward"
//   message reply|forwardwindow  the window's "Reply" or "Forward"; the new
//                           window is taken: "MESSAGE caption mode=N x,y"
//   message delete|spam|move  the window's command (its question answered
//                           by "answer", the folder by "choosefolder");
//                           "MESSAGE moved|not moved"
//   message print|preview   "Print Message..." or "Print Preview..." (the
//                           answers of "printto" and "preview" apply)
//   message attachment N    the N-th row (from 1) of the attachments list
//                           chosen: "ATTACHMENT name picture=0|1 folder=PATH"
//   message templates on|off  "Show/Hide Templates" as asked
//   message template SUBJECT  the template of that subject chosen in the
//                           templates tree: "TEMPLATE subject|to|cc"
//   message insert|replace  "Insert Template Content" or "Replace Whole
//                           Message with Template Content"
//   message state           "FIELD name text" per row, "TAB caption" per
//                           tab, "MODE n readonly=0|1", "STATUS text",
//                           "TREE caption" per node of the templates tree
//   message to TEXT         the To field's text
//   message send            "Send Message Now..." (waiting for the send)
//   message shot NAME       the window's picture ("SCREENSHOT path")
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "app/folders/nav_node_data.h"
#include "app/navigator/navigator_tree.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/tabset/tabset.h"
#include "platform/richtext/document/document_text.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_store.h"
#include "sections/mail/window/mail_msg_form.h"
#include "sections/mail/window/mails_form.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTextEdit>
#include <QThread>
#include <QTreeWidget>

namespace {

QPointer<TMailMsgForm>& messageWindow()
{
    static QPointer<TMailMsgForm> window;
    return window;
}

// The newest message window that was not open before.
TMailMsgForm* newMessageWindow(const QList<QWidget*>& Before)
{
    TMailMsgForm* found = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<TMailMsgForm*>(widget); window && window->isVisible() && !Before.contains(window))
            found = window;
    return found;
}

void printWindow(TDriveContext& Context, TMailMsgForm& Window, bool Place)
{
    QString line = QStringLiteral("MESSAGE %1 mode=%2").arg(Window.windowTitle()).arg(Window.Mode());
    if (Place)
        line += QStringLiteral(" %1,%2").arg(Window.x()).arg(Window.y());
    Context.Print(line);
}

bool selectListRow(TMailsForm& Mails, int Id)
{
    mail::TStoredMessage row;
    if (!dm || !mail::ReadStoredMessage(*dm, Id, row))
        return false;
    if (!Mails.SelectMessage(Id)) {
        dm->SelectNodeById(Mails.vstMailsTree, row.FolderId);
        QApplication::processEvents();
    }
    return Mails.SelectMessage(Id);
}

void waitForSending()
{
    mail::TdmMail* slice = dm ? mail::MailOf(*dm) : nullptr;
    QDeadlineTimer deadline(60000);
    while (slice && slice->MailSendRunning.load() && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

void printTree(TDriveContext& Context, TNavigatorTree& Tree)
{
    WalkNavigatorNodes(Tree, false, [&Context](TNavNode* Node) {
        if (const TNavNodeData* data = Node->Data())
            Context.Print(QStringLiteral("TREE %1%2").arg(QString(Node->Depth() * 2, QLatin1Char(' ')), data->Name));
        return false;
    });
}

}  // namespace

ZT_DRIVE_COMMAND(message)
{
    if (!dm)
        return Context.Fail(QStringLiteral("message: no data module"));
    const QString trimmed = Argument.trimmed();
    const QString verb = trimmed.section(QLatin1Char(' '), 0, 0);
    const QString rest = trimmed.section(QLatin1Char(' '), 1).trimmed();
    QList<QWidget*> before = QApplication::topLevelWidgets();
    if (verb == QLatin1String("compose")) {
        messageWindow() = dynamic_cast<TMailMsgForm*>(dm->actAddMailExecute());
        QApplication::processEvents();
        if (!messageWindow())
            return Context.Fail(QStringLiteral("message compose: no message window opened"));
        printWindow(Context, *messageWindow(), false);
        return;
    }
    if (verb == QLatin1String("open") || verb == QLatin1String("forward")) {
        TMailsForm* mails = MailsForm();
        if (!mails)
            return Context.Fail(QStringLiteral("message %1: the mail window is not open").arg(verb));
        if (!selectListRow(*mails, rest.toInt()))
            return Context.Fail(QStringLiteral("message %1: no row of message %2").arg(verb, rest));
        (verb == QLatin1String("open") ? mails->actOpenMail : mails->actForwardMail)->trigger();
        QApplication::processEvents();
        messageWindow() = newMessageWindow(before);
        if (!messageWindow())
            return Context.Fail(QStringLiteral("message %1: no message window opened").arg(verb));
        printWindow(Context, *messageWindow(), false);
        return;
    }
    TMailMsgForm* window = messageWindow();
    if (!window)
        return Context.Fail(QStringLiteral("message %1: no message window is open").arg(verb));
    if (verb == QLatin1String("reply") || verb == QLatin1String("forwardwindow")) {
        TMailMsgForm* opened =
            verb == QLatin1String("reply") ? window->actReplyToSenderExecute() : window->actForwardExecute();
        QApplication::processEvents();
        if (!opened)
            return Context.Fail(QStringLiteral("message %1: nothing opened").arg(verb));
        printWindow(Context, *window, true);
        messageWindow() = opened;
        printWindow(Context, *opened, true);
    } else if (verb == QLatin1String("delete") || verb == QLatin1String("spam") || verb == QLatin1String("move")) {
        const bool moved = verb == QLatin1String("delete") ? window->actDeleteMessageExecute()
                           : verb == QLatin1String("spam") ? window->actMoveToSpamExecute()
                                                           : window->actMoveToFolderExecute();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Context.Print(moved ? QStringLiteral("MESSAGE moved") : QStringLiteral("MESSAGE not moved"));
    } else if (verb == QLatin1String("print") || verb == QLatin1String("preview")) {
        (verb == QLatin1String("print") ? window->actPrintMessage : window->actPrintPreviewMessage)->trigger();
        QApplication::processEvents();
        Context.Print(QStringLiteral("MESSAGE ") + verb + QStringLiteral(" done"));
    } else if (verb == QLatin1String("attachment")) {
        QTreeWidgetItem* row = window->vstAttachments->topLevelItem(rest.toInt() - 1);
        if (!row)
            return Context.Fail(QStringLiteral("message attachment: no row %1").arg(rest));
        window->RecordTabs->SetTabIndex(1);
        QApplication::processEvents();
        window->vstAttachments->setCurrentItem(row);
        QApplication::processEvents();
        Context.Print(QStringLiteral("ATTACHMENT %1 picture=%2 folder=%3")
                          .arg(row->text(1))
                          .arg(window->AttachmentImg->pixmap().isNull() ? 0 : 1)
                          .arg(window->AttachmentFolders().value(window->AttachmentFolders().size() - 1)));
    } else if (verb == QLatin1String("templates")) {
        window->SetShowTemplates(rest == QLatin1String("on"));
        QApplication::processEvents();
        Context.Print(QStringLiteral("TEMPLATES %1").arg(window->PanelTemplates->isVisible() ? "shown" : "hidden"));
    } else if (verb == QLatin1String("template")) {
        TNavNode* found = WalkNavigatorNodes(*window->vst, true, [&rest](TNavNode* Node) {
            return Node->Data() && Node->Data()->FolderType == 1400 && Node->Data()->Name == rest;
        });
        if (!found)
            return Context.Fail(QStringLiteral("message template: no template \"%1\"").arg(rest));
        window->vst->FocusAndSelect(found);
        QApplication::processEvents();
        Context.Print(QStringLiteral("TEMPLATE %1|%2|%3")
                          .arg(window->FTemplateSubject, window->FTemplateTo, window->FTemplateCC));
    } else if (verb == QLatin1String("insert") || verb == QLatin1String("replace")) {
        (verb == QLatin1String("insert") ? window->actApplyTemplate : window->actReplaceMsgWithTemplate)->trigger();
        QApplication::processEvents();
        Context.Print(QStringLiteral("BODY ") + window->BodyText().simplified());
    } else if (verb == QLatin1String("state")) {
        Context.Print(QStringLiteral("FIELD from ") + window->edFrom->text());
        Context.Print(QStringLiteral("FIELD to ") + window->edTo->toPlainText());
        Context.Print(QStringLiteral("FIELD cc ") + window->edCC->text());
        Context.Print(QStringLiteral("FIELD subject ") + window->edSubject->text());
        for (int i = 0; i < window->RecordTabs->TabItems()->Count(); ++i)
            Context.Print(QStringLiteral("TAB ") + window->RecordTabs->TabItems()->Items(i)->Caption());
        Context.Print(QStringLiteral("MODE %1 readonly=%2").arg(window->Mode()).arg(window->edSubject->isReadOnly()));
        Context.Print(QStringLiteral("STATUS ") + window->sbLabel3->text());
        if (window->PanelTemplates->isVisible())
            printTree(Context, *window->vst);
    } else if (verb == QLatin1String("to")) {
        window->SetRecipients(rest);
        Context.Print(QStringLiteral("FIELD to ") + rest);
    } else if (verb == QLatin1String("send")) {
        QPointer<TMailMsgForm> alive(window);
        const bool stored = window->actSendNowExecute();
        if (stored)
            waitForSending();
        Context.Print(stored ? QStringLiteral("MESSAGE sent") : QStringLiteral("MESSAGE not sent"));
    } else if (verb == QLatin1String("shot")) {
        if (rest.isEmpty() || rest.contains(QLatin1Char('/')))
            return Context.Fail(QStringLiteral("message shot needs a plain name"));
        QString folder = qEnvironmentVariable("ZENTAVO_SCREENSHOTS");
        if (folder.isEmpty())
            folder = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots")).absolutePath();
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + rest + QStringLiteral(".png");
        if (!window->grab().save(path))
            return Context.Fail(QStringLiteral("message shot: cannot write %1").arg(path));
        Context.Print(QStringLiteral("SCREENSHOT ") + path);
    } else {
        Context.Fail(QStringLiteral("message: unknown command \"%1\"").arg(verb));
    }
}
