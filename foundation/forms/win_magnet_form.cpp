// TWinMagnetForm: applies the theme at creation (see the header). A QDialog
// base lets every form be shown modally with a result or modelessly.
#include "foundation/forms/win_magnet_form.h"

#include "foundation/controls/palette.h"

TWinMagnetForm::TWinMagnetForm(QWidget* Owner, Qt::WindowFlags flags) : QDialog(Owner, flags)
{
    ApplyFormColors(this);
}
