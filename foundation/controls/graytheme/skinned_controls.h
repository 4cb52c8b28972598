// The library's small skinned controls that many windows name: push button,
// label, check box, radio button and group box. They are the Qt controls in
// the palette's colours; the gray theme paints their faces, which follow the
// desktop's look while the palette holds the system base colour and the
// theme's colours otherwise. Only ordinary control behaviour is used.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

// Gives Widget the palette's colours (face, text, window) and marks it as a
// skinned control for the theme.
void ApplySkinnedColors(QWidget* Widget);
// ApplySkinnedColors on every skinned control of the application.
void RefreshSkinnedControls();

class TvelmButton : public QPushButton {
public:
    explicit TvelmButton(QWidget* parent = nullptr);
};

class TvelmLabel : public QLabel {
public:
    explicit TvelmLabel(QWidget* parent = nullptr);
};

class TvelmCheckBox : public QCheckBox {
public:
    explicit TvelmCheckBox(QWidget* parent = nullptr);
};

class TvelmRadioButton : public QRadioButton {
public:
    explicit TvelmRadioButton(QWidget* parent = nullptr);
};

class TvelmGroupBox : public QGroupBox {
public:
    explicit TvelmGroupBox(QWidget* parent = nullptr);
};
