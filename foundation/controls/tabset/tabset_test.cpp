// The tab strip: selection, hiding, closing, moving, layout and scrolling,
// mouse and accelerators. Tab widths are fixed through OnMeasureTab (40
// pixels, a pitch of 49) so that no case depends on the font.
#include "foundation/controls/tabset/tabset.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>

#include <gtest/gtest.h>

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The pitch of 49 comes from this width plus the 9 pixels that alongIn adds, and the scroller
// cases are worked out from it. Change one and the expected tab counts and drop points have to be
// recalculated.
constexpr int kTabWidth = 40;

// A strip whose paints and drag starts are counted.
class CountingTabset : public TvelmTabset {
public:
    using TvelmTabset::TvelmTabset;
    // Depends on how the platform groups repaints, so compare it with an earlier reading, not with
    // a fixed number.
    int paints = 0;
    int dragStarts = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        TvelmTabset::paintEvent(event);
    }
    // The base method is deliberately not called: the test learns that the drag threshold was
    // crossed, but no real drag begins.
    void StartTabDrag() override { ++dragStarts; }
};

// Fixture that gives each test a fresh strip whose handlers write to one shared log. Because the
// log is a single list, the expected strings check the order of the events as well as their
// arguments.
class Strip : public ::testing::Test {
protected:
    void SetUp() override
    {
        strip.resize(400, 21);
        // With this margin the first tab starts at 3, the start from which the scroller cases
        // count.
        strip.SetStartMargin(-6);
        strip.SetEndMargin(0);
        // Tests that need widths taken from the caption text set this handler to nullptr first.
        strip.OnMeasureTab = [](TvelmTabset*, int, int& width) { width = kTabWidth; };
        // The entry is written before the answer is given, so a refused change still leaves
        // "change n" in the log, with no click after it.
        strip.OnChange = [this](TvelmTabset*, int newTab, bool& allow) {
            log << QStringLiteral("change %1").arg(newTab);
            allow = allowChange;
        };
        // The number is TabIndex read while the handler runs, not an argument, so it shows the
        // selection as it stands at that moment.
        strip.OnClick = [this](TvelmTabset*) { log << QStringLiteral("click %1").arg(strip.TabIndex()); };
        strip.OnCanClose = [this](TvelmTabset*, int index, bool& canClose) {
            log << QStringLiteral("canclose %1").arg(index);
            canClose = allowClose;
        };
        strip.OnTabClose = [this](TvelmTabset*, int index) { log << QStringLiteral("close %1").arg(index); };
        strip.OnTabMoved = [this](TvelmTabset*, int from, int to) { log << QStringLiteral("moved %1 %2").arg(from).arg(to); };
    }

    void addTabs(const QStringList& captions)
    {
        for (const QString& caption : captions)
            strip.TabItems()->Add()->SetCaption(caption);
        // Adding tabs selects position 0 and raises events of its own. They are dropped here, so a
        // test starts with the first tab selected and an empty log.
        log.clear();
    }
    // Captions in display order.
    QString order() const
    {
        // Walks display positions, so hidden tabs are left out. A tab with a close button can come
        // back padded with blanks, which would then show up in the joined text.
        QStringList texts;
        for (int p = 0; p < strip.TabCount(); ++p)
            texts << strip.DisplayText(p);
        return texts.join(' ');
    }
    QString selected() const { return strip.SelectedTab() ? strip.SelectedTab()->Caption() : QStringLiteral("-"); }
    // Returns the log and empties it, so each expectation covers only what happened since the
    // previous call. A call that ignores the result serves as a plain reset.
    QString events()
    {
        const QString text = log.join(", ");
        log.clear();
        return text;
    }
    // sendEvent delivers at once, so the handlers have run when this returns. The buttons argument
    // is the state during the event: releases and hover moves pass NoButton, while drag moves keep
    // the left button down.
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        QMouseEvent event(type, QPointF(at), strip.mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&strip, &event);
    }
    // The along coordinate of a point in display slot Slot, Fraction of the way across its pitch.
    int alongIn(int slot, double fraction) const
    {
        // SlotLayout gives the width without the 9 pixels between tabs. For a 40 pixel tab,
        // fraction 0.25 is 12 pixels past the start and 0.75 is 36. The callers run UpdateLayout
        // first so that the slots match the current tabs.
        const auto [start, width] = strip.SlotLayout(slot);
        return start + static_cast<int>((width + 9) * fraction);
    }

    CountingTabset strip;
    QStringList log;
    bool allowChange = true;
    bool allowClose = true;
};

TEST_F(Strip, AnEmptyStripIgnoresClicksAndHidesItsScroller)
{
    strip.SetShowScroller(ssAuto);
    strip.show();
    strip.UpdateLayout();
    EXPECT_EQ(strip.VisibleTabs(), 0);
    // isHidden reads the scroller's own hidden state, so the answer does not depend on whether its
    // parent is on screen.
    EXPECT_TRUE(strip.Scroller()->isHidden());
    mouse(QEvent::MouseButtonPress, QPoint(20, 10));
    mouse(QEvent::MouseButtonRelease, QPoint(20, 10), Qt::NoButton);
    EXPECT_EQ(strip.TabIndex(), -1);
    EXPECT_EQ(strip.TabAtPoint(20, 10), -1);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(Strip, AddAppendsAndSelectsPositionZero)
{
    strip.TabItems()->Add();
    EXPECT_EQ(events(), "change 0, click 0");
    EXPECT_EQ(strip.DisplayText(0), "TabSheet1");
    strip.TabItems()->Add();
    EXPECT_EQ(events(), "");  // position 0 is already selected
    EXPECT_EQ(strip.DisplayText(1), "TabSheet2");
    strip.SetTabIndex(1);
    events();
    strip.TabItems()->Add();
    // Adding goes back to position 0 even when another tab was selected, and OnChange is asked
    // first.
    EXPECT_EQ(events(), "change 0, click 0");
    EXPECT_EQ(strip.TabIndex(), 0);
    EXPECT_EQ(order(), "TabSheet1 TabSheet2 TabSheet3");
    // Without handlers the same happens silently.
    TvelmTabset silent;
    silent.TabItems()->Add();
    EXPECT_EQ(silent.TabIndex(), 0);
}

TEST_F(Strip, HidingAndShowingTabs)
{
    // None of the expected events contains a "change": hiding the selected tab moves the selection
    // without asking OnChange, and only the click reports it.
    const struct {
        QString hide;        // caption of the tab hidden
        int selectBefore;    // TabIndex before hiding
        QString order;       // display order after
        QString selected;    // the selected caption after
        QString events;
    } cases[] = {
        {"B", 1, "A C D", "C", "click 1"},   // the selected tab: the following one shows
        {"D", 3, "A B C", "C", "click 2"},   // the selected last tab: the new last one
        {"A", 2, "B C D", "C", ""},          // before the selected tab: the same tab stays selected
        {"D", 1, "A B C", "B", ""},          // after it: nothing changes
    };
    for (const auto& c : cases) {
        strip.TabItems()->Clear();
        addTabs({"A", "B", "C", "D"});
        strip.SetTabIndex(c.selectBefore);
        log.clear();
        // Searches the item list, which still holds hidden tabs. Its index is not a display
        // position.
        for (int i = 0; i < strip.TabItems()->Count(); ++i)
            if (strip.TabItems()->Items(i)->Caption() == c.hide)
                strip.TabItems()->Items(i)->SetVisible(false);
        EXPECT_EQ(order(), c.order) << c.hide.toStdString();
        EXPECT_EQ(selected(), c.selected) << c.hide.toStdString();
        EXPECT_EQ(events(), c.events) << c.hide.toStdString();
    }
    // Showing a hidden tab appends it at the end.
    strip.TabItems()->Items(3)->SetVisible(true);
    EXPECT_EQ(order(), "A B C D");
    // A tab shown again does not get its old place back: "A" was first and ends up last.
    strip.TabItems()->Items(0)->SetVisible(false);
    strip.TabItems()->Items(0)->SetVisible(true);
    EXPECT_EQ(order(), "B C D A");
}

TEST_F(Strip, HidingTheOnlyTabLeavesNoSelection)
{
    addTabs({"A"});
    strip.TabItems()->Items(0)->SetVisible(false);
    EXPECT_EQ(strip.TabIndex(), -1);
    // The selection is already cleared when OnClick runs, hence -1.
    EXPECT_EQ(events(), "click -1");
}

TEST_F(Strip, OutOfRangeSelectionSelectsTheLastTabAfterAsking)
{
    addTabs({"A", "B", "C"});
    // The first value moves the selection from 0 to 2. The other two find position 2 already
    // selected and still raise both events, unlike adding a tab while position 0 is selected.
    for (const int value : {-5, 10, -5}) {
        strip.SetTabIndex(value);
        EXPECT_EQ(strip.TabIndex(), 2) << value;
        EXPECT_EQ(events(), "change 2, click 2") << value;
    }
    allowChange = false;
    strip.SetTabIndex(0);
    EXPECT_EQ(strip.TabIndex(), 2);
    EXPECT_EQ(events(), "change 0");
}

TEST_F(Strip, ClosingTheSelectedTab)
{
    addTabs({"A", "B", "C"});
    strip.CloseSelectedTab();  // position 0: the last tab is selected first
    EXPECT_EQ(events(), "canclose 0, change 2, click 2, close 0");
    EXPECT_EQ(order(), "B C");
    EXPECT_EQ(selected(), "C");

    allowClose = false;
    strip.CloseSelectedTab();
    // "C" is at display position 1 by now, yet the handler receives 2, the place "C" had when the
    // tabs were added. The index given to OnCanClose is therefore not a display position.
    EXPECT_EQ(events(), "canclose 2");
    EXPECT_EQ(order(), "B C");

    allowClose = true;
    strip.SetTabIndex(0);
    strip.CloseSelectedTab();  // "B" at 0 of two: "C" is selected
    strip.CloseSelectedTab();  // the only tab
    EXPECT_EQ(strip.TabCount(), 0);
    EXPECT_EQ(strip.TabIndex(), -1);
}

TEST_F(Strip, DroppingTheSelectedTabOnAnotherMovesIt)
{
    strip.show();
    // A drop in the first half of a tab goes before it, in the second half after it. Moving "A"
    // from 0 to before "C" in slot 2 ends at 1, because taking "A" out shifts "B" and "C" down.
    // Moving backwards has no such shift: before slot 0 gives 0, after it gives 1.
    const struct {
        QString start;
        int selectedPosition;
        int targetSlot;
        double fraction;  // where in the target's pitch the drop lands
        QString order;
        QString events;
    } cases[] = {
        {"A B C D", 0, 2, 0.25, "B A C D", "click 0, change 0, click 1, moved 0 1"},
        {"A B C D", 0, 2, 0.75, "B C A D", "click 0, change 0, click 2, moved 0 2"},
        {"B C A D", 2, 0, 0.25, "A B C D", "click 2, change 2, click 0, moved 2 0"},
        {"B C A D", 2, 0, 0.75, "B A C D", "click 2, change 2, click 1, moved 2 1"},
        {"A B C D", 1, 1, 0.5, "A B C D", ""},  // on the selected tab itself
    };
    for (const auto& c : cases) {
        strip.TabItems()->Clear();
        addTabs(c.start.split(' '));
        strip.SetTabIndex(c.selectedPosition);
        // alongIn needs the slots of the tabs just added, not those of the previous case.
        strip.UpdateLayout();
        log.clear();
        strip.DragDrop(&strip, alongIn(c.targetSlot, c.fraction), 10);
        EXPECT_EQ(order(), c.order) << c.start.toStdString() << " " << c.targetSlot;
        EXPECT_EQ(events(), c.events) << c.start.toStdString() << " " << c.targetSlot;
    }
    // Four tabs end at 3 + 4 * 49 = 199, so 390 lies well past the last one.
    strip.DragDrop(&strip, 390, 10);  // outside every tab
    EXPECT_EQ(events(), "");
}

TEST_F(Strip, DestroyingATabRenumbersTheOthersAndKeepsTheSelection)
{
    addTabs({"A", "B", "C"});
    strip.SetTabIndex(2);
    log.clear();
    strip.TabItems()->Delete(0);
    EXPECT_EQ(order(), "B C");
    EXPECT_EQ(selected(), "C");
    // TabMap turns a display position into an item index. Had the items not been renumbered after
    // the deletion, these would still be 1 and 2.
    EXPECT_EQ(strip.TabMap(0), 0);
    EXPECT_EQ(strip.TabMap(1), 1);
    EXPECT_EQ(events(), "");
    strip.TabItems()->Delete(1);  // the selected tab
    EXPECT_EQ(selected(), "B");
    // As with hiding, OnChange is not asked when the selected tab is destroyed.
    EXPECT_EQ(events(), "click 0");
}

TEST_F(Strip, StyleAndPositionSettersFollowTheirRules)
{
    strip.TabMargin()->SetTopMargin(0);
    strip.SetTabPosition(pRight);
    EXPECT_EQ(strip.Scroller()->ScrollPosition(), spVertical);
    EXPECT_EQ(strip.TabMargin()->TopMargin(), 0);
    strip.SetTabStyle(tsDotNet);  // on a vertical strip with no top margin
    // The style raises the margin from 0 to 2; the change to a vertical position alone left it at
    // 0.
    EXPECT_EQ(strip.TabMargin()->TopMargin(), 2);
    strip.SetTabPosition(pBottom);
    EXPECT_EQ(strip.Scroller()->ScrollPosition(), spHorizontal);

    TTabMargin other(nullptr);
    other.Assign(*strip.TabMargin());
    EXPECT_EQ(other.TopMargin(), 2);
    strip.SetBackgroundColor(RGBColor(1, 2, 3));
    EXPECT_EQ(strip.Scroller()->Color(), RGBColor(1, 2, 3));
    strip.SetTabOverlap(40);
    // Overlap is capped at 15.
    EXPECT_EQ(strip.TabOverlap(), 15);
}

TEST_F(Strip, MoveToChecksItsPosition)
{
    addTabs({"A", "B", "C"});
    // Moving a tab to the position it already has is reported as false, not as an error.
    EXPECT_FALSE(strip.TabItems()->Items(1)->MoveTo(1));
    try {
        strip.TabItems()->Items(1)->MoveTo(3);
        // Reached only if MoveTo did not throw. The try block is used because the message is
        // checked as well as the type.
        ADD_FAILURE() << "no error";
    } catch (const ETabSetError& e) {
        EXPECT_STREQ(e.what(), "Invalid Index");
    }
    EXPECT_EQ(order(), "A B C");
    EXPECT_TRUE(strip.TabItems()->Items(2)->MoveTo(0));
    EXPECT_EQ(order(), "C A B");
    EXPECT_EQ(selected(), "A");  // the insertion before it moved the selection along
}

TEST_F(Strip, ScrollerLimitsAndVisibility)
{
    strip.show();
    const struct {
        TShowScroller show;
        int tabs;
        int overlap;
        int visible;
        bool scroller;
    } cases[] = {
        // Start 3, limit 400; each tab needs 49.
        {ssAuto, 8, 0, 8, false},   // 3 + 8 * 49 = 395 fits
        {ssAuto, 9, 0, 7, true},    // 9 do not: limit 400 - 24 = 376 takes 7
        {ssAuto, 9, 2, 7, true},    // 374 still takes 7
        {ssAlways, 8, 0, 7, true},  // 24 always kept free: 376
        {ssAlways, 2, 15, 2, true},
    };
    for (const auto& c : cases) {
        strip.TabItems()->Clear();
        strip.SetShowScroller(c.show);
        strip.SetTabOverlap(c.overlap);
        QStringList captions;
        for (int i = 0; i < c.tabs; ++i)
            captions << QStringLiteral("T%1").arg(i);
        addTabs(captions);
        strip.UpdateLayout();
        EXPECT_EQ(strip.VisibleTabs(), c.visible) << c.tabs << " " << c.show;
        EXPECT_EQ(!strip.Scroller()->isHidden(), c.scroller) << c.tabs << " " << c.show;
        if (c.scroller) {
            // The scroller's range is the number of tabs that do not fit: 9 - 7 = 2, and 0 when
            // both of two tabs fit under ssAlways.
            EXPECT_EQ(strip.Scroller()->Max(), c.tabs - c.visible);
            EXPECT_EQ(strip.Scroller()->x(), 400 - 24 - 2);
        }
    }
}

TEST_F(Strip, SelectionScrollsTheStripAndWideningScrollsBack)
{
    strip.SetShowScroller(ssAuto);
    strip.show();
    QStringList captions;
    for (int i = 0; i < 12; ++i)
        captions << QStringLiteral("T%1").arg(i);
    addTabs(captions);
    strip.UpdateLayout();
    EXPECT_EQ(strip.VisibleTabs(), 7);
    strip.SetTabIndex(10);  // beyond the last displayed: it becomes the last one
    strip.UpdateLayout();
    EXPECT_EQ(strip.FirstIndex() + strip.VisibleTabs() - 1, 10);
    // With 7 tabs visible, showing 10 as the last one means starting at 10 - 7 + 1 = 4.
    EXPECT_EQ(strip.FirstIndex(), 4);
    strip.SetTabIndex(2);  // before FirstIndex: it becomes the first one
    EXPECT_EQ(strip.FirstIndex(), 2);

    // The scroller steps FirstIndex without changing the selection.
    strip.UpdateLayout();
    strip.Scroller()->SetPosition(3);
    EXPECT_EQ(strip.FirstIndex(), 3);
    // The selected tab is now scrolled out of view, which is allowed when the user scrolls.
    EXPECT_EQ(strip.TabIndex(), 2);

    // All twelve tabs need 3 + 12 * 49 = 591 pixels, so at 700 nothing has to be scrolled away and
    // the first tab returns.
    strip.resize(700, 21);
    QApplication::processEvents();
    EXPECT_EQ(strip.FirstIndex(), 0);
}

TEST_F(Strip, ASelectedTabWiderThanTheStripIsTheFirstOneShown)
{
    strip.OnMeasureTab = nullptr;
    strip.SetShowScroller(ssAuto);
    strip.resize(120, 21);
    strip.show();
    addTabs({"&Message", "All &Related Links (12) and a long tail", "Bro&wser"});
    strip.UpdateLayout();
    strip.SetTabIndex(1);
    strip.UpdateLayout();
    EXPECT_EQ(strip.FirstIndex(), 1);
    strip.SetTabIndex(2);
    // Only a bound is checked, because the widths here depend on the font: the selected tab must
    // not lie before the first one shown.
    EXPECT_LE(strip.FirstIndex(), 2);
}

TEST_F(Strip, OneLetterCaptionsGiveEqualTabs)
{
    strip.OnMeasureTab = nullptr;
    // "&B" counts as one letter because the ampersand only marks the accelerator. "i" and "W"
    // would normally differ in width, and "AB" is the contrast.
    addTabs({"A", "&B", "i", "W", "AB"});
    const int width = strip.GetTabWidth(0);
    for (int p = 1; p < 4; ++p)
        EXPECT_EQ(strip.GetTabWidth(p), width) << p;
    EXPECT_NE(strip.GetTabWidth(4), width);
}

TEST_F(Strip, HoverRepaintsOnlyWithAHoverColourAndOnChange)
{
    addTabs({"A", "B", "C"});
    strip.show();
    // Lets the paints caused by showing the strip finish, so they are not counted as hover
    // repaints.
    QApplication::processEvents();
    const int before = strip.paints;
    // With a start of 3 and a pitch of 49 these points fall on tabs 0, 0, 1 and 2, so the pointer
    // does cross tab borders.
    for (const int x : {20, 30, 70, 120})
        mouse(QEvent::MouseMove, QPoint(x, 10), Qt::NoButton);
    QApplication::processEvents();
    EXPECT_EQ(strip.paints, before);
    EXPECT_EQ(strip.HoverIndex(), -1);

    strip.TabHoverColor = RGBColor(255, 255, 0);
    mouse(QEvent::MouseMove, QPoint(20, 10), Qt::NoButton);
    EXPECT_EQ(strip.HoverIndex(), 0);
    QApplication::processEvents();
    const int hovered = strip.paints;
    EXPECT_GT(hovered, before);
    mouse(QEvent::MouseMove, QPoint(30, 10), Qt::NoButton);  // the same tab
    QApplication::processEvents();
    EXPECT_EQ(strip.paints, hovered);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&strip, &leave);
    EXPECT_EQ(strip.HoverIndex(), -1);
}

TEST_F(Strip, TheAcceleratorWorksOnlyWhileTheStripCanTakeTheFocus)
{
    QWidget window;
    strip.setParent(&window);
    addTabs({"&Details", "&Notes", "Links"});
    EXPECT_FALSE(strip.DialogChar('n'));  // the window is not shown
    window.show();
    EXPECT_TRUE(strip.DialogChar('n'));
    EXPECT_EQ(strip.TabIndex(), 1);
    EXPECT_EQ(events(), "change 1, click 1");
    EXPECT_TRUE(strip.DialogChar('N'));  // already selected: taken, nothing raised
    EXPECT_EQ(events(), "");
    // "Links" has no ampersand, so its first letter is not an accelerator.
    EXPECT_FALSE(strip.DialogChar('l'));
    // Disabling the window also disables the strip inside it.
    window.setEnabled(false);
    EXPECT_FALSE(strip.DialogChar('d'));
    EXPECT_EQ(strip.TabIndex(), 1);
    // The strip is a member of the fixture, not a heap object. It must leave the window before the
    // window is destroyed, since a QWidget deletes its children.
    strip.setParent(nullptr);
}

TEST_F(Strip, ATabHeightTheMetricsRefuseKeepsTheOldValue)
{
    EXPECT_THROW(strip.SetTabHeight(0), ETabSetError);
    // The setter throws without leaving a half-made change: both the height and the extent derived
    // from it keep 20.
    EXPECT_EQ(strip.TabHeight(), 20);
    EXPECT_EQ(strip.TabExtent(), 20);
    strip.SetTabHeight(22);
    EXPECT_EQ(strip.TabExtent(), 22);
}

TEST_F(Strip, ClickCloseAndDragThroughTheMouse)
{
    strip.show();
    addTabs({"A", "B", "C"});
    strip.UpdateLayout();
    mouse(QEvent::MouseButtonPress, QPoint(alongIn(1, 0.5), 10));
    mouse(QEvent::MouseButtonRelease, QPoint(alongIn(1, 0.5), 10), Qt::NoButton);
    EXPECT_EQ(events(), "change 1, click 1");

    // The close button of the selected tab.
    strip.TabItems()->Items(1)->SetShowClose(true);
    EXPECT_EQ(strip.DisplayText(1), "B      ");
    strip.UpdateLayout();
    const auto [start, width] = strip.SlotLayout(1);
    // Five pixels inside the slot's left and top margins, which is on the button.
    const QPoint onClose(start + strip.TabMargin()->LeftMargin() + 5, strip.TabMargin()->TopMargin() + 5);
    EXPECT_TRUE(strip.IsOnTabCloseButton(1, onClose.x(), onClose.y()));
    mouse(QEvent::MouseButtonPress, onClose);
    mouse(QEvent::MouseButtonRelease, onClose, Qt::NoButton);
    // Closing from position 1 selects the tab before it, whereas hiding a selected middle tab
    // selects the one after it. The press on the button adds no click entry of its own.
    EXPECT_EQ(events(), "canclose 1, change 0, click 0, close 1");
    EXPECT_EQ(order(), "A C");

    // A drag starts after 6 pixels with TabRearrange.
    strip.UpdateLayout();
    mouse(QEvent::MouseButtonPress, QPoint(alongIn(1, 0.5), 10));
    mouse(QEvent::MouseMove, QPoint(alongIn(1, 0.5) + 3, 10));
    mouse(QEvent::MouseButtonRelease, QPoint(alongIn(1, 0.5) + 3, 10), Qt::NoButton);
    EXPECT_EQ(strip.dragStarts, 0);
    strip.TabRearrange = true;
    mouse(QEvent::MouseButtonPress, QPoint(alongIn(1, 0.5), 10));
    mouse(QEvent::MouseMove, QPoint(alongIn(1, 0.5) + 3, 10));
    EXPECT_EQ(strip.dragStarts, 0);
    // The distance counts from the press, not from the previous move: this step is only 3 pixels,
    // but the total reaches 6.
    mouse(QEvent::MouseMove, QPoint(alongIn(1, 0.5) + 6, 10));
    EXPECT_EQ(strip.dragStarts, 1);
}

TEST_F(Strip, ScreenshotOfAStripWithMoreTabsThanFit)
{
    strip.OnMeasureTab = nullptr;
    strip.SetShowScroller(ssAuto);
    strip.SetTabOverlap(2);
    strip.resize(420, 22);
    strip.show();
    QStringList captions;
    for (const char* name : {"&General", "Details", "Notes", "Links", "Attachments", "History", "Reminders",
                             "Sharing", "Custom"})
        captions << QString::fromLatin1(name);
    addTabs(captions);
    strip.SetTabIndex(2);
    QApplication::processEvents();
    // The picture is saved for a person to look at and is not compared with anything. The test
    // itself checks only that saving works and that the tabs overflow.
    const QImage shot = strip.grab().toImage();
    QDir().mkpath(ZT_BINARY_DIR "/screenshots");
    ASSERT_TRUE(shot.save(ZT_BINARY_DIR "/screenshots/tabset-layout.png"));
    EXPECT_FALSE(strip.Scroller()->isHidden());
    EXPECT_LT(strip.VisibleTabs(), strip.TabCount());
}

}  // namespace
