// TMailsForm: the mail section's window (code 9). On the left the shared
// folder navigator (vstMailsTree, tag 9, driven by the data module's
// handlers); beside it the message list (vstMailsList over TMailListModel)
// and, to its right, the record tabs: "&Message" with the header view, the
// body view and the attachments list, "All &Related Links" and "Bro&wser"
// (mails_form_links.cpp). The status bar carries the counters
// "Items:", "Unread:", "Not Replied:" and "Total Size:". Section "Mails" of
// the settings file keeps its layout. Main thread only.
#pragma once

#include "app/sections/section_window.h"
#include "foundation/forms/section/base_sub_form.h"
#include "sections/finance/frame/quick_search.h"
#include "sections/mail/window/mail_cards.h"
#include "sections/mail/window/mail_quick_search.h"
#include "sections/mail/engine/mail_commands.h"
#include "sections/mail/engine/mail_sender_contacts.h"
#include "platform/mime/mime_message.h"
#include "sections/mail/window/mail_picture_downloads.h"
#include "sections/mail/window/mail_preview.h"
#include "sections/mail/window/mail_date_filter.h"
#include "sections/mail/window/mail_rows.h"

#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QAction;
class QBoxLayout;
class QLabel;
class QMenu;
class QPoint;
class QProgressBar;
class QSplitter;
class QStackedWidget;
class QTimer;
class QToolBar;
namespace mail {
class TMailSpamScan;
}
class QTreeView;
class QTreeWidget;
class TBrowserForm;
class TMailGroupHeaderDelegate;
class TMailListModel;
class TvelmRegistry;
class TNavigatorTree;
class TRelatedLinksList;
class TvelmRichView;
class TvelmTabset;
class QLineEdit;
class QToolButton;
class TCardViewCommands;
class TvelmContactGrid;
class TvelmRegistry;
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
    bool FocusedMailHeader(QString& Subject, QString& SentFrom) const override;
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

    // ---- Marks, moves, folders, colours and flags (mails_form_commands.cpp).
    // Marks every row (All) or the selected ones for the signed-in user; the
    // progress window shows above 20 rows.
    void MarkMessages(bool All, mail::TMarkKind Kind);
    // Selects the nearest unread row after (Forward) or before the focused
    // one; nothing when there is none.
    void GoToUnreadMessage(bool Forward);
    // Selects the later copies of every message of the list.
    void HighlightDuplicates();
    // "Auto Mark Message as Read...": the setting and the timer.
    void SetAutoMarkTimeout(int Ms);
    // Moves the selected messages into TargetFolderId. StayInList: the row
    // after them is focused; else the target folder is shown (with
    // FocuseDestinationFolderAfterDD) or the current one reloaded. The
    // navigator's drop calls it with StayInList False.
    void MoveSelectedMessages(int TargetFolderId, bool StayInList);
    void MoveSelectedMessages(int TargetFolderId) override { MoveSelectedMessages(TargetFolderId, false); }
    // "Delete", "Move to...", "Move to Spam".
    void DeleteMail();
    void MoveMails();
    void MoveToSpam();
    // "Empty Deleted Folder..." (1350) and "Empty Spam Folder..." (1360).
    void EmptySpecialFolder(int FolderType);
    void DeleteAllAttachments();
    void ChangeColorOfMail();
    // The flag marker FlagId (0 clears) on the selected rows; a flag above 0
    // becomes the Flag button's.
    void FlagMarkerClick(int FlagId);
    // A new FlagMarkers row named Text, applied to the selected rows; False
    // when nothing was made.
    bool AddNewFlagMarker(const QString& Text);
    // The Flag button's menu, built anew, and shown at a screen point.
    void FillFlagMenu();
    void PopupFlagMenu(const QPoint& At);
    QMenu* FlagMenu() const { return FFlagMenu; }
    int FlagButtonTag() const { return FFlagButtonTag; }
    // The navigator's folder commands.
    void NavAddFolder(bool Sub);
    void NavMove(bool Up);
    void NavDelete();
    void NavRename();
    void NavProperties();
    // The ids of the selected rows, in list order.
    std::vector<int> SelectedMessageIds() const;

    // ---- Opening and forwarding (mails_form_open.cpp).
    // "Open Message": the selected rows marked read, the focused message in
    // a message window (a draft to go on editing it, any other read-only).
    void OpenMail();
    // "Forward": the focused message forwarded in a new message window.
    void ForwardMail();
    // A message window moved MessageId into ToFolderId: the loaded nodes
    // take Counts; RemoveFromList: its row leaves the list (the preview
    // cleared when it showed it, the next row focused); else the target
    // folder shown (FocuseDestinationFolderAfterDD) or the list reloaded.
    void MessageMovedFromWindow(int MessageId, int ToFolderId, const mail::TCountChanges& Counts,
                                bool RemoveFromList);

    // ---- The rules and the sender lists (mails_form_rules.cpp).
    // "Run Rules on Selected Messages": the rules run again over the
    // selected messages; the list reloaded when anything changed.
    void actRunRulesExecute();
    // "Check Folder For Spam": every row's stored message scanned for a
    // relay the block lists name (whitelisted senders passed over), the
    // listed rows selected, and the count told. The look-ups run on a
    // worker behind a progress window with Cancel (mail_spam_scan.h); a
    // stopped scan selects and tells what it found so far.
    void actCheckMessageIsSpamExecute();
    // The scan under way, or null.
    mail::TMailSpamScan* SpamScan() const { return FSpamScan; }
    // The four sender-list commands over the selected rows' senders.
    void actAddToWhitelistExecute();
    void actAddToBlacklistExecute();
    void actRemoveSenderFromWhitelistExecute();
    void actRemoveSenderFromBlacklistExecute();
    // Stores Value as the sender mark of Kind (0 known contact, 1 whitelist,
    // 2 blacklist) in every row whose RawFrom is Address (exactly), the
    // lookup noted as done.
    void SetSenderMarks(const QString& Address, int Kind, bool Value);
    // The marks of Kind (1 whitelist, 2 blacklist) of every row forgotten, so
    // the list's next paint looks the senders up again (after the list was
    // read again from its file).
    void ForgetSenderListMarks(int Kind);
    QAction *actRunRules = nullptr, *actCheckMessageIsSpam = nullptr, *actAddToWhitelist = nullptr,
            *actAddToBlacklist = nullptr, *actRemoveSenderFromWhitelist = nullptr,
            *actRemoveSenderFromBlacklist = nullptr;
    QMenu* smAddSenderTo = nullptr;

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
    QAction *actOpenMail = nullptr, *actForwardMail = nullptr;
    QAction *actReplyMail = nullptr, *actReplyAll = nullptr, *actCheckAllAccounts = nullptr,
            *actComposeMail = nullptr, *actSendSelectedMail = nullptr,
            *actAutoSwitchToMailMessageTab = nullptr, *actIgnoreDeleteFromRoot = nullptr,
            *actIgnoreSpamFromRoot = nullptr;
    QAction *actMarkSelectedAsRead = nullptr, *actMarkSelectedAsUnRead = nullptr,
            *actMarkSelectedAsReplied = nullptr, *actMarkSelectedAsNotReplied = nullptr,
            *actMarkAllAsRead = nullptr, *actMarkAllAsUnRead = nullptr, *actMarkAllAsReplied = nullptr,
            *actMarkAllAsNotReplied = nullptr, *actMarkMails = nullptr, *actGoToNextUnread = nullptr,
            *actGoToPreviousUnread = nullptr, *actHighlightDuplicates = nullptr, *actMoveToSpam = nullptr,
            *actEmptyDeletedFolder = nullptr, *actEmptySpamFolder = nullptr, *actDeleteAllAttachments = nullptr,
            *actDeletMail = nullptr, *actMovMails = nullptr, *actChangeColorOfMail = nullptr,
            *actShowMailListNameOnly = nullptr, *actShowMailListAddrOnly = nullptr,
            *actShowMailListFullAddress = nullptr, *actShowOnlyTimeIfToday = nullptr,
            *actNavAddFolder = nullptr, *actNavAddSubFolder = nullptr, *actNavRename = nullptr,
            *actNavProperties = nullptr, *actNavMoveUp = nullptr, *actNavMoveDown = nullptr,
            *actNavDelete = nullptr, *actShowNavigatorTree = nullptr, *actShowRecordCard = nullptr,
            *TBXSubmenuItem31 = nullptr;
    QMenu *smMarkMessages = nullptr, *smAutoMarkAsRead = nullptr;
    QTimer* MailMsgReadTimer = nullptr;

    // ==== Feed accounts and checks (mails_form_feeds.cpp): "Add a New Feed
    // Account..." (the clipboard's address proposed, the account's folder
    // under the current one), "Get New Messages for Selected Feed" (the
    // feed folder's account, or the support feed on the VLM folder) and the
    // "Check for New Messages" popup of "Check All Accounts".
    void AddFeedAccount();
    void GetFeedMessages();
    QAction *actAddFeedAccount = nullptr, *actGetFeedMessages = nullptr;
    QMenu* SpTBXSubmenuItem18 = nullptr;
    // ==== End of feed accounts.

    // ==== Record tabs, related links and the browser (mails_form_links.cpp):
    // "&Message", "All &Related Links" (the message's links, kind 51000;
    // files dropped on the list are linked to it) and "Bro&wser" (the
    // embedded browser, its tabs kept under "Mailer"); the tab strip's
    // pop-up; "Link to..." and "Import from Outlook...".
    // The page of tab item Tab (0 message, 1 links, 2 browser) shown and
    // filled for the current message.
    void RecordTabsChange(int Tab);
    // A new current message: the page in front follows it and the links
    // tab's caption counts its links.
    void ShowRecordTabFor(int MailId);
    // "All &Related Links" or "All &Related Links (n)" for MailId's links.
    void UpdateLinksTabCaption(int MailId);
    // "Record Tabs Position": 0 top, 1 bottom, 2 left, 3 right.
    void SetRecordTabsPosition(int Position);
    int RecordTabsPosition() const { return FRecordTabsPosition; }
    // "Link to...": the chosen item linked to the current message.
    void actCreateLinkToExecute();
    // "Import from Outlook...": says it cannot work here; imports nothing.
    void actImportFromOutlookExecute();
    // File > Import: "Import EML from File..." and "Import from Outlook
    // Express..." into the folder selected in the navigator, the files
    // chosen in the data module's open dialog; the list is reloaded after.
    void actImportEMLFromFileExecute();
    void actImportFromOutlookExpressExecute();
    // One ".eml" file into FolderId; False when it is missing or cannot be
    // read or stored.
    bool ImportEMLFile(int FolderId, const QString& FileName);
    // Every message of one ".dbx" file into FolderId, reported in the
    // status bar.
    void ImportDbxFile(int FolderId, const QString& FileName);
    // Called by the window's own building, settings, first show and close.
    void buildRecordTabPages(QBoxLayout* DetLayout, QWidget* MessagePage);
    void loadRecordTabSettings(TvelmRegistry& Registry);
    void saveRecordTabSettings(TvelmRegistry& Registry);
    void recordTabsFirstShow();
    void recordTabsClosing();
    QWidget *PanelRecordTabs = nullptr, *PanelTab1 = nullptr, *PanelTab2 = nullptr, *PanelBrowser = nullptr;
    QStackedWidget* RecordPages = nullptr;
    QToolBar* tbRecordTabsToolbar = nullptr;
    TBrowserForm* FBrowser = nullptr;
    QAction *actCreateLinkTo = nullptr, *actImportFromOutlook = nullptr;
    QAction *actImportEMLFromFile = nullptr, *actImportFromOutlookExpress = nullptr;
    QMenu *pmRecordTabs = nullptr, *SpTBXSubmenuItem7 = nullptr;
    int FRecordTabsPosition = 0;
    // Set while the row that became current fills the page itself, and
    // while the settings choose a tab before anything is listed.
    bool FRecordTabsQuiet = false;
    void buildRecordTabCommands();
    void updateRecordTabCommands();
    // ==== End of record tabs.

    // ==== Quick search, cards and panel layouts (mail_quick_search_form.cpp,
    // mail_cards_form.cpp, mails_form_layout.cpp).
    // The quick search over the list (or, for the field "Message", the
    // bodies shown one by one in the preview) from Start; True on a hit,
    // which is selected, focused and shown.
    bool tbiFindQuickSearchClick(mail::TMailSearchStart Start);
    // How long a search through the bodies runs before it shows its
    // progress and its Cancel button (milliseconds).
    int QuickSearchProgressDelay = 500;
    // TSectionWindow: the search window opened a message a body search
    // found; the term is searched in that message alone and selected.
    void RunMailBodyQuickSearch(const QString& Text) override;
    // The field chooser ("Any Column" -1, a column, "Message" -2: the match
    // kind then "Contains" and disabled) and the match chooser.
    void GridSearchFieldClick(int Field);
    void GridSearchOperatorTypeClick(TQuickSearchOperator Operator);
    void tbiQSPasteAndSearchClick();
    void tbiQSClearSearchHistoryClick();
    void MRUQuickSearchClick(const QString& Entry);
    int QuickSearchField() const { return FQuickSearchField; }
    TQuickSearchOperator QuickSearchOperator() const { return FQuickSearchOperator; }
    TQuickSearchHistory QuickSearchHistory;
    QToolBar* tbQuickSearch = nullptr;
    QToolButton *cbQuickSearchField = nullptr, *smiQuickSearchOperator = nullptr, *smiQuickSearchHistory = nullptr;
    QLineEdit* edQuickSearchTerm = nullptr;
    QMenu *pmQuickSearchField = nullptr, *pmQuickSearchOperator = nullptr, *MRUQuickSearch = nullptr;
    QAction *actShowQuickSearch = nullptr, *actFindFirst = nullptr, *actFindNext = nullptr,
            *tbiQSPasteAndSearch = nullptr, *tbiQSClearSearchHistory = nullptr;

    // The card view: one card per message row in list order, built when the
    // cards show and after every load and sort while they do.
    void FillCardView();
    // The card of the message Id after its row changed.
    void UpdateCardForNode(int Id);
    void SyncCardsFromList();
    void SyncListFromCards();
    // CurrentMailListViewMode: 1 list, 0 cards.
    void SetListViewMode(int Mode);
    int ListViewMode() const;
    TvelmContactGrid* MailCardGrid() const { return FCardGrid; }
    TCardViewCommands* CardViewCommands() const { return FCardView; }
    QAction *actCardView = nullptr, *actListView = nullptr, *actCardViewShowMessage = nullptr;

    // The panels: the preview below the list (0) or right of it (1), the
    // collapse toggles and the preview alone in the window.
    void SetPanelsLayout(int Style);
    int PanelLayoutStyle() const { return FPanelLayoutStyle; }
    void TogglePanelNav();
    void TogglePanelDetails();
    void TogglePanelBoth();
    void TogglePanelDetailsFull();
    bool MessageInFull() const { return FMessageInFull; }
    QAction *actLayoutHorz = nullptr, *actLayoutVert = nullptr, *actTogglePanel_Nav = nullptr,
            *actTogglePanel_Details = nullptr, *actTogglePanel_Both = nullptr, *actTogglePanel_DetailsFull = nullptr;
    // "Layout" in the frame's "&View" menu, beside the other arrangements.
    QMenu* smMailLayouts = nullptr;
    // ==== End of quick search, cards and panel layouts.

    // ==== The preview's commands (mails_form_preview.cpp): the header
    // lines, plain or formatted bodies, blank lines, the attachments list,
    // animations, the body's code page, the message source, the links the
    // scanner finds, and the flag balloon over the list's flag column.
    void RefreshPreviewLinks(bool ClearOnly);
    void ShowMessageSource();
    // "Switch Encoding ISO 8859 1" / "... 9": the body read again in the
    // code page of Charset.
    void SwitchBodyEncoding(const QString& Charset);
    // The flag balloon for the list row at a viewport point of the list
    // (hidden when the point is not over a row's flag column).
    void ShowListBalloon(const QPoint& ViewportPoint);
    QAction *actMsgHdrVisible = nullptr, *actMsgHdr_From = nullptr, *actMsgHdr_To = nullptr,
            *actMsgHdr_Subject = nullptr, *actMsgHdr_Date = nullptr, *actMsgHdr_Mailer = nullptr,
            *actMsgHdr_CC = nullptr, *actMsgHdr_BCC = nullptr, *actMsgHdr_CharSet = nullptr,
            *actSwitchEncodingIso1 = nullptr, *actSwitchEncodingIso9 = nullptr, *actShowMessageSource = nullptr,
            *actPreferPlainTextPreview = nullptr, *actPreferFormattedPreview = nullptr,
            *actAutoRemoveBlankLines = nullptr, *actAutoRemoveDoubleBlankLines = nullptr,
            *actNoAutoRemoveBlankLines = nullptr, *actAutoHideAttachmentsList = nullptr,
            *actShowAttachmentsList = nullptr, *actMessAnimateOn = nullptr, *actMessAnimateOff = nullptr;
    QMenu* smPreview = nullptr;

    // ==== Attachments (mails_form_attachments.cpp). Viewed and opened
    // attachments are written into a private folder of the shown message,
    // removed when another message shows or the window closes.
    bool SaveAttachment();
    // The number of attachments that could not be saved (-1: not asked).
    int SaveAllAttachments();
    void ViewAttachment();
    void OpenAttachment();
    void AddContactFromVCard();
    // The private folders holding the shown message's written attachments.
    const QStringList& AttachmentFolders() const { return FAttachmentFolders; }
    QAction *actMessSaveAttachment = nullptr, *actMessSaveAllAttachments = nullptr,
            *actMessViewAttachment = nullptr, *actOpenAttachment = nullptr, *actAddContactFromVCard = nullptr;

    // ==== Web pictures (mails_form_pictures.cpp).
    // Queues the shown message's web pictures not fresh in the cache.
    void PrepareImageDownloads();
    // Puts the cached pictures (and failure placeholders) into the body.
    void RefreshPreviewImages();
    // The HTML import's picture request for an address the message's parts
    // do not hold: a web address is listed for download; a placeholder of
    // the requested size stands in.
    void MailImageRequired(const QString& Src, Picture& Graphic, int& Width, int& Height);
    // "Start Download and Show Images", "Stop", "Clear Download Cache...",
    // "Allow Download of Images".
    void StartImageDownloads();
    void StopImageDownloads();
    void ClearImageDownloadCache();
    void AllowDownloadImages();
    const QStringList& ImageUrls() const { return FImageUrls; }
    mail::TMailPictureDownloads* Downloads() const { return FDownloads; }
    QString DownloadCachePath() const { return FDownloadCachePath; }
    QToolBar* tbMessageImgBar = nullptr;
    QAction *btnStart = nullptr, *btnStop = nullptr, *actClearDownloadCache = nullptr,
            *actAllowDownloadImages = nullptr, *actNeverDownloadImages = nullptr;
    QLabel *labTotNumOfItems = nullptr, *labTotNumOfItemsToDo = nullptr, *PanelImageWarningText = nullptr;
    QProgressBar* DownloadProgressBar = nullptr;
    QWidget* PanelImageWarning = nullptr;

    // ==== Senders as contacts (mails_form_contacts.cpp): "Add Sender To
    // Contacts..." makes contacts of the selected messages' senders in a
    // chosen contacts folder (a sender who has one already is asked about),
    // marks their rows and offers the contacts window; "Locate Contact..."
    // shows the focused sender's contact, or offers to make one.
    void AddSenderToContacts();
    void LocateContact();
    QAction *actAddSenderToContacts = nullptr, *actLocateContact = nullptr;

    // ==== Printing and exporting (mails_form_print.cpp). PrintList (Mode 0
    // preview, 1 print) lays the list out with its printed texts;
    // PrintMessages the selected messages, each header when it shows and its
    // body, every message after the first from a new page. ExportList writes
    // the list as comma- or tab-separated text; ExportMessages the selected
    // messages' raw texts into one text file, or with the ".eml" filter each
    // into a file of its own, never over an existing file.
    void PrintList(int Mode);
    void PrintMessages(int Mode);
    void ExportList();
    void ExportMessages();
    bool Printing() const { return FPrinting; }
    // The printed list puts "* " before a known contact's sender also
    // without the sender-icon command (tests and the driver).
    void SetMarkKnownContactsWhenPrinting(bool On) { FMarkKnownContactsWhenPrinting = On; }
    QAction *actPrintPreview = nullptr, *actPrint = nullptr, *actPrintPreviewMessages = nullptr,
            *actPrintMessages = nullptr, *actPrintMessagesPopup = nullptr, *actExportList = nullptr,
            *actExportMessages = nullptr;
    QMenu *smPrintPreviewMails = nullptr, *smPrintMails = nullptr, *smExportMails = nullptr;
    // ==== End of senders as contacts, printing and exporting.
    // ==== Views of the list (mails_form_views.cpp): grouping by a column
    // (header rows opened and closed in the view), the date filter tabs and
    // their information panel, the sort, group and filter menus, the sender
    // marks and the navigator switches.
    // "Group Messages by": -1 ungroups; a column shows at the first position.
    void GroupBy(int Column);
    int GroupByColumn() const { return FGroupByColumn; }
    // The first header row whose group text in Column equals Text (-1 none).
    int FindGroupNode(int Column, const QString& Text) const;
    bool GroupExpanded(int HeaderRow) const;
    void SetGroupExpanded(int HeaderRow, bool Expanded);
    void ExpandAllGroups(bool Expand);
    // Focuses and selects list row Row.
    void SelectListRow(int Row);
    // The date filter tab Index (0 "ALL" .. 7 "120 days"): the list reloaded.
    void SetDateFilter(int Index);
    int DateFilterIndex() const { return FDateFilterIndex; }
    // The bounds of the chosen tab on today's date; false for "ALL".
    bool DateFilterBounds(mail::TDateBounds& Bounds) const;
    // "Sort Messages by": a column, or -1 ascending / -2 descending.
    void SortByMenuClick(int Tag);
    void FillSortMenu();
    void FillGroupMenu();
    void FillFilterMenu();
    QAction *actNavRefresh = nullptr, *actSubFolderBold = nullptr, *actShowIfKnownContact = nullptr,
            *actShowIfKnownWhitelist = nullptr, *actShowIfKnownBlacklist = nullptr, *actExpandAllGroups = nullptr,
            *actCollapseAllGroups = nullptr, *actShowFilterInfo = nullptr;
    QMenu *smSortBy = nullptr, *smGroupBy = nullptr, *smFilterBy = nullptr;
    TvelmTabset* FilterJumpBar = nullptr;
    QWidget *PanelFilterInfo = nullptr, *PanelMailListRow = nullptr;
    QLabel *LabelFilter = nullptr, *velmLabel1 = nullptr, *velmLabel2 = nullptr;
    // ==== End of the list's views.

protected:
    void FirstShow() override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    // The list's views (mails_form_views.cpp).
    void buildViews();
    void updateViewActions();
    void loadViewSettings(TvelmRegistry& Registry);
    void saveViewSettings(TvelmRegistry& Registry);
    void applyGroupColumn();
    // Rows as the list shows them: grouped and sorted.
    void arrangeListRows(std::vector<mail::TMailNodeData>& Rows);
    // Header rows spanned and groups opened or closed after a load (Loaded:
    // as "Expand All Groups" says) or a sort (the groups of Closed stay shut).
    void groupRowsChanged(bool Loaded, const QSet<QString>& Closed);
    void updateFilterInfo();
    void updateFilterLabel();
    void updateFilterInfoLabels();
    int senderMarkImage(mail::TMailNodeData& Row);
    int FGroupByColumn = -1;
    int FDateFilterIndex = 0;
    bool FFilterBarQuiet = false;
    bool FGroupRowsShown = false;
    // The next reset of the list is a fresh load of a folder.
    bool FFreshGroupLoad = false;
    QSet<QString> FClosedGroups;
    TMailGroupHeaderDelegate* FGroupDelegate = nullptr;
    // The list's keys and clicks on group headers; it goes with the window's
    // own part of the destruction, before the list's last events.
    QObject* FGroupInput = nullptr;

    void buildBody();
    void buildActions();
    void buildMenus();
    void buildStatusBar();
    void buildCommandActions();
    void buildCommandMenus();
    void buildRuleCommands();
    void updateRuleCommands();
    // Adds (Add) or removes the selected rows' senders in one list, taking
    // an added sender off the other list; writes the changed files back and
    // confirms. The number of senders changed.
    int changeSenderList(bool Whitelist, bool Add);
    void buildOpenActions();
    void updateCommandActions();
    void buildFeedActions();
    void updateFeedActions();
    // The rows marked, the nodes and status counters following the counts.
    void applyCountChanges(const mail::TCountChanges& Changes);
    void removeRows(const std::vector<int>& Ids);
    // The row to focus once the selected rows are gone (-1: none).
    int rowIdAfterSelection() const;
    bool confirmMove(const QString& Question, const QString& Button, bool Warning);
    void listCurrentChanged(const QModelIndex& Current);
    void showHeader(const mail::TMailPreview& Preview);
    void showBody(const mail::TMailPreview& Preview);
    void buildPreviewCommands();
    void buildAttachmentCommands();
    // Senders as contacts, printing and exporting.
    void buildContactCommands();
    void updateContactCommands();
    std::vector<mail::TMailSender> selectedSenders() const;
    // The senders made contacts in Folder, their rows marked; the number
    // made, -1 after a cancel or an engine error (then shown).
    int addSendersAsContacts(const std::vector<mail::TMailSender>& Senders, int Folder,
                             std::vector<int>& NewContactIds);
    void buildPrintCommands();
    void updatePrintCommands();
    void printMessagesFromMenu(int Mode);
    bool knownContactMarksShown() const;
    void lookUpKnownContacts();
    class TPrintingMark;
    bool FPrinting = false;
    bool FMarkKnownContactsWhenPrinting = false;
    void buildPictureBar();
    void updatePreviewActions();
    // The preview's parts before and after a message is laid out.
    void previewCleared();
    void previewLoaded(const mail::TMailNodeData& Row);
    void removeAttachmentFiles();
    // The part's bytes written into the message's private folder; empty
    // when it cannot be written.
    QString attachmentFile(int PartIndex);
    const MimePart* previewPart(int PartIndex);
    void showPictureStatus();
    void pictureArrived(const QString& Url, bool Failed);
    mail::TMailNodeData* focusedRow() const;
    int mailGroup() const;
    std::vector<int> folderIdsOf(const TNavNodeData& Data) const;
    // ---- Quick search, cards and panel layouts.
    void buildArrangements();
    void buildQuickSearch();
    void buildCards();
    void buildLayoutActions();
    // A window action named Name (its shortcut for the window and its parts).
    QAction* arrangeAction(const char* Name, const QString& Caption, const QString& Shortcut = {});
    void updateArrangeActions();
    // The keys of section "Mails" these keep (each opens the settings file).
    void loadArrangeSettings();
    void saveArrangeSettings();
    // The excerpts of the rows a load gives, when the cards want them.
    void fillExcerpts(std::vector<mail::TMailNodeData>& Rows, int FolderType);
    bool searchBody(int Row, const QString& Term, bool Select);
    mail::TMailCardOptions cardOptions(const mail::TMailNodeData& Row) const;
    // The attachments list's share of the message tab's splitter.
    void setAttachmentsSize(int Size);
    int attachmentsSize() const;
    void collapseNavigator(bool Collapse);
    void collapsePreview(bool Collapse);
    bool navigatorCollapsed() const;
    bool previewCollapsed() const;
    int FQuickSearchField = -1;
    TQuickSearchOperator FQuickSearchOperator = TQuickSearchOperator::Contains;
    TvelmContactGrid* FCardGrid = nullptr;
    TCardViewCommands* FCardView = nullptr;
    int FPanelLayoutStyle = 1;
    bool FSuppressListChange = false;
    bool FMessageInFull = false;
    int FFullToggleSize = 0;
    int FNavRestoreSize = 210, FPreviewRestoreSize = 420;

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
    QMenu* FFlagMenu = nullptr;
    int FFlagButtonTag = 0;
    bool FLoading = false;
    // The preview's message: its stored bytes, parsed once a command needs
    // its parts; a switched code page; its written attachments.
    QByteArray FPreviewBytes;
    std::optional<MimeMessage> FPreviewMessage;
    int FPreviewMailId = -1;
    QString FEncodingOverride;
    QStringList FAttachmentFolders;
    std::map<int, QString> FAttachmentFiles;
    // The web pictures of the shown body ("-" in front: failed) and the
    // queue that fetches them.
    QStringList FImageUrls;
    mail::TMailPictureDownloads* FDownloads = nullptr;
    QString FDownloadCachePath;
    mail::TMailSpamScan* FSpamScan = nullptr;
};

// The mail window, while one is open.
TMailsForm* MailsForm();
// Registers the window for the mail section (code 9); once at start.
void RegisterMailSection();
