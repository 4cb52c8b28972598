// Files read as new notes: mail messages built by Python's email module (an
// HTML and a plain part in order, a single-part message, a "cid:" picture
// whose pixels PIL compares), a file that is no message, an HTML file with
// its pictures, a template file in the native form and a text file.
#include "sections/notes/window/note_file_import.h"

#include "testing/support/python_reference.h"
#include "testing/support/scoped_environment.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/document/picture.h"
#include "platform/richtext/document/rich_document.h"
#include "platform/richtext/native/rich_native.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds sample files with Python's email and imaging modules, reads one at a time through
// ReadNoteFile and examines the resulting text and pictures. SetUp makes a new set of files in a
// temporary folder for each test. read() then replaces the shared document with an empty one
// carrying the import sheet, so text() and pictures() describe the latest read. The pointers from
// pictures() lead into that document and must not be used after another read().
class NoteFileImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // The sample picture is red with a blue left half and one green pixel in the bottom right
        // corner, so a mirrored, shifted or colour-swapped copy would not compare equal. The page
        // names one picture beside it and one in the folder above; both files exist.
        const char* script = R"(
import os, sys
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText
from email.mime.image import MIMEImage
from PIL import Image
folder = sys.argv[1]
def save(name, message):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(message.as_bytes())
both = MIMEMultipart("mixed")
both["Subject"] = "Both parts"
both.attach(MIMEText("<html><body><p>Harbour walk from the HTML part</p></body></html>", "html"))
both.attach(MIMEText("Fish market from the plain part", "plain"))
save("both.eml", both)
single = MIMEText("Only a plain body, nothing else", "plain")
single["Subject"] = "Single"
save("single.eml", single)
image = Image.new("RGB", (6, 4), (255, 0, 0))
for x in range(3):
    for y in range(4):
        image.putpixel((x, y), (0, 0, 255))
image.putpixel((5, 3), (0, 255, 0))
image.save(os.path.join(folder, "pixels.png"))
related = MIMEMultipart("related")
related["Subject"] = "Picture"
related.attach(MIMEText('<html><body><p>Map:</p><img src="cid:map@zentavo.test" width="6" height="4"></body></html>', "html"))
picture = MIMEImage(open(os.path.join(folder, "pixels.png"), "rb").read(), "png")
picture.add_header("Content-ID", "<map@zentavo.test>")
related.attach(picture)
save("picture.eml", related)
os.makedirs(os.path.join(folder, "page"))
image.save(os.path.join(folder, "page", "beside.png"))
with open(os.path.join(folder, "page", "page.html"), "w") as f:
    f.write('<html><body><p>Page text</p><img src="beside.png"><img src="../pixels.png" width="30" height="20"></body></html>')
with open(os.path.join(folder, "not-mail.eml"), "wb") as f:
    f.write(bytes(range(256)) * 4)
print("ok")
)";
        const ProgramResult made = RunProgram({"/usr/bin/python3", "-c", script, dir_.path().toStdString()});
        // A fatal failure in SetUp keeps the test body from running, so a missing Python module
        // shows here and not as a failed import.
        ASSERT_EQ(made.output, "ok\n") << "python3-pil is needed";
    }
    TNoteFileRead read(const QString& Name, int Filter)
    {
        document_ = RichDocument();
        MakeNotesImportSheet(document_.style);
        return ReadNoteFile(dir_.filePath(Name), Filter, document_);
    }
    // Trims the ends and turns CR LF into LF, so the expected strings need not follow the
    // document's own line ends.
    QString text() const
    {
        QString shown = plainText(document_).trimmed();
        return shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    std::vector<const RichItem*> pictures() const
    {
        std::vector<const RichItem*> found;
        for (const RichItem& item : document_.items.items())
            if (item.kind == ItemKind::Picture || item.kind == ItemKind::HotPicture)
                found.push_back(&item);
        return found;
    }

    QTemporaryDir dir_;
    RichDocument document_;
};

TEST_F(NoteFileImport, MailPartsComeInTheirOrder)
{
    const TNoteFileRead both = read(QStringLiteral("both.eml"), nifEml);
    ASSERT_TRUE(both.Read);
    EXPECT_TRUE(both.Message.isEmpty());
    const QString shown = text();
    const qsizetype html = shown.indexOf(QStringLiteral("Harbour walk from the HTML part"));
    const qsizetype plain = shown.indexOf(QStringLiteral("Fish market from the plain part"));
    EXPECT_GE(html, 0) << shown.toStdString();
    // Together with the check above this also proves that the plain part was found: a missing one
    // has index -1, which is not greater than an index of 0 or more.
    EXPECT_GT(plain, html) << shown.toStdString();

    // This message has no multipart wrapper, so it takes the single-part branch of ReadMimeNote.
    // The exact comparison also shows that the body comes only once.
    ASSERT_TRUE(read(QStringLiteral("single.eml"), nifEml).Read);
    EXPECT_EQ(text(), QStringLiteral("Only a plain body, nothing else"));
}

TEST_F(NoteFileImport, ACidPictureIsTheAttachmentsPicture)
{
    // Nothing of the message goes to a temporary file.
    const QString temporary = dir_.filePath("tmp");
    ASSERT_TRUE(QDir().mkpath(temporary));
    ScopedEnvironment environment;
    // Qt takes its temporary folder on Unix from TMPDIR, so a temporary file left by the import
    // would appear in this empty folder.
    environment.Set("TMPDIR", temporary.toStdString());
    // The mail file is read under the web-page filter on purpose or not with the same result, as
    // both filters lead to ReadMimeNote.
    ASSERT_TRUE(read(QStringLiteral("picture.eml"), nifMht).Read);
    EXPECT_TRUE(QDir(temporary).isEmpty());
    EXPECT_TRUE(text().contains(QStringLiteral("Map:")));
    const auto found = pictures();
    ASSERT_EQ(found.size(), 1u);
    QFile out(dir_.filePath("imported.png"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The picture's stored bytes are a complete image file, so they can be written out as they are
    // and opened by PIL, which compares size and pixels, not file bytes.
    out.write(found.front()->picture.data);
    out.close();
    const char* compare = R"(
import sys
from PIL import Image
a = Image.open(sys.argv[1]).convert("RGB")
b = Image.open(sys.argv[2]).convert("RGB")
print(a.size == b.size and list(a.getdata()) == list(b.getdata()))
)";
    const ProgramResult same = RunProgram({"/usr/bin/python3", "-c", compare, out.fileName().toStdString(),
                                           dir_.filePath("pixels.png").toStdString()});
    EXPECT_EQ(same.output, "True\n");
}

TEST_F(NoteFileImport, AFileThatIsNoMessageIsSaidAndLeftEmpty)
{
    // The file holds the byte values 0 to 255 four times over, with no mail header among them.
    const TNoteFileRead read_ = read(QStringLiteral("not-mail.eml"), nifEml);
    EXPECT_FALSE(read_.Read);
    EXPECT_EQ(read_.Message, QStringLiteral("not-mail.eml\n\nThis file could not be recognized as a valid EML or MHT file."));
    // The document was cleared and nothing was appended, so the window can keep an empty body for
    // the note.
    EXPECT_TRUE(document_.items.isEmpty());
}

TEST_F(NoteFileImport, HtmlPicturesComeFromTheFilesFolderOnly)
{
    ASSERT_TRUE(read(QStringLiteral("page/page.html"), nifHtml).Read);
    EXPECT_TRUE(text().contains(QStringLiteral("Page text")));
    const auto found = pictures();
    ASSERT_EQ(found.size(), 2u);
    QFile beside(dir_.filePath("page/beside.png"));
    ASSERT_TRUE(beside.open(QIODevice::ReadOnly));
    // Byte equality shows that a local picture is kept as its file has it, without being encoded
    // again.
    EXPECT_EQ(found[0]->picture.data, beside.readAll());
    // The one outside the folder is the white stand-in of the asked size.
    const QImage standIn = decodePicture(found[1]->picture);
    EXPECT_EQ(standIn.size(), QSize(30, 20));
    // The point (10, 10) lies well inside the dotted frame, which runs along the outermost pixels
    // only.
    EXPECT_EQ(standIn.pixelColor(10, 10), QColor(Qt::white));
}

TEST_F(NoteFileImport, TemplatesNotesAndTextFiles)
{
    RichDocument source;
    appendPlainText(source.items, QStringLiteral("Template body line"));
    // The same native bytes are saved under both names, since the template filter and the note
    // filter share one loader. Each file is closed when its object goes out of scope at the end of
    // the round.
    for (const char* name : {"template.pln", "note.ztn"}) {
        QFile file(dir_.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(saveRichNative(source));
    }
    ASSERT_TRUE(read(QStringLiteral("template.pln"), nifOlderTemplate).Read);
    EXPECT_EQ(text(), QStringLiteral("Template body line"));
    ASSERT_TRUE(read(QStringLiteral("note.ztn"), nifNote).Read);
    EXPECT_EQ(text(), QStringLiteral("Template body line"));
    QFile textFile(dir_.filePath("plain.txt"));
    ASSERT_TRUE(textFile.open(QIODevice::WriteOnly));
    // UTF-8 without a mark, with a letter outside ASCII, so the text goes through the unmarked
    // UTF-8 branch of plainFileText.
    textFile.write(QStringLiteral("Ærlig talt\r\nsecond line").toUtf8());
    // Closing writes out the buffered text; without it the import could open a file that is still
    // empty.
    textFile.close();
    ASSERT_TRUE(read(QStringLiteral("plain.txt"), nifText).Read);
    EXPECT_EQ(text(), QStringLiteral("Ærlig talt\nsecond line"));
    // Style 0 is "Normal text", the first one MakeNotesImportSheet adds.
    EXPECT_EQ(document_.items[0].styleNo, 0);
    // The filter alone chooses the reader, whatever the extension: the text file that was just
    // read without trouble fails as RTF and has to bring a message.
    const TNoteFileRead broken = read(QStringLiteral("plain.txt"), nifRtf);
    EXPECT_FALSE(broken.Read);
    EXPECT_FALSE(broken.Message.isEmpty());
}

}  // namespace
