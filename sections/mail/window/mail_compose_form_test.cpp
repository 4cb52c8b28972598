// The message window composing: the body structures it builds (a rich body
// with two pictures, files attached, the plain setting on and off, three
// charsets) read by Python's email; drafts saved, opened again and saved
// over themselves, the Outbox, "Send Selected Mail" to aiosmtpd; the
// sending account by address and by domain with and without the question;
// the composer interface, the address completion, the advanced headers, the
// templates of a plain window and the screenshot.
#include "sections/mail/window/mail_window_test_support.h"

#include "app/datamodule/link_windows.h"
#include "app/datamodule/tool_windows.h"
#include "data/front/velm_db_query.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/folders/folders.h"
#include "platform/richtext/document/document_text.h"
#include "sections/mail/engine/mail_accounts.h"
#include "sections/mail/engine/mail_compose.h"
#include "sections/mail/window/mail_list_model.h"
#include "sections/mail/window/mail_msg_form.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QTextEdit>
#include <QTreeWidget>

using namespace mailtest;

namespace {

// The words are spelled as UTF-8 bytes in hex escapes, so the source stays plain ASCII whatever
// the compiler takes its encoding to be; fromUtf8 must therefore decode them. This one also serves
// as a file name, so attachment names outside ASCII are exercised as well.
const QString kComposeCyrillic = QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82");
// Taken for the iso-2022-jp cases of the body structure test; its other cases use the Cyrillic
// word.
const QString kComposeJapanese = QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e");

// While an instance lives, each dialog that reaches the presenter is answered with Answer instead
// of waiting for a person, and its message is kept in texts. A test scopes it around one action
// and then compares the list, where an empty list means that nothing was asked. The lambda
// captures this, so the object must stay where it was built.
struct ComposeDialogLog {
    explicit ComposeDialogLog(int Answer = mrYesSlot)
        : presenter([this, Answer](TteDynaMess& Dialog) {
              texts << Dialog.MessageLabel->text();
              return Answer;
          })
    {
    }
    // Declared before presenter because the lambda writes here: members are built in this order
    // and destroyed in reverse, so the list exists for as long as a dialog can be answered.
    QStringList texts;
    TScopedDynaMessPresenter presenter;
};

// Encodes a 40 by 30 picture of one colour in memory. Format is the name of a Qt image writer,
// such as "PNG", and the bytes returned are a whole image file.
QByteArray composePicture(const char* Format, QRgb Colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    // A QImage made from a size alone has undefined pixels, so it has to be filled before it is
    // saved.
    image.fill(Colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, Format);
    return bytes;
}

// Replaces whatever the file held before. The function returns void because ASSERT_TRUE needs
// that; a failed open marks the test as failed but leaves only this helper, not the calling test.
// The QFile destructor flushes and closes, so the file is complete once the call returns.
void composeWriteFile(const QString& Path, const QByteArray& Bytes)
{
    QFile file(Path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Bytes);
}

// Runs a program to its end, allowing it two minutes, and returns what it printed. A program that
// cannot be started fails the expectation here too, since waitForFinished then returns false.
// Status is optional and receives the exit code.
QByteArray composeRun(const QString& Program, const QStringList& Arguments, int* Status = nullptr)
{
    QProcess process;
    process.start(Program, Arguments);
    EXPECT_TRUE(process.waitForFinished(120000));
    if (Status)
        *Status = process.exitCode();
    // Errors follow the whole of the standard output, so a test can print this one value to
    // explain a failure.
    return process.readAllStandardOutput() + process.readAllStandardError();
}

}  // namespace

// Gives every test here a module with the default mail folders and the message window registered,
// plus two ways of reading the database: scalar asks over the module's own connection, ztsqlCount
// asks through a separate program.
class ComposeWindowTest : public MailPeerTest {
protected:
    void SetUp() override
    {
        // The base class goes first, because the steps below already work on slice() and module_.
        MailPeerTest::SetUp();
        slice().EnsureDefaultMailFolders();
        RegisterMailMessageWindow();
        // The draft test opens its row through module_->OpenMessageWindow and asserts beforehand
        // that this is set.
        InstallMessageWindowOpener(*module_);
        // Fixed here rather than left to a default, since the attachment test expects a question
        // before each removal.
        module_->Options.ConfirmDeleteItem = true;
    }
    // Shows the window and lets Qt handle the pending events, so that visibility and layout can be
    // checked at once. The caller gets a bare pointer; the tests that make windows in a loop
    // delete each one before making the next.
    TMailMsgForm* newWindow()
    {
        auto* window = new TMailMsgForm;
        window->show();
        QApplication::processEvents();
        return window;
    }
    // Returns the first field of the first row. No row at all gives -1, which keeps a missing row
    // apart from a COUNT of 0.
    int scalar(const std::string& Sql)
    {
        TVelmDBQuery query(module_->Zentv.get());
        query.GetSQL()->SetText(Sql);
        query.Open();
        return query.GetEof() ? -1 : query.GetFieldText(0).toInt();
    }
    // The rows of EmailList in a folder kind, counted by ztsql on the file.
    int ztsqlCount(int FolderType)
    {
        const int folder = mail::SpecialMailFolderId(*module_, FolderType);
        const QString db = QString::fromStdString(module_->Zentv->GetDatabaseFileName());
        // A second process opens the database file, so the count shows what has really reached the
        // file, not just what the module's connection sees.
        const QByteArray out =
            composeRun(QStringLiteral(ZT_ZTSQL),
                       {"-c", QStringLiteral("SELECT COUNT(*) AS n FROM EmailList WHERE FolderId = %1").arg(folder), db});
        // The number is read from the last line, which skips a heading such as the column name n
        // printed above it.
        QList<QByteArray> lines = out.trimmed().split('\n');
        return lines.isEmpty() ? -1 : lines.back().trimmed().toInt();
    }
};

// Each case sets the options, fills a new window, stores the message as a draft and writes the
// stored bytes to an .eml file, while a JSON entry records what should be found in it. One Python
// run at the end checks all the files, so the reader is independent of the code that built the
// messages.
TEST_F(ComposeWindowTest, EveryBodyStructureOfTheWindowReadsBackInPython)
{
    const QByteArray png = composePicture("PNG", qRgb(220, 20, 20));
    const QByteArray jpeg = composePicture("JPEG", qRgb(20, 20, 220));
    const QString files[] = {dir_.path() + "/" + kComposeCyrillic + ".txt", dir_.path() + "/plan.pdf"};
    composeWriteFile(files[0], "first file\n");
    // The length is given because the literal holds a zero byte: read as a C string it would end
    // after "%PDF", at 4 bytes instead of 6.
    composeWriteFile(files[1], QByteArray("%PDF\x00\x01", 6));
    // In tree a container is followed by its parts in brackets. typeParam is set for the rows
    // whose outermost part is multipart/related and names the type of its first part. The plain
    // setting adds an alternative part only beside pictures or files: the first row has it on and
    // still expects bare text/html. With pictures and files, the files sit inside the related part
    // when the setting is off and in an outer mixed part when it is on.
    const struct {
        const char* name;
        bool plainBody, pictures, attachments, includePlain;
        const char* charset;
        int priority;
        const char* tree;
        const char* typeParam;
    } cases[] = {
        {"rich alone, setting on", false, false, false, true, "", 2, "text/html", nullptr},
        {"rich with files", false, false, true, false, "windows-1251", 1,
         "multipart/mixed(text/html,application/octet-stream,application/octet-stream)", nullptr},
        {"rich with pictures", false, true, false, false, "iso-2022-jp", 4,
         "multipart/related(text/html,image/png,image/jpeg)", "text/html"},
        {"rich with pictures and files", false, true, true, false, "", 2,
         "multipart/related(text/html,image/png,image/jpeg,application/octet-stream,application/octet-stream)",
         "text/html"},
        {"rich with pictures, setting on", false, true, false, true, "windows-1251", 0,
         "multipart/related(multipart/alternative(text/plain,text/html),image/png,image/jpeg)",
         "multipart/alternative"},
        {"rich with files, setting on", false, false, true, true, "iso-2022-jp", 3,
         "multipart/mixed(multipart/alternative(text/plain,text/html),application/octet-stream,"
         "application/octet-stream)",
         nullptr},
        {"rich with pictures and files, setting on", false, true, true, true, "", 2,
         "multipart/mixed(multipart/related(multipart/alternative(text/plain,text/html),image/png,image/jpeg),"
         "application/octet-stream,application/octet-stream)",
         nullptr},
        {"plain with files", true, false, true, false, "windows-1251", 2,
         "multipart/mixed(text/plain,application/octet-stream,application/octet-stream)", nullptr},
        {"plain alone", true, false, false, false, "iso-2022-jp", 1, "text/plain", nullptr},
    };
    QJsonArray expected;
    int n = 0;
    for (const auto& c : cases) {
        // Both options are set before the window is made, because the body format is checked as
        // soon as it exists: 1 is plain, 0 is rich.
        module_->Options.MailMessageFormat_Plain = c.plainBody;
        module_->Options.MailMessageIncludePlainMsg = c.includePlain;
        const QString word = QByteArray(c.charset) == "iso-2022-jp" ? kComposeJapanese : kComposeCyrillic;
        TMailMsgForm* window = newWindow();
        ASSERT_EQ(window->BodyFormat(), c.plainBody ? 1 : 0) << c.name;
        window->SetCharset(QString::fromLatin1(c.charset));
        // Priority 2 is what an untouched window should have. Those cases leave it alone, so they
        // test the default and not the setter.
        if (c.priority != 2)
            window->SetPriority(c.priority);
        window->edFrom->setText(word + QStringLiteral(" Sender <me@example.org>"));
        window->edTo->setPlainText(QStringLiteral("you@example.net"));
        window->edSubject->setText(QStringLiteral("Re ") + word);
        if (c.attachments) {
            for (const QString& file : files)
                ASSERT_TRUE(window->AddAttachmentFile(file)) << c.name;
        }
        // The two formats have separate editors, and the text must go into the one that matches
        // the body format. Pictures are inserted after the text, PNG first, which settles the
        // order of the image parts.
        if (c.plainBody) {
            window->plaintexteditor->setPlainText(QStringLiteral("Hello ") + word);
        } else {
            ASSERT_TRUE(window->rve->insertText(QStringLiteral("Hello ") + word));
            if (c.pictures) {
                ASSERT_TRUE(window->rve->insertPicture(Picture{QStringLiteral("png"), png}));
                ASSERT_TRUE(window->rve->insertPicture(Picture{QStringLiteral("jpeg"), jpeg}));
            }
        }
        ASSERT_TRUE(window->BuildAndStoreMessage(mail::kTargetDrafts)) << c.name;
        const QString file = dir_.path() + QStringLiteral("/window%1.eml").arg(++n);
        // The bytes come back out of the store under StoredId, so the check covers what was saved
        // and not what the window still holds.
        composeWriteFile(file, mail::StoredMessageBytes(*module_, window->StoredId()));
        // A case without a charset expects utf-8, the fallback for text that needs more than
        // ASCII.
        const QString charset = QByteArray(c.charset).isEmpty() ? QStringLiteral("utf-8") : QString(c.charset);
        QJsonObject e{{"name", c.name},
                      {"file", file},
                      {"tree", c.tree},
                      {"charset", charset},
                      {"texts", QJsonArray{QStringLiteral("Hello ") + word}},
                      {"subject", QStringLiteral("Re ") + word},
                      {"from_name", word + QStringLiteral(" Sender")}};
        // A null pointer becomes a JSON null, so the key is present in every entry.
        e.insert("type_param", c.typeParam ? QJsonValue(c.typeParam) : QJsonValue());
        // The message counts priorities from 1 and the window from 0: a 4 in the window is
        // expected as "5", and 0 as "1". Priority 2 is entered as null instead of "3".
        e.insert("priority", c.priority == 2 ? QJsonValue() : QJsonValue(QString::number(c.priority + 1)));
        // The expected picture names are numbered in the order of insertion, and the JPEG one ends
        // in .jpg.
        if (c.pictures)
            e.insert("inline", QJsonArray{"image1.png", "image2.jpg"});
        // Contents are compared as hex because JSON text is no place for raw bytes; plan.pdf is
        // expected as 255044460001.
        if (c.attachments)
            e.insert("attachments", QJsonObject{{kComposeCyrillic + ".txt", QString::fromLatin1(QByteArray("first file\n").toHex())},
                                                {"plan.pdf", QString::fromLatin1(QByteArray("%PDF\x00\x01", 6).toHex())}});
        expected.append(e);
        window->setIsModified(false);
        delete window;
    }
    const QString casesFile = dir_.path() + "/cases.json";
    composeWriteFile(casesFile, QJsonDocument(expected).toJson());
    int status = -1;
    const QByteArray out = composeRun(QStringLiteral("/usr/bin/python3"),
                                      {QStringLiteral(ZT_SOURCE_DIR "/sections/mail/engine/testdata/composed_check.py"),
                                       casesFile},
                                      &status);
    EXPECT_EQ(status, 0) << out.toStdString();
    // The exit code alone would also pass a script that looked at too few files, so there must be
    // one "ok " for each case, nine in all.
    EXPECT_EQ(out.count("ok "), expected.size()) << out.toStdString();
}

// The window's charset is never touched here. The label in the header and the decoded text are
// both checked, since a right label over wrongly encoded bytes would still be unreadable.
TEST_F(ComposeWindowTest, CyrillicWithTheDefaultCharsetGoesOutInUtf8)
{
    TMailMsgForm* window = newWindow();
    ASSERT_TRUE(window->rve->insertText(kComposeCyrillic));
    ASSERT_TRUE(window->BuildAndStoreMessage(mail::kTargetDrafts));
    const MimeMessage parsed =
        MimeMessage::parse(mail::StoredMessageBytes(*module_, window->StoredId()), MimeMode::Decoded);
    EXPECT_EQ(parsed.contentType(), QStringLiteral("text/html"));
    EXPECT_EQ(parsed.charset(), QStringLiteral("utf-8"));
    EXPECT_TRUE(parsed.parts()[0].text().contains(kComposeCyrillic));
}

// Follows one message through its life: saved as a draft, opened and saved again, copied to the
// Outbox, sent and moved to Sent. Each stage relies on the row left by the one before, so the
// order of the blocks matters.
TEST_F(ComposeWindowTest, DraftsReopenedAndSavedKeepOneRowTheOutboxAddsOneAndItIsSent)
{
    // The peer is started first because the account needs the port that startSmtp returns.
    addAccount(QStringLiteral("Home"), QStringLiteral("me@example.org"), startSmtp());
    TMailsForm* mails = open();
    const int drafts = mail::SpecialMailFolderId(*module_, mail::kMailDrafts);
    const int outbox = mail::SpecialMailFolderId(*module_, mail::kMailOutbox);
    composeWriteFile(dir_.path() + "/notes.txt", "the notes");

    // Save to Drafts with no From, To or Subject asks nothing.
    TMailMsgForm* window = newWindow();
    ASSERT_TRUE(window->AddAttachmentFile(dir_.path() + "/notes.txt"));
    ASSERT_TRUE(window->rve->insertText(QStringLiteral("First words")));
    {
        ComposeDialogLog log;
        // A saved window may close and delete itself while events are handled. QPointer turns null
        // in that case, where the bare pointer would dangle, so window must not be used after this
        // block.
        QPointer<TMailMsgForm> alive(window);
        ASSERT_TRUE(window->actSaveToDraftsExecute());
        EXPECT_TRUE(log.texts.isEmpty()) << log.texts.join('|').toStdString();
        QApplication::processEvents();
        EXPECT_TRUE(alive.isNull() || !alive->isVisible());
    }
    EXPECT_EQ(ztsqlCount(mail::kMailDrafts), 1);
    // The count just above shows a single row in Drafts, so this query can give only that one.
    const int draft = scalar("SELECT id FROM EmailList WHERE FolderId = " + std::to_string(drafts));

    // Opened again through the data module, changed and saved: the same row.
    ASSERT_TRUE(module_->OpenMessageWindow);
    module_->OpenMessageWindow(draft);
    TMailMsgForm* again = nullptr;
    // The call that opens the draft hands back no window here, so it is searched for among the
    // top-level widgets. Visibility is part of the test because the closed first window may still
    // be in the list.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TMailMsgForm*>(widget); form && form->isVisible() && form->DraftId() == draft)
            again = form;
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->windowTitle(), QStringLiteral("Zentavo - Edit Draft Mail Message"));
    EXPECT_EQ(again->Mode(), 0);
    EXPECT_TRUE(plainText(again->rve->document()).contains(QStringLiteral("First words")));
    EXPECT_EQ(again->vstAttachments->topLevelItemCount(), 1);
    // Filling the window from the stored draft must not count as a change by the user.
    EXPECT_FALSE(again->IsModified());
    again->edSubject->setText(QStringLiteral("Now with a subject"));
    ASSERT_TRUE(again->BuildAndStoreMessage(mail::kTargetDrafts));
    EXPECT_EQ(again->StoredId(), draft);
    EXPECT_EQ(ztsqlCount(mail::kMailDrafts), 1);
    // The folder keeps its own count in NumOfItems, apart from the rows themselves, and saving
    // over a draft must not raise it.
    EXPECT_EQ(scalar("SELECT NumOfItems FROM Folders WHERE id = " + std::to_string(drafts)), 1);
    show(drafts);
    EXPECT_TRUE(staticText(drafts).startsWith(QLatin1String("(1"))) << staticText(drafts).toStdString();
    const MimeMessage stored = MimeMessage::parse(mail::StoredMessageBytes(*module_, draft), MimeMode::Decoded);
    // Counting the parts shows that the second save neither lost nor doubled the body or the
    // attachment, which reading only the first match would not reveal.
    int html = 0, files = 0;
    for (const MimePart& part : stored.parts()) {
        html += part.contentType == QLatin1String("text/html") ? 1 : 0;
        files += part.fileName == QLatin1String("notes.txt") ? 1 : 0;
    }
    EXPECT_EQ(html, 1);
    EXPECT_EQ(files, 1);
    EXPECT_EQ(stored.subject(), QStringLiteral("Now with a subject"));

    // Save to Outbox from the window editing the draft: a new row, the draft stays.
    again->edFrom->setText(QStringLiteral("Me <me@example.org>"));
    again->edTo->setPlainText(QStringLiteral("you@example.net"));
    ASSERT_TRUE(again->actSaveToOutboxExecute());
    QApplication::processEvents();
    EXPECT_EQ(ztsqlCount(mail::kMailDrafts), 1);
    EXPECT_EQ(ztsqlCount(mail::kMailOutbox), 1);

    // "Send Selected Mail" on it reaches the peer; it then stands in Sent.
    show(outbox);
    // The Outbox holds exactly one row at this point, as counted above.
    const int queued = scalar("SELECT id FROM EmailList WHERE FolderId = " + std::to_string(outbox));
    ASSERT_TRUE(mails->SelectMessage(queued));
    mails->UpdateMailActions();
    EXPECT_TRUE(mails->actSendSelectedMail->isEnabled());
    {
        ComposeDialogLog log;  // "&Send now"
        ASSERT_TRUE(mails->SendSelectedMail());
        EXPECT_EQ(log.texts, QStringList({"Do you want to send this message using the account:  Home"}));
    }
    // Both conditions are needed. The running flag is also false before a send begins, and the
    // file alone could appear while the send is still finishing.
    ASSERT_TRUE(pumpUntil([&] { return !slice().MailSendRunning.load() && QFile::exists(spool_ + "/001.eml"); }));
    // The condition never holds, so this simply keeps events running for the full time given,
    // letting the work that follows a send finish before the rows are counted.
    pumpUntil([] { return false; }, 300);
    EXPECT_EQ(ztsqlCount(mail::kMailOutbox), 0);
    EXPECT_EQ(ztsqlCount(mail::kMailSent), 1);
    QFile arrived(spool_ + "/001.eml");
    ASSERT_TRUE(arrived.open(QIODevice::ReadOnly));
    EXPECT_TRUE(arrived.readAll().contains("notes.txt"));
}

// Runs the same four senders through both ways of sending, from an open window and from the Outbox
// list, then repeats a domain match each way with the question turned off.
TEST_F(ComposeWindowTest, TheSendingAccountByAddressThenByDomainWithAndWithoutTheQuestion)
{
    const int port = startSmtp();
    // An account address without an "@" has no domain to compare. It comes first in the list, so a
    // choice that merely fell back on the first account would show.
    addAccount(QStringLiteral("No at"), QStringLiteral("nobody"), port);
    addAccount(QStringLiteral("Work"), QStringLiteral("ann@work.example"), port);
    addAccount(QStringLiteral("Home"), QStringLiteral("Ann@Home.Example"), port);
    const struct {
        const char* from;
        const char* question;  // the account named, or the message when none fits
    } cases[] = {
        {"\"Ann A.\" <ANN@HOME.EXAMPLE>", "Do you want to send this message using the account:  Home"},
        {"Bob <bob@work.example>", "Do you want to send this message using the account:  Work"},
        {"bob@elsewhere.example",
         "Zentavo is unable to ascertain which account to use to send this message. Please choose a specific account "
         "by using the \"Send Message Now...\" drop down arrow button choices."},
        {"carl@other.example", "Zentavo is unable to ascertain which account to use to send this message. Please "
                              "choose a specific account by using the \"Send Message Now...\" drop down arrow "
                              "button choices."},
    };
    module_->Options.ConfirmBestGuessAccount = true;
    for (const auto& c : cases) {
        TMailMsgForm* window = newWindow();
        window->edFrom->setText(QString::fromLatin1(c.from));
        window->edTo->setPlainText(QStringLiteral("you@example.net"));
        window->edSubject->setText(QStringLiteral("s"));
        // Answering No keeps the message from going out: the action returns false, and the Outbox
        // is found empty after the loop.
        ComposeDialogLog log(mrNoSlot);  // "&Dont Send"
        EXPECT_FALSE(window->actSendNowExecute()) << c.from;
        EXPECT_EQ(log.texts, QStringList({QString::fromLatin1(c.question)})) << c.from;
        window->setIsModified(false);
        delete window;
    }
    EXPECT_EQ(ztsqlCount(mail::kMailOutbox), 0);

    // "Send Selected Mail" chooses alike, from the Outbox row's sender.
    TMailsForm* mails = open();
    const int outbox = mail::SpecialMailFolderId(*module_, mail::kMailOutbox);
    // Filled in the order of cases, so queued[i] belongs to cases[i] in the loop further down.
    std::vector<int> queued;
    for (const auto& c : cases) {
        mail::TComposedMessage message;
        RichDocument document;
        document.items.addParagraph(QStringLiteral("queued"), 0);
        mail::TComposeBody body;
        // The body holds only a pointer to the document, so the document must live until Build has
        // run.
        body.Rich = &document;
        mail::TStored stored;
        bool added = false;
        ASSERT_TRUE(mail::StoreComposedMessage(
            *module_, mail::kTargetOutbox, -1,
            message.Build({QString::fromLatin1(c.from), "you@example.net", {}, {}, "q"}, body, 1790000000), stored,
            added));
        queued.push_back(stored.ListId);
    }
    show(outbox);
    for (size_t i = 0; i < queued.size(); ++i) {
        ASSERT_TRUE(mails->SelectMessage(queued[i]));
        ComposeDialogLog log(mrNoSlot);
        EXPECT_FALSE(mails->SendSelectedMail()) << cases[i].from;
        ASSERT_EQ(log.texts.size(), 1) << cases[i].from;
        // The first 40 characters tell the question apart from the message that no account fits.
        // They end before the account's name, so this compares the kind of dialog and not the
        // account.
        EXPECT_EQ(log.texts[0].left(40), QString::fromLatin1(cases[i].question).left(40)) << cases[i].from;
    }

    // Without the question both send at once.
    module_->Options.ConfirmBestGuessAccount = false;
    {
        ComposeDialogLog log;
        ASSERT_TRUE(mails->SelectMessage(queued[1]));
        EXPECT_TRUE(mails->SendSelectedMail());
        EXPECT_TRUE(log.texts.isEmpty()) << log.texts.join('|').toStdString();
        // The first send must be over before the next begins, and the peer numbers its files, so
        // the second message is awaited as 002.eml.
        ASSERT_TRUE(pumpUntil([&] { return !slice().MailSendRunning.load() && QFile::exists(spool_ + "/001.eml"); }));
    }
    {
        TMailMsgForm* window = newWindow();
        // Again a match by domain only, and across letter case: home.example against Home.Example.
        window->edFrom->setText(QStringLiteral("Bob <bob@home.example>"));
        window->edTo->setPlainText(QStringLiteral("you@example.net"));
        window->edSubject->setText(QStringLiteral("s"));
        ComposeDialogLog log;
        EXPECT_TRUE(window->actSendNowExecute());
        EXPECT_TRUE(log.texts.isEmpty()) << log.texts.join('|').toStdString();
        ASSERT_TRUE(pumpUntil([&] { return !slice().MailSendRunning.load() && QFile::exists(spool_ + "/002.eml"); }));
    }
    pumpUntil([] { return false; }, 300);
    EXPECT_EQ(ztsqlCount(mail::kMailSent), 2);
}

TEST_F(ComposeWindowTest, TheComposerInterfaceFillsTheWindowAndAppliesTheTemplate)
{
    // Set before the window is made, since a new message is expected to start with this CC and
    // with the CC panel open.
    module_->Options.DefaultCC = QStringLiteral("copy@example.net");
    QWidget* made = module_->ComposeMail(QStringLiteral("me@example.org"), QStringLiteral("mailto-peer@example.net"),
                                         QStringLiteral("From a link\r\nBcc: spy@example.com"));
    auto* window = dynamic_cast<TMailMsgForm*>(made);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Zentavo - Compose New Mail Message"));
    EXPECT_EQ(window->edFrom->text(), QStringLiteral("me@example.org"));
    EXPECT_EQ(window->edTo->toPlainText(), QStringLiteral("mailto-peer@example.net"));
    EXPECT_EQ(window->edCC->text(), QStringLiteral("copy@example.net"));
    EXPECT_TRUE(window->PanelCC->isVisible());
    EXPECT_TRUE(plainText(window->rve->document()).startsWith(QStringLiteral("Dear NAME,")));
    // The addresses, subject and template were filled in by the program, so the window still
    // counts as unmodified.
    EXPECT_FALSE(window->IsModified());
    EXPECT_EQ(window->HlpTitle->text(), QStringLiteral("Compose New Message"));
    // The subject from outside is header text only.
    ASSERT_TRUE(window->BuildAndStoreMessage(mail::kTargetDrafts));
    const MimeMessage parsed =
        MimeMessage::parse(mail::StoredMessageBytes(*module_, window->StoredId()), MimeMode::Decoded);
    // The subject passed in contains a line break followed by "Bcc:". That text must not become a
    // header of its own when the stored message is parsed.
    EXPECT_FALSE(parsed.headers().contains("Bcc"));
    // Only the beginning is compared, which leaves open how the text after the line break is kept.
    EXPECT_TRUE(parsed.subject().startsWith(QLatin1String("From a link")));
    // "A&dvanced Headers" lists the X- headers only.
    window->FillHeaderList();
    ASSERT_EQ(window->vstMsgHeaders->topLevelItemCount(), 1);
    EXPECT_EQ(window->vstMsgHeaders->topLevelItem(0)->text(1), QStringLiteral("X-Mailer"));
    EXPECT_EQ(window->RecordTabs->TabItems()->Items(2)->Caption(), QStringLiteral("A&dvanced Headers (1)"));

    // "Choose a Contact..." from CC hands the chooser CC's list and takes its answer.
    QString handed;
    // The chooser is set on the class, not on one window, and this lambda refers to the local
    // variable handed. It has to be replaced before the test returns, or a later call would write
    // to a dead variable.
    TMailMsgForm::SetContactChooser([&handed](QString& Addresses) {
        handed = Addresses;
        Addresses += QStringLiteral(", ann@example.org");
        return true;
    });
    window->ChooseContact(window->edCC);
    TMailMsgForm::SetContactChooser({});
    EXPECT_EQ(handed, QStringLiteral("copy@example.net"));
    EXPECT_EQ(window->edCC->text(), QStringLiteral("copy@example.net, ann@example.org"));

    // "Compose Draft/Template Message" opens a new draft.
    QWidget* draft = module_->actAddNewDraftExecute();
    auto* draftWindow = dynamic_cast<TMailMsgForm*>(draft);
    ASSERT_NE(draftWindow, nullptr);
    EXPECT_EQ(draftWindow->windowTitle(), QStringLiteral("Zentavo - Compose New Draft Message"));
    // A new draft starts with -2, while a new ordinary message has -1; a window opened on a stored
    // draft has the row's id instead.
    EXPECT_EQ(draftWindow->DraftId(), -2);
    EXPECT_EQ(draftWindow->HlpTitle->text(), QStringLiteral("Compose New Draft Template Message"));
}

// With both format options on, plain wins.
TEST_F(ComposeWindowTest, BothFormatSettingsStartAPlainWindowWithTheBuiltInTemplate)
{
    module_->Options.MailMessageFormat_Rich = true;
    module_->Options.MailMessageFormat_Plain = true;
    TMailMsgForm* window = newWindow();
    EXPECT_EQ(window->BodyFormat(), 1);
    window->ApplyNewMailTemplate();
    EXPECT_TRUE(window->plaintexteditor->toPlainText().startsWith(QStringLiteral("Dear NAME,\n")));
    // The caret stands before the template text, ready for typing at the top.
    EXPECT_EQ(window->plaintexteditor->textCursor().position(), 0);
    EXPECT_FALSE(window->IsModified());
    // "Remove All Formatting" is for rich bodies only.
    EXPECT_FALSE(window->SpTBXItem86->isVisible());
}

// Covers which contacts are offered, how wildcard characters are treated and what Enter does. The
// timer's handler is called directly, so the test does not wait for the typing delay.
TEST_F(ComposeWindowTest, TheCompletionListsContactsByAddressOrNameAndEnterTakesTheAddress)
{
    // Searching for "ann" should find Ann by the start of her name, Bob through joann@ and Carl
    // inside "Channel". Erin matches by name but has no address, and Dana and Fred do not contain
    // the letters.
    for (const char* row : {"('Ann Archer', 'archer@example.org')", "('Bob Brown', 'joann@example.org')",
                            "('Carl Channel', 'carl@example.org')", "('Dana 100% Done', 'dana@example.org')",
                            "('Erin Annex', '')", "('Fred Fox', 'fred@example.org')"}) {
        TVelmDBQuery insert(module_->Zentv.get());
        insert.GetSQL()->SetText(std::string("INSERT INTO Contacts (FileAs, PrimaryEmailAddress) VALUES ") + row);
        insert.ExecSQL();
    }
    TMailMsgForm* window = newWindow();
    window->activateWindow();
    window->edTo->setFocus();
    window->edTo->setPlainText(QStringLiteral("ann"));
    // A change of text starts the timer, and the lookup itself belongs to the handler called next.
    EXPECT_TRUE(window->TimerEdit->isActive());
    window->TimerEditTimer();
    ASSERT_TRUE(window->PanelPopup->isVisible());
    QStringList names;
    for (int i = 0; i < window->vstPopup->topLevelItemCount(); ++i)
        names << window->vstPopup->topLevelItem(i)->text(0);
    // By name (any letter case) and by address; a contact without an address is left out.
    EXPECT_EQ(names, QStringList({"Ann Archer", "Bob Brown", "Carl Channel"}));

    // "%" matches only itself.
    window->edTo->setPlainText(QStringLiteral("0%"));
    window->TimerEditTimer();
    names.clear();
    for (int i = 0; i < window->vstPopup->topLevelItemCount(); ++i)
        names << window->vstPopup->topLevelItem(i)->text(0);
    EXPECT_EQ(names, QStringList({"Dana 100% Done"}));
    // Taken as a wildcard, "_" would let "a_c" match the "arc" in Archer. Taken literally it
    // matches nobody, and an empty result hides the panel.
    window->edTo->setPlainText(QStringLiteral("a_c"));
    window->TimerEditTimer();
    EXPECT_FALSE(window->PanelPopup->isVisible());

    // Enter takes the focused row's address, replacing the whole text.
    window->edTo->setPlainText(QStringLiteral("ann"));
    window->TimerEditTimer();
    ASSERT_TRUE(window->PanelPopup->isVisible());
    window->vstPopup->setFocus();
    // The list acts when the key is released, so a release event on its own is enough. The row
    // taken is the first one, Ann Archer.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(window->vstPopup, &release);
    EXPECT_EQ(window->edTo->toPlainText(), QStringLiteral("archer@example.org"));
    EXPECT_FALSE(window->PanelPopup->isVisible());
}

// Works through the window's smaller displays on a single window, so each block starts from the
// state the one before left behind.
TEST_F(ComposeWindowTest, AttachmentsPriorityAndDroppedTextAsTheWindowShowsThem)
{
    TMailMsgForm* window = newWindow();
    composeWriteFile(dir_.path() + "/a.txt", "a");
    composeWriteFile(dir_.path() + "/b.zip", "PK");
    // The middle path has a name of 250 characters and was never written to disk. It must be
    // passed over without stopping the drop, so three paths give two attachments.
    window->DropAttachmentFiles({dir_.path() + "/a.txt", dir_.path() + "/" + QString(250, QLatin1Char('x')),
                                 dir_.path() + "/b.zip"});
    EXPECT_EQ(window->vstAttachments->topLevelItemCount(), 2);
    EXPECT_EQ(window->sbLabel3->text(), QStringLiteral("2 Attachments"));
    EXPECT_EQ(window->RecordTabs->TabItems()->Items(1)->Caption(), QStringLiteral("&Attachments (2)"));
    EXPECT_TRUE(window->IsModified());
    // Removing one attachment acts on the current row, so a row has to be chosen first; the
    // question then names a.txt.
    window->vstAttachments->setCurrentItem(window->vstAttachments->topLevelItem(0));
    {
        ComposeDialogLog log;
        window->actRemoveAttachmentExecute();
        EXPECT_EQ(log.texts, QStringList({"a.txt\r\n\r\nAre you sure you want to remove this attachment from the "
                                          "message?"}));
    }
    EXPECT_EQ(window->sbLabel3->text(), QStringLiteral("1 Attachment"));
    {
        ComposeDialogLog log;
        window->actRemoveAllAttachmentsExecute();
        EXPECT_EQ(log.texts, QStringList({"Are you sure you want to remove ALL attachments from the message?"}));
    }
    EXPECT_EQ(window->sbLabel3->text(), QStringLiteral("No Attachments"));

    window->SetPriority(1);
    EXPECT_TRUE(window->PanelPriority->isVisible());
    EXPECT_EQ(window->Label9->text(), QStringLiteral(" This message is High Priority"));
    // Going back to the normal priority hides the panel again instead of showing a text for it.
    window->SetPriority(2);
    EXPECT_FALSE(window->PanelPriority->isVisible());

    // The subject is a single line, so the dropped line break becomes one space.
    EXPECT_TRUE(window->DropTextOn(window->edSubject, QStringLiteral("Dropped\r\nsubject")));
    EXPECT_EQ(window->edSubject->text(), QStringLiteral("Dropped subject"));
    // A drop of 200 characters is refused as a whole: the call returns false and the old subject
    // stays, with no part of the new text added.
    EXPECT_FALSE(window->DropTextOn(window->edSubject, QString(200, QLatin1Char('s'))));
    EXPECT_EQ(window->edSubject->text(), QStringLiteral("Dropped subject"));

    // "New Message" asks first, then starts afresh.
    {
        ComposeDialogLog log;
        window->actNewMessageExecute();
        EXPECT_EQ(log.texts.size(), 1);
    }
    EXPECT_TRUE(window->edSubject->text().isEmpty());
    EXPECT_FALSE(window->IsModified());
    // Back to -1, the value of a new message not tied to any stored draft.
    EXPECT_EQ(window->DraftId(), -1);
}

// Fills nearly every part of the window, checks that the panels and counts show, and only then
// saves the picture, so a wrong state fails the test before an image is written.
TEST_F(ComposeWindowTest, TheComposeWindowScreenshot)
{
    TMailMsgForm* window = newWindow();
    window->resize(900, 680);
    window->edFrom->setText(QStringLiteral("Me <me@example.org>"));
    window->edTo->setPlainText(QStringLiteral("Ann Archer <archer@example.org>"));
    window->SetShowCC(true);
    window->edCC->setText(QStringLiteral("copy@example.net"));
    window->edSubject->setText(QStringLiteral("The plans, with pictures"));
    window->SetPriority(0);
    ASSERT_TRUE(window->rve->insertText(QStringLiteral("Here is the plan we talked about:")));
    ASSERT_TRUE(window->rve->insertBreak(false));
    ASSERT_TRUE(window->rve->insertPicture(Picture{QStringLiteral("png"), composePicture("PNG", qRgb(40, 140, 60))}));
    composeWriteFile(dir_.path() + "/plan.txt", "plan");
    composeWriteFile(dir_.path() + "/budget.zip", "PK");
    ASSERT_TRUE(window->AddAttachmentFile(dir_.path() + "/plan.txt"));
    ASSERT_TRUE(window->AddAttachmentFile(dir_.path() + "/budget.zip"));
    // Brings the attachment list up to date before the caption is checked and the window is drawn.
    window->FillAttachmentList();
    QApplication::processEvents();
    EXPECT_TRUE(window->PanelCC->isVisible());
    EXPECT_TRUE(window->PanelPriority->isVisible());
    EXPECT_EQ(window->Label9->text(), QStringLiteral(" This message is Highest Priority"));
    EXPECT_EQ(window->RecordTabs->TabItems()->Items(1)->Caption(), QStringLiteral("&Attachments (2)"));
    // Counts the pictures in the document itself, since the saved image is not compared with
    // anything.
    int pictures = 0;
    for (const RichItem& item : window->rve->document().items.items())
        pictures += item.kind == ItemKind::Picture ? 1 : 0;
    EXPECT_EQ(pictures, 1);
    // The image goes to the build folder and not among the test's own files under dir_. mkpath
    // also succeeds when the folder already exists, so repeated runs replace the same file.
    const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    ASSERT_TRUE(window->grab().toImage().save(folder + QStringLiteral("/mail-compose.png")));
}
