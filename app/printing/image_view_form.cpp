// The image viewer (see image_view_form.h).
#include "app/printing/image_view_form.h"

#include "app/datamodule/dm.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/winutils/desktop_checks.h"
#include "foundation/folders/folders.h"
#include "app/printing/preview_rules.h"
#include "app/printing/window_placement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The viewer has two layers. The view keeps the image and a scale, and works out the scaled size,
// scroll ranges, origin and painting from those two. The form turns toolbar commands into SetScale
// calls, then refreshes its status text itself, because the view sends no notice of a change. A
// load goes from the reader into the view and then picks a scale, so the image has to be set
// before a fit is computed. Settings are read at the end of construction and saved once, on close
// or else in the destructor.
const QString kViewerSection = QStringLiteral("ImageViewer");

} // namespace

TImageView::TImageView(QWidget* parent) : QAbstractScrollArea(parent)
{
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, Qt::black);
    viewport()->setPalette(palette);
    viewport()->setAutoFillBackground(true);
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()})
        bar->setStyleSheet(QStringLiteral("QScrollBar:horizontal { height: 16px; } QScrollBar:vertical { width: 16px; }"));
    setFrameShape(QFrame::NoFrame);
}

// Keeps the current scale. Clear comes through here with a null image, which collapses both scroll
// ranges to 0.
void TImageView::SetImage(const QImage& Image)
{
    image_ = Image;
    updateBars();
    viewport()->update();
}

QSize TImageView::scaledSize() const
{
    // The default QSize is -1 x -1, which updateBars turns into empty ranges through its max with
    // 0.
    if (image_.isNull())
        return {};
    return QSize(static_cast<int>(std::lround(image_.width() * scale_)),
                 static_cast<int>(std::lround(image_.height() * scale_)));
}

void TImageView::SetScale(double Scale)
{
    scale_ = Scale;
    updateBars();
    viewport()->update();
}

void TImageView::updateBars()
{
    const QSize size = scaledSize();
    const QSize view = viewport()->size();
    // The range is the overhang: a picture 1500 wide in a view 520 wide scrolls from 0 to 980. Qt
    // pulls the current value into the new range, so shrinking the picture cannot leave the view
    // scrolled past its edge.
    horizontalScrollBar()->setRange(0, std::max(0, size.width() - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setRange(0, std::max(0, size.height() - view.height()));
    verticalScrollBar()->setPageStep(view.height());
}

QPoint TImageView::ImageOrigin() const
{
    const QSize size = scaledSize();
    const QSize view = viewport()->size();
    // Each axis is decided separately. A picture 500 wide in a view 520 wide starts at x = 10; one
    // that overhangs starts at minus the scroll value.
    const int x = size.width() < view.width() ? (view.width() - size.width()) / 2 : -horizontalScrollBar()->value();
    const int y = size.height() < view.height() ? (view.height() - size.height()) / 2 : -verticalScrollBar()->value();
    return {x, y};
}

void TImageView::ScrollBy(int Dx, int Dy)
{
    // setValue clamps to the range, so a drag stops at the picture's edge and a centred axis, with
    // range 0 to 0, does not move.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + Dx);
    verticalScrollBar()->setValue(verticalScrollBar()->value() + Dy);
}

void TImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Qt::black);
    if (image_.isNull())
        return;
    // Smoothing applies only when shrinking; at scale 1 and above the pixels keep hard edges.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scale_ < 1);
    painter.drawImage(QRect(ImageOrigin(), scaledSize()), image_);
}

void TImageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The ranges depend on the viewport's size, which also changes when a scroll bar appears or
    // hides.
    updateBars();
}

void TImageView::mousePressEvent(QMouseEvent* event)
{
    // Both kinds of drag measure from this point, so it is stored whichever button went down.
    last_ = event->position().toPoint();
}

void TImageView::mouseMoveEvent(QMouseEvent* event)
{
    if (image_.isNull())
        return;
    const QPoint point = event->position().toPoint();
    if (event->buttons() & Qt::LeftButton) {
        // The difference is last minus current, so the picture follows the pointer: moving from x
        // = 300 to 260 scrolls by +40 and shifts the origin by -40.
        ScrollBy(last_.x() - point.x(), last_.y() - point.y());
    } else if (event->buttons() & Qt::RightButton) {
        // Dragging upwards gives a positive distance and enlarges the picture.
        SetScale(ImageDragScale(scale_, last_.y() - point.y()));
    }
    // Each move is measured from the previous one, not from the press; otherwise the distance
    // would be applied again on every event.
    last_ = point;
}

void TImageView::scrollContentsBy(int, int)
{
    // The origin is read from the scroll bars while painting, so a repaint is enough and the
    // deltas are not needed.
    viewport()->update();
}

TImageViewForm::TImageViewForm(TFileDialog& SaveDialog, const QString& SettingsFile, QWidget* Owner)
    : TWinMagnetForm(Owner ? Owner : QApplication::activeWindow(), Qt::Window), FSaveDialog(SaveDialog),
      FSettingsFile(SettingsFile)
{
    setWindowTitle(QStringLiteral("Image Viewer"));
    // Closing deletes the object, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Toolbar = new QToolBar(this);
    Toolbar->setObjectName(QStringLiteral("ImageViewerToolbar"));
    actSaveImageAs = Toolbar->addAction(QStringLiteral("Save Image As..."), this, [this] { SaveImageAs(); });
    Toolbar->addSeparator();
    actZoomIn = Toolbar->addAction(QStringLiteral("Zoom In"), this, [this] { ZoomIn(); });
    actZoomOut = Toolbar->addAction(QStringLiteral("Zoom Out"), this, [this] { ZoomOut(); });
    btnZoom = new QToolButton(Toolbar);
    btnZoom->setText(QStringLiteral("Zoom"));
    btnZoom->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(btnZoom);
    for (int percent : {10, 25, 50, 100, 200, 400})
        menu->addAction(QStringLiteral("%1%").arg(percent), this, [this, percent] { SetZoomPercent(percent); });
    btnZoom->setMenu(menu);
    Toolbar->addWidget(btnZoom);
    actBestFit = Toolbar->addAction(QStringLiteral("Best Fit"), this, [this] { BestFit(); });
    actActualSize = Toolbar->addAction(QStringLiteral("Actual Size"), this, [this] { ActualSize(); });
    Toolbar->addSeparator();
    actCopyToClipboard = Toolbar->addAction(QStringLiteral("Copy To Clipboard"));
    actCopyToClipboard->setEnabled(false);
    layout->addWidget(Toolbar);
    ivlarge = new TImageView(this);
    layout->addWidget(ivlarge, 1);
    StatusBar = new QLabel(this);
    StatusBar->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(StatusBar);
    // This default size comes before loadSettings so that a stored placement can replace it.
    resize(640, 480);
    loadSettings();
    updateStatus();
}

TImageViewForm::~TImageViewForm()
{
    // Covers a form destroyed without being closed; after closeEvent the flag prevents a second
    // write.
    if (!FSaved)
        saveSettings();
}

void TImageViewForm::ClearImage()
{
    ivlarge->Clear();
    updateStatus();
}

bool TImageViewForm::LoadImage(const QString& File)
{
    // This check precedes any change, so a missing file leaves the current picture and FileName as
    // they were.
    if (!QFileInfo::exists(File))
        return false;
    QImageReader reader(File);
    // Applies the orientation stored in the file's metadata, so Image() may have width and height
    // swapped against the raw data.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        // With an empty FileName, SaveImageAs refuses to run.
        FileName.clear();
        ivlarge->Clear();
        updateStatus();
        return false;
    }
    ivlarge->SetImage(image);
    FileName = File;
    if (AlwaysFitToWindow)
        ApplyBestFit();
    else
        ivlarge->SetScale(1);
    setWindowTitle(QStringLiteral("Image Viewer - %1").arg(QFileInfo(File).fileName()));
    updateStatus();
    return true;
}

void TImageViewForm::ApplyBestFit()
{
    // Uses the widget's outer size, not the viewport's, so scroll bars showing at the old scale do
    // not affect the fit.
    ivlarge->SetScale(BestFitScale(ivlarge->size(), ivlarge->Image().size()));
    updateStatus();
}

bool TImageViewForm::SaveImageAs()
{
    if (FileName.isEmpty())
        return false;
    // The dialog object is shared by reference, so every field used here is set again before each
    // run.
    FSaveDialog.FileName = QFileInfo(FileName).fileName();
    FSaveDialog.DefaultExt.clear();
    FSaveDialog.Filter = QStringLiteral("All files (*.*)|*.*");
    FSaveDialog.FilterIndex = 1;
    if (!FSaveDialog.Execute())
        return false;
    const QString target = FSaveDialog.FileName;
    if (target == FileName)
        return false;
    SetBusyCursor(true, false);
    QFile source(FileName);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // copy leaves an existing target intact.
    QSaveFile copy(target);
    bool written = source.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly);
    while (written && !source.atEnd()) {
        // Copies in blocks of 1 MiB, so 2.5 MiB takes three passes. An empty block before the end
        // of the source means a read error and ends the loop.
        const QByteArray block = source.read(1 << 20);
        written = !block.isEmpty() && copy.write(block) == block.size();
    }
    written = written && copy.commit();
    // The cursor is restored before the error message can open.
    SetBusyCursor(false, false);
    if (!written) {
        copy.cancelWriting();
        DynaMessOK(mkError, QStringLiteral("The picture could not be saved as \"%1\".").arg(target));
        return false;
    }
    FSaveDialog.InitialDir = QFileInfo(target).absolutePath();
    return true;
}

void TImageViewForm::ZoomIn()
{
    ivlarge->SetScale(ImageZoomIn(ivlarge->Scale()));
    updateStatus();
}

void TImageViewForm::ZoomOut()
{
    ivlarge->SetScale(ImageZoomOut(ivlarge->Scale()));
    updateStatus();
}

void TImageViewForm::SetZoomPercent(int Percent)
{
    // Dividing by 100.0 keeps the fraction: 25 gives 0.25, where integer division would give 0.
    ivlarge->SetScale(Percent / 100.0);
    updateStatus();
}

void TImageViewForm::BestFit()
{
    // The flag also makes later loads fit; resizing the window does not refit the picture.
    AlwaysFitToWindow = true;
    ApplyBestFit();
}

void TImageViewForm::ActualSize()
{
    ivlarge->SetScale(1);
    AlwaysFitToWindow = false;
    updateStatus();
}

void TImageViewForm::updateStatus()
{
    const QImage& image = ivlarge->Image();
    if (image.isNull()) {
        StatusBar->clear();
        return;
    }
    StatusBar->setText(QStringLiteral("%1 x %2   %3%")
                           .arg(image.width())
                           .arg(image.height())
                           .arg(static_cast<int>(std::lround(ivlarge->Scale() * 100))));
}

void TImageViewForm::closeEvent(QCloseEvent* event)
{
    // Saved before the base class handles the close, while the form is still intact.
    saveSettings();
    FSaved = true;
    TWinMagnetForm::closeEvent(event);
}

void TImageViewForm::loadSettings()
{
    TvelmRegistry registry(FSettingsFile);
    // If the section does not open, the default size stays and AlwaysFitToWindow remains false.
    if (!registry.OpenKey(kViewerSection, false))
        return;
    ReadWindowPlacement(*this, registry);
    AlwaysFitToWindow = registry.ReadBool(QStringLiteral("AlwaysFitToWindow"));
}

void TImageViewForm::saveSettings()
{
    TvelmRegistry registry(FSettingsFile);
    if (!registry.OpenKey(kViewerSection, true))
        return;
    WriteWindowPlacement(*this, registry);
    registry.WriteBool(QStringLiteral("AlwaysFitToWindow"), AlwaysFitToWindow);
    // UpdateFile can throw, and this method also runs from the destructor, where an escaping
    // exception would end the program.
    try {
        registry.UpdateFile();
    } catch (const std::exception& error) {
        qWarning("The image viewer's settings were not written: %s", error.what());
    }
}

TImageViewForm* ShowImageViewer(const QString& File)
{
    if (!dm)
        return nullptr;
    auto* form = new TImageViewForm(dm->sd, MainSettingsFile());
    form->ClearImage();
    // The result is ignored: the window is shown empty if the load fails. The returned pointer
    // dangles once the user closes the window, so callers should not keep it unguarded.
    form->LoadImage(File);
    form->show();
    return form;
}
