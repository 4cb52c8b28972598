// The mail window on a data module with a database: the default folders of
// a new database, the Inbox list with its counts and bold unread rows, the
// automatic read mark with the folder's counter, the preview's header lines,
// body text and attachments, and the screenshot; the list's texts and the
// preview's rules as tables of cases.
#include "sections/mail/window/mail_window_test_support.h"

#include "platform/richwrappers/rich_view_wrapper.h"
#include "platform/richtext/document/document_text.h"
#include "sections/mail/window/mail_list_model.h"
#include "sections/mail/window/mail_preview.h"
#include "sections/mail/window/mail_rows.h"

#include <QDir>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QTreeView>
#include <QTreeWidget>

using namespace mailtest;

namespace {

// Tests the mail window's folder tree, message list, read marking and preview, along with the text
// helpers behind them. The window tests store messages first, open the window, show a folder and
// select by message id, then compare what the window displays with what the database holds. The
// read timer's handler is called directly, so no test waits for real time. The plain tests at the
// top need no window and run tables of inputs through the helpers.
int folderCounter(Tdm& Module, int FolderId, const char* Column)
{
    // Locate moves the module's own Folders dataset to the record, and the read below takes its
    // value from there, so the two belong together.
    EXPECT_TRUE(Module.Folders->Locate("id", TVariant::FromInteger(FolderId)));
    return Module.Folders->GetAsInteger(Column);
}

QStringList subjects(TMailsForm& Window)
{
    QStringList list;
    for (const mail::TMailNodeData& row : Window.ListModel()->Rows())
        list << row.Subject;
    return list;
}

// Asks the model for its font the way a view does. In these tests bold means unread. The id has to
// be in the list shown.
bool rowBold(TMailsForm& Window, int Id)
{
    TMailListModel* model = Window.ListModel();
    return model->data(model->index(model->RowOfId(Id), mail::mcSubject), Qt::FontRole).value<QFont>().bold();
}

// The text as rendered in the body view, which can differ from the BodyLines of the preview that
// was built from the message.
QString bodyText(TMailsForm& Window) { return plainText(Window.rvMail->document()); }

}  // namespace

TEST(MailRows, ByteSizesSubjectsAndAttachmentKinds)
{
    const struct {
        qint64 N;
        // The units change at powers of 1024 and fractions are cut off, not rounded: 1048575 is
        // one byte short of 1 MB and reads 1023 kb. A negative size gives an empty text.
        const char* Text;
    } sizes[] = {{-1, ""}, {0, "0 b"}, {1023, "1023 b"}, {1024, "1 kb"}, {1048575, "1023 kb"},
                 {1048576, "1 MB"}, {1073741824, "1 GB"}};
    for (const auto& c : sizes)
        EXPECT_EQ(mail::FormatByteSize(c.N), QString::fromLatin1(c.Text)) << c.N;
    const struct {
        const char* Subject;
        // The sort text drops a reply or forward prefix and outer blanks, so an answer sorts
        // beside its original. "Meeting:" is part of the subject and stays.
        const char* Sort;
    } subjects[] = {{"Re: Lunch", "Lunch"}, {"Fwd:  Plans ", "Plans"}, {"Meeting: at 8", "Meeting: at 8"},
                    {":x", "x"}, {"  plain ", "plain"}};
    for (const auto& c : subjects)
        EXPECT_EQ(mail::MailSortSubject(QString::fromLatin1(c.Subject)), QString::fromLatin1(c.Sort)) << c.Subject;
    const struct {
        const char* Name;
        // Kinds go by the extension without regard to case. An unknown extension and a name
        // without one share kind 0 and the same image.
        int Kind, Image;
    } kinds[] = {{"PHOTO.JPG", 1, 370}, {"notes.txt", 2, 253}, {"page.HTML", 3, 238}, {"setup.exe", 4, 254},
                 {"a.tar.gz", 5, 437}, {"me.vcf", 6, 436}, {"cal.ics", 7, 187}, {"data.bin", 0, 234},
                 {"README", 0, 234}};
    for (const auto& c : kinds) {
        const mail::TAttachmentKind kind = mail::AttachmentKindOf(QString::fromLatin1(c.Name));
        EXPECT_EQ(kind.Kind, c.Kind) << c.Name;
        EXPECT_EQ(kind.ImageIndex, c.Image) << c.Name;
    }
}

TEST(MailPreview, RecipientsShortenedAndBlankLinesReduced)
{
    QStringList addresses;
    for (int i = 0; i < 40; ++i)
        addresses << QStringLiteral("person%1@example.org").arg(i, 2, 10, QLatin1Char('0'));
    const QString to = addresses.join(QStringLiteral(", "));
    ASSERT_GT(to.size(), 128);
    EXPECT_EQ(mail::ShortenedRecipients(to, 40), to.left(128) + QStringLiteral("...40 recipients"));
    EXPECT_EQ(mail::ShortenedRecipients(QStringLiteral("a@b.c"), 1), QStringLiteral("a@b.c"));

    const QByteArray message = "From: a@b.c\r\nTo: " + to.toLatin1() +
                               "\r\nSubject: s\r\nContent-Type: text/plain\r\n\r\none\r\n\r\n\r\n\r\ntwo\r\n";
    mail::TPreviewOptions options;
    mail::TMailPreview preview = mail::BuildMailPreview(message, 0, options);
    ASSERT_TRUE(preview.Parsed);
    // The body has three blank lines between its words. The default option leaves one of them, 1
    // leaves none and 0 leaves the three as they are.
    EXPECT_EQ(preview.BodyLines, QStringList({"one", "", "two"}));
    bool sawTo = false;
    for (const auto& [label, value] : preview.HeaderLines)
        if (label == QLatin1String("To:")) {
            sawTo = true;
            EXPECT_TRUE(value.endsWith(QLatin1String("...40 recipients")));
        }
    // Without this flag the loop would pass unnoticed if the preview had no To line at all.
    EXPECT_TRUE(sawTo);
    options.RemoveBlankLines = 1;
    EXPECT_EQ(mail::BuildMailPreview(message, 0, options).BodyLines, QStringList({"one", "two"}));
    options.RemoveBlankLines = 0;
    EXPECT_EQ(mail::BuildMailPreview(message, 0, options).BodyLines, QStringList({"one", "", "", "", "two"}));
    // Empty input is reported through Parsed, which is what the window relies on to show its error
    // line.
    EXPECT_FALSE(mail::BuildMailPreview(QByteArray(), 0, options).Parsed);
}

// Opening the window on a database without mail folders creates the default set and puts the focus
// on General. The check for 0 at the start makes sure the folders were not there before.
TEST_F(MailWindowTest, ANewDatabaseGetsTheDefaultFoldersAndSelectsGeneral)
{
    ASSERT_EQ(module_->GetFolderIdByType(1300), 0);
    TMailsForm* window = open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Velm Zentavo  - Mailer"));
    EXPECT_EQ(window->vstMailsTree->Tag(), 9);
    TNavigatorModel* model = window->vstMailsTree->Model();
    ASSERT_EQ(model->RootCount(), 1);
    TNavNode* top = model->RootAt(0);
    ASSERT_TRUE(top->Data());
    EXPECT_EQ(window->vstMailsTree->IndexOf(top).data(Qt::DisplayRole).toString(), QStringLiteral("Messages"));
    // The children are loaded explicitly, so the count below does not depend on whether the node
    // has been expanded.
    model->LoadChildren(top);
    QStringList names;
    for (int i = 0; i < top->Count(); ++i)
        names << top->ChildAt(i)->Data()->Name;
    // Sorted because the test is about which folders exist, not about their order in the tree.
    names.sort();
    EXPECT_EQ(names, QStringList({"Deleted", "Drafts", "General", "Inbox", "Outbox", "Sent", "Spam", "VLM"}));
    TNavNode* focused = window->vstMailsTree->FocusedNode();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->Data()->Name, QStringLiteral("General"));
    EXPECT_EQ(focused->Data()->FolderType, 1301);
}

// Follows one message from unread to read: selecting it makes it pending, and the timer's handler
// then writes the mark. The row's font, the tree, the labels, the folder record and the message
// record must agree afterwards.
TEST_F(MailWindowTest, InboxListsTheMessagesAndTheReadTimerMarksThePreviewedOne)
{
    const std::vector<int> ids = storeSamples();
    const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    TMailsForm* window = open();
    show(inbox);
    EXPECT_EQ(window->ListModel()->Count(), 6);
    EXPECT_EQ(subjects(*window).front(), QStringLiteral("Plain hello"));  // Date Sent ascending
    EXPECT_EQ(staticText(inbox), QStringLiteral("(6, 6 unread)"));
    EXPECT_EQ(window->labTotalFolderItems->text(), QStringLiteral("Items: 6"));
    EXPECT_EQ(window->labTotalFolderUnRead->text(), QStringLiteral("Unread: 6"));
    EXPECT_EQ(window->labTotalFolderNotReplied->text(), QStringLiteral("Not Replied: 6"));
    EXPECT_TRUE(window->labTotalSize->text().startsWith(QLatin1String("Total Size: ")));
    EXPECT_TRUE(window->LogoHint().startsWith(QLatin1String("Retrieved items in ")));
    for (int id : ids)
        EXPECT_TRUE(rowBold(*window, id));
    // The locate walk finds a message by its id.
    EXPECT_TRUE(module_->LocateMailNode(window->vstMailsList, ids[2]).isValid());

    ASSERT_TRUE(window->SelectMessage(ids[3]));
    // The selection is also published in the module's state, where code outside the window can
    // read it.
    EXPECT_EQ(module_->DatabaseState.CurrentMailID, ids[3]);
    EXPECT_EQ(window->ReadPendingMailId(), ids[3]);
    // The timer's tick, as a test clock gives it.
    window->MailMsgReadTimerTimer();
    EXPECT_FALSE(rowBold(*window, ids[3]));
    EXPECT_TRUE(rowBold(*window, ids[4]));
    // The tree text is total and unread, so one read message turns 6 into 5 while the total stays.
    EXPECT_EQ(staticText(inbox), QStringLiteral("(6, 5 unread)"));
    EXPECT_EQ(window->labTotalFolderUnRead->text(), QStringLiteral("Unread: 5"));
    // The folder record counts read messages, not unread ones: 1 here goes with the 5 unread shown
    // above, out of 6.
    EXPECT_EQ(folderCounter(*module_, inbox, "numofread_user1"), 1);
    ASSERT_TRUE(module_->EmailList->Locate("id", TVariant::FromInteger(ids[3])));
    // HasReadMU holds one mark per mail group as a bit mask; masking first keeps the other groups'
    // bits out of the comparison.
    EXPECT_EQ(module_->EmailList->GetAsLongWord("HasReadMU") & mail::ReadMask(0), mail::ReadMask(0));

    // Moving on before the tick leaves the first message unread.
    ASSERT_TRUE(window->SelectMessage(ids[0]));
    ASSERT_TRUE(window->SelectMessage(ids[1]));
    // The pending id follows the selection, so a tick now would mark the second message and not
    // the first.
    EXPECT_EQ(window->ReadPendingMailId(), ids[1]);
    window->SelectMessage(ids[0]);
    window->SelectMessage(ids[1]);
    EXPECT_TRUE(rowBold(*window, ids[0]));
}

TEST_F(MailWindowTest, AUserOfMailGroupTwoRaisesTheThirdCounter)
{
    const std::vector<int> ids = storeSamples();
    const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    // Set before the window opens, so the counts are read for this group from the start.
    module_->CurrentUser.EmailGroup = 2;
    TMailsForm* window = open();
    show(inbox);
    ASSERT_TRUE(window->SelectMessage(ids[0]));
    window->MailMsgReadTimerTimer();
    // Group 2 counts in the third column, numofread_user3. The first group's column has to stay at
    // 0, as reading is recorded separately for the groups.
    EXPECT_EQ(folderCounter(*module_, inbox, "numofread_user3"), 1);
    EXPECT_EQ(folderCounter(*module_, inbox, "numofread_user1"), 0);
    EXPECT_EQ(staticText(inbox), QStringLiteral("(6, 5 unread)"));
}

// Walks through the samples one selection at a time: character sets, alternative parts, HTML, dot
// lines and an attachment. The preview's data and the rendered documents are both checked, since a
// value can be parsed properly and still not reach the screen.
TEST_F(MailWindowTest, ThePreviewShowsHeaderLinesBodyOnceAndAttachments)
{
    const std::vector<int> ids = storeSamples();
    const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    TMailsForm* window = open();
    show(inbox);

    // Returns the value of the first header line with this label, or an empty string if there is
    // none, so a missing header fails the comparison that uses it.
    auto header = [&](const char* Label) {
        for (const auto& [label, value] : window->Preview().HeaderLines)
            if (label == QLatin1String(Label))
                return value;
        return QString();
    };
    // koi8-r: the subject and the body in Cyrillic.
    ASSERT_TRUE(window->SelectMessage(ids[4]));
    EXPECT_EQ(header("Subject:"), QString::fromUtf8("Тема письма"));
    EXPECT_TRUE(bodyText(*window).contains(QString::fromUtf8("Привет мир")));
    EXPECT_TRUE(plainText(window->rvMailHdr->document()).contains(QString::fromUtf8("Тема письма")));
    EXPECT_EQ(header("From:"), QStringLiteral("Ivan <ivan@example.org>"));
    EXPECT_FALSE(header("Date:").isEmpty());

    // The alternative shows its text once.
    ASSERT_TRUE(window->SelectMessage(ids[2]));
    EXPECT_EQ(bodyText(*window).count(QStringLiteral("Alt version text")), 1);
    // Of the two alternatives the HTML part is the one shown; showing both would repeat the text.
    EXPECT_TRUE(window->Preview().ShowsHtml);
    EXPECT_FALSE(window->Preview().ShowsPlain);
    ASSERT_TRUE(window->SelectMessage(ids[1]));
    EXPECT_EQ(bodyText(*window).count(QStringLiteral("Html only text")), 1);
    // A visible tag would mean that the markup was put into the view as plain text.
    EXPECT_FALSE(bodyText(*window).contains(QLatin1String("<p>")));

    // Lines "." and ".." are the message's own.
    ASSERT_TRUE(window->SelectMessage(ids[5]));
    // In mail transfer a lone dot ends a message and leading dots are doubled. A stored message is
    // past that stage, so both lines must come through unchanged and the text after them must not
    // be cut off.
    EXPECT_EQ(window->Preview().BodyLines, QStringList({"before", ".", "..", "after"}));
    EXPECT_TRUE(bodyText(*window).contains(QStringLiteral("..")));

    ASSERT_TRUE(window->SelectMessage(ids[3]));
    ASSERT_EQ(window->vstAttachments->topLevelItemCount(), 1);
    EXPECT_EQ(window->vstAttachments->topLevelItem(0)->text(0), QString::fromUtf8("Übersicht.txt"));
    EXPECT_TRUE(bodyText(*window).contains(QStringLiteral("See the file attached")));
    // The attachment is listed by name, and its text must not run into the message body.
    EXPECT_FALSE(bodyText(*window).contains(QStringLiteral("Inhalt")));

    const QString folderPath = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    QDir().mkpath(folderPath);
    // Lets pending layout and paint events run, so that the picture shows the message just
    // selected.
    QApplication::processEvents();
    const QImage shot = window->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(folderPath + QStringLiteral("/mail-window.png")));
}

// The message is stored whole and its body is then emptied. The list entry is a separate record,
// so the row can still be selected, and the header view has to show the error text.
TEST_F(MailWindowTest, AMessageThatDoesNotParseShowsTheErrorLine)
{
    slice().EnsureDefaultMailFolders();
    const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    mail::TStored stored;
    ASSERT_TRUE(mail::StoreReceivedMessage(*module_, stored, inbox, -1, false, 0,
                                           MimeMessage::parse("Subject: x\r\n\r\nbody", MimeMode::Raw), 0, "u"));
    // An empty body is what a damaged store leaves.
    ASSERT_TRUE(module_->EmailBody->Locate("id", TVariant::FromInteger(stored.BodyId)));
    module_->EmailBody->Edit();
    {
        // Nothing is written to the stream, so storing it back leaves the field empty. The inner
        // block destroys the stream before the record is posted.
        std::unique_ptr<TStream> stream = module_->EmailBody->CreateBlobStream("Body", TBlobStreamMode::bmWrite);
        module_->EmailBody->StoreBlobStream("Body", stream.get());
    }
    module_->EmailBody->Post();
    TMailsForm* window = open();
    show(inbox);
    ASSERT_TRUE(window->SelectMessage(stored.ListId));
    EXPECT_FALSE(window->Preview().Parsed);
    EXPECT_EQ(plainText(window->rvMailHdr->document()), mail::PreviewErrorText());
}

// Covers a message that arrives while its folder is open: the list, the labels and the tree node
// have to take it in without the folder being shown again.
TEST_F(MailWindowTest, AMessageStoredByACheckIsListedWhenItsFolderShows)
{
    storeSamples();
    const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    TMailsForm* window = open();
    show(inbox);
    mail::TStored stored;
    ASSERT_TRUE(mail::StoreReceivedMessage(*module_, stored, inbox, -1, false, 0,
                                           MimeMessage::parse(mailtest::SampleMessages()[0], MimeMode::Raw), 0,
                                           "late"));
    // The tree count and the list are updated by separate calls, so both are needed for the node
    // text and the rows to agree.
    window->AdjustFolderNodeCount(inbox, 1, true);
    window->AddMessageToList(inbox, stored.ListId);
    EXPECT_EQ(window->ListModel()->Count(), 7);
    EXPECT_EQ(window->labTotalFolderItems->text(), QStringLiteral("Items: 7"));
    // The new message is unread, so both numbers go up by one from 6.
    EXPECT_EQ(staticText(inbox), QStringLiteral("(7, 7 unread)"));
    // Another folder's message is not listed here.
    window->AddMessageToList(inbox + 1000, stored.ListId);
    EXPECT_EQ(window->ListModel()->Count(), 7);
}
