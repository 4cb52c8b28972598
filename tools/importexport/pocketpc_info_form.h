// TPocketPCInfoForm, the device information window: a free-floating
// picture with per-pixel transparency and the facts of a connected device
// written onto it in five lines, with a sixth that says how to close it.
// The labels keep the texts and their places; the window paints one
// composed picture in which the picture's own transparency also hides the
// text. Escape or a click anywhere closes it (the cancel result). This
// system has no device layer yet: the window waits for one, and the tests
// show it with given lines.
#pragma once

#include "app/datamodule/device_info_window.h"

#include <QDialog>
#include <QImage>
#include <QStringList>

#include <array>

class QLabel;

class TPocketPCInfoForm : public QDialog, public TDeviceInfoWindow {
public:
    explicit TPocketPCInfoForm(QWidget* Owner = nullptr);

    // The five information lines into Label1 .. Label5 (missing lines stay
    // empty, extra ones are ignored).
    void SetInfoLines(const QStringList& Lines) override;

    // The picture the window stands on (ARGB, possibly transparent).
    void SetPicture(const QImage& Picture);
    // The picture with the labels' texts drawn on in black, carrying the
    // picture's transparency over the whole of it.
    QImage ComposedImage() const;

    QLabel* Label(int Number) const { return FLabels[Number - 1]; }

protected:
    void paintEvent(QPaintEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;

private:
    QImage FPicture;
    std::array<QLabel*, 6> FLabels{};
};

// The picture of the window: a device-shaped card whose corners and
// shadow are transparent (the program ships no artwork for it).
QImage DefaultDevicePicture();
