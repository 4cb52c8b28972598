// The page setup dialog offscreen: margins clamped and switched between
// units, a group's controls following its check box, samples and fonts,
// placeholders inserted at the caret, and what OK writes back.
#include "app/printing/page_setup_form.h"

#include "base/datetime/datetime.h"
#include "foundation/utils/locale_dates.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Drives the dialog through its own widgets and checks what they show and what SaveTo hands back.
// Each test gets a new form, filled in SetUp from default settings and a cream sample background,
// so no test sees another's edits. Tests type, click or call a method, then read labels, samples
// and enabled states at once, which works only while the change handler runs inside the widget's
// signal. Apart from the screenshot, nothing needs the form to be shown.
class PageSetup : public ::testing::Test {
protected:
    void SetUp() override { form.LoadFrom(TPrintPageSettings{}, RGBColor(255, 255, 240)); }
    TPageSetupForm form;
};

TEST_F(PageSetup, CaptionsAndStartValues)
{
    EXPECT_EQ(form.windowTitle(), "Print Page Setup");
    // The 20 comes from a default-constructed TPrintPageSettings, as do the disabled header and
    // the enabled, centered footer checked below.
    for (QLineEdit* edit : {form.RzMultiEdit1, form.RzMultiEdit2, form.RzMultiEdit3, form.RzMultiEdit4})
        EXPECT_EQ(edit->text(), "20");
    for (QLabel* label : {form.Label1, form.Label3, form.Label8, form.Label10})
        EXPECT_EQ(label->text(), "mm");
    EXPECT_TRUE(form.rbMillimeters->isChecked());
    EXPECT_EQ(form.RzCheckBox1->text(), "Print this header on the top of each page");
    EXPECT_FALSE(form.RzCheckBox1->isChecked());
    EXPECT_TRUE(form.RzCheckBox2->isChecked());
    EXPECT_EQ(form.RzMultiEdit6->text(), "Page: [PageNumber] of [PageCount]");
    EXPECT_TRUE(form.RzRadioButton7->isChecked());
    // LoadFrom has to leave the sample expanded: both placeholders of the footer template become 0
    // without an edit by the user.
    EXPECT_EQ(form.RzPanel2->text(), "Page: 0 of 0");
    EXPECT_EQ(form.MMButton8->text(), "&OK");
    EXPECT_EQ(form.MMButton9->text(), "&Cancel");
    EXPECT_EQ(form.MMButton4->text(), "Help");
    EXPECT_EQ(form.MMButton2->toolTip(), "Insert a special variable...");
    EXPECT_EQ(form.MMButton6->toolTip(), "Change the font name, color, size and style");
    EXPECT_TRUE(form.RzRadioButton1->isChecked());
    // The expected name goes through MapFontFamily too, so the check holds where another family
    // stands in for Verdana.
    EXPECT_EQ(form.FooterFont().family(), MapFontFamily(QStringLiteral("Verdana")));
    EXPECT_EQ(form.RzPanel5->palette().color(QPalette::Window), QColor(255, 255, 240));
}

TEST_F(PageSetup, MarginsClampAndSwitchUnits)
{
    struct Case {
        const char* typed;
        // 700 is above the limit and becomes 600, -3 becomes 0, and 35 stays. 12.5 does not read
        // as a whole number, so ClampMarginText returns it untouched.
        const char* shown;
    } const cases[] = {{"700", "600"}, {"-3", "0"}, {"35", "35"}, {"12.5", "12.5"}};
    for (const Case& c : cases) {
        form.RzMultiEdit1->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(form.RzMultiEdit1->text(), c.shown) << c.typed;
    }
    form.RzMultiEdit1->setText(QStringLiteral("20"));
    // 20 / 25.4 is 0.787, shown with two decimals as 0.79.
    form.rbInches->click();
    EXPECT_EQ(form.RzMultiEdit1->text(), "0.79");
    EXPECT_EQ(form.Label1->text(), "inches");
    EXPECT_EQ(form.Label10->text(), "inches");
    // The way back starts from the rounded text: 0.79 * 25.4 is 20.07, which gives 20 again, so
    // switching there and back does not shift this margin.
    form.rbMillimeters->click();
    EXPECT_EQ(form.RzMultiEdit1->text(), "20");
    EXPECT_EQ(form.Label1->text(), "mm");

    // OK in inches converts back to millimetres.
    form.rbInches->click();
    // One inch is 25.4 mm and is stored as the whole number 25. The left margin still reads 0.79
    // from the switch and is stored as 20.
    form.RzMultiEdit2->setText(QStringLiteral("1"));
    TPrintPageSettings settings;
    form.SaveTo(settings);
    EXPECT_EQ(settings.LeftMargin, 20);
    EXPECT_EQ(settings.RightMargin, 25);
}

TEST_F(PageSetup, TheCheckBoxEnablesItsGroup)
{
    // The header starts unchecked, so it is switched on first; otherwise the disabled state
    // checked later would prove nothing.
    form.RzCheckBox1->setChecked(true);
    const std::initializer_list<QWidget*> header = {form.RzMultiEdit5,  form.RzRadioButton3, form.RzRadioButton4,
                                                    form.RzRadioButton5, form.MMButton6,      form.MMButton2,
                                                    form.RzPanel5};
    for (QWidget* widget : header)
        EXPECT_TRUE(widget->isEnabled());
    form.RzCheckBox1->setChecked(false);
    for (QWidget* widget : header)
        EXPECT_FALSE(widget->isEnabled());
    // Switching the header off must leave the footer's controls alone, as each check box governs
    // just its own group.
    EXPECT_TRUE(form.RzMultiEdit6->isEnabled());
    form.RzCheckBox2->setChecked(false);
    EXPECT_FALSE(form.MMButton1->isEnabled());
    EXPECT_FALSE(form.RzPanel2->isEnabled());
}

TEST_F(PageSetup, SamplesAndPlaceholders)
{
    form.RzCheckBox1->setChecked(true);
    // The sample reads the clock itself when the text changes. Only the date is compared, so the
    // two readings differ only if midnight falls between them.
    const TDateTime now = Now();
    form.RzMultiEdit5->setText(QStringLiteral("[NoteTitle] - [CurrentDate]"));
    EXPECT_EQ(form.RzPanel5->text(),
              QStringLiteral("Sample Title Of Item - ") + FormatDateTimeText(QStringLiteral("dddddd"), now));
    // The sample matches placeholders by exact case, so the lower-case spelling stays as typed,
    // while ExpandPageTemplate accepts either case.
    form.RzMultiEdit5->setText(QStringLiteral("[notetitle]"));
    EXPECT_EQ(form.RzPanel5->text(), "[notetitle]");
    form.RzRadioButton5->setChecked(true);
    // The mask picks out the horizontal flag, so a vertical alignment set on the label does not
    // matter.
    EXPECT_TRUE(form.RzPanel5->alignment() & Qt::AlignRight);
    form.RzRadioButton4->setChecked(true);
    EXPECT_TRUE(form.RzPanel5->alignment() & Qt::AlignHCenter);

    form.RzMultiEdit6->setText(QStringLiteral("Page  of"));
    // Position 5 lies between the two spaces of "Page  of", so the placeholder lands with one
    // space on either side.
    form.RzMultiEdit6->setCursorPosition(5);
    form.InsertPlaceholder(false, 0);
    EXPECT_EQ(form.RzMultiEdit6->text(), "Page [PageNumber] of");
    // Passing false moves the caret to the end without selecting; a selection could be replaced by
    // the insertion.
    form.RzMultiEdit6->end(false);
    form.InsertPlaceholder(false, 1);
    EXPECT_EQ(form.RzMultiEdit6->text(), "Page [PageNumber] of[PageCount]");
    const char* const inserted[] = {"[PageNumber]", "[PageCount]", "[CurrentDate]", "[CurrentTime]", "[NoteTitle]"};
    // This is an ASSERT because the loop below indexes the menu's actions and must not run past a
    // shorter list.
    ASSERT_EQ(form.MMButton2->menu()->actions().size(), 5);
    for (int item = 0; item < 5; ++item) {
        // The edit is emptied each round so that its whole text is the one placeholder, which ties
        // the menu order to the item numbers of InsertPlaceholder.
        form.RzMultiEdit5->clear();
        form.MMButton2->menu()->actions()[item]->trigger();
        EXPECT_EQ(form.RzMultiEdit5->text(), inserted[item]);
    }
}

TEST_F(PageSetup, FontsStayApartAndOkWritesThem)
{
    form.RzCheckBox1->setChecked(true);
    // The presenter stands in for the modal dialog: it edits the choice and returns true for OK.
    // Header and footer get different changes, italic and navy against bold and 14 points, so a
    // mix-up shows.
    SetFontDialogPresenter([](TFontDialog& dialog) {
        dialog.Font.setItalic(true);
        dialog.Color = QColor(0, 0, 128);
        return true;
    });
    EXPECT_TRUE(form.ChooseFont(true));
    // The form has a single font dialog for both samples. Unless it is preset with the footer's
    // font, the header's italic would carry over here.
    SetFontDialogPresenter([](TFontDialog& dialog) {
        dialog.Font.setBold(true);
        dialog.Font.setPointSize(14);
        return true;
    });
    // A click on the footer's sample opens its font dialog.
    QTest::mouseClick(form.RzPanel2, Qt::LeftButton);
    // The presenter is set by a free function and would outlive this form, so it is taken out
    // again before other tests run.
    SetFontDialogPresenter({});
    EXPECT_TRUE(form.HeaderFont().italic());
    EXPECT_FALSE(form.HeaderFont().bold());
    EXPECT_TRUE(form.FooterFont().bold());
    EXPECT_FALSE(form.FooterFont().italic());
    EXPECT_TRUE(form.RzPanel5->font().italic());
    EXPECT_TRUE(form.RzPanel2->font().bold());

    form.RzRadioButton5->setChecked(true);
    // Greek letters check that the template reaches the settings without losing characters outside
    // Latin-1.
    form.RzMultiEdit5->setText(QStringLiteral("Ελληνικά [PageNumber]"));
    TPrintPageSettings settings;
    form.SaveTo(settings);
    EXPECT_TRUE(settings.Header.Enabled);
    EXPECT_EQ(settings.Header.Text, "Ελληνικά [PageNumber]");
    EXPECT_EQ(settings.Header.Alignment, ptaRight);
    EXPECT_TRUE(settings.Header.Italic);
    EXPECT_FALSE(settings.Header.Bold);
    EXPECT_EQ(settings.Header.FontColor, RGBColor(0, 0, 128));
    EXPECT_TRUE(settings.Footer.Bold);
    EXPECT_FALSE(settings.Footer.Italic);
    EXPECT_EQ(settings.Footer.FontSize, 14);
    // The footer's alignment was never touched, so it must keep its loaded value although the
    // header moved to the right.
    EXPECT_EQ(settings.Footer.Alignment, ptaCenter);

    // Loading the settings back gives the same samples.
    TPageSetupForm again;
    // A second form shares nothing with the first, so the fonts it shows can come only from the
    // settings.
    again.LoadFrom(settings, RGBColor(255, 255, 255));
    EXPECT_TRUE(again.HeaderFont().italic());
    EXPECT_TRUE(again.FooterFont().bold());
    EXPECT_FALSE(again.FooterFont().italic());
}

TEST_F(PageSetup, Screenshot)
{
    form.RzCheckBox1->setChecked(true);
    form.RzMultiEdit5->setText(QStringLiteral("[NoteTitle] - [CurrentDate]"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Saving an image does not create directories, so the folder is made first; mkpath also
    // succeeds when it already exists.
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    ASSERT_TRUE(form.grab().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/page-setup.png")));
    // Only the fixed beginning is compared, since the rest is the current date.
    EXPECT_TRUE(form.RzPanel5->text().startsWith("Sample Title Of Item - "));
    EXPECT_EQ(form.RzPanel2->text(), "Page: 0 of 0");
}

} // namespace
