// TCustomHomePageForm: the modal "Customize Home Page" dialog, in which the
// signed-in user chooses, for the open database, which panels the home page
// shows and in which order, the filters of the appointments-due and tasks-due
// panels, the flags whose items count as flagged, the number of last-added
// items and the pictures. The rules are THomePageChoices' (home_customize.h);
// this window shows them on five pages and, on OK, puts them into the data
// module's per-database state (saved with it when the database closes), the
// flag markers' home page marks and the home window, which is rebuilt.
//
// Tdm::CustomizeHomePage opens it (InstallHomePageCustomization), from the
// home window's "Customize Home Page..." (Ctrl+T) and the links that ask for
// it. The window keeps its place and last page in section
// "CustomHomePageForm" of the settings file.
#pragma once

#include "foundation/forms/win_magnet_form.h"
#include "tools/home/home_customize.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class Tdm;
class TVelmDBTable;

class TCustomHomePageForm : public TWinMagnetForm {
public:
    // Fills itself from the data module's home page choices (the database
    // must be open and a user signed in).
    explicit TCustomHomePageForm(QWidget* Owner = nullptr);
    ~TCustomHomePageForm() override;

    // The dialog being shown, or null (for the driver).
    static TCustomHomePageForm* Shown();

    const home::THomePageChoices& Choices() const { return *FChoices; }
    const std::vector<home::TFlagEntry>& Flags() const { return FFlags; }

    // OK: checks the chosen pictures (a bad one is said, its page shown and
    // nothing stored: the dialog stays open), then stores everything and
    // closes. False when the dialog stays open.
    bool TeButton1Click();
    // "&Open..." of the side logo and of the background picture.
    void TeButton3Click();
    void velmButton3Click();
    // "&Edit Flag Markers".
    void TeButton4Click();
    void ButtonHelpClick();
    // "Move &Up" and "Move &Down" on the focused entry of the panel list.
    void velmButton1Click();
    void velmButton2Click();

    QTabWidget* TePageControl1;
    QCheckBox *cbTopHeader, *cbShowQuoteImagePanel, *cbHideHomePanelsIfZeroItems, *TeCheckBox3,
        *cbSingleColumnHomePanels;
    QCheckBox* cbShowHomePageImage;
    QLineEdit* TeSEdit1;
    QPushButton* TeButton3;
    QRadioButton *TeRadioButton1, *TeRadioButton2;
    QCheckBox* cbShowBackgroundImage;
    QLineEdit* edBackgroundImage;
    QPushButton* velmButton3;
    QComboBox* cbBackgroundImageAlign;
    QListWidget* vstPanels;
    QPushButton *velmButton1, *velmButton2;
    QSpinBox* speDataColumns;

    QCheckBox *TeCheckBox2, *TeCheckBox6, *cbEventDuration, *TeCheckBox10, *cbShowHomeAppsFilterDesc,
        *cbHomeUseAppTextColor, *cbHomeUseAppBackColor;
    QComboBox *cbAppStartDate, *cbAppEndDate, *cbAppReminderDate;
    QCheckBox *cbStatusFree, *cbStatusTentative, *cbStatusBusy, *cbStatusOutOfOffice;
    QPushButton *cbAppGenericType, *cbAppGenericCategory;

    QCheckBox *TeCheckBox9, *cbTasksTimeDue, *cbHomePageTasksIncludeOverdueItems, *cbShowHomeTasksFilterDesc,
        *cbHomeUseTasksTextColor, *cbHomeUseTasksBackColor, *cbShowTasksUserNameOnHomePage;
    QComboBox *cbDueDate, *cbStartDate, *cbCompletedDate, *cbReviewDate, *cbCustomDate, *cbLastActivityDate,
        *cbReminderDate;
    QCheckBox *cbStatusOpen, *cbStatusClosed, *cbStatusCompleted, *cbStatusInProgress, *cbStatusWaitingSomeone,
        *cbStatusWaitingSomething, *cbStatusDeferred, *cbStatusNotStarted;
    QPushButton *cbFolderId, *cbGenericType, *cbGenericCategory, *cbPriority;

    QListWidget *vstFlaggedData, *vstFlags, *vstLastAdded;
    QPushButton* TeButton4;
    QSpinBox* TeSpinEdit1;

    QPushButton *TeButton1, *TeButton2, *ButtonHelp;

protected:
    void done(int Result) override;

private:
    QWidget* buildStylePage();
    QWidget* buildAppointmentsPage();
    QWidget* buildTasksPage();
    QWidget* buildFlaggedPage();
    QWidget* buildLastAddedPage();
    void fill();
    void fillPanels(int Current);
    void fillDataList(QListWidget* List, const std::vector<home::TDataEntry>& Entries);
    void fillFlags();
    void dataChecked(QListWidget* List, QListWidgetItem* Item);
    // The type and category choosers' menus, rebuilt on each opening.
    void typeMenu(QPushButton* Chooser, TVelmDBTable* Table, const char* TableName, bool Category, int& Value);
    void showTypeText(QPushButton* Chooser, TVelmDBTable* Table, int Value);
    void showFolderText();
    bool pictureUsable(QCheckBox* Shown, QLineEdit* File, const QString& What, bool FolderAllowed);
    void choosePicture(QLineEdit* File, const QString& What, bool FolderAllowed);
    void readPlacement();
    void writePlacement();
    void collect();

    std::unique_ptr<home::THomePageChoices> FChoices;
    std::vector<home::TFlagEntry> FFlags;
    bool FLoading = false;
};

// Sets Module.CustomizeHomePage: with the main database connected and a
// user signed in it shows the dialog modally, else says that the home page
// can only be customised with a database open and available.
void InstallHomePageCustomization(Tdm& Module);
// Shows the dialog modally and answers its result (exec unless the driver
// or a test sets it).
std::function<int(QDialog&)>& RunCustomHomePageDialog();
