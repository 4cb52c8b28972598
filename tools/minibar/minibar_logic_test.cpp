// The MiniBar's plain logic, headless: definitions and their fall-back, hit
// testing, button states, the composed bitmap under auto-hide, fading and
// tint, the positions, the bubble hints and the exit check's order.
#include "tools/minibar/exit_check.h"
#include "tools/minibar/minibar_logic.h"

#include "testing/support/scoped_environment.h"
#include "foundation/folders/folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using minibar::TvFormObj;

// A program folder and a data folder of their own.
class MiniBarFolders : public ::testing::Test {
protected:
    // QFile does not create missing folders, so both trees are made here before a test writes into
    // them. The program folder set here is emptied again in TearDown, so a later test does not
    // start with a path into a temporary folder that is gone.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(dir.path() + "/prog/System/MiniBar");
        QDir().mkpath(dir.path() + "/home");
        environment.Set("ZENTAVO_HOME", (dir.path() + "/home").toStdString());
        SetProgramFolder(dir.path() + "/prog");
    }
    void TearDown() override { SetProgramFolder(QString()); }
    // Writes bytes below the temporary folder and returns the full path. The local QFile closes
    // when it goes out of scope, so the content is complete before the caller loads it. The parent
    // folder must exist already.
    QString write(const QString& relative, const QByteArray& bytes)
    {
        const QString path = dir.path() + "/" + relative;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QTemporaryDir dir;
    ScopedEnvironment environment;
};

// Builds the text of one button with CR LF line ends. It carries no command: a loaded button gets
// its command through its name, which is why a test can expect command 17 from the name sbHome
// alone.
QByteArray button(const char* name, int left, int top, int width, int height)
{
    return QByteArray("  object ") + name + ": oButton\r\n    Left = " + QByteArray::number(left) +
           "\r\n    Top = " + QByteArray::number(top) + "\r\n    Width = " + QByteArray::number(width) +
           "\r\n    Height = " + QByteArray::number(height) + "\r\n    Hint = 'Title|Text'\r\n  end\r\n";
}

// Wraps button texts in the bar's outer object. They go in unchanged between the size lines and
// the closing end, so each must be a complete object block; an empty array gives a bar without
// buttons.
QByteArray bar(int width, int height, const QByteArray& buttons)
{
    return "object MiniBarWin: mbDef\r\n\tMiniBarWidth = " + QByteArray::number(width) +
           "\r\n\tMiniBarHeight = " + QByteArray::number(height) + "\r\n" + buttons + "end\r\n";
}

TEST_F(MiniBarFolders, AMissingDefinitionFallsBackToTheDefaultInEitherLetterCase)
{
    // The requested gone.mbd does not exist, so the size 300 x 40 can come from this lower-case
    // file alone; with no definition found the bar would be 750 x 30.
    write("prog/System/MiniBar/default.mbd", bar(300, 40, button("sbHome", 10, 5, 20, 20)));
    TMiniBarLogic logic;
    logic.Options.DefinitionFile = dir.path() + "/prog/System/MiniBar/gone.mbd";
    logic.LoadBarDefinition();
    EXPECT_EQ(logic.BarWidth(), 300);
    EXPECT_EQ(logic.BarHeight(), 40);
    ASSERT_EQ(logic.Buttons().size(), 1u);
    EXPECT_EQ(logic.Buttons()[0].Command, 17u);
    // The option is rewritten to the file that was found, so whoever reads Options after the load
    // sees the path in use and not the missing one.
    EXPECT_TRUE(logic.Options.DefinitionFile.endsWith("/prog/System/MiniBar/default.mbd"));
}

TEST_F(MiniBarFolders, WithoutAnyDefinitionTheBarIsEmptyAndOfTheDefaultSize)
{
    TMiniBarLogic logic;
    logic.Options.DefinitionFile = dir.path() + "/nowhere.mbd";
    logic.LoadBarDefinition();
    EXPECT_EQ(logic.BarWidth(), 750);
    EXPECT_EQ(logic.BarHeight(), 30);
    EXPECT_TRUE(logic.Buttons().empty());
    logic.BuildPicture({});
    // Rendering works without buttons or images and still makes all four state rows: 4 x 30 = 120
    // pixels high.
    EXPECT_EQ(logic.Picture.size(), QSize(750, 120));
}

TEST_F(MiniBarFolders, ThePictureFileStyleTakesThePngAndRendersWhenItIsMissing)
{
    const QString file = write("prog/System/MiniBar/x.mbd", bar(100, 20, QByteArray()));
    TMiniBarLogic logic;
    logic.Options.DefinitionFile = file;
    logic.Options.PictureStyle = 0;
    logic.LoadBarDefinition();
    logic.BuildPicture({});
    EXPECT_EQ(logic.Picture.size(), QSize(100, 80));  // rendered: no minibar.png
    // At 120 pixels the file is wider than the definition's 100, so the size tells a loaded
    // picture from a rendered one, and PictureWidth is shown to follow the picture. The alpha of
    // 128 must survive saving and loading.
    QImage png(120, 80, QImage::Format_ARGB32);
    png.fill(qRgba(10, 20, 30, 128));
    ASSERT_TRUE(png.save(dir.path() + "/prog/System/MiniBar/minibar.png"));
    logic.BuildPicture({});
    EXPECT_EQ(logic.Picture.size(), QSize(120, 80));
    EXPECT_EQ(qAlpha(logic.Picture.pixel(5, 5)), 128);
    EXPECT_EQ(logic.PictureWidth(), 120);
}

// Makes a bar in memory, without a definition file. Picture stays null, so a test that looks at
// pixels must call BuildPicture or set Picture first. UpdateEnabled is not called either, so
// buttons that need a database start disabled.
TMiniBarLogic barWith(std::vector<TvFormObj> buttons, int width = 200, int height = 30)
{
    TMiniBarLogic logic;
    logic.Definition.Bar.Width = width;
    logic.Definition.Bar.Height = height;
    // The name table fills in what at() leaves out, such as the command that belongs to the name.
    // It has to run before the vector is moved into the definition, because the moved-from vector
    // can no longer be relied on to hold the buttons.
    for (TvFormObj& b : buttons)
        minibar::ApplyNameTable(minibar::TNameTable::MiniBar, b);
    logic.Definition.Buttons = std::move(buttons);
    return logic;
}

// Makes a button from a name and a rectangle alone. It is not ready for state or release checks
// until barWith has applied the name table to it.
TvFormObj at(const char* name, int left, int top = 0, int width = 10, int height = 10)
{
    TvFormObj b;
    b.Name = QString::fromLatin1(name);
    b.Left = left;
    b.Top = top;
    b.Width = width;
    b.Height = height;
    return b;
}

TEST(TMiniBarLogic, HitTestingIncludesLeftAndTopEdgesAndExcludesRightAndBottom)
{
    // The button covers x 10 to 29 and y 5 to 14: left 10 plus width 20 gives 30, the first column
    // outside.
    const TvFormObj b = at("sbHome", 10, 5, 20, 10);
    const struct {
        QPoint point;
        bool inside;
    } cases[] = {{{10, 5}, true}, {{29, 14}, true}, {{30, 5}, false}, {{10, 15}, false}, {{9, 5}, false},
                 {{10, 4}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(TMiniBarLogic::InButton(b, c.point), c.inside) << c.point.x() << "," << c.point.y();
    // The window covers x 100 to 139 and y 50 to 69. Grown by 5 pixels it covers 95 to 144 and 45
    // to 74, so (144, 74) is the last near point and x 145 or 94 is already outside.
    const QRect window(100, 50, 40, 20);
    EXPECT_TRUE(IsPointOverRect(window, {100, 50}));
    EXPECT_FALSE(IsPointOverRect(window, {140, 50}));
    EXPECT_TRUE(IsPointNearRect(window, {95, 45}));
    EXPECT_TRUE(IsPointNearRect(window, {144, 74}));
    EXPECT_FALSE(IsPointNearRect(window, {145, 50}));
    EXPECT_FALSE(IsPointNearRect(window, {94, 60}));
}

TEST(TMiniBarLogic, DatabaseButtonsFollowTheOpenDatabaseTheUserAndTheSectionRight)
{
    TMiniBarLogic logic = barWith({at("sbCalendar", 0), at("sbContacts", 20), at("sbSettings", 40),
                                   at("sbURLsMenu", 60), at("sbHome", 80), at("sbMove", 100)});
    // Joins the states in button order into one string, so a single comparison covers the whole
    // bar. It holds logic by reference and therefore reads the state as it is at each call.
    auto states = [&] {
        QStringList s;
        for (const TvFormObj& b : logic.Buttons())
            s << TMiniBarLogic::ButtonState(b);
        return s.join(' ');
    };
    EXPECT_EQ(states(), "disabled disabled disabled disabled normal disabled");
    // Permission 1 is the section number of the calendar's command, so this stands for a user with
    // the calendar right and no other.
    const auto calendarOnly = [](int permission) { return permission == 1; };
    // An open database is not enough: with nobody signed in the states stay as they were at the
    // start.
    logic.UpdateEnabled(true, false, calendarOnly);
    EXPECT_EQ(states(), "disabled disabled disabled disabled normal disabled");
    logic.UpdateEnabled(true, true, calendarOnly);
    // The settings button follows the open database and the signed-in user but asks for no section
    // right, so it is enabled here and again under permission 7. The home button needs none of the
    // conditions, and sbMove stays disabled throughout.
    EXPECT_EQ(states(), "normal disabled normal disabled normal disabled");
    logic.UpdateEnabled(true, true, [](int permission) { return permission == 7; });
    EXPECT_EQ(states(), "disabled disabled normal normal normal disabled");
    // Enabling is worked out anew on each call, so closing the database disables the buttons again
    // although the user is still signed in and holds the right.
    logic.UpdateEnabled(false, true, calendarOnly);
    EXPECT_EQ(states(), "disabled disabled disabled disabled normal disabled");
}

TEST(TMiniBarLogic, OnlyTheHotEnabledPressedButtonRunsAndOnlyWhenItIsAnOrdinaryButton)
{
    // The buttons lie 20 pixels apart and are 10 wide, so x 5, 25, 45 and 65 each hit exactly one
    // of them. The calendar is disabled from the start because UpdateEnabled is not called here.
    TMiniBarLogic logic = barWith({at("sbHome", 0), at("sbTitle", 20), at("sbCalendar", 40), at("sbMenu1", 60)});
    // Press and release on one button.
    logic.UpdateHot(QPoint(5, 5));
    ASSERT_TRUE(logic.Press({5, 5}));
    EXPECT_EQ(TMiniBarLogic::ButtonState(logic.Buttons()[0]), "pressed");
    const TvFormObj* taken = logic.Release();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->Name, "sbHome");
    // Release clears Pressed but leaves Hot alone, so the button under the resting cursor falls
    // back to hot, not to normal.
    EXPECT_EQ(TMiniBarLogic::ButtonState(logic.Buttons()[0]), "hot");
    // Pressed on one, released over another.
    ASSERT_TRUE(logic.Press({5, 5}));
    // The move takes Hot from sbHome and gives it to sbMenu1, while Pressed stays with sbHome. No
    // button has both flags at the release, so nothing is taken.
    logic.UpdateHot(QPoint(65, 5));
    EXPECT_EQ(logic.Release(), nullptr);
    // A disabled button is not pressed: the window drags instead.
    logic.UpdateHot(QPoint(45, 5));
    EXPECT_FALSE(logic.Press({45, 5}));
    EXPECT_EQ(logic.Release(), nullptr);
    // The title turns hot and pressed but runs nothing.
    logic.UpdateHot(QPoint(25, 5));
    EXPECT_EQ(TMiniBarLogic::ButtonState(logic.Buttons()[1]), "hot");
    // Press answers true for the title, so the window does not start a drag, yet the release gives
    // null because the title's Kind is not 0.
    ASSERT_TRUE(logic.Press({25, 5}));
    EXPECT_EQ(logic.Release(), nullptr);
    // The hint comes from the last hot, enabled button.
    logic.UpdateHot(QPoint(65, 5));
    ASSERT_NE(logic.HintButton(), nullptr);
    EXPECT_EQ(logic.HintButton()->Name, "sbMenu1");
    logic.UpdateHot(std::nullopt);
    EXPECT_EQ(logic.HintButton(), nullptr);
}

TEST(TMiniBarLogic, AutoHideAndFadingAsOneTable)
{
    const struct {
        int width, height;
        bool autoHide, fade, near, over;
        QSize size;
        int alpha;
    } cases[] = {
        {200, 30, true, false, false, false, {200, 3}, 255},   // horizontal bar away from the cursor
        {30, 200, true, false, false, false, {3, 200}, 255},   // vertical bar
        {40, 40, true, false, false, false, {3, 40}, 255},     // height = width counts as vertical
        {200, 30, true, false, true, false, {200, 30}, 255},   // cursor within 5 pixels
        {200, 30, false, true, false, false, {200, 30}, 32},   // fading away from the bar
        {200, 30, false, true, true, false, {200, 30}, 32},    // the margin does not apply to fading
        {200, 30, false, true, true, true, {200, 30}, 255},    // over the bar
        {200, 30, false, false, false, false, {200, 30}, 255}, // neither
    };
    // WindowSize takes the near flag and Compose the over flag, in the order the window needs
    // them: the size is settled first and the bitmap is then composed to it. The alpha is read at
    // the middle pixel, for the horizontal strip at (100, 1), so the probe point exists even in a
    // bitmap 3 pixels high.
    for (const auto& c : cases) {
        TMiniBarLogic logic = barWith({}, c.width, c.height);
        logic.Options.AutoHide = c.autoHide;
        logic.Options.FadeIfMouseOut = c.fade;
        logic.BuildPicture({});
        const QSize size = logic.WindowSize(c.near);
        EXPECT_EQ(size, c.size) << c.width << "x" << c.height;
        const QImage composed = logic.Compose(size, c.over);
        EXPECT_EQ(composed.size(), c.size);
        EXPECT_EQ(qAlpha(composed.pixel(size.width() / 2, size.height() / 2)), c.alpha)
            << c.width << "x" << c.height << " fade " << c.fade;
    }
}

TEST(TMiniBarLogic, TheComposedBitmapCopiesStateRowsAndTints)
{
    TMiniBarLogic logic = barWith({at("sbHome", 10, 5, 20, 20), at("sbCalendar", 40, 5, 20, 20)}, 100, 30);
    logic.Options.AutoHide = false;
    // A picture whose rows are told apart by their colour.
    logic.Picture = QImage(100, 120, QImage::Format_ARGB32);
    // The red values 40, 80, 120 and 160 stand for rows 1 to 4, so one red value read from the
    // composed bitmap tells which row a pixel was copied from.
    for (int row = 0; row < 4; ++row)
        for (int y = row * 30; y < row * 30 + 30; ++y)
            for (int x = 0; x < 100; ++x)
                logic.Picture.setPixel(x, y, qRgb(40 * (row + 1), 200, 100 + row));
    logic.UpdateHot(QPoint(15, 10));
    QImage composed = logic.Compose({100, 30}, true);
    EXPECT_EQ(qRed(composed.pixel(15, 10)), 80);   // hot home: row 2
    EXPECT_EQ(qRed(composed.pixel(45, 10)), 160);  // disabled calendar: row 4
    EXPECT_EQ(qRed(composed.pixel(5, 10)), 40);    // bar: row 1
    // Hot is still set from the earlier UpdateHot, so the button now carries both flags; the
    // pressed row must win over the hot one.
    logic.Press({15, 10});
    composed = logic.Compose({100, 30}, true);
    EXPECT_EQ(qRed(composed.pixel(15, 10)), 120);  // pressed: row 3
    // Tint 0xFF808080 halves each channel and keeps the alpha.
    logic.Options.Tint = 0xFF808080;
    composed = logic.Compose({100, 30}, true);
    // Each channel is multiplied by 128/255: red 40 gives 20, green 200 gives 100 and blue 100
    // gives 50. The tint's alpha of 255 leaves the pixel's alpha at 255.
    EXPECT_EQ(composed.pixel(5, 10), qRgba(20, 100, 50, 255));
    // Below 6 pixels the states are not drawn.
    logic.Options.Tint = 0;
    composed = logic.Compose({100, 5}, true);
    EXPECT_EQ(qRed(composed.pixel(45, 4)), 40);
}

TEST(TMiniBarLogic, TheSevenPositionsOnAWorkArea)
{
    const QRect workArea(0, 0, 1920, 1040);
    const QSize size(750, 30);
    // The free space is 1920 - 750 = 1170 across and 1040 - 30 = 1010 down. Right and bottom use
    // all of it, the centres half: 585 and 505.
    const QPoint expected[] = {{0, 0}, {585, 0}, {1170, 0}, {0, 1010}, {585, 1010}, {1170, 1010}, {585, 505}};
    const char* captions[] = {"Top, Left",    "Top, Center",    "Top, Right",    "Bottom, Left",
                              "Bottom, Center", "Bottom, Right", "Center, Center"};
    for (int tag = 0; tag < 7; ++tag) {
        EXPECT_EQ(BarPosition(tag, workArea, size), expected[tag]) << tag;
        EXPECT_EQ(BarPositionCaption(tag), captions[tag]);
    }
}

TEST(TMiniBarLogic, AStoredPositionNoScreenShowsGivesWayToTheTopCentre)
{
    const QRect workArea(0, 0, 1920, 1040);
    TMiniBarOptions options;
    EXPECT_EQ(StoredOrDefaultPosition(options, {750, 30}, workArea, {workArea}), QPoint(585, 0));
    options.Left = 100;
    options.Top = 200;
    EXPECT_EQ(StoredOrDefaultPosition(options, {750, 30}, workArea, {workArea}), QPoint(100, 200));
    // Only the bar's top-left corner is tested against the screens. (5000, 200) lies on no screen
    // at first, but inside the second one below, which covers x 4000 to 5919.
    options.Left = 5000;
    EXPECT_EQ(StoredOrDefaultPosition(options, {750, 30}, workArea, {workArea}), QPoint(585, 0));
    EXPECT_EQ(StoredOrDefaultPosition(options, {750, 30}, workArea, {workArea, QRect(4000, 0, 1920, 1080)}),
              QPoint(5000, 200));
}

TEST(TMiniBarLogic, BubbleHintsSplitAtTheBarAndWrapAtFiftyColumns)
{
    EXPECT_EQ(MakeBubbleHint("Home").Title, "Home");
    EXPECT_EQ(MakeBubbleHint("Home").Text, "");
    // The hint is split at the first bar only; a second one belongs to the text and is kept.
    const TBubbleHint hint = MakeBubbleHint("Calendar|Shows the calendar|with bars");
    EXPECT_EQ(hint.Title, "Calendar");
    EXPECT_EQ(hint.Text, "Shows the calendar|with bars");
    const QString longText = "Shows the calendar of the current database with every appointment of the day";
    const QString wrapped = WrapHintText(longText);
    const QStringList lines = wrapped.split("\r\n");
    // The text has 76 characters and cannot fit into one line of 50.
    ASSERT_GE(lines.size(), 2);
    for (const QString& line : lines)
        EXPECT_LE(line.size(), 50) << line.toStdString();
    // Wrapping inserts line breaks and removes nothing: the blank stays at the end of the line it
    // closes, so joining the lines without a separator restores the text.
    EXPECT_EQ(lines.join(""), longText);
    EXPECT_TRUE(lines[0].endsWith(' '));
    // A break may follow a hyphen or a full stop as well.
    EXPECT_EQ(WrapHintText("aaaa-bbbb", 5), "aaaa-\r\nbbbb");
    EXPECT_EQ(WrapHintText("aaaa.bbbb", 5), "aaaa.\r\nbbbb");
    EXPECT_EQ(WrapHintText("abcdefgh", 5), "abcdefgh");  // nowhere to break
}

TEST(TMiniBarLogic, TheBalloonGoesBelowOrAboveAndToTheSideThatHasRoom)
{
    // The limit for going below is 1040 - 100 = 940. A bar top of 0 is under it, one of 1010 is
    // not. Sideways, x 100 is less than the balloon's width of 300 and extends right, x 900
    // extends left. The four results are 3 below right, 2 below left, 1 above right and 0 above
    // left.
    const QSize balloon(300, 100);
    // Bar at the top: below the anchor.
    EXPECT_EQ(PlaceBubbleHint({100, 30}, 0, 1040, balloon).Placement, 3);
    EXPECT_EQ(PlaceBubbleHint({100, 30}, 0, 1040, balloon).Point, QPoint(100, 30));
    EXPECT_EQ(PlaceBubbleHint({900, 30}, 0, 1040, balloon).Placement, 2);
    // Bar at the bottom: above the point 20 pixels over the anchor.
    EXPECT_EQ(PlaceBubbleHint({100, 1040}, 1010, 1040, balloon).Placement, 1);
    EXPECT_EQ(PlaceBubbleHint({900, 1040}, 1010, 1040, balloon).Point, QPoint(900, 1020));
    EXPECT_EQ(PlaceBubbleHint({900, 1040}, 1010, 1040, balloon).Placement, 0);
}

TEST(TMiniBarLogic, CommandsShowTheirSections)
{
    // Section numbers do not simply follow the command numbers: 11 gives 9, 17 gives 0 and 19
    // gives 10. Since 0 is a real section, a caller must test for -1 to find commands without one.
    const std::pair<uint32_t, int> cases[] = {{4, 1},  {5, 2},  {6, 3},   {7, 4},   {8, 5},  {9, 6},  {10, 7},
                                              {11, 9}, {17, 0}, {18, 11}, {19, 10}, {41, 12}, {42, 13}, {1, -1},
                                              {12, -1}, {13, -1}, {14, -1}, {20, -1}};
    for (const auto& [command, section] : cases)
        EXPECT_EQ(SectionOfCommand(command), section) << command;
}

TEST_F(MiniBarFolders, OptionsRoundTripThroughTheSettingsFile)
{
    const QString file = dir.path() + "/home/ZentavoSettings.ini";
    TMiniBarOptions options;
    options.Tint = 0xFF808080;
    options.PictureStyle = 0;
    options.BubbleHints = false;
    options.FadeIfMouseOut = true;
    options.AutoHide = false;
    options.DefinitionFile = "/x/Blue Bar.mbd";
    options.AlertDisplayTime = 9000;
    // The position is written from the last argument, not from options.Top and options.Left, which
    // are still empty here. They are filled in after the load so that the comparison of whole
    // structures, alert keys included, can succeed.
    SaveMiniBarOptions(file, options, true, {12, 34});
    TMiniBarOptions read;
    LoadMiniBarOptions(file, true, read);
    options.Left = 12;
    options.Top = 34;
    EXPECT_EQ(read, options);
    TMiniBarOptions withoutPosition;
    // The file does hold a position now, so the empty Top proves that the flag, not a missing key,
    // kept it from being read.
    LoadMiniBarOptions(file, false, withoutPosition);
    EXPECT_FALSE(withoutPosition.Top.has_value());
    // A display time below 5 is raised to 5.
    options.AlertDisplayTime = 2;
    SaveMiniBarOptions(file, options, false, {});
    LoadMiniBarOptions(file, true, read);
    EXPECT_EQ(read.AlertDisplayTime, 5);
}

TEST(RunExitCheck, AskesEveryQuestionBeforeWritingAnythingAndStopsAtTheFirstRefusal)
{
    const char* const questions[] = {"confirm", "editors", "sections", "explorer"};
    // Round -1 lets all questions pass; rounds 0 to 3 make the question of that index refuse. The
    // list done is new in each round, so it records one run of the check in call order.
    for (int refusing = -1; refusing < 4; ++refusing) {
        QStringList done;
        TExitSteps steps;
        auto question = [&](int index) {
            // The index is captured by value because the returned function runs after question()
            // has ended and its parameter is gone. The other names live in the test body and may
            // be captured by reference.
            return [&, index] {
                done << questions[index];
                return index != refusing;
            };
        };
        steps.Confirm = question(0);
        steps.CloseEditors = question(1);
        steps.CloseSectionWindows = question(2);
        steps.CloseExplorer = question(3);
        steps.EmptyTrash = [&] { done << "trash"; };
        steps.SaveSettings = [&] { done << "settings"; };
        steps.SaveDatabaseState = [&] { done << "state"; };
        steps.SaveBarSettings = [&] { done << "bar"; };
        const bool allowed = RunExitCheck(steps);
        EXPECT_EQ(allowed, refusing < 0);
        // With no refusal the order of the writing steps counts as well. With a refusal the list
        // ends at the refusing question: for index 2 it holds three entries, confirm, editors and
        // sections, and no writing step.
        if (refusing < 0)
            EXPECT_EQ(done.join(' '), "confirm editors sections explorer trash settings state bar");
        else
            EXPECT_EQ(done.size(), refusing + 1) << done.join(' ').toStdString();
    }
}

}  // namespace
