// Copy, cut and paste between editors on the offscreen clipboard: the
// native round trip keeps the content with its styles merged into the
// target's sheet, cut and paste are one undo step each, "Paste As" takes
// the chosen kind, and a read-only editor changes nothing.
#include "platform/richtext/edit/rich_edit.h"

#include "platform/richtext/document/document_dump.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/rtf/rich_rtf.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void fillStyled(RichEdit& edit)
{
    RichDocument& doc = edit.document();
    TextStyle bold = doc.style.textStyles.at(0);
    bold.bold = true;
    const int boldNo = doc.style.addTextStyle(bold);
    doc.items.addParagraph("first ", 0);
    doc.items.addText("bold", boldNo);
    doc.items.addParagraph("second", 0);
    edit.documentLoaded();
}

TEST(RichEditClipboardTest, NativeRoundTripMergesStylesIntoTheTarget)
{
    RichEdit source, target;
    fillStyled(source);
    source.selectAll();
    source.copy();
    const QMimeData* held = QApplication::clipboard()->mimeData();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->text(), source.selectedText());
    RichDocument rtf;
    ASSERT_TRUE(loadRichRtf(held->data(kRtfMime), rtf));
    EXPECT_EQ(plainText(rtf), source.selectedText());

    TextStyle italic = target.document().style.textStyles.at(0);
    italic.italic = true;
    target.document().style.addTextStyle(italic);
    target.documentLoaded();
    const auto sheetBefore = target.document().style.textStyles.size();
    target.paste();
    // The pasted paragraphs go before the line the caret was on (here the
    // empty one), which stays.
    EXPECT_EQ(plainText(target.document()), plainText(source.document()) + "\r\n");
    // The bold style was added to the target's sheet, the italic one kept.
    const auto& sheet = target.document().style.textStyles;
    ASSERT_EQ(sheet.size(), sheetBefore + 1);
    EXPECT_TRUE(sheet.back().bold);
    EXPECT_TRUE(sheet.at(1).italic);
    // Item by item the same text, styles and paragraph starts.
    const RichItems& from = source.document().items;
    const RichItems& to = target.document().items;
    ASSERT_GE(to.count(), from.count());
    for (int i = 0; i < from.count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(to[i].text, from[i].text);
        EXPECT_EQ(to[i].newParagraph, from[i].newParagraph);
        EXPECT_EQ(sheet.at(to[i].styleNo).bold, source.document().style.textStyles.at(from[i].styleNo).bold);
    }
    ASSERT_TRUE(target.undo());
    EXPECT_EQ(plainText(target.document()), "");
    EXPECT_FALSE(target.canUndo());
}

TEST(RichEditClipboardTest, CutIsOneStepAndPasteReplacesTheSelection)
{
    RichEdit edit;
    edit.document().items.addParagraph("alpha beta gamma", 0);
    edit.documentLoaded();
    edit.select(EditPlace{{}, 6}, EditPlace{{}, 11});
    edit.cut();
    EXPECT_EQ(plainText(edit.document()), "alpha gamma");
    EXPECT_EQ(QApplication::clipboard()->text(), "beta ");
    edit.select(EditPlace{{}, 0}, EditPlace{{}, 6});
    edit.paste();
    EXPECT_EQ(plainText(edit.document()), "beta gamma");
    ASSERT_TRUE(edit.undo());
    EXPECT_EQ(plainText(edit.document()), "alpha gamma");
    ASSERT_TRUE(edit.undo());
    EXPECT_EQ(plainText(edit.document()), "alpha beta gamma");
    EXPECT_FALSE(edit.canUndo());
}

TEST(RichEditClipboardTest, PasteAsTakesTheChosenKind)
{
    auto* data = new QMimeData;
    data->setText(QString::fromUtf8("Ωmega"));
    QApplication::clipboard()->setMimeData(data);
    RichEdit edit;
    edit.documentLoaded();
    EXPECT_EQ(edit.pasteKinds(), (std::vector<PasteKind>{PasteKind::Text8Bit, PasteKind::UnicodeText}));
    ASSERT_TRUE(edit.pasteAs(PasteKind::Text8Bit));
    EXPECT_EQ(plainText(edit.document()), "?mega");
    ASSERT_TRUE(edit.pasteAs(PasteKind::UnicodeText));
    EXPECT_EQ(plainText(edit.document()), QString::fromUtf8("?megaΩmega"));
    QString error;
    EXPECT_FALSE(edit.pasteAs(PasteKind::Metafile, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(edit.pasteAs(PasteKind::Rtf, &error));
    ASSERT_TRUE(edit.undo());
    ASSERT_TRUE(edit.undo());
    EXPECT_FALSE(edit.canUndo());
    ASSERT_TRUE(edit.redo());
    ASSERT_TRUE(edit.redo());

    edit.setReadOnly(true);
    EXPECT_FALSE(edit.pasteAs(PasteKind::UnicodeText));
    edit.paste();
    EXPECT_EQ(plainText(edit.document()), QString::fromUtf8("?megaΩmega"));
}

TEST(RichEditClipboardTest, APastedPictureIsOnePictureItem)
{
    auto* data = new QMimeData;
    QImage image(5, 3, QImage::Format_RGB32);
    image.fill(Qt::blue);
    data->setImageData(image);
    QApplication::clipboard()->setMimeData(data);
    RichEdit edit;
    edit.document().items.addParagraph("ab", 0);
    edit.documentLoaded();
    edit.setCaret(EditPlace{{}, 1});
    edit.paste();
    ASSERT_EQ(edit.document().items.count(), 3);
    EXPECT_EQ(edit.document().items[1].kind, ItemKind::Picture);
    EXPECT_EQ(edit.document().items[1].picture.format, "png");
    EXPECT_FALSE(edit.document().items[1].newParagraph);
    // Copying the picture alone gives the image form too.
    edit.select(EditPlace{{}, 1}, EditPlace{{}, 2});
    edit.copy();
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasImage());
}

}  // namespace

namespace {

// richdoc_probe edit: the clipboard steps, checked through the saved text.
TEST(RichEditClipboardProbe, CopyCutPasteAndPasteAsSteps)
{
    QTemporaryDir dir;
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write("in.rtf", R"({\rtf1\ansi from {\b rtf}})");
    write("in.txt", "\xce\xa9mega");
    write("script.txt", QString("type one two\n"
                                "select 0 4\n"
                                "cut\n"
                                "key End\n"
                                "paste\n"
                                "set-clipboard rtf %1\n"
                                "paste-as text\n"
                                "paste-as rtf\n"
                                "set-clipboard text %2\n"
                                "paste-as text8\n"
                                "paste-as metafile\n"
                                "select-all\n"
                                "copy\n"
                                "save %3 text\n")
                            .arg(dir.filePath("in.rtf"), dir.filePath("in.txt"), dir.filePath("out.txt"))
                            .toUtf8());
    QProcess probe;
    probe.start(QStringLiteral(ZT_BINARY_DIR "/tests/richdoc_probe"),
                {"edit", "-", dir.filePath("out.bin"), dir.filePath("script.txt")});
    ASSERT_TRUE(probe.waitForFinished(60000));
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    QStringList lines;
    for (const QString& line : QString::fromUtf8(probe.readAllStandardOutput()).split('\n'))
        if (line.startsWith("OFFERED") || line.startsWith("PASTED") || line.startsWith("NOT PASTED"))
            lines << line;
    ASSERT_EQ(lines.size(), 6) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0], "OFFERED rtf");
    EXPECT_TRUE(lines[1].startsWith("NOT PASTED"));
    EXPECT_EQ(lines[2], "PASTED rtf");
    EXPECT_EQ(lines[3], "OFFERED text8 text");
    EXPECT_EQ(lines[4], "PASTED text8");
    EXPECT_TRUE(lines[5].startsWith("NOT PASTED"));
    QFile out(dir.filePath("out.txt"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(out.readAll()).trimmed(), "twoone from rtf?mega");
}

}  // namespace
