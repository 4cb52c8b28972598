// The Expression Calculator window offscreen: its texts and shape, the
// calculation by button, by Enter and while typing, Put and Last Result
// after a result and after an error, the Insert menu, Clear and Copy, the
// settings read back by Python's configparser and by a second window, and
// the window as a picture with a result and with an error.
#include "tools/desktop/calculator/quick_calc_form.h"

#include "foundation/controls/palette.h"
#include "foundation/controls/panel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives a real calculator window through clicks, key presses and menu actions, and checks its
// fields, its settings file and its pixels. The fixture gives each test a temporary folder of its
// own, so a window starts with defaults unless the test writes the file or opens a second window
// on it. makeForm returns a shown, active window; destroying it while it is visible saves its
// settings, which some tests depend on. warningPixels tells an error from a result by colour.
class QuickCalcForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running without a folder.
        ASSERT_TRUE(dir.isValid());
        settings = dir.path() + "/ZentavoSettings.ini";
    }
    std::unique_ptr<TQuickCalcForm> makeForm()
    {
        auto form = std::make_unique<TQuickCalcForm>(settings);
        form->show();
        // QApplication::focusWidget() is null while no window is active, so the focus checks need
        // this activation and the wait after it.
        QApplication::setActiveWindow(form.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        return form;
    }
    QAction* menuEntry(TQuickCalcForm& Form, const QString& Text)
    {
        // The text must match in full, mnemonics included. A miss is recorded as a failure and
        // gives null.
        for (QAction* action : Form.InsertMenu->actions())
            if (action->text() == Text)
                return action;
        ADD_FAILURE() << "no menu entry " << Text.toStdString();
        return nullptr;
    }
    // The pixels of the result field drawn in the error colour (red by
    // default), smoothed edges of the letters included.
    int warningPixels(TQuickCalcForm& Form, const QImage& Picture)
    {
        // The thresholds below are made for pure red; this check fails first if the theme's
        // warning colour changes.
        EXPECT_EQ(ToQColor(ThemePalette.Warning), QColor(255, 0, 0));
        // The picture shows the whole form, so the field's rectangle is mapped into the form's
        // coordinates.
        const QRect field(Form.edResult->mapTo(&Form, QPoint(0, 0)), Form.edResult->size());
        int count = 0;
        // The inset of two pixels keeps the field's frame out of the count.
        for (int y = field.top() + 2; y < field.bottom() - 2; ++y)
            for (int x = field.left() + 2; x < field.right() - 2; ++x) {
                const QColor pixel = Picture.pixelColor(x, y);
                // Adds 1 for a match. Pure red (255, 0, 0) counts and so does a blend such as
                // (255, 100, 100); black fails on red, and white fails on green and blue.
                count += pixel.red() > 180 && pixel.green() < 120 && pixel.blue() < 120;
            }
        return count;
    }
    QTemporaryDir dir;
    QString settings;
};

TEST_F(QuickCalcForm, ShowsItsTextsAndShape)
{
    auto form = makeForm();
    EXPECT_EQ(form->windowTitle(), "Expression Calculator");
    EXPECT_EQ(form->HeaderTitle->text(), "Calculate");
    EXPECT_EQ(form->HeaderText->text(),
              "E&nter the expression to calculate:  eg: (1+4)/sin(90)    or simple expression:  1+2+3");
    EXPECT_EQ(form->CalculateGroup->title(), " &Calculate ");
    EXPECT_EQ(form->ResultGroup->title(), " &Result: ");
    EXPECT_EQ(form->cbImmediate->text(), "I&mmediate calculation while editing");
    EXPECT_FALSE(form->cbImmediate->isChecked());
    EXPECT_EQ(form->btnCalculate->toolTip(), "Calculate Expression");
    EXPECT_EQ(form->btnClear->toolTip(), "Clear Expression");
    EXPECT_EQ(form->btnPut->toolTip(), "Put Result into Expression");
    EXPECT_EQ(form->btnCopy->toolTip(), "Copy result to clipboard");
    EXPECT_EQ(form->btnClose->text(), "Clos&e");
    EXPECT_TRUE(form->edResult->isReadOnly());
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form->minimumWidth(), 450);
    // Equal limits prove that the height is fixed.
    EXPECT_EQ(form->minimumHeight(), form->maximumHeight());
    EXPECT_GE(form->width(), 450);
    EXPECT_EQ(QApplication::focusWidget(), form->edSource);

    QStringList menu;
    // Separators are left out so that the last three texts are the fixed entries below the
    // functions.
    for (QAction* action : form->InsertMenu->actions())
        if (!action->isSeparator())
            menu << action->text();
    EXPECT_EQ(menu.first(), "Functions:");
    EXPECT_FALSE(form->InsertMenu->actions().first()->isEnabled());
    EXPECT_TRUE(menu.contains("sin()"));
    EXPECT_TRUE(menu.contains("min(,)"));
    EXPECT_EQ(menu.mid(menu.size() - 3), (QStringList{"pi", "Last Result", "Cancel"}));
    // The tooltip shows that the menu's entry text leads back to the parser's description.
    EXPECT_EQ(menuEntry(*form, "sqrt()")->toolTip(), "Square root");
}

// Each failed Put is checked against an expression that would visibly change if the error text
// were put there.
TEST_F(QuickCalcForm, CalculatesAndPutsOnlyResults)
{
    auto form = makeForm();
    form->edSource->setText("1+2+3");
    form->btnCalculate->click();
    EXPECT_EQ(form->edResult->text(), "6");
    EXPECT_FALSE(form->ErrorMark());
    form->edSource->setText("1/0");
    form->btnCalculate->click();
    EXPECT_EQ(form->edResult->text(), "Division by zero.");
    EXPECT_TRUE(form->ErrorMark());
    form->btnPut->click();
    EXPECT_EQ(form->edSource->text(), "1/0");
    // The menu is not opened in this test, so aboutToShow has not greyed the entry; PutResult's
    // own check is what keeps "1/0".
    menuEntry(*form, "Last Result")->trigger();
    EXPECT_EQ(form->edSource->text(), "1/0");

    form->edSource->setText("2^10");
    form->btnCalculate->click();
    form->btnPut->click();
    EXPECT_EQ(form->edSource->text(), "1024");
    // "x" is not calculated, since immediate calculation is off, so the last result is still 1024.
    form->edSource->setText("x");
    menuEntry(*form, "Last Result")->trigger();
    EXPECT_EQ(form->edSource->text(), "1024");
}

// Keys are sent one by one, so the expression passes through incomplete states: "1+" is an error
// and "1+2" gives 3.
TEST_F(QuickCalcForm, ImmediateCalculationFollowsTheTyping)
{
    auto form = makeForm();
    form->cbImmediate->click();
    QTest::keyClicks(form->edSource, "1+");
    EXPECT_EQ(form->edResult->text(), "The expression ends where a value is expected.");
    EXPECT_TRUE(form->ErrorMark());
    QTest::keyClicks(form->edSource, "2");
    EXPECT_EQ(form->edResult->text(), "3");
    EXPECT_FALSE(form->ErrorMark());
    // Without it, typing leaves the result alone.
    form->cbImmediate->click();
    // The expression is now "1+20"; a calculation would show 21, so the 3 proves that none ran.
    QTest::keyClicks(form->edSource, "0");
    EXPECT_EQ(form->edResult->text(), "3");
}

// Inserting does not recalculate here, so the clipboard gets the value of "2* pi" although the
// expression has since grown to "2* pi sqrt()".
TEST_F(QuickCalcForm, TheInsertMenuClearAndCopy)
{
    auto form = makeForm();
    form->edSource->setText("2*");
    menuEntry(*form, "pi")->trigger();
    EXPECT_EQ(form->edSource->text(), "2* pi");
    form->btnCalculate->click();
    EXPECT_EQ(form->edResult->text(), "6.28318530717959");
    menuEntry(*form, "sqrt()")->trigger();
    EXPECT_EQ(form->edSource->text(), "2* pi sqrt()");
    // Cancel must leave the expression as it is.
    menuEntry(*form, "Cancel")->trigger();
    EXPECT_EQ(form->edSource->text(), "2* pi sqrt()");
    form->btnCopy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "6.28318530717959");
    form->btnClear->click();
    EXPECT_EQ(form->edSource->text(), "");
    EXPECT_EQ(QApplication::focusWidget(), form->edSource);
}

TEST_F(QuickCalcForm, WorksFromTheKeyboard)
{
    auto form = makeForm();
    // Enter in the expression calculates.
    QTest::keyClicks(form->edSource, "(1+4)/sin(90)");
    // 90 is read as degrees, so the sum is 5 divided by 1.
    QTest::keyClick(form->edSource, Qt::Key_Return);
    EXPECT_EQ(form->edResult->text(), "5");
    // Enter must not close the dialog.
    EXPECT_TRUE(form->isVisible());
    // Alt+P puts the result into the expression.
    // The key presses the button as a click shown on screen, which lands a
    // moment later.
    QTest::keyClick(form->edSource, Qt::Key_P, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->edSource->text() == "5"; }))
        << form->edSource->text().toStdString();
    // "Clea&r" shares Alt+R with the group " &Result: ": the key moves the
    // focus between them, and Space presses the button once it has it.
    for (int press = 0; press < 3 && QApplication::focusWidget() != form->btnClear; ++press)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::AltModifier);
    // Fatal, because Space on another widget would make the following checks meaningless. The loop
    // before it gives up after three presses.
    ASSERT_EQ(QApplication::focusWidget(), form->btnClear);
    QTest::keyClick(form->btnClear, Qt::Key_Space);
    EXPECT_EQ(form->edSource->text(), "");
    // Alt+M turns immediate calculation on; typing then shows the value.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_M, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->cbImmediate->isChecked(); }));
    // Alt+N belongs to the header text, whose buddy is edSource.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), form->edSource);
    QTest::keyClicks(form->edSource, "2*21");
    EXPECT_EQ(form->edResult->text(), "42");
    // Escape closes the window.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
}

// The inner block destroys the first window before the file is read, so what follows comes from
// the file alone.
TEST_F(QuickCalcForm, PlaceAndWidthSurviveClosingAndOpeningAgain)
{
    QPoint place;
    {
        auto form = makeForm();
        form->move(70, 90);
        form->resize(610, form->height());
        // The place is read back instead of assuming 70 and 90, because the platform may put the
        // window elsewhere.
        place = form->pos();
        form->btnClose->click();
        EXPECT_FALSE(form->isVisible());
    }
    QProcess python;
    // Python serves as an independent reader of the file. With the window at 70, 90 it prints "90
    // 70 610 0": top, left, width and the maximized flag.
    python.start("/usr/bin/python3", {"-c",
                                      "import configparser,sys\n"
                                      "c=configparser.ConfigParser(interpolation=None)\n"
                                      "c.optionxform=str\n"
                                      "c.read(sys.argv[1],encoding='utf-8')\n"
                                      "s=c['QuickCalcForm']\n"
                                      "print(s['Top'],s['Left'],s['Width'],s['Maximized'])\n",
                                      settings});
    // Allows 30 seconds for the interpreter to start and finish.
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
              QString("%1 %2 610 0").arg(place.y()).arg(place.x()))
        << python.readAllStandardError().toStdString();

    auto form = makeForm();
    EXPECT_EQ(form->pos(), place);
    EXPECT_EQ(form->width(), 610);
}

TEST_F(QuickCalcForm, AWindowOpenWhenTheProgramEndsKeepsItsWidth)
{
    // The temporary window dies at the end of this statement while still visible, so its
    // destructor saves the width. The height of 100 has no effect on a window of fixed height.
    makeForm()->resize(700, 100);
    EXPECT_EQ(makeForm()->width(), 700);
}

TEST_F(QuickCalcForm, AStoredWidthBelowTheMinimumIsWidened)
{
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Written by hand before a window exists, because the window itself cannot become narrow
    // enough to save 100.
    file.write("[QuickCalcForm]\nTop=10\nLeft=10\nWidth=100\nMaximized=0\n");
    file.close();
    auto form = makeForm();
    EXPECT_EQ(form->width(), 450);
}

TEST_F(QuickCalcForm, TheWindowAsAPictureWithAResultAndWithAnError)
{
    auto form = makeForm();
    // QImage::save does not create folders, so the target has to exist first.
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    form->edSource->setText("(1+4)/sin(90)");
    form->btnCalculate->click();
    // Lets pending paint and layout events run before the picture is taken.
    QApplication::processEvents();
    const QImage result = form->grab().toImage();
    EXPECT_TRUE(result.save(QStringLiteral(ZT_BINARY_DIR "/screenshots/expression-calculator.png")));
    // The header panel in the window colour less 16.
    const QPoint headerCorner = form->PanelHeader->mapTo(form.get(), QPoint(2, 2));
    // The mask drops the alpha byte, so just the colours are compared.
    EXPECT_EQ(result.pixelColor(headerCorner).rgb() & 0xFFFFFF,
              ToQColor(ShiftColor(ThemePalette.Window, -16)).rgb() & 0xFFFFFF);
    // The result in the tooltip colours: dark text on the tooltip colour,
    // none of it in the error colour.
    const QRect field(form->edResult->mapTo(form.get(), QPoint(0, 0)), form->edResult->size());
    // The short result "5" stands at the left, so a point six pixels inside the right edge shows
    // bare background.
    EXPECT_EQ(result.pixel(field.right() - 6, field.center().y()) & 0xFFFFFF,
              ToQColor(ThemePalette.InfoBk).rgb() & 0xFFFFFF);
    // Counts dark pixels in the first 40 columns, where the digit is drawn; more than five prove
    // that text is there.
    int dark = 0;
    for (int y = field.top() + 2; y < field.bottom() - 2; ++y)
        for (int x = field.left() + 2; x < field.left() + 40; ++x)
            dark += qGray(result.pixel(x, y)) < 110;
    EXPECT_GT(dark, 5);
    EXPECT_EQ(warningPixels(*form, result), 0);

    form->edSource->setText("1/0");
    form->btnCalculate->click();
    QApplication::processEvents();
    const QImage error = form->grab().toImage();
    EXPECT_TRUE(error.save(QStringLiteral(ZT_BINARY_DIR "/screenshots/expression-calculator-error.png")));
    // The message has many letters, so well over a handful of pixels must be in the warning
    // colour.
    EXPECT_GT(warningPixels(*form, error), 20);
}

}  // namespace
