// Sendora's window; see vlm_form.h.
#include "supportsender/vlm_form.h"

#include "foundation/controls/edits/velm_edit.h"
#include "foundation/controls/graytheme/skinned_controls.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/panel.h"
#include "foundation/controls/program_resources.h"
#include "foundation/controls/scrolling/wrappers.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/launch/launch_switches.h"
#include "foundation/launch/link_launcher.h"
#include "foundation/folders/folders.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// Builds the message window, fills it from the stored settings, passes the typed text to a sender
// and writes the state back on close. The constructor makes the controls, layouts and tab order
// before it calls FormCreate, which writes into them. The first show then picks the focus. The
// send button and the send picture end in the same handler, and a close from the button or the
// window frame passes through closeEvent, which saves.
QPixmap resourcePicture(const char* type, const char* name)
{
    QPixmap picture;
    picture.loadFromData(FindProgramResource(QLatin1String(type), QLatin1String(name)), "PNG");
    return picture;
}

// The buddy turns the letter after "&" into a shortcut for the field: Alt+E in "&E-mail" moves the
// focus to edEmail. The field has to be created before its label.
TvelmLabel* fieldLabel(const QString& caption, QWidget* buddy, QWidget* parent)
{
    auto* label = new TvelmLabel(parent);
    label->setText(caption);
    label->setBuddy(buddy);
    return label;
}

// An outcome without a case of its own is shown as an error, so a new success value needs a case
// here.
int messageKind(TVlmOutcome outcome)
{
    switch (outcome) {
    case TVlmOutcome::Sent:
        return mkInformation;
    case TVlmOutcome::MissingField:
        return mkWarning;
    default:
        return mkError;
    }
}

}  // namespace

TForm1::TForm1(TVlmSettings& Settings, QWidget* parent) : QWidget(parent, Qt::Window), settings_(Settings)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Velm - Vantline Message"));
    ApplyFormColors(this);
    const QPixmap icon = resourcePicture("ICON", "MAINICON");
    // Data that is absent or not a PNG leaves the picture null; the window then keeps its default
    // icon.
    if (!icon.isNull())
        setWindowIcon(icon);
    // The window's one link opens without a question.
    SetAskBeforeLaunchingURL(false);

    // 1. The header in the window colour.
    HeaderPanel = new TvelmPanel(this);
    HeaderPanel->SetParentColor(false);
    HeaderPanel->SetColor(clWindow);
    HeaderPanel->BevelOuter = bvNone;
    HeaderImage = new QLabel(HeaderPanel);
    HeaderImage->setPixmap(resourcePicture("BITMAP", "VLMHEADER"));
    HeaderImage->setFixedSize(48, 48);
    HeaderTitle = new TvelmLabel(HeaderPanel);
    HeaderTitle->setText(QStringLiteral("Send a Velm Vantline Message"));
    QFont bold = HeaderTitle->font();
    bold.setBold(true);
    HeaderTitle->setFont(bold);
    HeaderText = new TvelmLabel(HeaderPanel);
    HeaderText->setWordWrap(true);
    HeaderText->setText(QStringLiteral(
        "This will send your message directly to our support section. You must enter your valid registered email "
        "address and at least one of your software registration numbers."));
    auto* headerTexts = new QVBoxLayout;
    headerTexts->setSpacing(2);
    headerTexts->addWidget(HeaderTitle);
    headerTexts->addWidget(HeaderText, 1);
    auto* header = new QHBoxLayout(HeaderPanel);
    header->setContentsMargins(8, 6, 8, 6);
    header->setSpacing(10);
    header->addWidget(HeaderImage, 0, Qt::AlignTop);
    header->addLayout(headerTexts, 1);

    // 2. The fields and the send picture.
    edEmail = new TvelmEdit(this);
    edEmail->setObjectName(QStringLiteral("edEmail"));
    edEmail->setToolTip(
        QStringLiteral("This should be the email address that you use to login to the Velm registered users area"));
    edRegNum = new TvelmEdit(this);
    edRegNum->setObjectName(QStringLiteral("edRegNum"));
    edRegNum->setToolTip(QStringLiteral(
        "This should be at least one of your software registration numbers that is registered to you"));
    edSubject = new TvelmEdit(this);
    edSubject->setObjectName(QStringLiteral("edSubject"));
    SendImage = new QLabel(this);
    SendImage->setPixmap(resourcePicture("BITMAP", "VLMSEND"));
    SendImage->setFixedSize(32, 32);
    SendImage->setCursor(Qt::PointingHandCursor);
    SendImage->setToolTip(QStringLiteral("Send VLM Message"));
    // A QLabel has no clicked signal, so the form watches the picture's mouse events in
    // eventFilter.
    SendImage->installEventFilter(this);
    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    fields->setVerticalSpacing(4);
    fields->addWidget(fieldLabel(QStringLiteral("Your Registered &E-mail Address"), edEmail, this), 0, 0);
    fields->addWidget(edEmail, 0, 1);
    fields->addWidget(fieldLabel(QStringLiteral("Software &Registration Number"), edRegNum, this), 1, 0);
    fields->addWidget(edRegNum, 1, 1);
    fields->addWidget(fieldLabel(QStringLiteral("Su&bject of Message"), edSubject, this), 2, 0);
    fields->addWidget(edSubject, 2, 1);
    // The picture spans the three field rows in column 2. Only column 1 stretches, so a wider
    // window widens the fields alone.
    fields->addWidget(SendImage, 0, 2, 3, 1, Qt::AlignCenter);
    fields->setColumnStretch(1, 1);

    // 3. The message and the privacy note.
    edMemo = new TvelmMemo(this);
    edMemo->setObjectName(QStringLiteral("edMemo"));
    edMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves on to the buttons instead of putting a tab character into the message.
    edMemo->setTabChangesFocus(true);
    PrivacyLabel = new TvelmLabel(this);
    PrivacyLabel->setWordWrap(true);
    PrivacyLabel->setText(QStringLiteral(
        "Only the text you see in the input boxes are transmitted to our server. We honor privacy and no other "
        "information is sent without you knowing about it."));
    QFont small = PrivacyLabel->font();
    // The note is 1.5 points smaller than its normal font but at least 6: 9 gives 7.5 and 7 gives
    // 6. A font sized in pixels reports -1 and also ends at 6.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() - 1.5));
    PrivacyLabel->setFont(small);

    // 4. The buttons.
    BottomPanel = new TvelmPanel(this);
    BottomPanel->BevelOuter = bvNone;
    btnWebSite = new TvelmButton(BottomPanel);
    btnWebSite->setText(QStringLiteral("Velm Reg Users Web Site..."));
    btnSend = new TvelmButton(BottomPanel);
    btnSend->setText(QStringLiteral("&Send"));
    QFont sendFont = btnSend->font();
    sendFont.setBold(true);
    btnSend->setFont(sendFont);
    btnClose = new TvelmButton(BottomPanel);
    btnClose->setText(QStringLiteral("&Close"));
    auto* buttons = new QHBoxLayout(BottomPanel);
    buttons->setContentsMargins(8, 6, 8, 8);
    buttons->addWidget(btnWebSite);
    buttons->addStretch(1);
    buttons->addWidget(btnSend);
    buttons->addWidget(btnClose);
    connect(btnSend, &QPushButton::clicked, this, [this] { btnSendClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(btnWebSite, &QPushButton::clicked, this, [this] { btnWebSiteClick(); });

    auto* middle = new QVBoxLayout;
    middle->setContentsMargins(8, 8, 8, 0);
    middle->setSpacing(4);
    middle->addLayout(fields);
    middle->addSpacing(4);
    middle->addWidget(fieldLabel(QStringLiteral("Enter the &message below:"), edMemo, this));
    middle->addWidget(edMemo, 1);
    middle->addWidget(PrivacyLabel);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(HeaderPanel);
    page->addLayout(middle, 1);
    page->addWidget(BottomPanel);

    // Each call places its second widget directly after its first, so the chain has to be built
    // from front to back.
    setTabOrder(edEmail, edRegNum);
    setTabOrder(edRegNum, edSubject);
    setTabOrder(edSubject, edMemo);
    setTabOrder(edMemo, btnWebSite);
    setTabOrder(btnWebSite, btnSend);
    setTabOrder(btnSend, btnClose);

    // The client area of the design; the window never gets smaller than it.
    setMinimumSize(461, 380);
    // The design size comes before FormCreate, which replaces it with a stored size and reads the
    // minimum size set above.
    resize(461, 380);
    FormCreate();
}

// The texts are set before the placement, because the placement part can return early. The subject
// is not stored and starts empty.
void TForm1::FormCreate()
{
    const TVlmState state = settings_.Load();
    edMemo->setPlainText(state.MessageText);
    edEmail->setText(state.Email);
    edRegNum->setText(state.RegNum);
    // Without a stored section the window keeps its design size, while the fields above still take
    // whatever Load returned.
    if (!state.SectionFound)
        return;
    const TVlmPlacement& placement = state.Placement;
    // A maximised window ignores stored coordinates and sizes; its normal size stays that of the
    // design.
    if (placement.Maximized) {
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    // A missing coordinate keeps its current value: with only Left=40 stored, the window moves to
    // x 40 and its y stays.
    if (placement.Left || placement.Top)
        move(placement.Left.value_or(x()), placement.Top.value_or(y()));
    // Sizes are raised to the minimum: a stored width of 300 becomes 461, and a width of 600
    // without a height gives 600 by 380.
    if (placement.Width || placement.Height)
        resize(std::max(placement.Width.value_or(width()), minimumWidth()),
               std::max(placement.Height.value_or(height()), minimumHeight()));
}

// Only the first show sets the focus; hiding the window and showing it again leaves the focus
// where the user had it.
void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

// Since the subject is not loaded, a start with a stored address and number puts the focus on the
// subject.
void TForm1::FormShow()
{
    for (TvelmEdit* field : {edEmail, edRegNum, edSubject})
        if (field->text().isEmpty()) {
            field->setFocus(Qt::OtherFocusReason);
            return;
        }
    edMemo->setFocus(Qt::OtherFocusReason);
}

void TForm1::focusField(TVlmField field)
{
    switch (field) {
    case TVlmField::Email:
        edEmail->setFocus(Qt::OtherFocusReason);
        break;
    case TVlmField::RegNum:
        edRegNum->setFocus(Qt::OtherFocusReason);
        break;
    case TVlmField::Subject:
        edSubject->setFocus(Qt::OtherFocusReason);
        break;
    case TVlmField::None:
        break;
    }
}

void TForm1::btnSendClick()
{
    // The send picture is not disabled during a send, so a click on it could enter here again if
    // events are processed meanwhile. The disabled button marks a send in progress.
    if (!btnSend->isEnabled())
        return;
    const TVlmMessage message{edEmail->text(), edRegNum->text(), edSubject->text(), edMemo->toPlainText()};
    // Each send gets a new sender with the current service settings. ConfigureSender has to run
    // before Send for its changes to count.
    TVlmSender sender(settings_.Service(), DataFolder());
    if (ConfigureSender)
        ConfigureSender(sender);
    btnSend->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TVlmSendResult result = sender.Send(message);
    // The cursor and the button are restored before the dialog, so the user does not answer it
    // under a wait cursor. Override cursors are stacked, and each one set needs its own restore.
    QApplication::restoreOverrideCursor();
    btnSend->setEnabled(true);
    if (result.ClearMessage)
        edMemo->clear();
    if (!result.Message.isEmpty())
        DynaMessOK(messageKind(result.Outcome), result.Message);
    // Set after the dialog has been answered, so the field to correct has the focus when the user
    // returns to the window.
    focusField(result.Focus);
}

void TForm1::btnCloseClick()
{
    close();
}

void TForm1::btnWebSiteClick()
{
    bool refused = false;
    // An empty result covers both a missing and a refused address; the flag decides which text is
    // shown.
    const QString address = UsableServiceAddress(settings_.Service().ServiceAddress, refused);
    if (address.isEmpty()) {
        DynaMessOK(mkError, QString::fromLatin1(refused ? vlm_text::kAddressRefused : vlm_text::kNoAddress));
        return;
    }
    LaunchLink(address + QStringLiteral("/regusers.php"), true);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // The type test has to come before the casts. The label receives the release even when the
    // mouse has left it, so the position check lets the user cancel: a release at x 40 lies
    // outside the 32 pixel picture and sends nothing.
    if (watched == SendImage && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        SendImage->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        btnSendClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The close is accepted even if saving failed. SaveSettings reports the failure first, but it
// cannot keep the window open.
void TForm1::closeEvent(QCloseEvent* event)
{
    SaveSettings();
    event->accept();
}

void TForm1::SaveSettings()
{
    TVlmState state;
    state.Placement.Maximized = isMaximized();
    // A maximised window stores no numbers, as its current size is that of the screen. Otherwise
    // x() and y() include the frame, as move() expects, and width() and height() leave it out, as
    // resize() does.
    if (!state.Placement.Maximized) {
        state.Placement.Top = y();
        state.Placement.Left = x();
        state.Placement.Width = width();
        state.Placement.Height = height();
    }
    state.Email = edEmail->text();
    state.RegNum = edRegNum->text();
    state.MessageText = edMemo->toPlainText();
    QString error;
    // The two reports are independent: error carries the text of a failed save, while a false
    // result says that the number was not kept. One close can show both.
    const bool kept = settings_.Save(state, error);
    if (!error.isEmpty())
        DynaMessOK(mkError, error);
    if (!kept)
        DynaMessOK(mkWarning, QString::fromLatin1(vlm_text::kRegNumNotKept));
}
