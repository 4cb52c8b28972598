#include "sections/mail/window/mail_msg_form.h"

#include "app/datamodule/dm.h"
#include "app/navigator/locate.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/utils/web_texts.h"
#include "platform/folders/folders.h"
#include "platform/mime/mime_message.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/html/rich_html.h"
#include "sections/mail/engine/mail_send.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_store.h"
#include "sections/mail/window/mail_check_run.h"
#include "sections/mail/window/mails_form.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QFont>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextEdit>

using namespace mail;

namespace {

const QString kMsgSection = QStringLiteral("MailMsg");
const QString kExampleSender = QStringLiteral("yourname@example.com");
const QString kExampleRecipient = QStringLiteral("someone@example.com");

QLineEdit* rowEdit(QWidget* Parent, const char* Name)
{
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(QString::fromLatin1(Name));
    return edit;
}

// The bare address of a From text ("Name <address>" or the address).
QString addressOf(const QString& Text)
{
    QString name, address;
    ParseMailAddress(Text.trimmed(), name, address);
    return address.trimmed().isEmpty() ? Text.trimmed() : address.trimmed();
}

}  // namespace

TMailMsgForm::TMailMsgForm(QWidget* Parent) : TBaseRichEditForm(Parent, false)
{
    setObjectName(QStringLiteral("TMailMsgForm"));
    setWindowTitle(QStringLiteral("Zentavo - Reply to Message"));
    FBodyFormat = dm && dm->Options.MailMessageFormat_Plain && !dm->Options.MailMessageFormat_Rich ? 1 : 0;
    EditorFormat = FBodyFormat;
    buildWindow();
    if (dm) {
        TextStyle& normal = rve->document().style.textStyles[0];
        normal.fontName = dm->Options.DefMailerMessageFontName.isEmpty() ? QStringLiteral("Verdana")
                                                                        : dm->Options.DefMailerMessageFontName;
        normal.size = dm->Options.DefMailerMessageFontSize > 0 ? dm->Options.DefMailerMessageFontSize : 8;
        normal.color = TColor(uint32_t(dm->Options.DefMailerMessageFontColor));
        QFont plain(dm->Options.DefMailerMessageFontNamePT.isEmpty() ? QStringLiteral("Courier New")
                                                                     : dm->Options.DefMailerMessageFontNamePT);
        plain.setPointSize(dm->Options.DefMailerMessageFontSizePT > 0 ? dm->Options.DefMailerMessageFontSizePT : 8);
        plaintexteditor->setFont(plain);
    }
    LoadSettings();
    resize(760, 600);
}

TMailMsgForm::~TMailMsgForm() = default;

void TMailMsgForm::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tbMainMenu = new QMenuBar(this);
    tbMainMenu->setObjectName(QStringLiteral("tbMainMenu"));
    layout->addWidget(tbMainMenu);

    actSendNow = new QAction(QStringLiteral("Send Message Now..."), this);
    actSendNow->setObjectName(QStringLiteral("actSendNow"));
    actSendNow->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    actCloseWindow = new QAction(QStringLiteral("Close Message Window"), this);
    actCloseWindow->setObjectName(QStringLiteral("actCloseWindow"));
    tbiShowCC = new QAction(QStringLiteral("Show CC (Carbon Copy)"), this);
    tbiShowCC->setObjectName(QStringLiteral("tbiShowCC"));
    tbiShowCC->setCheckable(true);
    tbiShowBCC = new QAction(QStringLiteral("Show BCC (Blind Carbon Copy)"), this);
    tbiShowBCC->setObjectName(QStringLiteral("tbiShowBCC"));
    tbiShowBCC->setCheckable(true);
    addAction(actSendNow);
    QMenu* file = tbMainMenu->addMenu(QStringLiteral("&File"));
    file->addAction(actSendNow);
    file->addSeparator();
    file->addAction(actCloseWindow);
    QMenu* edit = tbMainMenu->addMenu(QStringLiteral("&Edit"));
    edit->addAction(QStringLiteral("Undo"), this, [this] { rve->undo(); });
    edit->addAction(QStringLiteral("Redo"), this, [this] { rve->redo(); });
    edit->addSeparator();
    edit->addAction(QStringLiteral("Cut"), this, [this] { rve->cut(); });
    edit->addAction(QStringLiteral("Copy"), this, [this] { rve->copy(); });
    edit->addAction(QStringLiteral("Paste"), this, [this] { rve->paste(); });
    QMenu* view = tbMainMenu->addMenu(QStringLiteral("&View"));
    view->addAction(tbiShowCC);
    view->addAction(tbiShowBCC);
    connect(actSendNow, &QAction::triggered, this, [this] { actSendNowExecute(); });
    connect(actCloseWindow, &QAction::triggered, this, [this] { close(); });
    connect(tbiShowCC, &QAction::toggled, this, [this](bool On) { SetShowCC(On); });
    connect(tbiShowBCC, &QAction::toggled, this, [this](bool On) { SetShowBCC(On); });

    HlpPanel = new QWidget(this);
    HlpPanel->setObjectName(QStringLiteral("HlpPanel"));
    HlpPanel->setAutoFillBackground(true);
    QPalette help = HlpPanel->palette();
    help.setColor(QPalette::Window, ToQColor(clWindow));
    HlpPanel->setPalette(help);
    auto* helpLayout = new QVBoxLayout(HlpPanel);
    helpLayout->setContentsMargins(8, 4, 8, 4);
    HlpTitle = new QLabel(QStringLiteral("Compose a Reply"), HlpPanel);
    HlpTitle->setObjectName(QStringLiteral("HlpTitle"));
    QFont bold = HlpTitle->font();
    bold.setBold(true);
    HlpTitle->setFont(bold);
    HlpText = new QLabel(QStringLiteral("Type your reply in response to this message, then click on Send to send "
                                        "your message to the recipient."),
                         HlpPanel);
    HlpText->setObjectName(QStringLiteral("HlpText"));
    HlpText->setWordWrap(true);
    helpLayout->addWidget(HlpTitle);
    helpLayout->addWidget(HlpText);
    layout->addWidget(HlpPanel);

    auto* details = new QWidget(this);
    details->setObjectName(QStringLiteral("PanelDetails"));
    auto* rows = new QFormLayout(details);
    rows->setContentsMargins(8, 4, 8, 4);
    edFrom = rowEdit(details, "edFrom");
    edTo = new QTextEdit(details);
    edTo->setObjectName(QStringLiteral("edTo"));
    edTo->setAcceptRichText(false);
    edTo->setToolTip(QStringLiteral("Separate each recipient with a comma"));
    edTo->setFixedHeight(edFrom->sizeHint().height() * 2);
    rows->addRow(QStringLiteral("From (Sender)"), edFrom);
    rows->addRow(QStringLiteral("To (Recipients)"), edTo);
    PanelCC = new QWidget(details);
    PanelCC->setObjectName(QStringLiteral("PanelCC"));
    auto* cc = new QFormLayout(PanelCC);
    cc->setContentsMargins(0, 0, 0, 0);
    edCC = rowEdit(PanelCC, "edCC");
    cc->addRow(QStringLiteral("CC (Carbon Copy)"), edCC);
    PanelBCC = new QWidget(details);
    PanelBCC->setObjectName(QStringLiteral("PanelBCC"));
    auto* bcc = new QFormLayout(PanelBCC);
    bcc->setContentsMargins(0, 0, 0, 0);
    edBCC = rowEdit(PanelBCC, "edBCC");
    bcc->addRow(QStringLiteral("BCC (Blind Carbon Copy)"), edBCC);
    rows->addRow(PanelCC);
    rows->addRow(PanelBCC);
    PanelSubject = new QWidget(details);
    PanelSubject->setObjectName(QStringLiteral("PanelSubject"));
    auto* subject = new QFormLayout(PanelSubject);
    subject->setContentsMargins(0, 0, 0, 0);
    edSubject = rowEdit(PanelSubject, "edSubject");
    subject->addRow(QStringLiteral("Subject"), edSubject);
    rows->addRow(PanelSubject);
    layout->addWidget(details);
    for (QLineEdit* field : {edFrom, edCC, edBCC, edSubject})
        connect(field, &QLineEdit::textEdited, this, [this] { fieldChanged(); });
    connect(edTo, &QTextEdit::textChanged, this, [this] { fieldChanged(); });

    auto* panelRecordTabs = new QWidget(this);
    panelRecordTabs->setObjectName(QStringLiteral("PanelRecordTabs"));
    panelRecordTabs->setFixedHeight(24);
    auto* tabsLayout = new QHBoxLayout(panelRecordTabs);
    tabsLayout->setContentsMargins(2, 4, 2, 0);
    RecordTabs = new TvelmTabset(panelRecordTabs);
    RecordTabs->setObjectName(QStringLiteral("RecordTabs"));
    RecordTabs->TabItems()->Add()->SetCaption(QStringLiteral("&Message"));
    RecordTabs->SetTabIndex(0);
    RecordTabs->SetTabStyle(tsSingleSlant);
    tabsLayout->addWidget(RecordTabs, 1);
    layout->addWidget(panelRecordTabs);

    Pages = new QStackedWidget(this);
    auto* tab1 = new QWidget(Pages);
    tab1->setObjectName(QStringLiteral("PanelTab1"));
    auto* tab1Layout = new QVBoxLayout(tab1);
    tab1Layout->setContentsMargins(0, 0, 0, 0);
    PanelMsgEditor->setParent(tab1);
    tab1Layout->addWidget(PanelMsgEditor);
    auto* tab2 = new QWidget(Pages);
    tab2->setObjectName(QStringLiteral("PanelTab2"));
    auto* tab2Layout = new QVBoxLayout(tab2);
    tab2Layout->setContentsMargins(0, 0, 0, 0);
    plaintexteditor = new QPlainTextEdit(tab2);
    plaintexteditor->setObjectName(QStringLiteral("plaintexteditor"));
    tab2Layout->addWidget(plaintexteditor);
    Pages->addWidget(tab1);
    Pages->addWidget(tab2);
    Pages->setCurrentIndex(FBodyFormat == 1 ? 1 : 0);
    layout->addWidget(Pages, 1);
    connect(plaintexteditor, &QPlainTextEdit::textChanged, this, [this] { fieldChanged(); });

    SpTBXStatusBar1 = new QStatusBar(this);
    SpTBXStatusBar1->setObjectName(QStringLiteral("SpTBXStatusBar1"));
    sbLabel1 = new QLabel(QStringLiteral("Mail Message"), SpTBXStatusBar1);
    sbLabel3 = new QLabel(QStringLiteral("No Attachments"), SpTBXStatusBar1);
    SpTBXStatusBar1->addWidget(sbLabel1);
    SpTBXStatusBar1->addPermanentWidget(sbLabel3);
    layout->addWidget(SpTBXStatusBar1);
}

void TMailMsgForm::resizeEvent(QResizeEvent* Event)
{
    // The editor panel lives in the first page's layout here, not over the
    // whole window as the base places it.
    QWidget::resizeEvent(Event);
}

void TMailMsgForm::fieldChanged()
{
    if (!FLoading)
        SetIsModified(true);
}

void TMailMsgForm::SetIsModified(bool Value)
{
    if (FLoading && Value)
        return;
    TBaseRichEditForm::SetIsModified(Value);
}

void TMailMsgForm::SetShowCC(bool Show)
{
    PanelCC->setVisible(Show);
    if (tbiShowCC->isChecked() != Show)
        tbiShowCC->setChecked(Show);
}

void TMailMsgForm::SetShowBCC(bool Show)
{
    PanelBCC->setVisible(Show);
    if (tbiShowBCC->isChecked() != Show)
        tbiShowBCC->setChecked(Show);
}

TMailMsgForm* TMailMsgForm::OpenReply(int MessageId, int FolderId, bool All)
{
    if (!dm)
        return nullptr;
    TdmMail* slice = MailOf(*dm);
    QByteArray stored;
    try {
        stored = StoredMessageBytes(*dm, MessageId);
    } catch (const std::exception&) {
    }
    if (stored.isEmpty() || !slice)
        return nullptr;
    TReply reply;
    try {
        const MimeMessage original = MimeMessage::parse(stored, MimeMode::Decoded);
        slice->LoadSendAccounts();
        QStringList addresses;
        for (const auto& account : slice->SendAccounts)
            addresses << account->FromAddress;
        reply = PrepareReply(original, All, addresses, dm->Options.MailPreviewDisplayType == 1);
    } catch (const MimeError&) {
        // A message that cannot be read opens the window without its content.
    }
    auto* window = new TMailMsgForm;
    window->FMode = 1;
    window->FFromReceived = true;
    window->FMessageId = MessageId;
    window->FFolderId = FolderId;
    window->setWindowTitle(QStringLiteral("Zentavo - Reply to Message"));
    window->DisplayMessage(reply);
    window->show();
    if (window->FBodyFormat == 1)
        window->plaintexteditor->setFocus();
    else
        window->rve->setFocus();
    return window;
}

void TMailMsgForm::DisplayMessage(const TReply& Reply)
{
    FLoading = true;
    FReply = Reply;
    edFrom->setText(Reply.From);
    edTo->setPlainText(Reply.To);
    edCC->setText(Reply.Cc);
    edSubject->setText(Reply.Subject);
    if (!Reply.Cc.isEmpty())
        SetShowCC(true);
    // The reply header and the quoted message, below an empty line for the
    // answer.
    QString quoted = Reply.Quoted;
    quoted.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList lines = quoted.split(QLatin1Char('\n'));
    if (FBodyFormat == 1) {
        plaintexteditor->setPlainText(QStringLiteral("\n\n") + quoted);
        QTextCursor cursor = plaintexteditor->textCursor();
        cursor.movePosition(QTextCursor::Start);
        plaintexteditor->setTextCursor(cursor);
    } else {
        RichDocument& document = rve->document();
        document.items.clear();
        document.items.addParagraph(QString(), 0, 0);
        document.items.addParagraph(QString(), 0, 0);
        for (const QString& line : lines)
            document.items.addParagraph(line, 0, 0);
        rve->documentLoaded();
    }
    FLoading = false;
    SetIsModified(false);
}

QString TMailMsgForm::BodyText() const
{
    if (FBodyFormat == 1)
        return plaintexteditor->toPlainText();
    return plainText(rve->document());
}

bool TMailMsgForm::actSendNowExecute()
{
    if (!dm)
        return false;
    TdmMail* slice = MailOf(*dm);
    const QString from = edFrom->text().trimmed();
    if (from.isEmpty()) {
        DynaMessOK(mkError, QStringLiteral("Please enter the \"from\" address. eg: ") + kExampleSender);
        edFrom->setFocus();
        return false;
    }
    if (!from.contains(QLatin1Char('@'))) {
        DynaMessOK(mkError, QStringLiteral("Please enter a valid \"from\" address. eg: ") + kExampleSender);
        edFrom->setFocus();
        return false;
    }
    if (!slice || slice->LoadSendAccounts() == 0) {
        if (DynaMessThreeButtons(mkError,
                                 QStringLiteral("Unable to perform this operation because you need to setup at least "
                                                "one active mailer account with a valid SMTP Host server in "
                                                "Zentavo."),
                                 QString(), QStringLiteral("Manage &Accounts"), QStringLiteral("Clos&e"),
                                 QStringLiteral("&Cancel")) == mrYesSlot)
            ShowManageMailAccounts();
        return false;
    }
    bool byDomain = false;
    const int account = slice->ChooseSendAccount(addressOf(from), byDomain);
    if (account < 0) {
        DynaMessOK(mkInformation, QStringLiteral("Zentavo is unable to ascertain which account to use to send this "
                                                 "message. Please choose a specific account by using the \"Send "
                                                 "Message Now...\" drop down arrow button choices."));
        return false;
    }
    if (dm->Options.ConfirmBestGuessAccount &&
        DynaMessThreeButtons(mkInformation,
                             QStringLiteral("Do you want to send this message using the account:  ") +
                                 slice->SendAccounts[size_t(account)]->Name,
                             QString(), QStringLiteral("&Send now"), QStringLiteral("&Dont Send"),
                             QStringLiteral("&Cancel")) != mrYesSlot)
        return false;
    if (!BuildAndStoreMessage(account))
        return false;
    dm->Options.LastFromAddress = edFrom->text();
    SetIsModified(false);
    close();
    return true;
}

bool TMailMsgForm::BuildAndStoreMessage(int Target)
{
    if (!dm)
        return false;
    TdmMail* slice = MailOf(*dm);
    if (!slice)
        return false;
    if (Target >= 0) {
        if (edFrom->text().trimmed().isEmpty()) {
            DynaMessOK(mkError, QStringLiteral("Please enter the \"from\" address. eg: ") + kExampleSender);
            edFrom->setFocus();
            return false;
        }
        if (edTo->toPlainText().trimmed().isEmpty()) {
            DynaMessOK(mkError, QStringLiteral("Please enter a \"to\" address. eg: ") + kExampleRecipient);
            edTo->setFocus();
            return false;
        }
    }
    TReply reply = FReply;
    reply.From = edFrom->text().trimmed();
    reply.To = edTo->toPlainText().simplified();
    reply.Cc = edCC->text().trimmed();
    reply.Subject = edSubject->text();
    QByteArray html;
    if (FBodyFormat == 0) {
        HtmlOptions options;
        options.css = true;
        options.inlineCss = true;
        options.title = reply.Subject;
        // Pictures of the body are left out until attachments come with the
        // composing window.
        HtmlHooks hooks;
        hooks.picture = [](const HtmlPicture&) { return QString(); };
        const HtmlResult written = writeHtml(rve->document(), options, hooks);
        if (written.ok)
            html = written.html;
    }
    QByteArray bytes = BuildReplyMessage(reply, BodyText(), html);
    if (!edBCC->text().trimmed().isEmpty()) {
        // The Bcc stays in the stored copy; the send thread drops it.
        MimeMessage withBcc = MimeMessage::parse(bytes, MimeMode::Raw);
        withBcc.headers().setText("Bcc", edBCC->text().trimmed());
        bytes = withBcc.rawBytes();
    }
    const int outbox = SpecialMailFolderId(*dm, kMailOutbox);
    TStored stored;
    try {
        TBusyCursor busy;
        if (!StoreNewMessage(*dm, stored, outbox, 0, -1, false, 0, MimeMessage::parse(bytes, MimeMode::Raw))) {
            DynaMessOK(mkError, QStringLiteral("The message could not be stored in the Outbox."));
            return false;
        }
    } catch (const std::exception& e) {
        DynaMessOK(mkError, QString::fromLocal8Bit(e.what()));
        return false;
    }
    FStoredId = stored.ListId;
    if (TMailsForm* mails = MailsForm()) {
        mails->ReloadFolderNode(outbox);
        mails->AddMessageToList(outbox, stored.ListId);
    }
    if (Target < 0)
        return true;
    const int replied = FMode == 1 && FFromReceived ? FMessageId : 0;
    const int sentId = stored.ListId;
    const bool started = SendMessageWithProgress(*dm, sentId, replied, Target, [outbox, replied](const TSendResult& Result) {
        TMailsForm* mails = MailsForm();
        if (!Result.Sent) {
            DynaMessOK(mkError, QStringLiteral("The message could not be sent; it waits in the Outbox.\r\n\r\n") +
                                    Result.Error);
            return;
        }
        if (!mails || !dm)
            return;
        mails->ReloadFolderNode(outbox);
        mails->ReloadFolderNode(SpecialMailFolderId(*dm, kMailSent));
        if (replied > 0)
            dm->DatabaseState.CurrentMailID = replied;
        mails->RefreshList();
    });
    if (!started)
        DynaMessOK(mkInformation, QStringLiteral("The message waits in the Outbox: it is sent with the next send, "
                                                 "as a mail check or another send runs now."));
    return true;
}

bool TMailMsgForm::FormCloseQuery()
{
    TBaseRichEditForm::FormCloseQuery();
    if (IsModified() && FMode != 2 &&
        DynaMessCustom2(mkWarning,
                        QStringLiteral("This message hasn't been sent or saved. Do you want to cancel your changes."),
                        QString(), QStringLiteral("&Cancel Changes"), QStringLiteral("Do &Not Cancel")) != mrYesSlot)
        return false;
    SetIsModified(false);
    SaveSettings();
    return true;
}

void TMailMsgForm::closeEvent(QCloseEvent* Event)
{
    if (FormCloseQuery())
        Event->accept();
    else
        Event->ignore();
}

void TMailMsgForm::LoadSettings()
{
    bool showCC = false, showBCC = false;
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (registry.OpenKey(kMsgSection, false)) {
            auto has = [&registry](const char* Name) { return registry.ValueExists(QString::fromLatin1(Name)); };
            if (has("Width") && has("Height"))
                resize(std::max(300, registry.ReadInteger(QStringLiteral("Width"))),
                       std::max(200, registry.ReadInteger(QStringLiteral("Height"))));
            if (has("Left") && has("Top"))
                move(std::max(0, registry.ReadInteger(QStringLiteral("Left"))),
                     std::max(0, registry.ReadInteger(QStringLiteral("Top"))));
            if (has("ShowCC"))
                showCC = registry.ReadBool(QStringLiteral("ShowCC"));
            if (has("ShowBCC"))
                showBCC = registry.ReadBool(QStringLiteral("ShowBCC"));
            if (has("HlpPanel.visible"))
                HlpPanel->setVisible(registry.ReadBool(QStringLiteral("HlpPanel.visible")));
            if (has("Ruler.visible"))
                SetRulerVisible(registry.ReadBool(QStringLiteral("Ruler.visible")));
        }
    } catch (const std::exception&) {
    }
    SetShowCC(showCC);
    SetShowBCC(showBCC);
}

void TMailMsgForm::SaveSettings()
{
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (!registry.OpenKey(kMsgSection, true))
            return;
        registry.WriteBool(QStringLiteral("Maximized"), isMaximized());
        if (!isMaximized()) {
            registry.WriteInteger(QStringLiteral("Top"), y());
            registry.WriteInteger(QStringLiteral("Left"), x());
            registry.WriteInteger(QStringLiteral("Width"), width());
            registry.WriteInteger(QStringLiteral("Height"), height());
        }
        registry.WriteBool(QStringLiteral("ShowCC"), tbiShowCC->isChecked());
        registry.WriteBool(QStringLiteral("ShowBCC"), tbiShowBCC->isChecked());
        registry.WriteBool(QStringLiteral("HlpPanel.visible"), !HlpPanel->isHidden());
        registry.WriteBool(QStringLiteral("Ruler.visible"), RulerVisible());
    } catch (const std::exception&) {
    }
}

void RegisterMailMessageWindow()
{
    TMailsForm::SetReplyOpener(
        [](int MessageId, int FolderId, bool All) -> QWidget* { return TMailMsgForm::OpenReply(MessageId, FolderId, All); });
}
