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

#include <QString>

#include <functional>

class QAction;
class QActionGroup;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QStackedWidget;
class QStatusBar;
class QTextEdit;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QWidget;

class TMailMsgForm : public TBaseRichEditForm, public TMailComposeWindow {
public:
    explicit TMailMsgForm(QWidget* Parent = nullptr);
    ~TMailMsgForm() override;

    // ---- The openers.
    // The reply to stored message MessageId of folder FolderId (All: "Reply
    // All..."): the window filled, shown, the editor focused. Null when the
    // message is gone.
    static TMailMsgForm* OpenReply(int MessageId, int FolderId, bool All);
    // Tdm.OpenMessageWindow: a draft opens in mode 0 to go on editing it
    // (Caption, or "Zentavo - Edit Draft Mail Message"), any other message
    // in mode 2 read-only. Null when its rows are missing.
    static TMailMsgForm* OpenStoredMessage(int MessageId, const QString& Caption = {});

    // ---- TMailComposeWindow.
    void SetSender(const QString& From) override;
    void SetRecipients(const QString& To) override;
    void SetSubject(const QString& Subject) override;
    void SetCC(const QString& CC) override;
    void SetBCC(const QString& BCC) override;
    void SetLinkRequest(int Kind, int FromIdType, int FromId) override;
    void MarkNewDraft() override;
    void ApplyNewMailTemplate() override;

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
};

// Opening a mail from a related link (Tdm.OpenMessageWindow) opens it here.
void InstallMessageWindowOpener(class Tdm& Module);

// Registers the message window: the mail window's replies, the data
// module's composers ("TMailMsgForm") and Tdm.OpenMessageWindow; once at
// start.
void RegisterMailMessageWindow();
