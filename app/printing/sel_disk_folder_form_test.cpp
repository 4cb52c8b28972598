// Offscreen tests of the folder picker: its texts, OK and Cancel through
// SelectDiskFolder, Enter and Escape in the tree, and "&New Folder".
#include "app/printing/sel_disk_folder_form.h"

#include "testing/support/temp_dir.h"
#include "testing/support/modal_answer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>

namespace {

// Runs action on the picker once SelectDiskFolder shows it.
ModalAnswer WhenShown(const std::function<void(TSelDiskFolderForm&)>& action)
{
    // The action is captured by copy because it runs after this function has returned, when the
    // argument may already be gone.
    return AnswerModal<TSelDiskFolderForm>([action](TSelDiskFolderForm* form) { action(*form); });
}

// Runs the picker twice, once closed by OK and once by Cancel. Each answer is set up before
// SelectDiskFolder is called, since that call does not return until the form is closed.
TEST(SelectDiskFolder, OkAnswersTheStartingFolderAndCancelKeepsTheText)
{
    TestTempDir folder;
    const QString start = QString::fromStdString(folder.path());
    QString chosen = start;
    const ModalAnswer ok = WhenShown([&](TSelDiskFolderForm& form) {
        EXPECT_EQ(form.MessageLabel->text(), "Choose a folder to store the encrypted files in");
        // The empty caption passed in must replace the constructor's "Select Folder".
        EXPECT_EQ(form.windowTitle(), "");
        EXPECT_EQ(form.Button1->text(), "&OK");
        EXPECT_EQ(form.Button2->text(), "&Cancel");
        EXPECT_EQ(form.Button3->text(), "&New Folder");
        EXPECT_TRUE(form.Button1->isDefault());
        // Saving an image does not create missing directories, so the path is made first.
        QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
        form.grab().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/select_disk_folder.png"));
        // The checks above are EXPECTs, which carry on after a failure, so this click that ends
        // the modal run is still reached.
        form.Button1->click();
    });
    EXPECT_TRUE(SelectDiskFolder("Choose a folder to store the encrypted files in", "", chosen));
    EXPECT_EQ(chosen, start);

    const ModalAnswer cancel = WhenShown([](TSelDiskFolderForm& form) { form.Button2->click(); });
    // BrowseTo does nothing for a path that is not an existing folder, and the unchanged string
    // afterwards shows that Cancel wrote nothing back.
    QString kept = "/no/such/folder";
    EXPECT_FALSE(SelectDiskFolder("prompt", "caption", kept));
    EXPECT_EQ(kept, "/no/such/folder");
}

// The keys are sent to the tree itself, because the form's event filter acts only on key presses
// aimed at that widget.
TEST(SelectDiskFolder, EnterAndEscapeInTheTree)
{
    TestTempDir folder;
    // Enter accepts only while OK is enabled, so the picker has to start at an existing folder
    // that BrowseTo can select.
    QString chosen = QString::fromStdString(folder.path());
    const ModalAnswer enter = WhenShown(
        [](TSelDiskFolderForm& form) { QTest::keyClick(form.VirtualExplorerTreeview1, Qt::Key_Return); });
    EXPECT_TRUE(SelectDiskFolder("p", "c", chosen));
    EXPECT_EQ(chosen, QString::fromStdString(folder.path()));
    const ModalAnswer escape = WhenShown(
        [](TSelDiskFolderForm& form) { QTest::keyClick(form.VirtualExplorerTreeview1, Qt::Key_Escape); });
    // The string still holds the folder from the first run, so the second one opens at the same
    // place and ends with false.
    EXPECT_FALSE(SelectDiskFolder("p", "c", chosen));
}

// Calls the form's methods directly without showing it, so no modal answer is needed. The steps
// build on each other: the current folder left by one call decides where the next one creates.
TEST(SelectDiskFolder, NewFolderInsideTheSelectedOne)
{
    TestTempDir folder;
    TSelDiskFolderForm form;
    // Nothing selected: no folder to answer or to create in.
    EXPECT_FALSE(form.Button1->isEnabled());
    // With no current index NewFolder returns before touching the disk.
    EXPECT_TRUE(form.NewFolder().isEmpty());
    form.BrowseTo(QString::fromStdString(folder.path()));
    EXPECT_TRUE(form.Button1->isEnabled());
    EXPECT_EQ(form.SelectedFolder(), QString::fromStdString(folder.path()));
    const QString created = form.NewFolder();
    // The path is the default name, as the editor that was just opened has changed nothing yet.
    EXPECT_EQ(created, QString::fromStdString(folder.file("New Folder")));
    EXPECT_TRUE(QDir(created).exists());
    // The new folder is selected: the next one goes inside it.
    EXPECT_EQ(form.NewFolder(), QString::fromStdString(folder.file("New Folder/New Folder")));
    EXPECT_TRUE(QDir(QString::fromStdString(folder.file("New Folder/New Folder"))).exists());
    // A name already taken gets a number.
    form.BrowseTo(QString::fromStdString(folder.path()));
    // Back in the outer folder "New Folder" exists from the first call, so the count starts at 2.
    EXPECT_EQ(form.NewFolder(), QString::fromStdString(folder.file("New Folder (2)")));
}

}  // namespace
