// TMailMsgForm: the message window, in which one message is written, edited
// as a draft, answered or read. Mode 0 composes (a new message, a draft), 1
// answers a stored message, 2 shows a stored message read-only. Top to
// bottom: the help band, the menus and the main toolbar, the priority band,
// the sender, recipient, CC, BCC and subject rows, the record tabs
// "&Message" (the rich body, or the plain body), "&Attachments" and
// "A&dvanced Headers", the status bar; the completion list floats over the
// body while an address is typed.
//
// The message itself is a mail::TComposedMessage (sections/mail/engine):
// every store and send builds it from the fields and the body. Drafts go to
// the Drafts folder (saved again over their own row), the Outbox takes a new
// row each time, and a send stores in the Outbox and hands the message to
// the send thread. The data module's composers open the window through the
// TMailComposeWindow interface (app/datamodule/link_windows.h). Section
// "MailMsg" keeps its layout. Main thread only; the window frees itself when
// closed.
#pragma once

#include "app/datamodule/link_windows.h"
#include "sections/mail/engine/mail_compose.h"
#include "sections/mail/engine/mail_reply.h"
#include "sections/notes/editor/base_rich_edit_form.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QActionGroup;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QSplitter;
class QStackedWidget;
class QStatusBar;
class QTextEdit;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QWidget;
class TNavigatorHandlers;
class TNavigatorTree;
class TNavNode;
class TvelmRichView;
struct TNavNodeData;

class TMailMsgForm : public TBaseRichEditForm, public TMailComposeWindow {
public:
    explicit TMailMsgForm(QWidget* Parent = nullptr);
    ~TMailMsgForm() override;

    // ---- The openers.
    // The reply to stored message MessageId of folder FolderId (All: "Reply
    // All..."): the window filled, shown, the editor focused. Null when the
    // message is gone. Caption: the title (default "Zentavo - Reply to
    // Message", the mail window's).
    static TMailMsgForm* OpenReply(int MessageId, int FolderId, bool All, const QString& Caption = {});
    // Tdm.OpenMessageWindow: a draft opens in mode 0 to go on editing it
    // (DraftCaption, or "Zentavo - Edit Draft Mail Message"), any other
    // message in mode 2 read-only (ReadCaption, or "Zentavo - Mail
    // Message"). Null when its rows are missing.
    static TMailMsgForm* OpenStoredMessage(int MessageId, const QString& DraftCaption = {},
                                           const QString& ReadCaption = {});
    // A forward of stored message MessageId in a new compose window, none of
    // its attachments along, the forward header above its text. FromList:
    // the mail window's ("Zentavo - Forward Message", "Fw: ", from the
    // recipient that is a sending account's address); else this window's
    // ("Zentavo - Forwarded Mail Message", "FW: ", from the first
    // recipient, 20 pixels right of and below its stored place). A draft is
    // refused with "You cannot Forward a Draft Message."; null then and
    // when the message is gone.
    static TMailMsgForm* OpenForward(int MessageId, bool FromList);

    // ---- TMailComposeWindow.
    void SetSender(const QString& From) override;
    void SetRecipients(const QString& To) override;
    void SetSubject(const QString& Subject) override;
    void SetCC(const QString& CC) override;
    void SetBCC(const QString& BCC) override;
    void SetLinkRequest(int Kind, int FromIdType, int FromId) override;
    void MarkNewDraft() override;
    void ApplyNewMailTemplate() override;
    void SetBodyContent(const RichDocument& Document, const QString& Text) override;

    // ---- Showing a message.
    // Fills the rows and the body from a prepared reply, the reply header
    // and the quoted message below an empty first line.
    void DisplayMessage(const mail::TReply& Reply);
    // Shows the message object: the sender, subject, body, charset and
    // priority band.
    void DisplayMessage();
    void FillAttachmentList();
    void FillHeaderList();
    void SetViewOnly(bool ReadOnly);
    void SetPlainTextMode(bool Plain);
    // The reply or forward header from its template above the body.
    void InsertReplyHeader();
    void InsertForwardHeader();

    // ---- Commands.
    // "New Message": asks, then a new message in this window.
    void actNewMessageExecute();
    // "Send Message Now...": the From checks, the sending accounts, the
    // account by address and then by domain, the question, the build, store
    // and send. True when the message went to the Outbox.
    bool actSendNowExecute();
    // An account of the Send Now drop-down: no account question.
    bool SendNowWithClick(int AccountIndex);
    bool actSaveToDraftsExecute();
    bool actSaveToOutboxExecute();
    // Target -1 or -2 Drafts, -3 the Outbox, 0 or more the Outbox and the
    // send through that sending account. True when stored (and handed on).
    bool BuildAndStoreMessage(int Target);
    bool AddAttachmentFile(const QString& Path);
    void actAddAttachmentExecute();
    void actRemoveAttachmentExecute();
    void actRemoveAllAttachmentsExecute();
    // Files dropped on the attachments list.
    void DropAttachmentFiles(const QStringList& Paths);
    void actImportFromExecute();
    // "Remove All Formatting": the rich body becomes plain text, for good.
    void ConvertToPlainText();
    // A priority command (0 highest to 4 lowest).
    void SetPriority(int Level);
    // A row of the charset menu, by its charset name.
    void SetCharset(const QString& Charset);
    // Text dropped on a single-line field: True when it was taken.
    bool DropTextOn(QLineEdit* Field, const QString& Text);

    // "Choose a Contact...": the record chooser of the program (installed at
    // start; the search tools sit beside this section, not below it). It
    // answers the field's new address list, or False when cancelled.
    using TContactChooser = std::function<bool(QString& Addresses)>;
    static void SetContactChooser(TContactChooser Chooser);
    void ChooseContact(QWidget* Field);

    // ---- Acting on the stored message (mail_msg_form_commands.cpp).
    // "Reply": the reply in a new window 20 pixels right of and below its
    // stored place; this one stays open.
    TMailMsgForm* actReplyToSenderExecute();
    // "Forward": this window's forward.
    TMailMsgForm* actForwardExecute();
    // "Delete Message" and "Spam": the question (under ConfirmMoveItem), the
    // move, the window closed. True when the message moved.
    bool actDeleteMessageExecute();
    bool actMoveToSpamExecute();
    // "Move": the folder chooser; the window stays open.
    bool actMoveToFolderExecute();
    // Moves the stored message into ToFolderId, the read counts of every
    // mail group whose bit it has going along (held while a check runs),
    // and tells the mail window (RemoveFromList: its row leaves the list).
    // False when nothing moved; an engine error is shown.
    bool MoveMessage(int ToFolderId, bool RemoveFromList);
    // "Save Selected Attachment...": the save dialog proposes the part's
    // name; the part written to the chosen file. True when written.
    bool actSaveAttachmentExecute();
    // The name proposed for a part named FileName: each of / | \ < > ? * :
    // and the double quote (and control characters) made "_", or
    // "attachment" when nothing else is left.
    static QString ProposedAttachmentName(const QString& FileName);
    // "Print Message..." (Mode 1) and "Print Preview..." (Mode 0): the rich
    // editor's document in the print preview with the data module's
    // margins; without a printer the message says so.
    void PrintMessage(int Mode);
    // The private folders the attachment preview wrote parts into; removed
    // with the window.
    const QStringList& AttachmentFolders() const { return FAttachmentFolders; }
    int FolderId() const { return FFolderId; }

    // ---- The templates panel (mail_msg_form_templates.cpp): the Drafts
    // folder with its sub-folders and messages, the chosen one previewed and
    // inserted into this message or put in its place.
    // Shows or hides the panel: hidden in mode 2, else as the toggle says.
    void UpdateTemplatesPanel();
    // The tree anew: the Drafts folder ("Mailer Drafts") expanded.
    void FillTemplatesTree();
    // The preview of stored message MessageId, its header values
    // remembered; an empty preview for a missing one.
    void ShowTemplate(int MessageId);
    void ResetTemplatePreview(bool Reformat);
    // The tree's selection changed to Node (null: none).
    void vstChange(TNavNode* Node);
    // "Show/Hide Templates".
    void SetShowTemplates(bool Show);
    bool ShowTemplates() const { return FShowTemplates; }
    // The template commands.
    void actApplyTemplateExecute();
    void actReplaceMsgWithTemplateExecute();
    void actInsertSelectedTextExecute();
    void actCopyTemplateTextExecute();
    void actSelectAllandCopyExecute();
    void actTemplateSelectAllExecute();
    TMailMsgForm* actEditTemplateExecute();
    void actLocateTemplateExecute();
    // Where "Locate Template" hands its link ("emailer://<FolderId>/<id>");
    // the data module's OpenLink, counting a visit, unless a test records.
    using TLinkOpener = std::function<void(const QString& Url, bool CountVisit)>;
    static void SetLinkOpener(TLinkOpener Opener);
    // The remembered header values of the template shown.
    QString FTemplateSubject, FTemplateFrom, FTemplateTo, FTemplateCC, FTemplateBCC;

    QWidget* PanelTemplates = nullptr;
    QSplitter *ExSplitter1 = nullptr, *SplitterMailsDet = nullptr;
    TNavigatorTree* vst = nullptr;
    TvelmRichView* rvMail = nullptr;
    QMenu* pmTemplates = nullptr;
    QAction *actShowTemplates = nullptr, *actApplyTemplate = nullptr, *actReplaceMsgWithTemplate = nullptr,
            *actInsertSelectedText = nullptr, *actCopyTemplateText = nullptr, *actSelectAllandCopy = nullptr,
            *actTemplateSelectAll = nullptr, *actEditTemplate = nullptr, *actLocateTemplate = nullptr;

    // ---- The sender menu and the address completion.
    // The entries the sender menu offers (the sending accounts' addresses,
    // then "----------" and the recently used ones) and its two items.
    QStringList SenderEntries();
    void AddSenderToList();
    void RemoveSenderFromList();
    // The completion for the focused recipient field (the timer's tick).
    void TimerEditTimer();
    // Enter in the completion list: the focused row's address into the field.
    void TakeCompletion();
    void HideCompletion();

    QString BodyText() const;
    int Mode() const { return FMode; }
    int BodyFormat() const { return FBodyFormat; }
    int MessageId() const { return FMessageId; }
    int DraftId() const { return FDraftId; }
    // The id the last store gave the message (0 before a store).
    int StoredId() const { return FStoredId; }
    mail::TComposedMessage& Message() { return FMessage; }

    void LoadSettings();
    void SaveSettings();
    bool FormCloseQuery() override;
    void SetShowCC(bool Show);
    void SetShowBCC(bool Show);

    QWidget *HlpPanel = nullptr, *PanelCC = nullptr, *PanelBCC = nullptr, *PanelSubject = nullptr,
            *PanelPriority = nullptr, *PanelTab3 = nullptr;
    QLabel *HlpTitle = nullptr, *HlpText = nullptr, *MailArt = nullptr, *Label9 = nullptr, *sbLabel1 = nullptr,
           *sbLabel3 = nullptr, *AttachmentImg = nullptr, *Panel_NoneImage = nullptr;
    QLineEdit *edFrom = nullptr, *edCC = nullptr, *edBCC = nullptr, *edSubject = nullptr;
    QTextEdit* edTo = nullptr;
    QToolButton *velmButton1 = nullptr, *velmButton2 = nullptr, *SendNowButton = nullptr;
    QPlainTextEdit* plaintexteditor = nullptr;
    QStackedWidget* Pages = nullptr;
    TvelmTabset* RecordTabs = nullptr;
    QMenuBar* tbMainMenu = nullptr;
    QToolBar* tbMainToolbar = nullptr;
    QStatusBar* SpTBXStatusBar1 = nullptr;
    QTreeWidget *vstAttachments = nullptr, *vstMsgHeaders = nullptr, *vstPopup = nullptr;
    QFrame* PanelPopup = nullptr;
    QTimer* TimerEdit = nullptr;
    QMenu *pmFrom = nullptr, *pmTo = nullptr, *SendNowMenu = nullptr, *CharsetMenu = nullptr,
          *pmPlainTextEditor = nullptr;
    QAction *actSendNow = nullptr, *actCloseWindow = nullptr, *tbiShowCC = nullptr, *tbiShowBCC = nullptr,
            *actNewMessage = nullptr, *actSaveToDrafts = nullptr, *actSaveToOutbox = nullptr,
            *actImportFrom = nullptr, *actAddAttachment = nullptr, *actRemoveAttachment = nullptr,
            *actRemoveAllAttachments = nullptr, *actSaveAttachment = nullptr, *actReplyToSender = nullptr,
            *actForward = nullptr, *actDeleteMessage = nullptr, *actMoveToSpam = nullptr,
            *actMoveToFolder = nullptr, *actPrintMessage = nullptr, *actPrintPreviewMessage = nullptr,
            *SpTBXItem86 = nullptr, *tnaSpelling = nullptr, *tnaThesaurusLookup = nullptr,
            *SpTBXItem65 = nullptr, *SpTBXItem69 = nullptr;
    QAction* PriorityActions[5] = {};
    QMenu *InsertMenu = nullptr, *FormatMenu = nullptr, *TableMenu = nullptr, *PriorityMenu = nullptr;

protected:
    void SetIsModified(bool Value) override;
    void resizeEvent(QResizeEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void buildWindow();
    void buildActions();
    void buildMenus();
    void buildDetails(class QVBoxLayout* Layout);
    void buildPages(class QVBoxLayout* Layout);
    void fieldChanged();
    void addressChanged();
    void updateActions();
    void showHelpBand();
    void popupFromMenu();
    void popupToMenu(QWidget* Field);
    void fillSendNowMenu();
    void fillCharsetMenu();
    void recordTabsChange(int Index);
    void attachmentCurrentChanged();
    void showAttachmentPicture(const QString& Path);
    void applyCharsetToEditors();
    void resetForNewMessage();
    bool checkSender();
    mail::TComposeFields fields() const;
    bool compose() const { return FMode == 0 || FMode == 1; }
    QLineEdit* singleLineField(QObject* Object) const;

    int FMode = 0;
    int FBodyFormat = 0;
    bool FFromReceived = false;
    bool FLoading = false;
    int FMessageId = 0, FFolderId = 0, FDraftId = -1, FStoredId = 0;
    int FLinkKind = 0, FLinkFromIdType = 0, FLinkFromId = 0, FLinkToIdType = 51000;
    QWidget* FCompletionEdit = nullptr;
    mail::TComposedMessage FMessage;
    bool FSettingsRead = false;
    // The answered or forwarded message's date and sender, for the header
    // above its quoted text (the message object is emptied before).
    QDateTime FQuotedDate;
    QString FQuotedSender;
    // Takes both from the message object as it stands.
    void rememberQuotedMessage();
    // The attachment preview's files by part index, each in a private
    // folder of its own.
    std::map<int, QString> FAttachmentFiles;
    QStringList FAttachmentFolders;
    void removeAttachmentFiles();
    void buildTemplatesPanel();
    void updateTemplateActions();
    // The focused node of the templates tree when it is a message, else null.
    TNavNodeData* focusedTemplate() const;
    bool FShowTemplates = false;
    bool FTemplatesFilled = false;
    std::unique_ptr<TNavigatorHandlers> FTemplateHandlers;
    void previewAttachment(int PartIndex, int Kind);
};

// Opening a mail from a related link (Tdm.OpenMessageWindow) opens it here.
void InstallMessageWindowOpener(class Tdm& Module);

// Registers the message window: the mail window's replies, the data
// module's composers ("TMailMsgForm") and Tdm.OpenMessageWindow; once at
// start.
void RegisterMailMessageWindow();
