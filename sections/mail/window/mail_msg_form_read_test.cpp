// The message window on stored messages: "Open Message" from the list (the
// selection marked read, a draft editable and saved over itself, any other
// message read-only), Reply from a reading window, Forward from the list and
// from the window to aiosmtpd read back by Python's email, Delete, Spam and
// Move with every mail group's counts against a ztsql recount, the
// attachment preview in private folders, the proposed attachment names,
// Print Preview without a printer and the read-mode screenshot.
#include "sections/mail/window/mail_window_test_support.h"

#include "app/navigator/choose_item_folder_form.h"
#include "foundation/controls/palette.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/winutils/desktop_checks.h"
#include "platform/richtext/document/document_text.h"
#include "sections/mail/engine/mail_commands.h"
#include "sections/mail/engine/mail_counts.h"
#include "sections/mail/window/mail_list_model.h"
#include "app/printing/print_prev.h"

#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QTextEdit>
#include <QTreeView>
#include <QTreeWidget>

#include <sys/stat.h>

using namespace mailtest;

namespace {

// Stands in for the message dialogs while it lives: each dialog's text is recorded and Answer is
// returned at once, so a test never waits for a click. An empty texts afterwards proves that no
// question was asked.
struct ReadDialogLog {
    explicit ReadDialogLog(int Answer = mrYesSlot)
        : presenter([this, Answer](TteDynaMess& Dialog) {
              texts << Dialog.MessageLabel->text();
              return Answer;
          })
    {
    }
    // Declared before presenter because members are built in this order and destroyed in reverse:
    // the callback writes into texts, which therefore has to outlive it.
    QStringList texts;
    TScopedDynaMessPresenter presenter;
};

// A single solid colour, so that any pixel of the shown picture tells which message it came from,
// however the preview scales it. PNG is lossless and keeps the colour exact.
QByteArray pngOf(QRgb Colour)
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A received message with a text body and two attachments: a picture named
// PictureName in Colour and a text file.
QByteArray messageWithAttachments(const QByteArray& Subject, const QByteArray& PictureName, QRgb Colour,
                                  const QByteArray& Body = "Plans body text")
{
    // Two recipients are named so that a forward has to pick our own address among them. The
    // Message-ID is built from PictureName alone, so two messages with the same picture name also
    // share their Message-ID.
    return "MIME-Version: 1.0\r\nTo: Me <me@example.org>, Other <other@example.org>\r\n"
           "From: Zed <zed@example.org>\r\nSubject: " +
           Subject +
           "\r\nDate: Mon, 01 Jun 2026 09:00:00 +0000\r\nMessage-ID: <att-" + PictureName +
           "@example.org>\r\n"
           "Content-Type: multipart/mixed; boundary=\"bx\"\r\n\r\n"
           "--bx\r\nContent-Type: text/plain; charset=\"us-ascii\"\r\n\r\n" +
           Body +
           "\r\n"
           "--bx\r\nContent-Type: image/png\r\nContent-Disposition: attachment; filename=\"" +
           PictureName + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + pngOf(Colour).toBase64() +
           "\r\n"
           "--bx\r\nContent-Type: text/plain\r\nContent-Disposition: attachment; filename=\"notes.txt\"\r\n\r\n"
           "some notes\r\n--bx--\r\n";
}

// Hidden windows are left out: a closed window can still be among the top-level widgets until its
// deferred deletion has run.
QList<TMailMsgForm*> messageWindows()
{
    QList<TMailMsgForm*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<TMailMsgForm*>(widget); window && window->isVisible())
            windows << window;
    return windows;
}

// The first visible window with exactly this title, or null, which the tests assert on before they
// use it.
TMailMsgForm* windowTitled(const QString& Title)
{
    for (TMailMsgForm* window : messageWindows())
        if (window->windowTitle() == Title)
            return window;
    return nullptr;
}

// processEvents alone does not carry out deferred deletions posted at this level, so they are sent
// explicitly. After this call pointers to closed windows may dangle; tests that still need one
// hold a QPointer.
void deleteClosedWindows()
{
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Waits up to 60 seconds. Standard error is appended to the output, so a program's complaint turns
// up in the text the assertions compare or print.
QByteArray runProgram(const QString& Program, const QStringList& Arguments)
{
    QProcess process;
    process.start(Program, Arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return process.readAllStandardOutput() + process.readAllStandardError();
}

}  // namespace

// Adds to the peer test what the stored message tests share: storing raw messages in the Inbox,
// selecting rows by message id, and checking read marks and folder counts. The counts are read by
// a separate ztsql process from the database file, so they do not rest on the program's own view
// of its tables.
class MailReadWindowTest : public MailPeerTest {
protected:
    int storeInInbox(const QByteArray& Bytes)
    {
        // The folders have to exist before the Inbox id is looked up below.
        slice().EnsureDefaultMailFolders();
        mail::TStored stored;
        // Every stored message gets a uid of its own, "uid-1", "uid-2" and so on, even when its
        // bytes or Message-ID repeat.
        EXPECT_TRUE(mail::StoreReceivedMessage(*module_, stored, mail::SpecialMailFolderId(*module_, mail::kMailInbox),
                                               -1, false, 0, MimeMessage::parse(Bytes, MimeMode::Raw), 0,
                                               "uid-" + std::to_string(++stores_)));
        // The id of the EmailList row, which OpenStoredMessage and selectIds take.
        return stored.ListId;
    }
    // Selects the rows of Ids together and leaves the last one current. A failed assertion in here
    // ends only this helper, not the calling test.
    void selectIds(const std::vector<int>& Ids)
    {
        QItemSelectionModel* selection = window_->vstMailsList->selectionModel();
        bool first = true;
        for (int id : Ids) {
            const int row = window_->ListModel()->RowOfId(id);
            ASSERT_GE(row, 0);
            const QModelIndex index = window_->ListModel()->index(row, mail::mcSubject);
            // The first row replaces whatever was selected and the following ones are added to it;
            // whole rows are selected, not single cells.
            selection->setCurrentIndex(index, (first ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select) |
                                                  QItemSelectionModel::Rows);
            first = false;
        }
        QApplication::processEvents();
    }
    // The read marks of one message as a bit mask, bit n standing for mail group n. The lookup
    // leaves EmailList positioned on that row.
    uint32_t readMarks(int Id)
    {
        EXPECT_TRUE(module_->EmailList->Locate("id", TVariant::FromInteger(Id)));
        return module_->EmailList->GetAsLongWord("HasReadMU");
    }
    // ztsql's rows of Sql on the database file (the header line left out; a
    // NULL reads as an empty text, counted as 0).
    std::vector<QStringList> ztsqlRows(const QString& Sql)
    {
        // The path of the open database, which ztsql reads as a second process.
        const QString db = QString::fromStdString(module_->Zentv->GetDatabaseFileName());
        const QByteArray out = runProgram(QStringLiteral(ZT_ZTSQL), {"-c", Sql, db});
        std::vector<QStringList> rows;
        const QList<QByteArray> lines = out.split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i)
            if (!lines[i].isEmpty())  // a row of NULLs is tabs only
                rows.push_back(QString::fromUtf8(lines[i]).split(QLatin1Char('\t')));
        return rows;
    }
    // Every folder of Folders has the stored counts of a ztsql recount of
    // EmailList, and the loaded navigator nodes show them.
    void expectCountsRecounted(const std::vector<int>& Folders, const char* What)
    {
        // Read once for all folders; the rows are then sorted out by folder in the loop below.
        const std::vector<QStringList> list = ztsqlRows(QStringLiteral("SELECT FolderId, HasReadMU FROM EmailList"));
        // Without rows every recount would be zero, and the comparison could pass without having
        // checked anything.
        ASSERT_FALSE(list.empty()) << What;
        for (int folder : Folders) {
            mail::TFolderCounts recount;
            for (const QStringList& row : list) {
                if (row.value(0).toInt() != folder)
                    continue;
                // Each row counts once as an item and once for every group whose bit is set: a
                // mask of 5 adds one to groups 0 and 2.
                ++recount.Items;
                for (int group = 0; group < mail::kMailGroupCount; ++group)
                    if (row.value(1).toUInt() & (1u << group))
                        ++recount.Read[size_t(group)];
            }
            // NumOfItems is column 0 and the counter of group g follows at column g + 1, which the
            // comparison below relies on.
            QString sql = QStringLiteral("SELECT NumOfItems");
            for (int group = 0; group < mail::kMailGroupCount; ++group)
                sql += QStringLiteral(", ") + mail::ReadCounterColumn(group);
            const std::vector<QStringList> stored = ztsqlRows(sql + QStringLiteral(" FROM Folders WHERE id = %1").arg(folder));
            // Exactly one Folders row per id; with none, stored[0] would be out of range.
            ASSERT_EQ(stored.size(), 1u) << What << ", folder " << folder;
            EXPECT_EQ(stored[0].value(0).toInt(), recount.Items) << What << ", folder " << folder;
            for (int group = 0; group < mail::kMailGroupCount; ++group)
                EXPECT_EQ(stored[0].value(group + 1).toInt(), recount.Read[size_t(group)])
                    << What << ", folder " << folder << ", group " << group;
            // Only nodes the navigator has loaded can be compared; for a folder without one the
            // check ends with the stored counts.
            if (TNavNode* node = module_->FindLoadedNodeById(window_->vstMailsTree, folder)) {
                EXPECT_EQ(node->Data()->NumOfItems, recount.Items) << What << ", node " << folder;
                for (int group = 0; group < mail::kMailGroupCount; ++group)
                    EXPECT_EQ(node->Data()->NumOfReadUser[size_t(group)], recount.Read[size_t(group)])
                        << What << ", node " << folder << ", group " << group;
            }
        }
    }
    // Number of messages stored so far. It starts at 0 in each test, as GoogleTest builds a new
    // fixture object every time.
    int stores_ = 0;
};

// Covers a name with one forbidden character, a path with drive and backslashes, an untouched
// name, an empty one, and one made of forbidden characters only, which falls back to "attachment"
// and not to a row of underscores.
TEST(ProposedAttachmentNames, ForbiddenCharactersBecomeUnderscoresAndNothingLeftIsAttachment)
{
    const std::pair<const char*, const char*> cases[] = {
        {"a/b.txt", "a_b.txt"},        {"/|\\<>?*:\"", "attachment"}, {"plain.txt", "plain.txt"},
        {"c:\\dir\\x.doc", "c__dir_x.doc"}, {"", "attachment"},          {"what?.png", "what_.png"},
    };
    for (const auto& [name, proposed] : cases)
        EXPECT_EQ(TMailMsgForm::ProposedAttachmentName(QString::fromLatin1(name)), QString::fromLatin1(proposed))
            << name;
}

// Opens a selection of three messages through the list's action. All three are marked read for
// group 0, while the window shows the current one, the last selected, and refuses every kind of
// typing.
TEST_F(MailReadWindowTest, OpenMessageMarksTheSelectionReadAndShowsItReadOnly)
{
    const std::vector<int> ids = storeSamples();
    const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    open();
    show(inbox);
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(readMarks(ids[size_t(n)]) & 1u, 0u);
    // ids[2] is selected last and so becomes the current row, which is why its subject is expected
    // in the window below.
    selectIds({ids[0], ids[1], ids[2]});
    window_->actOpenMail->trigger();
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(readMarks(ids[size_t(n)]) & 1u, 1u) << "message " << n;
    // A message outside the selection stays unread, so the action did not mark the whole folder.
    EXPECT_EQ(readMarks(ids[3]) & 1u, 0u);
    TMailMsgForm* read = windowTitled(QStringLiteral("Zentavo - Mailer Message"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Mode(), 2);
    EXPECT_EQ(read->edTo->toPlainText(), QStringLiteral("Me <me@example.org>"));
    EXPECT_EQ(read->edSubject->text(), QStringLiteral("Alternative one"));
    EXPECT_EQ(read->HlpTitle->text(), QStringLiteral("Viewing a Message"));
    // The fields show their read-only state by taking the button face colour as background.
    const QColor face = ToQColor(clBtnFace);
    for (QWidget* field : std::initializer_list<QWidget*>{read->edFrom, read->edTo, read->edCC, read->edBCC,
                                                          read->edSubject})
        EXPECT_EQ(field->palette().color(QPalette::Base), face) << field->objectName().toStdString();
    for (QMenu* menu : {read->InsertMenu, read->FormatMenu, read->TableMenu, read->PriorityMenu})
        EXPECT_FALSE(menu->isEnabled()) << menu->title().toStdString();
    EXPECT_FALSE(read->velmButton1->isEnabled());
    EXPECT_FALSE(read->findChild<QToolButton*>(QStringLiteral("tbiShowTemplates"))->isVisible());
    // Real key events go to the fields, so this checks their behaviour and not just a flag.
    read->edSubject->setFocus();
    QTest::keyClicks(read->edSubject, "typed");
    QTest::keyClicks(read->edTo, "typed");
    EXPECT_EQ(read->edSubject->text(), QStringLiteral("Alternative one"));
    EXPECT_EQ(read->edTo->toPlainText(), QStringLiteral("Me <me@example.org>"));
    // The body editor refuses text inserted by code as well, and reports it with false.
    EXPECT_FALSE(read->rve->insertText(QStringLiteral("typed")));
    EXPECT_TRUE(read->BodyText().contains(QStringLiteral("Alt version text")));

    // Text selected and copied: the window still closes without a question.
    read->rve->selectAll();
    read->rve->copy();
    // Becomes null when the window is destroyed, which shows that closing also deletes it.
    QPointer<TMailMsgForm> watched(read);
    {
        ReadDialogLog log;
        EXPECT_TRUE(read->close());
        deleteClosedWindows();
        EXPECT_TRUE(log.texts.isEmpty()) << log.texts.join('|').toStdString();
    }
    EXPECT_TRUE(watched.isNull());
}

// Saves a new draft, opens it from the Drafts list, changes its subject and saves again. The row
// count and the id show that the second save updates the first row instead of adding one.
TEST_F(MailReadWindowTest, ADraftOpensEditableAndSavingItReplacesItsRow)
{
    slice().EnsureDefaultMailFolders();
    const int drafts = mail::SpecialMailFolderId(*module_, mail::kMailDrafts);
    auto* compose = new TMailMsgForm;
    compose->SetSender(QStringLiteral("me@example.org"));
    compose->SetRecipients(QStringLiteral("friend@example.org"));
    compose->SetSubject(QStringLiteral("First draft"));
    compose->show();
    ASSERT_TRUE(compose->actSaveToDraftsExecute());
    // Read before the closed windows are deleted, because compose may not be used after that.
    const int draft = compose->StoredId();
    ASSERT_GT(draft, 0);
    deleteClosedWindows();
    // Runs a fresh query on each call, so the same check serves before and after the second save.
    auto draftRows = [&] {
        return ztsqlRows(QStringLiteral("SELECT id, Subject FROM EmailList WHERE FolderId = %1").arg(drafts));
    };
    ASSERT_EQ(draftRows().size(), 1u);

    open();
    show(drafts);
    selectIds({draft});
    window_->OpenMail();
    TMailMsgForm* edit = windowTitled(QStringLiteral("Zentavo - Edit Draft Message"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->Mode(), 0);
    // The window remembers the row it was opened from; this id ties the second save to it.
    EXPECT_EQ(edit->DraftId(), draft);
    EXPECT_FALSE(edit->edSubject->isReadOnly());
    EXPECT_TRUE(edit->InsertMenu->isEnabled());
    EXPECT_EQ(edit->edTo->toPlainText(), QStringLiteral("friend@example.org"));
    edit->edSubject->setFocus();
    // Selecting the whole subject first makes the typed text replace it instead of being added to
    // it.
    edit->edSubject->selectAll();
    QTest::keyClicks(edit->edSubject, "Second draft");
    EXPECT_TRUE(edit->IsModified());
    ASSERT_TRUE(edit->actSaveToDraftsExecute());
    deleteClosedWindows();
    const std::vector<QStringList> rows = draftRows();
    // Still a single row, and below it the old id with the new subject.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value(0).toInt(), draft);
    EXPECT_EQ(rows[0].value(1), QStringLiteral("Second draft"));

    // A draft cannot be forwarded.
    ReadDialogLog log;
    // The draft is selected again because ForwardMail works on the list's selection.
    selectIds({draft});
    window_->ForwardMail();
    EXPECT_EQ(log.texts, QStringList({"You cannot Forward a Draft Message."}));
    // The refusal comes before a window is made, and the edit window has closed with its save, so
    // none is left.
    EXPECT_TRUE(messageWindows().isEmpty());
}

// A reply opens beside the reading window, which stays visible, and starts unmodified although its
// fields and body are already filled.
TEST_F(MailReadWindowTest, ReplyFromAReadingWindowOpensASecondWindowShiftedAndKeepsTheFirst)
{
    const std::vector<int> ids = storeSamples();
    TMailMsgForm* read = TMailMsgForm::OpenStoredMessage(ids[2]);
    ASSERT_NE(read, nullptr);
    // Moved by hand, this window no longer sits at the stored place, so the offset is measured on
    // an untouched pair further down.
    read->move(100, 80);
    QApplication::processEvents();
    TMailMsgForm* reply = read->actReplyToSenderExecute();
    ASSERT_NE(reply, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(reply->windowTitle(), QStringLiteral("Zentavo - Reply to Mail Message"));
    EXPECT_EQ(reply->Mode(), 1);
    EXPECT_EQ(reply->edTo->toPlainText(), QStringLiteral("replies@example.org"));
    EXPECT_EQ(reply->edSubject->text(), QStringLiteral("Re: Alternative one"));
    EXPECT_FALSE(reply->IsModified());
    EXPECT_TRUE(read->isVisible());
    // The reading window and its reply, and no third one.
    EXPECT_EQ(messageWindows().size(), 2);
    // Both start at the stored place; the reply 20 pixels right and down.
    TMailMsgForm* stored = TMailMsgForm::OpenStoredMessage(ids[0]);
    ASSERT_NE(stored, nullptr);
    QApplication::processEvents();
    TMailMsgForm* second = stored->actReplyToSenderExecute();
    ASSERT_NE(second, nullptr);
    QApplication::processEvents();
    // Compared relative to the first window, so the check holds wherever the stored place happens
    // to be.
    EXPECT_EQ(second->pos(), stored->pos() + QPoint(20, 20));
}

// Sends one forward from the list and one from a reading window through a local SMTP server, then
// has Python parse the delivered files. Both originals carry a picture and a text file, so
// anything that slipped through from them would be counted.
TEST_F(MailReadWindowTest, ForwardFromTheListAndFromTheWindowGoesOutWithoutAttachments)
{
    const int planned = storeInInbox(messageWithAttachments("Re: fw: plans", "plan.png", qRgb(200, 0, 0)));
    const int numbers = storeInInbox(messageWithAttachments("Fwd: numbers", "chart.png", qRgb(0, 0, 200),
                                                            "Numbers body text"));
    // The account comes first: the list forward looks for its own sender among the send accounts,
    // and both forwards are delivered through this server.
    addAccount(startSmtp());
    const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    open();
    show(inbox);

    // From the list: "Fw: " (kept here, the subject holds "fw:" already).
    selectIds({planned});
    window_->actForwardMail->trigger();
    TMailMsgForm* listed = windowTitled(QStringLiteral("Zentavo - Forward Message"));
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->Mode(), 0);
    EXPECT_EQ(listed->edSubject->text(), QStringLiteral("Re: fw: plans"));
    EXPECT_EQ(listed->edFrom->text(), QStringLiteral("me@example.org"));
    EXPECT_TRUE(listed->edTo->toPlainText().isEmpty());
    // The original's two attachments are gone from the list, and the label below agrees.
    EXPECT_EQ(listed->vstAttachments->topLevelItemCount(), 0);
    EXPECT_EQ(listed->sbLabel3->text(), QStringLiteral("No Attachments"));
    EXPECT_FALSE(listed->IsModified());
    const QString body = listed->BodyText();
    // indexOf gives -1 for a missing text. A missing body therefore fails here, while a missing
    // header line could pass and is caught by the next check.
    EXPECT_LT(body.indexOf(QStringLiteral("Zed <zed@example.org> wrote:")), body.indexOf(QStringLiteral("Plans body text")));
    EXPECT_GE(body.indexOf(QStringLiteral("wrote:")), 0);
    listed->SetRecipients(QStringLiteral("friend@example.org"));
    {
        // Keeps a dialog raised by the send from blocking the test.
        ReadDialogLog log;
        ASSERT_TRUE(listed->actSendNowExecute());
    }
    // Waits for both the end of the send run and the file in the spool, so the second message is
    // sure to be 002.eml.
    ASSERT_TRUE(pumpUntil([&] { return !slice().MailSendRunning.load() && QFile::exists(spool_ + "/001.eml"); }));

    // From a reading window: "FW: " (also before "Fwd:"), 20 pixels on.
    TMailMsgForm* read = TMailMsgForm::OpenStoredMessage(numbers);
    ASSERT_NE(read, nullptr);
    // The picture and notes.txt: the reading window still has both parts that the forward will
    // drop.
    EXPECT_EQ(read->RecordTabs->TabItems()->Items(1)->Caption(), QStringLiteral("&Attachments (2)"));
    QApplication::processEvents();
    TMailMsgForm* forward = read->actForwardExecute();
    ASSERT_NE(forward, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(forward->windowTitle(), QStringLiteral("Zentavo - Forwarded Mail Message"));
    EXPECT_EQ(forward->edSubject->text(), QStringLiteral("FW: Fwd: numbers"));
    EXPECT_EQ(forward->edFrom->text(), QStringLiteral("me@example.org"));
    EXPECT_EQ(forward->pos(), read->pos() + QPoint(20, 20));
    EXPECT_EQ(forward->vstAttachments->topLevelItemCount(), 0);
    EXPECT_TRUE(read->isVisible());
    forward->SetRecipients(QStringLiteral("friend@example.org"));
    {
        ReadDialogLog log;
        ASSERT_TRUE(forward->actSendNowExecute());
    }
    ASSERT_TRUE(pumpUntil([&] { return !slice().MailSendRunning.load() && QFile::exists(spool_ + "/002.eml"); }));
    // The predicate is never true, so this simply runs the event loop for the given time; its
    // result is ignored on purpose.
    pumpUntil([] { return false; }, 300);

    // Prints one line per file: subject, sender, recipient, attachment and picture counts, and
    // whether "wrote:" stands before the quoted body. Parts with a file name are counted on top of
    // the listed attachments, so a nested one is noticed too. find gives -1 for a missing text, so
    // max picks whichever of the two bodies is present, and the 0 <= test rejects a missing
    // "wrote:".
    const char* script = R"(
import email, email.policy, sys, re
for name in sys.argv[1:]:
    m = email.message_from_bytes(open(name, 'rb').read(), policy=email.policy.default)
    attachments = len(list(m.iter_attachments())) + sum(1 for p in m.walk() if p.get_filename())
    pictures = sum(1 for p in m.walk() if p.get_content_maintype() == 'image')
    part = m.get_body(('plain', 'html'))
    text = re.sub('<[^>]*>', ' ', part.get_content())
    quoted = max(text.find('Plans body text'), text.find('Numbers body text'))
    print(m['Subject'], '|', m['From'], '|', m['To'], '|', attachments, pictures, '|',
          0 <= text.find('wrote:') < quoted)
)";
    // With -c Python puts "-c" into argv[0], so the two file names start at argv[1], where the
    // script begins.
    const QByteArray out =
        runProgram(QStringLiteral("/usr/bin/python3"), {"-c", script, spool_ + "/001.eml", spool_ + "/002.eml"});
    const QList<QByteArray> lines = out.trimmed().split('\n');
    // A Python traceback would change the number of lines; the whole output is then printed with
    // the failure.
    ASSERT_EQ(lines.size(), 2) << out.toStdString();
    EXPECT_EQ(lines[0], "Re: fw: plans | me@example.org | friend@example.org | 0 0 | True");
    EXPECT_EQ(lines[1], "FW: Fwd: numbers | me@example.org | friend@example.org | 0 0 | True");
}

// Moves messages out of the Inbox by each of the three commands and recounts all four folders
// after every step. The list must follow too: the row goes, and after Delete and Spam the next
// message becomes current.
TEST_F(MailReadWindowTest, DeleteSpamAndMoveFromTheWindowMoveEveryGroupsCounts)
{
    const std::vector<int> ids = storeSamples();
    const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    const int deleted = mail::SpecialMailFolderId(*module_, mail::kMailDeleted);
    const int spam = mail::SpecialMailFolderId(*module_, mail::kMailSpam);
    // An ordinary folder as target for Move, next to the special ones.
    const int projects = module_->AddFolder(module_->GetFolderIdByType(mail::kMailTopFolder), 1301, QString(), 1, 0,
                                            -1, QStringLiteral("Projects"));
    // Messages read by the users of groups 0 and 2, and by group 2 alone.
    for (int group : {0, 2}) {
        // ids[0] and ids[2] get the bits of both groups (1 + 4 = 5) and ids[1] only that of group
        // 2 (4). The groups' counts thus differ, and a move that adjusted only one group would
        // show.
        std::vector<mail::TMessageMarks> marks = {{ids[0], 0, 0, false}, {ids[2], 0, 0, false}};
        if (group == 2)
            marks.push_back({ids[1], 0, 0, false});
        mail::MarkMessages(*module_, marks, mail::TMarkKind::Read, group);
    }
    const std::vector<int> folders = {inbox, deleted, spam, projects};
    open();
    show(inbox);
    // A starting check, so that a later mismatch can be put down to the command just run.
    expectCountsRecounted(folders, "before");
    // Makes the message that is about to go the current row, so the list has to find a new one.
    selectIds({ids[0]});
    // Six messages at the start; the counts below fall by one with each command that takes a
    // message out.
    ASSERT_EQ(window_->ListModel()->Count(), 6);

    TMailMsgForm* read = TMailMsgForm::OpenStoredMessage(ids[0]);
    ASSERT_NE(read, nullptr);
    QPointer<TMailMsgForm> watched(read);
    {
        ReadDialogLog log;
        ASSERT_TRUE(read->actDeleteMessageExecute());
        EXPECT_EQ(log.texts, QStringList({"Are you sure you want to move this message to the deleted folder?"}));
    }
    deleteClosedWindows();
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(window_->ListModel()->Count(), 5);
    EXPECT_LT(window_->ListModel()->RowOfId(ids[0]), 0);
    ASSERT_TRUE(window_->vstMailsList->currentIndex().isValid());
    // With ids[0] gone the current row passes to ids[1], the next message, not to the top by
    // chance of an empty selection.
    EXPECT_EQ(window_->ListModel()->RowAt(window_->vstMailsList->currentIndex().row())->Id, ids[1]);
    expectCountsRecounted(folders, "Delete");

    read = TMailMsgForm::OpenStoredMessage(ids[1]);
    ASSERT_NE(read, nullptr);
    watched = read;
    {
        ReadDialogLog log;
        ASSERT_TRUE(read->actMoveToSpamExecute());
        EXPECT_EQ(log.texts, QStringList({"Are you sure you want to move this message to the Spam folder?"}));
    }
    deleteClosedWindows();
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(window_->ListModel()->Count(), 4);
    EXPECT_EQ(window_->ListModel()->RowAt(window_->vstMailsList->currentIndex().row())->Id, ids[2]);
    expectCountsRecounted(folders, "Spam");

    // Move: the chooser names Projects; the window stays open.
    module_->RunChooseFolderDialog = [projects](QDialog& Dialog) {
        auto& form = static_cast<TChooseItemFolderForm&>(Dialog);
        form.show();
        QApplication::processEvents();
        TNavNode* target =
            WalkNavigatorNodes(*form.vst, true, [projects](TNavNode* Node) { return Node->Data()->Id == projects; });
        if (!target)
            return int(QDialog::Rejected);
        form.vst->FocusAndSelect(target);
        form.accept();
        return form.result();
    };
    read = TMailMsgForm::OpenStoredMessage(ids[2]);
    ASSERT_NE(read, nullptr);
    // With the option off the mail window stays on the Inbox after the move; the second move below
    // turns it on.
    module_->Options.FocuseDestinationFolderAfterDD = false;
    ASSERT_TRUE(read->actMoveToFolderExecute());
    deleteClosedWindows();
    EXPECT_TRUE(read->isVisible());
    // The window stays open and knows its new folder.
    EXPECT_EQ(read->FolderId(), projects);
    EXPECT_EQ(window_->ListModel()->Count(), 3);  // the Inbox listed again
    expectCountsRecounted(folders, "Move");

    read = TMailMsgForm::OpenStoredMessage(ids[3]);
    ASSERT_NE(read, nullptr);
    // Now the navigator goes to the target folder, and the list shows its contents.
    module_->Options.FocuseDestinationFolderAfterDD = true;
    ASSERT_TRUE(read->actMoveToFolderExecute());
    QApplication::processEvents();
    ASSERT_NE(window_->vstMailsTree->FocusedNode(), nullptr);
    EXPECT_EQ(window_->vstMailsTree->FocusedNode()->Data()->Id, projects);
    // These are the two messages in Projects, ids[2] from the first move and ids[3] from this one,
    // not what is left of the Inbox.
    EXPECT_EQ(window_->ListModel()->Count(), 2);
    expectCountsRecounted(folders, "Move to a shown folder");
}

// Both messages name their picture "picture.png" and share a Message-ID, so only separate folders
// keep the two files apart. The test then saves an attachment and closes the window, which has to
// take its folder along.
TEST_F(MailReadWindowTest, TheAttachmentPreviewWritesIntoPrivateFoldersAndShowsEachMessagesPicture)
{
    const int red = storeInInbox(messageWithAttachments("Red", "picture.png", qRgb(220, 10, 10)));
    const int blue = storeInInbox(messageWithAttachments("Blue", "picture.png", qRgb(10, 10, 220)));
    TMailMsgForm* first = TMailMsgForm::OpenStoredMessage(red);
    TMailMsgForm* second = TMailMsgForm::OpenStoredMessage(blue);
    ASSERT_TRUE(first && second);
    auto centre = [](TMailMsgForm& Window) {
        // The attachments tab comes first: a widget on a hidden page is never visible, so the
        // panel check below would pass without meaning anything.
        Window.RecordTabs->SetTabIndex(1);
        QApplication::processEvents();
        Window.vstAttachments->setCurrentItem(Window.vstAttachments->topLevelItem(0));
        QApplication::processEvents();
        const QPixmap picture = Window.AttachmentImg->pixmap();
        EXPECT_FALSE(picture.isNull());
        EXPECT_FALSE(Window.Panel_NoneImage->isVisible());
        const QImage image = picture.toImage();
        // The middle pixel lies well inside the picture, away from any edge that scaling may
        // blend.
        return image.pixel(image.width() / 2, image.height() / 2);
    };
    const QRgb redPixel = centre(*first), bluePixel = centre(*second);
    // Wide limits around the stored 220 and 10 leave room for scaling and colour conversion, yet
    // red and blue cannot be confused.
    EXPECT_GT(qRed(redPixel), 180);
    EXPECT_LT(qBlue(redPixel), 60);
    EXPECT_GT(qBlue(bluePixel), 180);
    EXPECT_LT(qRed(bluePixel), 60);
    ASSERT_EQ(first->AttachmentFolders().size(), 1);
    ASSERT_EQ(second->AttachmentFolders().size(), 1);
    const QString folder = first->AttachmentFolders().front();
    EXPECT_NE(folder, second->AttachmentFolders().front());
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &info), 0);
    // Read, write and search for the owner and nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/picture.png")));

    // The text attachment shows no picture.
    first->vstAttachments->setCurrentItem(first->vstAttachments->topLevelItem(1));
    QApplication::processEvents();
    EXPECT_TRUE(first->Panel_NoneImage->isVisible());

    // "Save Selected Attachment..." proposes the part's name and writes it.
    QString proposed;
    const QString target = dir_.path() + QStringLiteral("/saved.png");
    // Plays the user in the file dialog: notes the proposed name before overwriting it with the
    // target, then returns true for OK.
    const TFileDialogPresenter old = SetFileDialogPresenter([&](TFileDialog& Dialog) {
        proposed = Dialog.FileName;
        Dialog.FileName = target;
        return true;
    });
    first->vstAttachments->setCurrentItem(first->vstAttachments->topLevelItem(0));
    // EXPECT and not ASSERT, so that the old presenter is put back below even when saving fails.
    EXPECT_TRUE(first->actSaveAttachmentExecute());
    SetFileDialogPresenter(old);
    EXPECT_EQ(proposed, QStringLiteral("picture.png"));
    // The file loads as an image, so the decoded bytes were written and not their base64 text.
    EXPECT_FALSE(QImage(target).isNull());

    // The folder goes with its window.
    first->close();
    deleteClosedWindows();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(MailReadWindowTest, PrintPreviewWithoutAPrinterSaysSo)
{
    // The message under test appears only without a default printer, so a machine that has one
    // skips the test.
    if (DefaultPrinterExists())
        GTEST_SKIP() << "this machine has a default printer";
    InstallPrintPreview(*module_);
    const std::vector<int> ids = storeSamples();
    TMailMsgForm* read = TMailMsgForm::OpenStoredMessage(ids[0]);
    ASSERT_NE(read, nullptr);
    // Switched off so that PDF output cannot stand in for a printer. No ASSERT follows before it
    // is switched on again, so later tests find it as it was.
    SetPdfPrintingAvailable(false);
    ReadDialogLog log;
    read->actPrintPreviewMessage->trigger();
    read->actPrintMessage->trigger();
    SetPdfPrintingAvailable(true);
    // Two equal texts, one for the preview and one for the print command.
    EXPECT_EQ(log.texts, QStringList({"A default printer must be defined first. Please consult the Windows help on "
                                      "setting up a default printer.",
                                      "A default printer must be defined first. Please consult the Windows help on "
                                      "setting up a default printer."}));
}

// Checks the reading window's title, fields, tab captions and attachment label, and saves a
// picture of it under the build folder.
TEST_F(MailReadWindowTest, TheReadModeScreenshotCountsTheAttachments)
{
    const int planned = storeInInbox(messageWithAttachments("Quarterly plans", "plan.png", qRgb(0, 150, 0)));
    TMailMsgForm* read = TMailMsgForm::OpenStoredMessage(planned);
    ASSERT_NE(read, nullptr);
    // A fixed size keeps the saved picture the same from run to run.
    read->resize(760, 560);
    QApplication::processEvents();
    EXPECT_EQ(read->Mode(), 2);
    EXPECT_EQ(read->windowTitle(), QStringLiteral("Zentavo - Mail Message"));
    EXPECT_EQ(read->edFrom->text(), QStringLiteral("Zed <zed@example.org>"));
    EXPECT_EQ(read->edSubject->text(), QStringLiteral("Quarterly plans"));
    EXPECT_EQ(read->RecordTabs->TabItems()->Items(0)->Caption(), QStringLiteral("&Message"));
    EXPECT_EQ(read->RecordTabs->TabItems()->Items(1)->Caption(), QStringLiteral("&Attachments (2)"));
    EXPECT_EQ(read->sbLabel3->text(), QStringLiteral("2 Attachments"));
    EXPECT_TRUE(read->BodyText().contains(QStringLiteral("Plans body text")));
    const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    // Also succeeds when the folder is already there.
    QDir().mkpath(folder);
    const QImage shot = read->grab().toImage();
    ASSERT_TRUE(shot.save(folder + QStringLiteral("/mail-read.png")));
    // The read-only fields wear the face colour on screen.
    const QPoint inField = read->edSubject->mapTo(read, QPoint(read->edSubject->width() - 6, read->edSubject->height() / 2));
    EXPECT_EQ(QColor(shot.pixel(inField)), ToQColor(clBtnFace));
}
