// The Archive Files dialog offscreen: what it shows, its input checks, a
// whole run from the Start button, Stop half-way, and its settings across a
// close and a reopen.
#include "tools/desktop/archive/backup_form.h"

#include "foundation/dialogs/dyna_mess.h"
#include "tools/desktop/archive/backup_test_support.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

using namespace backup_test;

namespace {

// Drives a real TBackupForm against folders on disk, with its settings in a file under the
// fixture's path. A test fills the widgets, starts a run through the button or B_ConnectClick, and
// then waits on Running() or visibility with a macro that keeps processing events, because the
// archive is made on a worker thread. Message boxes go to a scoped presenter that records their
// text and answers from a queue, so an answer has to be queued before the call that raises the
// question. Forms made in the same test share one settings file, which is how the reopen tests see
// what an earlier form saved.
class BackupFormTest : public BackupFolderTest {
protected:
    std::unique_ptr<TBackupForm> MakeForm()
    {
        return std::make_unique<TBackupForm>(Path("ZentavoSettings.ini"), Path("data/"),
                                             QStringLiteral(ZT_SOURCE_DIR "/platform/zip/sfx.bin"));
    }
    // Every message shown, answered with the queued answers (Yes slot when none).
    TScopedDynaMessPresenter presenter_ {[this](TteDynaMess& Dialog) {
        // Recorded before the answer is chosen, so messages_ keeps the order of display even for
        // questions answered by default.
        messages_ << Dialog.MessageLabel->text();
        if (answers_.isEmpty())
            return int(mrYesSlot);
        return answers_.takeFirst();
    }};
    QStringList messages_;
    QList<int> answers_;
};

// Sets the edit text as typing would, without adding an entry to either recent list.
void setFolders(TBackupForm& Form, const QString& Source, const QString& Destination)
{
    Form.RzComboBox1->setEditText(Source);
    Form.RzComboBox2->setEditText(Destination);
}

TEST_F(BackupFormTest, ShowsTheArchiveNameAndTheLastArchive)
{
    auto form = MakeForm();
    EXPECT_EQ(form->RzComboBox1->currentText(), Path("data/"));
    // With no saved settings the name comes from the defaults: prefix "Backup", number 1 and the
    // self-extracting type, hence ".run".
    EXPECT_EQ(form->velmEdit1->text(), "Backup_1.run");
    EXPECT_EQ(form->velmLabel6->text(), "Never");
    form->RzMultiEdit1->setValue(7);
    form->velmRadioButton2->setChecked(true);
    EXPECT_EQ(form->velmEdit1->text(), "Backup_7.zip");
    form->RzMultiEdit3->setText("Nightly");
    EXPECT_EQ(form->velmEdit1->text(), "Nightly_7.zip");
    EXPECT_EQ(form->velmEdit2->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(form->MMButton5->isEnabled());
    EXPECT_EQ(form->Pages->tabText(0), "&Settings");

    form->show();
    const QImage shot = form->grab().toImage();
    QDir().mkpath(ZT_BINARY_DIR "/screenshots");
    ASSERT_TRUE(shot.save(ZT_BINARY_DIR "/screenshots/archive_files.png"));
    // The name box is drawn where it stands, and it is not blank.
    const QRect box(form->velmEdit1->mapTo(form.get(), QPoint(0, 0)), form->velmEdit1->size());
    const QImage boxShot = shot.copy(box);
    // An empty box would show little more than background and frame colours; the smoothed edges of
    // drawn text add further shades, so more than three distinct colours means the name was
    // painted.
    QSet<QRgb> colours;
    for (int y = 0; y < boxShot.height(); ++y)
        for (int x = 0; x < boxShot.width(); ++x)
            colours.insert(boxShot.pixel(x, y));
    EXPECT_GT(colours.size(), 3);
    EXPECT_TRUE(form->velmEdit1->isVisible());
    EXPECT_TRUE(form->velmRadioButton1->isVisible());
}

TEST_F(BackupFormTest, InputErrorsAreRefusedBeforeAnythingRuns)
{
    MakeSampleTree();
    auto form = MakeForm();
    setFolders(*form, Path("src"), Path("out"));
    // Only the first password box is filled, so the two differ and the mismatch message comes up.
    form->velmEdit2->setText("one");
    form->B_ConnectClick();
    form->velmEdit2->clear();
    // Both password boxes are empty now, so they match, and the ticked box is what makes the
    // missing password an error.
    form->velmCheckBox1->setChecked(true);
    form->B_ConnectClick();
    // Unticked so that the password rule can't be what refuses the two folder cases below.
    form->velmCheckBox1->setChecked(false);
    setFolders(*form, Path("nowhere"), Path("out"));
    form->B_ConnectClick();
    setFolders(*form, Path("src"), Path("nowhere"));
    form->B_ConnectClick();
    // Comparing the whole list also proves that the four attempts gave one message apiece, in this
    // order.
    EXPECT_EQ(messages_, (QStringList {"You must enter the same password in both boxes.",
                                       "You must enter a password if you want the archive encrypted.",
                                       "Source folder doesn't exist or is unavailable.",
                                       "Destination folder doesn't exist or is unavailable."}));
    EXPECT_FALSE(form->Running());
    EXPECT_TRUE(QDir(Path("out")).isEmpty());
}

TEST_F(BackupFormTest, StartMakesTheArchiveCountsOnAndRemembersAcrossReopen)
{
    MakeSampleTree();
    {
        auto form = MakeForm();
        setFolders(*form, Path("src"), Path("out"));
        form->RzMultiEdit1->setValue(7);
        form->velmRadioButton2->setChecked(true);
        form->B_Connect->click();
        // Checked without waiting: the switch to the progress page happens inside the click
        // itself.
        EXPECT_EQ(form->Pages->currentIndex(), 1);
        EXPECT_TRUE(form->MMButton5->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!form->Running(), 20000);
        EXPECT_EQ(form->RzPanel1->text(), "Archive completed");
        // The archive just made used number 7; the finished run moves the box on to 8 for the next
        // one.
        EXPECT_EQ(form->RzMultiEdit1->value(), 8);
        EXPECT_EQ(form->velmEdit1->text(), "Backup_8.zip");
        EXPECT_NE(form->velmLabel6->text(), "Never");
        EXPECT_EQ(form->ProgressBar2->value(), form->ProgressBar2->maximum());
        EXPECT_EQ(form->ProgressBar2->maximum(), 5);  // four files + 1
        const QStringList log = form->rzm->toPlainText().split('\n');
        ASSERT_EQ(log.size(), 4);
        EXPECT_TRUE(log[0].startsWith("Started Archive at "));
        EXPECT_EQ(log[1], "Saving Archive File to: ");
        EXPECT_EQ(log[2], Path("out/Backup_7.zip"));
        EXPECT_TRUE(log[3].startsWith("Finished Archive at "));
        EXPECT_EQ(ZipListing(Path("out/Backup_7.zip")), SampleListing());
        // The progress page as the user sees it at the end.
        form->show();
        // 65000 ms is 65 seconds, shown as 1 minute and 5 seconds.
        form->ShowTimes(65000);
        EXPECT_EQ(form->lbElapsed->text(), "01 mins 05 secs");
        EXPECT_EQ(form->lbNumOfFiles->text(), "5 of 5");
        EXPECT_TRUE(form->RzPanel1->isVisible());
        EXPECT_TRUE(form->rzm->isVisible());
        QDir().mkpath(ZT_BINARY_DIR "/screenshots");
        EXPECT_TRUE(form->grab().save(ZT_BINARY_DIR "/screenshots/archive_files_progress.png"));
        form->MMButton1->click();
        EXPECT_EQ(form->result(), 1);
    }
    auto reopened = MakeForm();
    // The folder was entered as "src" without a slash, yet it comes back with one, so the form
    // stores folders in that shape.
    EXPECT_EQ(reopened->RzComboBox1->currentText(), Path("src/"));
    EXPECT_EQ(reopened->RzComboBox2->currentText(), Path("out/"));
    // Both the run and the close had a chance to save the folder; one entry shows that it wasn't
    // listed twice.
    EXPECT_EQ(reopened->RzComboBox1->count(), 1);
    EXPECT_EQ(reopened->velmEdit1->text(), "Backup_8.zip");
    EXPECT_TRUE(reopened->velmRadioButton2->isChecked());
    EXPECT_NE(reopened->velmLabel6->text(), "Never");
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join('|').toStdString();
}

TEST_F(BackupFormTest, ExistingArchiveAsksAndCancelLeavesItAlone)
{
    MakeSampleTree();
    // Matches the name the form will build from its defaults plus the zip type, which forces the
    // question about an existing archive.
    WriteText(Path("out/Backup_1.zip"), "old");
    auto form = MakeForm();
    setFolders(*form, Path("src"), Path("out"));
    form->velmRadioButton2->setChecked(true);
    answers_ << mrNoSlot;
    form->B_ConnectClick();
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_[0].contains("Backup_1.zip"));
    EXPECT_TRUE(messages_[0].contains("Files that already exist inside this archive will be replaced"));
    EXPECT_FALSE(form->Running());
    EXPECT_EQ(ReadText(Path("out/Backup_1.zip")), "old");
}

TEST_F(BackupFormTest, StopHalfWayLeavesNoArchiveAndKeepsTheNumber)
{
    MakeSampleTree();
    // 48 << 20 is 50,331,648 bytes. Random data hardly compresses, which keeps the worker busy
    // long enough to be stopped midway; the fixed seed gives the same bytes on every run.
    QByteArray noise(48 << 20, 0);
    QRandomGenerator generator(7);
    // The count is in 32-bit words, so the byte size is divided by 4.
    generator.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    WriteText(Path("src/noise.bin"), noise);
    auto form = MakeForm();
    setFolders(*form, Path("src"), Path("out"));
    form->velmRadioButton2->setChecked(true);
    form->B_ConnectClick();
    ASSERT_TRUE(form->Running());
    answers_ << mrNoSlot;  // "&Stop Archive"
    form->MMButton5Click();
    // No waiting here: by the time MMButton5Click returns, the form must already count as stopped.
    EXPECT_FALSE(form->Running());
    EXPECT_TRUE(form->rzm->toPlainText().contains("Aborted archive at "));
    // Gives anything the stopped worker may have posted late time to arrive, so the checks below
    // would catch a cancelled run being counted as a finished one.
    QTest::qWait(200);
    EXPECT_EQ(form->RzMultiEdit1->value(), 1);
    EXPECT_EQ(form->velmLabel6->text(), "Never");
    // Hidden entries are included so that a leftover temporary file with a dot name would fail the
    // test too.
    EXPECT_TRUE(QDir(Path("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(form->B_Connect->isEnabled());
}

TEST_F(BackupFormTest, ExitOptionEndsTheDialogWithSix)
{
    MakeSampleTree();
    auto form = MakeForm();
    setFolders(*form, Path("src"), Path("out"));
    form->velmCheckBox2->setChecked(true);
    // The form has to be visible first, or the wait below would succeed at once without the run
    // having ended.
    form->show();
    form->B_ConnectClick();
    QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 20000);
    EXPECT_EQ(form->result(), 6);
    EXPECT_TRUE(QFile::exists(Path("out/Backup_1.run")));
}

TEST_F(BackupFormTest, OneFileFillsTheCountBarAtTheEnd)
{
    WriteText(Path("one/only.txt"), "just one");
    QDir().mkpath(Path("out"));
    auto form = MakeForm();
    setFolders(*form, Path("one"), Path("out"));
    form->velmRadioButton2->setChecked(true);
    form->B_ConnectClick();
    QTRY_VERIFY_WITH_TIMEOUT(!form->Running(), 20000);
    // The bar runs from 1 to the file count plus 1, so a single file gives 1 to 2 and still leaves
    // a step to fill.
    EXPECT_EQ(form->ProgressBar2->minimum(), 1);
    EXPECT_EQ(form->ProgressBar2->maximum(), 2);
    EXPECT_EQ(form->ProgressBar2->value(), 2);
    form->ShowTimes(9000);
    // Below one minute the minutes part is dropped.
    EXPECT_EQ(form->lbElapsed->text(), "09 secs");
    EXPECT_EQ(form->lbNumOfFiles->text(), "2 of 2");
    EXPECT_EQ(form->lbTotalFileSize->text(), "0 to go");
}

TEST_F(BackupFormTest, WhatWasTypedSurvivesEscapeButPasswordsDoNot)
{
    {
        auto form = MakeForm();
        form->show();
        // Neither folder needs to exist, since closing saves the text without the checks that
        // Start makes.
        setFolders(*form, "/somewhere/", "/elsewhere/");
        form->RzMultiEdit3->setText("Weekly");
        form->RzMultiEdit2->setValue(52);
        form->velmRadioButton2->setChecked(true);
        form->velmEdit2->setText("never kept");
        form->velmEdit3->setText("never kept");
        QTest::keyClick(form.get(), Qt::Key_Escape);
        EXPECT_FALSE(form->isVisible());
        // Escape ends the dialog with the same result as MMButton1.
        EXPECT_EQ(form->result(), 1);
    }
    EXPECT_FALSE(ReadText(Path("ZentavoSettings.ini")).contains("never kept"));
    auto reopened = MakeForm();
    EXPECT_EQ(reopened->RzComboBox1->currentText(), "/somewhere/");
    EXPECT_EQ(reopened->RzComboBox2->currentText(), "/elsewhere/");
    // The prefix and type were kept, while the number is still 1 because no run was completed.
    EXPECT_EQ(reopened->velmEdit1->text(), "Weekly_1.zip");
    EXPECT_EQ(reopened->RzMultiEdit2->value(), 52);
    EXPECT_TRUE(reopened->velmEdit2->text().isEmpty());
}

}  // namespace
