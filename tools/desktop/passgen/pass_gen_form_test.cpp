// The Password Generator window offscreen: its texts and defaults, a new
// password on every option and length change, the length corrections
// through the edits, keyboard use, the copy marked as a secret, the settings
// read back by Python's configparser and by a second window, and the window
// as a picture.
#include "tools/desktop/passgen/pass_gen_form.h"

#include "foundation/controls/palette.h"
#include "foundation/controls/panel.h"
#include "sections/vault/passwords/vault_clipboard.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// These tests drive a real generator window on an offscreen display and check its controls, its
// settings file and its picture. The fixture gives each test a settings path in its own temporary
// folder, and makeForm builds and shows a window on that path. The random source passed in counts
// every draw and then uses the system generator, so a rise in the counter shows that a password
// was made. Tests of stored options build a second window on the same path and compare its
// controls.
class PassGenForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no window is built on a
        // path in a folder that could not be made.
        ASSERT_TRUE(dir.isValid());
        settings = dir.path() + "/ZentavoSettings.ini";
    }
    std::unique_ptr<TPassGenForm> makeForm()
    {
        // The lambda captures the fixture, which outlives the windows because they are locals of
        // the test body. The counter runs on across all windows of one test, so a check compares
        // it with a value taken just before the action.
        auto form = std::make_unique<TPassGenForm>(settings, [this](int Range) {
            ++draws;
            return SystemRandomDraw(Range);
        });
        form->show();
        return form;
    }
    // The section "PassGen" as Python's configparser reads it, "key=value"
    // a line in file order.
    QStringList readWithPython()
    {
        QProcess python;
        // With "-c" the path after the script arrives as sys.argv[1]. Setting optionxform to str
        // keeps the case of the keys, which configparser would otherwise turn to lower case, and
        // switching interpolation off lets a "%" in a value pass unchanged.
        python.start("/usr/bin/python3",
                     {"-c",
                      "import configparser,sys\n"
                      "c=configparser.ConfigParser(interpolation=None)\n"
                      "c.optionxform=str\n"
                      "c.read(sys.argv[1],encoding='utf-8')\n"
                      "print('\\n'.join(k+'='+v for k,v in c['PassGen'].items()))\n",
                      settings});
        EXPECT_TRUE(python.waitForFinished(30000));
        // A missing "PassGen" section raises KeyError in the script, so it shows up here as a
        // nonzero exit code with the traceback as the message.
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        // Trimming drops the newline that print adds, which would otherwise leave an empty last
        // entry in the list.
        return QString::fromUtf8(python.readAllStandardOutput()).trimmed().split('\n');
    }
    QTemporaryDir dir;
    QString settings;
    int draws = 0;
};

TEST_F(PassGenForm, ShowsItsTextsAndDefaultsAndAPasswordAtOnce)
{
    auto form = makeForm();
    EXPECT_EQ(form->windowTitle(), "Password Generator");
    EXPECT_EQ(form->HeaderTitle->text(), "Auto-Generate Password");
    EXPECT_TRUE(form->HeaderText->text().startsWith("Click on the Generate button below to produce each password."));
    EXPECT_EQ(form->PasswordGroup->title(), " The Generated Password ");
    EXPECT_EQ(form->RzCheckBox4->text(), "Symbols ( &&@$ )");
    EXPECT_EQ(form->MMButton3->text(), "&Generate");
    EXPECT_EQ(form->CopyButton->text(), "&Copy to clipboard");
    EXPECT_FALSE(form->RzRadioButton1->isChecked());
    EXPECT_TRUE(form->RzRadioButton2->isChecked());
    EXPECT_FALSE(form->RzRadioButton3->isChecked());
    EXPECT_TRUE(form->RzCheckBox1->isChecked());
    EXPECT_TRUE(form->RzCheckBox2->isChecked());
    EXPECT_FALSE(form->RzCheckBox4->isChecked());
    EXPECT_FALSE(form->RzCheckBox3->isChecked());
    EXPECT_EQ(form->RzMultiEdit1->value(), 6);
    EXPECT_EQ(form->RzMultiEdit2->value(), 12);
    EXPECT_EQ(form->RzMultiEdit1->minimum(), 1);
    EXPECT_EQ(form->RzMultiEdit2->maximum(), 1024);
    const QString password = form->RzMultiEdit3->text();
    // Letters and digits add two characters a pass, and the generation may stop only once the
    // length is above the minimum of 6. Three passes give 6, which is not enough, so it can end at
    // 8 or 10, or run to the maximum of 12.
    EXPECT_TRUE(password.size() == 8 || password.size() == 10 || password.size() == 12) << password.toStdString();
    EXPECT_TRUE(form->RzMultiEdit3->isReadOnly());
}

TEST_F(PassGenForm, EveryOptionClickAndLengthChangeMakesANewPassword)
{
    auto form = makeForm();
    // Draws are counted instead of comparing passwords, since two passwords in a row could be
    // equal by chance.
    int before = draws;
    // The click goes near the left edge because a check box reacts only on its mark and label, and
    // the middle of a wide one may lie outside both.
    QTest::mouseClick(form->RzCheckBox4, Qt::LeftButton, {}, QPoint(5, form->RzCheckBox4->height() / 2));
    EXPECT_TRUE(form->RzCheckBox4->isChecked());
    EXPECT_GT(draws, before);
    before = draws;
    QTest::mouseClick(form->RzRadioButton1, Qt::LeftButton, {}, QPoint(5, form->RzRadioButton1->height() / 2));
    EXPECT_GT(draws, before);
    // Digits and symbols have no case, so a password of capitals, digits and symbols equals its
    // own upper-case form.
    EXPECT_EQ(form->RzMultiEdit3->text(), form->RzMultiEdit3->text().toUpper());
    before = draws;
    form->MMButton3->click();
    EXPECT_GT(draws, before);
    before = draws;
    form->RzMultiEdit2->setValue(30);
    EXPECT_GT(draws, before);

    // Only symbols: the shown password holds symbols alone.
    form->RzCheckBox1->click();
    form->RzCheckBox2->click();
    for (QChar c : form->RzMultiEdit3->text())
        EXPECT_TRUE((c >= '!' && c <= '/') || (c >= ':' && c <= '@')) << form->RzMultiEdit3->text().toStdString();
    // Nothing ticked: empty.
    form->RzCheckBox4->click();
    // With no kind ticked the generator makes no draw at all, so the counter could not show this
    // run and the text is checked instead.
    EXPECT_EQ(form->RzMultiEdit3->text(), "");
}

TEST_F(PassGenForm, TheLengthEditsCorrectEachOther)
{
    auto form = makeForm();
    // The minimum of 20 passes the maximum of 12 and pulls it up to 20. With both equal the length
    // is fixed: ten passes of a letter and a digit give exactly 20.
    form->RzMultiEdit1->setValue(20);
    EXPECT_EQ(form->RzMultiEdit2->value(), 20);
    EXPECT_EQ(form->RzMultiEdit3->text().size(), 20);
    // The same rule the other way: a maximum of 4 pulls the minimum of 20 down to 4, and two
    // passes fill the password.
    form->RzMultiEdit2->setValue(4);
    EXPECT_EQ(form->RzMultiEdit1->value(), 4);
    EXPECT_EQ(form->RzMultiEdit3->text().size(), 4);
    // A minimum of 2 is still below the maximum of 4, so the other length must stay where it is.
    form->RzMultiEdit1->setValue(2);
    EXPECT_EQ(form->RzMultiEdit2->value(), 4);
}

TEST_F(PassGenForm, WorksFromTheKeyboard)
{
    auto form = makeForm();
    // Key focus and mnemonics work only in the active window, so the test waits for activation
    // before it sends keys.
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // A length typed into its edit counts once Enter is pressed.
    form->RzMultiEdit1->setFocus();
    form->RzMultiEdit1->selectAll();
    QTest::keyClicks(form->RzMultiEdit1, "30");
    // A typed 30 that counted at once would already have raised this maximum from 12 to 30.
    EXPECT_EQ(form->RzMultiEdit2->value(), 12);
    QTest::keyClick(form->RzMultiEdit1, Qt::Key_Return);
    EXPECT_EQ(form->RzMultiEdit1->value(), 30);
    EXPECT_EQ(form->RzMultiEdit2->value(), 30);
    EXPECT_EQ(form->RzMultiEdit3->text().size(), 30);
    // The arrow keys step a length.
    form->RzMultiEdit2->setFocus();
    QTest::keyClick(form->RzMultiEdit2, Qt::Key_Up);
    EXPECT_EQ(form->RzMultiEdit2->value(), 31);
    // Alt+G generates, Alt+C copies.
    const int before = draws;
    // A mnemonic presses its button as a click shown on screen, which
    // lands a moment later.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return draws > before; }));
    // "&Copy to clipboard" shares Alt+C with "&Close": the key moves the
    // focus between the two, and Space presses the one that has it.
    QApplication::clipboard()->clear();
    // Two presses are enough to reach either of the two buttons, and the bound keeps a wrong focus
    // order from looping forever; the assertion after it then fails.
    for (int press = 0; press < 2 && QApplication::focusWidget() != form->CopyButton; ++press)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), form->CopyButton);
    // Still being visible shows that the shared key only moved the focus and did not press
    // "&Close".
    EXPECT_TRUE(form->isVisible());
    QTest::keyClick(form->CopyButton, Qt::Key_Space);
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->text(), form->RzMultiEdit3->text());
    EXPECT_EQ(copied->data(kSecretHintFormat), "secret");
    // Escape closes the window and keeps its options.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    // The first window is hidden but not yet destroyed, so the values read here must have been
    // written by the closing itself and not by the destructor.
    auto again = makeForm();
    EXPECT_EQ(again->RzMultiEdit1->value(), 30);
    EXPECT_EQ(again->RzMultiEdit2->value(), 31);
}

TEST_F(PassGenForm, OptionsSurviveClosingAndOpeningAgain)
{
    QPoint place;
    {
        auto form = makeForm();
        form->move(40, 60);
        // The position is read back after the move, so the later checks use what the window
        // reports and not the numbers asked for.
        place = form->pos();
        form->RzRadioButton3->click();
        form->RzCheckBox2->click();
        form->RzCheckBox3->click();
        form->RzCheckBox4->click();
        form->RzMultiEdit2->setValue(40);
        form->RzMultiEdit1->setValue(9);
        form->close();
    }
    const QStringList stored = readWithPython();
    // Whole lines are compared, so "MaxLength=40" would not be satisfied by "MaxLength=400".
    for (const char* expected : {"MainWindow.Maximized=0", "TypeUpper=0", "TypeLower=0", "TypeMix=1",
                                 "IncludeAlpha=1", "IncludeNum=0", "IncludeSpaces=1", "IncludeSymbols=1",
                                 "MinLength=9", "MaxLength=40"})
        EXPECT_TRUE(stored.contains(expected)) << expected << " in " << stored.join(' ').toStdString();
    EXPECT_TRUE(stored.contains("MainWindow.Top=" + QString::number(place.y()))) << stored.join(' ').toStdString();
    EXPECT_TRUE(stored.contains("MainWindow.Left=" + QString::number(place.x())));
    // No password is ever written.
    QFile file(settings);
    // The raw bytes are searched, so a password key in another section would be found as well.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.indexOf("Password="), -1);

    auto form = makeForm();
    EXPECT_TRUE(form->RzRadioButton3->isChecked());
    EXPECT_FALSE(form->RzRadioButton2->isChecked());
    EXPECT_TRUE(form->RzCheckBox1->isChecked());
    EXPECT_FALSE(form->RzCheckBox2->isChecked());
    EXPECT_TRUE(form->RzCheckBox3->isChecked());
    EXPECT_TRUE(form->RzCheckBox4->isChecked());
    EXPECT_EQ(form->RzMultiEdit1->value(), 9);
    EXPECT_EQ(form->RzMultiEdit2->value(), 40);
    EXPECT_EQ(form->pos(), place);
}

TEST_F(PassGenForm, AWindowOpenWhenTheProgramEndsKeepsItsOptions)
{
    {
        // The block ends without a call to close, so only the destructor can save the options
        // here.
        auto form = makeForm();
        form->RzCheckBox3->click();
        form->RzMultiEdit2->setValue(50);
    }
    auto form = makeForm();
    EXPECT_TRUE(form->RzCheckBox3->isChecked());
    EXPECT_EQ(form->RzMultiEdit2->value(), 50);
}

TEST_F(PassGenForm, StoredLengthsOutOfRangeAreCorrected)
{
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // "abc" is no number, counts as 0 and ends at the smallest length 1, while 99999 ends at the
    // largest, 1024. With no letter case chosen, the window falls back to lower case.
    file.write("[PassGen]\nMinLength=abc\nMaxLength=99999\nTypeUpper=False\nTypeLower=False\nTypeMix=False\n");
    file.close();
    auto form = makeForm();
    EXPECT_EQ(form->RzMultiEdit1->value(), 1);
    EXPECT_EQ(form->RzMultiEdit2->value(), 1024);
    EXPECT_TRUE(form->RzRadioButton2->isChecked());
}

TEST_F(PassGenForm, TheWindowAsAPicture)
{
    auto form = makeForm();
    form->resize(520, form->sizeHint().height());
    QApplication::processEvents();
    const QImage picture = form->grab().toImage();
    // Saving an image does not create folders, so the path is made first.
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    EXPECT_TRUE(picture.save(QStringLiteral(ZT_BINARY_DIR "/screenshots/password-generator.png")));

    // The header panel in the window colour less 16.
    const QPoint headerCorner = form->PanelHeader->mapTo(form.get(), QPoint(2, 2));
    // The mask drops the alpha byte and leaves only red, green and blue to compare.
    EXPECT_EQ(picture.pixelColor(headerCorner).rgb() & 0xFFFFFF,
              ToQColor(ShiftColor(ThemePalette.Window, -16)).rgb() & 0xFFFFFF);
    // The password field on the tooltip colour, its text drawn in it.
    const QRect field(form->RzMultiEdit3->mapTo(form.get(), QPoint(0, 0)), form->RzMultiEdit3->size());
    const QRgb background = ToQColor(ThemePalette.InfoBk).rgb() & 0xFFFFFF;
    int backgroundPixels = 0, textPixels = 0;
    // The margin of 3 pixels keeps the field's frame out of the count, and 200 columns from the
    // left cover the start of the text.
    for (int y = field.top() + 3; y < field.bottom() - 3; ++y)
        for (int x = field.left() + 3; x < field.left() + 200; ++x) {
            const QRgb pixel = picture.pixel(x, y) & 0xFFFFFF;
            // Smoothed glyph edges between the two tones count as neither, so the limits below are
            // only low floors and not exact numbers.
            if (pixel == background)
                ++backgroundPixels;
            else if (qGray(pixel) < 110)
                ++textPixels;
        }
    EXPECT_GT(backgroundPixels, 500);
    EXPECT_GT(textPixels, 20);
}

}  // namespace
