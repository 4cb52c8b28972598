// TMailsForm: the mail section's window (code 9). On the left the shared
// folder navigator (vstMailsTree, tag 9, driven by the data module's
// handlers); beside it the message list (vstMailsList over TMailListModel)
// and, to its right, the record tab "&Message" with the header view, the
// body view and the attachments list. The status bar carries the counters
// "Items:", "Unread:", "Not Replied:" and "Total Size:". Section "Mails" of
// the settings file keeps its layout. Main thread only.
#pragma once

#include "app/sections/section_window.h"
#include "foundation/forms/section/base_sub_form.h"
#include "sections/mail/window/mail_preview.h"
#include "sections/mail/window/mail_rows.h"

#include <QString>

#include <functional>
#include <vector>

class QAction;
class QLabel;
class QSplitter;
class QTimer;
class QToolBar;
class QTreeView;
class QTreeWidget;
class TMailListModel;
class TNavigatorTree;
class TRelatedLinksList;
class TvelmRichView;
class TvelmTabset;
struct TNavNodeData;

class TMailsForm : public TBaseSubForm, public TSectionWindow {
public:
    explicit TMailsForm(QWidget* Owner = nullptr);
    ~TMailsForm() override;

    // ---- TSectionWindow.
    int SectionCode() const override { return 9; }
    void UpdateLook() override;
    TNavigatorTree* NavigatorTree() const override { return vstMailsTree; }
    QAbstractItemView* ItemList() const override;
    void NavigatorNodeChanged(TNavigatorTree* Tree, TNavNode* Node) override;
    void RemoveListItems(const std::vector<int>& Ids) override;
    // The settings window's OK: the current message shown again, in the
    // preview font now set.
    void RefreshMessagePreview() override;
    // The related links of the message shown, below its attachments.
    TRelatedLinksList* RelatedLinksList() const override { return vstMailLinks; }

    // ---- The folder tree: the default mail folders when the database has
    // none (the new "General" folder then becomes the current one).
    void LoadFolderTree();

    // ---- The list.
    void LoadMessageList(const TNavNodeData* FolderNode);
    void ClearMessageList();
    // A newly stored message, listed when its folder is on screen.
    void AddMessageToList(int FolderId, int MessageId);
    void AdjustFolderNodeCount(int FolderId, int Delta, bool AddToCount);
    // The loaded node of a folder takes its stored counts again.
    void ReloadFolderNode(int FolderId);
    void UpdateFolderStatistics();
    void SortBy(int Column, bool Ascending);
    int SortColumn() const { return FSortColumn; }
    bool SortAscending() const { return FSortAscending; }
    bool SelectMessage(int MessageId);
    // Loads the focused folder's list again and selects the current message.
    void RefreshList();
    TMailListModel* ListModel() const { return FModel; }
    const mail::TMailCounters& Counters() const { return FCounters; }
    QString LogoHint() const { return FLogoHint; }

    // ---- The preview.
    void ShowMessagePreview(int MailId);
    void LoadMessagePreview(int MailId);
    const mail::TMailPreview& Preview() const { return FPreview; }
    int ReadPendingMailId() const { return FReadPendingMailId; }
    // The automatic read mark (the timer's tick; tests call it directly).
    void MailMsgReadTimerTimer();

    // ---- Commands.
    // "Reply to..." (All: "Reply All...") on the focused row.
    void ReplyMail(bool All);
    void CheckAllAccounts();
    // "Send Selected Mail": the focused Outbox message sent through the
    // account its sender names (by address, then by domain). True when the
    // send started.
    bool SendSelectedMail();
    void UpdateMailActions();

    // ---- Settings of section "Mails".
    void LoadSettings();
    void SaveSettings();

    // The reply window the commands open (the message window registers it).
    using TReplyOpener = std::function<QWidget*(int MessageId, int FolderId, bool All)>;
    static void SetReplyOpener(TReplyOpener Opener);

    // Parts other code and the tests reach.
    TNavigatorTree* vstMailsTree = nullptr;
    QTreeView* vstMailsList = nullptr;
    TvelmRichView *rvMailHdr = nullptr, *rvMail = nullptr;
    QTreeWidget* vstAttachments = nullptr;
    TRelatedLinksList* vstMailLinks = nullptr;
    TvelmTabset* RecordTabs = nullptr;
    QSplitter *SplitterMails = nullptr, *SplitterMailsDet = nullptr, *SplitterAttachments = nullptr;
    QWidget *PanelMailsNav = nullptr, *PanelMailCards = nullptr, *PanelMailsDet = nullptr;
    QToolBar *tbNavigator = nullptr, *tbMailsList = nullptr;
    QLabel *labTotalFolderItems = nullptr, *labTotalFolderUnRead = nullptr, *labTotalFolderNotReplied = nullptr,
           *labTotalSize = nullptr;
    QAction *actReplyMail = nullptr, *actReplyAll = nullptr, *actCheckAllAccounts = nullptr,
            *actComposeMail = nullptr, *actSendSelectedMail = nullptr,
            *actAutoSwitchToMailMessageTab = nullptr, *actIgnoreDeleteFromRoot = nullptr,
            *actIgnoreSpamFromRoot = nullptr;
    QTimer* MailMsgReadTimer = nullptr;

protected:
    void FirstShow() override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void buildBody();
    void buildActions();
    void buildMenus();
    void buildStatusBar();
    void listCurrentChanged(const QModelIndex& Current);
    void showHeader(const mail::TMailPreview& Preview);
    void showBody(const mail::TMailPreview& Preview);
    mail::TMailNodeData* focusedRow() const;
    int mailGroup() const;
    std::vector<int> folderIdsOf(const TNavNodeData& Data) const;

    TMailListModel* FModel = nullptr;
    mail::TMailCounters FCounters;
    mail::TMailPreview FPreview;
    int FSortColumn = mail::mcSent;
    bool FSortAscending = true;
    int FReadPendingMailId = -1;
    int FCurrentFolderId = 0;
    int FCurrentFolderType = 0;
    int FNewGeneralFolderId = 0;
    QString FLogoHint;
    bool FLoading = false;
};

// The mail window, while one is open.
TMailsForm* MailsForm();
// Registers the window for the mail section (code 9); once at start.
void RegisterMailSection();
