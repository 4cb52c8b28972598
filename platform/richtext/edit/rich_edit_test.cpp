// The editor widget driven by QTest keys and clicks on the offscreen
// platform: typing, breaks, Backspace joins, undo and redo of everything
// typed, the caret style, tables, controls, read-only, and the events
// (change, caret, styles, selection, jump, mouse, key).
#include "platform/richtext/edit/rich_edit.h"

#include "platform/richtext/document/document_dump.h"
#include "platform/richtext/document/document_text.h"

#include "platform/richtext/native/rich_native.h"
#include "platform/richtext/probe/samples.h"
#include "platform/richtext/view/rich_painting.h"

#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The handlers are set in the constructor, before a test has put anything in the document. A test
// fills edit.document() directly, then calls show(), and then sends input. The counters only count
// up, so a test that wants the events of one action sets its counter to zero first.
struct EditFixture : ::testing::Test {
    RichEdit edit;
    int changes = 0, textStyleChanges = 0, caretMoves = 0, selectionChanges = 0;
    EditFixture()
    {
        edit.resize(400, 300);
        edit.onChange = [this] { ++changes; };
        edit.onCurrentTextStyleChanged = [this] { ++textStyleChanges; };
        edit.onCaretMoved = [this] { ++caretMoves; };
        edit.onSelectionChanged = [this] { ++selectionChanges; };
    }
    int addStyle(bool bold, bool link = false)
    {
        // The copy starts from text style 0, so the new style differs from the default in just the
        // two flags. The returned number is what addText and makeText take.
        TextStyle style = edit.document().style.textStyles[0];
        style.bold = bold;
        style.hyperlink = link;
        return edit.document().style.addTextStyle(style);
    }
    void show()
    {
        // documentLoaded() comes first because the tests write the items straight into the
        // document, past the editor's own operations. Activation and focus follow so that typed
        // keys have a focused window.
        edit.documentLoaded();
        edit.show();
        edit.activateWindow();
        edit.setFocus();
        // A failing ASSERT leaves just this helper, not the test that called it, so the test body
        // would go on with an unexposed window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    }
    QString text() const { return plainText(edit.document()); }
    // The client rectangle of the first box of item index of level.
    QRect boxOf(const RichItems& level, int index)
    {
        // The boxes of nested cells are in this list too, with the flow they belong to, so the
        // same search serves the top level and a cell.
        for (const OrderedBox& ordered : edit.layout().orderedBoxes()) {
            const LayoutBox& box = ordered.flow->boxes()[ordered.box];
            // The level is compared by address: pass the document's own RichItems by reference,
            // since a copy would match no box. The flow's origin moves the box into document
            // coordinates, and taking off both scroll positions gives the viewport point that the
            // mouse helpers need.
            if (&ordered.flow->items() == &level && box.item == index)
                return box.rect.translated(ordered.origin - QPoint(edit.horizontalPosition(), edit.scrollY()));
        }
        // This marks the test as failed but does not stop it; the caller goes on with an empty
        // rectangle.
        ADD_FAILURE() << "no box for item " << index;
        return {};
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Keys go to the editor itself, while the tests send mouse events to edit.viewport().
        QTest::keyClick(&edit, k, modifiers);
    }
};

using RichEditTest = EditFixture;

TEST_F(RichEditTest, TwoTypedParagraphsUndoToEmptyAndRedoBack)
{
    show();
    // Taken after show(), so that whatever loading does belongs to the baseline. Comparing dumps
    // asks more of undo than comparing text would, since the dump also holds the styles.
    const QString empty = dumpDocument(edit.document());
    QTest::keyClicks(&edit, "First line");
    key(Qt::Key_Return);
    QTest::keyClicks(&edit, "Second");
    EXPECT_EQ(text(), "First line\r\nSecond");
    const QString typed = dumpDocument(edit.document());
    EXPECT_GT(changes, 2);
    EXPECT_TRUE(edit.canUndo());
    // undo() returns false once nothing is left, which ends the loop. The redo loop below works
    // the same way.
    while (edit.undo()) {
    }
    EXPECT_EQ(dumpDocument(edit.document()), empty);
    EXPECT_TRUE(edit.canRedo());
    while (edit.redo()) {
    }
    EXPECT_EQ(dumpDocument(edit.document()), typed);
    // The keys do the same.
    QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
    // One Ctrl+Z removes the whole word "Second" but leaves the paragraph break: letters typed in
    // a run are one step, and Return is not part of that step.
    EXPECT_EQ(text(), "First line\r\n");
}

TEST_F(RichEditTest, TextTypedAfterABoldItemContinuesBold)
{
    const int bold = addStyle(true);
    edit.document().items.addParagraph("plain ", 0);
    edit.document().items.addText("bold", bold);
    show();
    key(Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(&edit, "er");
    // Still two items: the typed letters were added to the bold item's text instead of starting an
    // item of their own with the same style.
    ASSERT_EQ(edit.document().items.count(), 2);
    EXPECT_EQ(edit.document().items[1].text, "bolder");
    EXPECT_EQ(edit.currentTextStyle(), bold);
}

TEST_F(RichEditTest, MovingIntoABoldItemRaisesTheTextStyleEventOnce)
{
    const int bold = addStyle(true);
    edit.document().items.addParagraph("ab", 0);
    edit.document().items.addText("cdef", bold);
    show();
    // Set to zero after show(), so that a style event raised while loading does not count.
    textStyleChanges = 0;
    // The items are 2 and 4 characters long, so five Rights take the caret from 0 to 5. It crosses
    // the border at 2 once, and the further moves inside "cdef" must not raise the event again.
    for (int i = 0; i < 5; ++i)
        key(Qt::Key_Right);
    EXPECT_EQ(textStyleChanges, 1);
    EXPECT_EQ(edit.currentTextStyle(), bold);
    // A lower bound, because this counter was not reset and may hold moves made during loading.
    EXPECT_GE(caretMoves, 5);
}

TEST_F(RichEditTest, BackspaceAtAParagraphStartJoinsAsTheFirstParagraph)
{
    // The second paragraph gets a style that differs from style 0 in its alignment, so the style
    // number tells below which paragraph survived the join.
    ParaStyle centered = edit.document().style.paraStyles[0];
    centered.alignment = ParaAlignment::Center;
    const int center = edit.document().style.addParaStyle(centered);
    edit.document().items.addParagraph("one", 0, 0);
    edit.document().items.addParagraph("two", 0, center);
    show();
    key(Qt::Key_Down);
    key(Qt::Key_Home);
    EXPECT_EQ(edit.currentParaStyle(), center);
    key(Qt::Key_Backspace);
    EXPECT_EQ(text(), "onetwo");
    // The joined line keeps style 0 of "one"; the centered style of "two" goes with the removed
    // break.
    EXPECT_EQ(edit.document().items[0].paraNo, 0);
    EXPECT_EQ(edit.currentParaStyle(), 0);
    // Delete at the end of a line, and Shift+Enter breaking it again.
    key(Qt::Key_Return, Qt::ShiftModifier);
    // The caret still stands at 3, where the two paragraphs met, so the break falls between "one"
    // and "two".
    EXPECT_EQ(text(), "one\r\ntwo");
    // Plain text writes a line break and a paragraph break alike as "\r\n", so the newLine flag is
    // what proves that Shift+Enter made a new line within the paragraph.
    EXPECT_TRUE(edit.document().items[1].newLine);
    // From the start of "two", Left goes back over the break to the end of "one", where Delete
    // takes the break out.
    key(Qt::Key_Left);
    key(Qt::Key_Delete);
    EXPECT_EQ(text(), "onetwo");
}

TEST_F(RichEditTest, TypingIntoACellOfAnInsertedTable)
{
    show();
    QTest::keyClicks(&edit, "before");
    ASSERT_TRUE(edit.insertTable(2, 2));
    ASSERT_EQ(edit.document().items.count(), 2);
    ASSERT_EQ(edit.document().items[1].kind, ItemKind::Table);
    // A reference into the document, not a copy, because boxOf finds the level by its address.
    const RichItems& cell = edit.document().items[1].table->cell(1, 1).items;
    const QRect box = boxOf(cell, 0);
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, box.center());
    // With a plain caret in a cell, editedCell names that cell as row and column; for a selection
    // of several cells it is empty and selectedCells is filled instead.
    const RichEdit::TableAtCaret table = edit.tableAtCaret();
    ASSERT_NE(table.table, nullptr);
    ASSERT_TRUE(table.editedCell);
    EXPECT_EQ(*table.editedCell, std::make_pair(1, 1));
    QTest::keyClicks(&edit, "in cell");
    EXPECT_EQ(edit.document().items[1].table->cell(1, 1).items[0].text, "in cell");
    // Right past the last cell leaves the table.
    key(Qt::Key_Right);
    // An empty path means the caret is on the top level. Typing left it at the end of the text in
    // the last cell, so a single Right is enough to leave.
    EXPECT_TRUE(edit.caret().path.empty());
    // Undo takes the text out of the cell, then the table.
    edit.undo();
    // The seven letters go in one undo although the caret moved out of the cell after they were
    // typed.
    EXPECT_EQ(edit.document().items[1].table->cell(1, 1).items[0].text, "");
    edit.undo();
    EXPECT_EQ(text(), "before");
}

TEST_F(RichEditTest, AnInsertedControlGoesWithOneUndoAndAClickSelectsIt)
{
    edit.document().items.addParagraph("ab", 0);
    show();
    key(Qt::Key_End);
    ASSERT_TRUE(edit.insertControl("NoSuchControl", "ctl", 40, 30, true));
    ASSERT_EQ(edit.document().items.count(), 2);
    EXPECT_EQ(edit.document().items[1].kind, ItemKind::Control);
    EXPECT_TRUE(edit.document().items[1].control.resizable);
    ASSERT_NE(edit.currentItem(), nullptr);
    EXPECT_EQ(edit.currentItem()->kind, ItemKind::Control);
    // Home takes the caret away from the control, so the selection checked below can only come
    // from the click.
    key(Qt::Key_Home);
    const QRect box = boxOf(edit.document().items, 1);
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_TRUE(edit.hasSelection());
    // Dragging the handle resizes it as one step.
    const QPoint handle = box.bottomRight();
    // The drag starts at the bottom right corner of the box measured before the click, and the
    // control was inserted as resizable, which the handle depends on here.
    QTest::mousePress(edit.viewport(), Qt::LeftButton, {}, handle);
    QTest::mouseMove(edit.viewport(), handle + QPoint(20, 10));
    QTest::mouseRelease(edit.viewport(), Qt::LeftButton, {}, handle + QPoint(20, 10));
    // The drag distance is added to the size at the press: 40 + 20 = 60 wide and 30 + 10 = 40
    // high.
    EXPECT_EQ(edit.document().items[1].control.width, 60);
    EXPECT_EQ(edit.document().items[1].control.height, 40);
    edit.undo();
    EXPECT_EQ(edit.document().items[1].control.width, 40);
    // The second undo takes out the control itself, so the press, move and release together made
    // one step in the history.
    edit.undo();
    EXPECT_EQ(edit.document().items.count(), 1);
    EXPECT_EQ(text(), "ab");
}

TEST_F(RichEditTest, ReadOnlyRefusesTypingAndInsertionWithoutChangeEvents)
{
    edit.document().items.addParagraph("fixed", 0);
    show();
    edit.setReadOnly(true);
    // Set to zero after loading and after the switch to read-only, so that the check below sees
    // just the refused edits.
    changes = 0;
    // Keys return nothing, so for them the refusal shows in the unchanged text and the count of
    // zero. The insert calls below report it by returning false as well.
    QTest::keyClicks(&edit, "xyz");
    key(Qt::Key_Return);
    key(Qt::Key_Backspace);
    EXPECT_FALSE(edit.insertText("more"));
    EXPECT_FALSE(edit.insertTable(1, 1));
    EXPECT_FALSE(edit.insertPicture(Picture{}));
    EXPECT_FALSE(edit.insertControl("X", "x", 10, 10));
    EXPECT_FALSE(edit.insertLine(2));
    EXPECT_FALSE(edit.insertPageBreak());
    EXPECT_FALSE(edit.canChange());
    EXPECT_EQ(text(), "fixed");
    EXPECT_EQ(changes, 0);
    // The caret still moves and selects.
    key(Qt::Key_Right, Qt::ShiftModifier);
    // Read-only blocks changes to the document, not the caret: Shift+Right from the start selects
    // the first letter.
    EXPECT_EQ(edit.selectedText(), "f");
}

TEST_F(RichEditTest, CtrlClickOnALinkJumpsAndAPlainClickDoesNot)
{
    const int link = addStyle(false, true);
    edit.document().items.addParagraph("see ", 0);
    RichItem item = RichItem::makeText("the link", link);
    // The tag of the item is the target that onJump receives; the hyperlink flag of its style is
    // what makes it a link.
    item.tag = "https://example.org/";
    // Passing false keeps the link in the paragraph of "see ", as item 1.
    edit.document().items.append(std::move(item), false);
    show();
    QStringList jumps;
    edit.onJump = [&](const QString& target, const ItemHit&) { jumps << target; };
    const QPoint at = boxOf(edit.document().items, 1).center();
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(jumps.isEmpty());
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    EXPECT_EQ(jumps, QStringList{"https://example.org/"});
    // Read-only, a plain click opens it, as in the view.
    edit.setReadOnly(true);
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, at);
    // One jump from the Ctrl+click while editable and one from the plain click in read-only mode.
    EXPECT_EQ(jumps.size(), 2);
    // The hint event names the item under the pointer.
    QString hinted;
    edit.onItemHint = [&](const ItemHit& hit) {
        hinted = hit.item().text;
        return QString();
    };
    // The tooltip event is sent directly, so the test need not hover and wait. It carries the
    // viewport point and the matching global point.
    QHelpEvent help(QEvent::ToolTip, at, edit.viewport()->mapToGlobal(at));
    QApplication::sendEvent(edit.viewport(), &help);
    EXPECT_EQ(hinted, "the link");
}

TEST_F(RichEditTest, CutAndPasteKeepTheFormattingAndUndoAsSteps)
{
    const int bold = addStyle(true);
    edit.document().items.addParagraph("keep ", 0);
    edit.document().items.addText("bold", bold);
    edit.document().items.addText(" end", 0);
    show();
    // "keep " has 5 characters and "bold" has 4, so the range from 5 to 9 is exactly the bold
    // item.
    edit.select(EditPlace{{}, 5}, EditPlace{{}, 9});
    QTest::keyClick(&edit, Qt::Key_X, Qt::ControlModifier);
    // Two spaces remain, one from the end of "keep " and one from the start of " end".
    EXPECT_EQ(text(), "keep  end");
    EXPECT_EQ(QApplication::clipboard()->text(), "bold");
    key(Qt::Key_End);
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(text(), "keep  endbold");  // a phrase goes into the line
    // The pasted text being item 1 also shows that the cut joined the two plain items left over
    // into item 0.
    EXPECT_EQ(edit.document().style.textStyle(edit.document().items[1].styleNo).bold, true);
    // The first undo takes back the paste and the second the cut, which brings "bold" back to its
    // old place.
    edit.undo();
    edit.undo();
    EXPECT_EQ(text(), "keep bold end");
}

TEST_F(RichEditTest, TheReleaseEndingADoubleClickSaysSoAndTheWordIsSelected)
{
    edit.document().items.addParagraph("alpha beta gamma", 0);
    show();
    std::vector<bool> releases;
    int presses = 0;
    edit.onMouseDown = [&](const ItemHit& hit, QMouseEvent*) {
        ++presses;
        EXPECT_TRUE(hit);
    };
    edit.onMouseUp = [&](const ItemHit&, QMouseEvent*, bool afterDoubleClick) { releases.push_back(afterDoubleClick); };
    const QRect box = boxOf(edit.document().items, 0);
    // The middle of the line: "beta" covers characters 6 to 9 of 16, so half the width falls
    // inside that word.
    const QPoint onBeta(box.left() + box.width() / 2, box.center().y());
    // A double click as the platform delivers it: press, release, press,
    // double click, release.
    QTest::mousePress(edit.viewport(), Qt::LeftButton, {}, onBeta);
    QTest::mouseRelease(edit.viewport(), Qt::LeftButton, {}, onBeta);
    QTest::mousePress(edit.viewport(), Qt::LeftButton, {}, onBeta);
    // The event is built by hand and sent to the viewport, so the test decides the exact order of
    // events around it.
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, onBeta, edit.viewport()->mapToGlobal(onBeta), Qt::LeftButton,
                            Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &doubleClick);
    QTest::mouseRelease(edit.viewport(), Qt::LeftButton, {}, onBeta);
    // Asserted, not merely expected, because front() and back() must not be called on an empty
    // vector.
    ASSERT_EQ(releases.size(), 2u);
    EXPECT_FALSE(releases.front());
    // The editor remembers the double click until the next release, and just that release is
    // reported with the flag set.
    EXPECT_TRUE(releases.back());
    // The two plain presses count; the double click event itself does not raise onMouseDown.
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(edit.selectedText(), "beta");
    EXPECT_GE(selectionChanges, 1);
    // A right click clears the selection.
    QTest::mouseClick(edit.viewport(), Qt::RightButton, {}, onBeta);
    EXPECT_FALSE(edit.hasSelection());
}

TEST_F(RichEditTest, LoadingRaisesNoChangeAndTheOwnerSeesKeysFirst)
{
    edit.document().items.addParagraph("loaded", 0);
    show();
    edit.documentLoaded();
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(edit.canUndo());
    int seen = 0, released = 0;
    // The return value decides who handles the key: true means the owner took it and the editor
    // leaves it alone. Presses and releases come through the same handler, so the type is checked
    // first.
    edit.onKey = [&](QKeyEvent* event) {
        if (event->type() == QEvent::KeyRelease) {
            // Releases of the other keys sent below arrive here too, so the counter takes J alone.
            released += event->key() == Qt::Key_J;
            return event->key() == Qt::Key_J;
        }
        // QTest sends a press of the Control key before a key with that modifier. Without this
        // check Ctrl+Up would count twice.
        if (event->key() != Qt::Key_Control)
            ++seen;
        return event->key() == Qt::Key_Up && (event->modifiers() & Qt::ControlModifier);
    };
    key(Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClicks(&edit, "x");
    // Ctrl+Up and "x".
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(text(), "xloaded");
    // Text from an input method goes in like typing; the caret is its place.
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("\u00e9"));
    // The commit string arrives as a finished piece of text with no key press, so onKey has no
    // part in it.
    QApplication::sendEvent(&edit, &composed);
    EXPECT_EQ(text(), "x\u00e9loaded");
    EXPECT_EQ(edit.inputMethodQuery(Qt::ImCursorRectangle).toRect(), edit.caretRect());
    // Releases come too (the owner's Ctrl+J acts on the release).
    QTest::keyRelease(&edit, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(released, 1);
}

TEST_F(RichEditTest, InsertionsAtTheCaretAreOneStepEach)
{
    edit.document().items.addParagraph("ab", 0);
    show();
    key(Qt::Key_Right);
    // Taken with the caret between "a" and "b", before the first insertion, as the state that the
    // undos must reach again.
    const QString start = dumpDocument(edit.document());
    ASSERT_TRUE(edit.insertPicture(Picture{"png", QByteArray("x")}, 10, 10));
    ASSERT_TRUE(edit.insertBullet("bullets", 2));
    ASSERT_TRUE(edit.insertHotspot("bullets", 1, 2));
    ASSERT_TRUE(edit.insertLine(3, RGBColor(128, 128, 128)));
    ASSERT_TRUE(edit.insertPageBreak());
    ASSERT_TRUE(edit.removePageBreak());
    RichDocument other;
    other.items.addParagraph("inserted", 0);
    // The document is moved in, so "other" must not be used after this call.
    ASSERT_TRUE(edit.insertDocument(std::move(other)));
    ASSERT_TRUE(edit.insertStored("appended", StoredForm::Text, true));
    // The caret stood before "b", so text inserted there would be followed by "b". Ending in
    // "appended" shows that the last call, with true, went to the end of the document.
    EXPECT_TRUE(text().endsWith("appended"));
    int steps = 0;
    while (edit.undo())
        ++steps;
    // Eight calls succeeded, from the picture to the stored text, and removing the page break
    // counts as a step like the insertions.
    EXPECT_EQ(steps, 8);
    EXPECT_EQ(dumpDocument(edit.document()), start);
}

TEST_F(RichEditTest, SelectionByKeysAndMouseDeletesAsOneStep)
{
    edit.document().items.addParagraph("Hello world", 0);
    show();
    // Ctrl+Right goes over "Hello " to 6, the start of "world", and Shift+End then selects to the
    // end of the line.
    key(Qt::Key_Right, Qt::ControlModifier);
    key(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(edit.selectedText(), "world");
    QTest::keyClicks(&edit, "t");
    EXPECT_EQ(text(), "Hello t");
    // The selection from 6 to 11 is gone and one letter stands at 6, so the caret is at 7.
    EXPECT_EQ(edit.caret().pos, 7);
    EXPECT_FALSE(edit.hasSelection());
    QTest::keyClicks(&edit, "here");
    EXPECT_EQ(text(), "Hello there");
    edit.undo();  // the letters typed after the first
    EXPECT_EQ(text(), "Hello t");
    edit.undo();  // the selection replaced by the first letter
    EXPECT_EQ(text(), "Hello world");
    // Ctrl+Backspace and Ctrl+Delete take a word.
    key(Qt::Key_End);
    // From the end this takes "world" and leaves the space before it. Ctrl+Delete from the start,
    // below, takes "Hello " with its space.
    key(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(text(), "Hello ");
    edit.undo();
    key(Qt::Key_Home);
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(text(), "world");
    edit.undo();
    // A surrogate pair goes as one character.
    edit.insertText(QString::fromUcs4(U"\U0001F600"));
    // Positions count UTF-16 units: 11 for "Hello world" plus 2 for the surrogate pair. Backspace
    // must remove both units, or half a pair would stay in the text.
    EXPECT_EQ(levelLength(edit.document().items), 13);
    key(Qt::Key_Backspace);
    EXPECT_EQ(text(), "Hello world");
    edit.selectAll();
    key(Qt::Key_Delete);
    EXPECT_EQ(text(), "");
    edit.undo();
    EXPECT_EQ(text(), "Hello world");
}

TEST_F(RichEditTest, RightArrowWalksTheWholeSampleThroughEveryCellAndLeftWalksBack)
{
    edit.document() = *makeSample(QStringLiteral("all"));
    show();
    // The end of the document: an empty path for the top level, and its full length as the
    // position.
    const EditPlace end{{}, levelLength(edit.document().items)};
    int steps = 0, inCells = 0;
    // The limit keeps a stuck caret from looping forever; the check after the loop then fails
    // instead.
    while (!(edit.caret() == end) && steps < 20000) {
        ASSERT_FALSE(edit.caretRect().isNull()) << steps;
        key(Qt::Key_Right);
        // A path that is not empty means that the caret is inside a table cell.
        inCells += edit.caret().path.empty() ? 0 : 1;
        ++steps;
    }
    EXPECT_EQ(edit.caret(), end);
    EXPECT_GT(inCells, 0);
    int back = 0;
    while (!(edit.caret() == EditPlace{}) && back < 20000) {
        key(Qt::Key_Left);
        ++back;
    }
    EXPECT_EQ(edit.caret(), EditPlace{});
    // Equal counts mean that Left stops as often as Right did, so neither direction skips cells or
    // positions that the other visits.
    EXPECT_EQ(back, steps);
    // Down from the top reaches the last line, Up comes back.
    int downs = 0;
    while (downs < 2000) {
        const EditPlace before = edit.caret();
        key(Qt::Key_Down);
        ++downs;
        // A Down that leaves the caret where it was means that the last line is reached. That last
        // press is counted in downs too.
        if (edit.caret() == before)
            break;
    }
    EXPECT_GT(downs, 5);
    EXPECT_TRUE(edit.caret().path.empty());
    // Past half the length is enough, since Down reaches the last line but not necessarily its
    // end.
    EXPECT_GT(edit.caret().pos, end.pos / 2);
}

TEST_F(RichEditTest, LineAndParagraphSelectionAndTabs)
{
    edit.document().items.addParagraph("first paragraph", 0);
    edit.document().items.addParagraph("second", 0);
    edit.document().items.append(RichItem::makeText("line two", 0), false);
    // The item was appended to the paragraph of "second", and the flag starts a new line there.
    // This gives one paragraph of two lines, which selectLine and selectParagraphs must treat
    // differently.
    edit.document().items[2].newLine = true;
    show();
    key(Qt::Key_End, Qt::ControlModifier);
    edit.selectLine();
    EXPECT_EQ(edit.selectedText(), "line two");
    edit.selectParagraphs();
    EXPECT_EQ(edit.selectedText(), "second\r\nline two");
    key(Qt::Key_Home, Qt::ControlModifier);
    key(Qt::Key_Tab);
    // Tab goes into the text of the existing item; the focus check after it shows that the key did
    // not move to another widget.
    EXPECT_EQ(edit.document().items[0].text, "\tfirst paragraph");
    EXPECT_TRUE(edit.hasFocus());
}

TEST_F(RichEditTest, TableChangesAndCellSelectionAtTheCaret)
{
    edit.document().items.addParagraph("above", 0);
    edit.document().items.append(RichItem::makeTable(2, 3), true);
    show();
    // The caret is in "above", outside the table, so the call reports false.
    EXPECT_FALSE(edit.changeTableAtCaret([](RichTable&) {}));
    const RichItems& first = edit.document().items[1].table->cell(0, 0).items;
    const RichItems& last = edit.document().items[1].table->cell(1, 1).items;
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, boxOf(first, 0).center());
    ASSERT_TRUE(edit.changeTableAtCaret([](RichTable& table) {
        // A negative width is a percentage: -50 means 50 percent, as the probe's "width 50%" step
        // further down also stores it.
        table.bestWidth = -50;
        table.cell(0, 0).color = RGBColor(1, 2, 3);
    }));
    EXPECT_EQ(edit.document().items[1].table->bestWidth, -50);
    // A drag from cell (0,0) to cell (1,1) selects four cells.
    const QRect from = boxOf(edit.document().items[1].table->cell(0, 0).items, 0);
    // The boxes are measured after the width change, because the new layout may have moved the
    // cells.
    const QRect to = boxOf(last, 0);
    QTest::mousePress(edit.viewport(), Qt::LeftButton, {}, from.center());
    QTest::mouseMove(edit.viewport(), to.center());
    QTest::mouseRelease(edit.viewport(), Qt::LeftButton, {}, to.center());
    const RichEdit::TableAtCaret at = edit.tableAtCaret();
    EXPECT_FALSE(at.editedCell);
    // The rectangle from row 0, column 0 to row 1, column 1 holds 2 x 2 cells; the third column
    // stays out.
    EXPECT_EQ(at.selectedCells.size(), 4u);
    EXPECT_TRUE(edit.hasSelection());
    edit.undo();
    // One undo brings back both the width and the colour, so everything the function changed in
    // the table is a single step.
    EXPECT_EQ(edit.document().items[1].table->bestWidth, 0);
    EXPECT_EQ(edit.document().items[1].table->cell(0, 0).color, clNone);
}

TEST_F(RichEditTest, ADragFromTextIntoACellTakesTheWholeTable)
{
    edit.document().items.addParagraph("before the table", 0);
    edit.document().items.append(RichItem::makeTable(2, 2), true);
    edit.document().items[1].table->cell(1, 1).items[0].text = "cell text";
    edit.document().items.addParagraph("after", 0);
    show();
    const QRect start = boxOf(edit.document().items, 0);
    const QRect cell = boxOf(edit.document().items[1].table->cell(1, 1).items, 0);
    // One pixel inside the left edge, so that the press lands before the first letter.
    QTest::mousePress(edit.viewport(), Qt::LeftButton, {}, QPoint(start.left() + 1, start.center().y()));
    QTest::mouseMove(edit.viewport(), cell.center());
    QTest::mouseRelease(edit.viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_TRUE(edit.selectionBounds());
    EXPECT_TRUE(edit.caret().path.empty());
    // The caret cannot stay in the cell while the anchor is on the top level, so the selection
    // ends behind the table item. A table takes one position: 16 characters, 1 for the break and 1
    // for the table make 18.
    EXPECT_EQ(edit.selectionBounds()->second.pos, positionOf(edit.document().items, 1, 1));
    EXPECT_TRUE(edit.selectedText().contains("cell text"));
    // The embedded-note way: insert a control, then select the item at the caret.
    key(Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(edit.insertControl("Anything", "c", 30, 20, true));
    // After the insertion the current item is the new control, so it can be selected without
    // knowing its index.
    edit.selectItem(edit.caretLevel(), edit.currentItemNo());
    // A control takes one position, however large it is drawn.
    EXPECT_EQ(edit.selectionBounds()->second.pos - edit.selectionBounds()->first.pos, 1);
    EXPECT_EQ(edit.tableAtCaret().table, nullptr);
}

// richdoc_probe edit: runs a script in an offscreen editor and prints its
// events; the documents it saves are read back here.
struct ProbeScript {
    // The directory lives as long as the object, so the files saved by a run can still be read
    // afterwards. A second run in the same object writes script.txt and out.bin again.
    QTemporaryDir dir;
    QString output;
    int run(const QString& script, const QString& input = QStringLiteral("-"))
    {
        QFile file(dir.filePath("script.txt"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script.toUtf8());
        // Closed before the probe starts, because buffered text might otherwise not be in the file
        // yet.
        file.close();
        QProcess probe;
        // Save steps in the scripts use bare file names, which land in this directory, where
        // load() looks for them.
        probe.setWorkingDirectory(dir.path());
        probe.start(QStringLiteral(ZT_BINARY_DIR "/tests/richdoc_probe"),
                    {"edit", input, dir.filePath("out.bin"), dir.filePath("script.txt")});
        // A timeout marks the test as failed, but output and exit code are still read.
        EXPECT_TRUE(probe.waitForFinished(60000));
        output = QString::fromUtf8(probe.readAllStandardOutput());
        return probe.exitCode();
    }
    RichDocument load(const QString& name)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        RichDocument document;
        // A file that does not load fails the test without stopping it; the caller then gets
        // whatever is in the document.
        EXPECT_TRUE(loadRichNative(file.readAll(), document));
        return document;
    }
};

TEST(RichEditProbe, UndoAllEmptiesAndRedoAllRestoresTwoTypedParagraphs)
{
    ProbeScript probe;
    ASSERT_EQ(probe.run("save start.bin native\n"
                        "type First paragraph\n"
                        "key Return\n"
                        "type Second one\n"
                        "save typed.bin native\n"
                        "undo-all\n"
                        "save undone.bin native\n"
                        "redo-all\n"),
              0);
    EXPECT_EQ(plainText(probe.load("typed.bin")), "First paragraph\r\nSecond one");
    EXPECT_EQ(dumpDocument(probe.load("undone.bin")), dumpDocument(probe.load("start.bin")));
    // out.bin holds the state at the end of the script, here after redo-all, so it must match the
    // document saved before the undo.
    EXPECT_EQ(dumpDocument(probe.load("out.bin")), dumpDocument(probe.load("typed.bin")));
    EXPECT_TRUE(probe.output.contains("EVENT change\n"));
    // "First paragraph" takes 15 positions and the break one, so the caret is at 17 after the "S"
    // of the second line.
    EXPECT_TRUE(probe.output.contains("EVENT caret 17\n"));
    EXPECT_TRUE(probe.output.contains(QStringLiteral("EVENT key %1\n").arg(int(Qt::Key_Return))));
}

TEST(RichEditProbe, TextTypedAfterABoldItemContinuesBold)
{
    ProbeScript probe;
    RichDocument start;
    TextStyle bold = start.style.textStyles[0];
    bold.bold = true;
    // The number is used again below: the document is saved and loaded with its style table, so
    // the probe reports the same number.
    const int boldNo = start.style.addTextStyle(bold);
    start.items.addParagraph("plain ", 0);
    start.items.addText("bold", boldNo);
    QFile in(probe.dir.filePath("in.bin"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write(saveRichNative(start));
    in.close();
    QFile script(probe.dir.filePath("script.txt"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // "plain " is 6 characters long, so seven Rights end one character inside "bold". End then
    // goes behind the word, and the typing continues there.
    script.write("key Right\nkey Right\nkey Right\nkey Right\nkey Right\nkey Right\nkey Right\nkey End\ntype er\n");
    script.close();
    QProcess run;
    run.start(QStringLiteral(ZT_BINARY_DIR "/tests/richdoc_probe"),
              {"edit", probe.dir.filePath("in.bin"), probe.dir.filePath("out.bin"), probe.dir.filePath("script.txt")});
    ASSERT_TRUE(run.waitForFinished(60000));
    ASSERT_EQ(run.exitCode(), 0);
    const QString output = QString::fromUtf8(run.readAllStandardOutput());
    // Moving into the bold word changes the text style once.
    EXPECT_EQ(output.count("EVENT text-style"), 1);
    EXPECT_TRUE(output.contains(QStringLiteral("EVENT text-style %1\n").arg(boldNo)));
    const RichDocument out = probe.load("out.bin");
    ASSERT_EQ(out.items.count(), 2);
    EXPECT_EQ(out.items[1].text, "bolder");
}

TEST(RichEditProbe, ReadOnlyScriptRaisesNoChange)
{
    ProbeScript probe;
    ASSERT_EQ(probe.run("type ab\nread-only on\ntype cd\nkey Backspace\ninsert-table 1 1\ninsert-line 2\n"
                        "insert-control Nothing\npage-break\nundo\n"),
              0);
    // The text after the last change event. It covers the read-only part of the script, because
    // the two letters typed before it raise the last allowed events.
    const QString afterReadOnly = probe.output.section("EVENT change\n", -1);
    EXPECT_EQ(probe.output.count("EVENT change\n"), 2);
    EXPECT_FALSE(afterReadOnly.contains("change"));
    // The undo at the end of the script is refused too, or the typed letters would be gone.
    EXPECT_EQ(plainText(probe.load("out.bin")), "ab");
}

TEST(RichEditProbe, InsertionsAndMouseStepsRun)
{
    ProbeScript probe;
    ASSERT_EQ(probe.run("type word\ninsert-control SomeControl\nundo\ninsert-table 2 2\ninsert-line 3\n"
                        "page-break\nclick 10 10\ndouble-click 15 12\nselect 0 2\nselect-all\n"),
              0);
    // The release names the item hit, item 0, and carries the mark of the double click before it.
    EXPECT_TRUE(probe.output.contains("EVENT mouse-up text 0 double\n"));
    // The double click selects "word", positions 0 to 4; the later select step gives the event for
    // 0 to 2.
    EXPECT_TRUE(probe.output.contains("EVENT selection 0 4\n"));
    EXPECT_TRUE(probe.output.contains("EVENT selection 0 2\n"));
    const RichDocument out = probe.load("out.bin");
    // The word, the table and the line. The control was undone, and the page break is a flag on an
    // item instead of an item of its own.
    ASSERT_EQ(out.items.count(), 3);
    EXPECT_EQ(out.items[1].kind, ItemKind::Table);
    EXPECT_EQ(out.items[2].kind, ItemKind::Line);
    EXPECT_TRUE(out.items[2].pageBreak);  // the caret stood after the line
    // A step that the probe does not know must end in a nonzero exit code. This run replaces
    // probe.output, so it comes after the checks on the events.
    EXPECT_NE(probe.run("bogus step\n"), 0);
}

}  // namespace

// richdoc_probe edit formatting steps on the "all" sample, each checked by
// the document saved after it; undo-all brings every item back.
TEST(RichEditProbe, FormattingStepsOnTheAllSample)
{
    ProbeScript probe;
    RichDocument sample = *makeSample(QStringLiteral("all"));
    // The index is looked up, not fixed, because the script addresses the cells by the table's
    // item number. With several tables the last one would be taken.
    int table = -1;
    for (int i = 0; i < sample.items.count(); ++i)
        if (sample.items[i].kind == ItemKind::Table)
            table = i;
    ASSERT_GE(table, 0);
    {
        // The block closes the file when it ends, so the data is on disk before the probe opens
        // it.
        QFile file(probe.dir.filePath("all.bin"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(saveRichNative(sample));
    }
    const QString t = QString::number(table);
    // Table steps first, while the sample's table is item t.
    ASSERT_EQ(probe.run(QStringLiteral("save s0.bin native\n"
                                       "caret %1.1.1/0\ntable insert-rows below 1\nsave t1.bin native\n"
                                       "select-cells %1 2 0 2 1\ntable merge\nsave t2.bin native\n"
                                       "caret %1.0.2/0\ntable split 2 2\nsave t3.bin native\n"
                                       "table property width 50%\nsave t4.bin native\n"
                                       "document margins 5 6 7 8\nsave t5.bin native\n"
                                       "select 19 24\napply bold on\nsave s1.bin native\n"
                                       "select 26 30\napply bold on\nsave s2.bin native\n"
                                       "select 0 18\napply font Courier New\nsave s3.bin native\n"
                                       "apply size 8\napply grow\nsave s4.bin native\n"
                                       "para align center\npara spacing 150\npara indent-inc\nsave s5.bin native\n"
                                       "select 19 24\nlink note://5\nsave s6.bin native\n"
                                       "list bullets\nsave s7.bin native\n"
                                       "undo-all\nsave end.bin native\n")
                            .arg(t),
                        probe.dir.filePath("all.bin")),
              0)
        << probe.output.toStdString();
    // The pointer leads into the document passed in, which must outlive it. That is why t1 to t3
    // are kept as variables; the document loaded for t4 lives to the end of its own statement.
    auto tableOf = [&](const RichDocument& d) { return d.items[table].table.get(); };
    const RichDocument t1 = probe.load("t1.bin"), t2 = probe.load("t2.bin"), t3 = probe.load("t3.bin");
    // insert-rows added one row below row 1, which is the new row 2 that the merge step then works
    // on.
    EXPECT_EQ(tableOf(t1)->rows(), 4);
    EXPECT_EQ(tableOf(t2)->cell(2, 0).colSpan, 2);  // the new row's first two cells
    // Splitting one cell in two both ways adds a row and a column to the grid: 4 rows become 5,
    // though the merge before it left the row count as it was.
    EXPECT_EQ(tableOf(t3)->rows(), 5);
    EXPECT_EQ(tableOf(t3)->cols(), 4);
    EXPECT_EQ(tableOf(probe.load("t4.bin"))->bestWidth, -50);
    // The script gives the margins as 5 6 7 8, and the third value is the top margin.
    EXPECT_EQ(probe.load("t5.bin").fields.topMargin, 7);
    const RichDocument s0 = probe.load("s0.bin"), s1 = probe.load("s1.bin"), s2 = probe.load("s2.bin");
    auto styleAt = [](const RichDocument& d, int pos) -> const TextStyle& {
        // The position is mapped to its item and that item's style number is looked up, so the
        // result is a reference into the document passed in.
        return d.style.textStyle(d.items[itemAtPosition(d.items, pos).item].styleNo);
    };
    EXPECT_TRUE(styleAt(s1, 20).bold);
    // The second range must find the bold style made for the first one and use it again, or the
    // table would grow by two.
    EXPECT_EQ(s2.style.textStyles.size(), s0.style.textStyles.size() + 1);  // two ranges, one style
    const RichDocument s3 = probe.load("s3.bin");
    EXPECT_EQ(styleAt(s3, 3).fontName, QStringLiteral("Courier New"));
    // s3 was saved before the size step, so this shows that changing the font name leaves the size
    // alone.
    EXPECT_EQ(styleAt(s3, 3).size, 16);
    // The size was set to 8, and one grow step takes it to 9.
    EXPECT_EQ(styleAt(probe.load("s4.bin"), 3).size, 9);
    const RichDocument s5 = probe.load("s5.bin");
    const ParaStyle& para = s5.style.paraStyle(s5.items[0].paraNo);
    EXPECT_EQ(para.alignment, ParaAlignment::Center);
    EXPECT_EQ(para.lineSpacing, 150);
    EXPECT_EQ(para.leftIndent, kIndentStep);
    const RichDocument s6 = probe.load("s6.bin");
    EXPECT_TRUE(styleAt(s6, 20).hyperlink);
    EXPECT_EQ(s6.items[itemAtPosition(s6.items, 20).item].tag, QStringLiteral("note://5"));
    EXPECT_EQ(probe.load("s7.bin").items[1].kind, ItemKind::ListMarker);  // before the second paragraph
    const RichDocument end = probe.load("end.bin");
    EXPECT_EQ(end.fields, s0.fields);
    QString undone = dumpDocument(end), original = dumpDocument(s0);
    // Styles added may stay: compare from the document line on.
    undone = undone.mid(undone.indexOf(QLatin1String("\ndocument ")));
    original = original.mid(original.indexOf(QLatin1String("\ndocument ")));
    EXPECT_EQ(undone, original);
    // A lower bound: the script has 15 steps that change the document before undo-all.
    EXPECT_GE(probe.output.count(QLatin1String("EVENT change")), 13);
}

namespace {

// Red pixel runs along a line of the image: the centre of each run.
std::vector<int> redRuns(const QImage& image, bool vertical, int at)
{
    // For a horizontal scan "at" is the row; for a vertical scan it is the column.
    std::vector<int> centres;
    const int length = vertical ? image.height() : image.width();
    int start = -1;
    // The loop goes one step past the last pixel, where red stays false, so that a run touching
    // the edge of the image is closed as well.
    for (int i = 0; i <= length; ++i) {
        bool red = false;
        if (i < length) {
            const QColor c = image.pixelColor(vertical ? at : i, vertical ? i : at);
            // Limits instead of an exact colour, so slightly blended border pixels still count as
            // red.
            red = c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
        if (red && start < 0)
            start = i;
        if (!red && start >= 0) {
            // The run ended at the pixel before i. For red pixels 4 to 6, i is 7 and the centre is
            // (4 + 7 - 1) / 2 = 5.
            centres.push_back((start + i - 1) / 2);
            start = -1;
        }
    }
    return centres;
}

bool isRed(const QImage& image, int x, int y)
{
    // The limits must stay the same as in redRuns, or an edge found there could fail the check
    // here.
    const QColor c = image.pixelColor(x, y);
    return c.red() > 200 && c.green() < 80 && c.blue() < 80;
}

}  // namespace

// Structure changes of a table with merged cells: the render draws a cell
// border exactly where the model has a cell edge. Row and column lines are
// found along the last column and the first row (kept unmerged), then every
// inner edge is probed: a line between two cells, none inside a merged cell.
TEST(RichEditTableRender, BorderLinesFollowMergedAndSplitCells)
{
    RichEdit edit;
    edit.resize(400, 300);
    RichDocument& doc = edit.document();
    // The white background, like the text colour, does not pass the red test, so red pixels stand
    // for cell borders.
    doc.fields.backColor = RGBColor(255, 255, 255);
    RichItem item = RichItem::makeTable(3, 3);
    RichTable& t = *item.table;
    t.borderWidth = 0;
    t.cellBorderWidth = 1;
    t.cellBorderStyle = TableBorderStyle::Color;
    t.cellBorderColor = RGBColor(255, 0, 0);
    // Without spacing, neighbouring cells meet in a single line. This is why the checks below can
    // expect one line more than there are columns or rows.
    t.cellHSpacing = t.cellVSpacing = t.borderHSpacing = t.borderVSpacing = 0;
    t.cellPadding = 4;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            t.cell(r, c).bestWidth = 60;
            t.cell(r, c).items[0].text = QStringLiteral("x");
        }
    doc.items.append(std::move(item), true, 0);
    // The empty paragraph gives the caret a place outside the table.
    doc.items.addParagraph(QString(), 0);
    edit.documentLoaded();
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));

    auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        const RichTable& table = *edit.document().items[0].table;
        // The caret out of the table while drawing.
        const EditSelection kept = edit.editSelection();
        // The table takes position 0 to 1 and the break one more, so 2 is the empty paragraph
        // behind it.
        edit.setCaret(EditPlace{{}, 2});
        const QImage image = edit.viewport()->grab().toImage();
        edit.setCaret(kept.anchor);
        edit.setCaret(kept.caret, true);
        // Row lines along the last column, column lines along the first row.
        ASSERT_TRUE(image.height() > 0);
        std::vector<int> ys;
        // The first row of pixels with red in it is the top border of the table; the search stops
        // there.
        for (int y = 0; y < image.height() && ys.empty(); ++y)
            if (!redRuns(image, false, y).empty())
                ys.push_back(y);
        ASSERT_FALSE(ys.empty());
        // Three pixels below the top border is still inside the cell padding of 4, above the text,
        // so the scan meets just the vertical lines.
        const std::vector<int> xsTop = redRuns(image, false, ys.front() + 3);
        // Three columns must give 4 lines. An ASSERT here leaves the lambda, which keeps the code
        // below from indexing past the lines found.
        ASSERT_EQ(static_cast<int>(xsTop.size()), table.cols() + 1) << "columns in the render";
        // Halfway between the last two lines, that is, the middle of the last column, where the
        // vertical scan meets the row lines.
        const int lastColumn = (xsTop[xsTop.size() - 2] + xsTop.back()) / 2;
        const std::vector<int> rowLines = redRuns(image, true, lastColumn);
        ASSERT_EQ(static_cast<int>(rowLines.size()), table.rows() + 1) << "rows in the render";
        for (int r = 0; r < table.rows(); ++r)
            for (int c = 0; c < table.cols(); ++c) {
                const int midY = (rowLines[r] + rowLines[r + 1]) / 2, midX = (xsTop[c] + xsTop[c + 1]) / 2;
                if (c + 1 < table.cols()) {
                    // cellOwning names the cell that covers a grid place. Once rows 1 and 2 of
                    // columns 0 and 1 are merged, places (1,0) and (1,1) have the same owner, so
                    // no red may show between them.
                    EXPECT_EQ(isRed(image, xsTop[c + 1], midY), cellOwning(table, r, c) != cellOwning(table, r, c + 1))
                        << "edge right of " << r << "," << c;
                }
                if (r + 1 < table.rows()) {
                    EXPECT_EQ(isRed(image, midX, rowLines[r + 1]), cellOwning(table, r, c) != cellOwning(table, r + 1, c))
                        << "edge below " << r << "," << c;
                }
            }
    };
    // The path has one step: item 0, which is the table, then row and column. Position 0 is the
    // start of the cell.
    auto cellPlace = [](int r, int c) { return EditPlace{{CellStep{0, r, c}}, 0}; };
    // The grid style is set by a free function, not on this editor, so the old value is kept and
    // put back at the end for the tests that follow.
    const TableGridStyle grid = GetTableGridStyle();
    SetTableGridStyle(TableGridStyle::Clear);
    check("start");
    edit.setCaret(cellPlace(1, 0));
    // Extending the caret from (1,0) to (2,1) selects the 2 x 2 block. Row 0 and column 2 stay
    // unmerged, which check() needs to find the lines.
    edit.setCaret(cellPlace(2, 1), true);
    ASSERT_TRUE(edit.applyOperation([](DocumentEditor& e, const EditSelection& s) { return mergeCells(e, s); }));
    check("merged 2 x 2");
    // One cell is split into two rows and one column, so a line must come back between the rows
    // but not between the columns.
    ASSERT_TRUE(edit.applyOperation([](DocumentEditor& e, const EditSelection& s) { return splitCell(e, s, 2, 1); }));
    check("split into two rows");
    edit.setCaret(cellPlace(1, 0));
    ASSERT_TRUE(edit.applyOperation([](DocumentEditor& e, const EditSelection& s) { return insertRows(e, s, true, 1); }));
    check("row inserted below");
    // The caret goes to the unmerged first row, while the new column runs through the wider cells
    // in the rows below.
    edit.setCaret(cellPlace(0, 0));
    ASSERT_TRUE(edit.applyOperation([](DocumentEditor& e, const EditSelection& s) { return insertColumns(e, s, true, 1); }));
    check("column inserted");
    // Deleting from the first row again touches cells that span this column further down; their
    // spans must still match the lines drawn.
    edit.setCaret(cellPlace(0, 1));
    ASSERT_TRUE(edit.applyOperation([](DocumentEditor& e, const EditSelection& s) { return deleteColumns(e, s); }));
    check("column deleted under a span");
    // Undo must bring back the deleted column together with the spans, so the drawn lines are
    // compared with the model once more.
    ASSERT_TRUE(edit.undo());
    check("undone");
    SetTableGridStyle(grid);
}
