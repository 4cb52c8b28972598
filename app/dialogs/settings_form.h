// TSettingsForm: "Zentavo Settings", the one window where the user edits the
// program-wide options. On the left the page tree (vst) lists the pages the
// signed-in state allows (settings_pages.h); on the right a notebook of 22
// pages inside a group box named after the focused node. The window owns no
// options: LoadOptions copies them from the host into the controls and
// StoreOptions copies them back on OK; the command that opens it
// (Tdm::actSettingsExecute) applies and saves them. The window keeps only
// its own state in section "SettingsForm": the last page, the recent sound
// files and its placement, written whenever it closes.
//
// Pages are made by makers registered per page number. The program-wide
// pages are this folder's (settings_program_pages.cpp); a section's page
// registers its maker (RegisterSettingsPage) and its bindings
// (RegisterSettingsBindings); a number without a maker gets a page that
// says its options are not available yet. Controls are found by their
// object names, which the bindings use.
#pragma once

#include "app/dialogs/settings_pages.h"
#include "app/settings/recent_list.h"
#include "foundation/forms/win_magnet_form.h"

#include <QToolButton>

#include <array>
#include <functional>

class QGroupBox;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TSettingsForm;
class TVelmPngImageList;

// What the window needs of the data module, which registers it.
class TSettingsHost {
public:
    virtual ~TSettingsHost() = default;
    virtual TAppOptions& SettingsOptions() = 0;
    // The main database connected and a user signed in.
    virtual bool SettingsSignedIn() = 0;
    virtual bool SettingsPermission(int Permission) = 0;
    // The MiniBar's alert window: its values, changed at once, and a message
    // shown through the MiniBar's alert. Without a MiniBar the values are
    // kept by the host and nothing shows.
    virtual TAlertLook AlertLook() = 0;
    virtual void SetAlertLook(const TAlertLook& Look) = 0;
    virtual void ShowAlertPreview(const QString& Text) = 0;
    // The data module's colour dialog on Color; True with the choice.
    virtual bool ChooseSettingsColor(int32_t& Color, QWidget* Parent) = 0;
    // Opens the Defaults folder's file of Tag for editing (the mail
    // templates' buttons); made first when missing.
    virtual void EditDefaultsFile(int Tag) { (void)Tag; }
};

// A button whose value is not its text: a hot-key row's action menu (the
// action code) or the sound chooser (the sound file's path). SetValue also
// sets what the button shows.
class TSettingsValueButton : public QToolButton {
public:
    using QToolButton::QToolButton;
    virtual QVariant Value() const = 0;
    virtual void SetValue(const QVariant& Value) = 0;
};

// Makes page Page's controls inside the page widget Page (the notebook's
// page); the form is given for its host and its handlers.
using TSettingsPageMaker = std::function<void(TSettingsForm& Form, QWidget* Page)>;
// Registers (or, empty, removes) the maker of a page number.
void RegisterSettingsPage(int Page, TSettingsPageMaker Maker);
// The makers of the program-wide pages (settings_program_pages.cpp); empty
// for the other numbers.
TSettingsPageMaker ProgramSettingsPageMaker(int Page);
// The makers of the section pages built from their table
// (settings_section_pages.cpp); empty for the other numbers.
TSettingsPageMaker SectionSettingsPageMaker(int Page);

class TSettingsForm : public TWinMagnetForm {
public:
    // FormCreate: the tree images, the page tree (the signed-in state taken
    // now, once), page 0 shown, every page made, then section
    // "SettingsForm": the recent sound files (blank entries and missing
    // files dropped) and the last page (an out-of-range page ignored).
    TSettingsForm(TSettingsHost& Host, QWidget* Parent);
    ~TSettingsForm() override;

    TSettingsHost& Host() const { return FHost; }
    bool SignedIn() const { return FSignedIn; }

    // Every option into its control, with the enable states that follow.
    void LoadOptions();
    // OK's copying back: the options marked A always, those marked S when
    // signed in (at creation). The alert window's values go to the host.
    void StoreOptions();
    // The values the controls hold now (each bound control that exists).
    TSettingsValues EditedValues() const;

    // Shows notebook page Page (0 .. 21, a number without a page ignored)
    // and, when the tree lists it, focuses its first node in tree order.
    void ShowPage(int Page);
    int CurrentPage() const;
    // The page widget of a number (null outside 0 .. 21).
    QWidget* PageWidget(int Page) const;

    // ---- The alert page's sound chooser.
    TRecentList SoundFiles{20, true, true};
    // A file chosen in the chooser: caption and hint, top of the recent
    // list, the play button's state, and the preview played when
    // "PlayPreviewSound" is on.
    void ChooseSoundFile(const QString& FileName);
    // "No Sound": the caption back to "Choose Sound" and no file.
    void ClearSoundFile();
    // Rebuilds the chooser's menu: "Choose a Sound File...", "No Sound",
    // the recent files, the "*.wav" files of the program's "Sounds" folder
    // (sorted by path, those already recent left out), "Clear History" and
    // "Cancel".
    void RebuildSoundMenu();
    // "Choose a Sound File...": the file dialog in the "Sounds" folder.
    void TeButton10Click();
    // The play button: the chosen file, without waiting.
    void btnAlarmFileClick();
    // The play button is enabled while a file is chosen and "Play sound:"
    // is checked.
    void UpdatePlayButton();
    // "&Show Alert": the page's position, display time and colours applied
    // to the alert window at once, then the sample message shown.
    void btnShowAlertClick();
    // "&Reset default": the alert window's colours set at once to the
    // defaults and shown on the two colour buttons.
    void velmButton1Click();
    // The alert window's values as the page shows them now.
    TAlertLook PageAlertLook() const;

    // The parts.
    QTreeWidget* vst;
    QGroupBox* GroupBox;
    QStackedWidget* Notebook;
    QPushButton* ButtonHelp;
    QPushButton* MMButton2;  // OK
    QPushButton* ButtonCancel;
    TVelmPngImageList* ImagesLarge;  // 24 pixels
    TVelmPngImageList* ImagesSmall;  // 16 pixels

    // FormClose: section "SettingsForm" written ("Maximized", "Top" and
    // "Left" in the normal state, the recent sound files, "last.pageindex").
    void done(int Result) override;
    // Whether done has run (the window has closed once).
    bool Closed() const { return FClosed; }

protected:
    // The window opens centred on the screen, wherever it last was.
    void showEvent(QShowEvent* Event) override;

private:
    void buildTree();
    void vstFocusChanged(QTreeWidgetItem* Item);
    void readFormSection();
    void writeFormSection();
    void putValues(const TSettingsValues& Values);
    TSettingsValueButton* soundChooser() const;

    TSettingsHost& FHost;
    bool FSignedIn;
    bool FClosed = false;
    std::vector<TSettingsBinding> FBindings;
    TSettingsValues FLoaded;
    std::array<QWidget*, kSettingsPageCount> FPages{};
};

// The program's "Sounds" folder, where the chooser looks for sounds.
QString SettingsSoundsFolder();
