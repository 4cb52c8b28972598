// The skinned controls (see skinned_controls.h).
#include "foundation/controls/graytheme/skinned_controls.h"

#include "foundation/controls/palette.h"

#include <QApplication>

// Copies the current theme colours into a widget's own Qt palette and marks the widget with a
// dynamic property. The constructors below do this once at creation, so a control starts with the
// theme's colours. The copies do not follow a later palette change by themselves:
// RefreshSkinnedControls must run then, and it finds the controls by the mark.
void ApplySkinnedColors(QWidget* Widget)
{
    if (Widget == nullptr)
        return;
    Widget->setProperty("velmSkinned", true);
    QPalette palette = Widget->palette();
    palette.setColor(QPalette::Window, ToQColor(ThemePalette.BtnFace));
    palette.setColor(QPalette::Button, ToQColor(ThemePalette.BtnFace));
    palette.setColor(QPalette::WindowText, ToQColor(ThemePalette.WindowText));
    palette.setColor(QPalette::ButtonText, ToQColor(ThemePalette.BtnText));
    palette.setColor(QPalette::Base, ToQColor(ThemePalette.Window));
    palette.setColor(QPalette::Text, ToQColor(ThemePalette.WindowText));
    // setColor without a group writes the active, inactive and disabled groups alike, so the
    // disabled grays must come after the general colours or they would be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, ToQColor(ThemePalette.GrayText));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, ToQColor(ThemePalette.GrayText));
    palette.setColor(QPalette::Disabled, QPalette::Text, ToQColor(ThemePalette.GrayText));
    Widget->setPalette(palette);
}

void RefreshSkinnedControls()
{
    // Without a QApplication there are no widgets to recolour.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->property("velmSkinned").toBool())
            ApplySkinnedColors(widget);
}

TvelmButton::TvelmButton(QWidget* parent) : QPushButton(parent) { ApplySkinnedColors(this); }
TvelmLabel::TvelmLabel(QWidget* parent) : QLabel(parent) { ApplySkinnedColors(this); }
TvelmCheckBox::TvelmCheckBox(QWidget* parent) : QCheckBox(parent) { ApplySkinnedColors(this); }
TvelmRadioButton::TvelmRadioButton(QWidget* parent) : QRadioButton(parent) { ApplySkinnedColors(this); }
TvelmGroupBox::TvelmGroupBox(QWidget* parent) : QGroupBox(parent) { ApplySkinnedColors(this); }
