// The theme menu: the palette's colours, the commands that choose a colour
// or a font, the theme kept per database, the rich-text colour table, Do
// Not Disturb and the calendar's refresh switch, and the menu's screenshot.
#include "app/datamodule/dm.h"
#include "app/datamodule/dm_sections_test_support.h"
#include "app/datamodule/theme_colors.h"
#include "app/datamodule/theme_palette.h"
#include "app/settings/database_state.h"
#include "data/front/velm_db.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/font_dialog.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/python_reference.h"
#include "testing/support/scoped_environment.h"
#include "foundation/folders/folders.h"
#include "foundation/themes/theme_registry.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Gives each test a settings folder of its own and a new Tdm, and counts in applied how often the
// theme reaches the mini bar, so a test can tell one application from none or two.
class ThemeMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        ASSERT_TRUE(dir.isValid());
        // The folder is set before the Tdm is made, so that whatever the module reads while
        // starting comes from the test's folder and not the user's.
        environment.Set("ZENTAVO_HOME", dir.path().toStdString());
        // ThemePalette is shared by the whole process; a colour or font left by an earlier test
        // would otherwise show up in this one.
        ResetThemePalette();
        module = std::make_unique<Tdm>();
        module->MiniBarApplyTheme = [this] { ++applied; };
    }
    void TearDown() override
    {
        // The module goes first, while the palette still holds the test's values; then the shared
        // palette and menu font are put back for the next test.
        module.reset();
        ResetThemePalette();
        SetThemeMenuFont(QFont());
    }
    QTemporaryDir dir;
    ScopedEnvironment environment;
    std::unique_ptr<Tdm> module;
    int applied = 0;
    // Answers message dialogs without a user and keeps their text, so a test can check what would
    // have been shown.
    TScopedDynaMessPresenter quiet{[this](TteDynaMess& Dialog) {
        messages << Dialog.MessageLabel->text();
        return int(mrYesSlot);
    }};
    QStringList messages;
};

// The palette's cells in their RGB form, row by row.
const char* const kCellColours[7][6] = {
    {"#d6e6f5", "#f8f8f8", "#d0c5c1", "#c0d1c0", "#ffff80", "#80ff80"},
    {"#b3ffff", "#ffc1ff", "#ffcece", "#95a3ff", "#ffa579", "#c8d0e0"},
    {"#fff9d7", "#ffebd7", "#eafbd2", "#afe098", "#dee2cd", "#f1eabe"},
    {"#edf0bf", "#fbebc6", "#ea8a6a", "#ffeaea", "#d8edf1", "#b7dee6"},
    {"#d9e3e6", "#c8eff7", "#dffbff", "#b3eaff", "#7dceff", "#b7d3f7"},
    {"#e1d9f4", "#e7c2ef", "#f1ddf4", "#e1d8fe", "#ceffd9", "#eeffce"},
    {"#f2ecff", "#31303a", "#474863", "#564664", "#4a604d", "#60604a"},
};

TEST_F(ThemeMenu, ThePaletteCellsAndTheirThemes)
{
    for (int row = 0; row < 7; ++row)
        for (int column = 0; column < 6; ++column) {
            // The call takes column then row, while kCellColours is indexed row then column.
            const TColor colour = Tdm::velmColorSetGetColorInfo(column, row);
            EXPECT_EQ(ToQColor(colour).name(), QString::fromLatin1(kCellColours[row][column])) << column << "," << row;
            // Choosing it applies it; the last five cells give light text.
            module->ThemeColorPalette->SetColor(colour);
            EXPECT_EQ(ThemePalette.BtnFace, colour);
            EXPECT_EQ(module->Options.MainThemeColor, colour);
            // True for five cells: row 6, columns 1 to 5. Column 0 of that row, #f2ecff, is light
            // and keeps dark text.
            EXPECT_EQ(ThemePalette.DarkTheme, row == 6 && column >= 1) << column << "," << row;
        }
    // 7 rows of 6 cells make 42 choices, so each SetColor applied the theme exactly once.
    EXPECT_EQ(applied, 42);
    // Row 7 and column 6 are the first positions past the grid on either axis.
    EXPECT_EQ(Tdm::velmColorSetGetColorInfo(0, 7), clBtnFace);
    EXPECT_EQ(Tdm::velmColorSetGetColorInfo(6, 0), clBtnFace);
}

TEST_F(ThemeMenu, TheThemeCommandsReapplyEvenWithTheSameColour)
{
    // Kept to show that a colour change alone does not touch the toolbars' font while no menu font
    // is set.
    const QFont before = ThemeMenuFont();
    // An empty menu font name leaves the toolbars' font alone.
    module->ThemeColorPalette->SetColor(0xF8F8F8);
    EXPECT_EQ(ThemeMenuFont(), before);
    ASSERT_EQ(module->ThemeColorPalette->Color(), TColor(0xF8F8F8));

    module->actThemeSetToVelm->trigger();
    EXPECT_EQ(ThemePalette.BtnFace, TColor(0xE0D0C8));
    EXPECT_EQ(module->Options.MainThemeMenuFontName, QStringLiteral("Segoe UI"));
    EXPECT_EQ(ThemeMenuFont().pointSize(), 8);

    module->actThemeSetWindows->trigger();
    ASSERT_EQ(ThemePalette.BtnFace, clBtnFace);
    // The colour is already clBtnFace from the first trigger, so the second one sets an equal
    // colour. The count must still rise by one: the command may have changed the font, and
    // skipping an equal colour would leave that unapplied.
    const int count = applied;
    module->actThemeSetWindows->trigger();
    EXPECT_EQ(applied, count + 1);
    EXPECT_EQ(ThemePalette.MenuFontName, QStringLiteral("MS Shell Dlg 2"));
    EXPECT_EQ(ThemePalette.MenuFontSize, 8);
    EXPECT_EQ(ThemeMenuFont().family(), MapFontFamily(QStringLiteral("MS Shell Dlg 2")));

    // "Other Color..." opens on the base colour; Cancel changes nothing.
    int32_t offered = -1;
    // offered starts at -1 so that a dialog that never ran cannot pass for one that offered the
    // base colour.
    module->RunColorDialog = [&](int32_t& Colour) {
        offered = Colour;
        return false;
    };
    module->actThemeCustom->trigger();
    // BtnFace is the symbolic clBtnFace at this point, and the dialog has to be given the colour
    // it resolves to.
    EXPECT_EQ(TColor(offered), ResolveColor(clBtnFace));
    EXPECT_EQ(applied, count + 1);
    module->RunColorDialog = [](int32_t& Colour) {
        Colour = 0x123456;
        return true;
    };
    module->actThemeCustom->trigger();
    EXPECT_EQ(ThemePalette.BtnFace, TColor(0x123456));
}

TEST_F(ThemeMenu, TheFontDialogsTakeSizesFourToTwelve)
{
    std::vector<int> offered;
    // 14 is above the limit and 3 below it, so both are refused and the dialog comes back; 11 is
    // accepted. That makes three showings, two messages and one theme application.
    std::vector<int> answers{14, 3, 11};
    // The presenter is shared and holds references to this test's local vectors, so the old one is
    // put back as soon as the command returns.
    TFontDialogPresenter old = SetFontDialogPresenter([&](TFontDialog& Dialog) {
        offered.push_back(Dialog.Font.pointSize());
        Dialog.Font = QFont(QStringLiteral("DejaVu Serif"));
        // The push_back above has already counted this showing, hence the - 1: the first showing
        // takes answers[0], which is 14.
        Dialog.Font.setPointSize(answers.at(offered.size() - 1));
        return true;
    });
    const int count = applied;
    module->actChangeBaseFont->trigger();
    SetFontDialogPresenter(old);
    EXPECT_EQ(offered.size(), 3u);
    EXPECT_EQ(offered.front(), 8);
    EXPECT_EQ(messages, (QStringList{"Size must be between 4 and 12 points.", "Size must be between 4 and 12 points."}));
    EXPECT_EQ(ThemePalette.UIFontName, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(ThemePalette.UIFontSize, 11);
    EXPECT_EQ(module->Options.MainThemeFontSize, 11);
    EXPECT_EQ(applied, count + 1);

    // Cancel keeps the menu font as it was.
    old = SetFontDialogPresenter([](TFontDialog&) { return false; });
    module->actChangeMenuFont->trigger();
    SetFontDialogPresenter(old);
    // The dialog opened on the base font because no menu font was set; Cancel must not store that
    // stand-by name.
    EXPECT_TRUE(ThemePalette.MenuFontName.isEmpty());
    EXPECT_EQ(applied, count + 1);
}

TEST_F(ThemeMenu, TheRichTextColourTable)
{
    const std::vector<TNamedColor>& table = module->RichTextColors;
    ASSERT_EQ(table.size(), 255u);
    // From index 40 the entries checked have no name and step through red, green and blue in 0x33
    // steps, blue fastest. Blue moves on every entry, green every 6 and red every 36: 41 is
    // #000033, 46 is #003300 and 76 is #330000. Index 254 is 40 + 5*36 + 5*6 + 4, which gives
    // #ffffcc.
    const struct {
        int index;
        const char* name;
        const char* rgb;
    } cases[] = {{0, "Black", "#000000"}, {20, "Aqua", "#33cccc"}, {39, "White", "#ffffff"},
                 {40, "", "#000000"},     {41, "", "#000033"},     {46, "", "#003300"},
                 {76, "", "#330000"},     {254, "", "#ffffcc"}};
    for (const auto& c : cases) {
        EXPECT_EQ(table[size_t(c.index)].Name, QString::fromLatin1(c.name)) << c.index;
        EXPECT_EQ(ToQColor(table[size_t(c.index)].Color).name(), QString::fromLatin1(c.rgb)) << c.index;
    }
}

TEST_F(ThemeMenu, DoNotDisturbAndTheCalendarRefreshNeedASignedInUser)
{
    // Nobody has signed in, so the update must leave both commands unavailable.
    module->UpdateActions();
    EXPECT_FALSE(module->actDoNotDisturb->isEnabled());
    EXPECT_FALSE(module->actAutoRefreshCalendar->isVisible());
    // A disabled QAction ignores trigger(), so the test enables it by hand to reach the handler.
    module->actDoNotDisturb->setEnabled(true);
    module->actDoNotDisturb->trigger();
    EXPECT_TRUE(module->Options.DoNotDisturb);
    EXPECT_EQ(module->actDoNotDisturb->text(), QStringLiteral("Re-Enable Alarms and Events"));
    EXPECT_EQ(module->actDoNotDisturb->toolTip(), QStringLiteral("Do Not Disturb - Alarms and Events are currently Disabled"));
    // The handler ends in actDoNotDisturbUpdate, which has disabled the action again for want of a
    // signed-in user.
    module->actDoNotDisturb->setEnabled(true);
    module->actDoNotDisturb->trigger();
    EXPECT_FALSE(module->Options.DoNotDisturb);
    EXPECT_EQ(module->actDoNotDisturb->text(), QStringLiteral("Do Not Disturb"));
    // The Tools menu carries the command itself.
    EXPECT_TRUE(module->ToolsSubmenuItem->actions().contains(module->actDoNotDisturb));
}

TEST_F(ThemeMenu, TheMenuWithItsPaletteOpen)
{
    QMenu bar;
    bar.addAction(module->ThemeSubmenuItem->menuAction());
    QMenu& menu = *module->ThemeSubmenuItem;
    // The three empty captions in a row are a separator, the palette grid and another separator.
    const QStringList expected{"Velm Theme", "Reset to Windows Style", "", "", "", "Other Color...",
                               "Change Base Font", "Change Menu and Toolbar Font", "", "Cancel"};
    QStringList captions;
    // The grid sits in the menu as a QWidgetAction; it is written as an empty caption whatever its
    // own text may be.
    for (QAction* action : menu.actions())
        captions << (qobject_cast<QWidgetAction*>(action) ? QString() : action->text());
    EXPECT_EQ(captions, expected);
    // Chosen before the menu opens, so the check on the grid below shows that it picks up the
    // module's current colour.
    module->ThemeColorPalette->SetColor(Tdm::velmColorSetGetColorInfo(5, 1));
    // popup returns at once, where exec would wait for a choice; processEvents then lets the menu
    // lay out and paint before it is searched and grabbed.
    menu.popup(QPoint(40, 40));
    QApplication::processEvents();
    auto* grid = menu.findChild<TThemeColorPalette*>();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->Color(), TColor(0xE0D0C8));
    // A click on a cell of the menu's grid chooses it and closes the menu.
    const QImage shot = menu.grab().toImage();
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    EXPECT_TRUE(shot.save(QStringLiteral(ZT_BINARY_DIR "/screenshots/theme-menu.png")));
    // The picture was taken before the click, since the click closes the menu. CellRect is in the
    // grid's coordinates and the picture in the menu's, hence mapTo. Column 2, row 3 is #ea8a6a in
    // kCellColours.
    const QPoint cell = grid->mapTo(&menu, grid->CellRect(2, 3).center());
    EXPECT_EQ(shot.pixelColor(cell).name(), QStringLiteral("#ea8a6a"));
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->CellRect(2, 3).center());
    EXPECT_EQ(ThemePalette.BtnFace, Tdm::velmColorSetGetColorInfo(2, 3));
    EXPECT_FALSE(menu.isVisible());
}

// Opens File (made from the template when new) as the module's database.
void openDatabase(Tdm& Module, const QString& File)
{
    // Only the first opening makes the file. Opening it again must find the same database, or the
    // colour kept for it could not be tested.
    if (!QFileInfo::exists(File))
        schema::WriteTemplate(File.toStdString());
    Module.SetMainDatabase(File, QString());
    TVelmDB& db = *Module.Zentv;
    db.UseLocalEngine("Zentv");
    db.SetDatabaseFileName(File.toStdString());
    db.SetConnected(true);
    // ASSERT_TRUE returns from the function it stands in, so this helper has to return void; a
    // failure is recorded and the calling test goes on.
    ASSERT_TRUE(Module.OpenTables());
}

// With the switch on, each database comes back with its own colour, and an
// open window follows every change.
TEST_F(ThemeMenu, TheColourKeptPerDatabase)
{
    // The engine has to run before the first database is connected, and it is stopped at the end,
    // after the last CloseDatabase.
    ruv::StartDatabaseEngine();
    module->Options.SaveThemeColorPerDatabase = true;
    module->ApplyThemeSettings();
    QStringList log;
    TRecordingSection window(1, log);
    window.resize(300, 200);
    window.show();
    module->SectionWindows[1] = &window;
    const QString first = dir.path() + QStringLiteral("/first.zt3");
    const QString second = dir.path() + QStringLiteral("/second.zt3");
    // Two colours that cannot be mixed up: #b3ffff from row 1, and #474863 from the last row,
    // which also turns the theme dark.
    const TColor blue = Tdm::velmColorSetGetColorInfo(0, 1);
    const TColor dark = Tdm::velmColorSetGetColorInfo(2, 6);
    // Reads the window's real background 5 pixels in from the lower left corner. Pending events
    // run first so that the repaint has happened.
    const auto face = [&] {
        QApplication::processEvents();
        return window.grab().toImage().pixelColor(5, window.height() - 5);
    };

    openDatabase(*module, first);
    module->ThemeColorPalette->SetColor(blue);
    EXPECT_EQ(face(), ToQColor(blue));
    // The window lives on the test's stack, so its place in the module is emptied before the
    // database closes and filled again after the next one opens.
    module->SectionWindows[1] = nullptr;
    module->CloseDatabase();
    openDatabase(*module, second);
    module->SectionWindows[1] = &window;
    module->ThemeColorPalette->SetColor(dark);
    EXPECT_EQ(face(), ToQColor(dark));
    module->SectionWindows[1] = nullptr;
    module->CloseDatabase();

    // No colour is chosen in this second round. The palette still holds dark from the other
    // database, so blue can only come from what was kept for the first.
    openDatabase(*module, first);
    EXPECT_EQ(ThemePalette.BtnFace, blue);
    module->CloseDatabase();
    openDatabase(*module, second);
    EXPECT_EQ(ThemePalette.BtnFace, dark);
    module->CloseDatabase();
    const QString states = DatabaseStatesFile();
    // Python reads the file independently of the program's own settings code. The value is the
    // colour as a decimal number: #b3ffff is 0xFFFFB3 with blue high, stored as 16777139.
    EXPECT_EQ(PythonIniValue(states.toStdString(), module->DatabaseStateSectionName(first).toStdString(), "MainThemeColor"),
              std::to_string(blue));
    EXPECT_EQ(PythonIniValue(states.toStdString(), module->DatabaseStateSectionName(second).toStdString(), "MainThemeColor"),
              std::to_string(dark));
    ruv::StopDatabaseEngine();
}

}  // namespace
