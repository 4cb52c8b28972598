// The set or change password dialog (see passwd_change_form.h).
#include "app/dialogs/passwd_change_form.h"

#include "foundation/dialogs/dyna_mess.h"
#include "foundation/launch/help_launcher.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include <array>
#include <utility>

namespace {

// The index is the item's place in the menu and the second value is the number handed out for it.
// The two part after item 4, since 5 is not used: item 5 ("Square") has number 6 and item 11 has
// number 12. The number must therefore be looked up, not computed from the item.
const std::array<std::pair<const char*, int>, 12> kEncryptions{{
    {"Rijndael 128", 0},
    {"Rijndael 256", 1},
    {"Blowfish", 2},
    {"Twofish 128", 3},
    {"Twofish 256", 4},
    {"Square", 6},
    {"DES Single 8", 7},
    {"DES Double 8", 8},
    {"DES Double 16", 9},
    {"DES Triple 8", 10},
    {"DES Triple 16", 11},
    {"DES Triple 24", 12},
}};

// A label that wraps, so that a long text does not set the width of the dialog. The text is read
// as Latin-1.
QLabel* note(const char* Text, QWidget* Parent)
{
    auto* label = new QLabel(QString::fromLatin1(Text), Parent);
    label->setWordWrap(true);
    return label;
}

// Makes one of the three password boxes. The object name is the one the box goes by in the form.
QLineEdit* passwordBox(const char* Name, QWidget* Parent)
{
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(QString::fromLatin1(Name));
    // Every character shows as "*".
    edit->setEchoMode(QLineEdit::Password);
    // 42 is the character code of "*". Without this line the platform style would choose its own
    // mask character.
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    return edit;
}

// Holds the installed presenter; an empty function means that none is installed. As a local static
// it is created on first use, so it can be set at any time during start-up.
TPasswdChangePresenter& presenter()
{
    static TPasswdChangePresenter current;
    return current;
}

}  // namespace

// Hands back the presenter that was installed before, so the caller can restore it later. Passing
// an empty function brings the modal exec back.
TPasswdChangePresenter SetPasswdChangePresenter(TPasswdChangePresenter Presenter)
{
    TPasswdChangePresenter previous = std::move(presenter());
    presenter() = std::move(Presenter);
    return previous;
}

// The test for an empty function is needed because calling an empty std::function throws.
int PresentPasswdChange(TPasswdChangeForm& Form) { return presenter() ? presenter()(Form) : Form.exec(); }

// Builds the header, the options group, the password group and the button row from top to bottom.
// Label7 gets no text here, and CheckExistingPassword is left empty; both are public for the
// caller to set before the dialog is shown.
TPasswdChangeForm::TPasswdChangeForm(QWidget* Owner)
    : TWinMagnetForm(Owner, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TPasswdChangeForm"));
    setWindowTitle(QStringLiteral("Create or Change Password"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("PanelHeader"));
    // A plain child widget does not paint its own background; without this the white of the
    // palette below would not show.
    header->setAutoFillBackground(true);
    QPalette white = header->palette();
    white.setColor(QPalette::Window, Qt::white);
    // Set together with the white background, so that the header text stays readable when the
    // desktop theme uses light text.
    white.setColor(QPalette::WindowText, Qt::black);
    header->setPalette(white);
    auto* headerLayout = new QHBoxLayout(header);
    auto* picture = new QLabel(header);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(QIcon::fromTheme(QStringLiteral("dialog-password")).pixmap(32, 32));
    headerLayout->addWidget(picture);
    auto* headerText = new QVBoxLayout;
    headerText->addWidget(note("Always make a backup before changing any properties.", header));
    Label7 = new QLabel(header);
    Label7->setObjectName(QStringLiteral("Label7"));
    QFont bold = Label7->font();
    bold.setBold(true);
    Label7->setFont(bold);
    headerText->addWidget(Label7);
    headerLayout->addLayout(headerText, 1);
    layout->addWidget(header);

    velmGroupBox1 = new QGroupBox(QStringLiteral(" Options "), this);
    velmGroupBox1->setObjectName(QStringLiteral("velmGroupBox1"));
    auto* options = new QVBoxLayout(velmGroupBox1);
    options->addWidget(note("This is useful in an environment to protect your main database password from Sign In "
                            "users. Consult the Help for more information.",
                            velmGroupBox1));
    cbAutoLogin = new QCheckBox(QStringLiteral("Auto Login"), velmGroupBox1);
    cbAutoLogin->setObjectName(QStringLiteral("cbAutoLogin"));
    options->addWidget(cbAutoLogin);
    auto* encRow = new QHBoxLayout;
    encLabel = new QLabel(QStringLiteral("Database Encryption:"), velmGroupBox1);
    encLabel->setObjectName(QStringLiteral("encLabel"));
    tbEnc = new QToolBar(velmGroupBox1);
    tbEnc->setObjectName(QStringLiteral("tbEnc"));
    smEnc = new QToolButton(tbEnc);
    smEnc->setObjectName(QStringLiteral("smEnc"));
    smEnc->setToolTip(QStringLiteral("If you are not sure then leave the default as it is"));
    smEnc->setPopupMode(QToolButton::InstantPopup);
    auto* encMenu = new QMenu(smEnc);
    // Each action captures its own item by value, so choosing the sixth entry calls
    // ChooseEncryption(5) long after the loop has ended.
    for (int item = 0; item < EncryptionItemCount(); ++item)
        connect(encMenu->addAction(EncryptionItemCaption(item)), &QAction::triggered, this,
                [this, item] { ChooseEncryption(item); });
    smEnc->setMenu(encMenu);
    tbEnc->addWidget(smEnc);
    // Starts with item 0, "Rijndael 128" with number 0. It has to come after smEnc is created,
    // because ChooseEncryption writes the caption onto that button.
    ChooseEncryption(0);
    encRow->addWidget(encLabel);
    encRow->addWidget(tbEnc, 1);
    options->addLayout(encRow);
    // Hidden explicitly, so label and toolbar stay hidden when the dialog is shown. A caller that
    // offers the chooser must show both of them.
    encLabel->hide();
    tbEnc->hide();
    layout->addWidget(velmGroupBox1);

    velmGroupBox2 = new QGroupBox(QStringLiteral(" Password "), this);
    velmGroupBox2->setObjectName(QStringLiteral("velmGroupBox2"));
    auto* boxes = new QVBoxLayout(velmGroupBox2);
    boxes->addWidget(new QLabel(QStringLiteral("Enter the EXISTING password:"), velmGroupBox2));
    TeEdit1 = passwordBox("TeEdit1", velmGroupBox2);
    boxes->addWidget(TeEdit1);
    boxes->addWidget(note("If there's no existing password then you can leave this blank.", velmGroupBox2));
    boxes->addWidget(new QLabel(QStringLiteral("Enter the NEW password:"), velmGroupBox2));
    TeEdit2 = passwordBox("TeEdit2", velmGroupBox2);
    boxes->addWidget(TeEdit2);
    boxes->addWidget(new QLabel(QStringLiteral("Enter the NEW password, again:"), velmGroupBox2));
    TeEdit3 = passwordBox("TeEdit3", velmGroupBox2);
    boxes->addWidget(TeEdit3);
    boxes->addWidget(note("If you don't want to change your password, then leave the following fields blank. Please "
                          "remember your password. It is impossible to get to your data without the password.",
                          velmGroupBox2));
    layout->addWidget(velmGroupBox2);

    auto* buttons = new QHBoxLayout;
    btnHelp = new QPushButton(QStringLiteral("&Help"), this);
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    // Enter in one of the password boxes then acts as "&OK".
    btnOK->setDefault(true);
    buttons->addWidget(btnHelp);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(QStringLiteral("Password Protection")); });
    // The returned value is not needed here: OKClick either accepts the dialog or leaves it open
    // after its message.
    connect(btnOK, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The boxes still exist at this point, since Qt deletes child widgets only after this body has
// run.
TPasswdChangeForm::~TPasswdChangeForm()
{
    // The typed texts do not outlive the dialog.
    for (QLineEdit* edit : {TeEdit1, TeEdit2, TeEdit3})
        if (edit)
            edit->clear();
}

// The size is adjusted last, when the options group no longer counts and the fixed width does, so
// that the window shrinks to what is left.
void TPasswdChangeForm::HideOptions()
{
    velmGroupBox1->hide();
    velmGroupBox2->setFixedWidth(505);
    adjustSize();
}

int TPasswdChangeForm::EncryptionItemCount() { return int(kEncryptions.size()); }

// An item outside the table gives an empty text instead of reading past its end.
QString TPasswdChangeForm::EncryptionItemCaption(int Item)
{
    return Item >= 0 && Item < EncryptionItemCount() ? QString::fromLatin1(kEncryptions[size_t(Item)].first) : QString();
}

// An item outside the table gives -1, a number that none of the entries has.
int TPasswdChangeForm::EncryptionItemNumber(int Item)
{
    return Item >= 0 && Item < EncryptionItemCount() ? kEncryptions[size_t(Item)].second : -1;
}

// An item outside 0 to 11 is ignored and the earlier choice stays. Item 5, for example, sets the
// number to 6 and the button's caption to "Square".
void TPasswdChangeForm::ChooseEncryption(int Item)
{
    if (Item < 0 || Item >= EncryptionItemCount())
        return;
    FEncryptionNumber = EncryptionItemNumber(Item);
    smEnc->setText(EncryptionItemCaption(Item));
    // The button carries the same number as FEncryptionNumber; the two must change together.
    smEnc->setProperty("Tag", FEncryptionNumber);
}

// The new texts are compared first, so the caller's check is not run while they differ. On either
// failure the dialog stays open with the typed texts, and the user can correct them.
bool TPasswdChangeForm::OKClick()
{
    // The comparison is exact, so "Abc" and "abc" differ. Two empty boxes are equal and pass,
    // which lets a caller treat an empty new password as removing it or leaving it alone.
    if (TeEdit2->text() != TeEdit3->text()) {
        DynaMessOK(mkError, QStringLiteral("Both of the NEW passwords must be the same."));
        return false;
    }
    // With no check installed the text of TeEdit1 is not looked at. A caller that needs the
    // existing password must set CheckExistingPassword before showing the dialog.
    if (CheckExistingPassword && !CheckExistingPassword(TeEdit1->text())) {
        DynaMessOK(mkError, QStringLiteral("You must enter the EXISTING password in order to make any changes."));
        return false;
    }
    // Ends the modal run with Accepted, the value PresentPasswdChange returns when no presenter is
    // installed. The caller reads the new password from TeEdit2 while the form still exists.
    accept();
    return true;
}
