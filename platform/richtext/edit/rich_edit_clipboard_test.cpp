// Copy, cut and paste between editors on the offscreen clipboard: the
// native round trip keeps the content with its styles merged into the
// target's sheet, cut and paste are one undo step each, "Paste As" takes
// the chosen kind, and a read-only editor changes nothing.
#include "platform/richtext/edit/rich_edit.h"

#include "platform/richtext/document/document_dump.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/rtf/rich_rtf.h"

#include <QApplication>
#include <QBuffer>
#include <QDrag>
#include <QDropEvent>
#include <QMouseEvent>
#include <QTest>
#include <QUrl>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds three items: "first " in style 0, "bold" in the added style, and "second" starting a new
// paragraph. The bold style is a copy of style 0, so the two differ in that one flag. The items go
// straight into document() and not through an edit, so documentLoaded() must follow to lay them
// out and leave the undo history empty.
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
    // The clipboard owns this object, so it is only read here and must not be deleted or kept past
    // the next clipboard change.
    const QMimeData* held = QApplication::clipboard()->mimeData();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->text(), source.selectedText());
    RichDocument rtf;
    // The RTF form is read back with the loader and not compared as bytes, so the check depends on
    // the content and not on how the writer lays out its codes.
    ASSERT_TRUE(loadRichRtf(held->data(kRtfMime), rtf));
    EXPECT_EQ(plainText(rtf), source.selectedText());

    // Gives the target a style 1 that differs from the source's, where bold has that number. If
    // pasted items kept their source numbers, "bold" would turn italic here.
    TextStyle italic = target.document().style.textStyles.at(0);
    italic.italic = true;
    target.document().style.addTextStyle(italic);
    target.documentLoaded();
    // Counted after the italic style went in, so the one extra style expected after the paste is
    // the bold one. Plain text has to reuse the existing style 0.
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
    // The target may hold more items because its empty line stays after the pasted ones. This is
    // an ASSERT because the loop below indexes both lists up to the source's count.
    ASSERT_GE(to.count(), from.count());
    for (int i = 0; i < from.count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(to[i].text, from[i].text);
        EXPECT_EQ(to[i].newParagraph, from[i].newParagraph);
        // Style numbers belong to their own sheet, so each item's number is looked up in its own
        // document and the flags are compared, not the numbers.
        EXPECT_EQ(sheet.at(to[i].styleNo).bold, source.document().style.textStyles.at(from[i].styleNo).bold);
    }
    // One undo must bring back the empty document and exhaust the history. The italic style does
    // not count as a step, since it was added to the sheet directly and documentLoaded() came
    // after it.
    ASSERT_TRUE(target.undo());
    EXPECT_EQ(plainText(target.document()), "");
    EXPECT_FALSE(target.canUndo());
}

TEST(RichEditClipboardTest, CutIsOneStepAndPasteReplacesTheSelection)
{
    RichEdit edit;
    edit.document().items.addParagraph("alpha beta gamma", 0);
    edit.documentLoaded();
    // Positions count characters from 0 and the end is exclusive: "alpha " takes 0 to 5, so 6 to
    // 11 is "beta " with its trailing space.
    edit.select(EditPlace{{}, 6}, EditPlace{{}, 11});
    edit.cut();
    EXPECT_EQ(plainText(edit.document()), "alpha gamma");
    EXPECT_EQ(QApplication::clipboard()->text(), "beta ");
    // Selects "alpha " in what is now "alpha gamma". The paste must delete it and insert "beta "
    // in a single step, so the two undos below take back the paste as a whole and then the cut.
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
    // Allocated with new because setMimeData() takes ownership; an object on the stack would be
    // deleted twice.
    auto* data = new QMimeData;
    data->setText(QString::fromUtf8("Ωmega"));
    QApplication::clipboard()->setMimeData(data);
    RichEdit edit;
    edit.documentLoaded();
    EXPECT_EQ(edit.pasteKinds(), (std::vector<PasteKind>{PasteKind::Text8Bit, PasteKind::UnicodeText}));
    // The 8-bit kind cannot hold the omega and puts "?" in its place, which makes the two kinds
    // tell apart in the result. The next paste continues at the caret, giving "?mega" followed by
    // "Ωmega".
    ASSERT_TRUE(edit.pasteAs(PasteKind::Text8Bit));
    EXPECT_EQ(plainText(edit.document()), "?mega");
    ASSERT_TRUE(edit.pasteAs(PasteKind::UnicodeText));
    EXPECT_EQ(plainText(edit.document()), QString::fromUtf8("?megaΩmega"));
    QString error;
    // The clipboard holds only text, so this kind is refused with a message. A refused paste must
    // not leave an undo step either: the two undos below, one for each successful paste, have to
    // empty the history.
    EXPECT_FALSE(edit.pasteAs(PasteKind::Metafile, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(edit.pasteAs(PasteKind::Rtf, &error));
    ASSERT_TRUE(edit.undo());
    ASSERT_TRUE(edit.undo());
    EXPECT_FALSE(edit.canUndo());
    // Both pastes are put back so that the read-only part starts from the full text, and an edit
    // that slipped through would show against it.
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
    // The caret between "a" and "b" makes the paste split the text item, hence three items: "a",
    // the picture, "b".
    edit.setCaret(EditPlace{{}, 1});
    edit.paste();
    ASSERT_EQ(edit.document().items.count(), 3);
    EXPECT_EQ(edit.document().items[1].kind, ItemKind::Picture);
    // pasteBitmapsAsJpeg is not set in this editor, so the raw image is stored without loss as PNG
    // and not as JPEG.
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
    // Runs the probe program as a separate process on a script file, then checks the lines it
    // prints and the text it saves. The directory holds the input and output files and is removed
    // with them when the test ends.
    QTemporaryDir dir;
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write("in.rtf", R"({\rtf1\ansi from {\b rtf}})");
    // The bytes are the UTF-8 form of the omega. The second escape ends before "mega" only because
    // "m" is not a hexadecimal digit; a text starting with a to f would be swallowed by it.
    write("in.txt", "\xce\xa9mega");
    write("x.sh", "#!/bin/sh\n");
    // The edits run "one two", then "two" after the cut, "twoone " after the paste at the end, and
    // "twoone from rtf?mega" after the two accepted Paste As steps. The dropped address lands in
    // front. The numbered marks follow the order of the arguments below, not their order in the
    // script: %3 is the output file and %4 the shell script.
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
                                "drop https://example.org/x 2 2\n"
                                "drop %4 2 2\n"
                                "save %3 text\n")
                            .arg(dir.filePath("in.rtf"), dir.filePath("in.txt"), dir.filePath("out.txt"), dir.filePath("x.sh"))
                            .toUtf8());
    QProcess probe;
    probe.start(QStringLiteral(ZT_BINARY_DIR "/tests/richdoc_probe"),
                {"edit", "-", dir.filePath("out.bin"), dir.filePath("script.txt")});
    // Also false when the program could not be started, so a probe that was not built fails here
    // and not at the output checks.
    ASSERT_TRUE(probe.waitForFinished(60000));
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    QStringList lines;
    // Keeps the result lines and passes over other output. The "DROPPED" prefix also lets the
    // "DROPPED FILE" line through, so the script file yields two lines: the file handed over, then
    // "NOT DROPPED".
    for (const QString& line : QString::fromUtf8(probe.readAllStandardOutput()).split('\n'))
        if (line.startsWith("OFFERED") || line.startsWith("PASTED") || line.startsWith("NOT PASTED") || line.startsWith("DROPPED")
            || line.startsWith("NOT DROPPED"))
            lines << line;
    // Must stop the test on a mismatch, because the checks below index the list up to 8.
    ASSERT_EQ(lines.size(), 9) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0], "OFFERED rtf");
    EXPECT_TRUE(lines[1].startsWith("NOT PASTED"));
    EXPECT_EQ(lines[2], "PASTED rtf");
    EXPECT_EQ(lines[3], "OFFERED text8 text");
    EXPECT_EQ(lines[4], "PASTED text8");
    EXPECT_TRUE(lines[5].startsWith("NOT PASTED"));
    EXPECT_EQ(lines[6], "DROPPED");
    EXPECT_EQ(lines[7], "DROPPED FILE " + dir.filePath("x.sh"));
    EXPECT_EQ(lines[8], "NOT DROPPED");
    QFile out(dir.filePath("out.txt"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // The text is trimmed so that a line ending at the end of the saved file does not matter.
    EXPECT_EQ(QString::fromUtf8(out.readAll()).trimmed(), "https://example.org/xtwoone from rtf?mega");
}

}  // namespace

namespace {

// Drops built by the test: each kind of content and the files, through the
// editor's drop event at a point and through dropAt.
TEST(RichEditDropTest, FilesUrlsAndText)
{
    QTemporaryDir dir;
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return dir.filePath(name);
    };
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray png;
    {
        // The buffer writes into png and lives only in this block, so it is finished before the
        // bytes are written to the file and compared later.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    const QString pngPath = write("pic.png", png);
    const QString rtfPath = write("doc.rtf", R"({\rtf1\ansi dropped {\b rtf}})");
    // The shell script would create this file if it ran. It is made executable below, so a missing
    // marker is not merely due to absent permissions.
    const QString marker = dir.filePath("ran");
    const QString shPath = write("run.sh", QString("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
    QFile::setPermissions(shPath, QFile::permissions(shPath) | QFile::ExeOwner);

    RichEdit edit;
    QStringList handed;
    edit.onDropFile = [&](const QString& path) { handed << path; };
    edit.documentLoaded();
    // Drops at the end of the top level, measured anew on each call because the earlier drops have
    // lengthened the document.
    auto dropUrls = [&](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        return edit.dropAt(data, EditPlace{{}, levelLength(edit.document().items)});
    };

    ASSERT_TRUE(dropUrls({QUrl::fromLocalFile(pngPath)}));
    // The document was empty, so the picture must be its only item, with no empty text item left
    // beside it.
    ASSERT_EQ(edit.document().items.count(), 1);
    EXPECT_EQ(edit.document().items[0].kind, ItemKind::Picture);
    // The picture keeps the file's own bytes; decoding and saving it again could change them.
    EXPECT_EQ(edit.document().items[0].picture.data, png);

    ASSERT_TRUE(dropUrls({QUrl::fromLocalFile(rtfPath)}));
    EXPECT_TRUE(plainText(edit.document()).endsWith("dropped rtf"));

    // The full dump is compared and not just the plain text, so a change of styles or item
    // structure would show as well.
    const QString before = dumpDocument(edit.document());
    EXPECT_FALSE(dropUrls({QUrl::fromLocalFile(shPath)}));
    EXPECT_EQ(dumpDocument(edit.document()), before);
    // The drop reports false because nothing was inserted, yet the path must still have reached
    // onDropFile, and only this one: the picture and RTF files before it were inserted and not
    // handed over.
    EXPECT_EQ(handed, QStringList{shPath});
    EXPECT_FALSE(QFile::exists(marker));

    ASSERT_TRUE(dropUrls({QUrl("https://example.org/a?b=1")}));
    // The drop went to the end, so the link is the last item. The reference is used before the
    // next edit changes the list.
    const RichItem& link = edit.document().items[edit.document().items.count() - 1];
    EXPECT_EQ(link.text, "https://example.org/a?b=1");
    EXPECT_EQ(link.tag, "https://example.org/a?b=1");
    EXPECT_TRUE(edit.document().style.textStyles.at(link.styleNo).hyperlink);

    // Text through the drop event at a point of the first line.
    edit.resize(400, 200);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    // The events keep only a pointer to this data, so it has to outlive both of them.
    QMimeData text;
    text.setText("TEXT");
    QDragEnterEvent enter(QPoint(1, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(1, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_TRUE(plainText(edit.document()).contains("TEXT")) << plainText(edit.document()).toStdString();

    edit.setReadOnly(true);
    EXPECT_FALSE(dropUrls({QUrl::fromLocalFile(pngPath)}));
}

TEST(RichEditDropTest, AMoveInsideOneEditorIsOneUndoStep)
{
    // Places are given as they are before the move, with the selection still in the text. A
    // paragraph break counts as one position, although plainText() writes it as two characters.
    RichEdit edit;
    edit.document().items.addParagraph("alpha beta gamma", 0);
    edit.document().items.addParagraph("delta", 0);
    edit.documentLoaded();
    const QString original = plainText(edit.document());
    // "beta " after "gamma".
    edit.select(EditPlace{{}, 6}, EditPlace{{}, 11});
    // The first paragraph has 16 characters, so 16 is its end and the text keeps its length:
    // "alpha gamma" followed by "beta ".
    ASSERT_TRUE(edit.moveSelectionTo(EditPlace{{}, 16}));
    EXPECT_EQ(plainText(edit.document()), "alpha gammabeta \r\ndelta");
    // To the next paragraph's start, before the selection's list end.
    edit.select(EditPlace{{}, 0}, EditPlace{{}, 6});
    // With the break at 16, position 17 is the start of "delta". "alpha " leaves the first
    // paragraph and arrives in front of it.
    ASSERT_TRUE(edit.moveSelectionTo(EditPlace{{}, 17}));
    EXPECT_EQ(plainText(edit.document()), "gammabeta \r\nalpha delta");
    // Into the selection itself: refused.
    edit.select(EditPlace{{}, 0}, EditPlace{{}, 5});
    // Place 3 lies within 0 to 5. The refusal must not record a step, since the two undos below
    // have to use up the history.
    EXPECT_FALSE(edit.moveSelectionTo(EditPlace{{}, 3}));
    ASSERT_TRUE(edit.undo());
    ASSERT_TRUE(edit.undo());
    EXPECT_EQ(plainText(edit.document()), original);
    EXPECT_FALSE(edit.canUndo());
}

}  // namespace

namespace {

// The client point of a place of the top level (the caret's rectangle there).
QPoint dragTestPointAt(RichEdit& edit, int pos)
{
    // Moving the caret drops the selection, so points used with a selection have to be taken
    // before it is made.
    edit.setCaret(EditPlace{{}, pos});
    return edit.caretRect().center();
}

void dragTestMouse(RichEdit& edit, QEvent::Type type, const QPoint& at, Qt::MouseButtons held)
{
    // Qt names the button that caused the event apart from those held after it: a move has no
    // causing button, and for a release the caller passes no held button.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), edit.viewport()->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &event);
}

// Delivers a drag's data to an editor at a point as the drag would: enter,
// then drop; what the drop did.
Qt::DropAction dragTestDeliver(QDrag& drag, Qt::DropActions offered, RichEdit& target, const QPoint& at)
{
    QDragEnterEvent enter(at, offered, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target.viewport(), &enter);
    // A drag whose entry is refused never gets to drop, so the target receives no drop event and
    // the outcome is that nothing was taken.
    if (!enter.isAccepted())
        return Qt::IgnoreAction;
    QDropEvent drop(QPointF(at), offered, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target.viewport(), &drop);
    // The action is read after delivery because the target may set another one than was proposed,
    // such as a move for its own selection.
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

TEST(RichEditDragTest, TheDropActionRule)
{
    const Qt::DropActions both = Qt::CopyAction | Qt::MoveAction;
    // The first two cases propose the opposite of what is expected, so an implementation that
    // merely returned the proposal would fail. The last two cover what happens when the preferred
    // action is not offered: the editor's own selection is copied, and a link-only drag keeps its
    // proposal.
    struct Case {
        bool own, readOnly, readable;
        Qt::DropActions possible;
        Qt::DropAction proposed, expected;
    } cases[] = {
        {true, false, true, both, Qt::CopyAction, Qt::MoveAction},
        {false, false, true, both, Qt::MoveAction, Qt::CopyAction},
        {true, true, true, both, Qt::MoveAction, Qt::IgnoreAction},
        {false, false, false, both, Qt::CopyAction, Qt::IgnoreAction},
        {true, false, true, Qt::CopyAction, Qt::CopyAction, Qt::CopyAction},
        {false, false, true, Qt::LinkAction, Qt::LinkAction, Qt::LinkAction},
    };
    for (const Case& c : cases)
        EXPECT_EQ(editorDropAction(c.own, c.readOnly, c.readable, c.possible, c.proposed), c.expected)
            << c.own << c.readOnly << c.readable;
}

// The selection dragged by the mouse: into the same editor it moves (one
// undo step), into another editor it is copied, a click inside it without
// moving places the caret.
TEST(RichEditDragTest, DraggingTheSelectionOut)
{
    RichEdit source, other;
    for (RichEdit* edit : {&source, &other}) {
        edit->resize(400, 120);
        edit->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(edit));
    }
    source.document().items.addParagraph("alpha beta gamma", 0);
    source.documentLoaded();
    other.document().items.addParagraph("x", 0);
    other.documentLoaded();

    // Both points are measured once. They stay valid throughout because the source's text returns
    // to "alpha beta gamma" before each later use.
    const QPoint inBeta = dragTestPointAt(source, 8);
    const QPoint afterGamma = dragTestPointAt(source, 16);
    // Lies further from the press than the drag distance, so a single move is enough to start the
    // drag.
    const QPoint outside = inBeta + QPoint(0, QApplication::startDragDistance() + 40);
    auto selectBeta = [&] { source.select(EditPlace{{}, 6}, EditPlace{{}, 11}); };
    // The three events are sent directly, and runDrag is called while they are handled, so its
    // results can be checked as soon as this returns.
    auto dragFromBeta = [&] {
        dragTestMouse(source, QEvent::MouseButtonPress, inBeta, Qt::LeftButton);
        dragTestMouse(source, QEvent::MouseMove, outside, Qt::LeftButton);
        dragTestMouse(source, QEvent::MouseButtonRelease, outside, Qt::NoButton);
    };

    // Into the same editor: a move.
    selectBeta();
    int drags = 0;
    Qt::DropAction done = Qt::IgnoreAction;
    // Stands in for QDrag::exec, whose own event loop would wait for a real pointer. It delivers
    // the data itself and returns what the drop did, as the real drag would.
    source.runDrag = [&](QDrag& drag, Qt::DropActions actions) {
        ++drags;
        EXPECT_TRUE(drag.mimeData()->hasFormat(kRichNativeMime));
        EXPECT_TRUE(drag.mimeData()->hasFormat(kRtfMime));
        EXPECT_EQ(drag.mimeData()->text(), "beta ");
        EXPECT_TRUE(actions & Qt::MoveAction);
        done = dragTestDeliver(drag, actions, source, afterGamma);
        return done;
    };
    dragFromBeta();
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(done, Qt::MoveAction);
    EXPECT_EQ(plainText(source.document()), "alpha gammabeta ");
    ASSERT_TRUE(source.undo());
    EXPECT_EQ(plainText(source.document()), "alpha beta gamma");
    // Nothing may be left after one undo: deleting at the old place and inserting at the new one
    // have to form a single step.
    EXPECT_FALSE(source.canUndo());

    // Into another editor: a copy, the source unchanged.
    selectBeta();
    source.runDrag = [&](QDrag& drag, Qt::DropActions actions) {
        ++drags;
        // The point is far to the right of the only letter in the first line, so the drop falls at
        // the line's end, after "x".
        done = dragTestDeliver(drag, actions, other, QPoint(300, 5));
        return done;
    };
    dragFromBeta();
    EXPECT_EQ(drags, 2);
    EXPECT_EQ(done, Qt::CopyAction);
    EXPECT_EQ(plainText(source.document()), "alpha beta gamma");
    EXPECT_EQ(plainText(other.document()), "xbeta ");

    // Onto its own selection: nothing taken, nothing changed.
    selectBeta();
    source.runDrag = [&](QDrag& drag, Qt::DropActions actions) {
        ++drags;
        // Place 8 is inside the selection from 6 to 11, where a move has no meaning, so the drop
        // has to be refused.
        done = dragTestDeliver(drag, actions, source, inBeta);
        return done;
    };
    dragFromBeta();
    EXPECT_EQ(done, Qt::IgnoreAction);
    EXPECT_EQ(plainText(source.document()), "alpha beta gamma");

    // A click inside the selection without moving: no drag, the caret there.
    selectBeta();
    // The count so far is kept, so the checks below do not depend on how many drags ran above.
    const int before = drags;
    dragTestMouse(source, QEvent::MouseButtonPress, inBeta, Qt::LeftButton);
    dragTestMouse(source, QEvent::MouseButtonRelease, inBeta, Qt::NoButton);
    EXPECT_EQ(drags, before);
    EXPECT_FALSE(source.hasSelection());
    // The click point was the centre of the caret's rectangle at 8, so it must map back to the
    // same place. The selection is given up on release, not on the press, which might still have
    // begun a drag.
    EXPECT_EQ(source.caret().pos, 8);

    // A press outside the selection selects as before.
    selectBeta();
    dragTestMouse(source, QEvent::MouseButtonPress, dragTestPointAt(source, 1), Qt::LeftButton);
    EXPECT_EQ(drags, before);

    // A read-only editor drags a copy only and takes no drop.
    source.setReadOnly(true);
    selectBeta();
    source.runDrag = [&](QDrag& drag, Qt::DropActions actions) {
        ++drags;
        // Moving would delete the text here, so a read-only source may offer only the copy.
        EXPECT_FALSE(actions & Qt::MoveAction);
        done = dragTestDeliver(drag, actions, source, afterGamma);
        return done;
    };
    dragFromBeta();
    // The drag itself still starts, since copying out changes nothing. It is the drop back into
    // the same read-only editor that is refused, giving IgnoreAction.
    EXPECT_EQ(drags, before + 1);
    EXPECT_EQ(done, Qt::IgnoreAction);
    EXPECT_EQ(plainText(source.document()), "alpha beta gamma");
}

}  // namespace
