// TWinMagnetForm takes the theme at creation.
#include "foundation/forms/win_magnet_form.h"

#include "foundation/controls/palette.h"

#include <gtest/gtest.h>

namespace {

// A form whose own design sets a white background and a blue 10-point font.
class DesignedForm : public TWinMagnetForm {
public:
    DesignedForm() : TWinMagnetForm(nullptr) {}
};

// The base colour is set before the form is made, because the constructor takes the colours over.
// The palette is shared by the whole program, so it is reset at both ends to keep the tests apart.
TEST(TWinMagnetForm, CreationReplacesDesignColoursWithTheTheme)
{
    ResetThemePalette();
    SetThemeBaseColor(0x808080);
    DesignedForm form;
    EXPECT_EQ(form.palette().color(QPalette::Window), ToQColor(0x808080));
    EXPECT_EQ(form.palette().color(QPalette::WindowText), ToQColor(ThemePalette.WindowText));
    EXPECT_EQ(form.font().pointSize(), 8);
    ResetThemePalette();
}

TEST(TWinMagnetForm, EarlierFormsKeepColoursUntilApplied)
{
    ResetThemePalette();
    SetThemeBaseColor(0xE0E0E0);
    TWinMagnetForm before;
    // Changes the palette only; the form made earlier keeps its colours until ApplyFormColors is
    // called on it.
    SetThemeBaseColor(0x202020);
    TWinMagnetForm after;
    EXPECT_EQ(after.palette().color(QPalette::Window), ToQColor(0x202020));
    EXPECT_EQ(after.palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(before.palette().color(QPalette::Window), ToQColor(0xE0E0E0));
    ApplyFormColors(&before);
    EXPECT_EQ(before.palette().color(QPalette::Window), ToQColor(0x202020));
    // Null must be accepted.
    ApplyFormColors(nullptr);
    ResetThemePalette();
}

TEST(TWinMagnetForm, ApplyThemeBaseColorRecoloursTheMainForm)
{
    ResetThemePalette();
    TWinMagnetForm main;
    SetApplicationMainForm(&main);
    // Unlike SetThemeBaseColor, this also recolours the registered main form.
    ApplyThemeBaseColor(0x405060);
    EXPECT_EQ(main.palette().color(QPalette::Window), ToQColor(0x405060));
    // The form is a local variable, so its registration is taken back before it ends.
    SetApplicationMainForm(nullptr);
    ResetThemePalette();
}

} // namespace
