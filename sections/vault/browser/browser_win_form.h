// TBrowserWinForm: the program's browser as a window of its own, with its
// own taskbar entry: the browser panel plus a menu bar running the panel's
// actions. Its place is kept in section "ztBrowser" and its toolbars under
// "ztBrowser_Toolbar" of the settings file; while "RememberLastBrowserTabs"
// is on it saves its tabs with the empty suffix when it closes. The data
// module's browser slice (browser_slice.h) makes and finds these windows.
#pragma once

#include "sections/vault/browser/browser_form.h"

class TBrowserWinForm : public TBrowserForm {

public:
    // A top-level window (no owner window) that deletes itself when closed.
    TBrowserWinForm();

    QMenu* smBrowser = nullptr;
    QMenu* smEdit = nullptr;
    QMenu* smView = nullptr;
    QMenu* smTabs = nullptr;
    QMenu* smBookmarks = nullptr;
    QAction* actViewNavigationBar = nullptr;
    QAction* actViewPagesToolbar = nullptr;
    QAction* actViewStatusBar = nullptr;
    QAction* actCloseWindow = nullptr;

    // The window's place and toolbar layout, read and written as the
    // window is made and when it closes.
    void LoadPlacement();
    void SavePlacement();

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    void makeMenus();
};
