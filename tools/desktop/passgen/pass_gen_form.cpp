// The Password Generator window (see pass_gen_form.h).
#include "tools/desktop/passgen/pass_gen_form.h"

#include "app/datamodule/tool_windows.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/panel.h"
#include "foundation/forms/dialog_header.h"
#include "foundation/launch/help_launcher.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "sections/vault/passwords/vault_clipboard.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Builds a password window whose result is made anew whenever an option changes. The widgets hold
// the case and the kinds of characters, while lengths_ holds the agreed pair of lengths; Options()
// gathers both for GeneratePassword. The constructor makes the widgets, sets defaults, loads the
// settings over them and connects signals last, so loading produces no passwords of its own.
// Choices are kept in the settings section named here, written when the window closes or is
// destroyed while still visible. The password itself is not among the saved values.
const QString kPassGenSection = QStringLiteral("PassGen");

// Makes one of the two length edits. The form's labels spell the range out as text, so they have
// to be changed by hand together with these constants.
QSpinBox* lengthEdit(QWidget* Parent)
{
    auto* edit = new QSpinBox(Parent);
    edit->setRange(kPasswordMinLength, kPasswordMaxLength);
    // A length counts once it is complete (Enter, the arrows or leaving the
    // edit), so typing "30" over 12 does not first correct the other edit
    // for a 3.
    edit->setKeyboardTracking(false);
    // Holding an arrow down speeds up, which matters over a range of this size.
    edit->setAccelerated(true);
    return edit;
}

}  // namespace

// The order is what matters here: widgets, defaults, LoadSettings, connections, first password.
// Connecting before loading would let restored lengths reach handlers meant for the user's
// changes.
TPassGenForm::TPassGenForm(const QString& SettingsFile, TRandomDraw Draw, QWidget* Owner)
    : TWinMagnetForm(Owner), settingsFile_(SettingsFile), draw_(std::move(Draw))
{
    setObjectName(QStringLiteral("TPassGenForm"));
    setWindowTitle(QStringLiteral("Password Generator"));
    // Qt leaves this window out when it decides whether the last one has closed and the program
    // should end.
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(this);

    const TDialogHeader header = MakeDialogHeader(
        this, QStringLiteral("Auto-Generate Password"),
        QStringLiteral("Click on the Generate button below to produce each password. Click on Copy To Clipboard "
                       "button to copy this produced password to the clipboard so you can paste it to where desired."));
    PanelHeader = header.Panel;
    HeaderTitle = header.Title;
    HeaderText = header.Text;
    layout->addWidget(PanelHeader);

    OptionsGroup = new QGroupBox(this);
    RzRadioButton1 = new QRadioButton(QStringLiteral("Only UPPERCASE characters"), OptionsGroup);
    RzRadioButton2 = new QRadioButton(QStringLiteral("Only lowercase characters"), OptionsGroup);
    RzRadioButton3 = new QRadioButton(QStringLiteral("Mix of Upper and Lower case"), OptionsGroup);
    // The group is exclusive: checking one button unchecks the other two, and the checked one
    // cannot be cleared with setChecked(false). Loading the three stored flags one after another
    // therefore cannot leave the case without a choice.
    auto* caseGroup = new QButtonGroup(this);
    for (QRadioButton* button : {RzRadioButton1, RzRadioButton2, RzRadioButton3})
        caseGroup->addButton(button);
    RzCheckBox1 = new QCheckBox(QStringLiteral("Alphabetical ( A to Z )"), OptionsGroup);
    RzCheckBox2 = new QCheckBox(QStringLiteral("Numbers ( 0 to 9 )"), OptionsGroup);
    // The doubled ampersand shows as a single one; alone it would mark a keyboard shortcut. Mind
    // the numbering: RzCheckBox4 is symbols and RzCheckBox3 is spaces, although symbols stand
    // first in the window.
    RzCheckBox4 = new QCheckBox(QStringLiteral("Symbols ( &&@$ )"), OptionsGroup);
    RzCheckBox3 = new QCheckBox(QStringLiteral("Spaces"), OptionsGroup);
    RzMultiEdit1 = lengthEdit(OptionsGroup);
    RzMultiEdit2 = lengthEdit(OptionsGroup);
    auto* options = new QVBoxLayout(OptionsGroup);
    auto* kinds = new QHBoxLayout;
    auto* caseColumn = new QVBoxLayout;
    for (QRadioButton* button : {RzRadioButton1, RzRadioButton2, RzRadioButton3})
        caseColumn->addWidget(button);
    auto* kindColumn = new QVBoxLayout;
    for (QCheckBox* box : {RzCheckBox1, RzCheckBox2, RzCheckBox4, RzCheckBox3})
        kindColumn->addWidget(box);
    kinds->addLayout(caseColumn);
    kinds->addLayout(kindColumn);
    options->addLayout(kinds);
    auto* lengthsLayout = new QFormLayout;
    auto* minimumLabel = new QLabel(QStringLiteral("Minimum character length of password ( 1 to 1024 )"), OptionsGroup);
    auto* maximumLabel = new QLabel(QStringLiteral("Maximum character length of password ( 1 to 1024 )"), OptionsGroup);
    minimumLabel->setBuddy(RzMultiEdit1);
    maximumLabel->setBuddy(RzMultiEdit2);
    lengthsLayout->addRow(minimumLabel, RzMultiEdit1);
    lengthsLayout->addRow(maximumLabel, RzMultiEdit2);
    options->addLayout(lengthsLayout);
    layout->addWidget(OptionsGroup);

    PasswordGroup = new QGroupBox(QStringLiteral(" The Generated Password "), this);
    RzMultiEdit3 = new QLineEdit(PasswordGroup);
    RzMultiEdit3->setObjectName(QStringLiteral("RzMultiEdit3"));
    RzMultiEdit3->setReadOnly(true);
    // Starts from the edit's own palette and replaces two colours with the theme's tooltip pair.
    // The edit is read-only but not disabled, so its text can still be selected.
    QPalette tooltip = RzMultiEdit3->palette();
    tooltip.setColor(QPalette::Base, ToQColor(ThemePalette.InfoBk));
    tooltip.setColor(QPalette::Text, ToQColor(ThemePalette.InfoText));
    RzMultiEdit3->setPalette(tooltip);
    QFont fixed = RzMultiEdit3->font();
    fixed.setFamily(QStringLiteral("monospace"));
    // The hint lets Qt choose another fixed-pitch font where no family named monospace is
    // installed.
    fixed.setStyleHint(QFont::Monospace);
    RzMultiEdit3->setFont(fixed);
    auto* passwordLayout = new QVBoxLayout(PasswordGroup);
    passwordLayout->addWidget(RzMultiEdit3);
    layout->addWidget(PasswordGroup);

    HelpButton = new QPushButton(QStringLiteral("&Help"), this);
    MMButton3 = new QPushButton(QStringLiteral("&Generate"), this);
    CopyButton = new QPushButton(QStringLiteral("&Copy to clipboard"), this);
    CloseButton = new QPushButton(QStringLiteral("&Close"), this);
    // In a dialog an auto-default button becomes the one Enter presses while it has the focus.
    // With this off for the other three, Enter stays with Generate.
    HelpButton->setAutoDefault(false);
    CopyButton->setAutoDefault(false);
    CloseButton->setAutoDefault(false);
    MMButton3->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(HelpButton);
    buttons->addStretch(1);
    buttons->addWidget(MMButton3);
    buttons->addWidget(CopyButton);
    buttons->addWidget(CloseButton);
    layout->addLayout(buttons);
    layout->addStretch(1);

    HelpButton->setObjectName(QStringLiteral("HelpButton"));
    MMButton3->setObjectName(QStringLiteral("MMButton3"));
    CopyButton->setObjectName(QStringLiteral("CopyButton"));
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    RzMultiEdit1->setObjectName(QStringLiteral("RzMultiEdit1"));
    RzRadioButton1->setObjectName(QStringLiteral("RzRadioButton1"));
    RzRadioButton2->setObjectName(QStringLiteral("RzRadioButton2"));
    RzRadioButton3->setObjectName(QStringLiteral("RzRadioButton3"));
    RzCheckBox1->setObjectName(QStringLiteral("RzCheckBox1"));
    RzCheckBox2->setObjectName(QStringLiteral("RzCheckBox2"));
    RzCheckBox3->setObjectName(QStringLiteral("RzCheckBox3"));
    RzCheckBox4->setObjectName(QStringLiteral("RzCheckBox4"));
    RzMultiEdit2->setObjectName(QStringLiteral("RzMultiEdit2"));

    // The defaults, then what the settings say.
    RzRadioButton2->setChecked(true);
    RzCheckBox1->setChecked(true);
    RzCheckBox2->setChecked(true);
    LoadSettings();

    connect(HelpButton, &QPushButton::clicked, this, [] { ShowHelpTopic(QStringLiteral("Password Generator")); });
    connect(MMButton3, &QPushButton::clicked, this, [this] { MMButton3Click(); });
    connect(CopyButton, &QPushButton::clicked, this, [this] { CopyToClipboard(); });
    connect(CloseButton, &QPushButton::clicked, this, [this] { close(); });
    // clicked comes from the user and not from setChecked, so restoring settings in code makes no
    // password. A click on the case already chosen still makes a new one.
    for (QRadioButton* button : {RzRadioButton1, RzRadioButton2, RzRadioButton3})
        connect(button, &QRadioButton::clicked, this, [this] { MMButton3Click(); });
    for (QCheckBox* box : {RzCheckBox1, RzCheckBox2, RzCheckBox4, RzCheckBox3})
        connect(box, &QCheckBox::clicked, this, [this] { MMButton3Click(); });
    connect(RzMultiEdit1, &QSpinBox::valueChanged, this, [this](int value) { minimumChanged(value); });
    connect(RzMultiEdit2, &QSpinBox::valueChanged, this, [this](int value) { maximumChanged(value); });
    // Runs after loading, so the window opens with a password that already follows the restored
    // options.
    MMButton3Click();
}

// The lengths come from lengths_ and not from the edits, so they are the pair after any
// correction. With neither the upper nor the mixed button on, the case is lower.
TPassGenOptions TPassGenForm::Options() const
{
    TPassGenOptions options;
    options.Case = RzRadioButton1->isChecked()   ? TPassGenCase::Upper
                   : RzRadioButton3->isChecked() ? TPassGenCase::Mix
                                                 : TPassGenCase::Lower;
    options.IncludeAlpha = RzCheckBox1->isChecked();
    options.IncludeNum = RzCheckBox2->isChecked();
    options.IncludeSymbols = RzCheckBox4->isChecked();
    options.IncludeSpaces = RzCheckBox3->isChecked();
    options.MinLength = lengths_.Min();
    options.MaxLength = lengths_.Max();
    return options;
}

// Besides the button, each option change and the constructor end up here. fromLatin1 turns each
// byte into one character, so the shown text is as long as the generated one.
void TPassGenForm::MMButton3Click()
{
    RzMultiEdit3->setText(QString::fromLatin1(GeneratePassword(Options(), draw_)));
}

// Copies the text on display and draws no new password, so what is pasted is what the user saw.
void TPassGenForm::CopyToClipboard()
{
    CopySecretToClipboard(RzMultiEdit3->text());
}

// Runs when the user changes the minimum. If ChangeMin returns true, both edits are rewritten from
// lengths_ first, and the password made afterwards uses the settled pair. maximumChanged does the
// same for the other end.
void TPassGenForm::minimumChanged(int Value)
{
    // The edit moved by a correction starts none of its own.
    if (correcting_)
        return;
    if (lengths_.ChangeMin(Value))
        showLengths();
    MMButton3Click();
}

void TPassGenForm::maximumChanged(int Value)
{
    if (correcting_)
        return;
    if (lengths_.ChangeMax(Value))
        showLengths();
    MMButton3Click();
}

void TPassGenForm::showLengths()
{
    // setValue emits valueChanged at once, inside this call, and so re-enters the two handlers
    // above. The flag makes them return early; otherwise one user step could correct the lengths
    // again and generate extra passwords. It must be cleared only after both edits are set.
    correcting_ = true;
    RzMultiEdit1->setValue(lengths_.Min());
    RzMultiEdit2->setValue(lengths_.Max());
    correcting_ = false;
}

// Lays stored values over what the widgets already show. A missing section or value leaves its
// default, so a first run and a partly filled section both work.
void TPassGenForm::LoadSettings()
{
    TPassGenOptions defaults;
    int minLength = defaults.MinLength;
    int maxLength = defaults.MaxLength;
    TvelmRegistry registry(settingsFile_);
    if (registry.KeyExists(kPassGenSection) && registry.OpenKey(kPassGenSection, false)) {
        auto readBool = [&registry](const char* Name, QAbstractButton* Button) {
            if (registry.ValueExists(QString::fromLatin1(Name)))
                Button->setChecked(registry.ReadBool(QString::fromLatin1(Name)));
        };
        // With lower case as the default, a stored TypeUpper of true checks the upper button and
        // thereby clears the lower one; the false values after it change nothing. If several flags
        // were true, the last one read would win.
        readBool("TypeUpper", RzRadioButton1);
        readBool("TypeLower", RzRadioButton2);
        readBool("TypeMix", RzRadioButton3);
        readBool("IncludeAlpha", RzCheckBox1);
        readBool("IncludeNum", RzCheckBox2);
        readBool("IncludeSpaces", RzCheckBox3);
        readBool("IncludeSymbols", RzCheckBox4);
        if (registry.ValueExists(QStringLiteral("MinLength")))
            minLength = PasswordLengthFromText(registry.ReadString(QStringLiteral("MinLength")).toStdString());
        if (registry.ValueExists(QStringLiteral("MaxLength")))
            maxLength = PasswordLengthFromText(registry.ReadString(QStringLiteral("MaxLength")).toStdString());
        // A maximized window ignores the stored position. Otherwise Top decides whether there is a
        // position to restore, and Left is read along with it.
        if (registry.ValueExists(QStringLiteral("MainWindow.Maximized")) &&
            registry.ReadBool(QStringLiteral("MainWindow.Maximized")))
            setWindowState(windowState() | Qt::WindowMaximized);
        else if (registry.ValueExists(QStringLiteral("MainWindow.Top")))
            move(registry.ReadInteger(QStringLiteral("MainWindow.Left")),
                 registry.ReadInteger(QStringLiteral("MainWindow.Top")));
    }
    // A file whose radio buttons are all off keeps the default case.
    if (!RzRadioButton1->isChecked() && !RzRadioButton2->isChecked() && !RzRadioButton3->isChecked())
        RzRadioButton2->setChecked(true);
    // Both lengths are handed over together, so lengths_ can settle them as a pair before the
    // edits show them. Setting the edits directly would leave lengths_, which Options() reads, out
    // of step.
    lengths_.Set(minLength, maxLength);
    showLengths();
}

// Writes the keys LoadSettings reads, so a renamed key must be changed in both. If the section
// cannot be opened, nothing is written and the window goes on closing.
void TPassGenForm::SaveSettings()
{
    TvelmRegistry registry(settingsFile_);
    if (!registry.OpenKey(kPassGenSection, true))
        return;
    const bool maximized = isMaximized();
    registry.WriteBool(QStringLiteral("MainWindow.Maximized"), maximized);
    // The corner of a maximized window is not where the user placed it. Skipping it leaves the Top
    // and Left of an earlier close in the file.
    if (!maximized) {
        registry.WriteInteger(QStringLiteral("MainWindow.Top"), y());
        registry.WriteInteger(QStringLiteral("MainWindow.Left"), x());
    }
    registry.WriteBool(QStringLiteral("TypeUpper"), RzRadioButton1->isChecked());
    registry.WriteBool(QStringLiteral("TypeLower"), RzRadioButton2->isChecked());
    registry.WriteBool(QStringLiteral("TypeMix"), RzRadioButton3->isChecked());
    registry.WriteBool(QStringLiteral("IncludeAlpha"), RzCheckBox1->isChecked());
    registry.WriteBool(QStringLiteral("IncludeNum"), RzCheckBox2->isChecked());
    registry.WriteBool(QStringLiteral("IncludeSpaces"), RzCheckBox3->isChecked());
    registry.WriteBool(QStringLiteral("IncludeSymbols"), RzCheckBox4->isChecked());
    registry.WriteInteger(QStringLiteral("MinLength"), lengths_.Min());
    registry.WriteInteger(QStringLiteral("MaxLength"), lengths_.Max());
}

TPassGenForm::~TPassGenForm()
{
    // Covers a window destroyed while still open, for example along with its owner. After done()
    // the window is hidden, so the settings are not written a second time. The child widgets still
    // exist in this body, which SaveSettings needs.
    if (isVisible())
        SaveSettings();
}

// Saves before the base class hides the window, while its state and position are still those the
// user left.
void TPassGenForm::done(int Result)
{
    SaveSettings();
    TWinMagnetForm::done(Result);
}

// Registers a maker, not a window: the form is built, and the settings file's name looked up, each
// time the registry calls the function. The form gets no owner here.
void RegisterPassGenWindow()
{
    RegisterToolWindow(QStringLiteral("TPassGenForm"), [] { return new TPassGenForm(MainSettingsFile()); });
}
