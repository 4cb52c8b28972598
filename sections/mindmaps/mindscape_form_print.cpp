// The mind maps window's printing and export (see the block of
// mindscape_form.h): the map as a picture or the selected blocks' text into
// the shared print preview, the map saved as a picture or web page by the
// canvas, and the focused block saved as a single-note document. What the
// commands decide is in mindscape_output.h.
#include "sections/mindmaps/mindscape_form.h"

#include "app/datamodule/dm.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/filesaving/file_saving.h"
#include "foundation/winutils/desktop_checks.h"
#include "platform/canvas/mindmap_cell.h"
#include "platform/canvas/mindmap_painting.h"
#include "platform/canvas/mindscape.h"
#include "platform/richtext/embeddednote/embedded_note.h"
#include "platform/richtext/native/rich_native.h"
#include "sections/mindmaps/mindscape_output.h"
#include "app/printing/print_prev.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

namespace {


// Creates the print and export actions, places them in the File menu and carries them out. Both
// print commands stop at printerReady, which tells the user when no printer is installed, then
// fill the document of a print preview, have its pages prepared and hand it to showOrPrint. The
// map goes in as one rendered picture, the selected blocks as copies of their text joined
// together. The two exports share the data module's file dialog, so each sets the options it
// relies on before running it, and returns true only when its file was written.
bool printerReady()
{
    if (PrinterInstalled())
        return true;
    DynaMessOK(mkError, QStringLiteral("A default printer must be defined first. Please consult the Windows help on "
                                       "setting up a default printer."));
    return false;
}

// Encodes the image in memory as PNG, which loses nothing and keeps transparency. The buffer
// writes straight into the picture's own data.
Picture pngOf(const QImage& Image)
{
    Picture picture;
    picture.format = QStringLiteral("png");
    QBuffer buffer(&picture.data);
    buffer.open(QIODevice::WriteOnly);
    Image.save(&buffer, "PNG");
    return picture;
}

// Mode 0 shows the preview and waits until it is closed; any other mode runs the preview's print
// button without showing it. The pages must be prepared before this call.
void showOrPrint(TPrintPrev& Preview, int Mode)
{
    // The preview's hints follow the application's setting from its creation.
    if (Mode == 0)
        Preview.exec();
    else
        Preview.TBItem8Click();
}

}  // namespace

// The actions and submenus belong to the window and are freed with it. They are made and connected
// even when the File menu is not found.
void TMindscapeForm::buildPrintActions()
{
    auto action = [this](const char* Name, const char* Caption) {
        auto* made = new QAction(QString::fromLatin1(Caption), this);
        made->setObjectName(QString::fromLatin1(Name));
        return made;
    };
    actPrintPreviewMindscape = action("actPrintPreviewMindscape", "Print Preview Zurezuvid");
    actPrintMindscape = action("actPrintMindscape", "Print Zurezuvid...");
    actPrintPreviewSelectedBlock = action("actPrintPreviewSelectedBlock", "Print Preview Selected Note Block");
    actPrintSelectedBlocks = action("actPrintSelectedBlocks", "Print Selected Note Blocks...");
    actExportMindscapeCanvas = action("actExportMindscapeCanvas", "Export Zurezuvid Canvas...");
    actExportCurrentBlock = action("actExportCurrentBlock", "Export Current Note Block...");
    // The two preview actions refresh the enabled states first, as the selection may have changed
    // since the last update. The print actions go straight to their methods, which make their own
    // checks.
    connect(actPrintPreviewMindscape, &QAction::triggered, this, [this] {
        UpdateMapActions();
        if (actPrintPreviewMindscape->isEnabled())
            PrintMindscape(0);
    });
    connect(actPrintMindscape, &QAction::triggered, this, [this] { PrintMindscape(1); });
    connect(actPrintPreviewSelectedBlock, &QAction::triggered, this, [this] {
        UpdateMapActions();
        if (actPrintPreviewSelectedBlock->isEnabled())
            PrintBlocks(0);
    });
    connect(actPrintSelectedBlocks, &QAction::triggered, this, [this] { PrintBlocks(1); });
    connect(actExportMindscapeCanvas, &QAction::triggered, this, [this] { ExportMindscapeCanvas(); });
    connect(actExportCurrentBlock, &QAction::triggered, this, [this] { ExportCurrentBlock(); });

    QMenu* file = tbMainMenu()->findChild<QMenu*>(QStringLiteral("smFile"));
    if (!file)
        return;
    // Before the page settings of the base window's File menu.
    QAction* before = nullptr;
    // Keeps the first match only. The search ends before the submenus are added, whose captions
    // also begin with "Print" and would match. With no match the anchor stays null and Qt appends
    // the submenus at the end.
    for (QAction* item : file->actions())
        if (item->objectName() == QLatin1String("actPrintSettings") || item->text().startsWith(QLatin1String("Print")))
            before = before ? before : item;
    auto submenu = [this, file, before](const char* Name, const char* Caption, QList<QAction*> Items) {
        auto* menu = new QMenu(QString::fromLatin1(Caption), this);
        menu->setObjectName(QString::fromLatin1(Name));
        menu->addActions(Items);
        file->insertMenu(before, menu);
    };
    // Each submenu goes in before the same anchor, so the order of these calls is the order in the
    // menu, with the separator last.
    submenu("smExport", "Export", {actExportMindscapeCanvas, actExportCurrentBlock});
    submenu("smPrintPreview", "Print Preview", {actPrintPreviewMindscape, actPrintPreviewSelectedBlock});
    submenu("smPrint", "Print", {actPrintMindscape, actPrintSelectedBlocks});
    file->insertSeparator(before);
}

void TMindscapeForm::PrintMindscape(int Mode)
{
    if (!dm || !printerReady())
        return;
    // The extent is brought up to date and the view scrolled to the origin before the content is
    // measured, since ContentWidth and ContentHeight below set the size of the picture.
    mm->UpdateExtent();
    mm->SetHorzPosition(0);
    mm->SetVertPosition(0);
    mm->GetContentRect();
    const int width = mm->ContentWidth, height = mm->ContentHeight;
    // The size is judged before the image is allocated, so an empty or too large map ends in a
    // message and not in an unusable image.
    const TMapPrintKind kind = MapPrintKind(width, height);
    if (kind == TMapPrintKind::Empty || kind == TMapPrintKind::TooLarge) {
        DynaMessOK(mkInformation, MapPrintRefusal(kind, width, height));
        return;
    }
    QImage picture(width, height, QImage::Format_ARGB32);
    RenderTo(*mm, picture, false, true);
    mm->UpdateView();

    // Declared before the preview, so it is destroyed after it and the mark covers the preview's
    // whole life.
    TPrintPreviewOpenMark printing(*dm);
    TPrintPrev preview(this, *dm);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ApplyRichViewTheme(*preview.prve);
    if (kind == TMapPrintKind::OnePicture) {
        // One picture item, shown whole on its page: a wider or taller map
        // is drawn smaller rather than cut at the page's edge.
        const QSize room = preview.PrintableSizeInScreenPixels();
        // Only the shown size shrinks; the picture keeps all its pixels. A map of 2000 by 1000 on
        // a page of 1000 by 1400 is shown at 1000 by 500, while a map that fits is never enlarged.
        QSize shown = picture.size();
        if (!room.isEmpty() && (shown.width() > room.width() || shown.height() > room.height()))
            shown.scale(room, Qt::KeepAspectRatio);
        RichDocument& document = preview.prve->document();
        document.clear();
        RichItem item = RichItem::makePicture(pngOf(picture), shown.width(), shown.height());
        item.name = QStringLiteral("Zurezuvid");
        document.items.append(std::move(item));
        preview.prve->documentLoaded();
    } else {
        preview.PreviewPicture(picture);
    }
    preview.PreparePages();
    // The wait cursor has to go before the preview opens, or it would stay over the dialog.
    QApplication::restoreOverrideCursor();
    showOrPrint(preview, Mode);
}

void TMindscapeForm::PrintBlocks(int Mode)
{
    if (!dm || !printerReady())
        return;
    if (mm->SelectedCount <= 0) {
        DynaMessOK(mkInformation, QStringLiteral("Select the note blocks to print first."));
        return;
    }
    TPrintPreviewOpenMark printing(*dm);
    TPrintPrev preview(this, *dm);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ApplyRichViewTheme(*preview.prve);
    RichDocument& target = preview.prve->document();
    target.clear();
    // Blocks are printed in the order of Cells, not in the order they were selected.
    for (const auto& cell : mm->Cells) {
        if (!cell->Selected || !cell->HasEditor())
            continue;
        // The try block surrounds a single cell, so one that throws is logged and left out while
        // the others still print.
        try {
            // Through the native form, as a copy of the whole document.
            RichDocument part;
            if (!loadRichNative(saveRichNative(*cell->Description()), part))
                continue;
            // The part is a separate copy, so it can be moved into the target without touching the
            // block's own document.
            AppendPrintPart(target, std::move(part));
        } catch (const std::exception& e) {
            qWarning("A note block was left out of the printing: %s", e.what());
        }
    }
    // The view is told once, after all parts are in.
    preview.prve->documentLoaded();
    preview.PreparePages();
    QApplication::restoreOverrideCursor();
    showOrPrint(preview, Mode);
}

bool TMindscapeForm::ExportMindscapeCanvas()
{
    if (!dm)
        return false;
    if (mm->Cells.empty()) {
        DynaMessOK(mkInformation, QStringLiteral("This Zurezuvid has nothing to export."));
        return false;
    }
    TFileDialog& dialog = dm->sd;
    dialog.InitialDir = dm->Options.LastExportPicturePath;
    dialog.Title = MapExportTitle();
    dialog.OverwritePrompt = true;
    dialog.PathMustExist = true;
    dialog.FileMustExist = false;
    dialog.AllowMultiSelect = false;
    dialog.DefaultExt = QStringLiteral("jpg");
    dialog.Filter = MapExportFilter();
    // Filter indexes count from 1, so a remembered 0 becomes 1 and a 12 becomes 8.
    dialog.FilterIndex = std::clamp(dm->Options.LastExportFilterIndex, 1, 8);
    dialog.FileName.clear();
    if (!dialog.Execute())
        return false;
    const QString folder = QFileInfo(dialog.FileName).absolutePath();
    dialog.InitialDir = folder;
    // Folder and filter are remembered before the export runs, so they are kept even if it fails,
    // but not when the dialog is cancelled.
    dm->Options.LastExportPicturePath = folder;
    dm->Options.LastExportFilterIndex = dialog.FilterIndex;
    // A failed export reaches the user as every error of the program does.
    try {
        // The dialog counts filters from 1 and ExportImage from 0: the third filter is passed as
        // 2.
        mm->ExportImage(dialog.FilterIndex - 1, dialog.FileName);
    } catch (const std::exception& e) {
        DynaMessOK(mkError, QStringLiteral("The Zurezuvid could not be exported.\n\n%1").arg(QString::fromLocal8Bit(e.what())));
        mm->UpdateView();
        return false;
    }
    mm->UpdateView();
    return true;
}

bool TMindscapeForm::ExportCurrentBlock()
{
    TmmObjectBase* cell = mm->FocusedCell;
    if (!dm || !foldersOpen())
        return false;
    if (!cell || !cell->HasEditor()) {
        DynaMessOK(mkInformation, QStringLiteral("Select the note block to export first."));
        return false;
    }
    // The same dialog as for the canvas export, so title, extension, filter and file name are all
    // replaced. The initial folder is left as it was last set.
    TFileDialog& dialog = dm->sd;
    dialog.Title = BlockExportTitle();
    dialog.DefaultExt = QStringLiteral("ztn");
    dialog.Filter = BlockExportFilter();
    dialog.FilterIndex = 1;
    dialog.OverwritePrompt = true;
    dialog.FileMustExist = false;
    dialog.AllowMultiSelect = false;
    dialog.FileName = BlockExportFileName(cell->TitleText);
    if (!dialog.Execute())
        return false;
    // The final path is worked out from the chosen name and may differ from it, so the saving and
    // the error message both use target.
    const QString target = BlockExportTarget(dialog.FileName);
    QString error;
    if (!saveFileAtomically(target, saveRichNative(*cell->Description()), &error)) {
        DynaMessOK(mkError, QStringLiteral("The note block could not be saved to %1.\n\n%2").arg(target, error));
        return false;
    }
    return true;
}
