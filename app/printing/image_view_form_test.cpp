// The image viewer offscreen: loading, best fit, zoom steps, the mouse,
// saving a copy, and its settings section read back by Python's
// configparser.
#include "app/printing/image_view_form.h"

#include "foundation/dialogs/file_dialog.h"
#include "testing/support/python_reference.h"
#include "testing/support/temp_dir.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test runs against a fresh form, a two-coloured picture of 1000 x 500 and a settings file,
// all in a temporary directory. The tests drive the form through its methods, its toolbar and menu
// actions and hand-built mouse events, then check scale, origin, file name and written files. File
// dialogs are answered by a presenter callback instead of a user. The form is held by a QPointer
// because closing it deletes it, and the fixture deletes whatever is left.
class ImageViewer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.path().empty());
        settings = QString::fromStdString(dir.file("ZentavoSettings.ini"));
        picture = QString::fromStdString(dir.file("wide.png"));
        QImage image(1000, 500, QImage::Format_RGB32);
        image.fill(QColor(30, 120, 200));
        QPainter painter(&image);
        painter.fillRect(QRect(0, 0, 500, 250), QColor(240, 200, 40));
        // Painting has to end before the image is saved.
        painter.end();
        ASSERT_TRUE(image.save(picture));
        // Allocated with new because the form deletes itself on close.
        form = new TImageViewForm(saveDialog, settings);
        form->resize(700, 700);
    }
    // Runs while the directory and saveDialog still exist, which the form's destructor needs for
    // saving its settings. After a close the pointer is null and the delete does nothing.
    void TearDown() override { delete form.data(); }

    TestTempDir dir;
    QString settings, picture;
    TFileDialog saveDialog{TFileDialog::TKind::Save};
    QPointer<TImageViewForm> form;
};

TEST_F(ImageViewer, CommandsAndLoading)
{
    EXPECT_EQ(form->actSaveImageAs->text(), "Save Image As...");
    EXPECT_EQ(form->actZoomIn->text(), "Zoom In");
    EXPECT_EQ(form->actZoomOut->text(), "Zoom Out");
    EXPECT_EQ(form->actBestFit->text(), "Best Fit");
    EXPECT_EQ(form->actActualSize->text(), "Actual Size");
    EXPECT_EQ(form->actCopyToClipboard->text(), "Copy To Clipboard");
    EXPECT_FALSE(form->actCopyToClipboard->isEnabled());
    QStringList zooms;
    for (QAction* action : form->btnZoom->menu()->actions())
        zooms << action->text();
    EXPECT_EQ(zooms, QStringList({"10%", "25%", "50%", "100%", "200%", "400%"}));
    EXPECT_TRUE(form->testAttribute(Qt::WA_DeleteOnClose));

    EXPECT_FALSE(form->LoadImage(QString::fromStdString(dir.file("missing.png"))));
    // Nothing was loaded before, so the name is still empty after the missing file.
    EXPECT_EQ(form->FileName, "");
    ASSERT_TRUE(form->LoadImage(picture));
    EXPECT_EQ(form->FileName, picture);
    EXPECT_EQ(form->ivlarge->Image().size(), QSize(1000, 500));
    // The settings file has no section yet, so AlwaysFitToWindow is false and the load uses scale
    // 1.
    EXPECT_DOUBLE_EQ(form->ivlarge->Scale(), 1);
    // A file that is no picture clears the name and the picture.
    const QString broken = QString::fromStdString(dir.file("broken.png"));
    // Written after a good load, so that the checks below can see the name and picture being
    // cleared.
    WriteTestFile(broken.toStdString(), "not a picture");
    EXPECT_FALSE(form->LoadImage(broken));
    EXPECT_EQ(form->FileName, "");
    EXPECT_TRUE(form->ivlarge->Image().isNull());
}

TEST_F(ImageViewer, BestFitZoomAndTheMouse)
{
    form->AlwaysFitToWindow = true;
    // Fixing the view's size makes the expected fit independent of toolbar and status bar heights.
    // The exact ratio would be 520 / 1000 = 0.52; the expected result is 0.5.
    form->ivlarge->setFixedSize(520, 520);
    ASSERT_TRUE(form->LoadImage(picture));
    EXPECT_DOUBLE_EQ(form->ivlarge->Scale(), 0.5);
    form->ActualSize();
    EXPECT_FALSE(form->AlwaysFitToWindow);
    EXPECT_DOUBLE_EQ(form->ivlarge->Scale(), 1);
    form->actBestFit->trigger();
    EXPECT_TRUE(form->AlwaysFitToWindow);
    EXPECT_DOUBLE_EQ(form->ivlarge->Scale(), 0.5);

    // Index 1 is the 25% entry.
    form->btnZoom->menu()->actions()[1]->trigger();
    EXPECT_DOUBLE_EQ(form->ivlarge->Scale(), 0.25);
    form->SetZoomPercent(15);
    form->actZoomOut->trigger();
    // Compared with a tolerance because the step is computed in floating point.
    EXPECT_NEAR(form->ivlarge->Scale(), 0.05, 1e-12);
    form->SetZoomPercent(10);
    form->actZoomOut->trigger();
    // From exactly 10% a further step out leaves the scale unchanged, unlike the step from 15%
    // above.
    EXPECT_DOUBLE_EQ(form->ivlarge->Scale(), 0.1);
    form->actZoomIn->trigger();
    EXPECT_NEAR(form->ivlarge->Scale(), 0.2, 1e-12);

    // A right-drag of 50 pixels upwards from scale 1 gives 1.5.
    form->SetZoomPercent(100);
    QWidget* view = form->ivlarge->viewport();
    QTest::mousePress(view, Qt::RightButton, {}, QPoint(200, 300));
    // Built by hand so that buttons() reports the right button as held, which mouseMoveEvent
    // checks.
    QMouseEvent move(QEvent::MouseMove, QPointF(200, 250), view->mapToGlobal(QPointF(200, 250)), Qt::NoButton,
                     Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::RightButton, {}, QPoint(200, 250));
    EXPECT_DOUBLE_EQ(form->ivlarge->Scale(), 1.5);

    // A left-drag pans: the picture follows the pointer.
    const QPoint before = form->ivlarge->ImageOrigin();
    // At scale 1.5 the picture is 1500 x 750, larger than the view on both axes, so both scroll
    // bars have room for this drag.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(300, 300));
    QMouseEvent pan(QEvent::MouseMove, QPointF(260, 280), view->mapToGlobal(QPointF(260, 280)), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &pan);
    // The pointer went from (300, 300) to (260, 280), so the scroll values grow by 40 and 20 and
    // the origin moves the opposite way.
    EXPECT_EQ(form->ivlarge->ImageOrigin(), before + QPoint(-40, -20));

    // An empty picture ignores the mouse.
    form->ClearImage();
    // Repeats the earlier right-drag. ClearImage keeps the scale, so 1.5 shows that the move was
    // ignored.
    QTest::mousePress(view, Qt::RightButton, {}, QPoint(200, 300));
    QApplication::sendEvent(view, &move);
    EXPECT_DOUBLE_EQ(form->ivlarge->Scale(), 1.5);
}

TEST_F(ImageViewer, SaveImageAsCopiesTheBytesUnlessTheNameIsTheSame)
{
    ASSERT_TRUE(form->LoadImage(picture));
    QString proposed;
    // The callback plays the user: it records what the form proposed, then accepts with the loaded
    // file's own path, which SaveImageAs must refuse.
    SetFileDialogPresenter([&](TFileDialog& dialog) {
        proposed = dialog.FileName;
        EXPECT_EQ(dialog.Filter, "All files (*.*)|*.*");
        EXPECT_EQ(dialog.DefaultExt, "");
        dialog.FileName = picture;
        return true;
    });
    const QString initial = saveDialog.InitialDir;
    EXPECT_FALSE(form->SaveImageAs());
    EXPECT_EQ(proposed, "wide.png");
    // A refused save must not change the folder the dialog starts in.
    EXPECT_EQ(saveDialog.InitialDir, initial);

    // The target folder has to exist, since saving does not create it.
    QDir(QString::fromStdString(dir.path())).mkdir(QStringLiteral("copies"));
    const QString copy = QString::fromStdString(dir.file("copies/copy.png"));
    // An existing target with other content shows that it is replaced as a whole.
    WriteTestFile(copy.toStdString(), "old bytes to be replaced");
    SetFileDialogPresenter([&](TFileDialog& dialog) {
        dialog.FileName = copy;
        return true;
    });
    EXPECT_TRUE(form->SaveImageAs());
    // The callbacks capture locals by reference, so they are removed before the test ends.
    SetFileDialogPresenter({});
    QFile original(picture), copied(copy);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), original.readAll());
    EXPECT_EQ(saveDialog.InitialDir, QString::fromStdString(dir.file("copies")));
}

TEST_F(ImageViewer, SettingsSectionReadBackByConfigparser)
{
    // The width and height reappear in the expected output of the script.
    form->setGeometry(40, 60, 610, 430);
    form->AlwaysFitToWindow = true;
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.data()));
    ASSERT_TRUE(form->LoadImage(picture));
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    ASSERT_TRUE(form->grab().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/image-viewer.png")));
    EXPECT_FALSE(form->StatusBar->text().isEmpty());
    form->close();  // frees itself
    // The deletion is deferred, so events must run before the QPointer turns null.
    QApplication::processEvents();
    EXPECT_TRUE(form.isNull());

    // Setting optionxform to str keeps the case of the keys, which configparser would otherwise
    // lower, so the check covers their exact spelling.
    const std::string script = R"(
import configparser, sys
ini = configparser.ConfigParser()
ini.optionxform = str
ini.read(sys.argv[1] + "/ZentavoSettings.ini", encoding="utf-8")
s = ini["ImageViewer"]
print(s["Maximized"], s["Width"], s["Height"], s["AlwaysFitToWindow"])
)";
    // Booleans are stored as 0 and 1: not maximized, then best fit on.
    EXPECT_EQ(RunPython(dir, script), "0 610 430 1\n");

    // A new viewer reads the section.
    auto* again = new TImageViewForm(saveDialog, settings);
    EXPECT_TRUE(again->AlwaysFitToWindow);
    EXPECT_EQ(again->size(), QSize(610, 430));
    // This form is never closed, so it has to be deleted here.
    delete again;
}

} // namespace
