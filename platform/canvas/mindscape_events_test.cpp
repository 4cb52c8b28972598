// The canvas widget driven by QTest mouse, key and wheel events on the
// offscreen platform, with the manual clock: double clicks, drags, Ctrl
// clicks, keys, panning and hover cursors through the widget; and the cells'
// rich-text editors: made hidden with the canvas's settings, shown over the
// focused body with the focus, typed into, drawn into the bodies when
// hidden or for output, none shown while read-only.
#include "platform/canvas/mindmap_painting.h"
#include "platform/canvas/mindscape.h"

#include "foundation/controls/scrolling/inplace_scroll_bar.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/embeddednote/embedded_note.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A window holding a 600 x 400 canvas on the manual clock, recording events.
struct Window {
    // The owner is declared first and so destroyed last. It deletes the canvas as its Qt child,
    // which means the canvas outlives both the clock and the event list of this struct.
    QWidget owner;
    TMindscape* canvas = new TMindscape(&owner);
    TManualClock clock;
    std::vector<std::string> events;

    // The order matters here. The manual clock is in place before any input arrives, and
    // UseCellEditors is set after UseMapEditorSettings, because that call picks its own value for
    // it. The handlers only append their names, so a test can count how often each event fired.
    explicit Window(bool editors = false)
    {
        owner.resize(600, 400);
        canvas->setGeometry(0, 0, 600, 400);
        canvas->SetClock(&clock);
        clock.Advance(10000);
        UseMapEditorSettings(*canvas);
        canvas->UseCellEditors = editors;
        canvas->OnModified = [this](TMindscape&) { events.push_back("OnModified"); };
        canvas->OnDoubleClick = [this](TMindscape&) { events.push_back("OnDoubleClick"); };
        canvas->OnFocusedCellChanged = [this](TMindscape&) { events.push_back("OnFocusedCellChanged"); };
        canvas->OnPickingCell = [this](TMindscape&) { events.push_back("OnPickingCell"); };
        owner.show();
        // Waiting for the window to be exposed and then active is needed for the editor tests:
        // QApplication::focusWidget() reports a widget only in the active window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&owner));
        owner.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&owner));
    }
    // The clock member dies before the owner deletes the canvas, so the canvas goes back to its
    // real clock first. Without this its teardown could reach a clock that no longer exists.
    ~Window() { canvas->SetClock(nullptr); }
    // Adds a block and gives it its size afterwards, so UpdateView has to run again for the canvas
    // to take in the new rectangle. The canvas keeps ownership, and the returned pointer is valid
    // as long as the block stays in Cells.
    TmmObjectBase* Cell(int left, int top, int width = 100, int height = 75)
    {
        TmmObjectBase* c = canvas->AddNoteBlock(left, top);
        c->Width = width;
        c->Height = height;
        canvas->UpdateView();
        return c;
    }
    int Count(const std::string& name) const
    {
        int n = 0;
        for (const auto& e : events) n += e == name;
        return n;
    }
    // Moves the clock on by 1000 ms before the press. The double-click limit is 500 ms, so two
    // calls in a row always count as two single clicks. Tests that want a double click call QTest
    // directly after a shorter wait.
    void Click(int x, int y, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        clock.Advance(1000);
        QTest::mouseClick(canvas, Qt::LeftButton, modifiers, QPoint(x, y));
    }
};

// The second press comes 400 ms after the first and so counts as a double click, although it lands
// on another block. MouseDown then skips Press, which is the only place where a click changes the
// selection, so a keeps the focus and b stays unselected. The last click comes 1000 ms later and
// selects b in the ordinary way.
TEST(MindscapeEvents, DoubleClickKeepsTheFirstPressesSelection)
{
    Window w;
    TmmObjectBase* a = w.Cell(50, 50);
    TmmObjectBase* b = w.Cell(300, 50);
    w.Click(100, 100);
    w.clock.Advance(400);
    QTest::mouseClick(w.canvas, Qt::LeftButton, Qt::NoModifier, QPoint(350, 100));
    EXPECT_EQ(w.Count("OnDoubleClick"), 1);
    EXPECT_EQ(w.canvas->FocusedCell, a);
    EXPECT_FALSE(b->Selected);
    EXPECT_FALSE(w.canvas->Input().DoubleClicking());  // the release cleared it
    w.Click(350, 100);
    EXPECT_EQ(w.canvas->FocusedCell, b);
    EXPECT_EQ(w.Count("OnDoubleClick"), 1);
}

// The drag goes from (60, 80) to (5, 70), a step of -55 and -10. Left would become 30 - 55 = -25
// and is held at 0, while Top becomes 40 - 10 = 30.
TEST(MindscapeEvents, DragStopsAtZeroAndReleaseOverACornerTellsTheFocusChanged)
{
    Window w;
    TmmObjectBase* a = w.Cell(30, 40);
    w.Cell(300, 200);
    w.clock.Advance(1000);
    QTest::mousePress(w.canvas, Qt::LeftButton, Qt::NoModifier, QPoint(60, 80));
    QTest::mouseMove(w.canvas, QPoint(5, 70));
    EXPECT_EQ(a->Left, 0);
    EXPECT_EQ(a->Top, 30);
    EXPECT_TRUE(a->Moving);
    QTest::mouseRelease(w.canvas, Qt::LeftButton, Qt::NoModifier, QPoint(5, 70));
    EXPECT_FALSE(a->Moving);
    EXPECT_TRUE(w.canvas->Modified);
    EXPECT_EQ(w.Count("OnModified"), 1);
    // The release at (5, 70) misses the block's corner square, which now spans X 0 to 17 and Y 30
    // to 47.
    EXPECT_EQ(w.Count("OnFocusedCellChanged"), 0);
    w.clock.Advance(1000);
    QTest::mousePress(w.canvas, Qt::LeftButton, Qt::NoModifier, QPoint(60, 80));
    // Released without a move in between, so nothing is dragged. The point (305, 205) lies in the
    // corner square of the second block, X 300 to 317 and Y 200 to 217. The event fires although
    // the press was on the first block, since Release tests the corners of all blocks.
    QTest::mouseRelease(w.canvas, Qt::LeftButton, Qt::NoModifier, QPoint(305, 205));
    EXPECT_EQ(w.Count("OnFocusedCellChanged"), 1);
}

TEST(MindscapeEvents, CtrlClickAndKeys)
{
    Window w;
    TmmObjectBase* lower = w.Cell(0, 0);
    TmmObjectBase* upper = w.Cell(50, 30);
    w.Cell(0, 0, 1500, 1500);  // makes the canvas scroll; lies under both
    // Hit testing runs from the last cell to the first, so the big block must be first to lie
    // below the others. Only the list entries change places, the blocks stay where they are in
    // memory, and lower and upper remain valid. The order is now big, upper, lower.
    std::swap(w.canvas->Cells.front(), w.canvas->Cells.back());
    w.canvas->UpdateView();
    w.Click(75, 50, Qt::ControlModifier);
    EXPECT_TRUE(lower->Selected && upper->Selected);
    EXPECT_TRUE(w.canvas->Cells.front()->Selected);  // the big one below too
    // With Ctrl each block under the point is toggled in turn and takes the focus, so the last one
    // visited, the lowest in the stack, ends up with it.
    EXPECT_EQ(w.canvas->FocusedCell, w.canvas->Cells.front().get());
    // Deselected so that the width keys below change only the two small blocks.
    w.canvas->Cells.front()->Selected = false;

    const int before = lower->Width;
    QTest::keyClick(w.canvas, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(lower->Width, before + 4);
    EXPECT_EQ(upper->Width, before + 4);
    // The same key without the keypad modifier must leave the widths alone, since only the numeric
    // pad's plus and minus resize blocks.
    QTest::keyClick(w.canvas, Qt::Key_Plus, Qt::ControlModifier);  // not the numeric pad
    EXPECT_EQ(lower->Width, before + 4);
    QTest::keyClick(w.canvas, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(lower->Width, before);
    // Sizing by keys neither sets Modified nor fires OnModified, unlike sizing with the mouse.
    EXPECT_FALSE(w.canvas->Modified);
    EXPECT_EQ(w.Count("OnModified"), 0);

    // Each arrow key scrolls by 8. Page Down adds the client height, 8 + 400 = 408, and a wheel
    // turn of +120 scrolls back up to 408 - 120 = 288. The 1500 pixel block gives the canvas the
    // room to scroll that far.
    QTest::keyClick(w.canvas, Qt::Key_Down);
    QTest::keyClick(w.canvas, Qt::Key_Right);
    EXPECT_EQ(w.canvas->VertPosition, 8);
    EXPECT_EQ(w.canvas->HorzPosition, 8);
    EXPECT_EQ(w.canvas->VertScrollBar()->Position(), 8);
    QTest::keyClick(w.canvas, Qt::Key_PageDown);
    EXPECT_EQ(w.canvas->VertPosition, 408);
    QWheelEvent wheel(QPointF(100, 100), w.canvas->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w.canvas, &wheel);
    EXPECT_EQ(w.canvas->VertPosition, 288);

    w.canvas->Connecting = true;
    QTest::keyClick(w.canvas, Qt::Key_Escape);
    EXPECT_FALSE(w.canvas->Connecting);
    // Escape only clears the mode. OnPickingCell comes from a press made while connecting, never
    // from the key.
    EXPECT_EQ(w.Count("OnPickingCell"), 0);
}

TEST(MindscapeEvents, MiddleButtonPanning)
{
    Window w;
    // The block is far larger than the 600 x 400 window, so there is room to pan both ways.
    w.Cell(0, 0, 2000, 2000);
    w.canvas->SetVertPosition(100);
    w.canvas->SetHorzPosition(100);
    w.clock.Advance(1000);
    // The press also goes through the ordinary click handling and selects the block, but the
    // following move doesn't drag it, because dragging needs the left button.
    QTest::mousePress(w.canvas, Qt::MiddleButton, Qt::NoModifier, QPoint(200, 200));
    QTest::mouseMove(w.canvas, QPoint(180, 240));
    EXPECT_EQ(w.canvas->Input().PanCursorName().toStdString(), "VT_MOVESW");
    EXPECT_EQ(w.canvas->cursor().shape(), PanCursorShape(QStringLiteral("VT_MOVESW")));
    // The pointer stands 20 pixels left of and 40 below the press. The pan timer runs every 100 ms
    // and adds this distance each time, so two ticks give 100 - 2 * 20 = 60 across and 100 + 2 *
    // 40 = 180 down.
    w.clock.Advance(200);
    EXPECT_EQ(w.canvas->HorzPosition, 60);
    EXPECT_EQ(w.canvas->VertPosition, 180);
    EXPECT_EQ(w.canvas->HorzScrollBar()->Position(), 60);
    QTest::mouseRelease(w.canvas, Qt::MiddleButton, Qt::NoModifier, QPoint(180, 240));
    // The release stopped the timer, so five more intervals must not scroll any further.
    w.clock.Advance(500);
    EXPECT_EQ(w.canvas->VertPosition, 180);
}

TEST(MindscapeEvents, HoverCursorAndConnectingHint)
{
    Window w;
    w.Cell(50, 50);
    QTest::mouseMove(w.canvas, QPoint(100, 100));
    EXPECT_EQ(w.canvas->cursor().shape(), Qt::SizeAllCursor);
    // The block's bottom edge is at 50 + 75 = 125. A point two pixels below it still belongs to
    // the sizing zone.
    QTest::mouseMove(w.canvas, QPoint(100, 127));
    EXPECT_EQ(w.canvas->cursor().shape(), Qt::SizeVerCursor);
    EXPECT_TRUE(w.canvas->toolTip().isEmpty());
    // In connecting mode the body shows an arrow instead of the move cursor, and the hint reaches
    // the widget as its tool tip. Both are worked out on a mouse move, so the mode alone changes
    // nothing until the next one.
    w.canvas->Connecting = true;
    QTest::mouseMove(w.canvas, QPoint(100, 100));
    EXPECT_EQ(w.canvas->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(w.canvas->toolTip(), QString::fromLatin1(ConnectingHint));
}

// Pixels of Image inside R that are clearly red.
int RedPixels(const QImage& image, const QRect& r)
{
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence the <=
    // in both loops. Pixels blended with a light background, such as (255, 128, 128), don't count,
    // so the result is lower than the number of pixels the text touches.
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) < 90;
        }
    return n;
}

// Replaces the editor's text with red text of size 14. Every text style is recoloured, so it
// doesn't matter which one the new text takes. The document is changed directly, without the
// editor's own editing calls, and documentLoaded therefore has to come last to make the editor
// take up the new content.
void WriteRed(TVelmRVE& editor, const QString& text)
{
    RichDocument& d = editor.document();
    for (TextStyle& s : d.style.textStyles) {
        s.color = RGBColor(255, 0, 0);
        s.size = 14;
    }
    d.clear();
    appendPlainText(d.items, text);
    editor.documentLoaded();
}

// The body in window coordinates: the block moved by the scroll positions, without its title
// strip. A block at Top 50 with VertPosition 20 has its body starting at 30 + TitleHeight. Editor
// geometry is compared with this, so it must follow the same rule as the painting.
QRect BodyOf(const TMindscape& canvas, const TmmObjectBase& c)
{
    return {c.Left - canvas.HorzPosition, c.Top - canvas.VertPosition + c.TitleHeight, c.Width,
            c.Height - c.TitleHeight};
}

TEST(MindscapeEditors, MadeHiddenWithTheCanvasSettings)
{
    Window w(true);
    // Declared after the window and so destroyed before it. The canvas holds the menu through a
    // QPointer, which turns null by itself when the menu goes.
    QMenu menu;
    w.canvas->SetPopupMenu(&menu);
    // The menu and the default background are set before the block is made, since its editor gets
    // them at creation. The value is alpha, red, green, blue, so 0xFF102030 must come out as
    // RGBColor(0x10, 0x20, 0x30).
    w.canvas->DefaultCell_BodyBackground = 0xFF102030u;
    TmmObjectBase* a = w.Cell(50, 50);
    ASSERT_NE(a->Editor(), nullptr);
    EXPECT_EQ(a->Editor()->parentWidget(), w.canvas);
    EXPECT_FALSE(a->Editor()->isVisible());
    EXPECT_EQ(a->Editor()->color(), RGBColor(0x10, 0x20, 0x30));
    EXPECT_EQ(a->Editor()->PopupMenu(), &menu);
    EXPECT_EQ(a->Editor()->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(a->Editor()->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(a->Editor()->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    const DocumentFields& f = a->Editor()->document().fields;
    EXPECT_EQ(f.leftMargin, 2);
    EXPECT_EQ(f.topMargin, 2);
    EXPECT_EQ(f.rightMargin, 2);
    EXPECT_EQ(f.bottomMargin, 2);
    // Without UseCellEditors, or without an owner, no editor.
    w.canvas->UseCellEditors = false;
    EXPECT_EQ(w.Cell(300, 50)->Editor(), nullptr);
    TMindscape orphan;
    orphan.UseCellEditors = true;
    EXPECT_EQ(orphan.AddNoteBlock(10, 10)->Editor(), nullptr);
}

TEST(MindscapeEditors, ClickShowsTheEditorOverTheBodyWithTheFocusAndTypingGoesIn)
{
    Window w(true);
    TmmObjectBase* a = w.Cell(50, 50);
    TmmObjectBase* b = w.Cell(300, 50);
    w.Click(100, 100);
    EXPECT_TRUE(a->Editor()->isVisible());
    // The focus may arrive only after some events have been processed, so this polls instead of
    // checking once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == a->Editor(); }));
    w.canvas->grab();  // paints: the editor lies over the body
    EXPECT_EQ(a->Editor()->geometry(), BodyOf(*w.canvas, *a));
    EXPECT_FALSE(b->Editor()->isVisible());
    // A hidden editor gets the size of its body too, so its text is laid out for the width in
    // which it is drawn.
    EXPECT_EQ(b->Editor()->size(), BodyOf(*w.canvas, *b).size());
    WriteRed(*b->Editor(), QStringLiteral("Drawn"));
    // The keys go to whichever widget holds the focus, not to a named editor. The check on b below
    // shows that they reached only the block being edited.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Hello"));
    EXPECT_TRUE(plainText(a->Editor()->document()).contains(QStringLiteral("Hello")));
    QDir().mkpath(ZT_BINARY_DIR "/screenshots");
    w.owner.grab().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/mindscape-editor.png"));
    EXPECT_FALSE(plainText(b->Editor()->document()).contains(QStringLiteral("Hello")));
    // Scrolling moves the editor with its body.
    w.Cell(0, 0, 1500, 1500);
    // The big block goes to the bottom of the stack, otherwise it would cover both others and take
    // the next click.
    std::swap(w.canvas->Cells.front(), w.canvas->Cells.back());
    w.canvas->UpdateView();
    // With the canvas scrolled by 20, the click at window Y 100 further down means canvas Y 120,
    // still within b, which spans 50 to 125.
    w.canvas->SetVertPosition(20);
    w.canvas->grab();
    EXPECT_EQ(a->Editor()->geometry(), BodyOf(*w.canvas, *a));
    // Focusing another block hides the first editor.
    w.Click(350, 100);
    w.canvas->grab();
    EXPECT_FALSE(a->Editor()->isVisible());
    EXPECT_TRUE(b->Editor()->isVisible());
}

// Rendering for output must draw the text of both blocks the same way, although a is being edited
// at that moment. Its live editor is hidden and its text painted into the picture. The strip from
// Y 200 down lies below both blocks, which end at 150, so any red there would be text drawn
// outside its body.
TEST(MindscapeEditors, OutputDrawsEveryBodysTextAndNoLiveEditor)
{
    Window w(true);
    TmmObjectBase* a = w.Cell(50, 50, 150, 100);
    TmmObjectBase* b = w.Cell(300, 50, 150, 100);
    WriteRed(*a->Editor(), QStringLiteral("Milk and bread"));
    WriteRed(*b->Editor(), QStringLiteral("Tea"));
    w.Click(100, 100);
    w.canvas->grab();
    ASSERT_TRUE(a->Editor()->isVisible());
    QImage picture(600, 400, QImage::Format_ARGB32);
    RenderTo(*w.canvas, picture, false, true);
    EXPECT_FALSE(a->Editor()->isVisible());
    EXPECT_FALSE(b->Editor()->isVisible());
    EXPECT_GT(RedPixels(picture, BodyOf(*w.canvas, *a)), 20);
    EXPECT_GT(RedPixels(picture, BodyOf(*w.canvas, *b)), 20);
    EXPECT_EQ(RedPixels(picture, QRect(0, 200, 600, 200)), 0);
    // A selection in a hidden editor does not show in its picture, and its
    // colours stay for when it is edited again.
    b->Editor()->selectAll();
    ASSERT_TRUE(b->Editor()->hasSelection());
    // Kept to check that drawing without the selection doesn't leave the editor's own selection
    // colour changed.
    const TColor selection = b->Editor()->document().style.selectionColor;
    QImage again(600, 400, QImage::Format_ARGB32);
    RenderTo(*w.canvas, again, false, true);
    EXPECT_EQ(again.copy(BodyOf(*w.canvas, *b)), picture.copy(BodyOf(*w.canvas, *b)));
    EXPECT_EQ(b->Editor()->document().style.selectionColor, selection);
}

// A read-only canvas still lets a click focus a block; only the step that opens the editor is left
// out. The text must then come from the painting, both on screen and in the grab.
TEST(MindscapeEditors, ReadOnlyShowsNoEditorAndStillDrawsTheText)
{
    Window w(true);
    TmmObjectBase* a = w.Cell(50, 50, 150, 100);
    WriteRed(*a->Editor(), QStringLiteral("Milk and bread"));
    w.canvas->ReadOnly = true;
    w.Click(100, 100);
    EXPECT_EQ(w.canvas->FocusedCell, a);
    EXPECT_FALSE(a->Editor()->isVisible());
    const QImage shot = w.canvas->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_FALSE(a->Editor()->isVisible());
    EXPECT_GT(RedPixels(shot, BodyOf(*w.canvas, *a)), 20);
}

TEST(MindscapeEditors, BlockWithoutAnEditorDrawsItsDescriptionText)
{
    Window w(true);
    // Whether a block gets an editor is decided when it is made. Switching the setting off just
    // for that moment leaves a block without one on a canvas that uses editors, and such a block
    // must fall back to DescriptionText.
    w.canvas->UseCellEditors = false;
    TmmObjectBase* a = w.Cell(50, 50, 150, 100);
    w.canvas->UseCellEditors = true;
    ASSERT_EQ(a->Editor(), nullptr);
    a->DescriptionText = QStringLiteral("Milk and bread");
    a->DescriptionFont.Color = 0xFFFF0000u;
    a->DescriptionFont.Size = 14;
    QImage picture(600, 400, QImage::Format_ARGB32);
    RenderTo(*w.canvas, picture, false, true);
    EXPECT_GT(RedPixels(picture, BodyOf(*w.canvas, *a)), 20);
}

// mindmap_probe events: a map and a script in, the events and the cells out.
std::string ProbeEvents(const char* map, const char* script)
{
    QTemporaryDir dir;
    // The QFile is closed when the lambda returns, so both texts are fully written before the
    // probe starts.
    const auto write = [&](const char* name, const char* text) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    };
    QProcess p;
    p.start(QStringLiteral(MINDMAP_PROBE), {QStringLiteral("events"), write("map.json", map), write("script.txt", script)});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput().toStdString();
}

TEST(MindmapProbe, Events)
{
    // In the first script the release at (305, 55) is in a corner square but belongs to a double
    // click, so it fires nothing. In the second the left edge goes from 47 to 300: the width would
    // be 47 + 100 - 300 = -153 and is held at 20, while Left still moves by the full 253 to 303.
    const char* twoBlocks = R"({"AutoArrange": false, "Cells": [
        {"Left": 50, "Top": 50, "Width": 100, "Height": 75}, {"Left": 300, "Top": 50, "Width": 100, "Height": 75}]})";
    // A double click 400 ms after the first press, then a drag past the left edge.
    EXPECT_EQ(ProbeEvents(twoBlocks, "press 100 100\nrelease 100 100\nwait 400\npress 350 100\nrelease 305 55\n"
                                     "wait 1000\npress 100 100\nmove -100 80\nrelease -100 80\n"),
              "EVENT OnMouseDown\nEVENT OnMouseUp\nEVENT OnDoubleClick\nEVENT OnMouseDown\nEVENT OnModified\n"
              "EVENT OnMouseUp\nscroll 0 0\ncell 0 0 30 100 75 selected focused\ncell 1 300 50 100 75\n");
    // A left edge dragged past the right edge; a release over the corner of
    // a block that is not focused (here no block is).
    EXPECT_EQ(ProbeEvents(twoBlocks, "press 47 100\nmove 300 100\nrelease 300 100\nwait 600\n"
                                     "press 100 100\nrelease 305 55\n"),
              "EVENT OnMouseDown\nEVENT OnModified\nEVENT OnMouseUp\nEVENT OnMouseDown\nEVENT OnMouseUp\n"
              "EVENT OnFocusedCellChanged\nscroll 0 0\ncell 0 303 50 20 75\ncell 1 300 50 100 75\n");
    // Ctrl on overlapping blocks; the connect handle, a pick in connecting
    // mode; Escape ends the mode with no event.
    const char* overlapping = R"({"AutoArrange": false, "ShowConnectHandle": true, "Cells": [
        {"Left": 0, "Top": 0, "Width": 100, "Height": 75}, {"Left": 50, "Top": 30, "Width": 100, "Height": 75},
        {"Left": 300, "Top": 200, "Width": 100, "Height": 75}]})";
    // Block 1 lies over block 0 and is visited first. Both are toggled on, and block 0, visited
    // last, has the focus.
    EXPECT_EQ(ProbeEvents(overlapping,
                          "press 75 50 ctrl\nrelease 75 50\n"),
              "EVENT OnMouseDown\nEVENT OnMouseUp\nscroll 0 0\ncell 0 0 0 100 75 selected focused\n"
              "cell 1 50 30 100 75 selected\ncell 2 300 200 100 75\n");
    // The first press hits block 2's connect handle, which selects the block and starts connecting
    // mode. The second takes only the topmost block and keeps the earlier selection, so both ends
    // of the new link, 2 and 1, are selected at the end. The wait of 600 ms keeps it from being a
    // double click.
    EXPECT_EQ(ProbeEvents(overlapping,
                          "press 390 205\nrelease 390 205\nmove 75 50\nwait 600\npress 75 50\nrelease 75 50\n"
                          "key Escape\n"),
              "EVENT OnMouseDown\nEVENT OnMouseUp\nEVENT OnMouseDown\nEVENT OnPickingCell\nEVENT OnMouseUp\n"
              "scroll 0 0\ncell 0 0 0 100 75\ncell 1 50 30 100 75 selected focused\ncell 2 300 200 100 75 selected\n");
    // A connector picked 20 pixels from its segment, not hot at 12, hot at 8.
    const char* linked = R"({"AutoArrange": false, "Cells": [
        {"InternalId": 1, "Left": 0, "Top": 100, "Width": 100, "Height": 75, "Connectors": [{"LinkToId": 2}]},
        {"InternalId": 2, "Left": 400, "Top": 100, "Width": 100, "Height": 75}]})";
    // The segment runs at Y 137. The press at 157 is 20 away and still picks it, while the pointer
    // at 149 is 12 away and doesn't make it hot. Picking therefore reaches further than hovering.
    EXPECT_EQ(ProbeEvents(linked, "press 250 157\nrelease 250 157\nmove 250 149\n"),
              "EVENT OnMouseDown\nEVENT OnMouseUp\nscroll 0 0\ncell 0 0 100 100 75\nconnector 0 0 focused\n"
              "cell 1 400 100 100 75\n");
    // At 145 the pointer is 8 away, which is near enough to be hot. No press is needed, and
    // nothing is focused.
    EXPECT_EQ(ProbeEvents(linked, "move 250 145\n"),
              "scroll 0 0\ncell 0 0 100 100 75\nconnector 0 0 hot\ncell 1 400 100 100 75\n");
    // The block views' sizing: every block widened alike, the default width set.
    EXPECT_EQ(ProbeEvents(R"({"AutoArrange": false, "CanSizeLeft": false, "CanSizeTop": false,
        "CanSizeBottom": false, "SizeAllCells": true, "SizeSetsDefaultWidth": true, "Cells": [
        {"Left": 10, "Top": 10, "Width": 100, "Height": 75}, {"Left": 10, "Top": 100, "Width": 80, "Height": 75},
        {"Left": 10, "Top": 200, "Width": 120, "Height": 75}]})",
                          "press 92 130\nmove 122 130\nrelease 122 130\nkey NumPlus ctrl\nkey NumPlus\n"),
              "EVENT OnMouseDown\nEVENT OnModified\nEVENT OnMouseUp\nscroll 0 0\ncell 0 10 10 130 75\n"
              "cell 1 10 100 114 75 selected focused\ncell 2 10 200 150 75\n");
    // The wheel, panning on the clock, a key.
    EXPECT_EQ(ProbeEvents(R"({"AutoArrange": false, "Cells": [{"Left": 0, "Top": 0, "Width": 2000, "Height": 2000}]})",
                          "wheel -120\npress 200 200 middle\nmove 230 180\nwait 250\nrelease 230 180\nkey Down\n"),
              "EVENT OnMouseDown\nEVENT OnMouseUp\nscroll 60 88\ncell 0 0 0 2000 2000 selected focused\n");
}

}  // namespace
