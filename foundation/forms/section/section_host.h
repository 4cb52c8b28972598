// TSectionHost: what the section windows need of the data module. The data
// module implements it and registers itself with SetSectionHost; the section
// window base (base_sub_form.h) reads the current section, the signed-in
// user, the connection, the rights and the shared picture lists through it and
// hands it the commands that are the data module's own. Foundation code cannot
// include the data module, so this is the only way up.
#pragma once

#include <QString>

class QAction;
class QToolBar;
class QWidget;
class TVelmPngImageList;

// The data module's shared picture lists that the section windows show.
struct TSectionImageLists {
    TVelmPngImageList* Small = nullptr;            // ImageListSmall ("IL1_" 0..557)
    TVelmPngImageList* SectionsSmall = nullptr;    // ImageListSectionsSmall
    TVelmPngImageList* SectionsMedium = nullptr;   // ImageListSectionsMedium
    TVelmPngImageList* SectionsLarge = nullptr;    // ImageListSectionsLarge
    TVelmPngImageList* Main16 = nullptr;           // ImageListMain16
    TVelmPngImageList* Main24 = nullptr;           // ImageListMain24
    TVelmPngImageList* Main32 = nullptr;           // ImageListMain32
    TVelmPngImageList* Users = nullptr;            // ImageListUsers
};

class TSectionHost {
public:
    virtual ~TSectionHost() = default;

    // The section shown (0 home .. 13 resources) and the forms mode (0 one
    // window, 1 a window per section).
    virtual int CurrentSection() const = 0;
    virtual int FormsMode() const = 0;
    virtual bool ToolbarsLocked() const = 0;
    virtual void SetToolbarsLocked(bool Value) = 0;
    // The caption of the folder selected in a section (empty at its top
    // folder) and the id of its current item (0 when none).
    virtual QString FolderCaption(int Section) const = 0;
    virtual int CurrentItemId(int Section) const = 0;

    // The signed-in user.
    virtual bool SignedIn() const = 0;
    virtual QString UserCaption() const = 0;
    virtual QString UserResourceId() const = 0;
    virtual int UserImageIndex() const = 0;
    // A right of the signed-in user ("Print", "Import", "Export").
    virtual bool HasRight(const QString& Right) const = 0;

    // The main database.
    virtual bool Connected() const = 0;
    virtual QString DatabaseFileName() const = 0;

    virtual TSectionImageLists ImageLists() const = 0;
    // The data module's action of that name ("actSignOut", "actGoToHome", ...),
    // or null while the subsystem that owns it is not there.
    virtual QAction* Action(const QString& Name) const = 0;
    // Runs the rules of the host's actions (their enabled, visible and
    // checked states); a window's menu calls it before it shows.
    virtual void UpdateHostActions() {}

    // The current item's link ("note://..."), with a blank and the item's name
    // when WithName; empty when there is no current item.
    virtual QString GetCurrentItemURL(bool WithName) = 0;
    virtual void CustomizeMainToolbar(QToolBar* Toolbar) = 0;
    virtual void CustomizeSectionToolbar(QToolBar* Toolbar) = 0;
    // Applies the toolbars-locked flag to every dock of every open window.
    virtual void LockAllToolbars(bool Locked) = 0;
    virtual void ShowImportExport() = 0;
    // Themes every control of Form (docks, trees, edits, tab sets).
    virtual void ApplyLookToForm(QWidget* Form) = 0;
    // The printer set-up dialog.
    virtual void ShowPrinterSetup() = 0;
    // The MiniBar's refresh of the status text, when the MiniBar exists.
    virtual void DisplayAppHint() {}
};

// The registered host, or null. The data module registers itself at creation
// and unregisters at destruction.
void SetSectionHost(TSectionHost* Host);
TSectionHost* SectionHost();
