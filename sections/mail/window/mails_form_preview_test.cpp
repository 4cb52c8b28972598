// The preview's commands in the mail window: the message source in the
// plain-text viewer, the link scanner over a plain body (and a selection
// that keeps it from rescanning), a header line turned on, the body read in
// ISO 8859-9 (checked against Python's codecs), the plain-text preference,
// and the flag balloon over the list's flag column.
#include "sections/mail/window/mail_window_test_support.h"

#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/dialogs/balloon.h"
#include "platform/richtext/document/document_text.h"
#include "sections/mail/window/mail_list_model.h"
#include "app/plaintext/plain_text_form.h"

#include <QAction>
#include <QLabel>
#include <QTreeView>

namespace {

// Expected texts come from Python's codecs, so a mistake in the program's own decoding can't hide
// in the expectation. The bytes travel as hex because a command line can't carry a zero byte or
// stray 8-bit bytes unchanged. The result comes back as UTF-8; it is an empty string when the
// interpreter doesn't start or can't decode the bytes.
QString pythonDecode(const QByteArray& Bytes, const char* Codec)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys; sys.stdout.buffer.write(bytes.fromhex(sys.argv[1]).decode(sys.argv[2]).encode('utf-8'))"),
                  QString::fromLatin1(Bytes.toHex()), QString::fromLatin1(Codec)});
    // Waits up to 30 seconds for the process to end, so the read below gets the whole output at
    // once.
    python.waitForFinished(30000);
    return QString::fromUtf8(python.readAllStandardOutput());
}

class MailPreviewCommands : public mailtest::MailWindowTest {
protected:
    // The viewer is deleted before the base fixture takes its own things down. A test that never
    // opened it passes through here too, since deleting a null pointer does nothing.
    void TearDown() override
    {
        delete PlainTextForm();
        MailWindowTest::TearDown();
    }
    // Stores one raw message in the inbox and returns its list id, the number that SelectMessage
    // and RowOfId look for. It also fills inbox_, so it has to run before showMessage.
    int store(const QByteArray& Bytes)
    {
        slice().EnsureDefaultMailFolders();
        inbox_ = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
        mail::TStored stored;
        // The counter gives uid-1, uid-2 and so on, so two messages stored in one test never share
        // a uid.
        EXPECT_TRUE(mail::StoreReceivedMessage(*module_, stored, inbox_, -1, false, 0,
                                               MimeMessage::parse(Bytes, MimeMode::Raw), 0,
                                               "uid-" + std::to_string(++stored_)));
        return stored.ListId;
    }
    // Opens the window on the first call and uses the same one afterwards. The list is refreshed
    // before the selection, so a message stored while the window was already open can be found by
    // its id.
    TMailsForm* showMessage(int Id)
    {
        TMailsForm* window = window_ ? window_ : open();
        show(inbox_);
        window->RefreshList();
        EXPECT_TRUE(window->SelectMessage(Id));
        return window;
    }
    // Collects the hyperlink texts in document order, so a test can compare the list with the
    // order of the words in the body. A link counts by the hyperlink flag of its style, not by how
    // its text looks.
    static QStringList linkTexts(const RichDocument& Document)
    {
        QStringList links;
        for (const RichItem& item : Document.items.items())
            if (item.kind == ItemKind::Text && Document.style.textStyle(item.styleNo).hyperlink)
                links << item.text;
        return links;
    }
    // inbox_ is 0 until store has looked the folder up; stored_ counts the messages of this test.
    int inbox_ = 0, stored_ = 0;
};

// One message serves several tests: a web address without a scheme and a mail address for the
// scanner, an X-Mailer line for the header test and a subject for the balloon's title. The byte
// 0xe9 is an e with acute in windows-1252 and is not valid UTF-8 here, so reading the text in the
// wrong charset shows up.
const QByteArray kPlain = "From: Ann <ann@example.org>\r\nTo: me@example.org\r\nSubject: Links\r\n"
                          "X-Mailer: TestMailer 1.0\r\nMIME-Version: 1.0\r\n"
                          "Content-Type: text/plain; charset=windows-1252\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
                          "Visit www.example.org or write to bob@example.net today. Caf\xe9.\r\n";

TEST_F(MailPreviewCommands, TheSourceIsTheStoredRawText)
{
    TMailsForm* window = showMessage(store(kPlain));
    window->actShowMessageSource->trigger();
    ASSERT_NE(PlainTextForm(), nullptr);
    EXPECT_TRUE(PlainTextForm()->isVisible());
    // The whole message is compared, header lines and line ends included. Python writes to the
    // binary output buffer, so the CR LF pairs arrive unchanged.
    EXPECT_EQ(PlainTextForm()->Text().toStdString(), pythonDecode(kPlain, "cp1252").toStdString());
    EXPECT_EQ(PlainTextForm()->windowTitle(), QStringLiteral("Plain Text Viewer"));
}

TEST_F(MailPreviewCommands, TheLinkScannerMarksAddressesAndASelectionKeepsTheBodyAsItIs)
{
    // Set before the message is shown: the colour is checked below without another scan, so the
    // first display has to pick it up.
    module_->Options.DefURLFontColor = 0x00FF0000;  // blue, 0x00BBGGRR
    TMailsForm* window = showMessage(store(kPlain));
    RichDocument& document = window->rvMail->document();
    EXPECT_EQ(linkTexts(document), (QStringList{QStringLiteral("www.example.org"), QStringLiteral("bob@example.net")}));
    for (const RichItem& item : document.items.items())
        if (item.kind == ItemKind::Text && document.style.textStyle(item.styleNo).hyperlink) {
            EXPECT_TRUE(document.style.textStyle(item.styleNo).underline);
            EXPECT_EQ(document.style.textStyle(item.styleNo).color, TColor(0x00FF0000u));
        }
    // With text selected nothing is scanned or cleared.
    window->rvMail->selectAll();
    ASSERT_TRUE(window->rvMail->hasSelection());
    // The same call is made twice, and only the selection differs. Here both links and the
    // selection must survive it; after deselect it takes the link marks away and leaves the words
    // in place.
    window->RefreshPreviewLinks(true);
    EXPECT_EQ(linkTexts(document).size(), 2);
    EXPECT_TRUE(window->rvMail->hasSelection());
    window->rvMail->deselect();
    window->RefreshPreviewLinks(true);
    EXPECT_TRUE(linkTexts(document).isEmpty());
    EXPECT_TRUE(plainText(document).contains(QStringLiteral("Visit www.example.org or write to bob@example.net")));
}

TEST_F(MailPreviewCommands, TurningTheMailerLineOnShowsTheMessageWithIt)
{
    TMailsForm* window = showMessage(store(kPlain));
    // Reads the preview's header lines anew at each call, so it can be asked before and after the
    // command. A missing line gives a null string, which also counts as empty.
    auto hasMailer = [window] {
        for (const auto& [label, value] : window->Preview().HeaderLines)
            if (label == QLatin1String("Mailer:"))
                return value;
        return QString();
    };
    EXPECT_FALSE(window->actMsgHdr_Mailer->isChecked());
    EXPECT_TRUE(hasMailer().isEmpty());
    // One trigger has to reach four places: the stored option, the action's check mark, the list
    // of header lines and the text of the header view.
    window->actMsgHdr_Mailer->trigger();
    EXPECT_TRUE(module_->Options.MailPreviewMsgHdr_Mailer);
    EXPECT_TRUE(window->actMsgHdr_Mailer->isChecked());
    EXPECT_EQ(hasMailer(), QStringLiteral("TestMailer 1.0"));
    EXPECT_TRUE(plainText(window->rvMailHdr->document()).contains(QStringLiteral("TestMailer 1.0")));
    // "Show Message Header" hides the header view and only flips its setting.
    window->actMsgHdrVisible->trigger();
    EXPECT_FALSE(module_->Options.MailPreviewMsgHeaderVisible);
    // isVisibleTo asks whether the view would show if the window did, so the answer doesn't depend
    // on the window being on the screen.
    EXPECT_FALSE(window->rvMailHdr->isVisibleTo(window));
}

TEST_F(MailPreviewCommands, SwitchingToIso8859_9ReadsTheBodysBytesInThatCodePage)
{
    // These are the six byte values that the two code pages read differently. For example, 0xfd is
    // y with acute in ISO 8859-1 and dotless i in ISO 8859-9, and 0xd0 is Eth in the first and G
    // with breve in the second.
    const QByteArray body = "Say \xfd\xf0\xfe and \xdd\xd0\xde.";
    const QByteArray mail = "From: T <t@example.org>\r\nTo: me@example.org\r\nSubject: Code page\r\nMIME-Version: 1.0\r\n"
                            "Content-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" +
                            body + "\r\n";
    TMailsForm* window = showMessage(store(mail));
    EXPECT_TRUE(plainText(window->rvMail->document()).contains(pythonDecode(body, "iso-8859-1")));
    window->actSwitchEncodingIso9->trigger();
    const QString turkish = pythonDecode(body, "iso-8859-9");
    // Proves that the two readings differ; otherwise the next check would pass without any switch.
    // Two empty results are equal as well, so the test also stops here when Python gave nothing.
    ASSERT_NE(turkish, pythonDecode(body, "iso-8859-1"));
    EXPECT_TRUE(plainText(window->rvMail->document()).contains(turkish)) << plainText(window->rvMail->document()).toStdString();
    // Going back must give the first reading again: a switch changes how the bytes are read, not
    // the bytes.
    window->actSwitchEncodingIso1->trigger();
    EXPECT_TRUE(plainText(window->rvMail->document()).contains(pythonDecode(body, "iso-8859-1")));
}

TEST_F(MailPreviewCommands, PreferPlainTextShowsAnHtmlBodyAsItsText)
{
    // The bold word and the picture are the two things a plain-text display has to lose. The
    // picture's address is on the local machine, so the test asks no outside host for it.
    const QByteArray mail = "From: H <h@example.org>\r\nTo: me@example.org\r\nSubject: Html\r\nMIME-Version: 1.0\r\n"
                            "Content-Type: text/html; charset=utf-8\r\n\r\n"
                            "<html><body><p>Some <b>bold</b> words</p><img src=\"http://127.0.0.1:9/a.png\"></body></html>\r\n";
    TMailsForm* window = showMessage(store(mail));
    auto pictures = [window] {
        int count = 0;
        for (const RichItem& item : window->rvMail->document().items.items())
            count += item.kind == ItemKind::Picture ? 1 : 0;
        return count;
    };
    EXPECT_EQ(pictures(), 1);
    window->actPreferPlainTextPreview->trigger();
    // The choice is kept in the options as 1, and the two display actions exclude each other.
    EXPECT_EQ(module_->Options.MailPreviewDisplayType, 1);
    EXPECT_TRUE(window->actPreferPlainTextPreview->isChecked());
    EXPECT_FALSE(window->actPreferFormattedPreview->isChecked());
    EXPECT_EQ(pictures(), 0);
    EXPECT_TRUE(plainText(window->rvMail->document()).contains(QStringLiteral("Some bold words")));
    for (const RichItem& item : window->rvMail->document().items.items())
        if (item.kind == ItemKind::Text) {
            EXPECT_FALSE(window->rvMail->document().style.textStyle(item.styleNo).bold);
        }
    // The formatted display has to bring the picture back, so showing the text must not have cost
    // the message its HTML.
    window->actPreferFormattedPreview->trigger();
    EXPECT_EQ(pictures(), 1);
}

TEST_F(MailPreviewCommands, TheFlagBalloonShowsTheFlagAndTheOpeningText)
{
    // Both messages are stored before the window is shown, so the list has a row for each.
    const int flagged = store(kPlain);
    const int bare = store("From: Z <z@example.org>\r\nTo: me@example.org\r\nSubject: Empty\r\n\r\n");
    TMailsForm* window = showMessage(flagged);
    TMailListModel* model = window->ListModel();
    mail::TMailNodeData* row = model->RowAt(model->RowOfId(flagged));
    ASSERT_NE(row, nullptr);
    // The row is changed in memory only, which sets exactly what the balloon reads without storing
    // a flag.
    row->FlagId = 4;
    row->FlagName = QStringLiteral("Follow up");
    row->Excerpt = QStringLiteral("Visit www.example.org or write to bob@example.net today. ") + QString(60, QLatin1Char('x')) +
                   QStringLiteral(" and then a few more words so that the line has to wrap.");
    // The rectangle is in the coordinates of the list's viewport, and its centre stands in for the
    // mouse position.
    const QRect cell = window->vstMailsList->visualRect(model->index(model->RowOfId(flagged), mail::mcFlag));
    window->ShowListBalloon(cell.center());
    TBalloon* balloon = module_->Balloon();
    ASSERT_TRUE(balloon->isVisible());
    const QString text = balloon->TextLabel->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Flagged as Follow up"))) << text.toStdString();
    // Wrapping may put line breaks into the text, so only a short piece from its beginning is
    // looked for.
    EXPECT_TRUE(text.contains(QStringLiteral("Visit www.example.org")));
    EXPECT_EQ(balloon->TitleLabel->text(), QStringLiteral("Links"));
    // The interval is in milliseconds, so the balloon stays for 30 seconds.
    EXPECT_EQ(balloon->HideTimer->interval(), 30000);
    // Not over the flag column: hidden.
    const QRect subject = window->vstMailsList->visualRect(model->index(model->RowOfId(flagged), mail::mcSubject));
    window->ShowListBalloon(subject.center());
    EXPECT_FALSE(balloon->isVisible());
    // A message with neither a flag nor opening text shows none.
    mail::TMailNodeData* other = model->RowAt(model->RowOfId(bare));
    ASSERT_NE(other, nullptr);
    // All three are cleared by hand, so the result doesn't depend on what loading put into the
    // row.
    other->FlagId = 0;
    other->FlagName.clear();
    other->Excerpt.clear();
    // The point lies over the flag column again, so only the missing contents can keep the balloon
    // away.
    window->ShowListBalloon(window->vstMailsList->visualRect(model->index(model->RowOfId(bare), mail::mcFlag)).center());
    EXPECT_FALSE(balloon->isVisible());
}

}  // namespace
