// The grid widget offscreen: Qt's mouse, key and wheel events through QTest
// on a grid with the manual clock, its range bars, the pan cursors it sets,
// the screenshot of a filled grid, and the same behaviours once more through
// cardgrid_probe.
#include "platform/cardgrid/contact_grid.h"

#include "foundation/controls/pngimagelist/png_image_list.h"
#include "testing/support/python_reference.h"
#include "testing/support/temp_dir.h"
#include "platform/cardgrid/cardgrid_painting.h"
#include "foundation/rangebar/range_bar.h"

#include <QAbstractScrollArea>  // inplace_scroll_bar.h keeps guarded pointers to one

#include "foundation/controls/scrolling/inplace_scroll_bar.h"  // PanCursorShape

#include <QDir>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Checks the grid along two paths. The ContactGrid tests send Qt events to a live widget and read
// its public state, while the CardGridProbe tests hand a card list and a script to the
// cardgrid_probe program and compare the lines it prints. Window sets up the widget with a manual
// clock and collects the names of raised events in order; Probe runs the program in a temporary
// directory, and Only picks its output lines by prefix. Time passes for the rules just when a test
// advances the clock, so double clicks and pan ticks are exact. Default cards are 100 x 75 with
// gaps of 10, so the first row starts at x 10, 120 and 230.
struct Window {
    // Declared before grid so that it is destroyed after it: the grid's input keeps a reference to
    // this clock.
    TManualClock clock;
    TvelmContactGrid grid;
    std::vector<std::string> events;
    Window(int cards = 3, int width = 400, int height = 300)
    {
        // Moves well away from time 0, so that the first press isn't taken for the second half of
        // a double click.
        clock.Advance(100000);
        // Set before any input is sent, because SetClock replaces the input object and its state.
        grid.SetClock(&clock);
        grid.resize(width, height);
        grid.show();
        for (int i = 0; i < cards; ++i)
            grid.AddCell(0, 0);
        grid.ArrangeCells(false);
        grid.Refresh();
        // The handlers are attached after the cards are arranged, so events starts empty whatever
        // the setup raises.
        grid.OnDoubleClick = [this](TcgGridModel&) { events.push_back("OnDoubleClick"); };
        grid.OnFocusedCellChanged = [this](TcgGridModel&) { events.push_back("OnFocusedCellChanged"); };
        grid.OnScroll = [this](TcgGridModel&) { events.push_back("OnScroll"); };
        grid.OnStartDrag = [this](TcgGridModel&) { events.push_back("OnStartDrag"); };
        grid.OnMouseClickUp = [this](TcgGridModel&, TcgButton, TcgShiftState, int, int, TcgCellObject*) {
            events.push_back("OnMouseClickUp");
        };
    }
    // No bounds check: i must be below the number of cards.
    TcgCellObject& card(int i) { return *grid.Cells[static_cast<std::size_t>(i)]; }
    void wheel(int delta)
    {
        const QPointF at(50, 50);
        // The pixel delta stays empty and the turn goes into the angle delta, the one wheelEvent
        // reads. sendEvent delivers at once, so the new position can be checked right after the
        // call.
        QWheelEvent event(at, grid.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&grid, &event);
    }
};

TEST(ContactGrid, TwoPresses400msApartAreADoubleClickWithoutSelectionDragOrClick)
{
    Window w;
    QTest::mousePress(&w.grid, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseRelease(&w.grid, Qt::LeftButton, {}, QPoint(50, 50));
    // The first click has selected and focused card 0. Wiping that and the event list leaves just
    // the effects of the second press to be checked.
    w.grid.SelectAll(false);
    w.grid.FocusedCell = nullptr;
    w.events.clear();
    // 400 ms still falls within the double-click time; the probe scripts wait 600 ms when they
    // want two separate clicks.
    w.clock.Advance(400);
    // The second press lies on another card: the time between the presses decides, not their
    // distance.
    QTest::mousePress(&w.grid, Qt::LeftButton, {}, QPoint(160, 50));
    // 40 pixels each way is past the usual drag distance, so an ordinary press would start a drag
    // here.
    QTest::mouseMove(&w.grid, QPoint(200, 90));
    QTest::mouseRelease(&w.grid, Qt::LeftButton, {}, QPoint(200, 90));
    EXPECT_EQ(w.events, std::vector<std::string>{"OnDoubleClick"});
    EXPECT_EQ(w.grid.SelectedCount, 0);
    EXPECT_EQ(w.grid.FocusedCell, nullptr);
}

TEST(ContactGrid, APressAndAMovePastTheThresholdStartTheDrag)
{
    Window w;
    QTest::mousePress(&w.grid, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(w.grid.FocusedCell, &w.card(0));
    // One pixel more than the threshold the constructor took from Qt.
    QTest::mouseMove(&w.grid, QPoint(50 + QApplication::startDragDistance() + 1, 50));
    // The focus has moved to card 0 already, yet no OnFocusedCellChanged is in the list: a press
    // that turns into a drag does not report it.
    EXPECT_EQ(w.events, std::vector<std::string>{"OnStartDrag"});
    EXPECT_FALSE(w.grid.Input().Pressed()) << "the drag takes the press over";
}

TEST(ContactGrid, KeysFocusAndTheWheelScrolls)
{
    // Twelve cards in three columns make four rows, the last ending at y 340, so a view 200 high
    // has to scroll.
    Window w(12, 400, 200);
    ASSERT_TRUE(w.grid.VertBar.Enabled);
    ASSERT_TRUE(w.grid.VertScrollBar()->isVisible());
    QTest::keyClick(&w.grid, Qt::Key_End);
    EXPECT_EQ(w.grid.FocusedCell, &w.card(11));
    EXPECT_EQ(w.grid.VertScrollBar()->Position(), w.grid.VertBar.Position - w.grid.VertBar.Origin);
    EXPECT_GT(w.grid.VertBar.Position, 0);
    QTest::keyClick(&w.grid, Qt::Key_Home);
    EXPECT_EQ(w.grid.FocusedCell, &w.card(0));
    // Down goes to the next card in the list, which here lies to the right of card 0 and not below
    // it.
    QTest::keyClick(&w.grid, Qt::Key_Down);
    EXPECT_EQ(w.grid.FocusedCell, &w.card(1));
    QTest::keyClick(&w.grid, Qt::Key_Up);
    EXPECT_EQ(w.grid.FocusedCell, &w.card(0));
    // One event for each of End, Home, Down and Up.
    EXPECT_EQ(w.events, std::vector<std::string>(4, "OnFocusedCellChanged"));
    // With no card focused, Ctrl+A has to choose one itself, and it takes the first.
    w.grid.FocusedCell = nullptr;
    QTest::keyClick(&w.grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w.grid.SelectedCount, 12);
    EXPECT_EQ(w.grid.FocusedCell, &w.card(0));
    // The keypad modifier is what makes keyOf report NumPlus. The cards are still selected from
    // Ctrl+A, and card 3 grows from 100 to 104.
    QTest::keyClick(&w.grid, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(w.card(3).Width, 104);

    w.grid.SetVertPosition(0);
    // A negative turn scrolls down: one notch of 120 moves the content by 120 pixels.
    w.wheel(-120);
    EXPECT_EQ(w.grid.VertBar.Position, 120);
    EXPECT_EQ(w.grid.VertScrollBar()->Position(), 120);
    w.wheel(120);
    EXPECT_EQ(w.grid.VertBar.Position, 0);
}

TEST(ContactGrid, ABarMovedByTheUserScrollsAndRaisesOnScroll)
{
    // Thirty cards fill ten rows, down to y 850, so a step of a whole view height isn't cut short
    // by the end of the content.
    Window w(30, 400, 200);
    w.events.clear();
    // A slider action counts as the user's move and so reaches OnUserChange, unlike a position set
    // from code.
    w.grid.VertScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(w.grid.VertBar.Position, 200) << "one increment is the control's height";
    EXPECT_EQ(w.events, std::vector<std::string>{"OnScroll"});
    w.events.clear();
    w.grid.SetVertPosition(0);
    w.grid.Refresh();
    EXPECT_TRUE(w.events.empty()) << "no scroll event from code";
    // With the horizontal bar hidden, the vertical one has the full height less one pixel at each
    // end.
    EXPECT_EQ(w.grid.VertScrollBar()->geometry(), QRect(400 - 16, 1, 16, 200 - 2));
    EXPECT_FALSE(w.grid.HorzScrollBar()->isVisible());

    w.grid.AutoHideScrollBars = false;
    // AutoHideScrollBars is a plain field, so the change shows after Resize has updated and laid
    // out the bars.
    w.grid.Resize();
    EXPECT_TRUE(w.grid.HorzScrollBar()->isVisible());
    EXPECT_FALSE(w.grid.HorzScrollBar()->isEnabled());
    // Now both bars are shown and each is 16 pixels shorter: 182 high here, and 382 wide for the
    // horizontal one.
    EXPECT_EQ(w.grid.VertScrollBar()->geometry(), QRect(400 - 16, 1, 16, 200 - 16 - 2));
    EXPECT_EQ(w.grid.HorzScrollBar()->geometry(), QRect(1, 200 - 16, 400 - 16 - 2, 16));
}

TEST(ContactGrid, TheBarsTakeTheFlatStyleUnderAThemeColour)
{
    // Built and checked before the theme colour changes, because the bars take their style from
    // the palette in force at that moment.
    Window plain;
    EXPECT_EQ(plain.grid.VertScrollBar()->Style(), rbsDefault);
    SetThemeBaseColor(RGBColor(90, 120, 160));
    Window themed;
    EXPECT_EQ(themed.grid.VertScrollBar()->Style(), rbsMac);
    EXPECT_EQ(themed.grid.VertScrollBar()->Color, ThemePalette.BtnFace);
    // The palette is shared by the whole process; without the reset, later tests would run under
    // the theme colour. The checks above are EXPECTs, so a failure still gets here.
    ResetThemePalette();
}

TEST(ContactGrid, MiddleButtonPanningSetsThePanCursorAndScrollsEveryTick)
{
    // An offset of 3 pixels counts as no movement on that axis and 20 as movement, so 20, -3
    // points east and 20, -20 north-east. With neither axis moved, the cursor for all directions
    // stays.
    const struct {
        int dx, dy;
        const char* name;
    } cases[] = {{3, 3, "VT_MOVEALL"}, {20, -3, "VT_MOVEE"},   {-20, 3, "VT_MOVEW"},  {3, -20, "VT_MOVEN"},
                 {3, 20, "VT_MOVES"},  {20, 20, "VT_MOVESE"}, {-20, -20, "VT_MOVENW"}, {20, -20, "VT_MOVENE"},
                 {-20, 20, "VT_MOVESW"}};
    for (const auto& c : cases) {
        // A fresh window for each case, so no earlier pan is still running.
        Window w(40, 300, 200);
        QTest::mousePress(&w.grid, Qt::MiddleButton, {}, QPoint(150, 100));
        QTest::mouseMove(&w.grid, QPoint(150 + c.dx, 100 + c.dy));
        EXPECT_EQ(w.grid.Input().PanCursorName().toStdString(), c.name);
        // Looks at the widget's real cursor, which proves that the name went through SetCursor.
        EXPECT_EQ(w.grid.cursor().shape(), PanCursorShape(QString::fromLatin1(c.name)));
    }
    Window w(40, 300, 200);
    w.grid.SetVertPosition(200);
    QTest::mousePress(&w.grid, Qt::MiddleButton, {}, QPoint(150, 100));
    // 30 pixels below the press, so each tick scrolls by 30.
    QTest::mouseMove(&w.grid, QPoint(150, 130));
    // One tick of 100 ms takes 200 to 230; the 300 ms that follow are three more ticks, 230 + 90 =
    // 320.
    w.clock.Advance(100);
    EXPECT_EQ(w.grid.VertBar.Position, 230);
    w.clock.Advance(300);
    EXPECT_EQ(w.grid.VertBar.Position, 320);
    QTest::mouseRelease(&w.grid, Qt::MiddleButton, {}, QPoint(150, 130));
    // Time goes on after the release, but the position must stay: the pan has ended.
    w.clock.Advance(300);
    EXPECT_EQ(w.grid.VertBar.Position, 320);
}

// Twelve cards with pictures, shadows, icons and links, one selected, one collapsed.
TEST(ContactGrid, Screenshot)
{
    TVelmPngImageList icons;
    QImage icon(16, 16, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it has to be cleared before the circle is drawn.
    icon.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is encoded.
        QPainter p(&icon);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(30, 110, 200));
        p.setPen(Qt::NoPen);
        p.drawEllipse(2, 2, 12, 12);
    }
    icons.AddPngStream(EncodePng(icon));
    Window w(0, 760, 560);
    w.grid.DefShowShadow = true;
    // The grid gets just the address; icons is declared before the window and so outlives it.
    w.grid.DefImages = &icons;
    w.grid.AutoHeight = true;
    w.grid.BackColor = 0xFFF4F4F0u;
    const QStringList names = {"Ada Brook",   "Ben Carver", "Cleo Dunn",   "Dario Ellis", "Edith Frost", "Farid Gale",
                               "Greta Hume",  "Hugo Ives",  "Iris Jarvis", "Jonas Kemp",  "Kara Lind",   "Leon Marsh"};
    const QColor faces[] = {QColor(220, 120, 90), QColor(90, 160, 120), QColor(120, 110, 200), QColor(200, 170, 60)};
    for (int i = 0; i < 12; ++i) {
        TcgCellObject* card = w.grid.AddCell(0, 0);
        // Four cards of 170 with gaps of 10 fit into 760, the fourth ending at 720, so the twelve
        // cards form three rows.
        card->Width = 170;
        card->Caption = names[i];
        card->HeaderColor = i % 2 ? 0xFFFFE680u : 0xFFB8D8F8u;
        card->ShowPicture = true;
        // Cards 3, 7 and 11, the last of each row, get the other picture position.
        card->PicturePosition = i % 4 == 3 ? 1 : 0;
        card->Picture = QImage(36, 44, QImage::Format_ARGB32);
        card->Picture.fill(faces[i % 4]);
        card->Notes = i % 3 == 0 ? QStringLiteral("Met at the spring fair; prefers mail.") : QString();
        // The index is padded to two digits: card 7 gets "+1 555 0107".
        card->AddCellData(1)->Text = QStringLiteral("+1 555 01%1").arg(i, 2, 10, QLatin1Char('0'));
        TcgCellData* mail = card->AddCellData(2);
        // Kind 1 makes the line a link, like line=1: in the probe's card files.
        mail->Kind = 1;
        mail->TextColor = 0xFF0645ADu;
        mail->Text = QStringLiteral("%1@example.org").arg(names[i].section(QLatin1Char(' '), 0, 0).toLower());
        mail->Separator = true;
        card->AddCellData(3)->Text = QStringLiteral("%1 Harbour Road").arg(10 + i);
    }
    w.grid.SetCellSelected(&w.card(4), true);
    w.grid.FocusedCell = &w.card(4);
    w.card(7).ToggleExpanded();
    // Called with true so that heights are worked out again; the collapsed card gets its 24 pixels
    // and the others grow to fit their contents.
    w.grid.ArrangeCells(true);
    w.grid.Refresh();
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    const QString file = QStringLiteral(ZT_BINARY_DIR "/screenshots/card-grid.png");
    // An ASSERT, because the pixel checks below read this file back.
    ASSERT_TRUE(w.grid.grab().save(file));
    EXPECT_EQ(w.card(7).Height, 24) << "the collapsed card";
    // Room for at least the 24-pixel header and the 44-pixel picture.
    EXPECT_GT(w.card(0).Height, 44 + 24);
    // What the window shows: the selected header in the selection colour, a
    // collapsed card without its body, every card inside the view.
    const QImage shot(file);
    const QColor highlight = ToQColor(ThemePalette.Highlight);
    // 10 pixels below the top is inside the header, and 45 pixels, used for card 7 next, is well
    // below it, where the grid's background has to show.
    EXPECT_EQ(shot.pixelColor(w.card(4).Left + 100, w.card(4).Top + 10).rgb(), highlight.rgb());
    EXPECT_EQ(shot.pixelColor(w.card(7).Left + 100, w.card(7).Top + 45).rgb(), QColor(0xF4, 0xF4, 0xF0).rgb())
        << "nothing below the collapsed card's header";
    for (const auto& card : w.grid.Cells)
        EXPECT_LE(card->Top + card->Height, 560) << card->Caption.toStdString();
}

// The probe: a cards file and a script, its output lines.
class Probe {
public:
    std::vector<std::string> Run(const std::string& cards, const std::string& script)
    {
        // Each stream is a temporary that closes at the end of its statement, so both files are
        // complete before the probe starts. A second Run overwrites them.
        std::ofstream(dir_.file("cards.txt")) << cards;
        std::ofstream(dir_.file("script.txt")) << script;
        const ProgramResult result =
            RunProgram({CARDGRID_PROBE, "events", dir_.file("cards.txt"), dir_.file("script.txt")});
        // An EXPECT, since an ASSERT can't be used in a function that returns a value.
        EXPECT_EQ(result.exitCode, 0);
        std::vector<std::string> lines;
        std::string line;
        // A line is kept when its newline arrives; text after the last newline would be dropped,
        // but the probe ends each line with one.
        for (char c : result.output) {
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        return lines;
    }
    std::string File(const std::string& name) const { return dir_.file(name); }

private:
    // Lives as long as the Probe, so a picture painted by a script can still be read after Run
    // returns.
    TestTempDir dir_;
};

// Plain prefix matching, in output order: "card 1" also picks "card 10" and "card 11", so lists
// that long need "card 1 " with the space.
std::vector<std::string> Only(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> kept;
    for (const auto& line : lines)
        if (line.rfind(prefix, 0) == 0)
            kept.push_back(line);
    return kept;
}

const char* threeCards = "Ann\nBob line=1:https://example.org/bob\nCid\n";

TEST(CardGridProbe, DoubleClickCtrlShiftEmptySpaceAndEdges)
{
    Probe probe;
    // Two presses 400 ms apart: a double click, no selection change, no drag, no click.
    auto out = probe.Run(threeCards,
                         "press 50 50\nrelease 50 50\nwait 400\npress 160 50\nmove 200 90\nrelease 200 90\n");
    // Click positions are relative to the card: 50 50 in the grid is 40 40 on card 0, which starts
    // at 10 10. The first click gives two events and the second press just OnDoubleClick, with no
    // click on its release.
    EXPECT_EQ(Only(out, "EVENT"), (std::vector<std::string>{"EVENT OnFocusedCellChanged 0",
                                                             "EVENT OnMouseClickUp left 40 40 0",
                                                             "EVENT OnDoubleClick"}));
    EXPECT_EQ(Only(out, "card 1"), std::vector<std::string>{"card 1 120 10 100 75"});

    // Ctrl and a click on a selected card deselects it and leaves none focused.
    out = probe.Run(threeCards, "press 50 50\nrelease 50 50\nwait 600\npress 50 50 ctrl\nrelease 50 50\n");
    EXPECT_EQ(Only(out, "card"), (std::vector<std::string>{"card 0 10 10 100 75", "card 1 120 10 100 75",
                                                           "card 2 230 10 100 75"}));

    // Shift and a click before the first selected card: only the clicked one.
    out = probe.Run(threeCards, "press 270 50\nrelease 270 50\nwait 600\npress 50 50 shift\nrelease 50 50\n");
    // Card 0 ends up selected but not focused, and card 2 has lost both marks.
    EXPECT_EQ(Only(out, "card"), (std::vector<std::string>{"card 0 10 10 100 75 selected", "card 1 120 10 100 75",
                                                           "card 2 230 10 100 75"}));

    // A click on empty space keeps the selection and the focus.
    out = probe.Run(threeCards, "press 160 50\nrelease 160 50\nwait 600\npress 300 300\nrelease 300 300\n");
    EXPECT_EQ(Only(out, "card 1"), std::vector<std::string>{"card 1 120 10 100 75 selected focused"});
    // Off the cards the index is -1 and the position is the grid's own, not relative to a card.
    EXPECT_EQ(Only(out, "EVENT").back(), "EVENT OnMouseClickUp left 300 300 -1");

    // A left edge dragged past MinWidth keeps the width; the left side follows.
    out = probe.Run(threeCards, "set AutoArrange false\npress 160 50\nrelease 160 50\nwait 600\n"
                                "press 121 50\nmove 151 50\nmove 231 50\nrelease 231 50\n");
    // The pointer travels 30 and then 80 pixels, so the left side goes from 120 to 230, while the
    // width stops at 20.
    EXPECT_EQ(Only(out, "card 1"), std::vector<std::string>{"card 1 230 10 20 75 selected focused"});
    // One OnModified for each of the two moves.
    EXPECT_EQ(Only(out, "EVENT OnModified").size(), 2u);
}

TEST(CardGridProbe, LinksExpandBoxKeysWheelAndPanning)
{
    Probe probe;
    // The link line of card 1 lies 24 pixels below its top.
    auto out = probe.Run(threeCards, "paint " + probe.File("grid.png") + "\npress 160 40\nrelease 160 40\n");
    // 160 40 is 40 30 on card 1, within the link line. The link is launched after the focus change
    // and before the click is reported.
    EXPECT_EQ(Only(out, "EVENT"), (std::vector<std::string>{"EVENT OnFocusedCellChanged 1",
                                                             "EVENT OnLaunchHyperLink https://example.org/bob 1 1",
                                                             "EVENT OnMouseClickUp left 40 30 1"}));

    // The expand box collapses a card and the cards are arranged again.
    out = probe.Run("Ann line=0:one line=0:two\nBob\nCid\nDan\n",
                    "size 330 400\nset AutoHeight true\narrange recalc\npress 105 15\nrelease 105 15\n");
    // Three columns end exactly at the width of 330, so Dan starts a second row. With Ann
    // collapsed to 24, that row moves up to 10 + 24 + 10 = 44.
    EXPECT_EQ(Only(out, "card"), (std::vector<std::string>{"card 0 10 10 100 24 selected focused collapsed",
                                                           "card 1 120 10 100 24", "card 2 230 10 100 24",
                                                           "card 3 10 44 100 24"}));

    // Home, End, Up and Down focus and scroll; Ctrl+A selects all and focuses the first.
    std::string many;
    for (int i = 0; i < 12; ++i)
        many += "Card" + std::to_string(i) + "\n";
    out = probe.Run(many, "size 400 200\nkey End\nkey Up\n");
    // The last row spans 265 to 340, and at 160 the view shows 160 to 360. Up then goes to card 10
    // in the same row, so nothing more scrolls.
    EXPECT_EQ(Only(out, "scroll"), std::vector<std::string>{"scroll 0 160"}) << "as far as the content goes";
    EXPECT_EQ(Only(out, "card 10"), std::vector<std::string>{"card 10 120 265 100 75 selected focused"});
    out = probe.Run(many, "size 400 200\nkey End\nkey Home\nkey Down\nkey A ctrl\n");
    // Home scrolls back until the top of card 0, at 10, stands 5 pixels inside the view; Down
    // stays in that row.
    EXPECT_EQ(Only(out, "scroll"), std::vector<std::string>{"scroll 0 5"});
    EXPECT_EQ(Only(out, "EVENT").size(), 3u) << "Ctrl+A with a focused card raises nothing more";
    EXPECT_EQ(Only(out, "card 1 ")[0], "card 1 120 10 100 75 selected focused");
    EXPECT_EQ(Only(out, "card 11")[0], "card 11 230 265 100 75 selected");
    out = probe.Run(many, "size 400 200\nkey A ctrl\n");
    // Here no card had the focus, so Ctrl+A focuses the first one and reports it once.
    EXPECT_EQ(Only(out, "EVENT"), std::vector<std::string>{"EVENT OnFocusedCellChanged 0"});

    // The wheel moves 120 pixels a notch.
    out = probe.Run(many, "size 400 200\nwheel -120\n");
    EXPECT_EQ(Only(out, "scroll"), std::vector<std::string>{"scroll 0 120"});
    out = probe.Run(many, "size 400 200\nwheel -120\nwheel 120\nwheel -120\n");
    EXPECT_EQ(Only(out, "scroll"), std::vector<std::string>{"scroll 0 120"});

    // Panning by the offset every 100 ms tick, with the pan cursor.
    out = probe.Run(many, "size 400 200\npress 200 100 middle\nmove 200 125\nwait 100\nwait 150\n");
    // The pointer is 25 pixels below the press, and 100 + 150 ms hold two full ticks: 2 x 25 = 50.
    EXPECT_EQ(Only(out, "scroll"), std::vector<std::string>{"scroll 0 50"});
    // The script never releases the button, so the pan cursor is still set at the end.
    EXPECT_EQ(Only(out, "cursor"), std::vector<std::string>{"cursor VT_MOVES"});
    out = probe.Run(many, "size 400 200\npress 200 100 middle\nmove 230 80\nwait 100\nrelease 230 80\nwait 500\n");
    // The pan points up and to the right, but the position is at the top already and the three
    // columns fit into 400.
    EXPECT_EQ(Only(out, "scroll"), std::vector<std::string>{"scroll 0 0"}) << "no room sideways, up at the top";
    EXPECT_EQ(Only(out, "cursor"), std::vector<std::string>{"cursor default"});
}

TEST(CardGridProbe, ALineKeyTheCardHasIsSkipped)
{
    Probe probe;
    // The second key=4 asks for a key that is taken. The count still stands at 4 after the skip,
    // so the last line gets 5 and is accepted.
    const auto out = probe.Run("Ann key=4 line=0:first key=4 line=0:again line=1:next\n", "");
    // Card index 0, then the refused key 4.
    EXPECT_EQ(Only(out, "skipped"), std::vector<std::string>{"skipped line 0 4"});
}

TEST(CardGridProbe, PaintsTheCardsFileIntoAPicture)
{
    Probe probe;
    const auto out = probe.Run("Ann header=FF0000 body=00FF00 width=120 picture=10x10:0000FF shadow=1\n",
                               "size 300 200\npaint " + probe.File("grid.png") + "\n");
    EXPECT_EQ(Only(out, "card"), std::vector<std::string>{"card 0 10 10 120 75"});
    // The picture is read back with Pillow, so the check doesn't rest on Qt's own PNG reader.
    const ProgramResult pil = RunProgram(
        {"/usr/bin/python3", "-c",
         "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGB')\n"
         "print(im.size, im.getpixel((60, 15)), im.getpixel((100, 60)), im.getpixel((18, 38)))\n",
         probe.File("grid.png")});
    // With the card at 10 10, the first point lies 5 pixels down in the red header, the second in
    // the green body, and the third, 8 across and 28 down, in the blue picture just below the
    // header.
    EXPECT_EQ(pil.output, "(300, 200) (255, 0, 0) (0, 255, 0) (0, 0, 255)\n");
}

}  // namespace
