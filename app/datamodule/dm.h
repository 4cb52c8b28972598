// Tdm: the data module, one object created by the program start-up after the
// splash window and before the MiniBar, destroyed after the MiniBar. Its
// slices (databases, tables, actions, timers, link dispatch) are added by the
// subsystems that own them; this part holds its life cycle and the start-up
// settings it loads at creation and saves at exit.
#pragma once

#include "app/settings/database_state.h"
#include "foundation/forms/section/section_host.h"

#include <QObject>

class TVelmPngImageList;

class Tdm : public QObject, public TSectionHost {
public:
    explicit Tdm(QObject* Owner = nullptr);  // loads the settings
    ~Tdm() override;
    Tdm(const Tdm&) = delete;
    Tdm& operator=(const Tdm&) = delete;

    // Reads section "App" of "ZentavoSettings.ini": CheckDefaultMailClient and
    // WantGecko, each only when present. A file that cannot be read leaves
    // both as they are (the start-up has already told the user).
    void LoadSettings();
    // Writes the same values back (at exit, when the MiniBar closes). Throws
    // EFileStreamError when the file cannot be written.
    void SaveSettings();

    // The shared picture lists, owned by the data module and filled at its
    // creation from the program's resources (LoadImageLists).
    TVelmPngImageList* ImageListSectionsSmall;   // "SCS_" 0..15, 16 px
    TVelmPngImageList* ImageListSectionsMedium;  // "SCM_" 0..15, 24 px
    TVelmPngImageList* ImageListSectionsLarge;   // "SCL_" 0..15, 32 px
    TVelmPngImageList* ImageListUsers;           // "USR_" 0..199
    TVelmPngImageList* ImageListSmall;           // "IL1_" 0..557
    TVelmPngImageList* ImageListBrowser;         // "WebBrowser_" 0..13
    TVelmPngImageList* ImageListMain32;          // "MainToolbar_" 0..43
    TVelmPngImageList* ImageListMain24;          // ImageListMain32 scaled to 24 px
    TVelmPngImageList* ImageListMain16;          // ImageListMain32 scaled to 16 px
    TVelmPngImageList* ImageListFolders;         // small icons "DEFL_" 0..60
    TVelmPngImageList* ImageListFlagMarkers;     // small icon "FLAGMARK_0000", then custom flags

    // Fills every list above that is still empty; a list that holds pictures
    // is left as it is. Throws EResNotFound when the program lacks a picture.
    void LoadImageLists();

    // ---- The section windows' side (TSectionHost). The values below are
    // held here until the slices that own them (sections, users, databases)
    // take them over; the data module's actions come with their own slices,
    // so Action answers null and the windows show disabled stand-ins.
    int CurrentSection() const override { return FCurrentSection; }
    void SetCurrentSection(int Value) { FCurrentSection = Value; }
    int FormsMode() const override { return FFormsMode; }
    void SetFormsMode(int Value) { FFormsMode = Value; }
    // "LockedAllToolbars".
    bool ToolbarsLocked() const override { return FToolbarsLocked; }
    void SetToolbarsLocked(bool Value) override { FToolbarsLocked = Value; }
    QString FolderCaption(int) const override { return {}; }
    int CurrentItemId(int) const override { return 0; }
    bool SignedIn() const override { return false; }
    QString UserCaption() const override { return {}; }
    QString UserResourceId() const override { return {}; }
    int UserImageIndex() const override { return -1; }
    bool HasRight(const QString&) const override { return false; }
    bool Connected() const override { return false; }
    // The main database's file name (empty for a database on a server) and
    // its database name; set by the database slice when it opens one.
    QString DatabaseFileName() const override { return FDatabaseFileName; }
    QString DatabaseName() const { return FDatabaseName; }
    void SetMainDatabase(const QString& FileName, const QString& Name)
    {
        FDatabaseFileName = FileName;
        FDatabaseName = Name;
    }
    // The signed-in user's id, 0 when nobody is signed in; set by sign-in.
    int CurrentUserId() const { return FCurrentUserId; }
    void SetCurrentUserId(int Value) { FCurrentUserId = Value; }
    TSectionImageLists ImageLists() const override;
    QAction* Action(const QString&) const override { return nullptr; }
    QString GetCurrentItemURL(bool) override { return {}; }
    void CustomizeMainToolbar(QToolBar*) override {}
    void CustomizeSectionToolbar(QToolBar*) override {}
    // Applies the toolbars-locked flag to the docks of every open window.
    void LockAllToolbars(bool Locked) override;
    void ShowImportExport() override {}
    // Themes every control of Form: docks' dragging by the locked flag,
    // trees' colour and bars, the library's edits in the window colour (other
    // colours kept), tab sets' style and colours with every tab's. Nothing
    // for a null Form.
    void ApplyLookToForm(QWidget* Form) override;
    // Qt's printer set-up dialog on the default printer.
    void ShowPrinterSetup() override;

    // ---- The per-database state ("DatabaseStates.ini" in the settings
    // folder). The options it keeps; SaveThemeColorPerDatabase and
    // MainThemeColor mirror the settings file's options of those names.
    TDatabaseStateOptions DatabaseState;

    // The section of the main database and the signed-in user, named after
    // DatabaseFileName (see DatabaseStateSection); the calendar keeps its
    // resource keys there. Empty when the database has no names.
    QString DatabaseStateSectionName(const QString& DatabaseFileName) const;
    // Writes DatabaseState into the section of DatabaseFileName (the main
    // database's file name) and the signed-in user. A failure to write is
    // only logged: the user is not told.
    void SaveDatabaseState(const QString& DatabaseFileName);
    // Applies the keys stored in that section to DatabaseState (see
    // LoadDatabaseState in app/settings). A file that cannot be read is only
    // logged and changes nothing.
    void LoadDatabaseState(const QString& DatabaseFileName);
    // Writes and restores the expanded folders of a navigator tree under Key
    // ("ContactsTreeExpandedNodes", ...) in the trees' section of the main
    // database and user. Nothing for a null Tree; failures are only logged.
    void SaveTreeExpandedNodes(const QString& Key, const TStateTree* Tree);
    void LoadTreeExpandedNodes(const QString& Key, TStateTree* Tree);

private:
    QString FDatabaseFileName;
    QString FDatabaseName;
    int FCurrentUserId = 0;
    int FCurrentSection = 0;
    int FFormsMode = 0;
    bool FToolbarsLocked = false;
};

// The data module while it exists (null otherwise).
extern Tdm* dm;
