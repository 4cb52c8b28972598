// The embedded note: its stored property checked by the independent reader
// of the native form, its own text, pictures and styles through native and
// XML saves of the outer document, drawing a hidden note into a picture with
// the selection colours cleared, and editing it inside an outer editor.
#include "platform/richtext/embeddednote/embedded_note.h"

#include "platform/richtext/document/document_dump.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/native/rich_native.h"
#include "platform/richtext/probe/samples.h"
#include "platform/richtext/xml/rich_xml.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// ZT_SOURCE_DIR must be a string literal, because it is joined with the rest of the path at
// compile time.
const QString kReader = QStringLiteral(ZT_SOURCE_DIR "/platform/richtext/native/testdata/read_native.py");

// The independent reader's JSON for bytes of the native form.
QJsonObject readIndependently(const QByteArray& data)
{
    // The directory is deleted when the function returns, so the script has to finish before then.
    QTemporaryDir dir;
    const QString file = dir.filePath("doc.bin");
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(data);
    // Closing writes out what is still buffered; otherwise the script could see a shortened file.
    out.close();
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {kReader, file});
    // Waits at most 30 seconds. These checks do not stop the test: after a failure the result is
    // probably an empty object, and the callers' size assertions then end it.
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// A note with its own bold style, a picture and two paragraphs.
RichDocument noteContent()
{
    RichDocument note;
    // The new style is a copy of style 0 with two changes, so it differs from the default only in
    // weight and colour.
    TextStyle bold = note.style.textStyles[0];
    bold.bold = true;
    bold.color = RGBColor(200, 0, 0);
    const int boldNo = note.style.addTextStyle(bold);
    note.items.addParagraph("Inner ", 0);
    note.items.addText("bold", boldNo);
    // The false keeps the picture in the first paragraph, after "bold". The note thus has four
    // items in two paragraphs.
    note.items.append(RichItem::makePicture(samplePng(6, 4), 0, 0), false);
    note.items.addParagraph("second", 0);
    return note;
}

// Each test starts with an outer document of two items, a text and a note control. The class must
// be registered before makeControl, or the control gets no EmbeddedNoteObject and object stays
// null, which the tests that use it assert against first.
struct EmbeddedNote : ::testing::Test {
    RichDocument outer;
    EmbeddedNoteObject* object = nullptr;
    EmbeddedNote()
    {
        RegisterEmbeddedNoteClass();
        outer.items.addParagraph("Outer text", 0);
        outer.items.append(RichItem::makeControl(kEmbeddedNoteClass, "note", 300, 200, {}), false);
        // A borrowed pointer: the item in outer owns the live object, so it is valid only while
        // outer keeps that item.
        object = dynamic_cast<EmbeddedNoteObject*>(outer.items[1].control.live.get());
        if (object != nullptr)
            object->document = noteContent();
    }
    // Finds the first control among the top-level items. Gives null when there is none or when its
    // live object is of another class.
    static const EmbeddedNoteObject* noteOf(const RichDocument& document)
    {
        for (const RichItem& item : document.items.items())
            if (item.kind == ItemKind::Control)
                return dynamic_cast<const EmbeddedNoteObject*>(item.control.live.get());
        return nullptr;
    }
};

TEST_F(EmbeddedNote, StoredLengthEqualsTheBytesThatFollow)
{
    ASSERT_NE(object, nullptr);
    const QByteArray saved = saveRichNative(outer);
    const QJsonObject read = readIndependently(saved);
    const QJsonArray controls = read["controls"].toArray();
    ASSERT_EQ(controls.size(), 1);
    const QJsonArray control = controls[0].toArray();
    EXPECT_EQ(control[0].toString(), "TVelmRVE");
    EXPECT_EQ(control[1].toString(), "note");
    const QJsonArray properties = control[2].toArray();
    ASSERT_EQ(properties.size(), 1);
    const QJsonArray property = properties[0].toArray();
    EXPECT_EQ(property[0].toString(), "VelmRVDocument");
    // The first number is the size of the whole value and the second the length stated inside it.
    // They differ by the four length bytes: a value of 104 bytes must state 100.
    EXPECT_EQ(property[2].toInteger(), property[1].toInteger() - 4);
    // What follows the length is the note in the native form.
    const QByteArray value = object->writeProperties().front().second;
    // Skips the four length bytes, so the reader gets the inner document alone and proves that it
    // stands by itself.
    const QJsonObject inner = readIndependently(value.mid(4));
    const QJsonArray items = inner["items"].toArray();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0].toArray()[2].toString(), "Inner ");
    EXPECT_EQ(items[1].toArray()[2].toString(), "bold");
    EXPECT_EQ(items[2].toArray()[1].toString(), "picture");
    // The default style and the added bold one, both in the note's own sheet.
    EXPECT_EQ(inner["textstyles"].toArray().size(), 2);
}

TEST_F(EmbeddedNote, SurvivesNativeAndXmlSavesWithItsTextPicturesAndStyles)
{
    ASSERT_NE(object, nullptr);
    // Taken before any save, so both reloaded notes are compared with the original content.
    const QString expected = dumpDocument(object->document);
    RichDocument fromNative;
    ASSERT_TRUE(loadRichNative(saveRichNative(outer), fromNative));
    ASSERT_NE(noteOf(fromNative), nullptr);
    EXPECT_EQ(dumpDocument(noteOf(fromNative)->document), expected);
    RichDocument fromXml;
    QString error;
    // The XML is made from the document already reloaded from the native form, so a loss in either
    // step shows up in the last two comparisons.
    ASSERT_TRUE(loadRichXml(saveRichXml(fromNative), fromXml, &error)) << error.toStdString();
    ASSERT_NE(noteOf(fromXml), nullptr);
    EXPECT_EQ(dumpDocument(noteOf(fromXml)->document), expected);
    EXPECT_EQ(dumpDocument(fromXml), dumpDocument(outer));
}

TEST_F(EmbeddedNote, DeeplyNestedNotesLoadAndKeepTheirBytes)
{
    // Forty notes, each inside the one before.
    RichDocument inner;
    inner.items.addParagraph("innermost", 0);
    // Builds from the inside out: each round puts the document so far into a new holder. At the
    // end inner is the outermost document, "level 39", and "innermost" lies forty notes down.
    for (int depth = 0; depth < 40; ++depth) {
        RichDocument holder;
        holder.items.addParagraph(QStringLiteral("level %1").arg(depth), 0);
        holder.items.append(RichItem::makeControl(kEmbeddedNoteClass, "n", 10, 10, {}), false);
        auto* note = dynamic_cast<EmbeddedNoteObject*>(holder.items[1].control.live.get());
        ASSERT_NE(note, nullptr);
        // The note must be filled before holder is moved on the next line; the pointer is not used
        // after that.
        note->document = std::move(inner);
        inner = std::move(holder);
    }
    const QByteArray saved = saveRichNative(inner);
    RichDocument loaded;
    ASSERT_TRUE(loadRichNative(saved, loaded));
    // The notes below the nesting bound stay as bytes and are written back
    // unchanged.
    EXPECT_EQ(saveRichNative(loaded), saved);
    int readLevels = 0;
    // Goes down one note at a time. A note past the bound has its bytes in unread and an empty
    // document, which ends the walk.
    for (const RichDocument* level = &loaded; level != nullptr;) {
        const EmbeddedNoteObject* note = noteOf(*level);
        if (note == nullptr || note->document.items.isEmpty())
            break;
        ++readLevels;
        level = &note->document;
    }
    // With kMaxNoteNesting at 8 the walk counts 8. The two limits only ask that some nesting is
    // read and that the bound stops it before the end.
    EXPECT_GE(readLevels, 4);
    EXPECT_LT(readLevels, 40);
}

TEST_F(EmbeddedNote, ReadDocumentTakesExactlyTheStatedBytes)
{
    TVelmRVE note;
    note.document() = noteContent();
    note.documentLoaded();
    const QByteArray stored = note.WriteDocument();
    TVelmRVE other;
    // The stated length ends the document, so the extra bytes are never parsed.
    ASSERT_TRUE(other.ReadDocument(stored + QByteArray("trailing bytes")));
    EXPECT_EQ(dumpDocument(other.document()), dumpDocument(note.document()));
    EXPECT_FALSE(other.ReadDocument(stored.left(stored.size() - 1)));  // one byte short
    // The size is passed because a plain literal would end at its zero byte. Two bytes cannot hold
    // the length, so this fails before anything is read.
    EXPECT_FALSE(other.ReadDocument(QByteArray("\x02\x00", 2)));
    // Still the same content: neither failed read touched the document loaded before.
    EXPECT_EQ(dumpDocument(other.document()), dumpDocument(note.document()));
}

TEST_F(EmbeddedNote, HiddenNoteDrawsItsTextAndNoSelectionAfterTheColoursAreCleared)
{
    QWidget canvas;
    TVelmRVE note(&canvas);
    note.hide();
    note.SetBorderStyle(bsNone);
    note.SetScrollBars(false, false);
    // Neither the canvas nor the note is ever shown, so this resize stays pending and PaintToImage
    // has to deliver it itself.
    note.setGeometry(0, 0, 220, 80);
    TextStyle big = note.document().style.textStyles[0];
    big.color = RGBColor(0, 0, 0);
    big.size = 20;
    note.document().style.textStyles[0] = big;
    note.document().style.selectionColor = RGBColor(0, 0, 255);
    note.document().style.inactiveSelectionColor = RGBColor(0, 0, 255);
    note.document().items.addParagraph("Hello note", 0);
    note.documentLoaded();
    note.setMargins(12, 12, 12, 12);
    const TColor back = RGBColor(210, 235, 210);
    note.SetColor(back);
    note.selectAll();
    ASSERT_TRUE(note.hasSelection());
    auto count = [](const QImage& image, QRgb color) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == color;
        return n;
    };
    const QRgb blue = qRgb(0, 0, 255), backRgb = ToQColor(back).rgb();
    // Shows that the selection is drawn in blue at first. Without this the later count of zero
    // would prove nothing.
    EXPECT_GT(count(note.PaintToImage(), blue), 0);
    note.ClearSelectionColors();
    const QImage image = note.PaintToImage();
    // The whole 220 by 80 is client area because the frame and both scroll bars were turned off.
    ASSERT_EQ(image.size(), QSize(220, 80));
    EXPECT_EQ(count(image, blue), 0);
    // The margins show the colour; the text leaves dark ink inside them.
    for (const QPoint p : {QPoint(2, 2), QPoint(217, 2), QPoint(2, 77), QPoint(217, 77), QPoint(110, 5)})
        EXPECT_EQ(image.pixel(p), backRgb) << p.x() << "," << p.y();
    int ink = 0;
    // The area inside the 12-pixel margins: 80 - 12 = 68 and 220 - 12 = 208. The background has a
    // grey value of about 222, so only dark text falls below 100.
    for (int y = 12; y < 68; ++y)
        for (int x = 12; x < 208; ++x)
            ink += qGray(image.pixel(x, y)) < 100;
    EXPECT_GT(ink, 20);
}

TEST_F(EmbeddedNote, EditedInsideAnOuterEditorAndSelectedByAClick)
{
    RichEdit edit;
    // The factory has to be in place before the control is inserted, since it makes the note's
    // widget.
    edit.controlFactory = CreateEmbeddedNoteWidget;
    edit.resize(500, 400);
    edit.documentLoaded();
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    QTest::keyClicks(&edit, "outer ");
    ASSERT_TRUE(edit.insertControl(kEmbeddedNoteClass, "note", 300, 200, true));
    // The note is looked up below the viewport, where the outer editor places the widgets of its
    // controls.
    auto* note = edit.viewport()->findChild<TVelmRVE*>();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->size(), QSize(300, 200));
    note->setFocus();
    QTest::keyClicks(note, "typed inside");
    // The click lands in the note, yet the selection checked next is the outer editor's: it must
    // now hold the control item.
    QTest::mouseClick(note->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(edit.hasSelection());
    ASSERT_NE(edit.currentItem(), nullptr);
    EXPECT_EQ(edit.currentItem()->kind, ItemKind::Control);
    RichDocument reloaded;
    // Saved while the note's widget is open, so the text comes from the editor's document through
    // writeProperties.
    ASSERT_TRUE(loadRichNative(saveRichNative(edit.document()), reloaded));
    ASSERT_NE(noteOf(reloaded), nullptr);
    EXPECT_EQ(plainText(noteOf(reloaded)->document), "typed inside");
    // One undo takes the note out.
    edit.undo();
    // The typed "outer " remains, so inserting the note is an undo step of its own, and typing
    // inside the note added none to the outer editor.
    EXPECT_EQ(plainText(edit.document()), "outer ");
}

}  // namespace
