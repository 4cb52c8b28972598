// The gray toolbar theme: registration, the colour and size rules, pixel
// probes of toolbars, menu bar, menus and status bar, and screenshots.
#include "foundation/controls/graytheme/gray_theme.h"

#include "foundation/controls/graytheme/gray_theme_rules.h"
#include "foundation/controls/graytheme/skinned_controls.h"
#include "foundation/themes/theme_registry.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QStyleOption>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <vector>

#include <cmath>

namespace {

// Tests the gray theme at three levels: the rule functions on tables of states, single menu items
// drawn through the style into images, and whole windows grabbed as pictures and probed pixel by
// pixel. The fixture installs and selects the theme once, then puts the system base colour back
// after each test, because the palette is a global that the tests share. A window test builds its
// window, lets the events run with settle, forces hover or pressed states by hand and then grabs.
// Expected colours are worked out from ThemePalette after the base colour is set, so a probe and
// its expectation use the same palette.
QRgb rgbOf(TColor color) { return ToQColor(color).rgb(); }

// Compares red, green and blue one by one and ignores alpha. The tolerance takes up rounding in
// gradients and alpha blending, where an exact match would depend on how the painter rounds.
void expectNear(QRgb actual, QRgb expected, int tolerance, const std::string& what)
{
    EXPECT_LE(std::abs(qRed(actual) - qRed(expected)), tolerance) << what;
    EXPECT_LE(std::abs(qGreen(actual) - qGreen(expected)), tolerance) << what;
    EXPECT_LE(std::abs(qBlue(actual) - qBlue(expected)), tolerance) << what;
}

// Handling one event can post others, as showing a window leads to layout and then painting, so
// one round may not be enough before a grab.
void settle()
{
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
}

class GrayTheme : public ::testing::Test {
protected:
    // Runs once for the suite, since the style is application-wide. The fatal assertion stops here
    // if the theme cannot be selected, before pixels of another style are probed.
    static void SetUpTestSuite()
    {
        InstallVelmGrayTheme();
        ASSERT_TRUE(SelectTheme(kVelmGrayThemeName));
    }
    // Without this a test that sets a dark base would leave it to the next one;
    // ToolbarButtonsShowNoFrameAtRestADitherWhenHotAndInfoBkWhenChecked, for one, sets no base of
    // its own.
    void TearDown() override { SetThemeBaseColor(clBtnFace); }
};

TEST_F(GrayTheme, RegistrationRefusesASecondVelmGrayAndAnEmptyName)
{
    for (const auto& [name, message] : {std::pair<QString, const char*>{"VelmGray", "Theme VelmGray is already registered"},
                                        std::pair<QString, const char*>{"", "Cannot register theme"}}) {
        // The registration has to throw: ADD_FAILURE is reached only when it returns normally, and
        // an exception of another type would fail the test as uncaught.
        try {
            RegisterTheme(name, [] { return new TTBXVelmGrayTheme; });
            ADD_FAILURE() << message;
        } catch (const EThemeError& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
    // Selecting an unknown name must leave the very same style object in place, so the pointers
    // are compared and not just the names.
    QStyle* style = QApplication::style();
    EXPECT_FALSE(SelectTheme("NoSuchTheme"));
    EXPECT_EQ(QApplication::style(), style);
    EXPECT_EQ(style->objectName(), "VelmGray");
    InstallVelmGrayTheme();  // a second installation registers nothing
}

TEST_F(GrayTheme, ItemTextColours)
{
    // The lightness of this base is about 95, below the limit of 100, so the dark entries apply:
    // BtnShadow (22,42,72), GrayText (155,155,155), HighlightText black and MenuText white. The
    // branches for disabled and hovered items thus give colours that can be told apart.
    SetThemeBaseColor(RGBColor(70, 90, 120));
    const TThemePalette& p = ThemePalette;
    using V = TGrayViewKind;
    using H = TGrayHover;
    // The expected colours are copied out of the palette when the table is built, so the base
    // colour has to be set before it. The state fields are in the order view, toolbar style,
    // enabled, hover, application active.
    const struct {
        TGrayItemState state;
        TColor expected;
        const char* what;
    } cases[] = {
        {{V::PopupMenu, false, false, H::Keyboard, true}, p.BtnShadow, "disabled menu item, keyboard hover"},
        {{V::PopupMenu, false, false, H::Mouse, true}, p.GrayText, "disabled menu item, mouse hover"},
        {{V::Toolbar, true, false, H::Keyboard, true}, p.GrayText, "disabled toolbar item"},
        {{V::PopupMenu, false, true, H::Mouse, true}, p.HighlightText, "hovered menu item"},
        {{V::PopupMenu, false, true, H::None, true}, p.MenuText, "menu item"},
        {{V::MenuBar, false, true, H::None, false}, p.GrayText, "menu-bar item, inactive application"},
        {{V::MenuBar, false, true, H::None, true}, p.MenuText, "menu-bar item, active application"},
        {{V::MenuBar, true, true, H::Mouse, false}, p.HighlightText, "hovered menu-bar item"},
        {{V::Toolbar, true, true, H::None, true}, p.BtnText, "toolbar item"},
        {{V::Toolbar, true, true, H::Mouse, true}, p.BtnText, "hovered toolbar item"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GrayItemTextColor(c.state), c.expected) << c.what;
}

TEST_F(GrayTheme, ViewBackgroundsAndBorders)
{
    SetThemeBaseColor(RGBColor(70, 90, 120));
    // The popup backgrounds are read from SharedThemeColors, so the copy is renewed after the base
    // change and before the table is checked.
    SetUpGrayThemeColors();
    using V = TGrayViewKind;
    // The three figures are the border when docked, floating with a fixed frame, and floating and
    // resizable. Popup rows repeat one figure because floating does not affect them; a tool window
    // goes 0, 3, 4. With this base Menu equals BtnFace, (70,90,120), while Window is 32 lighter
    // per channel, (102,122,152).
    const struct {
        V view;
        TColor background;
        int border, floating, resizable;
    } cases[] = {
        {V::PopupMenu, ThemePalette.Menu, 3, 3, 3},     {V::ChevronPopup, ThemePalette.Menu, 3, 3, 3},
        {V::ListPopup, ThemePalette.Window, 2, 2, 2},   {V::EditPopup, ThemePalette.Window, 3, 3, 3},
        {V::Toolbar, ThemePalette.BtnFace, 2, 3, 4},    {V::MenuBar, ThemePalette.BtnFace, 0, 3, 4},
        {V::DockPanel, ThemePalette.BtnFace, 2, 3, 4},  {V::ToolWindow, ThemePalette.BtnFace, 0, 3, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GrayViewBackgroundColor(c.view), c.background) << static_cast<int>(c.view);
        EXPECT_EQ(GrayViewBorderSize(c.view, false, false), c.border) << static_cast<int>(c.view);
        EXPECT_EQ(GrayViewBorderSize(c.view, true, false), c.floating) << static_cast<int>(c.view);
        EXPECT_EQ(GrayViewBorderSize(c.view, true, true), c.resizable) << static_cast<int>(c.view);
    }
    EXPECT_EQ(SharedThemeColors.ToolbarColor, ThemePalette.BtnFace);
    EXPECT_EQ(SharedThemeColors.PopupTextColor, ThemePalette.WindowText);
    EXPECT_EQ(GraySoftShadowColor(), BlendColors(ThemePalette.BtnShadow, ThemePalette.BtnFace, 210));
}

// A main window with a toolbar of plain, checked and disabled buttons.
struct ToolbarWindow {
    ToolbarWindow()
    {
        window.resize(420, 160);
        toolbar = window.addToolBar("Main");
        toolbar->setMovable(false);
        toolbar->setIconSize(QSize(16, 16));
        QImage picture(16, 16, QImage::Format_ARGB32);
        // One flat colour with alpha 200 makes the blended result of the disabled icon computable;
        // the test of disabled icons repeats these numbers.
        picture.fill(qRgba(220, 40, 40, 200));
        plain = toolbar->addAction(QIcon(QPixmap::fromImage(picture)), "Plain");
        checked = toolbar->addAction(QIcon(QPixmap::fromImage(picture)), "Checked");
        checked->setCheckable(true);
        checked->setChecked(true);
        disabled = toolbar->addAction(QIcon(QPixmap::fromImage(picture)), "Disabled");
        disabled->setEnabled(false);
        window.statusBar()->showMessage("Ready");
        window.move(300, 300);  // away from the pointer
        window.show();
        // The events of showing must be done before the hover flags are cleared, since an enter
        // event handled later could set them again.
        settle();
        for (QAction* action : {plain, checked, disabled})
            button(action)->setAttribute(Qt::WA_UnderMouse, false);
    }
    // Gives null when the toolbar shows no tool button for the action, for example when the action
    // belongs to another toolbar.
    QToolButton* button(QAction* action) { return qobject_cast<QToolButton*>(toolbar->widgetForAction(action)); }
    // The grab has the toolbar's own coordinates, and the buttons are its direct children, so
    // their geometry() can be used as pixel positions without mapping.
    QImage shot() { return toolbar->grab().toImage(); }

    // The window owns the toolbar and, through it, the actions, so the raw pointers below are
    // valid as long as this struct lives.
    QMainWindow window;
    QToolBar* toolbar;
    QAction* plain;
    QAction* checked;
    QAction* disabled;
};

TEST_F(GrayTheme, ToolbarButtonsShowNoFrameAtRestADitherWhenHotAndInfoBkWhenChecked)
{
    ToolbarWindow w;
    const QRect plain = w.button(w.plain)->geometry();
    QImage image = w.shot();
    const int freeX = w.toolbar->width() - 3;  // no button there
    // The button's edge is compared with a free spot in the same row, not with one fixed colour,
    // because the toolbar background is a vertical gradient.
    for (int y = plain.top(); y <= plain.bottom(); ++y)
        for (int x = plain.left(); x <= plain.right(); ++x)
            if (x == plain.left() || x == plain.right() || y == plain.top() || y == plain.bottom()) {
                ASSERT_EQ(image.pixel(x, y), image.pixel(freeX, y)) << x << "," << y;
            }

    // The style option takes its mouse-over state from this attribute, so setting it makes the
    // button hot without moving the real pointer.
    w.button(w.plain)->setAttribute(Qt::WA_UnderMouse, true);
    image = w.shot();
    const int l = plain.left(), t = plain.top(), r = plain.right(), b = plain.bottom();
    const QRgb outline = rgbOf(ThemePalette.DkShadow3D);
    // The corner is cut by two pixels: the outline starts at l + 2 in the top row, passes through
    // (l + 1, t + 1) and reaches the left edge at t + 2.
    EXPECT_EQ(image.pixel(l + 2, t), outline);
    EXPECT_EQ(image.pixel(l + 1, t + 1), outline);  // the diagonal cut
    EXPECT_EQ(image.pixel(l, t + 2), outline);
    EXPECT_EQ(image.pixel(r - 2, b), outline);
    EXPECT_EQ(image.pixel(l, t), image.pixel(freeX, t));  // the cut corner shows the background
    EXPECT_EQ(image.pixel(l + 1, t), image.pixel(freeX, t));
    const QRgb face = rgbOf(ThemePalette.BtnFace);
    const QRgb light = rgbOf(BlendColors(ThemePalette.BtnHighlight, ThemePalette.BtnFace, 192));
    // Two neighbours inside the frame must be one face and one light pixel. Which comes first
    // depends on where the pattern starts, so both orders are accepted.
    const QRgb a = image.pixel(l + 2, t + 2);
    const QRgb c = image.pixel(l + 3, t + 2);
    EXPECT_NE(a, c);
    EXPECT_TRUE((a == face && c == light) || (a == light && c == face));

    const QRect checked = w.button(w.checked)->geometry();
    EXPECT_EQ(image.pixel(checked.left() + 2, checked.top() + 2), rgbOf(ThemePalette.InfoBk));
    EXPECT_EQ(image.pixel(checked.left() + 2, checked.top()), outline);
}

TEST_F(GrayTheme, ToolbarBackgroundDisabledIconsAndStatusBar)
{
    // Runs once with system colours and once with a base of lightness about 75, which takes the
    // dark entries. For the second, the gradient should go from about (76,86,106) at the top to
    // (44,54,74) at the bottom.
    for (const TColor base : {clBtnFace, RGBColor(60, 70, 90)}) {
        SetThemeBaseColor(base);
        ToolbarWindow w;
        const QImage image = w.shot();
        const int x = w.toolbar->width() - 3;
        const int h = w.toolbar->height();
        EXPECT_EQ(image.pixel(x, 0), rgbOf(ThemePalette.BtnShadow));  // the bound line
        expectNear(image.pixel(x, 1), rgbOf(ShiftColor(ThemePalette.BtnFace, +16)), 3, "toolbar top");
        expectNear(image.pixel(x, h - 2), rgbOf(ShiftColor(ThemePalette.BtnFace, -16)), 3, "toolbar bottom");

        // A disabled picture at alpha 48 over the toolbar background.
        const QRect disabled = w.button(w.disabled)->geometry();
        // The button shows its icon alone, so its centre lies inside the 16-pixel picture. The
        // background is taken from the same row, where the gradient has the same colour.
        const QPoint centre = disabled.center();
        const QRgb background = image.pixel(x, centre.y());
        // The picture's own alpha times the fading: 200/255 * 48/255 is about 0.148. Over a
        // background red of 60 the expected red is 220 * 0.148 + 60 * 0.852, rounded to 84.
        const double alpha = 200.0 / 255.0 * 48.0 / 255.0;
        const QRgb expected = qRgb(static_cast<int>(std::lround(220 * alpha + qRed(background) * (1 - alpha))),
                                   static_cast<int>(std::lround(40 * alpha + qGreen(background) * (1 - alpha))),
                                   static_cast<int>(std::lround(40 * alpha + qBlue(background) * (1 - alpha))));
        expectNear(image.pixel(centre), expected, 1, "disabled icon");

        const QImage status = w.window.statusBar()->grab().toImage();
        EXPECT_EQ(status.pixel(5, 0), rgbOf(ThemePalette.BtnShadow));
        EXPECT_EQ(status.pixel(5, 1), rgbOf(ThemePalette.BtnHighlight));
    }
}

// The menu-bar item drawn straight through the style: a full block in a large
// font shows the text colour.
QImage menuBarItem(QStyle::State state)
{
    // The probe at (30, 20) is the centre of this image, and the 28-pixel block glyph is large
    // enough to cover it, so the pixel shows pure text colour without antialiased edges.
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QStyleOptionMenuItem item;
    item.rect = image.rect();
    item.text = QString(QChar(0x2588));
    item.font = QFont("DejaVu Sans");
    item.font.setPixelSize(28);
    item.menuItemType = QStyleOptionMenuItem::Normal;
    item.state = state;
    QPainter painter(&image);
    // There is no widget here, so the style has to find everything in the option: a missing
    // State_Active stands for an inactive application.
    QApplication::style()->drawControl(QStyle::CE_MenuBarItem, &item, &painter, nullptr);
    return image;
}

TEST_F(GrayTheme, MenuBarItems)
{
    SetThemeBaseColor(RGBColor(70, 90, 120));
    EXPECT_EQ(menuBarItem(QStyle::State_Enabled).pixel(30, 20), rgbOf(ThemePalette.GrayText));
    EXPECT_EQ(menuBarItem(QStyle::State_Enabled | QStyle::State_Active).pixel(30, 20), rgbOf(ThemePalette.MenuText));
    // Pixel (1, 1) lies outside the glyph and shows the fill, which for this dark base is the base
    // plus 100, (170,190,220); the glyph itself is black.
    const QImage hot = menuBarItem(QStyle::State_Enabled | QStyle::State_Active | QStyle::State_Selected);
    EXPECT_EQ(hot.pixel(1, 1), rgbOf(ThemePalette.Highlight));
    EXPECT_EQ(hot.pixel(30, 20), rgbOf(ThemePalette.HighlightText));
}

// A submenu's arrow points right, the way a left-to-right menu opens it: its
// column nearest the edge is the tip (one pixel), the columns before it grow.
TEST_F(GrayTheme, SubmenuArrowsPointRight)
{
    QImage image(200, 24, QImage::Format_RGB32);
    image.fill(Qt::white);
    QStyleOptionMenuItem item;
    item.rect = image.rect();
    item.text = QStringLiteral("More");
    item.menuItemType = QStyleOptionMenuItem::SubMenu;
    item.state = QStyle::State_Enabled;
    {
        // The inner block ends the painter before the image is read.
        QPainter painter(&image);
        QApplication::style()->drawControl(QStyle::CE_MenuItem, &item, &painter, nullptr);
    }
    const QRgb arrow = rgbOf(ThemePalette.MenuText);
    // Counts exact matches with the text colour in one column, so antialiased pixels in between do
    // not add to the height.
    auto height = [&](int x) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            count += image.pixel(x, y) == arrow ? 1 : 0;
        return count;
    };
    // The arrow's columns in the right quarter, read from the right.
    std::vector<int> columns;
    // Reads columns 199 down to 151, which keeps the item's text at the left out of the count, and
    // skips empty columns, so the first entry is the arrow's tip.
    for (int x = image.width() - 1; x > image.width() * 3 / 4; --x)
        if (const int h = height(x); h > 0)
            columns.push_back(h);
    // With three columns or more the growth is checked at least twice; fewer would not tell a
    // triangle from a line.
    ASSERT_GE(columns.size(), 3u);
    EXPECT_EQ(columns.front(), 1);
    for (size_t i = 1; i < columns.size(); ++i)
        EXPECT_GT(columns[i], columns[i - 1]) << i;
}

TEST_F(GrayTheme, ANewBaseColourShowsAtTheNextRepaintWithTheSameStyle)
{
    ToolbarWindow w;
    QMenu menu;
    menu.addAction("First");
    menu.addAction("Second");
    // Menu and toolbar are both on screen before the base changes, so the test covers windows that
    // already exist, not ones made with the new palette.
    menu.popup(QPoint(10, 10));
    settle();
    QStyle* style = QApplication::style();
    const int x = w.toolbar->width() - 3;
    SetThemeBaseColor(RGBColor(30, 110, 60));
    settle();
    EXPECT_EQ(QApplication::style(), style);
    // The base is (30,110,60), so the row under the bound line should be near (46,126,76).
    expectNear(w.shot().pixel(x, 1), rgbOf(ShiftColor(ThemePalette.BtnFace, +16)), 3, "toolbar after");
    const QImage menuShot = menu.grab().toImage();
    EXPECT_EQ(menuShot.pixel(menuShot.width() / 2, menuShot.height() / 2 + 1), rgbOf(ThemePalette.Menu));
    // The frame is BtnShadow mixed with black (colour 0) at a weight of 127. BtnShadow is
    // (0,62,12) here, which gives (0,30,5).
    EXPECT_EQ(menuShot.pixel(0, 5), rgbOf(BlendColors(ThemePalette.BtnShadow, 0, 127)));
    menu.close();
}

// The window of the screenshots.
struct Showcase {
    Showcase()
    {
        window.resize(640, 330);
        QMenu* file = window.menuBar()->addMenu("&File");
        file->addAction("&Open...");
        window.menuBar()->addMenu("&Edit");
        window.menuBar()->addMenu("&View");
        window.menuBar()->addMenu("&Help");

        QImage picture(16, 16, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, so it is cleared before the circle is drawn.
        picture.fill(Qt::transparent);
        {
            QPainter p(&picture);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(QColor(40, 120, 210));
            p.setPen(QColor(20, 60, 120));
            p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        }
        const QIcon icon(QPixmap::fromImage(picture));
        QToolBar* main = window.addToolBar("Main");
        main->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        normal = main->addAction(icon, "Normal");
        hot = main->addAction(icon, "Hot");
        pushed = main->addAction(icon, "Pushed");
        checked = main->addAction(icon, "Checked");
        checked->setCheckable(true);
        checked->setChecked(true);
        QAction* disabled = main->addAction(icon, "Disabled");
        disabled->setEnabled(false);
        main->addSeparator();
        // Made without a parent: addWidget hands it to the toolbar, while its menu and action have
        // the button as parent and go with it.
        auto* split = new QToolButton;
        split->setPopupMode(QToolButton::MenuButtonPopup);
        split->setMenu(new QMenu(split));
        split->setDefaultAction(new QAction(icon, "Split", split));
        split->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        main->addWidget(split);
        window.addToolBarBreak();
        QToolBar* second = window.addToolBar("Segments");
        second->setProperty("transparentItems", true);
        // Counts from 1 because the property's values 1, 2 and 3 mean first, middle and last
        // segment, while 0 is a single button.
        for (int i = 1; i <= 3; ++i) {
            QAction* segment = second->addAction(icon, QStringLiteral("Part %1").arg(i));
            segment->setProperty("CustomPosDrawType", i);
        }
        second->addSeparator();
        auto* edit = new QLineEdit("Find text");
        edit->setFixedWidth(110);
        second->addWidget(edit);
        auto* combo = new QComboBox;
        combo->addItems({"All sections", "Notes"});
        second->addWidget(combo);

        // The controls below are created without a parent; the layouts give them to body or the
        // group box, and setCentralWidget gives body to the window.
        auto* body = new QWidget;
        auto* layout = new QHBoxLayout(body);
        auto* group = new TvelmGroupBox;
        group->setTitle("Options");
        auto* groupLayout = new QVBoxLayout(group);
        auto* check = new TvelmCheckBox;
        check->setText("Checked box");
        check->setChecked(true);
        groupLayout->addWidget(check);
        auto* unchecked = new TvelmCheckBox;
        unchecked->setText("Plain box");
        groupLayout->addWidget(unchecked);
        auto* radio = new TvelmRadioButton;
        radio->setText("Chosen");
        radio->setChecked(true);
        groupLayout->addWidget(radio);
        auto* other = new TvelmRadioButton;
        other->setText("Other");
        groupLayout->addWidget(other);
        layout->addWidget(group);
        auto* right = new QVBoxLayout;
        auto* label = new TvelmLabel;
        label->setText("A skinned label");
        right->addWidget(label);
        auto* button = new TvelmButton;
        button->setText("&Skinned button");
        right->addWidget(button);
        right->addStretch();
        layout->addLayout(right);
        window.setCentralWidget(body);
        window.statusBar()->showMessage("Ready");
        auto* pane = new QLabel("Pane one");
        window.statusBar()->addPermanentWidget(pane);
        window.statusBar()->addPermanentWidget(new QLabel("Pane two"));
        window.statusBar()->setSizeGripEnabled(true);
        window.move(300, 300);

        popup.addAction(icon, "With picture");
        QAction* tick = popup.addAction("Checked item");
        tick->setCheckable(true);
        tick->setChecked(true);
        popup.addAction("Disabled item")->setEnabled(false);
        popup.addSeparator();
        popup.addMenu("Submenu")->addAction("Inner");
        // QMenu shows the text after the tab in the shortcut column; no shortcut is set on the
        // action.
        popup.addAction("Item with shortcut\tCtrl+K");
        window.show();
        settle();
    }

    // Can be called again after a base change: it first recolours the window and the skinned
    // controls, whose Qt palettes hold colours from the time they were last set, then forces the
    // states and takes the picture.
    QImage shot()
    {
        ApplyFormColors(&window);
        RefreshSkinnedControls();
        // This has to be the "Main" toolbar, since hot and pushed belong to it.
        auto* tools = window.findChildren<QToolBar*>().first();
        qobject_cast<QToolButton*>(tools->widgetForAction(hot))->setAttribute(Qt::WA_UnderMouse, true);
        qobject_cast<QToolButton*>(tools->widgetForAction(pushed))->setDown(true);
        popup.popup(window.mapToGlobal(QPoint(400, 170)));
        popup.setActiveAction(popup.actions().first());
        settle();
        QImage image = window.grab().toImage();
        // The popup is a top-level window of its own and does not appear in the window's grab, so
        // it is grabbed separately and painted in at the offset where it was opened.
        QPainter painter(&image);
        painter.drawImage(QPoint(400, 170), popup.grab().toImage());
        painter.end();
        popup.close();
        return image;
    }

    // The action pointers below belong to a toolbar of this window and live as long as it does;
    // the popup is a separate member without a parent.
    QMainWindow window;
    QMenu popup;
    QAction* normal;
    QAction* hot;
    QAction* pushed;
    QAction* checked;
};

TEST_F(GrayTheme, ScreenshotsAtTheSystemAndADarkBaseColour)
{
    Showcase showcase;
    // QImage::save does not create directories, so the path has to exist before the first picture
    // is written.
    QDir().mkpath(ZT_BINARY_DIR "/screenshots");
    ASSERT_TRUE(showcase.shot().save(ZT_BINARY_DIR "/screenshots/graytheme-system.png"));
    // The same window is photographed again, so the second picture also shows whether existing
    // widgets take on the new colours.
    SetThemeBaseColor(RGBColor(48, 54, 66));
    ASSERT_TRUE(showcase.shot().save(ZT_BINARY_DIR "/screenshots/graytheme-dark.png"));
}

}  // namespace
