// TImageViewForm ("Image Viewer"): a window of its own that shows one picture
// file on black with zooming (toolbar, zoom menu, best fit, the right mouse
// button), panning (the left mouse button) and saving a copy of the file.
// The mail window opens it for picture attachments. It frees itself when
// closed; its placement and AlwaysFitToWindow live in section "ImageViewer"
// of the settings file, read at creation and written when it closes.
//
// TImageView is the picture view (ivlarge): the picture at a scale, centred
// while it is smaller than the view, scroll bars 16 pixels wide.
#pragma once

#include "foundation/forms/win_magnet_form.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QString>

class QAction;
class QLabel;
class QToolBar;
class QToolButton;
class TFileDialog;

class TImageView : public QAbstractScrollArea {
public:
    explicit TImageView(QWidget* parent = nullptr);

    void SetImage(const QImage& Image);
    const QImage& Image() const { return image_; }
    void Clear() { SetImage(QImage()); }
    double Scale() const { return scale_; }
    void SetScale(double Scale);
    // Scrolls the picture by (Dx, Dy) pixels of the view.
    void ScrollBy(int Dx, int Dy);
    // The picture's top-left corner in the view at the scroll position.
    QPoint ImageOrigin() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QSize scaledSize() const;
    void updateBars();

    QImage image_;
    double scale_ = 1;
    QPoint last_;
};

class TImageViewForm : public TWinMagnetForm {
public:
    // Owned by the window active at creation (so it stays above it), with a
    // taskbar entry of its own. SaveDialog is the data module's save dialog;
    // SettingsFile the program's settings file.
    TImageViewForm(TFileDialog& SaveDialog, const QString& SettingsFile, QWidget* Owner = nullptr);
    ~TImageViewForm() override;

    // Empties the picture.
    void ClearImage();
    // Nothing for a file that does not exist. Otherwise the picture is
    // shown, FileName := File, and the scale is the best fit when
    // AlwaysFitToWindow is on, else 1. A failed load clears FileName and
    // the picture. True when the picture was loaded.
    bool LoadImage(const QString& File);
    // The best-fit scale of the picture in the view.
    void ApplyBestFit();

    QString FileName;
    bool AlwaysFitToWindow = false;

    // Commands.
    // The save dialog proposes the file's name; a chosen name that differs
    // from FileName (exactly) gets a byte-for-byte copy of the file, an
    // existing file overwritten; the dialog then starts in the chosen
    // folder. True when a copy was written.
    bool SaveImageAs();
    void ZoomIn();
    void ZoomOut();
    void SetZoomPercent(int Percent);
    void BestFit();
    void ActualSize();

    TImageView* ivlarge;
    QToolBar* Toolbar;
    QAction* actSaveImageAs;
    QAction* actZoomIn;
    QAction* actZoomOut;
    QToolButton* btnZoom;  // the "Zoom" menu: 10% to 400%
    QAction* actBestFit;
    QAction* actActualSize;
    QAction* actCopyToClipboard;  // shown, always disabled
    QLabel* StatusBar;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void loadSettings();
    void saveSettings();
    void updateStatus();

    TFileDialog& FSaveDialog;
    QString FSettingsFile;
    bool FSaved = false;
};

// Creates the viewer over the data module's save dialog and the settings
// file, loads File and shows it. The window frees itself when closed.
TImageViewForm* ShowImageViewer(const QString& File);
