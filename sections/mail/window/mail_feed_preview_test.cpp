// A feed item in the mail window's preview: its author, enclosure, size,
// type and "Original Article" lines below the headers, read back from the
// header view, no "Mailer:" line, and the screenshot.
#include "sections/mail/window/mail_window_test_support.h"

#include "platform/richwrappers/rich_view_wrapper.h"
#include "platform/richtext/document/document_text.h"
#include "sections/mail/engine/mail_feed.h"
#include "sections/mail/window/mail_preview.h"

#include <QDir>
#include <QImage>

using namespace mailtest;

// Follows one feed item the whole way: built into a message, stored in the inbox, opened in the
// window, then checked first as preview data and again as what the header view holds.
TEST_F(MailWindowTest, AFeedItemShowsItsAuthorEnclosureSizeTypeAndArticleLines)
{
    slice().EnsureDefaultMailFolders();
    const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    FeedItem item;
    item.title = QStringLiteral("Episode 12: the long walk");
    item.link = QStringLiteral("https://radio.example.org/episodes/12");
    item.authorName = QStringLiteral("Jane Roe");
    item.enclosureUrl = QStringLiteral("https://radio.example.org/media/episode-12-the-long-walk.mp3");
    // 12216320 / 1048576 is about 11.65, and the header view is expected to show "11 MB", so the
    // size is cut down and not rounded up.
    item.enclosureLength = 12216320;
    item.enclosureType = QStringLiteral("audio/mpeg");
    item.description = QStringLiteral("<p>We walk <b>a long way</b> this week.</p>");
    item.hasDate = true;
    item.dateUtc = 1796000000;
    const std::string uid = mail::FeedItemUid(item);
    const QByteArray bytes = mail::BuildFeedItemMessage(item, QStringLiteral("https://radio.example.org/feed"), uid);
    mail::TStored stored;
    // The assertion stops the test here on failure, since stored.ListId is needed below to select
    // the message.
    ASSERT_TRUE(mail::StoreReceivedMessage(*module_, stored, inbox, -1, false, 0,
                                           MimeMessage::parse(bytes, MimeMode::Raw), 2, uid));
    // Switched on so that the missing "Mailer:" line checked below cannot be put down to the
    // option being off.
    module_->Options.MailPreviewMsgHdr_Mailer = true;
    TMailsForm* window = open();
    show(inbox);
    ASSERT_TRUE(window->SelectMessage(stored.ListId));

    const std::vector<mail::TPreviewFeedLine>& lines = window->Preview().FeedLines;
    // Must be an assertion: the checks below index up to lines[4].
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].ImageIndex, 533);
    EXPECT_EQ(lines[0].Text, "Jane Roe");
    EXPECT_EQ(lines[1].ImageIndex, 532);  // audio
    // The shown text is cut after 30 characters, in the middle of "/media", while Link keeps the
    // whole address.
    EXPECT_EQ(lines[1].Text, item.enclosureUrl.left(30) + "...");
    EXPECT_EQ(lines[1].Link, item.enclosureUrl);
    EXPECT_EQ(lines[2].Label, "Size:");
    EXPECT_EQ(lines[2].Text, mail::FormatByteSize(12216320));
    EXPECT_EQ(lines[3].Label, "Type:");
    EXPECT_EQ(lines[3].Text, "audio/mpeg");
    EXPECT_EQ(lines[4].ImageIndex, 33);
    EXPECT_EQ(lines[4].Text, "Original Article");
    EXPECT_EQ(lines[4].Link, item.link);
    for (const auto& [label, value] : window->Preview().HeaderLines)
        EXPECT_NE(label, "Mailer:");

    // What the header view shows, and the links its items carry.
    const QString shown = plainText(window->rvMailHdr->document());
    for (const char* text : {"Jane Roe", "Size:", "11 MB", "Type:", "audio/mpeg", "Original Article"})
        EXPECT_TRUE(shown.contains(QLatin1String(text))) << text << " in " << shown.toStdString();
    EXPECT_TRUE(shown.contains(item.enclosureUrl.left(30) + "..."));
    // The links sit in the items' tags and not in the plain text, so they are gathered separately.
    QStringList tags;
    for (const RichItem& entry : window->rvMailHdr->document().items.items())
        if (!entry.tag.isEmpty())
            tags << entry.tag;
    EXPECT_TRUE(tags.contains(item.link));
    EXPECT_TRUE(tags.contains(item.enclosureUrl));

    const QString folderPath = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    // QImage::save does not create folders, so the path has to exist first.
    QDir().mkpath(folderPath);
    window->resize(1000, 700);
    // Lets the events pending after the resize run before the window is grabbed.
    QApplication::processEvents();
    const QImage shot = window->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(folderPath + QStringLiteral("/mail-feed-item.png")));
}

// With no author and no article link set, three lines remain: enclosure, size and type.
TEST(MailFeedPreview, AVideoEnclosureAndALengthThatIsNoNumber)
{
    FeedItem item;
    item.title = QStringLiteral("Clip");
    item.enclosureUrl = QStringLiteral("https://v.example/c.mp4");
    item.enclosureType = QStringLiteral("video/mp4");
    QByteArray bytes = mail::BuildFeedItemMessage(item, QStringLiteral("https://v.example/feed"), "c");
    // Splices in a length header that is text, just before "X-Mailer:". If the built message had
    // no such header, nothing would be inserted and the "about 3 MB" check would fail.
    bytes.replace("X-Mailer:", "X-EnclosureLength: about 3 MB\r\nX-Mailer:");
    const mail::TMailPreview preview = mail::BuildMailPreview(bytes, 2, {});
    ASSERT_EQ(preview.FeedLines.size(), 3u);
    EXPECT_EQ(preview.FeedLines[0].ImageIndex, 531);
    EXPECT_EQ(preview.FeedLines[0].Text, "https://v.example/c.mp4");  // 30 characters or fewer: whole
    EXPECT_EQ(preview.FeedLines[1].Text, "about 3 MB");
    // The same bytes give no feed lines when the second argument is 0 instead of 2, the number the
    // first test also stores its message with.
    EXPECT_TRUE(mail::BuildMailPreview(bytes, 0, {}).FeedLines.empty());
}
