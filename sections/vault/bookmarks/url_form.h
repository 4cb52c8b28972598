// TURLForm: the bookmark editor ("Add/Edit Bookmark"), a top-level window
// with a taskbar button of its own, one per bookmark, registered as
// "TURLForm" (app/sections/item_editor.h) so the data module's add, edit
// and add-linked commands open it. The header holds the address with its
// buttons (clear, open, the status check, "&Meta Desc"), the title with
// its tools, and the folder; the general page the dates, mail, keywords,
// visits, status, sign-in details, rating, flag marker and thumbnail; the
// second page the comments in an embedded note editor.
//
// The password box is masked; "Show" beside it shows the characters while
// it is held down. The password is written only through
// EncipherBookmarkPassword: without a keyring, or while the database's key
// does not open here, the save of a typed password stops with the key's
// message and the editor stays open. A stored password that does not open
// here leaves the box empty with a warning when the editor shows, and is
// kept as it is stored unless a new one is typed. The changed mark is
// cleared only once the row was written, so a save that stops on the way
// (the folder question cancelled, no keyring, ...) still asks on closing.
// The rules are bookmark_editor_rules.h; the status check runs without
// blocking the window. Main thread only.
#pragma once

#include "app/sections/item_editor.h"
#include "foundation/forms/unsaved_editor.h"
#include "foundation/forms/win_magnet_form.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class TNoteEditForm;
class TTaskDateBox;
class TUrlStatusCheck;
class TvelmTabset;

class TURLForm : public TWinMagnetForm, public TItemEditor, public TUnsavedEditor {
public:
    explicit TURLForm(QWidget* Owner = nullptr);
    ~TURLForm() override;

    // ---- TItemEditor.
    int RecordId() const override { return FBookmarkId; }
    void SetRecordId(int Id) override { FBookmarkId = Id; }
    void InitNewItem() override { InitNewBookmark(); }
    // Its record id in the database it was prepared or loaded in only.
    bool HoldsRecord(int Id) const override;
    void LoadItem() override { LoadBookmark(); }
    void SetLinkRequest(const TItemLinkRequest& Request) override;
    bool Modified() const override;
    // Escape's question (TWinMagnetForm) asks on the editor's own mark.
    bool HasUnsavedInput() const override { return Modified(); }
    void SetModified(bool Value) override;
    bool HasUnsavedChanges() const override { return Modified(); }

    // Fills the editor from the row FBookmarkId; a row that is gone closes
    // the editor unchanged.
    void LoadBookmark();
    // A new bookmark: the data module's current bookmark folder, and the
    // capture file (when there is one) as the thumbnail, the file deleted.
    void InitNewBookmark();
    // The address, title, dates and visits a new bookmark starts with (as
    // the caller sets them before InitNewBookmark).
    void SetNewBookmark(const QString& URL, const QString& Title, bool Visited);

    // "&Save". True when the row was written (the editor then closes).
    bool SaveBookmark();
    // The warning shown once the editor is shown, empty when the stored
    // password opened (or there is none).
    QString UnreadablePasswordWarning() const;
    // The close question; False keeps the editor open.
    bool FormCloseQuery();

    // ---- The header's tools.
    void ClearUrl();
    void LaunchUrl();
    void DomainTitle();
    void CapitalizeTitle();
    void ProperTitle();
    void TidyTitle();
    void ClearTitle();
    void ChooseFolderClick();
    // "&Meta Desc": the page's description into the comments.
    void GetMetaDescription();
    // The status check: the status menu takes the answer and "Last Check"
    // becomes now, when the answer comes.
    void CheckStatus();
    bool CheckRunning() const;
    // The header buttons' enabled states (refreshed after every change).
    void UpdateButtons();

    // ---- Thumbnail.
    // A picture from a file, the clipboard or a capture (the size rule of
    // FitBookmarkThumbnail): True when it became the thumbnail.
    bool SetThumbnailFrom(const QImage& Picture);
    bool LoadThumbnailFile(const QString& FileName);
    void RemoveImage();
    void ReplaceImage();
    void SaveImage();
    void PasteImage();
    void CaptureDesktop();
    const QByteArray& ThumbnailBytes() const { return FThumbnail; }
    bool ThumbnailShown() const;

    // ---- Rating, flag, status.
    // -1 unrated, else 0 .. 100.
    int Rating() const;
    void SetRating(int Rating);
    void ChooseFlag(int FlagId);
    void ChooseStatus(int Status);
    int FlagId() const { return FFlagId; }
    int Status() const { return FStatus; }
    int FolderId() const { return FFolderId; }
    // The details toggle.
    void ToggleDetails();
    bool LessDetails() const { return FLessDetails; }
    void SelectRecordTab(int Index);

    TNoteEditForm* GetCommentsEditor() const { return CommentsEditor; }

    // ---- Controls, by their form names.
    QWidget* PanelHeader = nullptr;
    QLineEdit *edURL = nullptr, *edTitle = nullptr, *edFolder = nullptr;
    QToolButton *btnClearURL = nullptr, *btnLaunch = nullptr, *btnDomain = nullptr, *btnCapitalize = nullptr,
                *btnProper = nullptr, *btnTidyUp = nullptr, *btnClearTitle = nullptr, *btnChooseFolder = nullptr,
                *btnMetaDesc = nullptr, *btnCheckStatus = nullptr, *btnMailLaunch = nullptr;
    TTaskDateBox *deSubmitDate = nullptr, *deLastVisit = nullptr, *deLastCheck = nullptr, *deExpiryDate = nullptr;
    QLineEdit *edMail = nullptr, *edKeywords = nullptr, *edUsername = nullptr, *edPassword = nullptr,
              *edReference = nullptr;
    QToolButton* btnShowPassword = nullptr;
    QSpinBox* seVisits = nullptr;
    QToolButton* smiStatus = nullptr;
    QMenu* StatusMenu = nullptr;
    QRadioButton *rbUnrated = nullptr, *rbRated = nullptr;
    QSpinBox* seRating = nullptr;
    QToolButton* btnRatingPercent = nullptr;
    QSlider* gaRating = nullptr;
    QToolButton* TBXSubmenuItem31 = nullptr;
    QMenu* FlagMenu = nullptr;
    QPushButton* btnEditFlagMarkers = nullptr;
    QLabel* imgThumbnail = nullptr;
    QToolButton *btnRemoveImage = nullptr, *btnReplaceImage = nullptr, *btnSaveImage = nullptr,
                *btnPasteImage = nullptr, *btnCaptureImage = nullptr;
    TvelmTabset* RecordTabs = nullptr;
    QStackedWidget* Pages = nullptr;
    QWidget *tsGeneral = nullptr, *tsComments = nullptr;
    TNoteEditForm* CommentsEditor = nullptr;
    QPushButton *btnHelp = nullptr, *btnSave = nullptr, *btnCancel = nullptr, *velmButton1 = nullptr;

protected:
    void DiscardUnsavedInput() override { SetModified(false); }
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void buildHeader();
    void buildGeneralPage();
    void buildButtons();
    void userChanged();
    void showFolder();
    void showFlag();
    void showStatus();
    void showThumbnail(const QImage& Picture);
    void fillFlagMenu();
    void fillStatusMenu();
    void paintGauge();
    void loadSettings();
    void saveSettings();
    void setLessDetails(bool Less);

    int FBookmarkId = -1;
    // Tdm::OpenDatabaseIdentity when the bookmark was prepared or loaded.
    QString FDatabaseIdentity;
    bool FModified = false;
    bool FLoading = false;
    // The stored password did not open here; it is kept unless one is typed.
    bool FPasswordUnreadable = false;
    bool FPasswordTyped = false;
    bool FPasswordWarned = false;
    int FHasPendingLink = 0;
    int FLinkFromIdType = 0, FLinkFromId = 0, FLinkToIdType = 31000;
    QByteArray FThumbnail;
    int FLastFullClientHeight = 0;
    int FFolderId = 0;
    int FFlagId = 0;
    int FStatus = 0;
    bool FLessDetails = false;
    int FStoredRecordTab = 0;
    std::unique_ptr<TUrlStatusCheck> FCheck;
};

// Registers the editor under "TURLForm" (the bookmarks window's
// registration does it at start).
void RegisterBookmarkEditor();
// The open bookmark editors, oldest first.
QList<TURLForm*> OpenBookmarkEditors();
