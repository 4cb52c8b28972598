// The data module's look slice: the theme applied to the controls of one
// window and the toolbar lock applied to every window.
#include "app/datamodule/dm.h"

#include "foundation/controls/edits/velm_edit.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/scrolling/wrappers.h"
#include "foundation/controls/tabset/tabset.h"

#include <QApplication>
#include <QToolBar>
#include <QWidget>

namespace {

// Derives the tab colours from the theme's button face and window colours, first for the control,
// then for each tab it already has.
void lookOfTabset(TvelmTabset& tabs)
{
    const TColor base = ThemePalette.BtnFace;
    tabs.SetTabStyle(tsSingleSlant);
    tabs.SetBackgroundColor(ShiftColor(base, -32));
    tabs.SetSelectedColor(ThemePalette.Window);
    tabs.SetSelectedColorTo(ThemePalette.Window);
    tabs.SetTabBorderColor(ShiftColor(base, -96));
    tabs.TabHoverBorder = ShiftColor(base, -96);
    tabs.TabHoverColor = ShiftColor(base, 32);
    tabs.TabHoverColorTo = ShiftColor(base, 32);
    QPalette palette = tabs.palette();
    palette.setColor(QPalette::WindowText, ToQColor(ThemePalette.WindowText));
    tabs.setPalette(palette);
    tabs.SetTextColor(ThemePalette.WindowText);
    tabs.SetUnselectedColor(base);
    tabs.SetUnSelectedColorTo(base);
    TTabCollection* items = tabs.TabItems();
    // Tabs carry colours of their own, so the existing ones are brought in line here. The values
    // are read back from the control, which is why the loop must follow the setters above.
    for (int i = 0; i < items->Count(); ++i) {
        TTabCollectionItem* tab = items->Items(i);
        tab->SetTextColor(tabs.TextColor());
        tab->SetTabColor(tabs.UnselectedColor());
        tab->SetTabColorTo(tabs.UnSelectedColorTo());
        tab->SetTabGradientDirection(tabs.GradientDirection());
        tab->SetHoverGradientDirection(tabs.HoverGradientDirection);
    }
    tabs.update();
}

// A template, so that the tree view and the tree widget can share these steps through their own
// types.
template <class Tree>
void lookOfTree(Tree& tree)
{
    tree.SetColor(ThemePalette.Window);
    tree.UpdateScrollBarStyle();
    tree.AlignScrollBars();
}

// findChildren searches at every depth, so toolbars nested in panels are reached as well.
void lockDocks(QWidget& form, bool locked)
{
    for (QToolBar* toolbar : form.findChildren<QToolBar*>())
        if (toolbar->objectName() != QLatin1String("tbLogo"))  // never moves
            toolbar->setMovable(!locked);
}

} // namespace

// A null form is ignored. The lock comes from Options, so a window themed later gets the state
// last set by LockAllToolbars.
void Tdm::ApplyLookToForm(QWidget* Form)
{
    if (!Form)
        return;
    lockDocks(*Form, Options.LockedAllToolbars);
    const QList<QWidget*> children = Form->findChildren<QWidget*>();
    // From the last component to the first, as the windows were built.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        QWidget* widget = *it;
        if (auto* tree = dynamic_cast<TvelmTreeView*>(widget)) {
            lookOfTree(*tree);
        } else if (auto* treeWidget = dynamic_cast<TvelmTreeWidget*>(widget)) {
            lookOfTree(*treeWidget);
        } else if (auto* edit = dynamic_cast<TvelmEdit*>(widget)) {
            // Only edits in the window colour follow; a chosen colour stays.
            if (edit->Color() == clWindow || edit->Color() == ThemePalette.Window || edit->property("velmThemed").toBool()) {
                edit->SetColor(ThemePalette.Window);
                // The mark keeps the edit following later themes. After one change it holds the
                // old theme's window colour, which equals neither clWindow nor the new colour, so
                // the comparison alone would miss it.
                edit->setProperty("velmThemed", true);
            }
        } else if (auto* tabs = dynamic_cast<TvelmTabset*>(widget)) {
            lookOfTabset(*tabs);
        }
    }
}

void Tdm::LockAllToolbars(bool Locked)
{
    // Stored before the loop, which reaches only the windows that exist now, hidden ones included.
    Options.LockedAllToolbars = Locked;
    for (QWidget* window : QApplication::topLevelWidgets())
        lockDocks(*window, Locked);
}
