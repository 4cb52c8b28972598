// The driver's commands of the message window composing (see drive.h); they
// act on the message window opened last:
//   compose new               "Compose Mail Message" of the data module;
//                             "COMPOSE caption"
//   compose draft             "Compose Draft/Template Message"
//   compose open ID|last      Tdm.OpenMessageWindow on message ID (last: the
//                             one the window stored last); "COMPOSE caption"
//   compose find              the one message window shown, opened by another
//                             command (the rich-text menu's "Compose Mail from
//                             Content..."); "COMPOSE caption"
//   compose field NAME TEXT   from, to, cc, bcc or subject typed
//   compose body TEXT         TEXT typed at the caret of the body
//   compose phrase from|to|body TEXT  the common phrase starting with TEXT
//                             chosen from that field's pop-up menu (the From
//                             and To buttons' menus, the plain body's context
//                             menu), its folders' submenus searched; "PHRASE
//                             chosen" or "PHRASE none" with the entries seen
//   compose picture FILE      the picture FILE inserted into the rich body
//   compose attach FILE       the file FILE added as an attachment
//   compose priority N        the priority command N (0 highest to 4 lowest)
//   compose charset NAME      the charset menu's row of NAME
//   compose state             "FIELD name text" per row, "TAB caption" per
//                             record tab, "PRIORITY band text", "STATUS text",
//                             "BODYTEXT text" (the body's text, line breaks as "\n")
//   compose drafts|outbox|send  "Save to Drafts", "Save to Outbox" or "Send
//                             Message Now..." (waiting at most 60 s for the
//                             send); "COMPOSE stored ID" or "COMPOSE not stored"
//   compose sendselected SUBJECT  the Outbox row of SUBJECT selected in the
//                             mail window and "Send Selected Mail", waiting
//                             for the send; "SENDSELECTED started|not started"
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/tabset/tabset.h"
#include "platform/richtext/document/picture.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_store.h"
#include "sections/mail/window/mail_list_model.h"
#include "sections/mail/window/mail_msg_form.h"
#include "sections/mail/window/mails_form.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QThread>

namespace {

QPointer<TMailMsgForm>& composeWindow()
{
    static QPointer<TMailMsgForm> window;
    return window;
}

int& lastStoredId()
{
    static int id = 0;
    return id;
}

void composeAdopt(QWidget* Window)
{
    if (auto* form = dynamic_cast<TMailMsgForm*>(Window))
        composeWindow() = form;
}

// Lets the send thread finish (at most 60 s) and its last steps run.
void composeWaitForSend()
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

QString composeUnquoted(QString Text)
{
    Text = Text.trimmed();
    if (Text.size() >= 2 && Text.startsWith(QLatin1Char('"')) && Text.endsWith(QLatin1Char('"')))
        Text = Text.mid(1, Text.size() - 2);
    return Text;
}

// The entry of Menu or of its submenus (each filled as it opens) whose text
// starts with Text; every entry seen goes into Seen.
QAction* phraseEntry(QMenu* Menu, const QString& Text, QStringList& Seen)
{
    emit Menu->aboutToShow();
    for (QAction* action : Menu->actions()) {
        if (QMenu* sub = action->menu()) {
            if (QAction* found = phraseEntry(sub, Text, Seen))
                return found;
            continue;
        }
        if (action->isSeparator())
            continue;
        Seen << action->text();
        if (action->text().startsWith(Text) && action->isEnabled())
            return action;
    }
    return nullptr;
}

}  // namespace

ZT_DRIVE_COMMAND(compose)
{
    if (!dm)
        return Context.Fail(QStringLiteral("compose: no data module"));
    const QString trimmed = Argument.trimmed();
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    const QString verb = blank < 0 ? trimmed : trimmed.left(blank);
    const QString rest = blank < 0 ? QString() : trimmed.mid(blank + 1).trimmed();
    if (verb == QLatin1String("new") || verb == QLatin1String("draft")) {
        composeAdopt(verb == QLatin1String("new") ? dm->actAddMailExecute() : dm->actAddNewDraftExecute());
        if (!composeWindow())
            return Context.Fail(QStringLiteral("compose %1: no message window opened").arg(verb));
        QApplication::processEvents();
        Context.Print(QStringLiteral("COMPOSE ") + composeWindow()->windowTitle());
        return;
    }
    if (verb == QLatin1String("open")) {
        const int id = rest == QLatin1String("last") ? lastStoredId() : rest.toInt();
        composeAdopt(TMailMsgForm::OpenStoredMessage(id));
        if (!composeWindow())
            return Context.Fail(QStringLiteral("compose open: no message %1").arg(id));
        QApplication::processEvents();
        Context.Print(QStringLiteral("COMPOSE ") + composeWindow()->windowTitle());
        return;
    }
    if (verb == QLatin1String("sendselected")) {
        TMailsForm* mails = MailsForm();
        if (!mails)
            return Context.Fail(QStringLiteral("compose sendselected: the mail window is not open"));
        dm->SelectNodeById(mails->vstMailsTree, mail::SpecialMailFolderId(*dm, mail::kMailOutbox));
        QApplication::processEvents();
        const QString subject = composeUnquoted(rest);
        const auto& rows = mails->ListModel()->Rows();
        int id = 0;
        for (const auto& row : rows)
            if (row.Subject == subject)
                id = row.Id;
        if (id <= 0 || !mails->SelectMessage(id))
            return Context.Fail(QStringLiteral("compose sendselected: no Outbox row \"%1\"").arg(subject));
        const bool started = mails->SendSelectedMail();
        if (started)
            composeWaitForSend();
        Context.Print(started ? QStringLiteral("SENDSELECTED started") : QStringLiteral("SENDSELECTED not started"));
        return;
    }
    if (verb == QLatin1String("find")) {
        // The one message window shown that another command opened.
        QList<TMailMsgForm*> shown;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* form = dynamic_cast<TMailMsgForm*>(widget); form && form->isVisible())
                shown << form;
        if (shown.size() != 1)
            return Context.Fail(QStringLiteral("compose find: %1 message windows are shown").arg(shown.size()));
        composeWindow() = shown.front();
        Context.Print(QStringLiteral("COMPOSE ") + shown.front()->windowTitle());
        return;
    }
    TMailMsgForm* window = composeWindow();
    if (!window)
        return Context.Fail(QStringLiteral("compose %1: no message window is open").arg(verb));
    if (verb == QLatin1String("field")) {
        const qsizetype space = rest.indexOf(QLatin1Char(' '));
        const QString name = space < 0 ? rest : rest.left(space);
        const QString text = space < 0 ? QString() : composeUnquoted(rest.mid(space + 1));
        if (name == QLatin1String("to")) {
            window->edTo->setPlainText(text);
        } else {
            QLineEdit* field = name == QLatin1String("from") ? window->edFrom
                               : name == QLatin1String("cc") ? window->edCC
                               : name == QLatin1String("bcc") ? window->edBCC
                               : name == QLatin1String("subject") ? window->edSubject
                                                                  : nullptr;
            if (!field)
                return Context.Fail(QStringLiteral("compose field: no field \"%1\"").arg(name));
            field->setText(text);
            if (name == QLatin1String("cc"))
                window->SetShowCC(true);
            if (name == QLatin1String("bcc"))
                window->SetShowBCC(true);
        }
        window->setIsModified(true);
        Context.Print(QStringLiteral("FIELD ") + name + QLatin1Char(' ') + text);
    } else if (verb == QLatin1String("phrase")) {
        const qsizetype space = rest.indexOf(QLatin1Char(' '));
        const QString where = rest.left(space);
        const QString text = composeUnquoted(rest.mid(space + 1));
        // The phrase goes to the focused field of the active window.
        window->activateWindow();
        QApplication::setActiveWindow(window);
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        if (where == QLatin1String("from")) {
            window->velmButton1->click();
        } else if (where == QLatin1String("to")) {
            window->velmButton2->click();
        } else if (where == QLatin1String("body")) {
            window->plaintexteditor->setFocus();
            emit window->plaintexteditor->customContextMenuRequested(QPoint(4, 4));
        } else {
            return Context.Fail(QStringLiteral("compose phrase: no field \"%1\"").arg(where));
        }
        QMenu* menu = nullptr;
        for (QMenu* candidate : window->findChildren<QMenu*>())
            if (candidate->isVisible())
                menu = candidate;
        if (!menu)
            return Context.Fail(QStringLiteral("compose phrase: no menu opened"));
        QMenu* phrases = nullptr;
        for (QAction* action : menu->actions())
            if (action->menu() && action->menu()->objectName() == QLatin1String("smCommonPhrase"))
                phrases = action->menu();
        QStringList seen;
        QAction* entry = phrases ? phraseEntry(phrases, text, seen) : nullptr;
        if (entry)
            entry->trigger();
        for (QMenu* open : window->findChildren<QMenu*>())
            open->hide();
        // The pasting is posted until the menu has closed; the message
        // window is the active one again.
        window->activateWindow();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        Context.Print(entry ? QStringLiteral("PHRASE chosen") : QStringLiteral("PHRASE none ") + seen.join(QLatin1Char('|')));
    } else if (verb == QLatin1String("body")) {
        const QString text = composeUnquoted(rest);
        if (window->BodyFormat() == 1)
            window->plaintexteditor->insertPlainText(text);
        else
            window->rve->insertText(text);
        Context.Print(QStringLiteral("BODY typed"));
    } else if (verb == QLatin1String("picture")) {
        QFile file(rest);
        if (!file.open(QIODevice::ReadOnly))
            return Context.Fail(QStringLiteral("compose picture: cannot read \"%1\"").arg(rest));
        const QByteArray data = file.readAll();
        if (!window->rve->insertPicture(Picture{sniffPictureFormat(data), data}))
            return Context.Fail(QStringLiteral("compose picture: not inserted"));
        Context.Print(QStringLiteral("PICTURE inserted"));
    } else if (verb == QLatin1String("attach")) {
        if (!window->AddAttachmentFile(rest))
            return Context.Fail(QStringLiteral("compose attach: \"%1\" was not added").arg(rest));
        window->FillAttachmentList();
        window->setIsModified(true);
        Context.Print(QStringLiteral("ATTACHED ") + rest);
    } else if (verb == QLatin1String("priority")) {
        window->SetPriority(rest.toInt());
        Context.Print(QStringLiteral("PRIORITY ") + window->Label9->text().trimmed());
    } else if (verb == QLatin1String("charset")) {
        window->SetCharset(rest);
        Context.Print(QStringLiteral("CHARSET ") + QString::fromLatin1(window->Message().Charset()));
    } else if (verb == QLatin1String("state")) {
        Context.Print(QStringLiteral("FIELD from ") + window->edFrom->text());
        Context.Print(QStringLiteral("FIELD to ") + window->edTo->toPlainText());
        Context.Print(QStringLiteral("FIELD cc ") + window->edCC->text());
        Context.Print(QStringLiteral("FIELD bcc ") + window->edBCC->text());
        Context.Print(QStringLiteral("FIELD subject ") + window->edSubject->text());
        for (int i = 0; i < window->RecordTabs->TabItems()->Count(); ++i)
            Context.Print(QStringLiteral("TAB ") + window->RecordTabs->TabItems()->Items(i)->Caption());
        Context.Print(QStringLiteral("PRIORITY ") + (window->PanelPriority->isVisible()
                                                        ? window->Label9->text().trimmed()
                                                        : QStringLiteral("Normal")));
        Context.Print(QStringLiteral("STATUS ") + window->sbLabel3->text());
        Context.Print(QStringLiteral("BODYTEXT ") +
                      QString(window->BodyText()).replace(QLatin1String("\r\n"), QLatin1String("\\n"))
                          .replace(QLatin1Char('\n'), QLatin1String("\\n")));
    } else if (verb == QLatin1String("drafts") || verb == QLatin1String("outbox") || verb == QLatin1String("send")) {
        QPointer<TMailMsgForm> alive(window);
        bool stored = false;
        if (verb == QLatin1String("drafts"))
            stored = window->actSaveToDraftsExecute();
        else if (verb == QLatin1String("outbox"))
            stored = window->actSaveToOutboxExecute();
        else
            stored = window->actSendNowExecute();
        // The window closes after a store; its id is read before it goes.
        const int id = alive ? alive->StoredId() : 0;
        if (stored && verb == QLatin1String("send"))
            composeWaitForSend();
        QApplication::processEvents();
        if (stored && id > 0)
            lastStoredId() = id;
        Context.Print(stored ? QStringLiteral("COMPOSE stored %1").arg(id) : QStringLiteral("COMPOSE not stored"));
    } else {
        Context.Fail(QStringLiteral("compose: unknown command \"%1\"").arg(verb));
    }
}
