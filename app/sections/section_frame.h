// TSectionFrame: the section window of a code whose own window has not
// landed yet. It is the common section window base with the section's
// caption, icon and header, all its menus and toolbars, and a body that names
// the section and says that its window is not part of this build; home's
// frame names the open database. A section that keeps its items in folders
// also shows its navigator tree on the left, under a navigator toolbar with
// "Add New Folder" (actNavAddFolder) and "Properties..." (actNavProperties),
// which the data module fills and runs.
// A registered window replaces it for good.
#pragma once

#include "app/sections/section_window.h"
#include "foundation/forms/section/base_sub_form.h"

class QAction;
class QLabel;
class QToolBar;

class TSectionFrame : public TBaseSubForm, public TSectionWindow {
public:
    // REQUIRES: Code is a section code (0 .. 13).
    explicit TSectionFrame(int Code, QWidget* Owner = nullptr);

    int SectionCode() const override { return FCode; }
    void UpdateLook() override { ApplyTheme(); }
    // Home names the open database here, so a rebuild reads it again.
    void RebuildHomePage() override { updateBody(); }
    void RefreshHomePage() override { updateBody(); }

    // The body text as shown.
    QString BodyText() const;

    TNavigatorTree* NavigatorTree() const override { return FTree; }
    // The navigator toolbar, its "Add New Folder" and its "Properties..."
    // (null without a tree).
    QToolBar* NavigatorToolbar() const { return FNavigatorToolbar; }
    QAction* AddFolderAction() const { return FAddFolder; }
    QAction* PropertiesAction() const { return FProperties; }

protected:
    void FormShow() override;

private:
    void updateBody();

    int FCode;
    QLabel* FBody;
    TNavigatorTree* FTree = nullptr;
    QToolBar* FNavigatorToolbar = nullptr;
    QAction* FAddFolder = nullptr;
    QAction* FProperties = nullptr;
};
