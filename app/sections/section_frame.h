// TSectionFrame: the section window of a code whose own window has not
// landed yet. It is the common section window base with the section's
// caption, icon and header, all its menus and toolbars, and a body that names
// the section and says that its window is not part of this build; home's
// frame names the open database. A registered window replaces it for good.
#pragma once

#include "app/sections/section_window.h"
#include "foundation/forms/section/base_sub_form.h"

class QLabel;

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

protected:
    void FormShow() override;

private:
    void updateBody();

    int FCode;
    QLabel* FBody;
};
