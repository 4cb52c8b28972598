// THomeForm: the home section window (section code 0), the first window a
// user sees. Below the section header PanelHomeBack holds the painted header
// pbHomeHead (the database name, the sign-in time and three links), the side
// panel rveHome behind SplitterHomeLeft, and the content area PanelContent:
// the welcome page rveIntro without a database, the sign-in panel
// SectionAccessPanel while nobody is signed in, else the signed-in user's
// dashboard: a card grid of information panels (home_panels.h builds them;
// this class fills the grid, follows its links and prints it). The documents
// and the decisions are home_pages.h's; this class shows them, signs users in
// and keeps section "Home" of the settings file. The program registers it as
// section 0 (RegisterHomeWindow).
#pragma once

#include "app/sections/section_window.h"
#include "foundation/forms/section/base_sub_form.h"
#include "tools/home/home_panels.h"

#include <QImage>

#include <functional>
#include <vector>

class QAction;
class QCheckBox;
class Tdm;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TvelmRichView;
class TVelmSplitter;
class TvelmContactGrid;
class TcgCellData;
class TcgCellObject;
class TcgGridModel;
struct ItemHit;


class THomeForm : public TBaseSubForm, public TSectionWindow {
public:
    // Creation: the base window, the caption, both views' handlers, the
    // header picture, then section "Home" of the settings file.
    explicit THomeForm(QWidget* Owner = nullptr);
    ~THomeForm() override;

    // TSectionWindow.
    int SectionCode() const override { return 0; }
    void UpdateLook() override { ApplyTheme(); }
    void ShowSignInPanel() override;
    void HideSignInPanel() override;
    void RebuildHomePage() override { RefreshHomePage(); }
    void RefreshHomePage() override;
    // The dashboard's grid while it is shown.
    QWidget* CardGrid() const override;
    QWidget* SignInUserName() const override;

    void ApplyTheme() override;

    // The side panel and the welcome page built again.
    void BuildIntroPage() override;
    void BuildWelcomePage();
    // "Refresh": the whole page once the dashboard grid exists,
    // else the side panel.
    void Label1Click();
    // The sign-in panel's OK.
    void sapOKClick();
    // Section "Home" of the settings file; a file that cannot be read or
    // written is only logged (the window keeps its state and still closes).
    void LoadHomeSettings();
    void SaveHomeSettings();

    // ---- The dashboard.
    // The card grid, made once on first need over the welcome page's place.
    void MakeDashboardGrid();
    TvelmContactGrid* DashboardGrid() const { return FGrid; }
    // The grid's cards built again from the home options (the background
    // picture, one card per panel, arranged); the panels that failed to read
    // are said in the common message dialog.
    void RebuildDashboard();
    // The panels as they were built last (in the grid's order).
    const std::vector<home::THomeCard>& DashboardCards() const { return FCards; }
    // The grid's cards as text, in order: "card N TITLE" (" hidden" after a
    // hidden one), then per line "line KIND TEXT | LINK | PICTURE" with
    // " | red" for a red line; PICTURE is "small:N", "flag:N" or "-".
    QStringList DashboardListing() const;
    // What the panels read, from the data module and the signed-in user.
    static home::THomeContext DashboardContext(Tdm& Module);
    // A card link clicked: followed by the data module, the visit counted.
    void HomeGridLaunchHyperLink(const QString& URL, TcgCellData* Line);
    // The grid's colours from the palette.
    void ApplyGridColors();
    // "Collapse All", "Expand All" and "Expand or Collapse Information Panel".
    void CollapseAllPanels(bool Collapse);
    void TogglePanelRollup();
    // The summary's picture: the whole grid from its top left; null when
    // there is no grid.
    QImage DashboardPicture();
    // Print Preview (Mode 0) or Print (Mode 1) of the summary.
    void PrintHomePage(int Mode);
    QAction* actCollapseAll() const { return FActCollapseAll; }
    QAction* actExpandAll() const { return FActExpandAll; }
    QAction* actTogglePanelRollup() const { return FActToggleRollup; }
    QAction* actPrintPreview() const { return FActPrintPreview; }
    QAction* actPrintHome() const { return FActPrintHome; }
    // The enabled and visible rules of the five commands.
    void UpdateDashboardActions();

    // The splitter commands and the side panel's visibility.
    void IncreaseSplitterWidth();
    void ReduceSplitterWidth();
    void SetSidePanelShrunken(bool Shrunken);
    // The graphical header shown or hidden ("Show Home Page Header").
    void SetHeaderShown(bool Shown);
    bool SidePanelShrunken() const { return FShrunken; }
    int SidePanelWidth() const { return FSideWidth; }
    void SetSidePanelWidth(int Width);

    // Widgets the tests and the driver reach.
    QWidget* pbHomeHead() const { return FHead; }
    QLabel* LabelDBName() const { return FLabelDBName; }
    QLabel* Label9() const { return FLabel9; }
    TvelmRichView* rveHome() const { return FSide; }
    TvelmRichView* rveIntro() const { return FIntro; }
    QWidget* SectionAccessPanel() const { return FAccessPanel; }
    QLineEdit* sapUserName() const { return FUserName; }
    QLineEdit* sapPassword() const { return FPassword; }
    QCheckBox* cbRememberUsername() const { return FRememberUser; }
    QCheckBox* cbRememberPassword() const { return FRememberPassword; }
    QPushButton* sapOK() const { return FOK; }
    QMenu* pmHome() const { return FPopup; }
    // The item hint of a view item (both views' hint handler).
    QString rveHomeItemHint(TvelmRichView* View, const ItemHit& Hit) const;

    // The quote of the day in plain text (the phrases' random quotation),
    // empty while no phrases database exists.
    static std::function<QString()>& RandomQuotation();
    // Whether the desktop keyring answers (secrets::KeyringRead), replaced
    // by tests.
    static std::function<bool(QString& Reason)>& KeyringAnswers();

protected:
    void FirstShow() override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void buildHeader();
    void buildSignInPanel();
    void buildActions();
    void placeBody();
    void loadHeaderImage();
    void paintHeader(class QPainter& Painter);
    void showContent(QWidget* Shown);
    void openLink(const QString& Target);
    void replaceSideImage(bool Background);
    // The grid's background picture from the options; false when none loads.
    bool loadBackPicture();
    void updateRememberPasswordBox();
    void loadHomeSettings();
    void saveHomeSettings();

    QWidget* FBack;
    QWidget* FHead;
    class QLabel *FLabelDBName, *FLabel9, *FLabel1, *FLabel8, *FLabel7;
    TvelmRichView* FSide;
    TVelmSplitter* FSplitter;
    QWidget* FContentPanel;
    TvelmRichView* FIntro;
    TvelmContactGrid* FGrid = nullptr;
    std::vector<home::THomeCard> FCards;
    QAction *FActCollapseAll, *FActExpandAll, *FActToggleRollup, *FActPrintPreview, *FActPrintHome;
    QWidget* FAccessPanel;
    QLabel *FSapTitle, *FSapText, *FSapUserLabel, *FSapPasswordLabel;
    QLineEdit *FUserName, *FPassword;
    QCheckBox *FRememberUser, *FRememberPassword;
    QPushButton* FOK;
    QMenu* FPopup;
    QAction *FActShowLeftPanel, *FActShowHeader;
    QImage FHeaderImage;
    int FSideWidth = 191;
    int FRestoreWidth = 191;
    bool FShrunken = false;
    bool FKeyringAnswers = true;
};

// Registers THomeForm as the window of section 0.
void RegisterHomeWindow();
