// The support reply window; see vlm_reply_form.h.
#include "sections/mail/window/vlm_reply_form.h"

#include "app/datamodule/dm.h"
#include "foundation/dialogs/dyna_mess.h"
#include "sections/mail/engine/mail_store.h"
#include "sections/mail/engine/mail_support.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace mail;

// Builds the support reply window, fills it and posts the answer. OpenSupportReply reads the
// stored message, makes a preset from it and returns the window without waiting for the user.
// Label1 holds the author code once Preset has run, and sending reads it back from there, so its
// text is data and not just display. FUnsent links the parts: user edits set it, Preset and a
// successful send clear it, and closeEvent asks before text is lost while it is set.
TVLMForm::TVLMForm(QWidget* Owner) : TWinMagnetForm(Owner)
{
    setObjectName(QStringLiteral("TVLMForm"));
    setWindowTitle(QStringLiteral("VLM"));
    // Qt frees the window once a close is accepted, so a pointer returned by OpenSupportReply must
    // not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(480, 380);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedHeight(65);
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    panel->setPalette(white);
    auto* panelLayout = new QVBoxLayout(panel);
    Label7 = new QLabel(QStringLiteral("Vantline Message"), panel);
    Label7->setObjectName(QStringLiteral("Label7"));
    QFont bold = Label7->font();
    bold.setBold(true);
    Label7->setFont(bold);
    Label1 = new QLabel(QStringLiteral("Enter the message below to send this text directly to Velm support servers"),
                        panel);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Preset puts the author code here; as plain text, a code such as "<b>" is shown as it stands
    // and not taken for markup.
    Label1->setTextFormat(Qt::PlainText);
    panelLayout->addWidget(Label7);
    panelLayout->addWidget(Label1);
    layout->addWidget(panel);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 4, 8, 0);
    auto* subjectLabel = new QLabel(QStringLiteral("Subject"), this);
    edSubject = new QLineEdit(this);
    edSubject->setObjectName(QStringLiteral("edSubject"));
    // The limit also applies to setText, so a longer preset subject is cut to its first 128
    // characters.
    edSubject->setMaxLength(128);
    subjectLabel->setBuddy(edSubject);
    edMessage = new QPlainTextEdit(this);
    edMessage->setObjectName(QStringLiteral("edMessage"));
    edMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    body->addWidget(subjectLabel);
    body->addWidget(edSubject);
    body->addWidget(edMessage, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    TeButton2 = new QPushButton(QStringLiteral("&Send"), this);
    TeButton2->setObjectName(QStringLiteral("TeButton2"));
    TeButton2->setDefault(true);
    TeButton3 = new QPushButton(QStringLiteral("&Cancel"), this);
    TeButton3->setObjectName(QStringLiteral("TeButton3"));
    buttons->addWidget(TeButton2);
    buttons->addWidget(TeButton3);
    body->addLayout(buttons);
    layout->addLayout(body, 1);

    connect(TeButton2, &QPushButton::clicked, this, [this] { TeButton2Click(); });
    connect(TeButton3, &QPushButton::clicked, this, [this] { TeButton3Click(); });
    // textEdited fires for typing but not for setText, so Preset does not mark the subject as
    // changed.
    connect(edSubject, &QLineEdit::textEdited, this, [this] { FUnsent = true; });
    // textChanged also fires when code fills the editor, hence the question to the document's
    // modified flag.
    connect(edMessage, &QPlainTextEdit::textChanged, this, [this] {
        if (edMessage->document()->isModified())
            FUnsent = true;
    });
    if (dm)
        dm->ApplyLookToForm(this);
}

void TVLMForm::Preset(const QString& AuthorCode, const QString& Subject, const QString& Message)
{
    Label1->setText(AuthorCode);
    edSubject->setText(Subject);
    edMessage->setPlainText(Message);
    // These two resets stay last, because filling the editor above runs the textChanged handler,
    // which may set FUnsent.
    edMessage->document()->setModified(false);
    FUnsent = false;
}

QString TVLMForm::NotSentText() { return QStringLiteral("The message could not be sent. Please try again later."); }

bool TVLMForm::TeButton2Click()
{
    // Text, subject and address are checked in this order and the first one missing is reported,
    // so nothing is posted until all three are there. The text is not trimmed: a single space
    // counts as a message.
    if (edMessage->toPlainText().isEmpty()) {
        DynaMessOK(mkError, QStringLiteral("You must enter a message."));
        edMessage->setFocus();
        return false;
    }
    if (edSubject->text().isEmpty()) {
        DynaMessOK(mkError, QStringLiteral("You must enter a subject."));
        edSubject->setFocus();
        return false;
    }
    const QString address = SupportServiceAddress();
    if (address.isEmpty()) {
        DynaMessOK(mkError, QStringLiteral("No support service address is set, so the message cannot be sent."));
        return false;
    }
    QByteArray request = SupportReplyBody(Label1->text(), edSubject->text(), edMessage->toPlainText());
    QByteArray answer;
    // The window waits while the post runs. Override cursors stack, so this one needs its one
    // restore, and that comes before the error dialog can open.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int status = PostSupportReply(address, request, answer);
    QApplication::restoreOverrideCursor();
    // Done ahead of the status check, so the buffer is overwritten on success and failure alike;
    // nothing below may read it.
    request.fill('\0');
    // Any status but 200 keeps the window, its text and FUnsent, so the user can send again.
    if (status != 200) {
        DynaMessOK(mkError, NotSentText());
        return false;
    }
    // Has to be cleared before close(), or closeEvent would ask about an answer that has just gone
    // out.
    FUnsent = false;
    close();
    return true;
}

void TVLMForm::closeEvent(QCloseEvent* Event)
{
    // Only mrYesSlot, the "Cancel Changes" button, lets the close go on; any other result keeps
    // the window open.
    if (FUnsent &&
        DynaMessCustom2(mkWarning,
                        QStringLiteral("This message hasn't been sent. Are you sure you want to cancel changes?"),
                        QString(), QStringLiteral("&Cancel Changes"), QStringLiteral("Do &Not Cancel")) != mrYesSlot) {
        Event->ignore();
        return;
    }
    FUnsent = false;
    TWinMagnetForm::closeEvent(Event);
}

TVLMForm* OpenSupportReply(int MessageId, const QString& RowSubject)
{
    if (!dm)
        return nullptr;
    TStoredMessage stored;
    const QString subject = RowSubject.trimmed();
    try {
        // Both failures return before a window exists: a false result quietly, an exception with
        // its text in a dialog.
        if (!ReadStoredMessage(*dm, MessageId, stored))
            return nullptr;
    } catch (const std::exception& error) {
        DynaMessOK(mkError, QString::fromLocal8Bit(error.what()));
        return nullptr;
    }
    const TSupportReplyPreset preset = SupportReplyPreset(stored.Bytes, subject);
    // Created without an owner; it frees itself on close, so the caller does not delete it.
    auto* window = new TVLMForm(nullptr);
    window->setWindowTitle(QStringLiteral("Zentavo - Reply to Message"));
    window->Preset(preset.AuthorCode, preset.Subject, preset.Message);
    window->show();
    return window;
}
