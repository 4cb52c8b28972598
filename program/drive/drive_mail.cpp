// The driver's mail commands (see drive.h), on the open mail window:
//   mail list                 one line per row: subject " | " sender " | "
//                             "bold" or "plain"; then "COUNTS items unread
//                             notreplied"
//   mail select SUBJECT       the row of SUBJECT selected (its preview shown)
//   mail preview              "HEADER label value" per header line, "BODY"
//                             and the body's lines, "ATTACHMENT name" per row
//   mail tick                 the automatic read mark's timer fires
//   mail check                "Check All Accounts", then waits (at most 60 s)
//                             for the check's end; "CHECK done"
//   mail checkstart           "Check All Accounts" without waiting; "CHECK
//                             started running=<0|1>"
//   mail checkwait            waits as check does; "CHECK done"
//   mail folders              "FOLDER name static-text" per loaded mail folder
//   mail reply TEXT           "Reply to..." on the selected row, TEXT typed at
//                             the start of the body, "Send Message Now..." and
//                             a wait (at most 60 s) for the send; "REPLY sent"
//                             or "REPLY not sent"
//   mail replyoutbox TEXT     as reply, but "Save to Outbox"; "REPLY outbox"
//                             or "REPLY not stored"
//   mail password TEXT|cancel the answer of the next mail password prompts,
//                             each printed "MAILPASSWORD account|server"
//   mail store FILE           the message file FILE (as received) stored
//                             into the Inbox, which is shown; "STORED id"
//   mail formatted            what the preview's body lays out: "TEXT
//                             flags text" per text run (flags: b, i, u, l
//                             for bold, italic, underline, link, or "-"),
//                             "PICTURE name WxH", "TABLE rows cols"
//   mail feed URL             "Add a New Feed Account..." with URL on the
//                             clipboard, the account dialog accepted as it
//                             is proposed, its new folder selected; "FEED
//                             folder-id"
//   mail getfeed              "Get New Messages for Selected Feed" on the
//                             selected folder, then waits as check does;
//                             "GETFEED done" ("GETFEED disabled" when it is)
// "mail preview" also prints "FEEDLINE image|label|text|link" per feed line.
// A SUBJECT may be written in double quotes; a subject no row shows fails.
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "app/folders/nav_node_data.h"
#include "app/navigator/item_roles.h"
#include "app/navigator/navigator_tree.h"
#include "sections/mail/engine/mail_accounts.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_store.h"
#include "data/front/velm_db_query.h"
#include "sections/mail/window/mail_accounts_form.h"
#include "sections/mail/window/mail_check_run.h"
#include "sections/mail/window/mail_list_model.h"
#include "sections/mail/window/mail_msg_form.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "platform/mime/mime_message.h"
#include "sections/mail/window/mails_form.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QFile>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QFont>
#include <QThread>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <functional>

namespace {

QString mailUnquoted(QString Text)
{
    Text = Text.trimmed();
    if (Text.size() >= 2 && Text.startsWith(QLatin1Char('"')) && Text.endsWith(QLatin1Char('"')))
        Text = Text.mid(1, Text.size() - 2);
    return Text;
}

int rowOfSubject(TMailsForm& Window, const QString& Subject)
{
    const auto& rows = Window.ListModel()->Rows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].Subject == Subject)
            return int(i);
    return -1;
}

}  // namespace

ZT_DRIVE_COMMAND(mail)
{
    TMailsForm* window = MailsForm();
    if (!window)
        return Context.Fail(QStringLiteral("mail: the mail window is not open"));
    const QString trimmed = Argument.trimmed();
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    const QString verb = blank < 0 ? trimmed : trimmed.left(blank);
    const QString rest = blank < 0 ? QString() : mailUnquoted(trimmed.mid(blank + 1));
    TMailListModel* model = window->ListModel();
    if (verb == QLatin1String("list")) {
        for (int i = 0; i < model->Count(); ++i) {
            const QModelIndex subject = model->index(i, mail::mcSubject);
            const bool bold = model->data(subject, Qt::FontRole).value<QFont>().bold();
            Context.Print(model->RowAt(i)->Subject + QStringLiteral(" | ") +
                          model->data(model->index(i, mail::mcFrom), Qt::DisplayRole).toString().trimmed() +
                          (bold ? QStringLiteral(" | bold") : QStringLiteral(" | plain")));
        }
        const mail::TMailCounters& c = window->Counters();
        Context.Print(QStringLiteral("COUNTS %1 %2 %3").arg(c.Items).arg(c.Unread).arg(c.NotReplied));
    } else if (verb == QLatin1String("select")) {
        const int row = rowOfSubject(*window, rest);
        if (row < 0)
            return Context.Fail(QStringLiteral("mail select: no row \"%1\"").arg(rest));
        window->SelectMessage(model->RowAt(row)->Id);
        Context.Print(QStringLiteral("SELECTED %1").arg(model->RowAt(row)->Id));
    } else if (verb == QLatin1String("preview")) {
        for (const auto& [label, value] : window->Preview().HeaderLines)
            Context.Print(QStringLiteral("HEADER ") + label + QLatin1Char(' ') + value);
        Context.Print(QStringLiteral("BODY"));
        for (const QString& line : window->Preview().BodyLines)
            Context.Print(line);
        for (int i = 0; i < window->vstAttachments->topLevelItemCount(); ++i)
            Context.Print(QStringLiteral("ATTACHMENT ") + window->vstAttachments->topLevelItem(i)->text(0));
        for (const mail::TPreviewFeedLine& line : window->Preview().FeedLines)
            Context.Print(QStringLiteral("FEEDLINE %1|%2|%3|%4").arg(line.ImageIndex).arg(line.Label, line.Text, line.Link));
    } else if (verb == QLatin1String("feed")) {
        QGuiApplication::clipboard()->setText(rest);
        int folder = 0;
        TMailAccountsForm::SetDetailsPresenter([](TMailAccDetailsForm&) { return int(QDialog::Accepted); });
        window->actAddFeedAccount->trigger();
        TMailAccountsForm::SetDetailsPresenter({});
        if (dm && dm->Connected()) {
            TVelmDBQuery query(dm->Zentv.get());
            query.GetSQL()->SetText("SELECT FolderId FROM EmailAccounts WHERE POP3Host = :Host");
            query.ParamByName("Host").SetAsWideString(rest.toStdU16String());
            query.Open();
            if (!query.GetEof())
                folder = query.GetAsInteger("FolderId");
        }
        if (folder > 0)
            dm->SelectNodeById(window->vstMailsTree, folder);
        QApplication::processEvents();
        Context.Print(QStringLiteral("FEED %1").arg(folder));
    } else if (verb == QLatin1String("getfeed")) {
        window->UpdateMailActions();
        if (!window->actGetFeedMessages->isEnabled()) {
            Context.Print(QStringLiteral("GETFEED disabled"));
            return;
        }
        window->actGetFeedMessages->trigger();
        mail::TdmMail* slice = dm ? mail::MailOf(*dm) : nullptr;
        QDeadlineTimer deadline(60000);
        while (slice && slice->MailCheckRunning() && !deadline.hasExpired()) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(10);
        }
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        Context.Print(QStringLiteral("GETFEED done"));
    } else if (verb == QLatin1String("tick")) {
        window->MailMsgReadTimerTimer();
        Context.Print(QStringLiteral("TICK"));
    } else if (verb == QLatin1String("checkstart")) {
        window->CheckAllAccounts();
        mail::TdmMail* slice = dm ? mail::MailOf(*dm) : nullptr;
        Context.Print(QStringLiteral("CHECK started running=%1").arg(slice && slice->MailCheckRunning() ? 1 : 0));
    } else if (verb == QLatin1String("check") || verb == QLatin1String("checkwait")) {
        if (verb == QLatin1String("check"))
            window->CheckAllAccounts();
        mail::TdmMail* slice = dm ? mail::MailOf(*dm) : nullptr;
        QDeadlineTimer deadline(60000);
        while (slice && slice->MailCheckRunning() && !deadline.hasExpired()) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(10);
        }
        // The steps and texts the thread posted last.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        Context.Print(QStringLiteral("CHECK done"));
    } else if (verb == QLatin1String("password")) {
        const bool cancel = rest == QLatin1String("cancel");
        TDriveContext* context = &Context;
        SetPasswordPresenter([context, cancel, rest](const mail::TMailAccItemData& Account, bool Smtp)
                                 -> std::optional<ruv::TSecretText> {
            context->Print(QStringLiteral("MAILPASSWORD ") + Account.Name + QLatin1Char('|') +
                           (Smtp ? Account.SMTPHost : Account.POP3Host));
            if (cancel)
                return std::nullopt;
            ruv::TSecretText secret;
            secret.Assign(rest.toStdString());
            return secret;
        });
        Context.Print(QStringLiteral("PASSWORD set"));
    } else if (verb == QLatin1String("reply") || verb == QLatin1String("replyoutbox")) {
        window->ReplyMail(false);
        TMailMsgForm* reply = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* form = dynamic_cast<TMailMsgForm*>(widget); form && form->isVisible())
                reply = form;
        if (!reply)
            return Context.Fail(QStringLiteral("mail reply: no message window opened"));
        if (reply->BodyFormat() == 1)
            reply->plaintexteditor->insertPlainText(rest);
        else
            reply->rve->insertText(rest);
        if (verb == QLatin1String("replyoutbox")) {
            const bool kept = reply->actSaveToOutboxExecute();
            QApplication::processEvents();
            Context.Print(kept ? QStringLiteral("REPLY outbox") : QStringLiteral("REPLY not stored"));
            return;
        }
        const bool stored = reply->actSendNowExecute();
        mail::TdmMail* slice = dm ? mail::MailOf(*dm) : nullptr;
        QDeadlineTimer deadline(60000);
        while (stored && slice && slice->MailSendRunning.load() && !deadline.hasExpired()) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(10);
        }
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        Context.Print(stored ? QStringLiteral("REPLY sent") : QStringLiteral("REPLY not sent"));
    } else if (verb == QLatin1String("store")) {
        QFile file(rest);
        if (!file.open(QIODevice::ReadOnly))
            return Context.Fail(QStringLiteral("mail store: cannot read \"%1\"").arg(rest));
        mail::TdmMail* slice = dm ? mail::MailOf(*dm) : nullptr;
        if (!slice)
            return Context.Fail(QStringLiteral("mail store: no mail data"));
        slice->EnsureDefaultMailFolders();
        const int inbox = mail::SpecialMailFolderId(*dm, mail::kMailInbox);
        mail::TStored stored;
        try {
            if (!mail::StoreReceivedMessage(*dm, stored, inbox, -1, false, 0,
                                            MimeMessage::parse(file.readAll(), MimeMode::Raw), 0,
                                            QFileInfo(rest).fileName().toStdString()))
                return Context.Fail(QStringLiteral("mail store: the message was not stored"));
        } catch (const std::exception& error) {
            return Context.Fail(QStringLiteral("mail store: %1").arg(QString::fromUtf8(error.what())));
        }
        // The Inbox is shown, so its list holds the new row.
        dm->SelectNodeById(window->vstMailsTree, inbox);
        QApplication::processEvents();
        window->AddMessageToList(inbox, stored.ListId);
        Context.Print(QStringLiteral("STORED %1").arg(stored.ListId));
    } else if (verb == QLatin1String("formatted")) {
        const RichDocument& document = window->rvMail->document();
        std::function<void(const RichItems&)> walk = [&](const RichItems& Items) {
            for (const RichItem& item : Items.items()) {
                if (item.kind == ItemKind::Text && !item.text.trimmed().isEmpty()) {
                    const TextStyle& style = document.style.textStyle(item.styleNo);
                    QString flags;
                    if (style.bold)
                        flags += QLatin1Char('b');
                    if (style.italic)
                        flags += QLatin1Char('i');
                    if (style.underline)
                        flags += QLatin1Char('u');
                    if (style.hyperlink)
                        flags += QLatin1Char('l');
                    Context.Print(QStringLiteral("TEXT %1 %2").arg(flags.isEmpty() ? QStringLiteral("-") : flags,
                                                                  item.text.trimmed()));
                } else if (item.kind == ItemKind::Picture) {
                    const QSize size = pictureNaturalSize(item.picture);
                    Context.Print(QStringLiteral("PICTURE %1 %2x%3").arg(item.name).arg(size.width()).arg(size.height()));
                } else if (item.kind == ItemKind::Table) {
                    Context.Print(QStringLiteral("TABLE %1 %2").arg(item.table->rows()).arg(item.table->cols()));
                    for (int r = 0; r < item.table->rows(); ++r)
                        for (int c = 0; c < item.table->cols(); ++c)
                            walk(item.table->cell(r, c).items);
                }
            }
        };
        walk(document.items);
    } else if (verb == QLatin1String("folders")) {
        TNavigatorTree* tree = window->vstMailsTree;
        std::function<void(TNavNode*)> walk = [&](TNavNode* Node) {
            for (int i = 0; i < Node->Count(); ++i) {
                TNavNode* child = Node->ChildAt(i);
                if (const TNavNodeData* data = child->Data())
                    Context.Print(QStringLiteral("FOLDER ") + data->Name + QLatin1Char(' ') +
                                  tree->IndexOf(child).data(kStaticTextRole).toString());
                walk(child);
            }
        };
        for (int i = 0; i < tree->Model()->RootCount(); ++i)
            walk(tree->Model()->RootAt(i));
    } else {
        Context.Fail(QStringLiteral("mail: unknown command \"%1\"").arg(verb));
    }
}
