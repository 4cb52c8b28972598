// HTML mail in the preview: the HTML part laid out formatted, a picture it
// names by "cid:" taken from the message's own part, and pictures named by
// a file or an address left out unread.
#include "sections/mail/window/mail_window_test_support.h"

#include "platform/richwrappers/rich_view_wrapper.h"
#include "platform/richtext/document/document_text.h"
#include "sections/mail/window/mail_preview.h"

#include <QBuffer>
#include <QDir>
#include <QImage>

namespace {

// Encodes a picture of one colour as PNG in memory; the buffer writes straight into bytes, which
// is complete once save() returns.
QByteArray pngBytes(int Width, int Height, QColor Color)
{
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Builds a multipart/related message whose HTML names three pictures: one by Content-ID, one by
// the path LocalFile and one by a web address. Only the first has its bytes in the message.
QByteArray htmlMail(const QString& LocalFile)
{
    QByteArray html = "<html><body><h2>Quarterly <i>news</i></h2>"
                      "<p>Dear reader, this is <b>important</b>: see "
                      "<a href=\"http://example.org/report\">the report</a>.</p>"
                      "<table border=1><tr><td>Item</td><td>Count</td></tr><tr><td>Apples</td><td>3</td></tr></table>"
                      "<p><img src=\"cid:logo@example\" width=\"40\" height=\"20\">"
                      "<img src=\"file://" + LocalFile.toUtf8() + "\"><img src=\"http://127.0.0.1:9/x.png\"></p>"
                      "</body></html>";
    // The part's Content-ID is the name after "cid:" set in angle brackets. Its picture is 8 by 4
    // pixels while the HTML asks for 40 by 20, so the test can tell the picture's own size from
    // the size it is shown at.
    return "From: News <news@example.org>\r\nTo: me@example.org\r\nSubject: Formatted news\r\n"
           "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"b1\"\r\n\r\n"
           "--b1\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" +
           html + "\r\n--b1\r\nContent-Type: image/png\r\nContent-ID: <logo@example>\r\n"
           "Content-Disposition: inline; filename=\"logo.png\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
           pngBytes(8, 4, Qt::blue).toBase64() + "\r\n--b1--\r\n";
}

class MailHtmlPreview : public mailtest::MailWindowTest {};

TEST_F(MailHtmlPreview, HtmlPartShowsFormattedWithOnlyTheMessagesOwnPicture)
{
    const QString local = dir_.filePath(QStringLiteral("local.png"));
    {
        // The local picture really exists and is red, so leaving it out cannot be mistaken for a
        // file that was not found. The block closes the file, and so writes it out, before the
        // message is opened.
        QFile file(local);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngBytes(5, 5, Qt::red));
    }
    // The folders are created first, since the inbox's number is asked for next and the message is
    // stored under it.
    slice().EnsureDefaultMailFolders();
    const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    mail::TStored stored;
    ASSERT_TRUE(mail::StoreReceivedMessage(*module_, stored, inbox, -1, false, 0,
                                           MimeMessage::parse(htmlMail(local), MimeMode::Raw), 0, "uid-html"));
    TMailsForm* window = open();
    show(inbox);
    ASSERT_TRUE(window->SelectMessage(stored.ListId));
    ASSERT_TRUE(window->Preview().ShowsHtml);
    const RichDocument& document = window->rvMail->document();
    const QString text = plainText(document);
    EXPECT_TRUE(text.contains(QStringLiteral("Dear reader, this is important: see the report.")));
    // No "<" in the text shows that the markup was read as formatting and not shown as text.
    EXPECT_FALSE(text.contains(QLatin1Char('<')));

    // Each flag turns true only when an item with exactly that text is found in the right style,
    // so a run split in the wrong place fails as well.
    bool bold = false, italic = false, link = false;
    int pictures = 0, tables = 0;
    for (const RichItem& item : document.items.items()) {
        if (item.kind == ItemKind::Table)
            ++tables;
        if (item.kind == ItemKind::Picture) {
            ++pictures;
            if (item.name == QLatin1String("cid:logo@example")) {
                EXPECT_EQ(item.picture.format, QStringLiteral("png"));
                EXPECT_EQ(decodePicture(item.picture).size(), QSize(8, 4));
                EXPECT_EQ(item.width, 40);
            } else {
                // The file and the address stand as placeholders: white,
                // never the red of the file on disk.
                const QImage shown = decodePicture(item.picture);
                // The null check comes first because a null image has no pixel to read. The pixel
                // is taken three in from the lower right corner, where the file's picture would be
                // red.
                ASSERT_FALSE(shown.isNull());
                EXPECT_EQ(shown.pixelColor(shown.width() - 3, shown.height() - 3), QColor(Qt::white)) << item.name.toStdString();
            }
        }
        if (item.kind != ItemKind::Text)
            continue;
        const TextStyle& style = document.style.textStyle(item.styleNo);
        if (item.text == QLatin1String("important"))
            bold = style.bold;
        if (item.text == QLatin1String("news"))
            italic = style.italic;
        if (item.text == QLatin1String("the report"))
            link = style.hyperlink && item.tag == QLatin1String("http://example.org/report");
    }
    EXPECT_TRUE(bold);
    EXPECT_TRUE(italic);
    EXPECT_TRUE(link);
    EXPECT_EQ(tables, 1);
    EXPECT_EQ(pictures, 3);  // the file and the address are placeholders, unread
    // The address waits for the gate, which holds it back: nothing is fetched.
    EXPECT_EQ(window->ImageUrls(), QStringList{QStringLiteral("http://127.0.0.1:9/x.png")});
    EXPECT_EQ(window->Downloads()->RecordCount(), 0);
    EXPECT_TRUE(window->PanelImageWarning->isVisibleTo(window));
    EXPECT_EQ(window->PanelImageWarningText->text(), QStringLiteral("For your security, the web image is not shown."));
    // Asks the lookup directly: the file gives an empty Picture although it exists on disk, while
    // the Content-ID in its angle brackets finds the message's PNG.
    EXPECT_EQ(mail::PreviewPictureFor(window->Preview(), QStringLiteral("file://") + local), Picture());
    EXPECT_EQ(mail::PreviewPictureFor(window->Preview(), QStringLiteral("<logo@example>")).format, QStringLiteral("png"));

    const QString folderPath = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    QDir().mkpath(folderPath);
    // Lets waiting layout and paint events run, so that the grabbed picture shows the finished
    // window.
    QApplication::processEvents();
    const QImage shot = window->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(folderPath + QStringLiteral("/mail-window-html.png")));
}

}  // namespace
