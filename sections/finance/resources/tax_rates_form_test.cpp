// The tax rates dialog offscreen: the defaults without a file, the file a
// save writes (read back by Python as UTF-8 lines), a typed rate, a rate
// saved ten times, "&Add", the buttons by the user's rights, a folder that
// cannot be written, and its picture.
#include "sections/finance/resources/tax_rates_form.h"

#include "sections/finance/resources/resources_form_test_support.h"
#include "foundation/dialogs/dyna_mess.h"
#include "testing/support/python_reference.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Drives the real dialog through its public commands on a Defaults folder below the fixture's own
// folder. Each call of open builds a new dialog from what is on disk, so a save followed by
// another open checks the whole round trip. What the user would see is compared through rows, what
// was written through pythonLines, which does not use the program's own reader. Message boxes are
// not shown: presenter_ notes each one in messages_ and answers it with mrYesSlot.
class TaxRatesDialog : public ResourcesWindowTest {
protected:
    void SetUp() override
    {
        ResourcesWindowTest::SetUp();
        defaults_ = dir_.path() + QStringLiteral("/Defaults");
        // Makes the folder but no rates file, so a test starts from the defaults unless it writes
        // a file itself.
        ASSERT_TRUE(QDir().mkpath(defaults_));
    }
    std::unique_ptr<TTaxRatesForm> open()
    {
        auto dialog = std::make_unique<TTaxRatesForm>(TaxRatesFilePath(defaults_));
        // The constructor makes no rows, so this comes before anything looks at them.
        dialog->FillRatesList();
        // show and not exec, which would block the test until the dialog closed.
        dialog->show();
        QApplication::processEvents();
        return dialog;
    }
    static QStringList rows(const TTaxRatesForm& Dialog)
    {
        QStringList shown;
        for (int row = 0; row < Dialog.vstFlags->topLevelItemCount(); ++row)
            shown << Dialog.vstFlags->topLevelItem(row)->text(0) + QLatin1Char(' ') +
                         Dialog.vstFlags->topLevelItem(row)->text(1);
        return shown;
    }
    std::string pythonLines()
    {
        // Decoding is strict, so bytes that are not UTF-8 end the script without a list, and a
        // byte-order mark would appear in the first name. The "\n" at the end of the expected
        // texts is print's.
        return RunProgram({"/usr/bin/python3", "-c",
                           "import sys\nprint(repr(open(sys.argv[1],'rb').read().decode('utf-8').splitlines()))",
                           TaxRatesFilePath(defaults_).toStdString()})
            .output;
    }
    void typeRate(TTaxRatesForm& Dialog, int Row, const QString& Text)
    {
        // Raises the same itemChanged as a finished edit, so the text goes through cellEdited
        // without an editor being opened.
        Dialog.vstFlags->topLevelItem(Row)->setText(1, Text);
        QApplication::processEvents();
    }

    QString defaults_;
    // Declared before presenter_, whose function writes to it, and so destroyed after it.
    QStringList messages_;
    // The kind's word closes the caption.
    TScopedDynaMessPresenter presenter_{[this](TteDynaMess& Dialog) {
        // A caption ending in "Warning" gives "Warning|" and the message text.
        messages_ << Dialog.windowTitle().section(QLatin1Char(' '), -1) + QLatin1Char('|') + Dialog.MessageLabel->text();
        return int(mrYesSlot);
    }};
};

TEST_F(TaxRatesDialog, WithoutAFileShowsTheDefaultsAndSavesThemAsUtf8Lines)
{
    auto dialog = open();
    EXPECT_EQ(rows(*dialog), (QStringList{"Standard 17.5%", "Reduced 5%", "Zero 0%"}));
    EXPECT_EQ(dialog->FocusedRow(), 0);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Tax Rates"));
    // Showing the defaults must not write them; the file first appears with the save below.
    EXPECT_FALSE(QFile::exists(TaxRatesFilePath(defaults_)));
    EXPECT_TRUE(dialog->SaveClick());
    EXPECT_EQ(dialog->result(), 1);
    EXPECT_EQ(pythonLines(), "['Standard=17.5%', 'Reduced=5%', 'Zero=0%']\n");
}

TEST_F(TaxRatesDialog, ATypedRateAndARateSavedTenTimesKeepTheirValue)
{
    {
        // The block destroys this dialog before the rounds below open new ones on the saved file.
        auto dialog = open();
        typeRate(*dialog, 1, QStringLiteral("12.5 %"));
        EXPECT_EQ(dialog->vstFlags->topLevelItem(1)->text(1), QStringLiteral("12.5%"));
        // 2.01 has no exact binary form: times 1000 it falls just short of 2010, so a reader that
        // cut off instead of rounding would change the rate.
        typeRate(*dialog, 2, QStringLiteral("2.01%"));
        ASSERT_TRUE(dialog->SaveClick());
    }
    EXPECT_EQ(pythonLines(), "['Standard=17.5%', 'Reduced=12.5%', 'Zero=2.01%']\n");
    for (int round = 0; round < 10; ++round) {
        auto dialog = open();
        ASSERT_TRUE(dialog->SaveClick());
    }
    EXPECT_EQ(pythonLines(), "['Standard=17.5%', 'Reduced=12.5%', 'Zero=2.01%']\n");
}

TEST_F(TaxRatesDialog, AddDeleteAndMoveWorkOnTheRows)
{
    auto dialog = open();
    dialog->AddClick();
    QApplication::processEvents();
    // Three default rows make the new one number 4, at index 3.
    EXPECT_EQ(rows(*dialog).value(3), QStringLiteral("Item 4 0%"));
    EXPECT_EQ(dialog->FocusedRow(), 3);
    // The added row still has the focus, so it is the one that goes up, above "Zero".
    dialog->MoveClick(true);
    EXPECT_EQ(rows(*dialog).value(2), QStringLiteral("Item 4 0%"));
    dialog->FocusRow(0);
    // The presenter's answer confirms the question, so "Standard" is really removed.
    dialog->DeleteClick();
    EXPECT_EQ(messages_.value(0), QStringLiteral("Warning|Are you sure you want to delete this item?"));
    EXPECT_EQ(rows(*dialog), (QStringList{"Reduced 5%", "Item 4 0%", "Zero 0%"}));
    dialog->reject();
    EXPECT_EQ(dialog->result(), 2);
    // Adding, moving and deleting touched the rows alone, and Cancel wrote nothing.
    EXPECT_FALSE(QFile::exists(TaxRatesFilePath(defaults_)));
}

TEST_F(TaxRatesDialog, AUserWithoutTheRightsSeesOnlyCancelAndHelp)
{
    module_->CurrentUser.IsAdministrator = false;
    // All zero bytes: no right is granted.
    module_->CurrentUser.Permissions = QByteArray(308, '\0');
    auto dialog = open();
    QStringList visible;
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->isVisible())
            visible << button->text();
    // Sorted so that the order in which the buttons were made does not matter.
    visible.sort();
    EXPECT_EQ(visible, (QStringList{"&Cancel", "&Help"}));
    // One of the three rights brings Save back.
    module_->CurrentUser.Permissions[3 + 65] = 1;
    // The rights are asked in FillRatesList, so the open dialog changes only after this call.
    // Right 65 brings back Save and the edit buttons, not Add.
    dialog->FillRatesList();
    EXPECT_TRUE(dialog->TeButton1->isVisible());
    EXPECT_TRUE(dialog->TeButton4->isVisible());
    EXPECT_FALSE(dialog->TeButton3->isVisible());
    EXPECT_FALSE(dialog->TeButton6->isVisible());
}

TEST_F(TaxRatesDialog, AFolderThatCannotBeWrittenGivesAnErrorAndKeepsTheRows)
{
    // Root writes into a read-only folder: there the folder's place holds a
    // plain file, which no file can be made in either.
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_TRUE(QDir(defaults_).removeRecursively());
        // Opening for writing creates the plain file at the folder's path.
        QFile blocker(defaults_);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    } else {
        // 0500 lets the owner list and enter the folder but create nothing in it.
        ASSERT_EQ(chmod(defaults_.toLocal8Bit().constData(), 0500), 0);
    }
    auto dialog = open();
    EXPECT_FALSE(dialog->SaveClick());
    // Write access comes back before the checks that can end the test, so the folder can be
    // cleaned up.
    if (!root)
        chmod(defaults_.toLocal8Bit().constData(), 0700);
    // Exactly one message: opening the dialog reported nothing, and the failed save reported once.
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_[0].startsWith(QStringLiteral("Error|"))) << messages_[0].toStdString();
    EXPECT_TRUE(messages_[0].contains(QStringLiteral("Tax Rates.txt"))) << messages_[0].toStdString();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(rows(*dialog).size(), 3);
}

TEST_F(TaxRatesDialog, AMissingFolderGivesAnErrorAndKeepsTheRows)
{
    // Built by hand because open uses defaults_, which exists. The save has to fail rather than
    // create the missing folders.
    auto dialog = std::make_unique<TTaxRatesForm>(TaxRatesFilePath(dir_.path() + QStringLiteral("/gone/Defaults")));
    dialog->FillRatesList();
    dialog->show();
    EXPECT_FALSE(dialog->SaveClick());
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_[0].startsWith(QStringLiteral("Error|"))) << messages_[0].toStdString();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(rows(*dialog).size(), 3);
}

TEST_F(TaxRatesDialog, Screenshot)
{
    QFile file(TaxRatesFilePath(defaults_));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Standard=20%\nReduced=5%\nZero=0%\nHotel=7.7%\n");
    // Closing flushes the text to disk before the dialog reads it.
    file.close();
    auto dialog = open();
    EXPECT_EQ(rows(*dialog).value(3), QStringLiteral("Hotel 7.7%"));
    // Saving a picture creates no folders, so the target has to exist first.
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    EXPECT_TRUE(dialog->grab().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/tax-rates.png")));
}

}  // namespace
