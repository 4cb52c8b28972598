// The data module's look of one window: tab sets, trees and the library's
// edits (a custom colour stays), and the toolbar lock; the data module is the
// section windows' host.
#include "app/datamodule/dm.h"
#include "app/datamodule/dm_test_support.h"

#include "foundation/controls/edits/velm_edit.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/scrolling/wrappers.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/forms/section/base_sub_form.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"

#include <QTemporaryDir>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Checks what applying the look does to one window and how the section windows lean on the data
// module. The first test sets a theme base colour, calls ApplyLookToForm and compares each control
// with ThemePalette, then repeats this under a second base. The second drives the toolbar lock
// through a section form's own menu action and reads the result from the module. The palette is
// shared by the whole program, so the fixture puts the base colour back after a test.
class DmLook : public TdmTestBase {
protected:
    void TearDown() override
    {
        // The module goes first, so it no longer exists when the base colour changes under it.
        module.reset();
        SetThemeBaseColor(clBtnFace);
    }
};

TEST_F(DmLook, TabsetTreeAndEdits)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* tabs = new TvelmTabset;
    tabs->TabItems()->Add()->SetCaption(QStringLiteral("One"));
    tabs->TabItems()->Add()->SetCaption(QStringLiteral("Two"));
    auto* tree = new TvelmTreeView;
    auto* plain = new TvelmEdit;
    auto* custom = new TvelmEdit;
    custom->SetColor(0x00C0FFFF);
    for (QWidget* widget : {static_cast<QWidget*>(tabs), static_cast<QWidget*>(tree), static_cast<QWidget*>(plain),
                            static_cast<QWidget*>(custom)})
        layout->addWidget(widget);

    // The base is set before the look is applied, and the expected colours are read from the
    // palette afterwards, so both sides use the same theme.
    SetThemeBaseColor(RGBColor(0x40, 0x48, 0x50));
    const TColor base = ThemePalette.BtnFace;
    module->ApplyLookToForm(&window);

    EXPECT_EQ(plain->Color(), ThemePalette.Window);
    EXPECT_EQ(custom->Color(), TColor(0x00C0FFFF));
    EXPECT_EQ(tree->Color(), ThemePalette.Window);
    EXPECT_EQ(tabs->TabStyle(), tsSingleSlant);
    EXPECT_EQ(tabs->BackgroundColor(), ShiftColor(base, -32));
    EXPECT_EQ(tabs->SelectedColor(), ThemePalette.Window);
    EXPECT_EQ(tabs->SelectedColorTo(), ThemePalette.Window);
    EXPECT_EQ(tabs->TabBorderColor(), ShiftColor(base, -96));
    EXPECT_EQ(tabs->TabHoverBorder, ShiftColor(base, -96));
    EXPECT_EQ(tabs->TabHoverColor, ShiftColor(base, 32));
    EXPECT_EQ(tabs->TabHoverColorTo, ShiftColor(base, 32));
    EXPECT_EQ(tabs->TextColor(), ThemePalette.WindowText);
    EXPECT_EQ(tabs->UnselectedColor(), base);
    EXPECT_EQ(tabs->UnSelectedColorTo(), base);
    // Colours are held by each tab as well as by the tab set, so both places are checked.
    for (int i = 0; i < tabs->TabItems()->Count(); ++i) {
        TTabCollectionItem* tab = tabs->TabItems()->Items(i);
        EXPECT_EQ(tab->TextColor(), ThemePalette.WindowText);
        EXPECT_EQ(tab->TabColor(), base);
        EXPECT_EQ(tab->TabColorTo(), base);
        EXPECT_EQ(tab->TabGradientDirection(), tabs->GradientDirection());
        EXPECT_EQ(tab->HoverGradientDirection(), tabs->HoverGradientDirection);
    }

    // A later theme reaches the edit that followed the window colour.
    SetThemeBaseColor(RGBColor(0x20, 0x20, 0x20));
    module->ApplyLookToForm(&window);
    EXPECT_EQ(plain->Color(), ThemePalette.Window);
    EXPECT_EQ(custom->Color(), TColor(0x00C0FFFF));
    module->ApplyLookToForm(nullptr);  // nothing happens
}

TEST_F(DmLook, SectionWindowsUseTheDataModule)
{
    EXPECT_EQ(SectionHost(), module.get());
    TBaseSubForm form;
    EXPECT_EQ(form.ToolbarImages(form.tbMain()), module->ImageListMain24);
    EXPECT_TRUE(form.tbMain()->isMovable());
    // The menu is prepared before the lock action is looked up in the form and triggered.
    form.PrepareToolbarsMenu(form.tbMain());
    form.FindAction(QStringLiteral("Lock All Toolbars"))->trigger();
    EXPECT_TRUE(module->ToolbarsLocked());
    form.show();
    EXPECT_FALSE(form.tbMain()->isMovable());
    EXPECT_FALSE(form.tbSections()->isMovable());
    form.FindAction(QStringLiteral("Lock All Toolbars"))->trigger();
    EXPECT_TRUE(form.tbMain()->isMovable());
    // The form outlives the module here, so the host pointer must be cleared by the module's own
    // end. The reset in TearDown then finds an empty pointer and does nothing.
    module.reset();
    EXPECT_EQ(SectionHost(), nullptr);
}

} // namespace
