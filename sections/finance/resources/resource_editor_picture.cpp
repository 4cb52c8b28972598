// The resource editor's picture: loading a file, pasting, capturing a part
// of the desktop, removing and saving, always stored as a progressive JPEG
// of at most 128 by 128 (see resource_editor_form.h).
#include "sections/finance/resources/resource_editor_form.h"

#include "app/datamodule/dm.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/forms/main_host.h"
#include "foundation/folders/folders.h"
#include "platform/screencapture/desktop_area_capture.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QSaveFile>
#include <QToolButton>

namespace {

// The text names the button "Capture", so it has to agree with the "&Capture" caption passed along
// with it in CaptureDesktopClick.
const QString kCaptureQuestion =
    QStringLiteral("Click on the \"Capture\" button below, to mark and take a section of your screen into your editor. "
                   "\r\n\r\nA small cross will appear. \r\nClick and drag the mouse over the area of your screen you "
                   "want to capture.");

// Without a data module the quality is 35. The option is not checked here because EncodeThumbnail
// clamps it to 0 to 100.
int thumbnailQuality() { return dm ? dm->Options.JpgThumbnailCapQuality : 35; }

QString picturesFolder() { return ProgramFolder() + QStringLiteral("/Data"); }

// The picture the clipboard offers, null when it offers none.
QImage clipboardPicture()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasImage())
        return {};
    return QApplication::clipboard()->image();
}

}  // namespace

// Draws FPicture and brings the buttons into line with it, so it has to follow every assignment to
// FPicture.
void TResourceItemEditor2Form::showPicture()
{
    if (FPicture.isNull())
        ImageView->clear();
    else
        ImageView->setPixmap(QPixmap::fromImage(FPicture));
    refreshPictureButtons();
}

void TResourceItemEditor2Form::refreshPictureButtons()
{
    MMButton8->setEnabled(!FPicture.isNull());
    MMButton12->setEnabled(!FPicture.isNull());
}

// A missing, unreadable or oversized file is passed over silently and the former picture stays.
void TResourceItemEditor2Form::LoadPictureFile(const QString& FileName)
{
    if (!QFileInfo::exists(FileName))
        return;
    const QImage picture = ReadPictureFile(FileName);
    if (picture.isNull())
        return;
    SetPictureFromBitmap(picture, kFilePictureLimit);
}

// The one route by which a file, a paste or a capture becomes the stored picture: check the limit,
// shrink, encode, then keep. FJpeg and FPicture are assigned only once encoding has succeeded, so
// a refusal leaves both as they were. Marking the record as changed is left to the callers.
void TResourceItemEditor2Form::SetPictureFromBitmap(const QImage& Bitmap, int Limit)
{
    if (!PictureWithinLimit(Bitmap, Limit))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QImage shrunk = ShrinkPictureToThumbnail(Bitmap);
    const QByteArray jpeg = EncodeThumbnail(shrunk, thumbnailQuality());
    // Override cursors are stacked, so this has to come before the early return below, or the wait
    // cursor would stay.
    QApplication::restoreOverrideCursor();
    if (jpeg.isEmpty())
        return;
    // What is shown is what is stored: the JPEG read back.
    QImage stored;
    stored.loadFromData(jpeg, "JPEG");
    FJpeg = jpeg;
    // If the JPEG cannot be read back, the shrunk image stands in for the display.
    FPicture = stored.isNull() ? shrunk : stored;
    showPicture();
}

// Both fields are emptied together, since the buttons go by FPicture and saving goes by FJpeg.
void TResourceItemEditor2Form::RemovePictureClick()
{
    FPicture = QImage();
    FJpeg.clear();
    showPicture();
    markChanged();
}

void TResourceItemEditor2Form::ReplacePictureClick()
{
    if (!dm)
        return;
    // The dialog belongs to the data module and outlives this call, so the settings are written
    // afresh each time. Only InitialDir is kept, which reopens the dialog in the folder last
    // chosen from.
    TFileDialog& dialog = dm->od;
    dialog.Title = QStringLiteral("Open An Image");
    if (dialog.InitialDir.isEmpty())
        dialog.InitialDir = picturesFolder();
    dialog.Filter = QStringLiteral("Pictures|*.jpg;*.jpeg;*.png;*.bmp;*.gif;*.tif;*.tiff;*.webp;*.ico|All files|*.*");
    dialog.FilterIndex = 1;
    dialog.DefaultExt = QStringLiteral("jpg");
    dialog.FileName.clear();
    dialog.FileMustExist = dialog.PathMustExist = true;
    dialog.AllowMultiSelect = false;
    if (!dialog.Execute())
        return;
    dialog.InitialDir = QFileInfo(dialog.FileName).absolutePath();
    LoadPictureFile(dialog.FileName);
    markChanged();
}

void TResourceItemEditor2Form::SavePictureClick()
{
    // What gets saved is the stored thumbnail, byte for byte, with no second encoding.
    if (!dm || FJpeg.isEmpty())
        return;
    TFileDialog& dialog = dm->sd;
    dialog.Title = QStringLiteral("Save image");
    if (dialog.InitialDir.isEmpty())
        dialog.InitialDir = picturesFolder();
    dialog.DefaultExt = QStringLiteral("jpg");
    dialog.Filter = QStringLiteral("JPEG Image files (*.jpg)|*.jpg");
    dialog.FilterIndex = 1;
    dialog.FileName.clear();
    dialog.OverwritePrompt = true;
    if (!dialog.Execute())
        return;
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed write
    // leaves an existing file intact.
    QSaveFile file(dialog.FileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(FJpeg) != FJpeg.size() || !file.commit())
        DynaMessOK(mkError, QStringLiteral("The image could not be saved to %1.").arg(dialog.FileName));
}

void TResourceItemEditor2Form::PasteFromClipboardClick()
{
    const QImage picture = clipboardPicture();
    if (picture.isNull())
        return;
    SetPictureFromBitmap(picture, kClipboardPictureLimit);
    markChanged();
}

void TResourceItemEditor2Form::CaptureDesktopClick()
{
    if (DynaMessCustom2(mkConfirmation, kCaptureQuestion, QString(), QStringLiteral("&Capture"),
                        QStringLiteral("&Cancel")) != mrYesSlot)
        return;
    // Events run while the windows are away, and the main window could be destroyed meanwhile.
    // QPointer then turns null and the restore below is skipped.
    QPointer<QWidget> main = Main;
    // A missing main window counts as minimized, so nothing is done to it before or after.
    const bool mainWasMinimized = !main || main->isMinimized();
    const bool editorWasMinimized = isMinimized();
    if (main && !mainWasMinimized)
        main->showMinimized();
    if (!editorWasMinimized)
        showMinimized();
    // Lets the minimizing take effect before the screen is captured.
    QApplication::processEvents();
    if (CaptureDesktopAreaToClipboard()) {
        const QImage picture = clipboardPicture();
        // Drops a selection only one pixel wide or high, such as a click without a drag. A null
        // image measures 0 by 0 and fails the same test.
        if (picture.width() > 1 && picture.height() > 1) {
            SetPictureFromBitmap(picture, kClipboardPictureLimit);
            markChanged();
        }
    }
    if (main && !mainWasMinimized)
        main->showNormal();
    // The editor comes back after the main window so that it ends up in front.
    if (!editorWasMinimized) {
        showNormal();
        raise();
        activateWindow();
    }
}
