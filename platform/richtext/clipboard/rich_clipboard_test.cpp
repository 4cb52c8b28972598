// The clipboard forms on plain QMimeData and on the offscreen clipboard: the
// copy forms read back by our readers and by Python's html.parser, the
// kinds offered for each content and what each pastes, the 8-bit text
// through Windows-1252, metafiles never offered, and hostile pictures and
// RTF refused without harm.
#include "platform/richtext/clipboard/rich_clipboard.h"

#include "testing/support/python_reference.h"
#include "platform/richtext/document/document_dump.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/document/picture.h"
#include "platform/richtext/native/rich_native.h"
#include "platform/richtext/probe/samples.h"
#include "platform/richtext/rtf/rich_rtf.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Two paragraphs, the first made of two text items: "plain then " in style 0 and "bold words" in a
// bold copy of it. The second paragraph holds "<", ">" and "&" so that a form which fails to
// escape markup shows up in the tests.
RichDocument twoStyleDocument()
{
    RichDocument doc;
    // Relies on a new RichDocument already holding a text style 0 to copy from.
    TextStyle bold = doc.style.textStyles.at(0);
    bold.bold = true;
    const int boldNo = doc.style.addTextStyle(bold);
    doc.items.addParagraph("plain then ", 0);
    doc.items.addText("bold words", boldNo);
    doc.items.addParagraph("second <line> & more", 0);
    return doc;
}

// Lets a braced list be written inside EXPECT_EQ: the macro would split a bare one at its commas,
// while the parentheses of this call keep it one argument.
std::vector<PasteKind> kinds(std::initializer_list<PasteKind> list)
{
    return list;
}

// The native form is compared by full dump, so styles and flags must survive the trip. RTF is
// compared by plain text alone, so a style lost there would not fail this test.
TEST(RichClipboardTest, CopyFormsReadBackHoldTheSelection)
{
    const RichDocument doc = twoStyleDocument();
    const QString text = plainText(doc);
    std::unique_ptr<QMimeData> data(makeRichMimeData(doc, text));

    EXPECT_EQ(data->text(), text);
    RichDocument native;
    ASSERT_TRUE(loadRichNative(data->data(kRichNativeMime), native));
    EXPECT_EQ(dumpDocument(native), dumpDocument(doc));
    RichDocument rtf;
    ASSERT_TRUE(loadRichRtf(data->data(kRtfMime), rtf));
    EXPECT_EQ(plainText(rtf), text);
    EXPECT_FALSE(data->hasImage());

    // Python's own HTML parser sees the text, markup characters escaped.
    QTemporaryDir dir;
    const QString path = dir.filePath("copy.html");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data->html().toUtf8());
    // Closing flushes QFile's buffer, so the Python process started below reads the complete file.
    file.close();
    // The pieces are joined first and the white space collapsed after, so line breaks in the
    // writer's output do not matter, but a gap between the paragraphs must exist. handle_data also
    // receives the contents of style and title elements, so the exact match below fails if the
    // copy carries either.
    const char* script = R"(
import sys
from html.parser import HTMLParser
parts = []
class Reader(HTMLParser):
    def handle_data(self, data):
        parts.append(data)
Reader(convert_charrefs=True).feed(open(sys.argv[1], encoding='utf-8').read())
print(' '.join(''.join(parts).split()))
)";
    const ProgramResult read = RunProgram({"python3", "-c", script, path.toStdString()});
    ASSERT_EQ(read.exitCode, 0);
    EXPECT_EQ(read.output, "plain then bold words second <line> & more\n");
}

// A selection of one picture and nothing else is what adds the image forms; the first test checks
// that a text selection has none.
TEST(RichClipboardTest, OnePictureAlsoGoesAsAnImageInlineInTheHtml)
{
    RichDocument doc;
    doc.items.append(RichItem::makePicture(samplePng(7, 5)));
    std::unique_ptr<QMimeData> data(makeRichMimeData(doc, plainText(doc)));
    ASSERT_TRUE(data->hasImage());
    EXPECT_EQ(qvariant_cast<QImage>(data->imageData()).size(), QSize(7, 5));
    // Compares the bytes and not just the size, so a PNG that came out different from being
    // encoded again would fail.
    EXPECT_EQ(data->data("image/png"), samplePng(7, 5).data);
    EXPECT_TRUE(data->html().contains("src=\"data:image/png;base64,")) << data->html().toStdString();
}

// One clipboard content: the flags choose the forms put on it, while offered and best are what is
// expected without any hook.
struct PasteCase {
    const char* name;
    bool native, rtf, html, text, image;
    std::vector<PasteKind> offered;
    std::optional<PasteKind> best;
};

TEST(RichClipboardTest, KindsOfferedAndBestKindByContent)
{
    const RichDocument doc = twoStyleDocument();
    ClipboardHooks withHtml;
    // The hook is set but its result is not used here: offering a kind asks only whether an
    // importer exists.
    withHtml.htmlImport = [](const QByteArray&, RichDocument&) { return true; };
    using K = PasteKind;
    // The last row shows that the offered order is not the order of preference: the text kinds are
    // listed first, yet a plain paste takes the bitmap.
    const PasteCase cases[] = {
        {"rtf only", false, true, false, false, false, kinds({K::Rtf}), K::Rtf},
        {"text only", false, false, false, true, false, kinds({K::Text8Bit, K::UnicodeText}), K::UnicodeText},
        {"image only", false, false, false, false, true, kinds({K::Bitmap, K::Jpeg, K::Png}), K::Bitmap},
        {"html only, no hook", false, false, true, false, false, kinds({}), std::nullopt},
        {"all forms",
         true, true, true, true, true,
         kinds({K::Native, K::Rtf, K::Text8Bit, K::UnicodeText, K::Bitmap, K::Jpeg, K::Png}), K::Native},
        {"text and image", false, false, false, true, true,
         kinds({K::Text8Bit, K::UnicodeText, K::Bitmap, K::Jpeg, K::Png}), K::Bitmap},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData data;
        if (c.native)
            data.setData(kRichNativeMime, saveRichNative(doc));
        if (c.rtf)
            data.setData(kRtfMime, saveRichRtf(doc));
        if (c.html)
            data.setHtml("<p>from html</p>");
        if (c.text)
            data.setText("just text");
        // The pixels stay uninitialised, since only the presence of an image counts here.
        if (c.image)
            data.setImageData(QImage(4, 3, QImage::Format_RGB32));
        EXPECT_EQ(offeredPasteKinds(data), c.offered);
        EXPECT_EQ(bestPasteKind(data), c.best);
        // The same data again with the hook: Html must appear exactly once in the two rows that
        // carry HTML and not at all in the others.
        const auto withHook = offeredPasteKinds(data, withHtml);
        EXPECT_EQ(std::count(withHook.begin(), withHook.end(), K::Html), c.html ? 1 : 0);
        EXPECT_EQ(std::count(withHook.begin(), withHook.end(), K::Metafile), 0);
    }
}

// What each kind pastes from a clipboard holding every form.
TEST(RichClipboardTest, EachKindPastesItsForm)
{
    const RichDocument doc = twoStyleDocument();
    QMimeData data;
    data.setData(kRichNativeMime, saveRichNative(doc));
    // Copies the document for its style sheet, then swaps the items. Each form gets different
    // text, so reading the wrong form cannot pass unnoticed.
    RichDocument fromRtf = doc;
    fromRtf.items.clear();
    fromRtf.items.addParagraph("rtf words", 0);
    data.setData(kRtfMime, saveRichRtf(fromRtf));
    data.setHtml("<p>html words</p>");
    data.setText(QString::fromUtf8("Ωmega text"));
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    data.setImageData(image);

    PasteOptions options;
    // A minimal importer that strips the paragraph tags, turning "<p>html words</p>" into "html
    // words".
    options.hooks.htmlImport = [](const QByteArray& html, RichDocument& target) {
        target.items.addParagraph(QString::fromUtf8(html).remove("<p>").remove("</p>"), 0);
        return true;
    };
    // The 8-bit row expects "?mega text" because Windows-1252 has no capital omega; the Unicode
    // row keeps it. A pasted picture shows in plain text as U+FFFC, the object replacement
    // character.
    const struct {
        PasteKind kind;
        QString text;        // plain text of what is pasted
        QString pictureFormat;  // a picture's format, else empty
    } rows[] = {
        {PasteKind::Native, plainText(doc), {}},
        {PasteKind::Rtf, "rtf words", {}},
        {PasteKind::Html, "html words", {}},
        {PasteKind::Text8Bit, "?mega text", {}},
        {PasteKind::UnicodeText, QString::fromUtf8("Ωmega text"), {}},
        {PasteKind::Bitmap, QString(QChar(0xFFFC)), "png"},
        {PasteKind::Jpeg, QString(QChar(0xFFFC)), "jpeg"},
        {PasteKind::Png, QString(QChar(0xFFFC)), "png"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(pasteKindTitle(row.kind).toStdString());
        // A new target for each row, so that nothing from the previous kind is left in it.
        RichDocument target;
        QString error;
        ASSERT_TRUE(readPaste(data, row.kind, target, options, &error)) << error.toStdString();
        if (row.pictureFormat.isEmpty()) {
            EXPECT_EQ(plainText(target), row.text);
        } else {
            ASSERT_EQ(target.items.count(), 1);
            EXPECT_EQ(target.items[0].kind, ItemKind::Picture);
            EXPECT_EQ(target.items[0].picture.format, row.pictureFormat);
            // The format field is only a label; sniffing the bytes proves that the data really
            // were encoded as PNG or JPEG.
            EXPECT_EQ(sniffPictureFormat(target.items[0].picture.data), row.pictureFormat);
            EXPECT_EQ(decodePicture(target.items[0].picture).size(), QSize(6, 4));
        }
    }
    RichDocument target;
    QString error;
    // Refused even though the clipboard holds each of the other forms, with a message and without
    // touching the target.
    EXPECT_FALSE(readPaste(data, PasteKind::Metafile, target, options, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(target.items.isEmpty());
}

TEST(RichClipboardTest, PastedStylesMergeIntoTheTargetSheet)
{
    const RichDocument doc = twoStyleDocument();
    QMimeData data;
    data.setData(kRichNativeMime, saveRichNative(doc));
    RichDocument target;
    target.items.addParagraph("existing", 0);
    const int before = static_cast<int>(target.style.textStyles.size());
    ASSERT_TRUE(readPaste(data, PasteKind::Native, target));
    // The source sheet has two text styles. Its plain one matches the target's style 0 and is
    // reused, so only the bold one is added.
    ASSERT_EQ(static_cast<int>(target.style.textStyles.size()), before + 1);
    EXPECT_TRUE(target.style.textStyles.back().bold);
    // The paragraph "existing" is gone: a paste replaces the target's items and merges only the
    // styles.
    EXPECT_EQ(plainText(target), plainText(doc));
}

TEST(RichClipboardTest, DamagedOrHostileDataIsRefusedAndTheTargetKept)
{
    RichDocument target;
    target.items.addParagraph("kept", 0);
    // Taken once and compared at the end, after four refused reads into the same target, so a
    // change made by any of them is caught.
    const QString kept = dumpDocument(target);
    QString error;

    QMimeData badNative;
    badNative.setData(kRichNativeMime, QByteArray("-8garbage"));
    EXPECT_FALSE(readPaste(badNative, PasteKind::Native, target, {}, &error));

    QMimeData badRtf;
    // 100000 groups opened and none closed: such nesting has to end in a refusal, not in an
    // exhausted stack.
    badRtf.setData(kRtfMime, QByteArray(100000, '{'));
    EXPECT_FALSE(readPaste(badRtf, PasteKind::Rtf, target, {}, &error));

    // A bitmap header claiming a picture far above the cap is never decoded.
    QImage small(2, 2, QImage::Format_RGB32);
    small.fill(Qt::white);
    QByteArray huge = encodeImage(small, "BMP");
    // In a BMP the width starts at byte 18, after the 14-byte file header and a 4-byte size field.
    // The low byte 0x30 and next byte 0x75 give 0x7530, which is 30000.
    ASSERT_GT(huge.size(), 26);
    huge[18] = char(0x30);  // width 30000, little-endian
    huge[19] = char(0x75);
    QMimeData bigImage;
    bigImage.setData("image/bmp", huge);
    // The kinds are offered without judging the claimed size; the refusal comes from readPaste.
    EXPECT_EQ(offeredPasteKinds(bigImage), kinds({PasteKind::Bitmap, PasteKind::Jpeg, PasteKind::Png}));
    EXPECT_FALSE(readPaste(bigImage, PasteKind::Bitmap, target, {}, &error));

    // Bytes under an image type that are not that image.
    QMimeData fake;
    fake.setData("image/png", QByteArray("#!/bin/sh\necho run\n"));
    EXPECT_FALSE(readPaste(fake, PasteKind::Bitmap, target, {}, &error));

    // A picture the RTF names by location is not fetched: left out.
    QMimeData linked;
    linked.setData(kRtfMime, QByteArray(R"({\rtf1\ansi before {\field{\*\fldinst INCLUDEPICTURE "http://127.0.0.1:9/x.png"}{\fldrslt }} after})"));
    // This paste succeeds, so it needs its own target; the shared one must stay as it was.
    RichDocument fresh;
    ASSERT_TRUE(readPaste(linked, PasteKind::Rtf, fresh, {}, &error)) << error.toStdString();
    for (const RichItem& item : fresh.items.items())
        EXPECT_NE(item.kind, ItemKind::Picture);

    EXPECT_EQ(dumpDocument(target), kept);
}

TEST(RichClipboardTest, TheSystemClipboardCarriesEveryForm)
{
    const RichDocument doc = twoStyleDocument();
    // The clipboard takes ownership of the new object, and the pointer read back below belongs to
    // it too, so neither is deleted here.
    QApplication::clipboard()->setMimeData(makeRichMimeData(doc, plainText(doc)));
    const QMimeData* held = QApplication::clipboard()->mimeData();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(bestPasteKind(*held), PasteKind::Native);
    RichDocument target;
    ASSERT_TRUE(readPaste(*held, PasteKind::Rtf, target));
    EXPECT_EQ(plainText(target), plainText(doc));
}

// Lookup ignores case, and the metafile kind has a name although it is not offered; an unknown
// name gives nothing.
TEST(RichClipboardTest, KindNames)
{
    EXPECT_EQ(pasteKindByName("text8"), PasteKind::Text8Bit);
    EXPECT_EQ(pasteKindByName("RTF"), PasteKind::Rtf);
    EXPECT_EQ(pasteKindByName("metafile"), PasteKind::Metafile);
    EXPECT_EQ(pasteKindByName("emf"), std::nullopt);
    EXPECT_EQ(pasteKindTitle(PasteKind::Jpeg), "JPG Image");
}

}  // namespace
