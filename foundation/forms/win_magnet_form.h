// TWinMagnetForm: the base of almost every window and dialog. At creation it
// takes the palette's face and text colours and the interface font, so windows
// look alike and follow the theme without code of their own. Later theme
// changes reach an existing window through ApplyFormColors.
#pragma once

#include <QDialog>

class TWinMagnetForm : public QDialog {
public:
    explicit TWinMagnetForm(QWidget* Owner = nullptr, Qt::WindowFlags flags = Qt::Window);
};
