// TMailMsgForm: the message window, here in its reply mode (mode 1): the
// help band, the sender, recipient, CC, BCC and subject rows, the record tab
// "&Message" with the rich body (the base editor) and the plain body, the
// status bar; "Send Message Now..." stores the reply into the Outbox and
// hands it to the send thread. Section "MailMsg" keeps its layout. Main
// thread only; the window frees itself when closed.
#pragma once

#include "sections/mail/engine/mail_reply.h"
#include "sections/notes/editor/base_rich_edit_form.h"

#include <QString>

class QAction;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QStackedWidget;
class QStatusBar;
class QTextEdit;

class TMailMsgForm : public TBaseRichEditForm {
public:
    explicit TMailMsgForm(QWidget* Parent = nullptr);
    ~TMailMsgForm() override;

    // The reply to stored message MessageId of folder FolderId (All: "Reply
    // All..."): the window filled, shown, the editor focused. Null when the
    // message is gone.
    static TMailMsgForm* OpenReply(int MessageId, int FolderId, bool All);

    // Fills the rows and the body from a prepared reply, the reply header
    // and the quoted message below an empty first line.
    void DisplayMessage(const mail::TReply& Reply);
    // "Send Message Now...": steps 1 to 7 (the From checks, the sending
    // accounts, the account by address and then by domain, the question,
    // the build, store and send). True when the reply went to the Outbox.
    bool actSendNowExecute();
    // Builds the MIME message and stores it in the Outbox; with Target 0
    // or more it is then sent through that sending account.
    bool BuildAndStoreMessage(int Target);
    // The text typed into the body (either page), as it goes out.
    QString BodyText() const;
    int Mode() const { return FMode; }
    int BodyFormat() const { return FBodyFormat; }
    int MessageId() const { return FMessageId; }
    // The id the Outbox gave the reply (0 before a store).
    int StoredId() const { return FStoredId; }

    void LoadSettings();
    void SaveSettings();
    bool FormCloseQuery() override;
    void SetShowCC(bool Show);
    void SetShowBCC(bool Show);

    QWidget *HlpPanel = nullptr, *PanelCC = nullptr, *PanelBCC = nullptr, *PanelSubject = nullptr;
    QLabel *HlpTitle = nullptr, *HlpText = nullptr, *sbLabel1 = nullptr, *sbLabel3 = nullptr;
    QLineEdit *edFrom = nullptr, *edCC = nullptr, *edBCC = nullptr, *edSubject = nullptr;
    QTextEdit* edTo = nullptr;
    QPlainTextEdit* plaintexteditor = nullptr;
    QStackedWidget* Pages = nullptr;
    TvelmTabset* RecordTabs = nullptr;
    QMenuBar* tbMainMenu = nullptr;
    QStatusBar* SpTBXStatusBar1 = nullptr;
    QAction *actSendNow = nullptr, *actCloseWindow = nullptr, *tbiShowCC = nullptr, *tbiShowBCC = nullptr;

protected:
    void SetIsModified(bool Value) override;
    void resizeEvent(QResizeEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void buildWindow();
    void fieldChanged();
    int FMode = 1;
    int FBodyFormat = 0;
    bool FFromReceived = true;
    bool FLoading = false;
    int FMessageId = 0, FFolderId = 0, FDraftId = -1, FStoredId = 0;
    mail::TReply FReply;
};

// The message window opens replies for the mail window; once at start.
void RegisterMailMessageWindow();
