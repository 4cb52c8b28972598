// The Files Explorer window offscreen on a folder of sample files: what the
// list and the preview show (and a picture of it), the commands through the
// window, what the user chose surviving a new window, the full-size preview
// and picture commands, and bad input told in a message with nothing lost.
#include "tools/desktop/files/files_explorer.h"

#include "platform/richwrappers/rich_view_wrapper.h"
#include "app/links/related_links_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/native/rich_native.h"
#include "app/plaintext/plain_text_rules.h"
#include "tools/desktop/files/explorer_listing.h"
#include "tools/desktop/files/explorer_picture_view.h"
#include "tools/desktop/files/explorer_rules.h"
#include "tools/desktop/files/explorer_test_support.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDropEvent>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QMimeData>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

using namespace explorer_test;

// Drives a real window on a throwaway folder and checks it from outside: through its public
// widgets, its actions, the files on disk and the settings file. SetUp lays the same five sample
// entries down for each test, and a test then gets its window from open() and shows it a folder
// with BrowseTo. Messages go to the scoped presenter, which notes their text in messages_ and
// answers at once, so no dialog waits for a user and tests can count and index messages in the
// order they came. The window is local to its test and so goes before the fixture's temporary
// folder does.
class FilesExplorerWindow : public ::testing::Test {
protected:
    // Each sample has a part to play: README has no extension and drops out under the known-files
    // filter, broken.jpg has a picture's name but no picture in it, and Projekte is an empty
    // folder to browse or paste into. Tests rely on there being five entries, so adding a sample
    // here changes their expected lists and counts.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // On the freedesktop layout the home trash lies under XDG_DATA_HOME. Pointing it into the
        // temporary folder, before a window exists, keeps the delete test out of the real user's
        // trash.
        qputenv("XDG_DATA_HOME", (dir_.path() + "/data").toUtf8());
        QDir().mkpath(dir_.path() + "/data");
        settings_ = dir_.path() + "/ZentavoSettings.ini";
        samples_ = dir_.path() + "/Samples";
        WriteFile(samples_ + "/Einkaufsliste ä.txt", "Milch\nBrot\nÄpfel\n");
        WriteFile(samples_ + "/README", "no extension");
        QImage picture(1000, 500, QImage::Format_ARGB32);
        picture.fill(QColor(200, 30, 30));
        // The left 500 columns become blue and the right 500 stay red, so a pixel's colour tells
        // which half it came from. The painter is a temporary that ends with this statement, which
        // finishes the painting before the picture is saved.
        QPainter(&picture).fillRect(0, 0, 500, 500, QColor(30, 30, 200));
        ASSERT_TRUE(picture.save(samples_ + "/Banner.png"));
        WriteFile(samples_ + "/broken.jpg", "not a picture");
        QDir().mkpath(samples_ + "/Projekte");
        messages_.clear();
    }
    // The fixed size makes splitter widths comparable between two windows of one test. A second
    // call in the same test reads the settings file that the first window left behind.
    std::unique_ptr<TFilesExplorer> open()
    {
        auto window = std::make_unique<TFilesExplorer>(settings_);
        window->resize(1000, 700);
        window->show();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has
        // to return the window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }
    // Every message of the run, answered Yes.
    TScopedDynaMessPresenter presenter_{[this](TteDynaMess& dialog) {
        // Tests address messages by position, so a message added to a command shifts the indexes
        // checked after it.
        messages_ << dialog.MessageLabel->text();
        return 6;
    }};
    QStringList messages_;
    QTemporaryDir dir_;
    QString settings_;
    QString samples_;
};

// Reads the model's entries in their order, not what a view has painted, so the result holds for
// whichever view style is active.
QStringList listedNames(const TFilesExplorer& Window)
{
    QStringList names;
    for (const TExplorerEntry& entry : Window.ListModel->Entries())
        names << entry.Name;
    return names;
}

// Lets the program run until Done answers True (at most five seconds).
bool waitFor(const std::function<bool()>& Done)
{
    // 100 rounds of 50 ms make the five seconds. qWait keeps the event loop running meanwhile,
    // which file-watcher signals and timers need in order to arrive; a plain sleep would hold them
    // back.
    for (int i = 0; i < 100 && !Done(); ++i)
        QTest::qWait(50);
    // Asked once more after the loop, so a condition that came true during the last wait still
    // counts.
    return Done();
}

// Walks one window through the kinds of preview: plain text, the program's rich form, RTF, a
// picture and a file that cannot be shown. It then checks the painted pixels as well as the
// reported state.
TEST_F(FilesExplorerWindow, ShowsTheFolderItsFilesAndAPreviewOfTheSelectedOnes)
{
    auto window = open();
    EXPECT_EQ(window->windowTitle(), "Velm Files Explorer");
    ASSERT_TRUE(window->BrowseTo(samples_));
    EXPECT_EQ(window->CurrentFolder(), QDir(samples_).absolutePath());
    // The folder comes first, then the files without regard to case: broken.jpg stands between
    // Banner.png and Einkaufsliste.
    EXPECT_EQ(listedNames(*window), QStringList({"Projekte", "Banner.png", "broken.jpg", "Einkaufsliste ä.txt",
                                                 "README"}));
    // The same five names in plain character order, where capitals sort before small letters and
    // broken.jpg therefore comes last. The comparison is about the folder's content, not the
    // list's order.
    EXPECT_EQ(PythonVisibleNames(samples_),
              QStringList({"Banner.png", "Einkaufsliste ä.txt", "Projekte", "README", "broken.jpg"}));
    EXPECT_EQ(window->ctlTreeview->currentIndex().data().toString(), "Samples");

    // Previewing is off when the window opens.
    window->SelectNames({"Einkaufsliste ä.txt"});
    EXPECT_EQ(window->PreviewState(), "none");
    // Switching the preview on shows the file that is already selected; no new selection is made
    // between this line and the check.
    window->actAutoPreview->trigger();
    EXPECT_EQ(window->PreviewState(), "text");
    EXPECT_TRUE(plainText(window->rveNotes->document()).contains("Äpfel"));

    // Our own rich form and RTF show formatted text.
    RichDocument note;
    SetViewerPlainText(note, "Notiz über Zürich");
    WriteFile(samples_ + "/Notiz.ztn", saveRichNative(note));
    WriteFile(samples_ + "/Brief.rtf", "{\\rtf1\\ansi Lieber {\\b Hans}\\par}");
    // The two files were written after the folder was listed. Refreshing the model directly makes
    // them selectable now, without waiting for the window to notice the change on disk.
    window->ListModel->Refresh();
    for (const char* name : {"Notiz.ztn", "Brief.rtf"}) {
        window->SelectNames({QString::fromUtf8(name)});
        EXPECT_EQ(window->PreviewState(), "text") << name;
    }
    // The loop ended on Brief.rtf, so that is the document still in the preview. The bold run must
    // join the plain text before it without losing the space.
    EXPECT_TRUE(plainText(window->rveNotes->document()).contains("Lieber Hans"))
        << plainText(window->rveNotes->document()).toStdString();
    window->SelectNames({"Notiz.ztn"});
    EXPECT_TRUE(plainText(window->rveNotes->document()).contains("Notiz über Zürich"));

    window->SelectNames({"Banner.png"});
    ASSERT_EQ(window->PreviewState(), "picture");
    EXPECT_EQ(window->ivDoodle->Image().size(), QSize(1000, 500));
    EXPECT_LT(window->ivDoodle->Scale(), 1.0);  // fitted into the preview
    EXPECT_EQ(window->StatusText(), QDir(samples_).absoluteFilePath("Banner.png"));

    window->SelectNames({"broken.jpg"});
    EXPECT_EQ(window->PreviewState(), "nopreview");
    EXPECT_EQ(window->NoPreviewLabel->text(), "No Preview Available\n\n" + QDir(samples_).absoluteFilePath("broken.jpg"));

    // The picture as the user sees it: the list's names and the preview.
    window->SetViewStyle(vsDetails);
    window->SelectNames({"Banner.png"});
    // Lets pending layout and paint events run, so that the grab below shows the details view and
    // the fitted picture.
    QApplication::processEvents();
    const QImage shot = window->grab().toImage();
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    shot.save(QStringLiteral(ZT_BINARY_DIR "/screenshots/files-explorer.png"));
    // The viewport's own coordinates are carried over to the window's, because the screenshot
    // covers the whole window. Pixel and widget coordinates agree here at a device pixel ratio of
    // 1.
    const QRect preview(window->ivDoodle->viewport()->mapTo(window.get(), QPoint(0, 0)),
                        window->ivDoodle->viewport()->size());
    int blue = 0, red = 0;
    // Samples every fourth pixel in both directions, so one hit stands for about 16 pixels and
    // more than 50 hits for an area of some 800.
    for (int y = preview.top(); y < preview.bottom(); y += 4)
        for (int x = preview.left(); x < preview.right(); x += 4) {
            const QColor pixel = shot.pixelColor(x, y);
            // Each comparison adds 0 or 1. The blue fill (30, 30, 200) passes with 200 > 150 and
            // 30 < 80, and the red one passes the mirrored test below. Needing both counts shows
            // that both halves of the picture are in view, not just one colour.
            blue += pixel.blue() > 150 && pixel.red() < 80;
            red += pixel.red() > 150 && pixel.blue() < 80;
        }
    EXPECT_GT(blue, 50);
    EXPECT_GT(red, 50);
    // Each name is shown by the details view on its row.
    for (const char* name : {"Banner.png", "README", "Projekte"}) {
        const int row = window->ListModel->RowOf(QString::fromUtf8(name));
        ASSERT_GE(row, 0);
        EXPECT_TRUE(window->ctlListDetails->visualRect(window->ListModel->index(row, 0)).isValid()) << name;
    }
}

// A round trip in two steps: the first window's choices are checked as stored values in the file,
// then as the state of a second window. A key that is written but not read back fails in the
// second half.
TEST_F(FilesExplorerWindow, WhatTheUserChoseComesBackInTheNextWindow)
{
    {
        auto window = open();
        ASSERT_TRUE(window->BrowseTo(samples_ + "/Projekte"));
        window->SetViewStyle(vsDetails);
        window->ctlListDetails->header()->setSortIndicator(ecSize, Qt::DescendingOrder);
        // A width unlikely to be anybody's default, so finding it again means it was really
        // stored.
        window->ctlListDetails->header()->resizeSection(ecName, 321);
        window->actKnownFilesOnly->trigger();
        window->actCheckered->trigger();
        window->actQualityHigh->trigger();
        const QList<int> outer = window->ExSplitter1->sizes();
        // The two sizes add up to what the splitter had before. QSplitter scales sizes that do not
        // fit its space, and the first pane would then not be exactly 280.
        window->ExSplitter1->setSizes({280, outer[0] + outer[1] - 280});
        const QList<int> inner = window->ExSplitter2->sizes();
        window->ExSplitter2->setSizes({180, inner[0] + inner[1] - 180});
        // Closing is what writes the settings, and the block's end destroys the window before the
        // file is read below.
        window->close();
    }
    QSettings ini(settings_, QSettings::IniFormat);
    ini.beginGroup("ztFilesExplorer");
    EXPECT_EQ(ini.value("LastOpenPath").toString(), QDir(samples_ + "/Projekte").absolutePath());
    EXPECT_EQ(ini.value("Explorer.View").toInt(), 3);
    EXPECT_EQ(ini.value("ShowOnlyKnownFiles").toInt(), 1);
    EXPECT_EQ(ini.value("ResizeQuality").toInt(), 2);
    EXPECT_EQ(ini.value("Panel1.width").toInt(), 280);
    EXPECT_EQ(ini.value("ctlTreeview.height").toInt(), 180);
    // This colour was not touched above, so it shows that untouched choices are stored too.
    // Colours are kept as signed 32-bit numbers: 0xFFEAEAEA is stored as -1381654. Written
    // unsigned it would be beyond toInt's range and read as 0.
    EXPECT_EQ(ini.value("PreviewCheckeredBackColor2").toInt(), int32_t(0xFFEAEAEA));
    ini.endGroup();

    auto again = open();
    EXPECT_EQ(again->CurrentFolder(), QDir(samples_ + "/Projekte").absolutePath());
    EXPECT_EQ(again->ListStack->currentWidget(), again->ctlListDetails);
    EXPECT_TRUE(again->actViewDetails->isChecked());
    EXPECT_EQ(again->ctlListDetails->header()->sortIndicatorSection(), ecSize);
    EXPECT_EQ(again->ctlListDetails->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(again->ctlListDetails->header()->sectionSize(ecName), 321);
    EXPECT_TRUE(again->actKnownFilesOnly->isChecked());
    EXPECT_TRUE(again->actCheckered->isChecked());
    EXPECT_TRUE(again->actQualityHigh->isChecked());
    EXPECT_EQ(again->ExSplitter1->sizes().value(0), 280);
    EXPECT_EQ(again->ExSplitter2->sizes().value(0), 180);
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join('|').toStdString();
}

// One long session in which each step builds on the one before: the folder made first is renamed,
// pasted into, deleted from and finally left. The message counts run on through it, so the steps
// cannot be reordered freely.
TEST_F(FilesExplorerWindow, TheCommandsWorkOnTheFolderAndKeepTheListInStep)
{
    auto window = open();
    ASSERT_TRUE(window->BrowseTo(samples_));
    // New folder, then renamed; a taken name is refused with a message.
    const QString made = window->NewFolder();
    EXPECT_EQ(made, QDir(samples_).absoluteFilePath("New Folder"));
    // The refused rename must leave the new folder selected under its old name, since the next
    // rename works on that same selection.
    window->RenameSelected("Projekte");
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_[0].contains("exists already")) << messages_[0].toStdString();
    window->RenameSelected("Ablage");
    EXPECT_EQ(window->SelectedPaths(), QStringList({QDir(samples_).absoluteFilePath("Ablage")}));

    // Copy two files, paste them into the new folder.
    ASSERT_TRUE(window->BrowseTo(samples_));
    window->SelectNames({"README", "Einkaufsliste ä.txt"});
    window->ctlListView->setFocus();
    window->actCopy->trigger();
    ASSERT_TRUE(window->BrowseTo(samples_ + "/Ablage"));
    ASSERT_TRUE(window->actPaste->isEnabled());
    window->actPaste->trigger();
    EXPECT_EQ(listedNames(*window), QStringList({"Einkaufsliste ä.txt", "README"}));
    EXPECT_EQ(PythonVisibleNames(samples_ + "/Ablage"), QStringList({"Einkaufsliste ä.txt", "README"}));
    // Pasting again refuses to overwrite; the files stay.
    window->actPaste->trigger();
    // Second message of the session; the first was the refused rename.
    ASSERT_EQ(messages_.size(), 2);
    EXPECT_TRUE(messages_[1].contains("exists already")) << messages_[1].toStdString();

    // Delete asks, then moves to the trash.
    window->SelectNames({"README"});
    window->actDelete->trigger();
    ASSERT_EQ(messages_.size(), 3);
    EXPECT_EQ(messages_[2], "Move \"README\" to the trash?");
    EXPECT_EQ(PythonVisibleNames(samples_ + "/Ablage"), QStringList({"Einkaufsliste ä.txt"}));
    EXPECT_EQ(listedNames(*window), QStringList({"Einkaufsliste ä.txt"}));

    // Up one folder selects the folder it came from.
    window->actUpFolder->trigger();
    EXPECT_EQ(window->CurrentFolder(), QDir(samples_).absolutePath());
    EXPECT_EQ(window->SelectedPaths(), QStringList({QDir(samples_).absoluteFilePath("Ablage")}));

    // The thumbnail sizes switch to the thumbnails view; the navigator folds away and back.
    window->actViewDetails->trigger();
    window->actLargeThumbnails->trigger();
    EXPECT_EQ(window->ListStack->currentWidget(), window->ctlListView);
    // A thumbnail setting of 274 leaves 18 pixels around the picture, which gives an icon of 256
    // by 256.
    EXPECT_EQ(window->ctlListView->iconSize(), QSize(274 - 18, 274 - 18));
    EXPECT_TRUE(window->actViewThumbnails->isChecked());
    EXPECT_EQ(window->CurrentSettings().ThumbSize, 274);
    window->actShowFolderNavigator->trigger();
    // A folded navigator is a splitter pane of height 0, and the settings report the same state as
    // Shrunken.
    EXPECT_EQ(window->ExSplitter2->sizes().value(0), 0);
    EXPECT_TRUE(window->CurrentSettings().FolderTree.Shrunken);
    window->actShowFolderNavigator->trigger();
    EXPECT_GT(window->ExSplitter2->sizes().value(0), 0);

    // Known files only hides README; the folders come back with their command.
    window->actKnownFilesOnly->trigger();
    EXPECT_FALSE(listedNames(*window).contains("README"));
    EXPECT_FALSE(listedNames(*window).contains("Projekte"));
    // Showing folders brings README back as well as Projekte, so this command also ends the
    // known-files filter.
    window->actShowFolders->trigger();
    EXPECT_TRUE(listedNames(*window).contains("Projekte"));
    EXPECT_TRUE(listedNames(*window).contains("README"));
}

// A failed BrowseTo must change nothing: the current folder, the five entries and the tree's
// current item are each compared with the state before. The message names the absolute path,
// whatever form the caller passed.
TEST_F(FilesExplorerWindow, AMissingFolderIsToldAndTheListStaysAsItWas)
{
    auto window = open();
    ASSERT_TRUE(window->BrowseTo(samples_));
    EXPECT_FALSE(window->BrowseTo(samples_ + "/nicht da"));
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_EQ(messages_[0], "The folder \"" + QDir(samples_).absoluteFilePath("nicht da") + "\" does not exist.");
    EXPECT_EQ(window->CurrentFolder(), QDir(samples_).absolutePath());
    EXPECT_EQ(listedNames(*window).size(), 5);
    EXPECT_EQ(window->ctlTreeview->currentIndex().data().toString(), "Samples");
}

// Follows one picture from fitted to original size, then through zoom, selection and clipboard,
// and last through the full-size preview.
TEST_F(FilesExplorerWindow, PictureCommandsZoomSelectAndCopyTheArea)
{
    auto window = open();
    ASSERT_TRUE(window->BrowseTo(samples_));
    window->actAutoPreview->trigger();
    window->SelectNames({"Banner.png"});
    ASSERT_EQ(window->PreviewState(), "picture");
    window->actOriginalSize->trigger();
    EXPECT_DOUBLE_EQ(window->ivDoodle->Scale(), 1);
    EXPECT_FALSE(window->ivDoodle->FitToWindow);
    window->actZoomIn->trigger();
    // One zoom step multiplies the scale by 1.1, starting here from exactly 1. The tolerance
    // allows for floating-point rounding.
    EXPECT_NEAR(window->ivDoodle->Scale(), 1.1, 1e-9);
    window->actSelectWhole->trigger();
    EXPECT_EQ(window->StatusText(), "Selected Area (pixels):  Top: 0 Left: 0 Width: 1000 Height: 500");
    // In picture pixels, not screen pixels, so the zoom of 1.1 does not matter. Columns 490 to 509
    // straddle the colour border at 500: the copy's first ten columns are blue and its last ten
    // red, which the pixels at 0 and 19 confirm.
    window->ivDoodle->SetSelection(QRectF(490, 10, 20, 5));
    ASSERT_TRUE(window->actCopyArea->isEnabled());
    window->actCopyArea->trigger();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied && copied->hasImage());
    const QImage area = qvariant_cast<QImage>(copied->imageData());
    EXPECT_EQ(area.size(), QSize(20, 5));
    EXPECT_EQ(area.pixelColor(0, 0), QColor(30, 30, 200));
    EXPECT_EQ(area.pixelColor(19, 0), QColor(200, 30, 30));
    const QByteArray alpha = copied->data("G32 Bitmap32 Alpha Channel");
    // One alpha byte for each of the 20 x 5 = 100 pixels, after four leading bytes. The first
    // alpha value is therefore at index 4, and it is 255 because the sample picture is opaque.
    ASSERT_EQ(alpha.size(), 4 + 100);
    EXPECT_EQ(quint8(alpha[4]), 255);

    // F12 fills the window with the preview, and back.
    window->ivDoodle->setFocus();
    // F12 opens the full-size preview and Return ends it, both pressed on the picture view. While
    // it lasts the list is hidden and New Folder is disabled.
    QTest::keyClick(window->ivDoodle, Qt::Key_F12);
    EXPECT_TRUE(window->ExpandedPreview());
    EXPECT_FALSE(window->ListStack->isVisible());
    EXPECT_FALSE(window->actNewFolder->isEnabled());
    QTest::keyClick(window->ivDoodle, Qt::Key_Return);
    EXPECT_FALSE(window->ExpandedPreview());
    EXPECT_TRUE(window->ListStack->isVisible());
}

TEST_F(FilesExplorerWindow, OpeningAFileAsksFirstAndNeverStartsAProgram)
{
    auto window = open();
    ASSERT_TRUE(window->BrowseTo(samples_));
    // If the script ran it would leave a file named ran beside itself, and that file is what the
    // test looks for. The execute permission set next makes it a program the system would really
    // start.
    WriteFile(samples_ + "/run.sh", "#!/bin/sh\ntouch " + (samples_ + "/ran").toUtf8() + "\n");
    QFile::setPermissions(samples_ + "/run.sh", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Browsing to the folder already shown brings the newly written script into the list, so that
    // it can be selected.
    ASSERT_TRUE(window->BrowseTo(samples_));
    window->SelectNames({"run.sh"});
    window->OpenSelected();
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_[0].contains("does not start programs")) << messages_[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(samples_ + "/ran"));

    // A folder is browsed into without a question.
    window->SelectNames({"Projekte"});
    window->OpenSelected();
    EXPECT_EQ(window->CurrentFolder(), QDir(samples_ + "/Projekte").absolutePath());
    EXPECT_EQ(messages_.size(), 1);
}

// Opens the same file three times: declined, accepted with the box ticked, then without a
// question. OpenWithDesktop is replaced, so nothing is launched and the handed-over addresses can
// be counted.
TEST_F(FilesExplorerWindow, AFileOpensOnTheDesktopAfterTheQuestionUnlessItWasSwitchedOff)
{
    WriteFile(samples_ + "/Bericht.doc", "doc");
    {
        auto window = open();
        QList<QUrl> opened;
        window->OpenWithDesktop = [&opened](const QUrl& File) {
            opened << File;
            return true;
        };
        ASSERT_TRUE(window->BrowseTo(samples_));
        window->SelectNames({"Bericht.doc"});
        int answer = 7;
        bool tick = false;
        QStringList buttons;
        // Takes over from the fixture's presenter for this block. It captures answer and tick by
        // reference, so changing those variables between two calls changes how the next dialog is
        // answered.
        TScopedDynaMessPresenter asked{[&](TteDynaMess& Dialog) {
            messages_ << Dialog.MessageLabel->text();
            // isVisibleTo tells whether the box would show once its dialog does. isVisible would
            // be false here, as the presenter answers without the dialog being on screen.
            buttons << Dialog.Button2->text() + "|" + Dialog.MMButton1->text() + "|" +
                           QString::number(Dialog.cbdaa->isVisibleTo(&Dialog));
            Dialog.cbdaa->setChecked(tick);
            return answer;
        }};
        window->OpenSelected();  // "Do Not Open"
        EXPECT_TRUE(opened.isEmpty());
        ASSERT_EQ(messages_.size(), 1);
        EXPECT_EQ(messages_[0], QDir(samples_).absoluteFilePath("Bericht.doc") +
                                    "\n\nWould you like to open this file with it's associated application?");
        EXPECT_EQ(buttons.value(0), "&Open|Do &Not Open|1");
        answer = 6;
        tick = true;  // "Don't show this again."
        window->OpenSelected();
        window->OpenSelected();  // no question any more
        // Three calls, two questions and two opened files: the first call asked and opened
        // nothing, the second asked and opened, the third opened straight away.
        EXPECT_EQ(messages_.size(), 2);
        ASSERT_EQ(opened.size(), 2);
        EXPECT_EQ(opened[0].toLocalFile(), QDir(samples_).absoluteFilePath("Bericht.doc"));
        window->close();
    }
    QSettings ini(settings_, QSettings::IniFormat);
    EXPECT_EQ(ini.value("ztFilesExplorer/ConfirmLaunchFile").toInt(), 0);
}

TEST_F(FilesExplorerWindow, FilesDraggedFromTheListAreTakenByAnItemsRelatedLinks)
{
    auto window = open();
    ASSERT_TRUE(window->BrowseTo(samples_));
    window->SelectNames({"Einkaufsliste ä.txt", "Banner.png"});
    // A selected row can contribute one index per column; keeping the name column gives one index
    // per file.
    QModelIndexList dragged;
    for (const QModelIndex& index : window->ctlListView->selectionModel()->selectedIndexes())
        if (index.column() == ecName)
            dragged << index;
    std::unique_ptr<QMimeData> data(window->ListModel->mimeData(dragged));
    TRelatedLinksList target;
    QStringList linked;
    target.OnFilesDropped = [&linked](const QStringList& Files) { linked = Files; };
    target.resize(200, 100);
    target.show();
    // The drag is played with hand-made events, sent to the viewport because that is where an item
    // view receives them. The enter event must be accepted first, as in a real drag, where a
    // refused enter is followed by no drop.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::LinkAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction | Qt::LinkAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target.viewport(), &drop);
    // The selection promises no order for its indexes, so the names are sorted before comparing.
    linked.sort();
    EXPECT_EQ(linked, QStringList({QDir(samples_).absoluteFilePath("Banner.png"),
                                   QDir(samples_).absoluteFilePath("Einkaufsliste ä.txt")}));
}

// Changes the folder behind the window's back, first its content and then the folder itself. The
// window must follow without a message and without losing the selected file.
TEST_F(FilesExplorerWindow, ChangesMadeOnDiskByOthersReachTheListAndKeepTheSelection)
{
    auto window = open();
    ASSERT_TRUE(window->BrowseTo(samples_));
    window->SelectNames({"README"});
    WriteFile(samples_ + "/Neu von außen.txt", "new");
    QFile::remove(samples_ + "/broken.jpg");
    // Both changes were made before the event loop ran again, so once the new file is listed the
    // removed one must be gone too.
    EXPECT_TRUE(waitFor([&] { return listedNames(*window).contains("Neu von außen.txt"); }));
    EXPECT_FALSE(listedNames(*window).contains("broken.jpg"));
    EXPECT_EQ(window->SelectedPaths(), QStringList({QDir(samples_).absoluteFilePath("README")}));
    // The shown folder itself removed: its parent is shown.
    ASSERT_TRUE(window->BrowseTo(samples_ + "/Projekte"));
    QDir(samples_ + "/Projekte").removeRecursively();
    EXPECT_TRUE(waitFor([&] { return window->CurrentFolder() == QDir(samples_).absolutePath(); }))
        << window->CurrentFolder().toStdString();
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join('|').toStdString();
}

TEST_F(FilesExplorerWindow, ALongPasteCanBeStoppedAndLeavesNoHalfFile)
{
    // Four megabytes, so that the copy takes more than one step and can be cancelled halfway.
    WriteFile(samples_ + "/Gross.bin", QByteArray(4 * 1024 * 1024, 'g'));
    auto window = open();
    ASSERT_TRUE(window->BrowseTo(samples_));
    window->SelectNames({"Gross.bin"});
    window->ctlListView->setFocus();
    window->actCopy->trigger();
    ASSERT_TRUE(window->BrowseTo(samples_ + "/Projekte"));
    int steps = 0;
    window->OnPasteProgress = [&steps](QProgressDialog& Progress) {
        if (++steps == 2)
            Progress.cancel();
    };
    window->actPaste->trigger();
    // Cancelled in the second step, and no third step may follow.
    EXPECT_EQ(steps, 2);
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_[0].startsWith("The copy was stopped.")) << messages_[0].toStdString();
    // Neither the disk nor the list may show a partly copied file, and the source must keep its
    // full size.
    EXPECT_EQ(PythonVisibleNames(samples_ + "/Projekte"), QStringList());
    EXPECT_TRUE(listedNames(*window).isEmpty());
    EXPECT_EQ(QFileInfo(samples_ + "/Gross.bin").size(), 4 * 1024 * 1024);
}

}  // namespace
